#!/usr/bin/env python3
"""Independent resampling reference for the raster tests.

Usage: resample_oracle.py IN OUT W H CHANNELS SX SY OUTW OUTH FILTER
Reads W x H interleaved 8-bit pixels from IN, scales them by (SX, SY) about
the origin and writes OUTW x OUTH pixels to OUT. Every output pixel centre is
mapped back to the source; each source pixel (centre i + 0.5) within the
filter's support gets the weight K(distance * min(1, scale)), the weights are
normalised to 1 and indices outside the image take the nearest edge pixel.
FILTER is "triangle" or "keys" (cubic convolution, a = -0.5).
"""
import sys

import numpy as np


def kernel(name, x):
    t = np.abs(x)
    if name == "triangle":
        return np.where(t < 1, 1 - t, 0.0)
    a = -0.5
    return np.where(t < 1, (a + 2) * t**3 - (a + 3) * t**2 + 1,
                    np.where(t < 2, a * t**3 - 5 * a * t**2 + 8 * a * t - 4 * a, 0.0))


def weights(name, n_in, n_out, scale):
    radius = 1.0 if name == "triangle" else 2.0
    ws = min(1.0, scale)
    reach = radius / ws
    matrix = np.zeros((n_out, n_in))
    for o in range(n_out):
        s = (o + 0.5) / scale
        lo = int(np.floor(s - reach)) - 1
        hi = int(np.ceil(s + reach)) + 1
        idx = np.arange(lo, hi + 1)
        w = kernel(name, (idx + 0.5 - s) * ws)
        w = w / w.sum()
        for i, wi in zip(np.clip(idx, 0, n_in - 1), w):
            matrix[o, i] += wi
    return matrix


def main():
    src, dst, w, h, ch, sx, sy, ow, oh, name = sys.argv[1:]
    w, h, ch, ow, oh = int(w), int(h), int(ch), int(ow), int(oh)
    img = np.fromfile(src, dtype=np.uint8).reshape(h, w, ch).astype(np.float64)
    mx = weights(name, w, ow, float(sx))
    my = weights(name, h, oh, float(sy))
    out = np.einsum("oy,yxc->oxc", my, img)
    out = np.einsum("px,oxc->opc", mx, out)
    np.clip(np.floor(out + 0.5), 0, 255).astype(np.uint8).tofile(dst)


if __name__ == "__main__":
    main()
