#!/usr/bin/env bash
# Runs one end-to-end scenario of the desktop program under Xvfb (see README.md):
#   run_scenario.sh <name> <quorvex_e2e binary> <artefacts folder> <corpus folder> <drag source binary>
# Each phase (scenarios/<name>.js, or <name>.1.js, <name>.2.js, ... one after
# the other) starts the program in the same fresh HOME, runs its script in the
# page (after lib.js) and waits for its result; then the runner records the
# window's geometry and a screenshot of the screen and lets the window close.
# A phase passes when the program logged its start-up line and every check of
# the script held, and exited with status 0. scenarios/<name>.sh, when there,
# is sourced first and may define setup, during and verify (README.md).
# E2E_SCENARIOS names another folder of scenarios (with its lib.js), and
# E2E_WRAPPER shell words to run the program under (e.g. a debugger).
set -euo pipefail
if [[ -z ${E2E_UNDER_XVFB:-} ]]; then
  export E2E_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi

export SCENARIO=$1
bin=$(realpath "$2")
export ARTEFACTS=$(realpath -m "$3") CORPUS=$4 DRAG_SOURCE=$(realpath "$5")
here=$(cd "$(dirname "$0")" && pwd)
scenarios=${E2E_SCENARIOS:-$here/scenarios}
eval "wrapper=(${E2E_WRAPPER:-})"
rm -rf "$ARTEFACTS"
mkdir -p "$ARTEFACTS"

export WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME=$WORK/home TMPDIR=$WORK/tmp
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
mkdir -p "$HOME" "$TMPDIR"

if [[ -f $scenarios/$SCENARIO.js ]]; then
  phases=("$scenarios/$SCENARIO.js")
else
  mapfile -t phases < <(printf '%s\n' "$scenarios/$SCENARIO".[0-9]*.js | sort -V)
fi
[[ -f ${phases[0]} ]] || { echo "FAIL: no scenario $SCENARIO in $scenarios"; exit 1; }

# What a companion file may define; each runs with the variables above set.
setup() { :; }          # once, before the first phase
during() { :; }         # in the background, once a phase's script has started ($1: phase number)
verify() { :; }         # after the last phase; `fail <message>` (or any failed command) fails the scenario
[[ -f $scenarios/$SCENARIO.sh ]] && source "$scenarios/$SCENARIO.sh"

# For companions: true once the current phase's script has settled.
script_finished() { grep -q "e2e result: \|e2e script failed" "$PHASE_STDOUT"; }

