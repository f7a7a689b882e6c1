#!/usr/bin/env bash
# Peak memory of one shrinking conversion: `quorvex_cli convert` against sharp
# on the same photo, WebP q80, fit within 1920x1920. Each is run RUNS times
# (default 3) under /usr/bin/time -v; the table shows the median of the wall
# time, the CPU seconds (user + system) and the peak resident set, and our
# peak as a share of sharp's (target: at most 0.5).
# usage: bench/memory/compare.sh <build-dir>   (needs node and sharp:
#        see bench/tools/sharp_dir.sh)
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
corpus=${QUORVEX_CORPUS_DIR:-$here/../../../shared/corpus}
cli=$build/quorvex_cli
runs=${RUNS:-3}
[[ -x $cli ]] || { echo "missing $cli (build the quorvex_cli target)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$here/../tools/sharp_dir.sh"

# measure <command...>: prints "wall cpu rss-MiB", the medians over $runs runs.
measure() {
  local i
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || {
      echo "failed: $*" >&2; cat "$work/stderr.txt" >&2; return 1; }
    awk -F': ' '
      /Elapsed \(wall clock\)/ { n = split($2, p, ":"); wall = p[n] + (n > 1 ? p[n-1] * 60 : 0) }
      /User time/ { cpu += $2 } /System time/ { cpu += $2 }
      /Maximum resident set size/ { rss = $2 / 1024 }
      END { printf "%.3f %.3f %.1f\n", wall, cpu, rss }' "$work/time.txt"
  done | sort -n -k3 | awk -v m=$(((runs + 1) / 2)) 'NR == m'
}

echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), median of $runs runs"
printf '%-26s %-8s %8s %8s %10s %8s\n' case tool wall cpu-s peak-MiB vs-sharp
for photo in photos/kleiber.jpg photos/bridge.png; do
  input=$corpus/$photo
  read -r qw qc qr < <(measure "$cli" convert "$input" "$work/q.webp" --quality 80 --max-dim 1920)
  read -r sw sc sr < <(measure node "$here/sharp_convert.js" "$input" "$work/s.webp" 1920)
  ratio=$(awk -v a="$qr" -v b="$sr" 'BEGIN { printf "%.2f", a / b }')
  printf '%-26s %-8s %7ss %7ss %10s %8s\n' "$(basename "$photo") -> webp 1920" quorvex "$qw" "$qc" "$qr" "${ratio}x"
  printf '%-26s %-8s %7ss %7ss %10s %8s\n' "" sharp "$sw" "$sc" "$sr" ""
done
echo "target: quorvex peak at most 0.5x sharp's"
