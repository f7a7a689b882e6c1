setup() {
  mkdir -p "$HOME/Pictures"
  cp "$CORPUS/photos/storm.jpg" "$HOME/Pictures/photo.jpg"
}
