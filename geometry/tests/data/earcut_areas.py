"""Reads polygons, one per line as 'n x0 y0 x1 y1 ...', and prints the summed area of the
triangles that mapbox earcut makes of each, one line per polygon."""
import sys

import mapbox_earcut
import numpy as np

for line in sys.stdin:
    values = line.split()
    if not values:
        continue
    n = int(values[0])
    pts = np.array(values[1:], dtype=np.float64).reshape(n, 2)
    tri = mapbox_earcut.triangulate_float64(pts, np.array([n], dtype=np.uint32)).reshape(-1, 3)
    a, b, c = pts[tri[:, 0]], pts[tri[:, 1]], pts[tri[:, 2]]
    area = 0.5 * np.abs((b[:, 0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (b[:, 1] - a[:, 1]) * (c[:, 0] - a[:, 0]))
    print(repr(float(area.sum())), len(tri))
