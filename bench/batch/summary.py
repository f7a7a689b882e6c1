#!/usr/bin/python3
"""Summary of a compare.sh run: the median run of each job, tool and core
count (by wall time), the PSNR of each tool's outputs, and our figures against
sharp's beside the targets.

Usage: summary.py <runs.tsv> [<psnr.tsv>]
  runs.tsv: mode cores tool run wall-s user-s sys-s peak-rss-KiB files bytes
  psnr.tsv: mode tool source output WxH psnr
"""
import os
import statistics
import sys
from collections import defaultdict

# ours/sharp at most, by core count; CPU-seconds and bytes on every count.
WALL_TARGET = {8: 0.55, 2: 0.70}
CPU_TARGET = 0.65
BYTES_TOLERANCE = 0.02


def read_runs(path):
    groups = defaultdict(list)
    with open(path) as f:
        for line in f:
            mode, cores, tool, _run, wall, user, system, rss, files, size = line.split("\t")
            groups[(mode, int(cores), tool)].append({
                "wall": float(wall), "cpu": float(user) + float(system),
                "rss": int(rss) / 1024, "files": int(files), "bytes": int(size)})
    # The median run by wall time stands for the group.
    return {key: sorted(runs, key=lambda r: r["wall"])[len(runs) // 2] for key, runs in groups.items()}


def read_psnr(path):
    table = defaultdict(dict)  # (mode, tool) -> {source name: psnr}
    if path and os.path.exists(path):
        with open(path) as f:
            for line in f:
                mode, tool, source, _output, _size, value = line.rstrip("\n").split("\t")
                table[(mode, tool)][os.path.basename(source)] = float(value)
    return table


def verdict(ok):
    return "met" if ok else "MISSED"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    runs = read_runs(sys.argv[1])
    psnr = read_psnr(sys.argv[2] if len(sys.argv) == 3 else None)

    print(f"{'mode':<9} {'cores':>5} {'tool':<8} {'wall':>8} {'cpu-s':>7} {'peak-rss':>10} "
          f"{'outputs':>7} {'output-size':>12} {'psnr-min':>8} {'psnr-mean':>9}")
    for (mode, cores, tool), r in sorted(runs.items(), key=lambda kv: (kv[0][0], -kv[0][1], kv[0][2])):
        values = list(psnr.get((mode, tool), {}).values())
        low = f"{min(values):.2f}" if values else "-"
        mean = f"{statistics.fmean(values):.2f}" if values else "-"
        print(f"{mode:<9} {cores:>5} {tool:<8} {r['wall']:>7.2f}s {r['cpu']:>7.2f} {r['rss']:>6.0f} MiB "
              f"{r['files']:>7} {r['bytes'] / 1048576:>8.3f} MiB {low:>8} {mean:>9}")

    for mode in sorted({m for m, _, _ in runs if m.startswith("webp")}):
        print(f"\n{mode}: quorvex against sharp")
        for cores in sorted({c for m, c, _ in runs if m == mode}, reverse=True):
            ours, theirs = runs.get((mode, cores, "quorvex")), runs.get((mode, cores, "sharp"))
            if not ours or not theirs:
                continue
            wall = ours["wall"] / theirs["wall"]
            cpu = ours["cpu"] / theirs["cpu"]
            size = ours["bytes"] / theirs["bytes"]
            wall_target = WALL_TARGET.get(cores)
            wall_note = f" (<= {wall_target:.2f}: {verdict(wall <= wall_target)})" if wall_target else ""
            print(f"  {cores} cores: wall {wall:.2f}x{wall_note}; "
                  f"CPU-s {cpu:.2f}x (<= {CPU_TARGET:.2f}: {verdict(cpu <= CPU_TARGET)}); "
                  f"bytes {size:.3f}x (within {BYTES_TOLERANCE:.0%}: "
                  f"{verdict(abs(size - 1) <= BYTES_TOLERANCE)})")
        ours, theirs = psnr.get((mode, "quorvex"), {}), psnr.get((mode, "sharp"), {})
        if ours and theirs:
            names = sorted(set(ours) & set(theirs))
            behind = [n for n in names if ours[n] < theirs[n]]
            print(f"  PSNR against the Lanczos-3 reference, ours >= sharp's on {len(names) - len(behind)}/"
                  f"{len(names)} files: {verdict(not behind)}")
            vips = psnr.get((mode, "vips"), {})
            print(f"    {'file':<32} {'quorvex':>8} {'sharp':>8} {'vips':>8} {'ours-sharp':>10}")
            for n in names:
                v = f"{vips[n]:.3f}" if n in vips else "-"
                print(f"    {n:<32} {ours[n]:>8.3f} {theirs[n]:>8.3f} {v:>8} {ours[n] - theirs[n]:>+10.3f}")


if __name__ == "__main__":
    main()
