#!/usr/bin/env bash
# Whole conversions by the console program beside the bare encoder tools and
# libvips on the same pixels and settings (quality 80, AVIF speed 6).
# Usage: compare.sh <build-dir>   (needs hyperfine, libavif-bin, webp,
# libjpeg-turbo-progs, libvips-tools, imagemagick)
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
cli=$build/quorvex_cli
here=$(cd "$(dirname "$0")" && pwd)
corpus=${QUORVEX_CORPUS_DIR:-$here/../../../shared/corpus}
runs=${RUNS:-5}
jobs=$(nproc)
[[ -x $cli ]] || { echo "compare.sh: $cli not built, skipping"; exit 0; }
for tool in hyperfine avifenc cwebp cjpeg vips convert; do
  command -v $tool >/dev/null || { echo "compare.sh: $tool missing, skipping"; exit 0; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results.tsv

# bench <label> <ours> <bare-or-empty> <vips>
bench() {
  local label=$1 ours=$2 bare=$3 vips=$4
  local args=(--style none --warmup 1 --runs "$runs" --export-json "$work/h.json" -n ours "$ours")
  [[ -n $bare ]] && args+=(-n bare "$bare")
  args+=(-n vips "$vips")
  if ! hyperfine "${args[@]}" >"$work/h.log" 2>&1; then
    echo "compare.sh: $label failed:"; tail -3 "$work/h.log"; return
  fi
  /usr/bin/python3 - "$work/h.json" "$label" >>"$results" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
ours = r["ours"]
bare = r.get("bare")
fmt = lambda v: f"{v:.3f}" if v is not None else "-"
ratio = lambda v: f"{ours / v:.2f}" if v else "-"
print("\t".join([sys.argv[2], fmt(ours), fmt(bare), fmt(r["vips"]), ratio(bare), ratio(r["vips"])]))
PY
}

size() { stat -c %s "$1"; }

for photo in photos/path.jpg photos/colorfulcups.jpg; do
  in=$corpus/$photo
  [[ -f $in ]] || continue
  name=$(basename "$photo" .jpg)
  bmp=$work/$name.bmp
  convert "$in" -type TrueColor BMP3:"$bmp"

  # AVIF: quality 80 is AV1 quantizer 121, libavif's 30 of 63; 10-bit 4:4:4.
  # libvips stays at 8 bits: 10-bit 4:4:4 through its libheif/aom aborts.
  bench "$name avif" \
    "$cli convert $in $work/o.avif -f avif -q 80 -s 6" \
    "avifenc -c aom -s 6 -j $jobs -d 10 -y 444 --min 30 --max 30 --ignore-exif --ignore-xmp --ignore-icc $in $work/b.avif" \
    "vips copy $in $work/v.avif[Q=80,effort=4,subsample_mode=off]"
  bench "$name webp" \
    "$cli convert $in $work/o.webp -f webp -q 80" \
    "cwebp -quiet -q 80 $in -o $work/b.webp" \
    "vips copy $in $work/v.webp[Q=80]"
  # cjpeg reads no JPEG: every tool starts from the same BMP pixels.
  bench "$name jpg (from bmp)" \
    "$cli convert $bmp $work/o.jpg -f jpg -q 80" \
    "cjpeg -quality 80 -sample 1x1 -outfile $work/b.jpg $bmp" \
    "vips copy $bmp $work/v.jpg[Q=80,subsample_mode=off]"
  # No bare PNG encoder tool; libvips at zlib level 1 with adaptive filters.
  bench "$name png" \
    "$cli convert $in $work/o.png -f png" \
    "" \
    "vips copy $in $work/v.png[compression=1,filter=all]"
  echo "sizes $name: avif $(size $work/o.avif)/$(size $work/b.avif)/$(size $work/v.avif)" \
       "webp $(size $work/o.webp)/$(size $work/b.webp)/$(size $work/v.webp)" \
       "jpg $(size $work/o.jpg)/$(size $work/b.jpg)/$(size $work/v.jpg)" \
       "png $(size $work/o.png)/$(size $work/v.png) (ours/bare/vips bytes)"
done

echo
printf "%-26s %8s %8s %8s %10s %10s\n" case "ours s" "bare s" "vips s" "ours/bare" "ours/vips"
while IFS=$'\t' read -r label ours bare vips rb rv; do
  printf "%-26s %8s %8s %8s %10s %10s\n" "$label" "$ours" "$bare" "$vips" "$rb" "$rv"
done <"$results"
