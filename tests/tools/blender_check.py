# Blender, headless, imports a `nesoria_tile --for blender` export and checks that the glb and
# the EXR agree sample for sample: the same height at the same place, so neither is flipped. Run by `make engine-check`:
#   blender -b --factory-startup --python-exit-code 1 -P blender_check.py -- DIR
import json
import os
import sys

import bpy
import mathutils
import numpy

# Debian 12's Blender 3.4 glTF importer still uses numpy.bool, which Debian's numpy 1.24 no
# longer has: give it the alias back.
if not hasattr(numpy, "bool"):
    numpy.bool = bool

folder = sys.argv[sys.argv.index("--") + 1]
sidecar = json.load(open(os.path.join(folder, "terrain.json")))
columns = sidecar["samples"]["columns"]
rows = sidecar["samples"]["rows"]
cell = sidecar["cell_size_world"]["x"]

# The EXR: Blender's pixels start at the bottom row (the south edge), four floats a pixel.
image = bpy.data.images.load(os.path.join(folder, "heightmap.exr"))
assert tuple(image.size) == (columns, rows), f"EXR is {tuple(image.size)}, not {columns} x {rows}"
pixels = image.pixels[:]
heights = [pixels[4 * i] for i in range(columns * rows)]
top = max(range(len(heights)), key=heights.__getitem__)
top_east, top_north = top % columns, top // columns  # samples from the west and south edges
print(f"EXR {columns} x {rows}: highest {heights[top]:.3f} m at {top_east} east, {top_north} north")

# The glb: glTF's Y up becomes Blender's Z up, its +Z (north) Blender's -Y, its -X (east)
# Blender's -X.
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath=os.path.join(folder, "terrain.glb"))
island = next(o for o in bpy.data.objects if o.type == "MESH" and "island" in o.name)
vertices = [island.matrix_world @ v.co for v in island.data.vertices]
assert len(vertices) == columns * rows, f"{len(vertices)} vertices"
max_x = max(v.x for v in vertices)
max_y = max(v.y for v in vertices)
worst = 0.0
for v in vertices:
    east = round((max_x - v.x) / cell)
    north = round((max_y - v.y) / cell)
    worst = max(worst, abs(v.z - heights[north * columns + east]))
highest = max(vertices, key=lambda v: v.z)
print(f"glb: highest {highest.z:.3f} at {round((max_x - highest.x) / cell)} east, "
      f"{round((max_y - highest.y) / cell)} north; largest difference to the EXR {worst:.5f} m")
assert worst < 1e-2, "the glb and the EXR differ: flipped or shifted"
print("blender check: glb and EXR agree sample for sample")

# The camera path, when the export was given one (the flight file lies beside it): Blender
# makes an animated camera of it, which is where the flight's keys are, over the island.
flight_file = os.path.join(folder, "flight.json")
if os.path.exists(flight_file):
    flight = json.load(open(flight_file))
    origin = sidecar["mesh"]["origin_world"]
    camera = next(o for o in bpy.data.objects if o.type == "CAMERA")
    assert camera.animation_data and camera.animation_data.action, "the camera is not animated"
    scene = bpy.context.scene
    fps = scene.render.fps / scene.render.fps_base
    t0 = flight["keys"][0]["t"]
    worst = 0.0
    for key in flight["keys"]:
        # Blender's importer puts glTF time t on frame t * fps (the scene's frame rate).
        scene.frame_set(round((key["t"] - t0) * fps))
        x, y, z = (key["position"][k] - origin[k] for k in range(3))
        expected = (x, -z, y)  # glTF Y up to Blender Z up
        got = camera.matrix_world.translation
        distance = max(abs(got[k] - expected[k]) for k in range(3))
        # And looks the flight's way: its -Z turned by the key's orientation.
        qx, qy, qz, qw = key["orientation"]
        look = mathutils.Quaternion((qw, qx, qy, qz)) @ mathutils.Vector((0, 0, -1))
        seen = camera.matrix_world.to_quaternion() @ mathutils.Vector((0, 0, -1))
        distance = max(distance, (seen - mathutils.Vector((look.x, -look.z, look.y))).length)
        if distance >= 1e-2:
            print(f"t {key['t']}: frame {scene.frame_current}, camera at {tuple(got)}, "
                  f"flight at {expected}")
        worst = max(worst, distance)
        # Over the island's mesh.
        assert min(v.x for v in vertices) <= got.x <= max_x and min(v.y for v in vertices) <= got.y <= max_y
    print(f"camera: {len(flight['keys'])} keys followed, largest difference {worst:.4f} (metres, or between unit view vectors)")
    assert worst < 1e-2, "the camera does not follow the flight"
    print("blender check: the camera follows the flight over the island")
