#!/usr/bin/env bash
# Batch conversion of the corpus photos through our convert_batch (the
# quorvex_invoke driver), libvips (`vips` under xargs -P$(nproc)) and sharp
# (Promise.all, libuv pool of one thread per core), each timed by
# /usr/bin/time: wall time, CPU-seconds (user+sys), peak resident memory and
# total output size.
#   webp1920: WebP q80, fit within 1920x1920 (no upscale), on all cores and on 2
#   webp400:  the same, fit within 400x400
#   avif:     AVIF q80, speed 6 (sharp/vips effort 3), full size, all cores
# The WebP jobs run every tool on all cores and then on two (`taskset -c 0,1`
# around the tool and everything it starts), BATCH_RUNS times each (default 3;
# the median run is summarised), and measure each output's PSNR against a
# Lanczos-3 resize of the full decode by ImageMagick (BATCH_PSNR=0 skips it).
# BATCH_JOBS picks jobs (default "webp1920 webp400 avif"), BATCH_TOOLS tools
# (default "quorvex vips sharp"). BASELINE=<other build-dir> adds the tool
# "baseline", that build's quorvex_invoke, to every round (an A/B of two
# builds under the same load); BATCH_AVIF_RUNS repeats the avif job (default 1).
# usage: bench/batch/compare.sh <build-dir>   (needs node/npm for sharp)
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
corpus=${QUORVEX_CORPUS_DIR:-$here/../../../shared/corpus}
invoke=$build/quorvex_invoke
runs=${BATCH_RUNS:-3}
jobs=${BATCH_JOBS:-webp1920 webp400 avif}
tools=${BATCH_TOOLS:-quorvex vips sharp}
if [[ -n ${BASELINE:-} ]]; then
  baseline_invoke=$(cd "$BASELINE" && pwd)/quorvex_invoke
  [[ -x $baseline_invoke ]] || { echo "missing $baseline_invoke"; exit 1; }
  tools="$tools baseline"
