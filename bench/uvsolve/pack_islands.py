# Islands of real meshes for the pack benchmark, and Blender's own pack of them; run by Blender:
#
#   blender -b --factory-startup --python pack_islands.py -- prepare OUT_DIR NAME=SOURCE...
#       SOURCE is an OFF file or a Blender primitive ("monkey", "monkey:2" subdivided twice). Each
#       mesh is cut and unfolded by smart projection (angle limit 66 degrees, no island margin) and
#       written to OUT_DIR/NAME.obj (positions, texture coordinates shared within an island).
#   blender -b --factory-startup --python pack_islands.py -- pack IN.obj OUT.obj MARGIN
#       Packs the islands of IN.obj with pack_islands (rotation on, the given margin), writes the
#       layout to OUT.obj and prints "pack_seconds S": the time of the pack operator alone.
#
# Files are written through a temporary file in the target folder and a rename.

import math
import os
import sys
import time

import bpy
import bmesh


def read_off(path):
    words = []
    with open(path) as f:
        for line in f:
            words += line.split('#')[0].split()
    if not words or not words[0].endswith('OFF'):
        raise ValueError(path + ': not an OFF file')
    at = 1
    nv, nf = int(words[at]), int(words[at + 1])
    at += 3
    verts = [tuple(map(float, words[at + 3 * k:at + 3 * k + 3])) for k in range(nv)]
    at += 3 * nv
    faces = []
    for _ in range(nf):
        n = int(words[at])
        faces.append(tuple(int(w) for w in words[at + 1:at + 1 + n]))
        at += 1 + n
    return verts, faces


def read_obj(path):
    verts, uvs, faces, corners = [], [], [], []
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == 'v':
                verts.append(tuple(map(float, w[1:4])))
            elif w[0] == 'vt':
                uvs.append((float(w[1]), float(w[2])))
            elif w[0] == 'f':
                ids = [c.split('/') for c in w[1:]]
                faces.append(tuple(int(c[0]) - 1 for c in ids))
                corners.append(tuple(int(c[1]) - 1 for c in ids))
    return verts, uvs, faces, corners


def new_object(verts, faces):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    me = bpy.data.meshes.new('islands')
    me.from_pydata(verts, [], faces)
    me.update()
    ob = bpy.data.objects.new('islands', me)
    bpy.context.scene.collection.objects.link(ob)
    bpy.context.view_layer.objects.active = ob
    ob.select_set(True)
    return ob


def primitive(spec):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    name, _, levels = spec.partition(':')
    getattr(bpy.ops.mesh, 'primitive_' + name + '_add')()
    ob = bpy.context.active_object
    if levels:
        m = ob.modifiers.new('subdivision', 'SUBSURF')
        m.levels = int(levels)
        bpy.ops.object.modifier_apply(modifier=m.name)
    return ob


def edit_all(ob):
    bpy.ops.object.mode_set(mode='EDIT')
    bpy.ops.mesh.select_all(action='SELECT')
    # Every selected face counts as selected in UV space: the pack takes every island.
    bpy.context.scene.tool_settings.use_uv_select_sync = True


def write_obj(ob, path):
    bm = bmesh.from_edit_mesh(ob.data)
    uv = bm.loops.layers.uv.active
    lines = ['v %.17g %.17g %.17g\n' % tuple(v.co) for v in bm.verts]
    # One texture vertex per mesh vertex and position: corners of one island share it, seams split it.
    ids, corners = {}, []
    for f in bm.faces:
        row = []
        for l in f.loops:
            key = (l.vert.index, l[uv].uv[0], l[uv].uv[1])
            if key not in ids:
                ids[key] = len(ids)
                lines.append('vt %.17g %.17g\n' % key[1:])
            row.append('%d/%d' % (l.vert.index + 1, ids[key] + 1))
        corners.append('f ' + ' '.join(row) + '\n')
    tmp = path + '.tmp'
    with open(tmp, 'w') as f:
        f.writelines(lines + corners)
    os.replace(tmp, path)


def prepare(out_dir, specs):
    os.makedirs(out_dir, exist_ok=True)
    for spec in specs:
        name, _, source = spec.partition('=')
        ob = new_object(*read_off(source)) if source.endswith('.off') else primitive(source)
        edit_all(ob)
        bpy.ops.uv.smart_project(angle_limit=math.radians(66), island_margin=0.0)
        write_obj(ob, os.path.join(out_dir, name + '.obj'))


def pack(src, out, margin):
    verts, uvs, faces, corners = read_obj(src)
    ob = new_object(verts, faces)
    layer = ob.data.uv_layers.new(name='UVMap')
    for poly, ids in zip(ob.data.polygons, corners):
        for k, loop in enumerate(poly.loop_indices):
            layer.data[loop].uv = uvs[ids[k]]
    edit_all(ob)
    start = time.perf_counter()
    bpy.ops.uv.pack_islands(rotate=True, margin=margin)
    seconds = time.perf_counter() - start
    write_obj(ob, out)
    print('pack_seconds %.9f' % seconds, flush=True)


args = sys.argv[sys.argv.index('--') + 1:] if '--' in sys.argv else []
if len(args) >= 3 and args[0] == 'prepare':
    prepare(args[1], args[2:])
elif len(args) == 4 and args[0] == 'pack':
    pack(args[1], args[2], float(args[3]))
else:
    sys.exit('usage: pack_islands.py -- prepare OUT_DIR NAME=SOURCE... | pack IN.obj OUT.obj MARGIN')