json_text() { local s=${1//\\/\\\\}; s=${s//\"/\\\"}; printf '"%s"' "$s"; }
header() { sed -n "s|^// $1: *||p" "$2" | head -1; }
fail() {
  echo "FAIL ($SCENARIO${PHASE:+, phase $PHASE}): $*"
  if [[ -n ${PHASE_STDOUT:-} ]]; then echo "--- stdout"; cat "$PHASE_STDOUT"; echo "--- stderr"; tail -30 "$PHASE_STDERR"; fi
  exit 1
}

setup
start_line='^\[[0-9]{4}-[0-9]{2}-[0-9]{2}\]\[[0-9]{2}:[0-9]{2}:[0-9]{2}\]\[quorvex_lib\]\[INFO\] Quorvex starting up\.\.\.$'
log_file=$HOME/.local/share/com.halvorn.quorvex/logs/quorvex.log
for index in "${!phases[@]}"; do
  export PHASE=$((index + 1))
  phase_file=${phases[$index]}
  tag=$([[ ${#phases[@]} -gt 1 ]] && echo "phase$PHASE" || echo run)
  export PHASE_STDOUT=$ARTEFACTS/$tag.stdout.txt PHASE_STDERR=$ARTEFACTS/$tag.stderr.txt
  eval "args=($(header args "$phase_file"))"
  timeout=$(header timeout "$phase_file"); timeout=${timeout:-120}

  script=$WORK/$tag.js close_file=$WORK/$tag.close
  {
    printf 'const E2E = { scenario: %s, phase: %d, phases: %d, home: %s, work: %s, corpus: %s, artefacts: %s, args: [' \
      "$(json_text "$SCENARIO")" "$PHASE" "${#phases[@]}" "$(json_text "$HOME")" "$(json_text "$WORK")" \
      "$(json_text "$CORPUS")" "$(json_text "$ARTEFACTS")"
    for arg in "${args[@]}"; do printf '%s, ' "$(json_text "$arg")"; done
    printf '] };\n'
    cat "$scenarios/lib.js"
    printf 'try {\n'
    cat "$phase_file"
    printf '\n} catch (error) { __e2e.failed(error); }\nreturn __e2e.result();\n'
  } >"$script"

  # Started in $WORK, so a scenario can give paths relative to it, as typed in a terminal.
  (cd "$WORK" && QUORVEX_E2E_SCRIPT=$script QUORVEX_E2E_ARTEFACTS=$ARTEFACTS QUORVEX_E2E_CLOSE_FILE=$close_file \
    exec "${wrapper[@]}" "$bin" "${args[@]}") >"$PHASE_STDOUT" 2>"$PHASE_STDERR" &
  pid=$!
  export PROGRAM_PID=$pid
  deadline=$((SECONDS + timeout))
  running() { kill -0 $pid 2>/dev/null; }
  until grep -q "e2e script started" "$PHASE_STDOUT" || ! running || ((SECONDS > deadline)); do sleep 0.1; done
  during "$PHASE" &
  helper=$!
  until script_finished || ! running || ((SECONDS > deadline)); do sleep 0.1; done
  timed_out=$(script_finished || ! running || echo yes)

  # The window as the script left it: geometry and the whole screen.
  # A window that closes during the query (a helper's, say) fails the whole of
  # it; ask again.
  id=
  for _ in 1 2 3 4 5; do
    if tree=$(xwininfo -root -tree 2>/dev/null); then
      id=$(grep -m1 -E '^ *0x[0-9a-f]+ "Quorvex":' <<<"$tree" | awk '{ print $1 }' || true)
      break
    fi
    sleep 0.2
  done
  if [[ -n $id ]]; then
    { xwininfo -id "$id"; xprop -id "$id" WM_NORMAL_HINTS; } >"$ARTEFACTS/$tag.window.txt" 2>&1 || true
  fi
  import -window root "$ARTEFACTS/$tag.screen.png" 2>/dev/null || true
  touch "$close_file"
  for _ in $(seq 200); do running || break; sleep 0.1; done
  running && kill $pid
  wait $pid && status=0 || status=$?
  kill $helper 2>/dev/null || true
  wait $helper 2>/dev/null || true

  [[ -z $timed_out ]] || fail "no result within ${timeout} s (raise it with a '// timeout: <seconds>' line)"
  [[ $status -eq 0 ]] || fail "exit status $status"
  grep -Eq "$start_line" "$PHASE_STDOUT" || fail "no start-up line on standard output"
  [[ -f $log_file ]] || fail "no log file at $log_file"
  # A long run (the soak) fills the log past its limit, where it starts anew.
  [[ -n ${E2E_LOG_MAY_RESTART:-} ]] || grep -Eq "$start_line" "$log_file" || fail "no start-up line in the log file"
  result=$(grep -m1 'e2e result: ' "$PHASE_STDOUT" || true)
  [[ $result == *'"ok":true'* ]] || fail "checks failed: ${result#*e2e result: }"
  grep -q "e2e script contexts in the window process: 0$" "$PHASE_STDOUT" ||
    fail "the window process started its script engine: $(grep -m1 'e2e script contexts in the window process' "$PHASE_STDOUT" || echo 'no count')"
done
unset PHASE
cp "$log_file" "$ARTEFACTS/quorvex.log"
PHASE_STDOUT= verify
echo "e2e $SCENARIO passed (${#phases[@]} phase(s)); artefacts: $ARTEFACTS"
