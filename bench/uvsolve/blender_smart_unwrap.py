# The anchor of the seam benchmark: Blender's smart projection at 66 degrees, its islands marked as
# seams, the angle-based unwrap and the pack, on an OBJ file without UVs; the layout is written to an
# OBJ file and the seconds of the three steps are printed.
#   blender -b --factory-startup --python blender_smart_unwrap.py -- IN.obj OUT.obj
import math
import sys
import time

import bmesh
import bpy

source, target = sys.argv[sys.argv.index("--") + 1:][:2]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.wm.obj_import(filepath=source)
mesh_object = bpy.context.selected_objects[0]
bpy.context.view_layer.objects.active = mesh_object
bpy.ops.object.mode_set(mode='EDIT')
bpy.ops.mesh.select_all(action='SELECT')
start = time.perf_counter()
bpy.ops.uv.smart_project(angle_limit=math.radians(66), island_margin=0.0)
# The unwrap follows seams: every side whose two faces do not share its UVs is one.
bm = bmesh.from_edit_mesh(mesh_object.data)
uv = bm.loops.layers.uv.active
for edge in bm.edges:
    if len(edge.link_loops) != 2:
        edge.seam = True
        continue
    first, second = edge.link_loops
    a0, b0 = first[uv].uv, first.link_loop_next[uv].uv
    a1, b1 = second.link_loop_next[uv].uv, second[uv].uv
    edge.seam = (a0 - a1).length > 1e-7 or (b0 - b1).length > 1e-7
bmesh.update_edit_mesh(mesh_object.data)
bpy.ops.uv.unwrap(method='ANGLE_BASED', margin=0.001)
bpy.ops.uv.pack_islands(rotate=True, margin=0.001)
seconds = time.perf_counter() - start
bpy.ops.object.mode_set(mode='OBJECT')
bpy.ops.wm.obj_export(filepath=target, export_selected_objects=False, export_uv=True, export_normals=False,
                      export_materials=False)
print("SMART_UNWRAP_SECONDS %.6f" % seconds)
