# Blender's angle-based unwrap of a cut, the anchor of the unwrap benchmark: the cut's islands become
# seams, the unwrap runs with no margin, and the layout is written as an OBJ. Prints the unwrap's own
# time (the operator alone, without start-up, import or export) as "unwrap_seconds S".
#
#   blender -b --factory-startup --python unwrap_abf.py -- CUT.obj OUT.obj
import sys
import time

import bpy


def main():
    cut, out = sys.argv[sys.argv.index('--') + 1:][:2]
    for o in list(bpy.data.objects):
        bpy.data.objects.remove(o)
    bpy.ops.wm.obj_import(filepath=cut, forward_axis='Y', up_axis='Z')
    obj = bpy.context.selected_objects[0]
    bpy.context.view_layer.objects.active = obj
    bpy.ops.object.mode_set(mode='EDIT')
    bpy.ops.mesh.select_all(action='SELECT')
    bpy.ops.uv.select_all(action='SELECT')
    bpy.ops.uv.seams_from_islands()
    start = time.perf_counter()
    bpy.ops.uv.unwrap(method='ANGLE_BASED', margin=0)
    seconds = time.perf_counter() - start
    bpy.ops.object.mode_set(mode='OBJECT')
    bpy.ops.wm.obj_export(filepath=out, export_selected_objects=True, export_uv=True, export_normals=False,
                          export_materials=False, forward_axis='Y', up_axis='Z')
    print('unwrap_seconds %.6f' % seconds)


main()
