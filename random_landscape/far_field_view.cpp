// The far field's pass: the sea to the horizon, the far islands in chunks, the depth cleared.
#include "random_landscape/far_field_view.h"

#include <algorithm>
#include <cmath>

#include "platform/gl/gl_state_scope.h"
#include "platform/gl/material_library.h"
#include "platform/scene/render_context.h"
#include "random_landscape/far_field.h"
#include "random_landscape/sea_surface.h"

namespace nesoria {

namespace {

// Texels a side of a chunk's atlas.
constexpr int32_t cAtlasSide = cFarChunkTiles * cFarTileTexels;
// The far pass begins at this share of the near field's depth of view: the two overlap a
// little, so no gap opens between them.
constexpr double cOverlap = 0.95;
// Mipmap levels of an atlas: a tile's texture down to one texel.
constexpr int32_t cMipLevels = 6;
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
  if (distance < 2.5) return 1;
  if (distance < 5) return 2;
  if (distance < 10) return 4;
  if (distance < 16) return 8;
  return 16;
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

// The far pass's view volume, tested in eye space against spheres given in the land's frame:
// the translation to the camera is found in double, as for drawing.
struct FarFieldView::Frustum {
  float r[9];           // land frame to eye, scale included (world units)
  double camera[3];     // the camera in the land's frame
  double worldPerUnit;  // world units a unit of the land's frame
  double tanH, tanV;    // half the field of view, across and up
  double nearD, farD;   // world units

