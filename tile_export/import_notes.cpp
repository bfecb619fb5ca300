// IMPORT.txt's text for each engine, with the engine versions each section is for.
#include "tile_export/import_notes.h"

#include "platform/base/format.h"

namespace nesoria {

namespace {

// Builds the text of an import guide in one string. ImportNotes writes a header that suits any
// engine, then passes the string by reference to the one function the plan's engine selects, which
// appends its section. Sample counts come from the plan, while sizes, heights and positions come
// from the measures in metres and are turned into the engine's units and axes here. Layers expands
// a pattern once per layer name; the pattern must hold exactly two %s, since the name is passed
// twice. Nothing here looks at the written files, so a change in how they are written has to be
// repeated in these texts.
std::string Layers(const ExportMeasures& m, const char* pattern) {
  std::string text;
  for (const std::string& layer : m.layers)
    text += Format(pattern, layer.c_str(), layer.c_str());
  return text;
}

// Sample 0 lies at the bottom of the terrain box, so the box is `range` high and its Y position is
// minHeight. Height is the middle number of each triple because Y is up; west and south go in
// unchanged as X and Z, north being +Z. The resolution comes from samplesX alone, so the text
// presumes as many rows as columns.
void Unity(std::string& t, const PresetPlan& p, const ExportMeasures& m, double range) {
  // The arguments must keep the order of the placeholders, as nothing names them: resolution,
  // three sizes, the height for a lone terrain, the three coordinates for one among neighbours,
  // and splatSamples three times.
  t += Format(
      "Unity 2019.4 to Unity 6, built-in Terrain (Inspector > Terrain Settings > Texture\n"
      "Resolutions > Import Raw..., file heightmap.r16):\n"
      "  Depth: Bit 16\n  Resolution: %d\n  Byte Order: Windows\n  Flip Vertically: off\n"
      "  Terrain Size: %.3f x %.3f x %.3f (W x H x L, metres)\n"
      "Then set the terrain's Transform Position to (0, %.3f, 0), so that heights are in\n"
      "metres above the archipelago's zero; north is +Z, east +X. To line up neighbouring\n"
      "exports, give each (%.3f, %.3f, %.3f) instead: a terrain's origin is its south-west\n"
      "corner.\n"
      "Layers: splatmap0.png (R sand, G brown_soil, B grass, A forest) and splatmap1.png\n"
      "  (R cliff, G snow; B and A hold no layer and are 0), %d x %d, north up; the weights of\n"
      "  the six layers sum to 255. Set Control Texture Resolution to %d, then apply them as\n"
      "  the terrain's alphamaps (TerrainData.SetAlphamaps) with six terrain layers in that\n"
      "  order: alphamap [y, x] is Texture2D.GetPixel(x, y), whose row 0 is the south edge.\n"
      "  Import both images with Read/Write on, sRGB (Color Texture) off, Compression None and\n"
      "  Alpha Is Transparency off, and edit them in the engine, not in an image editor: one\n"
      "  that drops the colour where alpha is 0 loses sand, brown_soil and grass wherever\n"
      "  there is no forest.\n"
      "normals.png: tangent-space, green up (OpenGL; Texture Type Normal map).\n",
      p.samplesX, m.extentX, range, m.extentY, m.minHeight, m.west, m.minHeight, m.south,
      p.splatSamples, p.splatSamples, p.splatSamples);
}

// Lengths are multiplied by 100 because the dialog takes centimetres. A 16-bit landscape spans 512
// cm at Z scale 1 with its middle value at the actor's own height, so the Z location is the middle
// of the range, not its minimum. Heights from -100 to 412 m give a range of 512 m, a Z scale of
// 100 and a Z location of (-100 + 256) * 100 = 15600.
void Unreal(std::string& t, const PresetPlan& p, const ExportMeasures& m, double range) {
  // n samples span n - 1 cells, so both sample counts must be at least 2. An extent of 2016 m over
  // 1009 samples gives cells of 2 m, a scale of 200.
  const double cellX = m.extentX / (p.samplesX - 1), cellY = m.extentY / (p.samplesY - 1);
  // The landscape starts at its north-west corner and its Y axis points south, so the north edge
  // is needed and its sign is turned: south 1000 and extentY 500 give a Y location of -150000.
  const double north = m.south + m.extentY;
  // The {i} and {j} are plain text for the reader, not placeholders. The expanded layer lines go
  // in as a %s argument, so they aren't read as a pattern again, and the temporary string behind
  // c_str() lives until this statement ends.
  t += Format(
      "Unreal Engine 4.26 to 5.x (Landscape mode > Manage > New, in 4.x New Landscape >\n"
      "Import from File):\n"
      "  Heightmap File: %s\n"
      "  Location: X 0, Y 0, Z %.3f (cm); to line up neighbouring exports, X %.3f, Y %.3f:\n"
      "    a landscape's origin is its north-west corner\n"
      "  Scale: X %.4f, Y %.4f, Z %.6f (cm; Z = range %.3f m x 100 / 512)\n"
      "  Resolution: %d x %d (the file's own)\n"
      "North is -Y, east +X (the image's top row at -Y).\n"
      "Layers (one 8-bit weight map each, Weight-Blended; Import from File on each target\n"
      "layer):\n%s"
      "%s: tangent-space, green down (DirectX).\n",
      p.tiled ? "heightmap_x0_y0.png, the first of the tiles heightmap_x{i}_y{j}.png, which\n"
                "    Unreal 5 takes together (4.x: World Composition's Import Tiled Landscape);\n"
                "    i counts east from the west tile, j south from the north tile"
              : "heightmap.png",
      (m.minHeight + range / 2) * 100, m.west * 100, -north * 100, cellX * 100, cellY * 100,
      range * 100 / 512, range, p.samplesX, p.samplesY,
      Layers(m, p.tiled ? "  %s: weight_%s_x{i}_y{j}.png\n" : "  %s: weight_%s.png\n").c_str(),
      p.tiled ? "normals_x{i}_y{j}.png" : "normals.png");
}

// Min and max height are printed without decimals, so the caller has to pass whole metres that are
// also the limits of the height mapping; a fraction would be rounded in the text and no longer
// match the samples. WritePreset widens the range to whole metres for this engine before it builds
// the mapping.
void Godot(std::string& t, const PresetPlan& p, const ExportMeasures& m) {
  const double cellX = m.extentX / (p.samplesX - 1), cellY = m.extentY / (p.samplesY - 1);
  // Z points south here, so the north-west corner is at (west, -north): with south 1000 and
  // extentY 500 the Z printed is -1500.
  const double north = m.south + m.extentY;
  // The minimum and maximum appear twice and cellX three times, once for each importer and in the
  // note on unequal cells, so a new placeholder needs its argument at the same place in the list.
  // That note is added when the two cell sizes differ at all; equal extents with equal sample
  // counts give identical quotients and leave it out. Its temporary string lasts until the whole
  // statement ends, which keeps the pointer taken from it valid.
  t += Format(
      "Godot 3 (3.2.3 and later 3.x) with HTerrain 1.5.x, the heightmap plugin:\n"
      "  Add an HTerrain node, set its Data Directory to an empty folder, select it and take\n"
      "  Terrain > Import maps... in the 3D view's toolbar:\n"
      "    Heightmap: heightmap.raw (16-bit, little-endian; the importer takes .raw, not .r16)\n"
      "    Min Height: %.0f\n    Max Height: %.0f\n"
      "      (whole metres, as the dialog takes them: the samples map exactly this range)\n"
      "    Splatmap: splatmap0.png\n"
      "  On the HTerrain node:\n"
      "    Map Scale: (%.4f, 1, %.4f) (x and z the cell size; y 1, as heights are metres)\n"
      "    Position: (0, 0, 0), or (%.3f, 0, %.3f) to line up neighbouring exports: the\n"
      "      image's north-west corner sits at the node's origin\n"
      "  Layers: the Classic4 shader (the default) takes four, splatmap0.png's R sand,\n"
      "    G brown_soil, B grass, A forest. splatmap1.png holds the other two, R cliff and\n"
      "    G snow (B and A 0). For all six set Shader Type to MultiSplat16, whose splat maps\n"
      "    0 to 3 hold four layers each, import as above, and load splatmap1.png into splat\n"
      "    map 1 from a tool script, terrain being the HTerrain node:\n"
      "      var data = terrain.get_data()\n"
      "      while data.get_map_count(HTerrainData.CHANNEL_SPLAT) < 2:\n"
      "          data._edit_add_map(HTerrainData.CHANNEL_SPLAT)\n"
      "      var splat = Image.new()\n"
      "      splat.load(\"res://<this folder>/splatmap1.png\")\n"
      "      var rect = Rect2(Vector2(), splat.get_size())\n"
      "      data.get_image(HTerrainData.CHANNEL_SPLAT, 1).blit_rect(splat, rect, Vector2())\n"
      "      data.notify_region_change(rect, HTerrainData.CHANNEL_SPLAT, 1)\n"
      "    Textures 0 to 5 then are sand, brown_soil, grass, forest, cliff, snow.\n"
      "Godot 4 (4.1 and later) with Terrain3D 0.9 or 1.0 (its importer scene,\n"
      "addons/terrain_3d/tools/importer.tscn):\n"
      "  Height File Name: heightmap.exr (metres: Import Scale 1, Height Offset 0), or\n"
      "    heightmap.raw with R16 Range %.0f .. %.0f and R16 Size %d x %d\n"
      "  Vertex Spacing (on the Terrain3D node): %.4f m\n%s"
      "  The north-west corner at (%.3f, %.3f) (x, z) lines up neighbouring exports.\n"
      "  Terrain3D paints from a control map of its own (texture ids and a blend, not\n"
      "  weights): its importer takes none of these layer maps.\n"
      "North is -Z, east +X (the image's top row at -Z). Godot loads PNGs as 8-bit: heights\n"
      "are in the RAW and the EXR only. Weight maps, one 8-bit map a layer:\n%s"
      "normals.png: tangent-space, green up (OpenGL).\n",
      m.minHeight, m.maxHeight, cellX, cellY, m.west, -north, m.minHeight, m.maxHeight, p.samplesX,
      p.samplesY, cellX,
      cellX == cellY
          ? ""
          : Format("  (the cells are %.4f m east-west and %.4f m north-south, which one\n"
                   "  spacing cannot take: export a square region for Terrain3D)\n",
                   cellX, cellY)
                .c_str(),
      m.west, -north, Layers(m, "  %s: weight_%s.png\n").c_str());
}

// Subdivisions count faces, so they are one less than the samples and put one vertex on each: 1025
// samples need 1024. The displacement reads metres straight from the float image, hence strength 1
// and midlevel 0; the height limits are needed just for the 16-bit PNG.
void Blender(std::string& t, const PresetPlan& p, const ExportMeasures& m) {
  t += Format(
      "Blender 3.0 to 4.x (Debian 12's is 3.4): File > Import > glTF 2.0, terrain.glb\n"
      "  (metres, the texture and the sea in it): north is -Y and east -X after the\n"
      "  importer's Y-up to Z-up turn.\n"
      "texture.png: the same texture, north up.\n"
      "Or displace a grid with the float heights:\n"
      "  Add > Mesh > Grid: X Subdivisions %d, Y Subdivisions %d (faces, since Blender 3.0),\n"
      "    Size 1, then scale it\n"
      "    to X %.3f, Y %.3f (apply the scale)\n"
      "  Displace modifier: Texture heightmap.exr (Image, Color Space Non-Color,\n"
      "    Extension Extend), Texture Coordinates UV, Direction Z, Strength 1, Midlevel 0\n"
      "  North is +Y and east +X on that grid; heights in metres as they are.\n"
      "heightmap.png: 16-bit, 0 .. 65535 for %.3f .. %.3f m.\n"
      "Weight maps, one 8-bit map a layer:\n%s"
      "normals.png: tangent-space, green up (OpenGL).\n",
      p.samplesX - 1, p.samplesY - 1, m.extentX, m.extentY, m.minHeight, m.maxHeight,
      Layers(m, "  %s: weight_%s.png\n").c_str());
}

}  // namespace

// Expects at least two samples on each axis, because the Unreal and Godot sections divide by the
// count less one. The header states the source size as well, worded by whether the plan resampled,
// and mentions the south-first raw file as the exception to north up when the plan asks for it.
std::string ImportNotes(const PresetPlan& p, const ExportMeasures& m) {
  // Height in metres between sample values 0 and 65535; Unity takes it as the terrain's height,
  // Unreal as the base of its Z scale.
  const double range = m.maxHeight - m.minHeight;
  std::string t = Format(
      "Nesoria terrain for %s: %d x %d samples (%s %d x %d), %.3f x %.3f m, heights %.3f .. "
      "%.3f m.\nOrientation: north up in every image (first row north, first column west)%s.\n"
      "One world unit is a metre. terrain.json gives the sizes, the height mapping, the\n"
      "layers and every file of the export.\n\n",
      EngineName(p.engine), p.samplesX, p.samplesY, p.Resampled() ? "resampled from" : "as made,",
      p.sourceX, p.sourceY, m.extentX, m.extentY, m.minHeight, m.maxHeight,
      p.r16SouthFirst ? ", except heightmap.r16: first row south" : "");
  // There is no default case: an engine without a case here would get the header and no
  // instructions, so a new one needs its own section and case.
  switch (p.engine) {
    case Engine::kUnity:
      Unity(t, p, m, range);
      break;
    case Engine::kUnreal:
      Unreal(t, p, m, range);
      break;
    case Engine::kGodot:
      Godot(t, p, m);
      break;
    case Engine::kBlender:
      Blender(t, p, m);
      break;
  }
  return t;
}

}  // namespace nesoria
