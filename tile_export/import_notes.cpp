/*
 * Builds the import instructions as one string: a heading common to all engines, then the section
 * for the plan's engine. Sample counts and file layout come from the plan, sizes in metres from
 * the measures, and cell sizes and height scales are worked out from both. Layers supplies the
 * weight map lists that some sections end with.
 */
#include "tile_export/import_notes.h"

#include "platform/format.h"

namespace nesoria {

namespace {

// Gives one line for each layer, in the order of the maps. The name is passed twice, so `pattern`
// needs two %s: "sand" with "  %s: weight_%s.png\n" gives "  sand: weight_sand.png". Braces such
// as {i} stay in the text as they are.
std::string Layers(const ExportMeasures& m, const char* pattern) {
  std::string text;
  for (const std::string& layer : m.layers)
    text += Format(pattern, layer.c_str(), layer.c_str());
  return text;
}

}  // namespace

std::string ImportNotes(const PresetPlan& p, const ExportMeasures& m) {
  const double range = m.maxHeight - m.minHeight;
  // Samples lie on the edges of the area, so n of them span n - 1 cells: 1009 samples over 2016 m
  // are 2 m apart. Both axes need at least two samples, or this divides by zero.
  const double cellX = m.extentX / (p.samplesX - 1), cellY = m.extentY / (p.samplesY - 1);
  // The arguments here and below are matched to the conversions by position, so a change in the
  // text needs the same change in the list.
  std::string t = Format(
      "Nesoria terrain for %s: %d x %d samples (%s %d x %d), %.3f x %.3f m, heights %.3f .. "
      "%.3f m.\nOrientation: north up in every image (first row north, first column west)%s.\n"
      "One world unit is a metre.\n\n",
      EngineName(p.engine), p.samplesX, p.samplesY, p.Resampled() ? "resampled from" : "as made,",
      p.sourceX, p.sourceY, m.extentX, m.extentY, m.minHeight, m.maxHeight,
      p.r16SouthFirst ? ", except heightmap.r16: first row south" : "");
  switch (p.engine) {
    case Engine::kUnity:
      // Sample 0 stands for the lowest height, so the terrain is as high as the range and is moved
      // to that height: for -20 .. 100 m the size is 120 and the position -20, which puts 65535 at
      // 100. Resolution is a single number, so samplesX serves for both sides.
      t += Format(
          "Unity (Terrain > Terrain Settings > Import Raw..., file heightmap.r16):\n"
          "  Depth: Bit 16\n  Resolution: %d\n  Byte Order: Windows\n  Flip Vertically: off\n"
          "  Terrain Size: %.3f x %.3f x %.3f (W x H x L, metres)\n"
          "Then set the terrain's Transform Position to (0, %.3f, 0), so that heights are in\n"
          "metres above the archipelago's zero; north is +Z, east +X.\n"
          "Layers: splatmap0.png (R sand, G brown_soil, B grass, A forest) and splatmap1.png\n"
          "  (R cliff, G snow; B and A hold no layer), %d x %d, north up; the weights of the\n"
          "  six layers sum to 255. Apply them as the terrain's alphamaps\n"
          "  (TerrainData.SetAlphamaps) with six terrain layers in that order. Edit them in the\n"
          "  engine, not in an image editor: one that drops the colour where alpha is 0 loses\n"
          "  sand, brown_soil and grass wherever there is no forest.\n"
          "normals.png: tangent-space, green up (OpenGL).\n",
          p.samplesX, m.extentX, range, m.extentY, m.minHeight, p.splatSamples, p.splatSamples);
      break;
    case Engine::kUnreal:
      // Unreal puts the middle of the 16-bit range at the landscape's Z and spans 512 m at a Z
      // scale of 100, hence the midpoint in centimetres and the division by 512. Heights of -20 ..
      // 100 m give a location of 4000 and a scale of 120 * 100 / 512 = 23.4375. A tiled plan
      // changes the dialog hint, the height file and the weight map names together.
      t += Format(
          "Unreal (Landscape mode > Manage > Import from File%s):\n"
          "  Heightmap File: %s\n"
          "  Location: X 0, Y 0, Z %.3f (cm)\n"
          "  Scale: X %.4f, Y %.4f, Z %.6f (cm; Z = range %.3f m x 100 / 512)\n"
          "  Resolution: %d x %d (the file's own)\n"
          "North is -Y, east +X (the image's top row at -Y).\n"
          "Layers (one 8-bit weight map each, Weight-Blended):\n%s"
          "normals.png: tangent-space, green down (DirectX).\n",
          p.tiled ? ", tiled: select heightmap_x0_y0.png; the _x{i}_y{j} tiles go east and "
                    "south"
                  : "",
          p.tiled ? "heightmap_x0_y0.png (tiled)" : "heightmap.png",
          (m.minHeight + range / 2) * 100, cellX * 100, cellY * 100, range * 100 / 512, range,
          p.samplesX, p.samplesY,
          Layers(m, p.tiled ? "  %s: weight_%s_x{i}_y{j}.png\n" : "  %s: weight_%s.png\n").c_str());
      break;
    case Engine::kGodot:
      // The height range and the cell size are each passed twice, once for either plugin. Both
      // take one spacing, so cellX stands for the two axes.
      t += Format(
          "Godot, HTerrain (Import dialog on an HTerrainData):\n"
          "  Heightmap: heightmap.r16 (raw 16-bit, little-endian), size %d\n"
          "  Min Height: %.3f\n  Max Height: %.3f\n"
          "  Splatmap: splatmap0.png (R sand, G brown_soil, B grass, A forest);\n"
          "    splatmap1.png holds cliff (R) and snow (G); B and A hold no layer\n"
          "  Map scale (cell size): %.4f m\n"
          "Godot, Terrain3D (Importer):\n"
          "  Height file: heightmap.exr (metres: Scale 1, Offset 0), or heightmap.r16 with\n"
          "    Height range %.3f .. %.3f\n"
          "  Vertex spacing: %.4f m\n"
          "North is -Z, east +X (the image's top row at -Z). Godot loads PNG as 8-bit only:\n"
          "use the R16 or the EXR for heights. Weight maps, one 8-bit map a layer:\n%s"
          "normals.png: tangent-space, green up (OpenGL).\n",
          p.samplesX, m.minHeight, m.maxHeight, cellX, m.minHeight, m.maxHeight, cellX,
          Layers(m, "  %s: weight_%s.png\n").c_str());
      break;
    case Engine::kBlender:
      // The grid gets one vertex a sample, so 513 samples need 512 subdivisions. The EXR holds
      // metres, and with Strength 1 and Midlevel 0 the modifier adds them unchanged. The mesh in
      // terrain.glb has north at +Z and east at -X; the importer's turn takes +Z to -Y and leaves
      // X alone, so its directions differ from the displaced grid's.
      t += Format(
          "Blender: File > Import > glTF 2.0, terrain.glb (metres, the texture embedded):\n"
          "  north is -Y and east -X after the importer's Y-up to Z-up turn.\n"
          "Or displace a grid with the float heights:\n"
          "  Add > Mesh > Grid: X Subdivisions %d, Y Subdivisions %d, Size 1, then scale it\n"
          "    to X %.3f, Y %.3f (apply the scale)\n"
          "  Displace modifier: Texture heightmap.exr (Image, Color Space Non-Color,\n"
          "    Extension Extend), Texture Coordinates UV, Direction Z, Strength 1, Midlevel 0\n"
          "  North is +Y and east +X on that grid; heights in metres as they are.\n"
          "heightmap.png: 16-bit, 0 .. 65535 for %.3f .. %.3f m.\n"
          "Weight maps, one 8-bit map a layer:\n%s"
          "normals.png: tangent-space, green up (OpenGL).\n",
          p.samplesX - 1, p.samplesY - 1, m.extentX, m.extentY, m.minHeight, m.maxHeight,
          Layers(m, "  %s: weight_%s.png\n").c_str());
      break;
  }
  return t;
}

}  // namespace nesoria
