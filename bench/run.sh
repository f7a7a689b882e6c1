#!/usr/bin/env bash
# Runs every benchmark: the Google Benchmark executables built in $1, then the
# comparison scripts (bench/*/compare.sh) that set our programs beside others.
set -euo pipefail
build=${1:-build-bench}
here=$(cd "$(dirname "$0")" && pwd)
export QUORVEX_CORPUS_DIR=${QUORVEX_CORPUS_DIR:-$here/../../shared/corpus}
for exe in "$build"/bench/*/*_bench; do
  [[ -x $exe ]] || continue
  echo "== $(basename "$exe")"
  "$exe" --benchmark_counters_tabular=true
done
for script in "$here"/*/compare.sh; do
  [[ -f $script ]] || continue
  echo "== $(basename "$(dirname "$script")")/compare.sh"
  bash "$script" "$build"
done
