# The OFF reader of the benchmarks' Blender scripts: positions and polygons of an OFF file.


def read_off(path):
    words = []
    with open(path) as f:
        for line in f:
            words += line.split('#')[0].split()
    if not words or not words[0].endswith('OFF'):
        raise ValueError(path + ': not an OFF file')
    nv, nf = int(words[1]), int(words[2])
    at = 4
    verts = [tuple(map(float, words[at + 3 * k:at + 3 * k + 3])) for k in range(nv)]
    at += 3 * nv
    faces = []
    for _ in range(nf):
        n = int(words[at])
        faces.append(tuple(int(w) for w in words[at + 1:at + 1 + n]))
        at += 1 + n
    return verts, faces
