# Companion of page_layout.*.js (sourced by run_scenario.sh): a corpus photo and a
# text file in the pictures folder; the window made as small as it may be; and real
# key presses for the number field the script has focused.
setup() {
  mkdir -p "$HOME/Pictures"
  cp "$CORPUS/photos/storm.jpg" "$HOME/Pictures/storm.jpg"
  echo "not a picture" >"$HOME/Pictures/notes.txt"
}

during() {
  [[ $1 == 1 ]] || return 0
  local id=
  for _ in $(seq 100); do
    id=$(xdotool search --name '^Quorvex$' 2>/dev/null | head -1)
    [[ -n $id ]] && break
    sleep 0.1
  done
  [[ -n $id ]] || return 0
  xdotool windowsize "$id" 1000 700
  # The script copies a file to $WORK/type-now once the field has the focus.
  until [[ -e $WORK/type-now ]] || script_finished; do sleep 0.1; done
  script_finished && return 0
  xdotool windowfocus "$id" 2>/dev/null || true
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 120 500
}
