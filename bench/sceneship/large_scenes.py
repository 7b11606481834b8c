#!/usr/bin/python3
"""Exports large scenes through the stand-in host as a user would, and prints the time and size of
each .glb and what the Khronos glTF validator says of it.

Scenes (written as scene description files into the output folder):
  nodes100k          100,000 nodes: 1,000 groups named Group of 99 nodes named Box, each showing one
                     of 100 small meshes with one of 10 materials
  instances100_one   100 instances of a 20,000-triangle mesh with one material
  instances100_many  the same 100 instances, each with a material of its own
  instances100_none  the same 100 instances without materials (each node its wire colour)

Usage: bench/sceneship/large_scenes.py [--build DIR] [--out DIR] [scene ...]
"""
import argparse
import json
import os
import subprocess
import sys
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))


def box(size):
    s = size / 2
    vertices = [[-s, -s, 0], [s, -s, 0], [s, s, 0], [-s, s, 0],
                [-s, -s, size], [s, -s, size], [s, s, size], [-s, s, size]]
    faces = [[0, 3, 2, 1], [4, 5, 6, 7], [0, 1, 5, 4], [1, 2, 6, 5], [2, 3, 7, 6], [3, 0, 4, 7]]
    return {'vertices': vertices, 'faces': faces, 'smoothing': [1, 2, 4, 8, 16, 32]}


def grid(side):
    """A wavy grid of side x side quads (2 side^2 triangles) with one UV per vertex."""
    row = side + 1
    vertices, uvs, faces = [], [], []
    for y in range(row):
        for x in range(row):
            vertices.append([x * 0.1, y * 0.1, round(0.05 * ((x * 7 + y * 3) % 11), 3)])
            uvs.append([x / side, y / side])
    for y in range(side):
        for x in range(side):
            v = y * row + x
            faces += [[v, v + 1, v + row + 1], [v, v + row + 1, v + row]]
    return {'vertices': vertices, 'faces': faces, 'smoothing': [1] * len(faces),
            'channels': {'1': {'vertices': uvs, 'faces': faces}}}


def material(k):
    return {'type': 'physical', 'params': {'base_color': [0.2 + 0.08 * (k % 10), 0.5, 0.9 - 0.08 * (k % 10)],
                                           'roughness': 0.1 + 0.008 * k}}


def nodes100k():
    meshes = {f'm{k}': box(0.5 + 0.01 * k) for k in range(100)}
    materials = {f'mat{k}': material(k) for k in range(10)}
    groups = []
    for g in range(1000):
        children = [{'name': 'Box', 'mesh': f'm{(g + c) % 100}', 'material': f'mat{c % 10}',
                     'position': [c * 1.0, 0, 0]} for c in range(99)]
        groups.append({'name': 'Group', 'position': [0, g * 2.0, 0], 'children': children})
    return {'units': 'meters', 'meshes': meshes, 'materials': materials, 'nodes': groups}


def instances100(kind):
    scene = {'units': 'meters', 'meshes': {'sheet': grid(100)}, 'nodes': []}
    if kind != 'none':
        scene['materials'] = {f'mat{k}': material(k) for k in range(100 if kind == 'many' else 1)}
    for k in range(100):
        node = {'name': f'Sheet{k}', 'mesh': 'sheet', 'position': [(k % 10) * 12.0, (k // 10) * 12.0, 0]}
        if kind != 'none':
            node['material'] = f'mat{k}' if kind == 'many' else 'mat0'
        scene['nodes'].append(node)
    return scene


SCENES = {
    'nodes100k': nodes100k,
    'instances100_one': lambda: instances100('one'),
    'instances100_many': lambda: instances100('many'),
    'instances100_none': lambda: instances100('none'),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', default=os.path.join(ROOT, 'build'))
    parser.add_argument('--out', default=os.path.join(ROOT, 'build', 'large-scenes'))
    parser.add_argument('scenes', nargs='*', default=list(SCENES))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    env = dict(os.environ, ZARN_HOST_ROOT=os.path.join(args.out, 'host'))
    sizes = {}
    clean = True
    for name in args.scenes:
        description = os.path.join(args.out, name + '.json')
        with open(description, 'w') as f:
            json.dump(SCENES[name](), f)
        output = os.path.join(args.out, name + '.glb')
        if os.path.exists(output):
            os.remove(output)
        start = time.monotonic()
        run = subprocess.run([os.path.join(args.build, 'bin', 'zarnhost'), '--plugins',
                              os.path.join(args.build, 'plugins'), '--scene', description, '--export', output],
                             env=env, capture_output=True, text=True)
        seconds = time.monotonic() - start
        if run.returncode != 0 or not os.path.exists(output):
            print(f'{name}: export failed ({run.returncode}): {run.stdout[-500:]}{run.stderr[-500:]}')
            clean = False
            continue
        sizes[name] = os.path.getsize(output)
        check = subprocess.run(['node', os.path.join(ROOT, 'scripts', 'validate-gltf.js'), output],
                               capture_output=True, text=True)
        clean = clean and check.returncode == 0
        print(f'{name}: {seconds:.2f} s through zarnhost, {sizes[name] / 2**20:.2f} MiB; '
              f'validator: {check.stdout.strip().split(": ", 1)[-1]}')
    if 'instances100_one' in sizes:
        for other in ('instances100_many', 'instances100_none'):
            if other in sizes:
                print(f'{other} size {sizes[other] / sizes["instances100_one"]:.2f} x instances100_one')
    return 0 if clean else 1


if __name__ == '__main__':
    sys.exit(main())
