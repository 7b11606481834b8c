#!/usr/bin/python3
"""Heat-map skin weights computed independently with numpy and scipy, for the binding's tests.

usage: heatmap_reference.py MESH.off JOINTS.json FALLOFF LIMIT OUT.json
JOINTS.json: [{"position": [x, y, z], "parent": index or -1}, ...]. OUT.json: per vertex a list of
[joint, weight] pairs. The mesh is normalised in single precision, as the binding does."""
import json
import sys

import numpy as np
import scipy.sparse as sparse
import scipy.sparse.linalg as linalg


def read_off(path):
    words = open(path).read().split()
    assert words[0] == "OFF"
    nv, nf = int(words[1]), int(words[2])
    at = 4
    points = np.array(words[at:at + 3 * nv], dtype=np.float64).astype(np.float32).reshape(nv, 3)
    at += 3 * nv
    triangles = []
    for _ in range(nf):
        n = int(words[at])
        corners = [int(w) for w in words[at + 1:at + 1 + n]]
        at += 1 + n
        for k in range(1, n - 1):
            triangles.append((corners[0], corners[k], corners[k + 1]))
    return points, np.array(triangles, dtype=np.int64)


def crosses(start, end, tris):
    """Which triangles (k x 3 x 3) the segment crosses strictly between its ends."""
    d = end - start
    m = np.cross(d, start)
    p0, p1, p2 = tris[:, 0], tris[:, 1], tris[:, 2]

    def side(u, v):
        return np.sign((v - u) @ m - np.cross(u, v) @ d)

    a, b, c = side(p1, p2), side(p2, p0), side(p0, p1)
    hit = (a == b) & (b == c) & (a != 0)
    for corner in (p0, p1, p2):
        hit &= ~np.all(corner == start, axis=1) & ~np.all(corner == end, axis=1)
    n = np.cross(p1 - p0, p2 - p0)
    along = n @ d
    with np.errstate(divide="ignore", invalid="ignore"):
        t = np.einsum("ij,ij->i", n, p0 - start) / along
    return hit & (along != 0) & (t > 0) & (t < 1)


