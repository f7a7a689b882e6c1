#!/usr/bin/python3
"""PSNR in dB of a candidate image against a reference, over the RGB samples
(alpha ignored). Both must have the same size; any format Pillow reads
(decode AVIF to PNG first, e.g. with avifdec).

Usage: psnr.py reference.png candidate.png
"""
import sys

import numpy as np
from PIL import Image


def rgb(path):
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)


def psnr(reference, candidate):
    if reference.shape != candidate.shape:
        sys.exit(f"sizes differ: {reference.shape[1]}x{reference.shape[0]} "
                 f"against {candidate.shape[1]}x{candidate.shape[0]}")
    mse = np.mean((reference - candidate) ** 2)
    return float("inf") if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    print(f"{psnr(rgb(sys.argv[1]), rgb(sys.argv[2])):.3f}")
