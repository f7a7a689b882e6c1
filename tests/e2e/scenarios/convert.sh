# Companion of convert.*.js (sourced by run_scenario.sh): a corpus photo copied
# where a user keeps photos, inside the folders the page may show.
setup() {
  mkdir -p "$HOME/Pictures"
  cp "$CORPUS/photos/storm.jpg" "$HOME/Pictures/storm.jpg"
}