  bool Visible(double x, double y, double z, double radius) const {
    const double d[3] = {x - camera[0], y - camera[1], z - camera[2]};
    double e[3];
    for (int row = 0; row < 3; ++row)
      e[row] = double(r[row]) * d[0] + double(r[3 + row]) * d[1] + double(r[6 + row]) * d[2];
    const double rad = radius * worldPerUnit, depth = -e[2];
    if (depth + rad < nearD || depth - rad > farD) return false;
    // A sphere beside the view by more than its radius, measured across the side plane.
    if (std::abs(e[0]) - depth * tanH > rad * std::sqrt(1 + tanH * tanH)) return false;
    if (std::abs(e[1]) - depth * tanV > rad * std::sqrt(1 + tanV * tanV)) return false;
    return true;
  }
};

FarFieldView::FarFieldView(SceneObject* parent) : SceneObject(parent) {}

FarFieldView::~FarFieldView() {
  if (HasCurrentGLContext()) DestroyHandle();
}

void FarFieldView::SetFarField(FarField* field) {
  field_ = field;
  shown_.clear();
  pending_.clear();
  fading_.clear();
  for (auto& [key, chunk] : chunks_)
    chunk.dirty = true;
  seenVersion_ = ~uint64_t(0);
}

void FarFieldView::DestroyHandle() {
  for (auto& [key, chunk] : chunks_)
    if (chunk.texture) glDeleteTextures(1, &chunk.texture);
  chunks_.clear();
  shown_.clear();
  pending_.clear();
  fading_.clear();
  seenVersion_ = ~uint64_t(0);
}

int32_t FarFieldView::Atlases() const {
  int32_t n = 0;
  for (const auto& [key, chunk] : chunks_)
    n += chunk.texture != 0;
  return n;
}

size_t FarFieldView::AtlasBytes() {
  size_t bytes = 0;
  for (int32_t level = 0; level < cMipLevels; ++level)
    bytes += size_t(cAtlasSide >> level) * size_t(cAtlasSide >> level) * 2;  // GL_RGB5
  return bytes;
}

FarFieldView::Cell FarFieldView::ChunkKey(int32_t x, int32_t z) {
  return {FloorDiv(x, cFarChunkTiles), FloorDiv(z, cFarChunkTiles)};
}

FarFieldView::Chunk& FarFieldView::ChunkOf(const Cell& key) {
  Chunk& chunk = chunks_[key];
  if (!chunk.texture) {
    glGenTextures(1, &chunk.texture);
    glBindTexture(GL_TEXTURE_2D, chunk.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Distant chunks shimmer without mipmaps. Each tile brings its own (Upload), down to one
    // texel: the levels below would mix tiles, so there are none.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, cMipLevels - 1);
    // Sixteen bits a texel: far away and under the fog, the difference does not show, and the
    // atlases take half the memory.
    const std::vector<uint8_t> blank(size_t(cAtlasSide) * cAtlasSide * 3, 0);
    for (int32_t level = 0; level < cMipLevels; ++level)
      glTexImage2D(GL_TEXTURE_2D, level, GL_RGB5, cAtlasSide >> level, cAtlasSide >> level, 0,
                   GL_BGR, GL_UNSIGNED_BYTE, blank.data());
  }
  return chunk;
}

void FarFieldView::Upload(Chunk& chunk, const FarTile& tile) {
  const Cell key = ChunkKey(tile.x, tile.z);
  const int32_t sx = tile.x - key.first * cFarChunkTiles, sy = tile.z - key.second * cFarChunkTiles;
  glBindTexture(GL_TEXTURE_2D, chunk.texture);
  std::vector<uint8_t> level(tile.texels), next;
  for (int32_t l = 0, side = cFarTileTexels; l < cMipLevels; ++l, side /= 2) {
    glTexSubImage2D(GL_TEXTURE_2D, l, sx * side, sy * side, side, side, GL_BGR, GL_UNSIGNED_BYTE,
                    level.data());
    if (side == 1) break;
    // The next level: each texel the rounded mean of four.
    const int32_t half = side / 2;
    next.assign(size_t(half) * half * 3, 0);
    for (int32_t y = 0; y < half; ++y)
      for (int32_t x = 0; x < half; ++x)
        for (int32_t c = 0; c < 3; ++c) {
          const auto at = [&](int32_t xx, int32_t yy) {
            return uint32_t(level[(size_t(yy) * side + size_t(xx)) * 3 + size_t(c)]);
          };
          next[(size_t(y) * half + size_t(x)) * 3 + size_t(c)] =
              uint8_t((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                       at(2 * x + 1, 2 * y + 1) + 2) /
                      4);
        }
    level.swap(next);
  }
}

void FarFieldView::Follow(const Cell& camera, std::chrono::steady_clock::time_point now) {
  const auto& tiles = field_->Tiles();
  if (field_->Version() != seenVersion_) {
    seenVersion_ = field_->Version();
    // Both maps are in the same order: one pass matches them.
    auto t = tiles.begin();
    auto s = shown_.begin();
    while (t != tiles.end() || s != shown_.end()) {
      if (s == shown_.end() || (t != tiles.end() && t->first < s->first)) {
        Shown& added = shown_.emplace_hint(s, t->first, Shown{})->second;
        added.tile = t->second.tile.get();
        pending_.push_back(t->first);
        ++t;
      } else if (t == tiles.end() || s->first < t->first) {
        if (s->second.settled) chunks_[ChunkKey(s->first.first, s->first.second)].dirty = true;
        s = shown_.erase(s);
      } else {
        s->second.tile = t->second.tile.get();
        ++t;
        ++s;
      }
    }
  }
  const bool moved = camera != camera_;
  camera_ = camera;
  const auto stepAt = [&](const Cell& cell) {
    return FarTileStep(TileDistance(cell.first, cell.second, camera.first, camera.second));
  };
  const auto own = [&](const Cell& cell, Shown& s) {
    const Cell key = ChunkKey(cell.first, cell.second);
    const int32_t sx = cell.first - key.first * cFarChunkTiles;
    const int32_t sy = cell.second - key.second * cFarChunkTiles;
    s.own.Clear();
    s.step = stepAt(cell);
    AppendFarTileMesh(*s.tile, s.step, float(sx * landTileSize_), float(sy * landTileSize_), sx, sy,
                      landTileSize_, seaLevel_, s.own);
  };

  // New tiles: uploaded a few a frame, then faded in.
  size_t taken = 0;
  const int32_t uploadsPerFrame = immediate_ ? INT32_MAX : cUploadsPerFrame;
  for (int32_t uploads = 0; taken < pending_.size() && uploads < uploadsPerFrame; ++taken) {
    const auto it = shown_.find(pending_[taken]);
    if (it == shown_.end() || it->second.uploaded) continue;
    ++uploads;
    Upload(ChunkOf(ChunkKey(it->first.first, it->first.second)), *it->second.tile);
    it->second.uploaded = true;
    it->second.arrival = now;
    fading_.push_back(it->first);
  }
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(taken));
  for (size_t i = 0; i < fading_.size();) {
    const auto it = shown_.find(fading_[i]);
    if (it == shown_.end()) {
      fading_[i] = fading_.back();
      fading_.pop_back();
      continue;
    }
    Shown& s = it->second;
    if (immediate_ || now - s.arrival >= fadeTime_) {
      s.settled = true;
      s.own = FarMesh{};
      chunks_[ChunkKey(it->first.first, it->first.second)].dirty = true;
      fading_[i] = fading_.back();
      fading_.pop_back();
      continue;
    }
    if (s.own.indices.empty() || s.step != stepAt(it->first)) own(it->first, s);
    ++i;
  }
  // A new camera tile: the chunks whose tiles change their level of detail are made again.
  if (moved)
    for (const auto& [cell, s] : shown_)
      if (s.settled && s.step != stepAt(cell))
        chunks_[ChunkKey(cell.first, cell.second)].dirty = true;

  // Chunks left without tiles go; the dirty ones nearest the camera are rebuilt first.
  std::vector<std::pair<double, Cell>> dirty;
  for (auto it = chunks_.begin(); it != chunks_.end(); ++it)
    if (it->second.dirty)
      dirty.push_back({TileDistance(it->first.first * cFarChunkTiles + cFarChunkTiles / 2,
                                    it->first.second * cFarChunkTiles + cFarChunkTiles / 2,
                                    camera.first, camera.second),
                       it->first});
  std::sort(dirty.begin(), dirty.end());
  const size_t rebuilds = immediate_ ? dirty.size() : size_t(cRebuildsPerFrame);
  for (size_t i = 0; i < dirty.size() && i < rebuilds; ++i)
    Rebuild(dirty[i].second, chunks_[dirty[i].second], camera);
}

void FarFieldView::Rebuild(const Cell& key, Chunk& chunk, const Cell& camera) {
  chunk.dirty = false;
  chunk.mesh.Clear();
  chunk.ranges.clear();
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
      const FarTile& tile = *s->second.tile;
      Range range;
      range.first = uint32_t(chunk.mesh.indices.size());
      AppendFarTileMesh(tile, s->second.step, float(i * landTileSize_), float(j * landTileSize_), i,
                        j, landTileSize_, seaLevel_, chunk.mesh);
      range.count = uint32_t(chunk.mesh.indices.size()) - range.first;
      if (range.count == 0) continue;
      const float half = float(landTileSize_) / 2;
      const float low = (seaLevel_ - cSkirtDepth) / 128.0f, high = float(tile.highest) / 128.0f;
      range.x = float(i * landTileSize_) + half;
      range.y = float(j * landTileSize_) + half;
      range.z = (low + high) / 2;
      range.radius = std::sqrt(2 * half * half + (high - low) * (high - low) / 4);
      chunk.ranges.push_back(range);
    }
  if (!any) {
    if (chunk.texture) glDeleteTextures(1, &chunk.texture);
    chunks_.erase(key);
  }
}

double FarFieldView::DrawnFrom() const {
  const float from = handOverFrom_ > 0 ? std::min(handOverFrom_, nearEnd_) : nearEnd_;
  return double(from) * cOverlap;
}

void FarFieldView::LoadRelative(const float* r, const double* camera, double x, double y) {
  // Eye = R (p - camera): the translation is found in double, from the two positions.
  const double d[3] = {x - camera[0], y - camera[1], -camera[2]};
  float m[16] = {r[0], r[1], r[2], 0, r[3], r[4], r[5], 0, r[6], r[7], r[8], 0, 0, 0, 0, 1};
  for (int row = 0; row < 3; ++row)
    m[12 + row] =
        float(double(r[row]) * d[0] + double(r[3 + row]) * d[1] + double(r[6 + row]) * d[2]);
  glLoadMatrixf(m);
}

void FarFieldView::DrawMesh(const FarMesh& mesh, size_t first, size_t count) {
  if (count == 0) return;
  glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
  glTexCoordPointer(2, GL_FLOAT, 0, mesh.texCoords.data());
  glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, mesh.indices.data() + first);
  ++lastDrawCalls_;
  lastTriangles_ += int64_t(count / 3);
}