def main():
    points, tris = read_off(sys.argv[1])
    joints = json.load(open(sys.argv[2]))
    k = float(np.float32(sys.argv[3]))
    limit = int(sys.argv[4])
    nv = len(points)

    lo, hi = points.min(axis=0), points.max(axis=0)
    scale = np.float32(1.0 / max(float(hi[i]) - float(lo[i]) for i in range(3)))
    P = (points - lo) * scale
    box_hi = ((hi - lo) * scale).astype(np.float64)
    J = [((np.array(j["position"], dtype=np.float64).astype(np.float32) - lo) * scale).astype(np.float64)
         for j in joints]
    parents = [j["parent"] for j in joints]

    normals = np.zeros((nv, 3), dtype=np.float32)
    for a, b, c in tris:
        n = np.cross(P[b] - P[a], P[c] - P[a])
        for v in (a, b, c):
            normals[v] = normals[v] + n
    length2 = np.einsum("ij,ij->i", normals, normals)
    good = length2 > 0
    normals[good] = normals[good] * (np.float32(1) / np.sqrt(length2[good]))[:, None]
    N = normals.astype(np.float64)
    X = P.astype(np.float64)

    e1 = (P[tris[:, 1]] - P[tris[:, 0]]).astype(np.float64)
    e2 = (P[tris[:, 2]] - P[tris[:, 0]]).astype(np.float64)
    c = np.cross(e1, e2)
    area = np.linalg.norm(c, axis=1) / 2
    usable = (np.einsum("ij,ij->i", c, c) > 0) & (area >= 1e-10)
    T = X[tris[usable]]

    segments = [(p, i) for i, p in enumerate(parents) if p != -1]
    is_parent = {p for p, _ in segments}
    sources = [("point", i, i) for i in range(len(J)) if i not in is_parent]
    sources += [("segment", p, i) for p, i in segments]
    n = len(sources)

    offset = float(np.float32(0.05000000074505806 * np.linalg.norm(box_hi / 2)))
    away = float(np.float32(offset) * np.float32(-1))
    for j in range(len(J)):
        for v in range(nv):
            if np.all(X[v] == J[j]):
                J[j] = J[j] + N[v] * away

    def closest(source, p):
        kind, a, b = source
        if kind == "point":
            return J[a]
        d = J[b] - J[a]
        t = min(max(np.dot(p - J[a], d) / np.dot(d, d), 0.0), 1.0)
        return J[a] + d * t

    def distance(source, p):
        kind, a, b = source
        if kind == "point":
            return np.linalg.norm(J[a] - p)
        d = J[b] - J[a]
        s = np.dot(p - J[a], d)
        if s <= 0:
            return np.linalg.norm(p - J[a])
        if s >= np.dot(d, d):
            return np.linalg.norm(p - J[b])
        v = p - J[a]
        return np.sqrt(max(0.0, np.dot(v, v) - s * s / np.dot(d, d)))

    D = np.zeros((nv, n))
    visible = np.zeros((nv, n), dtype=bool)
    for v in range(nv):
        for j, s in enumerate(sources):
            e = distance(s, X[v])
            D[v, j] = e + k * (e * e - e)
        threshold = D[v].min() * 1.0001
        for j, s in enumerate(sources):
            if not D[v, j] <= threshold:
                continue
            target = closest(s, X[v])
            if np.all(target == X[v]):
                target = target - N[v] * offset
            u = (X[v] - target) / np.linalg.norm(X[v] - target)
            if np.dot(u, N[v]) > 0.5:
                visible[v, j] = not crosses(X[v], target, T).any()

    lone = np.ones(nv, dtype=bool)
    A = np.zeros(nv)
    parent = list(range(nv))

    def root(v):
        while parent[v] != v:
            parent[v] = parent[parent[v]]
            v = parent[v]
        return v

    for t in np.nonzero(usable)[0]:
        a, b, cc = tris[t]
        lone[[a, b, cc]] = False
        A[[a, b, cc]] += area[t]
        ra, rb = root(a), root(b)
        parent[rb] = ra
        parent[root(cc)] = root(a)
    part = [root(v) for v in range(nv)]
    sees = {part[v] for v in range(nv) if visible[v].any()}
    nearest = D <= D.min(axis=1, keepdims=True) * 1.0001
    for v in range(nv):
        if part[v] not in sees and not lone[v]:
            visible[v] = nearest[v]

    best = D.argmin(axis=1)
    dmin = D[np.arange(nv), best]
    H = ((visible & (D <= (dmin * 1.0001)[:, None])).sum(axis=1)) / np.maximum(dmin * dmin, 1e-24)

    opposite = {}
    for t in np.nonzero(usable)[0]:
        for c0 in range(3):
            opposite[(tris[t][c0], tris[t][(c0 + 1) % 3])] = tris[t][(c0 + 2) % 3]
    neighbours = [set() for _ in range(nv)]
    for a, b, cc in tris:
        for x, y in ((a, b), (b, cc), (cc, a)):
            neighbours[x].add(y)
            neighbours[y].add(x)

    def cot(edge, w, v):
        o = opposite.get(edge)
        if o is None:
            return 0.0
        a, b = X[v] - X[o], X[w] - X[o]
        cross = np.linalg.norm(np.cross(a, b))
        return np.dot(a, b) / cross if cross > 0 else 0.0

    rows, cols, vals = [], [], []
    for v in range(nv):
        if lone[v]:
            rows.append(v), cols.append(v), vals.append(1.0)
            continue
        total = 0.0
        for w in neighbours[v]:
            weight = cot((v, w), w, v) + cot((w, v), w, v)
            total += weight
            if w != v:
                rows.append(v), cols.append(w), vals.append(-weight)
        rows.append(v), cols.append(v), vals.append(A[v] * H[v] + total)
    M = sparse.csc_matrix((vals, (rows, cols)), shape=(nv, nv))

    W = [[] for _ in range(nv)]
    solve = linalg.factorized(M)
    for j in range(n):
        rhs = np.where(lone, nearest[:, j].astype(float),
                       np.where(visible[:, j] & (D[np.arange(nv), best] * 1.0001 >= D[:, j]), A * H, 0.0))
        x = np.minimum(solve(rhs), 1.0)
        for v in np.nonzero(x > 1e-8)[0]:
            W[v].append((j, x[v]))

    out = []
    for v in range(nv):
        merged = {}
        for j, w in W[v]:
            owner = sources[j][1]
            merged[owner] = merged.get(owner, 0.0) + w
        entries = sorted(merged.items())
        s = sum(w for _, w in entries)
        if s != 0:
            entries = [(j, w / s) for j, w in entries]
        if limit >= 1 and len(entries) > limit:
            entries = sorted(entries, key=lambda e: -e[1])[:limit]
            s = sum(w for _, w in entries)
            entries = [(j, w / s) for j, w in entries]
        s = sum(w for _, w in entries)
        if s != 0:
            entries = [(j, w / s) for j, w in entries]
        out.append([[int(j), float(w)] for j, w in entries])
    json.dump(out, open(sys.argv[5], "w"))


if __name__ == "__main__":
    main()
