#!/usr/bin/env bash
# AVIF of the 20-megapixel corpus photo (kleiber.jpg, 6028x3391) by the
# console program beside sharp and libvips at equal PSNR, full size and fit
# within 1920, at the console's default speed 6 and the desktop's default 4.
#
# Ours: quality 80, 10-bit 4:4:4. Each peer's quality is bisected until its
# PSNR is the nearest to ours; the peer keeps its own defaults otherwise
# (8-bit 4:2:0). A peer's effort e is aom cpu-used 9 - e, so speed 6 is
# effort 3 and speed 4 effort 5. PSNR of every AVIF (decoded by avifdec) is
# taken against the pixels that tool itself encoded: its own lossless PNG of
# the same picture at the same size, so resizer differences do not count as
# coding loss.
#
# Prints wall and CPU seconds (medians over interleaved runs of whole
# processes), bytes,
# PSNR, and our ratios against the fastest peer: targets wall <= 1.0x and
# bytes <= 0.8x.
# usage: bench/avif/compare.sh <build-dir>
#   RUNS (default 3), SPEEDS (default "6 4"), SIZES (default "full 1920"),
#   PEERS (default "sharp vips"), SHARP_DIR (see bench/tools/sharp_dir.sh).
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
cli=$build/quorvex_cli
here=$(cd "$(dirname "$0")" && pwd)
corpus=${QUORVEX_CORPUS_DIR:-$here/../../../shared/corpus}
photo=$corpus/photos/kleiber.jpg
runs=${RUNS:-3}
speeds=${SPEEDS:-6 4}
sizes=${SIZES:-full 1920}
peers=${PEERS:-sharp vips}
source "$here/../tools/sharp_dir.sh"
py=/usr/bin/python3
psnr_tool=$here/../tools/psnr.py

[[ -x $cli ]] || { echo "avif/compare.sh: $cli not built, skipping"; exit 0; }
[[ -f $photo ]] || { echo "avif/compare.sh: no $photo, skipping"; exit 0; }
for tool in hyperfine avifdec vips node; do
  command -v $tool >/dev/null || { echo "avif/compare.sh: $tool missing, skipping"; exit 0; }
done
[[ -d $NODE_PATH/sharp ]] || peers=${peers//sharp/}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# encode_cmd <tool> <size> <quality> <speed> <out>: the command line, as text.
encode_cmd() {
  local tool=$1 size=$2 q=$3 speed=$4 out=$5 effort=$((9 - $4))
  local fit=""
  case $tool in
    ours)
      [[ $size != full ]] && fit="--max-dim $size"
      echo "$cli convert $photo $out -q $q -s $speed $fit" ;;
    sharp)
      [[ $size != full ]] && fit=$size
      echo "node $here/sharp_avif.js $photo $out $q $effort $fit" ;;
    vips)
      local opts="[Q=$q,effort=$effort,compression=av1]"
      [[ $out == *.png ]] && opts="[compression=1]"
      if [[ $size == full ]]; then echo "vips copy $photo $out$opts"
      else echo "vips thumbnail $photo $out$opts $size --height $size --size down"; fi ;;
  esac
}

# psnr_of <tool> <size> <avif>: PSNR against the tool's own lossless pixels.
psnr_of() {
  local ref=$work/ref-$1-$2.png
  [[ -f $ref ]] || eval "$(encode_cmd "$1" "$2" 100 6 "$ref")" >/dev/null 2>&1
  avifdec "$3" "$3.png" >/dev/null 2>&1
  $py "$psnr_tool" "$ref" "$3.png"
}

# Peer quality whose PSNR is nearest to the target (PSNR rises with quality).
match_quality() {  # match_quality <tool> <size> <speed> <target-psnr>
  local tool=$1 size=$2 speed=$3 target=$4 lo=1 hi=100 mid p
  declare -A seen
  while ((hi - lo > 1)); do
    mid=$(((lo + hi) / 2))
    eval "$(encode_cmd "$tool" "$size" "$mid" "$speed" "$work/m.avif")" >/dev/null 2>&1
    p=$(psnr_of "$tool" "$size" "$work/m.avif")
    seen[$mid]=$p
    if $py -c "import sys; sys.exit(0 if float('$p') < float('$target') else 1)"; then lo=$mid; else hi=$mid; fi
  done
  for q in $lo $hi; do
    [[ -n ${seen[$q]:-} ]] && continue
    eval "$(encode_cmd "$tool" "$size" "$q" "$speed" "$work/m.avif")" >/dev/null 2>&1
    seen[$q]=$(psnr_of "$tool" "$size" "$work/m.avif")
  done
  $py -c "import sys; t=float('$target'); a,b=float('${seen[$lo]}'),float('${seen[$hi]}'); print($lo if abs(a-t) <= abs(b-t) else $hi)"
}

