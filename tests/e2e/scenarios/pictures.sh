# Companion of pictures.js (sourced by run_scenario.sh): photos where a user keeps
# them, inside the folders the page may show; the corpus itself lies outside them.
setup() {
  local pictures=$HOME/Pictures
  mkdir -p "$pictures/folder"
  cp "$CORPUS/photos/storm.jpg" "$CORPUS/photos/kleiber.jpg" "$CORPUS/exif/friends-orient6.jpg" \
     "$CORPUS/heic/sunset.heic" "$pictures/"
  cp "$CORPUS/photos/dragonfly.jpg" "$CORPUS/photos/bridge.png" "$CORPUS/heic/sunset.heic" \
     "$CORPUS/exif/friends-orient6.jpg" "$pictures/folder/"
}
