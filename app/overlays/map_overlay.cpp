// The map (M): the archipelago from above as a texture, the camera's marker, zoom and clicks.
#include "app/overlays/map_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include <imgui.h>

#include "app/flight/level_view.h"
#include "app/flight/step_ladder.h"
#include "archipelago/cover_colours.h"
#include "platform/base/format.h"
#include "platform/gl/gl.h"
#include "platform/scene/camera.h"
#include "random_landscape/tiled_landscape.h"

namespace nesoria {

namespace {

constexpr double cZoomStep = 1.25;
// The largest picture made, texels per side.
constexpr int32_t cMaxTextureSide = 2048;
constexpr float cMargin = 20;  // between the view's edge and the map's window
constexpr float cPadding = 8;  // inside the map's window

ImU32 ToImColour(Vector4f c) {
  return IM_COL32(int(c.x * 255), int(c.y * 255), int(c.z * 255), 255);
}

// Changes whenever the set of finished land tiles changes (position or seed).
uint64_t HeldSignature(const TiledRndLandscape& land) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  for (const auto& tile : land.LandTiles()) {
    const LandTileRecord& info = tile->LandTileInfo();
    if (info.State != hdsReady) continue;
    // The cast to 32 bits first keeps a negative position from being sign-extended: -1 is mixed in
    // as 4294967295.
    mix(uint32_t(info.x));
    mix(uint32_t(info.z));
    mix(uint32_t(tile->Seed()));
  }
  // This count includes tiles that are not finished yet, so their coming or going changes the
  // signature too.
  mix(land.LandTiles().size());
  return h;
}

// Exact comparison suits this use: one side is the copy stored when the texture was last painted.
bool SameColouring(const MapColouring& a, const MapColouring& b) {
  return a.seaTransparency == b.seaTransparency && a.thresholds.covLow == b.thresholds.covLow &&
         a.thresholds.covHigh == b.thresholds.covHigh;
}

// Rounds down rather than towards zero, so positions west or south of the origin get their own
// tile: with s = 100, -1 gives tile -1, where a plain cast would give 0.
int32_t FloorDiv(double v, int32_t s) { return int32_t(std::floor(v / double(s))); }

}  // namespace

void MapOverlay::Zoom(int steps) {
  // Zooming in shows less: the reach goes down.
  reach_ = StepOnLadder(reach_, -steps, cZoomStep, cMinReach, cMaxReach);
}

// Answers from the frame_ left by the latest Draw. Terrain x is the negated frame x, so the sign
// turned in Draw is turned back here.
std::optional<std::pair<double, double>> MapOverlay::FramePositionAt(float x, float y) const {
  if (!Contains(x, y)) return std::nullopt;
  const TerrainPoint p = MapScreenToTerrain(frame_, x, y);
  return std::pair{-p.x, p.z};
}

// Repaints and uploads only when something the picture depends on has changed; otherwise grid_ and
// the texture stay as they are. Needs a current GL context.
void MapOverlay::UpdateTexture(const TiledRndLandscape& land, int32_t tileX, int32_t tileZ,
                               int32_t radius, int32_t texelsPerTile,
                               const MapColouring& colouring) {
  const uint64_t signature = HeldSignature(land);
  // A texture name means something only in the context that made it, so a new context serial
  // forces a new upload even if the picture is the same.
  const bool same = textureValid_ && texture_ != 0 && textureContext_ == CurrentGLContextSerial() &&
                    grid_.side == 2 * radius + 1 && grid_.west == tileX - radius &&
                    grid_.north == tileZ + radius && texelsPerTile_ == texelsPerTile &&
                    heldSignature_ == signature && SameColouring(colouring_, colouring);
  if (same) return;
  grid_ = ClassifyAround(land, tileX, tileZ, radius);
  const MapImage image = PaintMap(grid_, texelsPerTile, colouring);
  texelsPerTile_ = texelsPerTile;
  heldSignature_ = signature;
  colouring_ = colouring;

  // The binding found here is put back at the end, so GL code that relies on its bound texture is
  // not disturbed.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  // A name from another context is dropped without deleting it, since here the same number could
  // belong to a different texture.
  if (texture_ == 0 || textureContext_ != CurrentGLContextSerial()) {
    GLuint name = 0;
    glGenTextures(1, &name);
    texture_ = name;
    textureContext_ = CurrentGLContextSerial();
  }
  glBindTexture(GL_TEXTURE_2D, GLuint(texture_));
  // The default minifying filter reads mipmap levels; with only level 0 uploaded, the texture
  // would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // The rows are packed without padding. A larger alignment left set by other code, such as 8,
  // would skew pictures with an odd width.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.rgba.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, GLuint(bound));
  textureValid_ = true;
}

