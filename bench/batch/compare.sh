#!/usr/bin/env bash
# Batch conversion of the corpus photos through our convert_batch (the
# quorvex_invoke driver), libvips (`vips` under xargs -P$(nproc)) and sharp
# (Promise.all), each timed by /usr/bin/time -v: wall time, peak resident
# memory and total output size.
#   webp: WebP q80, fit within 1920x1920 (no upscale)
#   avif: AVIF q80, speed 6 (sharp/vips effort 3), full size
# usage: bench/batch/compare.sh <build-dir>   (needs node/npm for sharp)
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
corpus=${QUORVEX_CORPUS_DIR:-$here/../../../shared/corpus}
invoke=$build/quorvex_invoke
[[ -x $invoke ]] || { echo "missing $invoke (build the quorvex_invoke target)"; exit 1; }
mapfile -t photos < <(find "$corpus/photos" -maxdepth 1 -type f \( -name '*.jpg' -o -name '*.png' \) | sort)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' "${photos[@]}" >"$work/photos.txt"
export PHOTO_LIST=$work/photos.txt INVOKE=$invoke

# sharp goes into a throw-away folder, only for this comparison.
if [[ -z ${SHARP_DIR:-} ]]; then
  SHARP_DIR=$work/sharp
  mkdir -p "$SHARP_DIR"
  (cd "$SHARP_DIR" && npm init -y >/dev/null && npm install --no-audit --no-fund --silent sharp >/dev/null)
fi

measure() {  # measure <label> <out-dir> <command...>
  local label=$1 out=$2
  shift 2
  rm -rf "$out" && mkdir -p "$out"
  /usr/bin/time -v -o "$work/time.txt" bash -c "$*" >"$work/stdout.txt" 2>"$work/stderr.txt" || {
    echo "$label failed:"; cat "$work/stderr.txt"; return 1; }
  local wall cpu rss files bytes
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
  cpu=$(awk -F': ' '/Percent of CPU/ {print $2}' "$work/time.txt")
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2/1024}' "$work/time.txt")
  files=$(find "$out" -type f | wc -l)
  bytes=$(find "$out" -type f -printf '%s\n' | awk '{s+=$1} END {printf "%.2f", s/1048576}')
  printf '%-6s %-8s %9s %6s %8s MiB %4s files %8s MiB\n' "$mode" "$label" "$wall" "$cpu" "$rss" "$files" "$bytes"
}

# The request is written before the clock starts: the interpreter that
# writes it takes longer to start than the whole batch.
quorvex_request() {  # quorvex_request <mode> <out-dir> > request.json
  python3 - "$1" "$2" "$PHOTO_LIST" <<'PY'
import json, sys
mode, out = sys.argv[1], sys.argv[2]
files = open(sys.argv[3]).read().split("\n")[:-1]
if mode == "webp":
    options = {"format": "webp", "quality": 80,
               "resize": {"type": "fitWithin", "max_width": 1920, "max_height": 1920}}
else:
    options = {"format": "avif", "quality": 80, "speed": 6}
print(json.dumps({"id": 1, "cmd": "convert_batch",
                  "args": {"request": {"inputPaths": files, "outputDir": out, "options": options}}}))
PY
}

vips_batch() {  # vips_batch <mode> <out-dir>
  local mode=$1 out=$2
  if [[ $mode == webp ]]; then
    xargs -a "$PHOTO_LIST" -d '\n' -P"$(nproc)" -I{} sh -c \
      'f=$1; s=$(basename "${f%.*}"); vips thumbnail "$f" "$2/$s.webp[Q=80]" 1920 --height 1920 --size down' _ {} "$out"
  else
    xargs -a "$PHOTO_LIST" -d '\n' -P"$(nproc)" -I{} sh -c \
      'f=$1; s=$(basename "${f%.*}"); vips copy "$f" "$2/$s.avif[Q=80,effort=3,compression=av1]"' _ {} "$out"
  fi
}

export -f vips_batch
export NODE_PATH=$SHARP_DIR/node_modules
echo "${#photos[@]} photos, $(nproc) cores"
printf '%-6s %-8s %9s %6s %12s %10s %12s\n' mode tool wall cpu peak-rss outputs output-size
for mode in webp avif; do
  quorvex_request "$mode" "$work/q-$mode" >"$work/request.json"
  measure quorvex "$work/q-$mode" "\"\$INVOKE\" <\"$work/request.json\""
  grep -q '"ok"' "$work/stdout.txt" || { echo "quorvex batch failed: $(tail -c 400 "$work/stdout.txt")"; exit 1; }
  measure vips "$work/v-$mode" vips_batch "$mode" "$work/v-$mode"
  measure sharp "$work/s-$mode" "xargs -a \"\$PHOTO_LIST\" -d '\\n' node $here/sharp_batch.js $mode $work/s-$mode"
done
