# Companion of batch_history.js (sourced by run_scenario.sh).

# Two corpus photos, scaled down so that AVIF encoding under the sanitizers
# stays short, and a PNG cut off after its first 4 KiB (its header still names
# a size, its pixels are gone), in a folder of the pictures folder.
setup() {
  local folder=$HOME/Pictures/batch
  mkdir -p "$folder"
  convert "$CORPUS/photos/storm.jpg" -resize 480x "$folder/storm.jpg"
  convert "$CORPUS/photos/colorfulcups.jpg" -resize 400x "$folder/colorfulcups.jpg"
  head -c 4096 "$CORPUS/photos/bridge.png" >"$folder/broken.png"
}
