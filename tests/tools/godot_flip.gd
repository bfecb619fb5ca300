# Flips a Godot export's heightmap.raw north-south in place, for `make engine-check` to see the
# Godot check fail on it:
#   NESORIA_GODOT_EXPORT=DIR godot3 --no-window --audio-driver Dummy -s godot_flip.gd
extends SceneTree


func _initialize():
	var folder = OS.get_environment("NESORIA_GODOT_EXPORT")
	var file = File.new()
	var sidecar = File.new()
	if sidecar.open(folder.plus_file("terrain.json"), File.READ) != OK or file.open(folder.plus_file("heightmap.raw"), File.READ_WRITE) != OK:
		printerr("godot flip: cannot open the export in " + folder)
		quit(1)
		return
	var columns = int(JSON.parse(sidecar.get_as_text()).result.samples.columns)
	var rows = []
	while file.get_position() < file.get_len():
		rows.append(file.get_buffer(columns * 2))
	file.seek(0)
	rows.invert()
	for row in rows:
		file.store_buffer(row)
	file.close()
	print("godot flip: heightmap.raw of %s flipped north-south (%d rows)" % [folder, rows.size()])
	quit(0)
