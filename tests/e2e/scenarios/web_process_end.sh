# Kills the program's web process (as a crash would) each time the script asks.

# The WebKit web processes below the program, however deep.
web_processes() {
  local parents=$PROGRAM_PID children pid
  while [[ -n $parents ]]; do
    children=
    for pid in $parents; do
      for child in $(pgrep -P "$pid" || true); do
        children+=" $child"
        [[ $(cat "/proc/$child/comm" 2>/dev/null) == WebKitWebProces* ]] && echo "$child"
      done
    done
    parents=$children
  done
}

during() {
  local ended=0 asked pids
  while ((ended < 2)); do
    asked=$(grep -c "e2e log: end the web process" "$PHASE_STDOUT" || true)
    if ((asked > ended)); then
      pids=$(web_processes)
      [[ -n $pids ]] && kill -KILL $pids && ended=$((ended + 1))
    fi
    sleep 0.2
  done
}

verify() {
  local log=$ARTEFACTS/quorvex.log
  grep -q "\[quorvex_lib\]\[ERROR\] Web process ended again within 30 s: the web process crashed; the page is not reloaded$" "$log" ||
    fail "no log line for the second end"
  (($(grep -c "Web process ended" "$log") == 2)) || fail "expected two ends in the log: $(grep "Web process ended" "$log")"
  grep -q "e2e script interrupted: the page's web process ended" "$ARTEFACTS/run.stdout.txt" || fail "the script was not interrupted"
}
