// The program's scene without its window, for tests and benchmarks: a scaling frame of 7 world
// units to one frame unit holding the camera and the terrain renderer, designed as the
// program's world designs them (app/world/world.cpp): a 50 mm lens looking along the frame's
// +Z, the terrain's heights along the frame's +Y, tiles of 32 samples, precision 20 and the
// renderer's own material lit white. The view distance, the quality distance, the source and
// what the camera looks at are each user's.
#pragma once

#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/scene.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

struct ProgramScene {
  Scene scene;
  DummyCube cube{&scene.Root()};
  Camera camera{&cube};
  TerrainRenderer renderer{&cube};

  ProgramScene() {
    cube.SetScale({7, 7, 7});
    camera.SetFocalLength(50);
    camera.SetDirection({0, 0, 1});
    camera.SetUp({0, 1, 0});
    // Up is set last so that it wins: the height axis points along the frame's +Y.
    renderer.SetDirection({0, 1, 0});
    renderer.SetUp({0, 0, 1});
    renderer.OwnMaterial().SetFrontEmission({1, 1, 1, 1});
    renderer.SetTileSize(32);
    renderer.SetCLODPrecision(20);
  }
};

}  // namespace nesoria
