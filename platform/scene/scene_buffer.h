// Draws a scene through a camera into the current framebuffer, one frame per Render call: the
// background, the depth and stencil buffers cleared, the camera's projection and view loaded,
// linear fog, and every object of the tree drawn depth-first in its absolute frame with its
// own material applied around its BuildList (repeated while the material asks for another
// pass). The frame saves the OpenGL state it sets and puts it back at its end; the objects'
// own drawing passes nest inside. It also measures frames per second.
#pragma once

#include "platform/math/vector_types.h"
#include "platform/scene/camera.h"
#include "platform/scene/frame_rate_monitor.h"
#include "platform/scene/render_context.h"
#include "platform/scene/scene.h"

namespace nesoria {

// Which distance fog grows with: the driver's choice, the true distance from the eye (needs
// GL_NV_fog_distance; otherwise the driver's choice is kept), or the depth along the view.
enum class FogDistance { fdDefault, fdEyeRadial, fdEyePlane };

class SceneBuffer {
public:
  // Colours are (r, g, b, a), components 0..1. Defaults: black background, fog off (white,
  // from 10 to 100, eye-radial), lighting off.
  Vector4f BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(Vector4f colour) { backgroundColor_ = colour; }

  bool FogEnable() const { return fogEnable_; }
  void SetFogEnable(bool enable) { fogEnable_ = enable; }
  Vector4f FogColor() const { return fogColor_; }
  void SetFogColor(Vector4f colour) { fogColor_ = colour; }
  // Distances in world units where fog starts and where it hides everything. Negative or
  // non-finite values throw std::invalid_argument.
  float FogStart() const { return fogStart_; }
  void SetFogStart(float distance);
  float FogEnd() const { return fogEnd_; }
  void SetFogEnd(float distance);
  FogDistance FogDistanceMode() const { return fogDistance_; }
  void SetFogDistanceMode(FogDistance mode) { fogDistance_ = mode; }

  bool Lighting() const { return lighting_; }
  void SetLighting(bool lighting) { lighting_ = lighting; }

  // Draws one frame of `scene` seen by `camera` into a viewport of width x height pixels
  // (positive; std::invalid_argument otherwise) whose lower-left corner is (x, y) in the bound
  // framebuffer (a window keeps a bar below the view this way). Only the viewport is cleared.
  // Requires a current context. Whatever state the caller left, the objects are drawn on the
  // same state (stencil, alpha and blend tests off, depth test on); every OpenGL state the
  // frame changes is put back as it was (viewport, scissor, clear values, write masks, tests,
  // fog, both matrices), also when an object's drawing throws.
  void Render(Scene& scene, const Camera& camera, int width, int height, int x = 0, int y = 0);

  // Draws `scene` again over the frame Render has just drawn into the same viewport, every
  // polygon as black lines, so that the triangles (the terrain's level of detail, the sea's
  // fans) can be seen. Nothing is cleared and no frame is counted; the state it changes
  // (polygon mode, depth writes, logic op) is restored.
  void RenderWireframe(Scene& scene, const Camera& camera, int width, int height, int x = 0,
                       int y = 0);

  // Frames rendered since the last reset per second since then.
  double FramesPerSecond() const { return frameRate_.FramesPerSecond(); }
  void ResetPerformanceMonitor() { frameRate_.Reset(); }
  // Replaces the monitor's clock (tests).
  void SetPerformanceClock(FrameRateMonitor::Clock clock) {
    frameRate_ = FrameRateMonitor(std::move(clock));
  }

private:
  void SetUpFog();
  // Depth test on, lighting as set, every other test the objects set for themselves off.
  void SetObjectTests() const;
  static void LoadCameraMatrices(const RenderContextInfo& rci);
  void RenderObject(SceneObject& object, RenderContextInfo& rci);

  Vector4f backgroundColor_{0, 0, 0, 1};
  bool fogEnable_ = false;
  Vector4f fogColor_{1, 1, 1, 1};
  float fogStart_ = 10;
  float fogEnd_ = 100;
  FogDistance fogDistance_ = FogDistance::fdEyeRadial;
  bool lighting_ = false;
  FrameRateMonitor frameRate_;
};

}  // namespace nesoria
