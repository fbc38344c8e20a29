# Run inside Blender (blender.sh starts it once for every step):
#   blender -b --factory-startup --python-expr "<numpy fix>; runpy" -- WORK NAME...
# For each NAME.glb in WORK, made by shapetool's export: imported and
# exported again unedited, with extras (NAME.extras.glb) and without
# (NAME.plain.glb), and as OBJ (NAME.obj); the first is also edited, its
# body raised 10 cm and material mat1 recoloured (NAME.edited.glb). A car
# of fans (fans.glb) is raised too (fans.edited.glb). Then a box car with
# four wheel cylinders is made here (made.glb), and the same car with its
# body a subdivided cube of 3,072 triangles (dense.glb).
import math
import os
import sys

import bpy

work = sys.argv[sys.argv.index("--") + 1]
names = sys.argv[sys.argv.index("--") + 2:]


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)


def export_glb(path, extras):
    bpy.ops.export_scene.gltf(filepath=path, export_format="GLB", export_extras=extras)


for k, name in enumerate(names):
    reset()
    bpy.ops.import_scene.gltf(filepath=os.path.join(work, name + ".glb"))
    export_glb(os.path.join(work, name + ".extras.glb"), True)
    export_glb(os.path.join(work, name + ".plain.glb"), False)
    bpy.ops.wm.obj_export(filepath=os.path.join(work, name + ".obj"), export_materials=True)
    if k == 0:
        body = bpy.data.objects["car1"]
        body.location.z += 0.1
        bsdf = bpy.data.materials["mat1"].node_tree.nodes["Principled BSDF"]
        bsdf.inputs["Base Color"].default_value = (0.05, 0.5, 0.05, 1)
        export_glb(os.path.join(work, name + ".edited.glb"), True)


# A car of fan polygons, about 450 triangles on 226 vertices (fans.glb),
# edited as a modder would: raised 10 cm (fans.edited.glb).
reset()
bpy.ops.import_scene.gltf(filepath=os.path.join(work, "fans.glb"))
bpy.data.objects["car1"].location.z += 0.1
export_glb(os.path.join(work, "fans.edited.glb"), True)


def material(name, rgb):
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    m.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (*rgb, 1)
    return m


# A car at life size in Blender's metres, Z up, -Y forward as glTF's +Z.
reset()
bpy.ops.mesh.primitive_cube_add(size=1, location=(0, 0, 0.9))
body = bpy.context.object
body.name = "Body"
body.scale = (1.9, 4.3, 0.8)
body.data.materials.append(material("paint", (0.6, 0.02, 0.02)))
tyre = material("rubber", (0.01, 0.01, 0.01))
for label, x, y in (("FL", 0.95, -1.4), ("FR", -0.95, -1.4), ("RL", 0.95, 1.4), ("RR", -0.95, 1.4)):
    bpy.ops.mesh.primitive_cylinder_add(vertices=24, radius=0.35, depth=0.25, location=(x, y, 0.35),
                                        rotation=(0, math.pi / 2, 0))
    wheel = bpy.context.object
    wheel.name = "wheel." + label
    wheel.data.materials.append(tyre)
export_glb(os.path.join(work, "made.glb"), True)

# The body smoothed: four levels of subdivision, applied on export.
body.modifiers.new("smooth", "SUBSURF").levels = 4
bpy.ops.export_scene.gltf(filepath=os.path.join(work, "dense.glb"), export_format="GLB", export_apply=True)
