#!/usr/bin/python3
"""PSNR of each batch output against an independent reference: ImageMagick's
Lanczos-3 resize of the fully decoded source to exactly the output's size
(turned upright first when the output is, i.e. its aspect is the source's
turned). References are made once per source and size and shared by tools.
The reference is kept at 16 bits and compared as real values: written at 8
bits, ImageMagick truncates, which biases it half a level low and favours
tools that round the same way.

Reads "tool<TAB>source<TAB>output" lines on standard input; prints
"tool<TAB>source<TAB>output<TAB>WxH<TAB>psnr" lines.

Usage: psnr_outputs.py <reference-dir> < pairs.tsv
"""
import hashlib
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from psnr import psnr, rgb  # noqa: E402


def rgb16(path):
    """A binary 16-bit PPM (no comments) as RGB samples on the 0..255 scale."""
    with open(path, "rb") as f:
        magic, width, height, maxval, pixels = f.read().split(maxsplit=4)
    if magic != b"P6":
        sys.exit(f"{path}: not a binary PPM")
    width, height, maxval = int(width), int(height), int(maxval)
    dtype = ">u2" if maxval > 255 else "u1"
    samples = np.frombuffer(pixels, dtype=dtype, count=width * height * 3).reshape(height, width, 3)
    return samples.astype(np.float64) * (255.0 / maxval)


def reference(ref_dir, source, width, height):
    with Image.open(source) as image:
        stored_w, stored_h = image.size
    turned = (width > height) != (stored_w > stored_h)
    key = hashlib.sha1(f"{source}|{width}x{height}|{turned}".encode()).hexdigest()[:16]
    path = os.path.join(ref_dir, key + ".ppm")
    if not os.path.exists(path):
        command = ["convert", source]
        if turned:
            command.append("-auto-orient")
        command += ["-filter", "Lanczos", "-resize", f"{width}x{height}!", "-strip", "-depth", "16",
                    "ppm:" + path + ".tmp"]
        subprocess.run(command, check=True, env={**os.environ, "MAGICK_THREAD_LIMIT": "1"})
        os.replace(path + ".tmp", path)
    return path


def measure(ref_dir, tool, source, output):
    with Image.open(output) as image:
        width, height = image.size
    value = psnr(rgb16(reference(ref_dir, source, width, height)), rgb(output))
    return f"{tool}\t{source}\t{output}\t{width}x{height}\t{value:.3f}"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    ref_dir = sys.argv[1]
    os.makedirs(ref_dir, exist_ok=True)
    pairs = [line.rstrip("\n").split("\t") for line in sys.stdin if line.strip()]
    # The same reference is wanted by every tool: make each once, in order
    # of sources, before the tools' outputs are compared to it.
    by_source = sorted(pairs, key=lambda p: (p[1], p[0]))
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        futures = {}
        for tool, source, output in by_source:
            with Image.open(output) as image:
                size = image.size
            if (source, size) not in futures:
                futures[(source, size)] = pool.submit(reference, ref_dir, source, *size)
        for future in futures.values():
            future.result()
        for line in pool.map(lambda p: measure(ref_dir, *p), pairs):
            print(line)


if __name__ == "__main__":
    main()
