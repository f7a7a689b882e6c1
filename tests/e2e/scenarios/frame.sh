# Companion of frame.js (sourced by run_scenario.sh).

# A 1x1 red PNG, in the pictures folder and outside every allowed folder.
setup() {
  mkdir -p "$HOME/Pictures" "$WORK/outside"
  local png='iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=='
  echo "$png" | base64 -d >"$HOME/Pictures/red.png"
  echo "$png" | base64 -d >"$WORK/outside/secret.png"
  ln -s "$WORK/outside/secret.png" "$HOME/link.png"
}

# Drags the file from a helper window in the top-left corner onto the page with
# synthetic mouse input; again if a loaded machine lost it on the way.
during() {
  "$DRAG_SOURCE" "$HOME/Pictures/red.png" 2>/dev/null &
  local source=$!
  trap 'kill $source 2>/dev/null' EXIT
  sleep 1.5
  for _ in 1 2 3; do
    xdotool mousemove 40 40 sleep 0.3 mousedown 1 sleep 0.3 mousemove 50 50 sleep 0.3 mousemove 70 70 sleep 0.3 \
      mousemove 300 300 sleep 0.5 mousemove 600 450 sleep 0.5 mousemove 700 500 sleep 0.5 mousemove 710 505 \
      sleep 0.5 mouseup 1
    for _ in $(seq 100); do script_finished && return; sleep 0.1; done
  done
  while ! script_finished; do sleep 0.5; done
}

verify() {
  local geometry=$ARTEFACTS/run.window.txt shot=$ARTEFACTS/run.screen.png
  # The window "Quorvex": 1400 x 900, centred on the 1600 x 1000 screen, no smaller than 1000 x 700.
  [[ -s $geometry ]] || fail "no window titled Quorvex"
  grep -q "Width: 1400" "$geometry" && grep -q "Height: 900" "$geometry" || fail "window size: $(cat "$geometry")"
  grep -q "Absolute upper-left X:  100" "$geometry" && grep -q "Absolute upper-left Y:  50" "$geometry" ||
    fail "window not centred: $(cat "$geometry")"
  grep -q "minimum size: 1000 by 700" "$geometry" || fail "minimum size: $(cat "$geometry")"
  [[ -s $shot ]] || fail "no screenshot"
  # The page must have painted something (not a blank screen).
  local spread
  spread=$(identify -format '%[fx:standard_deviation]' "$shot")
  awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || fail "screenshot is blank (deviation $spread)"
}
