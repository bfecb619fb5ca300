// The scene on show, set up as the window's design has it.
#include "app/world/world_scene.h"

#include "archipelago/archipelago_configuration.h"
#include "platform/image/bitmap.h"

namespace nesoria {

WorldScene::WorldScene()
    : dummyCube_(&scene_.Root()), camera_(&dummyCube_), renderer_(&dummyCube_) {
  dummyCube_.SetScale({cFrameScale, cFrameScale, cFrameScale});
  dummyCube_.SetCubeSize(1);
  camera_.SetFocalLength(50);
  camera_.SetDepthOfView(800);
  camera_.SetDirection({0, 0, 1});
  camera_.SetUp({0, 1, 0});
  // Up is set last so that it wins: the height axis points along the frame's +Y.
  renderer_.SetDirection({0, 1, 0});
  renderer_.SetUp({0, 0, 1});
  renderer_.OwnMaterial().SetFrontEmission({1, 1, 1, 1});
  renderer_.SetTileSize(32);
  renderer_.SetOriginCamera(&camera_);
  renderer_.SetTilesPerTexture(1);
  renderer_.SetQualityDistance(20);
  renderer_.SetCLODPrecision(20);
  buffer_.SetBackgroundColor(ColorToVector(RGB(166, 202, 240)));
  buffer_.SetLighting(false);
  // The fog's distances follow from the view distance, known at activation: the fog is
  // switched on with them (SettingsApplier::ApplyViewDistance). Until then nothing is drawn,
  // and there is no fog.
  buffer_.SetFogColor({0.694f, 0.878f, 0.988f, 1.0f});
  buffer_.SetFogDistanceMode(FogDistance::fdEyeRadial);
}

void WorldScene::DestroyHandles() {
  scene_.DestroyHandles();
  materialLibrary_.DestroyHandles();
}

}  // namespace nesoria
