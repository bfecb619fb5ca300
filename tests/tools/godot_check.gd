# Godot 3, headless, reads a `nesoria_tile --for godot` export with its own API and checks it
# against the sidecar's landmark heights: the RAW heights go into a HeightMapShape (Godot's
# terrain collision shape) in a physics world and are raycast at the corners, the centre, the
# highest sample and each quarter's highest; the EXR is read through Image.load and the splat
# and weight maps through Image, whose six weights must sum to 255 at every sample. Fails,
# exit status 1 with a line saying why, on a wrong size, height or orientation. Run by
# `make engine-check`:
#   NESORIA_GODOT_EXPORT=DIR xvfb-run -a godot3 --no-window --audio-driver Dummy -s godot_check.gd
extends SceneTree

# The orientations a map can be read in: where sample (column, row) of the export is found.
const ORIENTATIONS = [
	"north up, west on the left",
	"flipped north-south",
	"flipped east-west",
	"turned half round",
	"transposed (north on the left)",
	"turned a quarter right",
	"turned a quarter left",
	"transposed the other way",
]

var folder = ""
var sidecar = {}
var columns = 0
var rows = 0
var frames = 0
var problems = []


func orient(o, c, r):
	var last_c = columns - 1
	var last_r = rows - 1
	match o:
		0: return Vector2(c, r)
		1: return Vector2(c, last_r - r)
		2: return Vector2(last_c - c, r)
		3: return Vector2(last_c - c, last_r - r)
		4: return Vector2(r, c)
		5: return Vector2(last_r - r, c)
		6: return Vector2(r, last_c - c)
		7: return Vector2(last_r - r, last_c - c)


func fail(why):
	problems.append(why)
	printerr("godot check: " + why)


func read_json(name):
	var file = File.new()
	if file.open(folder.plus_file(name), File.READ) != OK:
		fail("cannot open " + name)
		return {}
	var parsed = JSON.parse(file.get_as_text())
	file.close()
	if parsed.error != OK:
		fail(name + " is not JSON: " + parsed.error_string)
		return {}
	return parsed.result


func load_image(name):
	var image = Image.new()
	if image.load(folder.plus_file(name)) != OK:
		fail("Image.load cannot read " + name)
		return null
	if image.get_width() != columns or image.get_height() != rows:
		fail("%s is %d x %d, not %d x %d" % [name, image.get_width(), image.get_height(), columns, rows])
		return null
	image.lock()
	return image


# The largest difference of `height_at` (a FuncRef taking column and row) to the landmarks,
# read in orientation `o`.
func largest_error(height_at, o):
	var worst = 0.0
	for name in sidecar.landmarks:
		var mark = sidecar.landmarks[name]
		var at = orient(o, int(mark.column), int(mark.row))
		var got = height_at.call_func(int(at.x), int(at.y))
		if got == null:
			return INF
		worst = max(worst, abs(got - float(mark.height_world)))
	return worst


# Prints the heights' orientation and largest error, and fails unless they are north up and
# within `tolerance` metres.
func check_heights(what, height_at, tolerance):
	var best = 0
	var errors = []
	for o in range(ORIENTATIONS.size()):
		errors.append(largest_error(height_at, o))
		if errors[o] < errors[best]:
			best = o
	print("%s: orientation found %s; largest height error at the landmarks %.4f m (north up: %.4f m)"
		% [what, ORIENTATIONS[best], errors[best], errors[0]])
	if best != 0:
		fail(what + " is " + ORIENTATIONS[best] + ", not north up")
	elif errors[0] > tolerance:
		fail("%s heights are off by %.4f m (at most %.4f m)" % [what, errors[0], tolerance])


