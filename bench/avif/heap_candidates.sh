#!/usr/bin/env bash
# The heap behind a 20-megapixel AVIF encode: kleiber.jpg to AVIF q80 speed 6
# at full size by `quorvex_cli convert`, under each way of serving the heap,
# interleaved round by round (RUNS rounds, default 5) so that the machine's
# load falls on all alike, the order reversed every other round and the
# kernel's free memory compacted before each run where root may (a huge-page
# fault that must compact first costs system time that the previous run's
# leftovers, not the heap, decide); then the start-up time of `--version`
# (STARTS runs each, default 20). Prints per candidate the median wall, user
# and system seconds and the peak resident set.
#   built       <build-dir>/quorvex_cli as built (its own heap policy)
#   baseline    <baseline-build>/quorvex_cli as built, when given
#   glibc       the baseline (or a built program without jemalloc) on glibc's
#               heap, no huge pages
#               (GLIBC_TUNABLES=glibc.malloc.hugetlb=0 keeps an older build
#               from starting itself again with huge pages)
#   glibc-thp   the same with glibc's huge pages (hugetlb=1, set at start)
#   jemalloc    Debian's libjemalloc2 preloaded, MALLOC_CONF=thp:always
#   mimalloc    Debian's libmimalloc2.0 preloaded, large OS pages allowed
# usage: bench/avif/heap_candidates.sh <build-dir> [<baseline-build-dir>]
# (the baseline is needed when the built program links jemalloc)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
corpus=${QUORVEX_CORPUS_DIR:-$here/../../../shared/corpus}
built=$(cd "${1:-build-bench}" && pwd)/quorvex_cli
base=$built
[[ -n ${2:-} ]] && base=$(cd "$2" && pwd)/quorvex_cli
# The glibc and preloaded rows run the baseline on another heap: a program
# with jemalloc linked in would keep its own whatever they set.
if ldd "$base" | grep -q libjemalloc; then
  echo "$base has jemalloc linked in; give a baseline build on glibc's heap" \
    "(an older build, or one configured with -DQUORVEX_JEMALLOC=OFF) as the second argument" >&2
  exit 2
fi
runs=${RUNS:-5}
starts=${STARTS:-20}
input=$corpus/photos/kleiber.jpg
lib=/usr/lib/x86_64-linux-gnu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

names=(built)
declare -A program=([built]=$built) envs=([built]="")
if [[ $base != "$built" ]]; then names+=(baseline); program[baseline]=$base; envs[baseline]=""; fi
names+=(glibc glibc-thp)
program[glibc]=$base; envs[glibc]="GLIBC_TUNABLES=glibc.malloc.hugetlb=0"
program[glibc-thp]=$base; envs[glibc-thp]="GLIBC_TUNABLES=glibc.malloc.hugetlb=1"
if [[ -e $lib/libjemalloc.so.2 ]]; then
  names+=(jemalloc); program[jemalloc]=$base
  envs[jemalloc]="GLIBC_TUNABLES=glibc.malloc.hugetlb=0 LD_PRELOAD=$lib/libjemalloc.so.2 MALLOC_CONF=thp:always,metadata_thp:auto"
fi
if [[ -e $lib/libmimalloc.so.2 ]]; then
  names+=(mimalloc); program[mimalloc]=$base
  envs[mimalloc]="GLIBC_TUNABLES=glibc.malloc.hugetlb=0 LD_PRELOAD=$lib/libmimalloc.so.2 MIMALLOC_ALLOW_LARGE_OS_PAGES=1"
fi

compact=/proc/sys/vm/compact_memory
once() {  # once <name> <args...>: one timed run, "wall user sys rss-MiB" appended to $work/<name>
  local name=$1
  shift
  if [[ -w $compact ]]; then echo 1 >"$compact" 2>/dev/null || true; fi
  # shellcheck disable=SC2086
  env ${envs[$name]} /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "${program[$name]}" "$@" \
    >/dev/null 2>"$work/stderr.txt" || { echo "$name failed:"; cat "$work/stderr.txt"; exit 1; }
  awk '{ printf "%s %s %s %.0f\n", $1, $2, $3, $4 / 1024 }' "$work/time.txt" >>"$work/$name"
}

median() {  # median <file> <column>
  sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

echo "$(nproc) cores, THP $(cat /sys/kernel/mm/transparent_hugepage/enabled), load average $(cut -d' ' -f1-3 /proc/loadavg)"
reversed=()
for ((i = ${#names[@]} - 1; i >= 0; i--)); do reversed+=("${names[i]}"); done
for ((r = 1; r <= runs; r++)); do
  order=("${names[@]}")
  ((r % 2 == 0)) && order=("${reversed[@]}")
  for name in "${order[@]}"; do once "$name" convert "$input" "$work/out.avif" --format avif --quality 80 --speed 6; done
done
echo "kleiber.jpg to AVIF q80 speed 6, median of $runs interleaved rounds"
printf '%-10s %7s %7s %7s %9s\n' heap wall-s user-s sys-s peak-MiB
for name in "${names[@]}"; do
  printf '%-10s %7s %7s %7s %9s\n' "$name" "$(median "$work/$name" 1)" "$(median "$work/$name" 2)" \
    "$(median "$work/$name" 3)" "$(median "$work/$name" 4)"
  rm -f "$work/$name"
done
for ((r = 1; r <= starts; r++)); do
  for name in "${names[@]}"; do once "$name" --version; done
done
echo "start-up (--version), median of $starts"
for name in "${names[@]}"; do printf '%-10s %7s s\n' "$name" "$(median "$work/$name" 1)"; done
echo "load average after $(cut -d' ' -f1-3 /proc/loadavg)"
