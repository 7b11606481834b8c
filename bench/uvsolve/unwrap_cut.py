# Cuts a mesh into UV islands with Blender's smart projection and writes it as an OBJ whose texture
# numbering gives the islands: the cut the unwrap benchmark unfolds with the UV engine, Blender's
# angle-based unwrap and CGAL's LSCM alike.
#
#   blender -b --factory-startup --python unwrap_cut.py -- SOURCE OUT.obj
#
# SOURCE is an OFF file, or "monkey:L", Blender's monkey head subdivided L times. The mesh is
# triangulated first, so that every unwrap sees the same triangles.
import math
import os
import sys

import bmesh
import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from off_file import read_off  # noqa: E402


def main():
    source, out = sys.argv[sys.argv.index('--') + 1:][:2]
    for o in list(bpy.data.objects):
        bpy.data.objects.remove(o)
    if source.startswith('monkey:'):
        bpy.ops.mesh.primitive_monkey_add()
        obj = bpy.context.active_object
        levels = int(source.split(':')[1])
        if levels:
            mod = obj.modifiers.new('subdivision', 'SUBSURF')
            mod.levels = levels
            mod.render_levels = levels
            bpy.ops.object.modifier_apply(modifier=mod.name)
    else:
        verts, faces = read_off(source)
        mesh = bpy.data.meshes.new('cut')
        mesh.from_pydata(verts, [], faces)
        mesh.validate()
        obj = bpy.data.objects.new('cut', mesh)
        bpy.context.collection.objects.link(obj)
    bpy.context.view_layer.objects.active = obj
    obj.select_set(True)
    bm = bmesh.new()
    bm.from_mesh(obj.data)
    bmesh.ops.triangulate(bm, faces=bm.faces[:])
    bm.to_mesh(obj.data)
    bm.free()
    bpy.ops.object.mode_set(mode='EDIT')
    bpy.ops.mesh.select_all(action='SELECT')
    bpy.ops.uv.smart_project(angle_limit=math.radians(66), island_margin=0.0)
    bpy.ops.object.mode_set(mode='OBJECT')
    bpy.ops.wm.obj_export(filepath=out, export_selected_objects=True, export_uv=True, export_normals=False,
                          export_materials=False, forward_axis='Y', up_axis='Z')


main()