void MapOverlay::Draw(const TiledRndLandscape& land, const Camera& camera,
                      const MapColouring& colouring, float viewWidth, float viewHeight,
                      ImFont* font) {
  // Cleared before the early return, so a hidden map leaves a square of size 0 that contains no
  // point.
  frame_ = {};
  const int32_t s = land.LandTileSize();
  if (!shown_ || s <= 0) return;
  // Pushed before measuring, because the line height that sizes the square depends on the font.
  ImGui::PushFont(font);
  const float line = ImGui::GetTextLineHeightWithSpacing();
  // The square: as large as the view allows with room for a title and two lines below.
  const float side =
      std::floor(std::max(64.0f, std::min(viewWidth - 2 * (cMargin + cPadding),
                                          viewHeight - 2 * (cMargin + cPadding) - 3 * line - 8)));
  const Vector3d p = camera.FramePosition();
  frame_.size = side;
  // Terrain x runs opposite to frame x, while z is the same in both.
  frame_.centreX = -p.x;
  frame_.centreZ = p.z;
  // The square spans twice the reach: at a reach of 3 tiles, 6 * s terrain units are spread over
  // its side.
  frame_.unitsPerPixel = float(2 * reach_ * s / side);

  const int32_t tileX = FloorDiv(frame_.centreX, s), tileZ = FloorDiv(frame_.centreZ, s);
  // Positions reaching into the square's corners, and one more so the edge never shows a gap.
  const int32_t radius = int32_t(std::ceil(reach_ * std::numbers::sqrt2)) + 1;
  const double pixelsPerTile = side / (2 * reach_);
  // Doubles until a tile has at least as many texels as pixels, up to 128, then caps the whole
  // picture. For side 576 and reach 3 there are 96 pixels per tile, giving 128 texels; radius is
  // 6, so the picture has 13 * 128 = 1664 texels per side, within the limit.
  int32_t texels = 4;
  while (texels < pixelsPerTile && texels < 128)
    texels *= 2;
  texels = std::max(1, std::min(texels, cMaxTextureSide / (2 * radius + 1)));
  // Must come before the drawing below, which takes the picture's corners from grid_ and its
  // pixels from texture_.
  UpdateTexture(land, tileX, tileZ, radius, texels, colouring);

  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                 ImGuiWindowFlags_AlwaysAutoResize;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(cPadding, cPadding));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(16, 24, 40, 235));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(240, 240, 240, 255));
  ImGui::SetNextWindowPos(ImVec2(viewWidth / 2, viewHeight / 2), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowFocus();  // in front of the bar
  ImGui::Begin("##map", nullptr, flags);
  // Texts wrap at the square's width, so the panel is never wider than the map.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + side);
  ImGui::TextUnformatted(
      Format("Map: %.1f land tiles from the centre to the edge", reach_).c_str());
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // The square's place is known only once the title is laid out; MapTerrainToScreen below needs
  // it.
  frame_.left = origin.x;
  frame_.top = origin.y;
  ImGui::Dummy(ImVec2(side, side));
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 end(origin.x + side, origin.y + side);
  // The picture reaches beyond the square on its sides, as the radius is larger than the reach,
  // and is cut off here.
  draw->PushClipRect(origin, end, true);
  draw->AddRectFilled(origin, end, ToImColour(cDeepSeaColour));
  // The picture's corners: west edge of its first column, north edge of its first row.
  float x0, y0, x1, y1;
  const int32_t n = grid_.side;
  // A position covers one tile north and east from its own coordinates, hence the + 1. Around tile
  // 0 with radius 6, west is -6, north is 6 and n is 13, so the picture runs from -6 * s to 7 * s
  // on both axes.
  MapTerrainToScreen(frame_, {float(grid_.west) * s, float(grid_.north + 1) * s}, x0, y0);
  MapTerrainToScreen(frame_, {float(grid_.west + n) * s, float(grid_.north + 1 - n) * s}, x1, y1);
  draw->AddImage(reinterpret_cast<ImTextureID>(intptr_t(texture_)), ImVec2(x0, y0), ImVec2(x1, y1));
  // The camera: an arrow at the centre pointing along the heading (0 is up the map).
  const float h = float(HeadingDegrees(camera) * std::numbers::pi / 180);
  const ImVec2 c(origin.x + side / 2, origin.y + side / 2);
  // Screen y grows downwards, so north is -cos. At heading 90 ahead is (1, 0), to the right, and
  // right is (0, 1), down the screen.
  const ImVec2 ahead(std::sin(h), -std::cos(h)), right(std::cos(h), std::sin(h));
  const ImVec2 tip(c.x + ahead.x * 11, c.y + ahead.y * 11);
  const ImVec2 l(c.x - ahead.x * 7 - right.x * 7, c.y - ahead.y * 7 - right.y * 7);
  const ImVec2 r(c.x - ahead.x * 7 + right.x * 7, c.y - ahead.y * 7 + right.y * 7);
  // Tip, right, left is clockwise on the screen, the winding ImGui expects for its anti-aliased
  // fills.
  draw->AddTriangleFilled(tip, r, l, IM_COL32(230, 30, 30, 255));
  draw->AddTriangle(tip, r, l, IM_COL32(255, 255, 255, 255), 1.5f);
  draw->PopClipRect();
  draw->AddRect(origin, end, IM_COL32(200, 210, 230, 255));

  // The legend: an entry that does not fit on the line begins the next, never split.
  const float legendEnd = ImGui::GetCursorPosX() + side;
  bool firstEntry = true;
  auto swatch = [&](Vector4f colour, const char* label) {
    const float k = ImGui::GetTextLineHeight();
    // The cursor still stands on the previous entry's line, thanks to the closing SameLine. The
    // first entry skips the test, so a narrow map does not start with an empty line.
    if (!firstEntry && ImGui::GetCursorPosX() + k + 4 + ImGui::CalcTextSize(label).x > legendEnd)
      ImGui::NewLine();
    firstEntry = false;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    draw->AddRectFilled(ImVec2(at.x, at.y + 1), ImVec2(at.x + k, at.y + k - 1), ToImColour(colour));
    ImGui::Dummy(ImVec2(k, k));
    ImGui::SameLine(0, 4);
    ImGui::TextUnformatted(label);
    ImGui::SameLine(0, 14);
  };
  swatch(cGrassColour, "island");
  swatch(cIslandToComeColour, "island to come");
  swatch(cDeepSeaColour, "open sea");
  // Ends the line that the last swatch left open; without it the help text would continue beside
  // the legend.
  ImGui::NewLine();
  ImGui::TextWrapped("Wheel: zoom. Click: fly there. M: close.");
  ImGui::PopTextWrapPos();
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(2);
  ImGui::PopFont();
}

// Deletes the texture only while its own context is current; otherwise the name is just forgotten.
// The next Draw of a shown map makes a new one.
void MapOverlay::DestroyHandles() {
  if (texture_ != 0 && textureContext_ == CurrentGLContextSerial()) {
    const GLuint name = GLuint(texture_);
    glDeleteTextures(1, &name);
  }
  texture_ = 0;
  textureValid_ = false;
}

}  // namespace nesoria
