# Companion of convert.*.js (sourced by run_scenario.sh): a corpus photo copied
# where a user keeps photos, inside the folders the page may show.
setup() {
  mkdir -p "$HOME/Pictures"
  cp "$CORPUS/photos/storm.jpg" "$HOME/Pictures/storm.jpg"
}

verify() {
  # Saving as JPEG beside the photo wrote a new file and left the photo's bytes alone.
  [[ -s $HOME/Pictures/storm_converted.jpg ]] || fail "no storm_converted.jpg beside the photo"
  cmp -s "$HOME/Pictures/storm.jpg" "$CORPUS/photos/storm.jpg" || fail "the photo storm.jpg was changed"
}
