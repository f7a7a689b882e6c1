# Companion of soak.js (sourced by run_scenario.sh): one file of each input
# format, a 200-photo album, a folder tree to watch, and the run's length.
setup() {
  local formats=$HOME/Pictures/formats album=$HOME/Pictures/album
  mkdir -p "$formats" "$album" "$HOME/inbox/a/b" "$HOME/watched" "$HOME/drops"
  local file
  for file in photos/storm.jpg exif/friends-orient6.jpg alpha/wizard.png edge/imagemagick-16bit.png \
              webp/gulp-lossless.webp webp/wizard-alpha-q80.webp avif/wizard-alpha.avif heic/wizard-alpha.heic \
              other/emerald-logo-rgba-deflate.tif other/storm-24bit.bmp other/sunset-256c.gif other/wizard-5sizes.ico; do
    cp "$CORPUS/$file" "$formats/"
  done
  # Phone-like photos, smaller than the corpus's so a pass stays minutes long
  # under the sanitizers; the thumbnails are still made from real JPEGs.
  local sources=(dragonfly sunset seeding kleiber path picosdeeuropa) i
  for i in "${!sources[@]}"; do
    convert "$CORPUS/photos/${sources[$i]}.jpg" -resize 1600x "$HOME/drops/photo$i.jpg"
  done
  for i in $(seq -w 1 200); do
    cp "$HOME/drops/photo$((10#$i % ${#sources[@]})).jpg" "$album/IMG_0$i.jpg"
  done
  printf '{"minutes": %s}\n' "${SOAK_MINUTES:-30}" >"$HOME/soak-config.json"
}
