// The material library: named materials from JPEG files or images, looked up by name.
#include "platform/gl/material_library.h"

#include <stdexcept>
#include <utility>

#include "platform/base/assertion.h"
#include "platform/image/jpeg.h"

namespace nesoria {

// Holds named multi-pass materials in a map that owns them, and tracks the applied one in
// current_. ApplyMaterial starts a drawing, UnApplyMaterial follows each pass until it returns
// false, and UnApplyAllPasses ends the drawing early. The pass counter lives in the material,
// while the library moves current_ in step with it. Because current_ is a plain pointer into the
// map, adding, adopting, removing and releasing assert that the entry they give up is not the
// applied one.
void LibMaterial::SetPassCount(int passes) {
  if (passes < 1)
    throw std::invalid_argument("LibMaterial::SetPassCount: '" + name_ +
                                "' needs at least one pass, got " + std::to_string(passes));
  passCount_ = passes;
}

void LibMaterial::Apply(RenderContextInfo& rci) {
  Material::Apply(rci);
  pass_ = 0;
}

bool LibMaterial::UnApply(RenderContextInfo& rci) {
  Material::UnApply(rci);
  // With passCount_ 3, the calls that find pass_ at 0 and 1 apply again and return true; the one
  // that finds 2 resets it and returns false, so the caller draws three times. The >= also ends
  // the loop when the count was lowered while the material was applied.
  if (pass_ + 1 >= passCount_) {
    pass_ = 0;
    return false;
  }
  Material::Apply(rci);
  ++pass_;
  return true;
}

void LibMaterial::UnApplyAllPasses(RenderContextInfo& rci) {
  Material::UnApplyAllPasses(rci);
  pass_ = 0;
}

MaterialLibrary::~MaterialLibrary() { BeginDestroy(); }

LibMaterial& MaterialLibrary::AddTextureMaterial(const std::string& name,
                                                 const std::string& fileName) {
  // Decode before touching the library, so a bad file leaves it as it was.
  const Bitmap24 image = LoadJPGtexture(fileName);
  return Insert(name, image);
}

LibMaterial& MaterialLibrary::AddTextureMaterial(const std::string& name, const Bitmap24& image) {
  return Insert(name, image);
}

LibMaterial& MaterialLibrary::Insert(const std::string& name, const Bitmap24& image) {
  if (name.empty())
    throw std::invalid_argument("MaterialLibrary::AddTextureMaterial: empty material name");
  if (image.Empty())
    throw std::invalid_argument("MaterialLibrary::AddTextureMaterial: empty image for '" + name +
                                "'");
  // Built complete before the map is touched, so a throw while the image is set leaves the library
  // unchanged.
  auto material = std::make_unique<LibMaterial>(name);
  material->SetTextureImage(image);
  auto& slot = materials_[name];
  // For a new name operator[] has just made a null slot. The !slot test must come first: with
  // nothing applied current_ is null too, and the comparison alone would reject the new name.
  NESORIA_ASSERT_MSG(!slot || slot.get() != current_,
                     "MaterialLibrary::AddTextureMaterial: cannot replace an applied material");
  slot = std::move(material);  // the replaced material frees its texture as it goes
  return *slot;
}

LibMaterial* MaterialLibrary::LibMaterialByName(const std::string& name) {
  const auto it = materials_.find(name);
  return it == materials_.end() ? nullptr : it->second.get();
}

const LibMaterial* MaterialLibrary::LibMaterialByName(const std::string& name) const {
  const auto it = materials_.find(name);
  return it == materials_.end() ? nullptr : it->second.get();
}

bool MaterialLibrary::ApplyMaterial(const std::string& name, RenderContextInfo& rci) {
  NESORIA_ASSERT_MSG(!current_, "MaterialLibrary::ApplyMaterial: another material is applied");
  LibMaterial* material = LibMaterialByName(name);
  if (!material) return false;
  material->Apply(rci);
  // Recorded only once Apply has returned, so a throw from it leaves no material current.
  current_ = material;
  return true;
}

bool MaterialLibrary::UnApplyMaterial(RenderContextInfo& rci) {
  if (!current_) return false;
  // Not current while it is between passes, so that a throw from applying it again leaves
  // the library free for the next frame.
  LibMaterial* material = std::exchange(current_, nullptr);
  if (!material->UnApply(rci)) return false;
  current_ = material;
  return true;
}

void MaterialLibrary::UnApplyAllPasses(RenderContextInfo& rci) {
  if (LibMaterial* material = std::exchange(current_, nullptr)) material->UnApplyAllPasses(rci);
}

bool MaterialLibrary::RemoveMaterial(const std::string& name) {
  const auto it = materials_.find(name);
  if (it == materials_.end()) return false;
  NESORIA_ASSERT_MSG(it->second.get() != current_,
                     "MaterialLibrary::RemoveMaterial: cannot remove an applied material");
  materials_.erase(it);
  return true;
}

std::unique_ptr<LibMaterial> MaterialLibrary::ReleaseMaterial(const std::string& name) {
  const auto it = materials_.find(name);
  if (it == materials_.end()) return nullptr;
  NESORIA_ASSERT_MSG(it->second.get() != current_,
                     "MaterialLibrary::ReleaseMaterial: cannot release an applied material");
  // Moved out before the erase, which would otherwise destroy the material along with its entry.
  std::unique_ptr<LibMaterial> material = std::move(it->second);
  materials_.erase(it);
  return material;
}

LibMaterial& MaterialLibrary::AdoptMaterial(std::unique_ptr<LibMaterial> material) {
  NESORIA_ASSERT_MSG(material != nullptr, "MaterialLibrary::AdoptMaterial: no material");
  auto& slot = materials_[material->Name()];
  // This can fail only on a slot that was already filled, so it leaves no null entry behind.
  // DestroyHandles and UploadedTextureCount dereference each entry unchecked and rely on that.
  NESORIA_ASSERT_MSG(!slot || slot.get() != current_,
                     "MaterialLibrary::AdoptMaterial: cannot replace an applied material");
  slot = std::move(material);
  return *slot;
}

void MaterialLibrary::DestroyHandles() {
  for (auto& entry : materials_)
    entry.second->DestroyHandles();
}

int MaterialLibrary::UploadedTextureCount() const {
  int n = 0;
  for (const auto& entry : materials_)
    n += entry.second->TextureHandle() != 0;
  return n;
}

int MaterialLibrary::LiveTextureCount() { return Texture::LiveHandleCount(); }

}  // namespace nesoria