func _initialize():
	folder = OS.get_environment("NESORIA_GODOT_EXPORT")
	sidecar = read_json("terrain.json")
	if problems.size() > 0:
		return
	columns = int(sidecar.samples.columns)
	rows = int(sidecar.samples.rows)
	var min_h = float(sidecar.height_mapping.min_world)
	var max_h = float(sidecar.height_mapping.max_world)
	print("export %s: %d x %d samples, cell %.4f x %.4f m, heights %.3f .. %.3f m"
		% [folder, columns, rows, sidecar.cell_size_world.x, sidecar.cell_size_world.y, min_h, max_h])
	if min_h != round(min_h) or max_h != round(max_h):
		fail("the height range is not whole metres, which HTerrain's importer takes")

	# The RAW, decoded as HTerrain's importer decodes it, into a HeightMapShape.
	var file = File.new()
	if file.open(folder.plus_file("heightmap.raw"), File.READ) != OK:
		fail("cannot open heightmap.raw")
		return
	if file.get_len() != columns * rows * 2:
		fail("heightmap.raw holds %d bytes, not %d x %d 16-bit samples" % [file.get_len(), columns, rows])
		return
	var heights = PoolRealArray()
	heights.resize(columns * rows)
	for k in range(columns * rows):
		heights[k] = min_h + file.get_16() / 65535.0 * (max_h - min_h)
	file.close()
	var shape = HeightMapShape.new()
	shape.map_width = columns
	shape.map_depth = rows
	shape.map_data = heights
	var holder = CollisionShape.new()
	holder.shape = shape
	holder.transform = Transform(Basis().scaled(Vector3(sidecar.cell_size_world.x, 1, sidecar.cell_size_world.y)), Vector3())
	var body = StaticBody.new()
	body.add_child(holder)
	root.add_child(body)


# The height the physics world finds at sample (column, row): a ray straight down. The shape is
# centred on the origin, its first row at -Z (north); rays on its far edges are moved a tenth
# of a millimetre in, as a ray exactly on an edge misses it.
func raycast_height(column, row):
	var x = (column - (columns - 1) / 2.0) * sidecar.cell_size_world.x
	var z = (row - (rows - 1) / 2.0) * sidecar.cell_size_world.y
	if column == columns - 1:
		x -= 1e-4
	if row == rows - 1:
		z -= 1e-4
	var hit = root.world.direct_space_state.intersect_ray(Vector3(x, 10000, z), Vector3(x, -10000, z))
	return hit.position.y if hit.has("position") else null


var exr = null


func exr_height(column, row):
	return exr.get_pixel(column, row).r


func check_layers():
	var splat0 = load_image("splatmap0.png")
	var splat1 = load_image("splatmap1.png")
	var weights = []
	for layer in sidecar.layers:
		weights.append(load_image("weight_" + layer + ".png"))
	if splat0 == null or splat1 == null or weights.has(null):
		return
	var bad = 0
	var unused = 0
	var differ = 0
	for y in range(rows):
		for x in range(columns):
			var a = splat0.get_pixel(x, y)
			var b = splat1.get_pixel(x, y)
			var splat = [a.r8, a.g8, a.b8, a.a8, b.r8, b.g8]
			if a.r8 + a.g8 + a.b8 + a.a8 + b.r8 + b.g8 + b.b8 + b.a8 != 255:
				bad += 1
			if b.b8 != 0 or b.a8 != 0:
				unused += 1
			for k in range(weights.size()):
				if weights[k].get_pixel(x, y).r8 != splat[k]:
					differ += 1
	print("splat maps: %d x %d, %d samples whose weights do not sum to 255, %d with a weight in an unused channel, %d weights unlike the weight maps'"
		% [columns, rows, bad, unused, differ])
	if bad > 0 or unused > 0 or differ > 0:
		fail("the splat maps' weights are wrong")


func _iteration(_delta):
	frames += 1
	# The body joins the physics space on the first physics step: ask from the second on.
	if frames != 2 or problems.size() > 0:
		return false
	check_heights("HeightMapShape from heightmap.raw", funcref(self, "raycast_height"),
		(float(sidecar.height_mapping.max_world) - float(sidecar.height_mapping.min_world)) / 65535.0 / 2 + 0.005)
	exr = load_image("heightmap.exr")
	if exr != null:
		# Godot keeps EXR samples as half floats, made by dropping the bits past the tenth
		# (toward zero, not to the nearest: -69.9908 m is read as -69.9375 m): off by up to one
		# step, 1/1024 of the value.
		var largest = 0.0
		for name in sidecar.landmarks:
			largest = max(largest, abs(float(sidecar.landmarks[name].height_world)))
		check_heights("heightmap.exr through Image.load", funcref(self, "exr_height"), largest / 1024.0 + 1e-3)
	check_layers()
	return false


func _idle(_delta):
	if problems.size() > 0:
		printerr("godot check: FAILED (%d problems)" % problems.size())
		quit(1)
		return true
	if frames >= 2:
		print("godot check: the export reads right in Godot %s" % Engine.get_version_info().string)
		quit(0)
		return true
	return false
