# Run inside Blender (race_in_blender.sh):
#   blender -b --factory-startup --python-expr "<numpy fix>; runpy" -- MODEL REPORT
# Imports MODEL and writes what the scene holds to REPORT as JSON: the
# objects, the cameras, the actions, and each animated object's action.
import json
import sys

import bpy

model, report = sys.argv[sys.argv.index("--") + 1:][:2]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath=model)
objects = list(bpy.context.scene.objects)
json.dump({
    "objects": len(objects),
    "cameras": sum(1 for o in objects if o.type == "CAMERA"),
    "actions": len(bpy.data.actions),
    "animated": {o.name: o.animation_data.action.name for o in objects
                 if o.animation_data and o.animation_data.action},
}, open(report, "w"))
