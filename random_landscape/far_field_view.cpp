// The far field's pass: the sea to the horizon, the far islands in chunks, the depth cleared.
#include "random_landscape/far_field_view.h"

#include <algorithm>
#include <cmath>

#include "platform/gl_state_scope.h"
#include "platform/material_library.h"
#include "platform/render_context.h"
#include "random_landscape/far_field.h"

namespace nesoria {

namespace {

// Texels a side of a chunk's atlas.
constexpr int32_t cAtlasSide = cFarChunkTiles * cFarTileTexels;
// Tiles uploaded and chunks rebuilt at most per frame: a burst of arrivals is spread out.
constexpr int32_t cUploadsPerFrame = 8;
constexpr int32_t cRebuildsPerFrame = 2;
// How far below the sea a skirt reaches (internal units).
constexpr float cSkirtDepth = 512;
// The sea reaches this many times the far field's edge: looking level from high up, the
// fogged sea then fills the view almost to the horizon.
constexpr float cSeaReach = 8;

int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-int64_t(a) + b - 1) / b); }

double TileDistance(int32_t x, int32_t z, int32_t cx, int32_t cz) {
  const double dx = double(x) - cx, dz = double(z) - cz;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

int32_t FarTileStep(double distance) {
  if (distance < 3) return 1;
  if (distance < 6) return 2;
  if (distance < 12) return 4;
  return 8;
}

void AppendFarTileMesh(const FarTile& tile, int32_t step, float cornerX, float cornerY,
                       int32_t slotX, int32_t slotY, int32_t landTileSize, float seaLevel,
                       FarMesh& mesh) {
  const int32_t cells = (cFarTileSamples - 1) / step;
  const int32_t points = cells + 1;
  const float spacing = float(landTileSize) / float(cFarTileSamples - 1) * float(step);
  const float texStep = float(step) / float(cFarTileSamples - 1) / float(cFarChunkTiles);
  const auto height = [&](int32_t i, int32_t j) {
    return float(tile.heights[size_t(j * step) * cFarTileSamples + size_t(i * step)]);
  };
  std::vector<int32_t> index(size_t(points) * points, -1);
  const auto vertex = [&](int32_t i, int32_t j, bool skirt) -> uint32_t {
    const auto add = [&] {
      const uint32_t n = uint32_t(mesh.positions.size() / 3);
      mesh.positions.insert(mesh.positions.end(),
                            {cornerX + float(i) * spacing, cornerY + float(j) * spacing,
                             (skirt ? seaLevel - cSkirtDepth : height(i, j)) / 128.0f});
      mesh.texCoords.insert(mesh.texCoords.end(),
                            {float(slotX) / cFarChunkTiles + float(i) * texStep,
                             float(slotY) / cFarChunkTiles + float(j) * texStep});
      return n;
    };
    if (skirt) return add();
    int32_t& k = index[size_t(j) * points + size_t(i)];
    if (k < 0) k = int32_t(add());
    return uint32_t(k);
  };
  const auto quad = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
  };
  // The vertices are made in this order (arguments would be evaluated in any order).
  const auto skirt = [&](int32_t i0, int32_t j0, int32_t i1, int32_t j1) {
    const uint32_t a = vertex(i0, j0, false), b = vertex(i1, j1, false);
    const uint32_t c = vertex(i1, j1, true), d = vertex(i0, j0, true);
    quad(a, b, c, d);
  };
  for (int32_t j = 0; j < cells; ++j)
    for (int32_t i = 0; i < cells; ++i) {
      const float top = std::max(std::max(height(i, j), height(i + 1, j)),
                                 std::max(height(i, j + 1), height(i + 1, j + 1)));
      if (!(top > seaLevel)) continue;
      const uint32_t a = vertex(i, j, false), b = vertex(i + 1, j, false);
      const uint32_t c = vertex(i + 1, j + 1, false), d = vertex(i, j + 1, false);
      quad(a, b, c, d);
      if (j == 0) skirt(i, 0, i + 1, 0);
      if (j == cells - 1) skirt(i, cells, i + 1, cells);
      if (i == 0) skirt(0, j, 0, j + 1);
      if (i == cells - 1) skirt(cells, j, cells, j + 1);
    }
}

FarFieldView::FarFieldView(SceneObject* parent) : SceneObject(parent) {}

FarFieldView::~FarFieldView() {
  if (HasCurrentGLContext()) DestroyHandle();
}

