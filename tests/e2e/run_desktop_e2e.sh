#!/usr/bin/env bash
# End-to-end run of the desktop program under Xvfb: it starts, logs its
# start-up line, shows the embedded page, answers a call from the page
# (driven by desktop_e2e.js), and leaves a screenshot in the artefacts folder.
# A file is dragged onto the window from a helper window (e2e_drag_source)
# with synthetic mouse input (xdotool).
#   run_desktop_e2e.sh <quorvex binary> <drag source binary> <artefacts folder>
set -euo pipefail
bin=$(realpath "$1")
drag_source=$(realpath "$2")
artefacts=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artefacts"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home TMPDIR=$work/tmp
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
mkdir -p "$HOME/Pictures" "$TMPDIR" "$work/outside"
# A 1x1 red PNG, in the pictures folder and outside every allowed folder.
png='iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=='
echo "$png" | base64 -d > "$HOME/Pictures/red.png"
echo "$png" | base64 -d > "$work/outside/secret.png"
ln -s "$work/outside/secret.png" "$HOME/link.png"

{ printf 'const HOME = "%s";\n' "$HOME"; cat "$here/desktop_e2e.js"; } > "$work/e2e.js"
export QUORVEX_E2E_SCRIPT=$work/e2e.js QUORVEX_E2E_CLOSE_DELAY_MS=8000
out=$artefacts/stdout.txt err=$artefacts/stderr.txt shot=$artefacts/desktop.png geometry=$artefacts/window.txt
rm -f "$out" "$err" "$shot" "$geometry"

xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  "$0" "$HOME/Pictures/red.png" >"$1" 2>"$2" &
  pid=$!
  "$5" "$HOME/Pictures/red.png" 2>/dev/null &
  source=$!
  started() { grep -q "e2e script started" "$1"; }
  finished() { grep -q "e2e result\|e2e script failed" "$1"; }
  for _ in $(seq 600); do started "$1" && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  sleep 1
  # Drag the file from the helper window onto the page; again if a loaded
  # machine lost it on the way.
  for _ in 1 2 3; do
    xdotool mousemove 40 40 sleep 0.3 mousedown 1 sleep 0.3 mousemove 50 50 sleep 0.3 mousemove 70 70 sleep 0.3 \
      mousemove 300 300 sleep 0.5 mousemove 600 450 sleep 0.5 mousemove 700 500 sleep 0.5 mousemove 710 505 \
      sleep 0.5 mouseup 1
    for _ in $(seq 100); do finished "$1" && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    finished "$1" && break
  done
  for _ in $(seq 600); do finished "$1" && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  id=$(xwininfo -root -tree | grep -m1 -E "^ *0x[0-9a-f]+ \"Quorvex\":" | awk "{ print \$1 }")
  if [[ -n $id ]]; then xwininfo -id "$id" >"$4"; xprop -id "$id" WM_NORMAL_HINTS >>"$4"; fi
  sleep 1
  import -window root "$3" || true
  wait $pid
  status=$?
  kill $source 2>/dev/null
  exit $status
' "$bin" "$out" "$err" "$shot" "$geometry" "$drag_source" && status=0 || status=$?

fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$out"; echo "--- stderr"; tail -30 "$err"; exit 1; }
[[ $status -eq 0 ]] || fail "exit status $status"
line_re='^\[[0-9]{4}-[0-9]{2}-[0-9]{2}\]\[[0-9]{2}:[0-9]{2}:[0-9]{2}\]\[quorvex_lib\]\[INFO\] Quorvex starting up\.\.\.$'
grep -Eq "$line_re" "$out" || fail "no start-up line on standard output"
log=$HOME/.local/share/com.halvorn.quorvex/logs/quorvex.log
[[ -f $log ]] || fail "no log file at $log"
grep -Eq "$line_re" "$log" || fail "no start-up line in the log file"
grep 'e2e result: ' "$out" | grep -q '"ok":true' || fail "page checks failed"
# The window "Quorvex": 1400 x 900, centred on the 1600 x 1000 screen, no smaller than 1000 x 700.
[[ -s $geometry ]] || fail "no window titled Quorvex"
grep -q "Width: 1400" "$geometry" && grep -q "Height: 900" "$geometry" || fail "window size: $(cat "$geometry")"
grep -q "Absolute upper-left X:  100" "$geometry" && grep -q "Absolute upper-left Y:  50" "$geometry" ||
  fail "window not centred: $(cat "$geometry")"
grep -q "minimum size: 1000 by 700" "$geometry" || fail "minimum size: $(cat "$geometry")"
[[ -s $shot ]] || fail "no screenshot"
# The page must have painted something (not a blank screen).
spread=$(identify -format '%[fx:standard_deviation]' "$shot")
awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || fail "screenshot is blank (deviation $spread)"
echo "desktop e2e passed; screenshot: $shot"
