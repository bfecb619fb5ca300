// The scene on show as the window's design sets it up: a scaling dummy cube (scale 7) holding
// the camera and the terrain renderer, which draws around the camera's render origin; the
// material library the renderer draws with; the scene buffer (sky, fog). It is made without an
// OpenGL context; DestroyHandles gives back what a context made of it.
#pragma once

#include "platform/gl/material_library.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_buffer.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

class WorldScene {
public:
  // The design: the frame's scale, the camera's lens and axes, the renderer's axes, tiles and
  // quality, the sky colour and the fog's colour and mode (its distances come with the view
  // distance; until then there is no fog).
  WorldScene();
  WorldScene(const WorldScene&) = delete;
  WorldScene& operator=(const WorldScene&) = delete;

  // Releases the scene's OpenGL resources, the materials' textures too; the context must be
  // current.
  void DestroyHandles();

  nesoria::Scene& Scene() { return scene_; }
  DummyCube& ScaledFrame() { return dummyCube_; }
  nesoria::Camera& Camera() { return camera_; }
  nesoria::TerrainRenderer& Renderer() { return renderer_; }
  nesoria::MaterialLibrary& Materials() { return materialLibrary_; }
  SceneBuffer& Buffer() { return buffer_; }

private:
  // Destroyed in reverse order: the renderer before the frame that holds it, the material
  // library last.
  nesoria::MaterialLibrary materialLibrary_;
  nesoria::Scene scene_;
  DummyCube dummyCube_;
  nesoria::Camera camera_;
  nesoria::TerrainRenderer renderer_;
  SceneBuffer buffer_;
};

}  // namespace nesoria
