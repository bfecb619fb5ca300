// The map (M): a square over the view showing the archipelago around the camera from above
// (app/map_model.h computes what it shows), the camera as a marker pointing along its heading,
// and a legend. The mouse wheel over the map zooms it; the window turns a click on it into a
// terrain point to fly to (FramePositionAt). The picture is an OpenGL texture, made again only
// when the camera enters another grid position, the zoom changes or the land tiles held change.
// Main thread, inside the window's overlay frame (ImGui); the context must be current.
#pragma once

#include <cstdint>
#include <optional>

#include "app/overlays/map_model.h"
#include "platform/math/vector_types.h"

struct ImFont;

namespace nesoria {

class Camera;
class TiledRndLandscape;

class MapOverlay {
public:
  // Tiles from the camera to the map's edge: at start, and the zoom's range.
  static constexpr double cDefaultReach = 3.814697265625;  // 1.25^6: a rung of the zoom
  static constexpr double cMinReach = 1;
  static constexpr double cMaxReach = 64;

  MapOverlay() = default;
  // Leaves the texture to DestroyHandles (the context may be gone by then).
  ~MapOverlay() = default;
  MapOverlay(const MapOverlay&) = delete;
  MapOverlay& operator=(const MapOverlay&) = delete;

  bool Shown() const { return shown_; }
  void SetShown(bool shown) { shown_ = shown; }

  double Reach() const { return reach_; }
  // The wheel: positive steps zoom in (less reach), each by 1.25 times, within the range.
  void Zoom(int steps);

  // Draws the map over a view of `viewWidth` x `viewHeight` pixels (the top of the display),
  // centred on the camera, whose position is in the landscape's frame (frame (X, Z) lies
  // above terrain (-X, Z)). Call between ImGui::NewFrame and ImGui::Render.
  void Draw(const TiledRndLandscape& land, const Camera& camera, const MapColouring& colouring,
            float viewWidth, float viewHeight, ImFont* font);
  // Where the map lay and what it showed when last drawn (size 0 before, or when hidden).
  const MapFrame& Frame() const { return frame_; }
  bool Contains(float x, float y) const { return shown_ && MapContains(frame_, x, y); }
  // The frame position (X, Z) under screen point (x, y) of the map as last drawn.
  std::optional<std::pair<double, double>> FramePositionAt(float x, float y) const;

  // Frees the texture; the context it was made in must be current.
  void DestroyHandles();

private:
  void UpdateTexture(const TiledRndLandscape& land, int32_t tileX, int32_t tileZ, int32_t radius,
                     int32_t texelsPerTile, const MapColouring& colouring);

  bool shown_ = false;
  double reach_ = cDefaultReach;
  MapFrame frame_;
  // The texture and what it was made from.
  uint32_t texture_ = 0;
  uint64_t textureContext_ = 0;
  MapGrid grid_;
  int32_t texelsPerTile_ = 0;
  uint64_t heldSignature_ = 0;
  MapColouring colouring_;
  bool textureValid_ = false;
};

}  // namespace nesoria
