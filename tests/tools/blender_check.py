# Blender, headless, imports a `nesoria_tile --for blender` export and checks that the glb and
# the EXR agree sample for sample: the same height at the same place, so neither is flipped. Run by `make engine-check`:
#   blender -b --factory-startup --python-exit-code 1 -P blender_check.py -- DIR
import json
import os
import sys

import bpy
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
