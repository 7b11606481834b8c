# Blender's monkey head and torus primitives, at their defaults, as OBJ files without UVs.
#   blender -b --factory-startup --python blender_primitives.py -- FOLDER
import os
import sys

import bpy

folder = sys.argv[sys.argv.index("--") + 1]
for name, add in (("monkey", bpy.ops.mesh.primitive_monkey_add), ("torus", bpy.ops.mesh.primitive_torus_add)):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    add()
    # Written beside and renamed: a run that fails leaves no half file behind.
    path = os.path.join(folder, name + ".obj")
    bpy.ops.wm.obj_export(filepath=path + ".part.obj", export_selected_objects=False, export_uv=False,
                          export_normals=False, export_materials=False)
    os.replace(path + ".part.obj", path)