fi
[[ -x $invoke ]] || { echo "missing $invoke (build the quorvex_invoke target)"; exit 1; }
# The ten photos and the two EXIF-tagged photos (one of them turned by its
# orientation tag): twelve.
mapfile -t photos < <(find "$corpus/photos" "$corpus/exif" -maxdepth 1 -type f \( -name '*.jpg' -o -name '*.png' \) | sort)
(( ${#photos[@]} > 0 )) || { echo "no photos under $corpus (set QUORVEX_CORPUS_DIR)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' "${photos[@]}" >"$work/photos.txt"
export PHOTO_LIST=$work/photos.txt INVOKE=$invoke

# sharp goes into a throw-away folder, only for this comparison.
source "$here/../tools/sharp_dir.sh"

pin_for() {  # pin_for <cores>: the command prefix that holds a tool to <cores> cores
  if [[ $1 == all ]]; then echo ""; else echo "taskset -c 0-$(($1 - 1))"; fi
}

measure() {  # measure <mode> <cores|all> <run> <tool> <out-dir> <command...>
  local mode=$1 cores=$2 run=$3 label=$4 out=$5
  shift 5
  rm -rf "$out" && mkdir -p "$out"
  # shellcheck disable=SC2046
  $(pin_for "$cores") /usr/bin/time -f '%E %e %U %S %M %P' -o "$work/time.txt" bash -c "$*" \
    >"$work/stdout.txt" 2>"$work/stderr.txt" || { echo "$label failed:"; cat "$work/stderr.txt"; return 1; }
  local elapsed wall user sys rss cpu files bytes n
  read -r elapsed wall user sys rss cpu <"$work/time.txt"
  n=$([[ $cores == all ]] && nproc || echo "$cores")
  files=$(find "$out" -type f | wc -l)
  bytes=$(find "$out" -type f -printf '%s\n' | awk '{s+=$1} END {print s+0}')
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$mode" "$n" "$label" "$run" "$wall" "$user" "$sys" "$rss" \
    "$files" "$bytes" >>"$work/runs.tsv"
  printf '%-8s %-8s %9s %6s %8s MiB %4s files %8.2f MiB %7.2f cpu-s %2s cores\n' "$mode" "$label" "$elapsed" "$cpu" \
    "$((rss / 1024))" "$files" "$(awk -v b="$bytes" 'BEGIN {print b / 1048576}')" \
    "$(awk -v u="$user" -v s="$sys" 'BEGIN {print u + s}')" "$n"
}

# The request is written before the clock starts: the interpreter that
# writes it takes longer to start than the whole batch.
quorvex_request() {  # quorvex_request <mode> <out-dir> > request.json
  python3 - "$1" "$2" "$PHOTO_LIST" <<'PY'
import json, re, sys
mode, out = sys.argv[1], sys.argv[2]
files = open(sys.argv[3]).read().split("\n")[:-1]
webp = re.fullmatch(r"webp(\d+)", mode)
if webp:
    size = int(webp.group(1))
    options = {"format": "webp", "quality": 80,
               "resize": {"type": "fitWithin", "max_width": size, "max_height": size}}
else:
    options = {"format": "avif", "quality": 80, "speed": 6}
print(json.dumps({"id": 1, "cmd": "convert_batch",
                  "args": {"request": {"inputPaths": files, "outputDir": out, "options": options}}}))
PY
}

vips_batch() {  # vips_batch <mode> <out-dir>
  local mode=$1 out=$2
  if [[ $mode == webp* ]]; then
    xargs -a "$PHOTO_LIST" -d '\n' -P"$(nproc)" -I{} sh -c \
      's=$(basename "${1%.*}"); vips thumbnail "$1" "$2/$s.webp[Q=80]" "$3" --height "$3" --size down' \
      _ {} "$out" "${mode#webp}"
  else
    xargs -a "$PHOTO_LIST" -d '\n' -P"$(nproc)" -I{} sh -c \
      'f=$1; s=$(basename "${f%.*}"); vips copy "$f" "$2/$s.avif[Q=80,effort=3,compression=av1]"' _ {} "$out"
  fi
}

# sharp runs as many images at once as libuv has pool threads: one per core
# the run may use (WebP). The AVIF job keeps libuv's default of four.
sharp_batch() {  # sharp_batch <mode> <out-dir>
  if [[ $1 == webp* ]]; then export UV_THREADPOOL_SIZE=$(nproc); fi
  xargs -a "$PHOTO_LIST" -d '\n' node "$SHARP_JS" "$1" "$2"
}

export -f vips_batch sharp_batch
export SHARP_JS=$here/sharp_batch.js
echo "${#photos[@]} photos, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %-8s %9s %6s %12s %10s %12s %13s %8s\n' mode tool wall cpu peak-rss outputs output-size cpu-seconds cores
: >"$work/runs.tsv"
for mode in $jobs; do
  if [[ $mode == webp* ]]; then core_counts=(all 2); mode_runs=$runs; else core_counts=(all); mode_runs=${BATCH_AVIF_RUNS:-1}; fi
  for cores in "${core_counts[@]}"; do
    for ((run = 1; run <= mode_runs; run++)); do
      for tool in $tools; do
        case $tool in
          quorvex | baseline)
            program=$INVOKE
            [[ $tool == baseline ]] && program=$baseline_invoke
            quorvex_request "$mode" "$work/out/$mode-$tool" >"$work/request-$tool.json"
            measure "$mode" "$cores" "$run" "$tool" "$work/out/$mode-$tool" "\"$program\" <\"$work/request-$tool.json\""
            grep -q '"ok"' "$work/stdout.txt" || { echo "$tool batch failed: $(tail -c 400 "$work/stdout.txt")"; exit 1; }
            ;;
          vips) measure "$mode" "$cores" "$run" vips "$work/out/$mode-vips" vips_batch "$mode" "$work/out/$mode-vips" ;;
          sharp) measure "$mode" "$cores" "$run" sharp "$work/out/$mode-sharp" sharp_batch "$mode" "$work/out/$mode-sharp" ;;
        esac
      done
    done
  done
  # Every run writes the same files; the last run's outputs are compared.
  if [[ $mode == webp* && ${BATCH_PSNR:-1} != 0 ]]; then
    for tool in $tools; do
      while IFS= read -r src; do
        s=$(basename "${src%.*}")
        printf '%s\t%s\t%s\n' "$tool" "$src" "$work/out/$mode-$tool/$s.webp"
      done <"$PHOTO_LIST"
    done | /usr/bin/python3 "$here/psnr_outputs.py" "$work/refs" | sed "s/^/$mode\t/" >>"$work/psnr.tsv"
  fi
done
echo "load average after $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "median of $runs runs (WebP jobs):"
/usr/bin/python3 "$here/summary.py" "$work/runs.tsv" "$work/psnr.tsv"