void FarFieldView::DrawSea(RenderContextInfo& rci, const Frustum& frustum) {
  // Rings around the camera from a little within the near field's end, closer together near
  // it: the fog is found at the vertices, so the quads stay small enough for its distance to
  // hold between them, out to the far field's edge; beyond, all is fog. Only the quads in view
  // are sent.
  const double unit = frustum.worldPerUnit;
  if (!(unit > 0)) return;
  const double inner = DrawnFrom() / unit, edge = farEnd_ / unit;
  const double outer = farEnd_ * cSeaReach / unit;
  constexpr int cNearRings = 16, cFarRings = 3, cSegments = 64;
  const double* camera = frustum.camera;
  // The near sea's texture coordinates at the camera, modulo 1 so that they stay small, then
  // 0.01 a sample as the near sea's.
  const TexPoint at = seaTexCoords_ ? seaTexCoords_(camera[0], camera[1])
                                    : SeaTexCoordsAt(camera[0], camera[1], 0, false, 32);
  const double s0 = at.s, t0 = at.t;
  const double z = seaLevel_ / 128.0;
  ScopedLibraryMaterial material(library_, seaMaterial_, rci);
  LoadRelative(frustum.r, camera, camera[0], camera[1]);
  glColor4f(seaColour_.x, seaColour_.y, seaColour_.z, seaColour_.w);
  const double turn = 2 * M_PI / cSegments;
  glBegin(GL_QUADS);  // the whole sea in one call
  double r0 = inner;
  for (int ring = 0; ring < cNearRings + cFarRings; ++ring) {
    const double r1 =
        ring < cNearRings
            ? inner * std::pow(edge / inner, double(ring + 1) / cNearRings)
            : edge * std::pow(outer / edge, double(ring + 1 - cNearRings) / cFarRings);
    const double mid = (r0 + r1) / 2;
    const double radius = std::sqrt((r1 - r0) * (r1 - r0) / 4 + (r1 * turn / 2) * (r1 * turn / 2));
    for (int k = 0; k < cSegments; ++k) {
      const double a0 = turn * k, a1 = turn * (k + 1), am = turn * (k + 0.5);
      if (!frustum.Visible(camera[0] + mid * std::cos(am), camera[1] + mid * std::sin(am), z,
                           radius))
        continue;
      for (const auto& [r, a] :
           {std::pair{r0, a0}, std::pair{r1, a0}, std::pair{r1, a1}, std::pair{r0, a1}}) {
        const double c = std::cos(a), sn = std::sin(a);
        glTexCoord2f(float(s0 + 0.01 * r * c), float(t0 + 0.01 * r * sn));
        glVertex3f(float(r * c), float(r * sn), float(z));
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
  // The camera in the land: the frame's local position plus its origin, in double.
  const auto [originX, originY] = frameOrigin_ ? frameOrigin_() : std::pair<double, double>{0, 0};
  const double camera[3] = {eye.x + originX, eye.y + originY, eye.z};
  const Cell cameraTile{int32_t(std::floor(camera[0] / landTileSize_)),
                        int32_t(std::floor(camera[1] / landTileSize_))};

  // The pass: everything set below is put back at its end, also when drawing throws.
  const GLStateScope saved(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                               GL_CURRENT_BIT | GL_SCISSOR_BIT | GL_TRANSFORM_BIT,
                           GL_CLIENT_VERTEX_ARRAY_BIT | GL_CLIENT_PIXEL_STORE_BIT);
  const GLTextureUnitScope unit;
  const GLMatrixScope projection(GL_PROJECTION), view(GL_MODELVIEW);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (field_) Follow(cameraTile, now);

  // The camera's projection, with its depth range moved out to the far field's edge.
  Matrix4f p = rci.projectionMatrix;
  // Its near plane lies a little within where the near field begins to fade out: what is
  // nearer the near field draws over, so it is not drawn twice.
  const double n = DrawnFrom(), f = farEnd_ * cSeaReach * 1.5;
  p(2, 2) = float(-(f + n) / (f - n));
  p(2, 3) = float(-2 * f * n / (f - n));
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(p.Data());
  glMatrixMode(GL_MODELVIEW);
  const Matrix4f m = rci.viewMatrix * frame_->AbsoluteMatrix();
  Frustum frustum{{m(0, 0), m(1, 0), m(2, 0), m(0, 1), m(1, 1), m(2, 1), m(0, 2), m(1, 2), m(2, 2)},
                  {camera[0], camera[1], camera[2]},
                  0,
                  1.0 / double(p(0, 0)),
                  1.0 / double(p(1, 1)),
                  n,
                  farEnd_ * 1.1};
  const Vector3f unitX = TransformDirection(frame_->AbsoluteMatrix(), {1, 0, 0});
  frustum.worldPerUnit =
      std::sqrt(double(unitX.x) * unitX.x + double(unitX.y) * unitX.y + double(unitX.z) * unitX.z);

  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  frustum.farD = farEnd_ * cSeaReach;
  DrawSea(rci, frustum);
  frustum.farD = farEnd_ * 1.1;

  if (field_ && !chunks_.empty()) {
    // The texture binding and its mode are put back by hand: pushing the texture attribute
    // group costs Mesa more than the whole far field.
    GLint boundTexture = 0, textureMode = GL_MODULATE;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &textureMode);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    const double side = double(cFarChunkTiles) * landTileSize_;
    const double chunkRadius = side * 0.75;
    for (const auto& [key, chunk] : chunks_) {
      if (chunk.ranges.empty()) continue;
      const double x0 = double(key.first) * side, y0 = double(key.second) * side;
      if (!frustum.Visible(x0 + side / 2, y0 + side / 2, 0, chunkRadius)) continue;
      LoadRelative(frustum.r, camera, x0, y0);
      glBindTexture(GL_TEXTURE_2D, chunk.texture);
      // One draw from the first tile in view to the last: a software rasterizer's draw calls
      // cost more than the few hidden tiles between them.
      size_t first = chunk.mesh.indices.size(), end = 0;
      for (const Range& range : chunk.ranges) {
        if (!frustum.Visible(x0 + range.x, y0 + range.y, range.z, range.radius)) continue;
        first = std::min(first, size_t(range.first));
        end = std::max(end, size_t(range.first) + range.count);
      }
      if (end > first) DrawMesh(chunk.mesh, first, end - first);
    }
    // Tiles fading in, each on its own over what is there already.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const double fade = std::chrono::duration<double>(fadeTime_).count();
    for (const Cell& cell : fading_) {
      const Shown& s = shown_.at(cell);
      if (s.own.indices.empty()) continue;
      if (TileDistance(cell.first, cell.second, cameraTile.first, cameraTile.second) > drawRadius_)
        continue;
      const double tx = double(cell.first) * landTileSize_,
                   ty = double(cell.second) * landTileSize_;
      if (!frustum.Visible(tx + landTileSize_ / 2.0, ty + landTileSize_ / 2.0, 0, landTileSize_))
        continue;
      const auto chunk = chunks_.find(ChunkKey(cell.first, cell.second));
      if (chunk == chunks_.end()) continue;
      const Cell key = chunk->first;
      const double age = std::chrono::duration<double>(now - s.arrival).count();
      glColor4f(1, 1, 1, float(fade > 0 ? std::clamp(age / fade, 0.0, 1.0) : 1.0));
      LoadRelative(frustum.r, camera, double(key.first) * side, double(key.second) * side);
      glBindTexture(GL_TEXTURE_2D, chunk->second.texture);
      DrawMesh(s.own, 0, s.own.indices.size());
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, textureMode);
  }

  // The near field draws over all of this as if it were the background.
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glEnable(GL_SCISSOR_TEST);
  glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
  // The stencil with it, though nothing has marked it yet: a software rasterizer clears the
  // depth of a packed depth-stencil buffer alone pixel by pixel, keeping the stencil, in four
  // times the time it takes to clear both.
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

}  // namespace nesoria
