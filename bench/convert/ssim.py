#!/usr/bin/python3
"""Mean SSIM of two images on their luma (BT.601), 8x8 box windows.

Usage: ssim.py reference.png candidate.png
"""
import sys

import numpy as np
from PIL import Image


def luma(path):
    rgb = np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)
    return rgb @ np.array([0.299, 0.587, 0.114])


def box_mean(a, k=8):
    h, w = (a.shape[0] // k) * k, (a.shape[1] // k) * k
    return a[:h, :w].reshape(h // k, k, w // k, k).mean(axis=(1, 3))


def ssim(x, y):
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    mx, my = box_mean(x), box_mean(y)
    vx = box_mean(x * x) - mx * mx
    vy = box_mean(y * y) - my * my
    cov = box_mean(x * y) - mx * my
    s = ((2 * mx * my + c1) * (2 * cov + c2)) / ((mx * mx + my * my + c1) * (vx + vy + c2))
    return float(s.mean())


if __name__ == "__main__":
    a, b = luma(sys.argv[1]), luma(sys.argv[2])
    if a.shape != b.shape:
        sys.exit("sizes differ")
    print(f"{ssim(a, b):.5f}")