void FarFieldView::SetFarField(FarField* field) {
  field_ = field;
  shown_.clear();
  for (auto& [key, chunk] : chunks_)
    chunk.dirty = true;
  seenVersion_ = ~uint64_t(0);
}

void FarFieldView::DestroyHandle() {
  for (auto& [key, chunk] : chunks_)
    if (chunk.texture) glDeleteTextures(1, &chunk.texture);
  chunks_.clear();
  shown_.clear();
  seenVersion_ = ~uint64_t(0);
}

FarFieldView::Cell FarFieldView::ChunkKey(int32_t x, int32_t z) {
  return {FloorDiv(x, cFarChunkTiles), FloorDiv(z, cFarChunkTiles)};
}

FarFieldView::Chunk& FarFieldView::ChunkOf(const Cell& key) {
  Chunk& chunk = chunks_[key];
  if (!chunk.texture) {
    glGenTextures(1, &chunk.texture);
    glBindTexture(GL_TEXTURE_2D, chunk.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Distant chunks shimmer without mipmaps; OpenGL 1.4 regenerates them on every upload.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    const std::vector<uint8_t> blank(size_t(cAtlasSide) * cAtlasSide * 3, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, cAtlasSide, cAtlasSide, 0, GL_BGR, GL_UNSIGNED_BYTE,
                 blank.data());
  }
  return chunk;
}

void FarFieldView::Upload(Chunk& chunk, const FarTile& tile) {
  const Cell key = ChunkKey(tile.x, tile.z);
  glBindTexture(GL_TEXTURE_2D, chunk.texture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, (tile.x - key.first * cFarChunkTiles) * cFarTileTexels,
                  (tile.z - key.second * cFarChunkTiles) * cFarTileTexels, cFarTileTexels,
                  cFarTileTexels, GL_BGR, GL_UNSIGNED_BYTE, tile.texels.data());
}

void FarFieldView::Follow(const Cell& camera, std::chrono::steady_clock::time_point now) {
  const auto& tiles = field_->Tiles();
  if (field_->Version() != seenVersion_) {
    seenVersion_ = field_->Version();
    for (auto it = shown_.begin(); it != shown_.end();) {
      if (tiles.count(it->first)) {
        ++it;
        continue;
      }
      if (it->second.settled) chunks_[ChunkKey(it->first.first, it->first.second)].dirty = true;
      it = shown_.erase(it);
    }
    for (const auto& [cell, entry] : tiles)
      shown_.try_emplace(cell);
  }
  const bool moved = camera != camera_;
  camera_ = camera;
  int32_t uploads = 0;
  for (auto& [cell, s] : shown_) {
    const FarTile& tile = *tiles.at(cell).tile;
    const Cell key = ChunkKey(cell.first, cell.second);
    if (!s.uploaded) {
      if (uploads >= cUploadsPerFrame) continue;
      ++uploads;
      Upload(ChunkOf(key), tile);
      s.uploaded = true;
      s.arrival = now;
    }
    const double distance = TileDistance(cell.first, cell.second, camera.first, camera.second);
    const int32_t step = FarTileStep(distance);
    if (!s.settled) {
      if (now - s.arrival >= fadeTime_) {
        s.settled = true;
        s.own.Clear();
        chunks_[key].dirty = true;
      } else if (s.own.indices.empty() || s.step != step) {
        s.own.Clear();
        s.step = step;
        AppendFarTileMesh(
            tile, step, float((cell.first - key.first * cFarChunkTiles) * landTileSize_),
            float((cell.second - key.second * cFarChunkTiles) * landTileSize_),
            cell.first - key.first * cFarChunkTiles, cell.second - key.second * cFarChunkTiles,
            landTileSize_, seaLevel_, s.own);
      }
    } else if (moved && s.step != step) {
      chunks_[key].dirty = true;
    }
  }
  // Chunks left without tiles go; the dirty ones nearest the camera are rebuilt first.
  std::vector<std::pair<double, Cell>> dirty;
  for (auto it = chunks_.begin(); it != chunks_.end(); ++it)
    if (it->second.dirty)
      dirty.push_back({TileDistance(it->first.first * cFarChunkTiles + cFarChunkTiles / 2,
                                    it->first.second * cFarChunkTiles + cFarChunkTiles / 2,
                                    camera.first, camera.second),
                       it->first});
  std::sort(dirty.begin(), dirty.end());
  for (size_t i = 0; i < dirty.size() && i < size_t(cRebuildsPerFrame); ++i)
    Rebuild(dirty[i].second, chunks_[dirty[i].second], camera);
}

void FarFieldView::Rebuild(const Cell& key, Chunk& chunk, const Cell& camera) {
  chunk.dirty = false;
  chunk.mesh.Clear();
  const auto& tiles = field_->Tiles();
  bool any = false;
  for (int32_t j = 0; j < cFarChunkTiles; ++j)
    for (int32_t i = 0; i < cFarChunkTiles; ++i) {
      const Cell cell{key.first * cFarChunkTiles + i, key.second * cFarChunkTiles + j};
      const auto s = shown_.find(cell);
      if (s == shown_.end()) continue;
      any = true;
      if (!s->second.settled) continue;
      const double distance = TileDistance(cell.first, cell.second, camera.first, camera.second);
      s->second.step = FarTileStep(distance);
      if (distance > drawRadius_) continue;
      AppendFarTileMesh(*tiles.at(cell).tile, s->second.step, float(i * landTileSize_),
                        float(j * landTileSize_), i, j, landTileSize_, seaLevel_, chunk.mesh);
    }
  if (!any) {
    if (chunk.texture) glDeleteTextures(1, &chunk.texture);
    chunks_.erase(key);
  }
}

void FarFieldView::LoadRelative(const float (&r)[9], const double (&camera)[3], double x,
                                double y) {
  // Eye = R (p - camera): the translation is found in double, from the two positions.
  const double d[3] = {x - camera[0], y - camera[1], -camera[2]};
  float m[16] = {r[0], r[1], r[2], 0, r[3], r[4], r[5], 0, r[6], r[7], r[8], 0, 0, 0, 0, 1};
  for (int row = 0; row < 3; ++row)
    m[12 + row] =
        float(double(r[row]) * d[0] + double(r[3 + row]) * d[1] + double(r[6 + row]) * d[2]);
  glLoadMatrixf(m);
}

void FarFieldView::DrawMesh(const FarMesh& mesh) {
  glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
  glTexCoordPointer(2, GL_FLOAT, 0, mesh.texCoords.data());
  glDrawElements(GL_TRIANGLES, GLsizei(mesh.indices.size()), GL_UNSIGNED_INT, mesh.indices.data());
  ++lastDrawCalls_;
  lastTriangles_ += int64_t(mesh.indices.size() / 3);
}

void FarFieldView::DrawSea(RenderContextInfo& rci, const double (&camera)[3],
                           const float (&rotation)[9]) {
  // Rings around the camera, closer together near it: the fog is found at the vertices, so
  // the rings keep the triangles small enough for its distance to hold between them.
  const Vector3f unit = TransformDirection(frame_->AbsoluteMatrix(), {1, 0, 0});
  const double worldPerUnit =
      std::sqrt(double(unit.x) * unit.x + double(unit.y) * unit.y + double(unit.z) * unit.z);
  if (!(worldPerUnit > 0)) return;
  const double inner = nearEnd_ * 0.25 / worldPerUnit;
  const double outer = farEnd_ * cSeaReach / worldPerUnit;
  constexpr int cRings = 24, cSegments = 48;
  const double growth = std::pow(outer / inner, 1.0 / cRings);
  // The near sea's texture coordinates, 0.01 a sample from half a renderer tile on, taken
  // modulo 1 at the camera so that they stay small.
  const double s0 = std::fmod(0.01 * (camera[0] + 16), 1.0);
  const double t0 = std::fmod(0.01 * (camera[1] + 16), 1.0);
  const float z = seaLevel_ / 128.0f;
  ScopedLibraryMaterial material(library_, seaMaterial_, rci);
  LoadRelative(rotation, camera, camera[0], camera[1]);
  glColor4f(seaColour_.x, seaColour_.y, seaColour_.z, seaColour_.w);
  glBegin(GL_QUADS);  // the whole sea in one call
  double r0 = inner;
  for (int ring = 0; ring < cRings; ++ring) {
    const double r1 = r0 * growth;
    for (int k = 0; k < cSegments; ++k) {
      const double a0 = 2 * M_PI * k / cSegments, a1 = 2 * M_PI * (k + 1) / cSegments;
      for (const auto& [r, a] :
           {std::pair{r0, a0}, std::pair{r1, a0}, std::pair{r1, a1}, std::pair{r0, a1}}) {
        const double c = std::cos(a), s = std::sin(a);
        glTexCoord2f(float(s0 + 0.01 * r * c), float(t0 + 0.01 * r * s));
        glVertex3f(float(r * c), float(r * s), z);
      }
    }
    r0 = r1;
  }
  glEnd();
  ++lastDrawCalls_;
}

void FarFieldView::BuildList(RenderContextInfo& rci) {
  lastDrawCalls_ = 0;
  lastTriangles_ = 0;
  if (!frame_) return;
  const auto now = clock_ ? clock_() : std::chrono::steady_clock::now();
  const Vector3f eye = frame_->AbsoluteToLocal(XYZ(rci.cameraPosition));
  const double camera[3] = {eye.x, eye.y, eye.z};
  const Cell cameraTile{int32_t(std::floor(camera[0] / landTileSize_)),
                        int32_t(std::floor(camera[1] / landTileSize_))};

  // The pass: everything set below is put back at its end, also when drawing throws.
  const GLStateScope saved(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                               GL_CURRENT_BIT | GL_TEXTURE_BIT | GL_SCISSOR_BIT | GL_TRANSFORM_BIT,
                           GL_CLIENT_VERTEX_ARRAY_BIT | GL_CLIENT_PIXEL_STORE_BIT);
  const GLTextureUnitScope unit;
  const GLMatrixScope projection(GL_PROJECTION), view(GL_MODELVIEW);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (field_) Follow(cameraTile, now);

  // The camera's projection, with its depth range moved out to the far field's edge.
  Matrix4f p = rci.projectionMatrix;
  const double n = nearEnd_ * 0.25, f = farEnd_ * cSeaReach * 1.5;
  p(2, 2) = float(-(f + n) / (f - n));
  p(2, 3) = float(-2 * f * n / (f - n));
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(p.Data());
  glMatrixMode(GL_MODELVIEW);
  const Matrix4f m = rci.viewMatrix * frame_->AbsoluteMatrix();
  const float rotation[9] = {m(0, 0), m(1, 0), m(2, 0), m(0, 1), m(1, 1),
                             m(2, 1), m(0, 2), m(1, 2), m(2, 2)};

  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  DrawSea(rci, camera, rotation);

  if (field_ && !chunks_.empty()) {
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    RenderContextClippingInfo clip = rci.rcci;
    clip.farClippingDistance = farEnd_ * 1.1f;
    const float side = float(cFarChunkTiles * landTileSize_);
    const Vector3f across = TransformDirection(frame_->AbsoluteMatrix(), {side, side, 0});
    const float radius =
        0.5f * std::sqrt(across.x * across.x + across.y * across.y + across.z * across.z) * 1.2f;
    for (const auto& [key, chunk] : chunks_) {
      if (chunk.mesh.indices.empty()) continue;
      const double x0 = double(key.first) * side, y0 = double(key.second) * side;
      const Vector3f centre =
          frame_->LocalToAbsolute({float(x0 + side / 2), float(y0 + side / 2), 0});
      if (IsVolumeClipped(centre, radius, clip)) continue;
      LoadRelative(rotation, camera, x0, y0);
      glBindTexture(GL_TEXTURE_2D, chunk.texture);
      DrawMesh(chunk.mesh);
    }
    // Tiles fading in, each on its own over what is there already.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const double fade = std::chrono::duration<double>(fadeTime_).count();
    for (const auto& [cell, s] : shown_) {
      if (s.settled || !s.uploaded || s.own.indices.empty()) continue;
      if (TileDistance(cell.first, cell.second, cameraTile.first, cameraTile.second) > drawRadius_)
        continue;
      const double age = std::chrono::duration<double>(now - s.arrival).count();
      const auto chunk = chunks_.find(ChunkKey(cell.first, cell.second));
      if (chunk == chunks_.end()) continue;
      const Cell key = chunk->first;
      glColor4f(1, 1, 1, float(fade > 0 ? std::clamp(age / fade, 0.0, 1.0) : 1.0));
      LoadRelative(rotation, camera, double(key.first) * side, double(key.second) * side);
      glBindTexture(GL_TEXTURE_2D, chunk->second.texture);
      DrawMesh(s.own);
    }
  }

  // The near field draws over all of this as if it were the background.
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glEnable(GL_SCISSOR_TEST);
  glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
  glClear(GL_DEPTH_BUFFER_BIT);
}

}  // namespace nesoria
