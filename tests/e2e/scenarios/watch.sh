# Companion of watch.js (sourced by run_scenario.sh): the folders to watch.
setup() {
  mkdir -p "$HOME/inbox/sub"
}

verify() {
  [[ -s $HOME/converted/colorfulcups.webp ]] || fail "no converted file in $HOME/converted"
  [[ -s $HOME/converted/sub/colorfulcups.webp ]] || fail "no converted file in $HOME/converted/sub"
  local count
  count=$(find "$HOME/converted" -type f | wc -l)
  [[ $count -eq 2 ]] || fail "expected two outputs, found $count"
}
