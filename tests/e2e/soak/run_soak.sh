#!/usr/bin/env bash
# The soak of the desktop program (not part of `make test`): soak.js runs in the
# real window under Xvfb for SOAK_MINUTES (default 30), through the scenario
# runner, with the program under a watch that keeps any fault's backtrace:
#   SOAK_DEBUG=gdb   (default) under `gdb -batch`: the faulting thread's and
#                    every thread's backtrace end up in run.stdout.txt
#   SOAK_DEBUG=core  run bare, core files kept in the artefacts folder (a
#                    sanitizer build prints its own report on standard error)
# Usage: run_soak.sh <build folder> [artefacts folder]
#   e.g. SOAK_MINUTES=45 bash tests/e2e/soak/run_soak.sh build-release /tmp/soak-release
# The build folder needs the targets quorvex_e2e and e2e_drag_source.
set -euo pipefail
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
minutes=${SOAK_MINUTES:-30}
artefacts=$(realpath -m "${2:-/tmp/quorvex-soak/$(basename "$build")}")
program=$build/tests/e2e/quorvex_e2e
[[ -x $program ]] || { echo "no $program: build the target quorvex_e2e first"; exit 1; }

# The corpus beside the clone, as the scenarios' build finds it.
common=$(git -C "$here" rev-parse --path-format=absolute --git-common-dir)
corpus=$(realpath "$(dirname "$common")/../shared/corpus")

scenarios=$(mktemp -d)
trap 'rm -rf "$scenarios"' EXIT
cp "$here/../scenarios/lib.js" "$here/soak.sh" "$scenarios/"
{ echo "// timeout: $((minutes * 60 + 1200))"; cat "$here/soak.js"; } >"$scenarios/soak.js"

case ${SOAK_DEBUG:-gdb} in
  gdb)
    # JavaScriptCore and GLib use these signals themselves.
    wrapper="gdb -q -batch -return-child-result -ex 'set print thread-events off' \
      -ex 'handle SIGUSR1 SIGUSR2 SIGPIPE SIG32 SIG33 SIG34 SIG35 nostop noprint pass' \
      -ex run -ex bt -ex 'p \$_siginfo._sifields._sigfault.si_addr' -ex 'info registers rip rax' \
      -ex 'thread apply all bt' --args" ;;
  core)
    mkdir -p "$artefacts.cores"
    wrapper="bash -c 'ulimit -c unlimited; cd \"\$0\" && exec \"\$@\"' $(printf '%q' "$artefacts.cores")" ;;
  *) echo "SOAK_DEBUG is gdb or core"; exit 1 ;;
esac

echo "soak: $minutes minutes of $program, artefacts in $artefacts"
started=$SECONDS
status=0
SOAK_MINUTES=$minutes E2E_SCENARIOS=$scenarios E2E_WRAPPER=$wrapper E2E_LOG_MAY_RESTART=1 \
  bash "$here/../run_scenario.sh" soak "$program" "$artefacts" "$corpus" "$build/tests/e2e/e2e_drag_source" || status=$?

out=$artefacts/run.stdout.txt
echo "soak: ran $(((SECONDS - started) / 60)) min, runner status $status"
grep -h "e2e log: soak summary\|e2e log: soak round" "$out" | tail -1 || true
if grep -q -E "received signal SIG(SEGV|BUS|ILL|ABRT|FPE)|^==[0-9]+==ERROR: " "$out" "$artefacts/run.stderr.txt"; then
  echo "soak: the program faulted; see $out and $artefacts/run.stderr.txt"
  status=1
fi
if compgen -G "$artefacts.cores/core*" >/dev/null; then
  echo "soak: core files in $artefacts.cores (gdb $program <core>)"
  status=1
fi
exit $status
