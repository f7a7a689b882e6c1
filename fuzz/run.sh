#!/usr/bin/env bash
# Runs every fuzz target built in $1 for $2 seconds each, with its seed corpus
# (fuzz/<area>/seeds/<target>) when there is one. Findings land in build-fuzz/findings.
set -euo pipefail
build=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build/findings"
status=0
for exe in "$build"/fuzz/*/*_fuzz; do
  [[ -x $exe ]] || continue
  name=$(basename "$exe")
  work="$build/corpus/$name"; mkdir -p "$work"
  # Seed files of a target live in fuzz/<area>/seeds/<target name>/.
  seeds=()
  for d in "$here"/*/seeds/"$name"; do [[ -d $d ]] && seeds+=("$d"); done
  echo "== $name for ${seconds}s"
  "$exe" -max_total_time="$seconds" -artifact_prefix="$build/findings/$name-" -print_final_stats=1 \
    "$work" "${seeds[@]}" || status=1
done
exit $status
