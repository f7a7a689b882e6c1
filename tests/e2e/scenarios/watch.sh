# Companion of watch.js (sourced by run_scenario.sh): the folder to watch.
setup() {
  mkdir -p "$HOME/inbox"
}

verify() {
  [[ -s $HOME/converted/colorfulcups.webp ]] || fail "no converted file in $HOME/converted"
  local count
  count=$(find "$HOME/converted" -type f | wc -l)
  [[ $count -eq 1 ]] || fail "expected one output, found $count"
}