echo "kleiber.jpg 6028x3391, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-5s %-5s %-6s %4s %8s %8s %9s %7s\n' size speed tool q wall-s cpu-s bytes psnr
for size in $sizes; do
  for speed in $speeds; do
    eval "$(encode_cmd ours "$size" 80 "$speed" "$work/ours.avif")" >/dev/null
    ours_psnr=$(psnr_of ours "$size" "$work/ours.avif")
    names=(ours); cmds=("$(encode_cmd ours "$size" 80 "$speed" "$work/ours.avif")")
    declare -A quality=([ours]=80) psnr=([ours]=$ours_psnr) bytes=([ours]=$(stat -c %s "$work/ours.avif"))
    for peer in $peers; do
      q=$(match_quality "$peer" "$size" "$speed" "$ours_psnr")
      eval "$(encode_cmd "$peer" "$size" "$q" "$speed" "$work/$peer.avif")" >/dev/null 2>&1
      quality[$peer]=$q
      psnr[$peer]=$(psnr_of "$peer" "$size" "$work/$peer.avif")
      bytes[$peer]=$(stat -c %s "$work/$peer.avif")
      names+=("$peer"); cmds+=("$(encode_cmd "$peer" "$size" "$q" "$speed" "$work/$peer.avif")")
    done
    # Rounds of one run of each command, so that a change in the machine's
    # load falls on every tool alike; the first round is a warm-up.
    args=(--style none --runs 1)
    for i in "${!names[@]}"; do args+=(-n "${names[$i]}" "${cmds[$i]}"); done
    rm -f "$work"/h-*.json
    for round in $(seq 0 "$runs"); do
      hyperfine "${args[@]}" --export-json "$work/h-$round.json" >"$work/h.log" 2>&1 ||
        { echo "hyperfine failed:"; tail -3 "$work/h.log"; continue 2; }
    done
    rm -f "$work/h-0.json"
    rows=""
    for name in "${names[@]}"; do rows+="$name ${quality[$name]} ${bytes[$name]} ${psnr[$name]};"; done
    $py - "$size" "$speed" "$rows" "$work"/h-*.json <<'PY'
import json, statistics, sys
size, speed = sys.argv[1], sys.argv[2]
rows = [r.split() for r in sys.argv[3].split(";") if r]
walls, cpus = {}, {}
for path in sys.argv[4:]:
    for r in json.load(open(path))["results"]:
        walls.setdefault(r["command"], []).append(r["mean"])
        cpus.setdefault(r["command"], []).append(r["user"] + r["system"])
stats = {}
for name, q, nbytes, psnr in rows:
    wall, cpu = statistics.median(walls[name]), statistics.median(cpus[name])
    stats[name] = (wall, int(nbytes))
    print(f"{size:<5} {speed:<5} {name:<6} {q:>4} {wall:8.2f} {cpu:8.2f} {int(nbytes):9d} {float(psnr):7.2f}")
peers = [n for n in stats if n != "ours"]
if peers:
    fastest = min(peers, key=lambda n: stats[n][0])
    wall_ratio = stats["ours"][0] / stats[fastest][0]
    bytes_ratio = stats["ours"][1] / stats[fastest][1]
    verdict = lambda ok: "met" if ok else "NOT met"
    print(f"{size:<5} {speed:<5} ours/{fastest}: wall {wall_ratio:.2f}x (target <= 1.0, {verdict(wall_ratio <= 1.0)}), "
          f"bytes {bytes_ratio:.2f}x (target <= 0.8, {verdict(bytes_ratio <= 0.8)})")
PY
    unset quality psnr bytes
  done
done
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
