// A library of named materials: texture materials are added from JPEG files or images (no
// OpenGL context needed; textures upload on first use), looked up by name in constant average
// time, and applied and unapplied by name over one or more rendering passes, best through
// ScopedLibraryMaterial (below), which takes the material off however the drawing ends:
//
//   ScopedLibraryMaterial sea(&library, "Sea", rci);  // no such material: state unchanged
//   do { DrawSea(); } while (sea.NextPass());
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/base/component.h"
#include "platform/gl/material.h"
#include "platform/image/bitmap.h"

namespace nesoria {

// A material held by a library under its name. It is drawn PassCount() times: after each
// pass but the last, UnApply restores the state, applies the material again and returns true.
class LibMaterial : public Material {
public:
  explicit LibMaterial(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }

  // Rendering passes per application, at least 1 (std::invalid_argument otherwise).
  int PassCount() const { return passCount_; }
  void SetPassCount(int passes);
  // Pass being drawn while applied: 0 for the first.
  int CurrentPass() const { return pass_; }

  void Apply(RenderContextInfo& rci) override;
  bool UnApply(RenderContextInfo& rci) override;
  void UnApplyAllPasses(RenderContextInfo& rci) override;

private:
  std::string name_;
  int passCount_ = 1;
  int pass_ = 0;
};

class MaterialLibrary : public Component {
public:
  explicit MaterialLibrary(Component* owner = nullptr) : Component(owner) {}
  ~MaterialLibrary() override;

  // Adds a texture material named `name` whose image is decoded at once from the JPEG file
  // `fileName` (LoadJPGtexture; its ImageError propagates and the library is left unchanged).
  // A material already named `name` is replaced: its OpenGL texture is freed and the entry
  // and its image are dropped, so a name always means one material.
  LibMaterial& AddTextureMaterial(const std::string& name, const std::string& fileName);
  // Same, with a copy of `image`.
  LibMaterial& AddTextureMaterial(const std::string& name, const Bitmap24& image);

  // The material named `name`, or nullptr.
  LibMaterial* LibMaterialByName(const std::string& name);
  const LibMaterial* LibMaterialByName(const std::string& name) const;

  // Applies the material named `name` and remembers it for UnApplyMaterial. Returns false and
  // changes nothing when there is no such material. Requires that no library material is
  // still applied (AssertionFailure otherwise).
  bool ApplyMaterial(const std::string& name, RenderContextInfo& rci);
  // Unapplies the material last applied by ApplyMaterial and returns its answer: true when
  // it has been applied again for another pass. False when none is applied. Should applying
  // it again throw, no material is current afterwards.
  bool UnApplyMaterial(RenderContextInfo& rci);
  // Takes off the material last applied by ApplyMaterial whatever passes it still wanted
  // (nothing is applied again); nothing when none is applied.
  void UnApplyAllPasses(RenderContextInfo& rci);
  // The material applied by ApplyMaterial and not yet finished, or nullptr.
  LibMaterial* CurrentMaterial() const { return current_; }

  // Frees the OpenGL texture of the material named `name` and drops it with its image.
  // Returns false when there is no such material. The material must not be applied.
  bool RemoveMaterial(const std::string& name);
  // Takes the material named `name` out of the library, texture image and all, or returns
  // nullptr. The material must not be applied. Its OpenGL texture, if any, goes with it.
  std::unique_ptr<LibMaterial> ReleaseMaterial(const std::string& name);
  // Puts a material taken from another library into this one under its own name, replacing
  // one of that name as AddTextureMaterial does. Requires a material (AssertionFailure).
  LibMaterial& AdoptMaterial(std::unique_ptr<LibMaterial> material);
  // Frees the OpenGL textures of all materials; they upload again when next applied.
  void DestroyHandles();
  int Count() const { return int(materials_.size()); }
  // Materials of this library whose texture is uploaded to OpenGL now.
  int UploadedTextureCount() const;

  // OpenGL textures alive across all materials of the process (Texture::LiveHandleCount).
  static int LiveTextureCount();

private:
  LibMaterial& Insert(const std::string& name, const Bitmap24& image);

  std::unordered_map<std::string, std::unique_ptr<LibMaterial>> materials_;
  LibMaterial* current_ = nullptr;
};

// A library material applied by name for a scope of drawing and taken off at the scope's end
// whatever passes it still wanted, also when the drawing throws. Without a library or without
// a material of that name nothing is applied, and the drawing is done once:
//
//   ScopedLibraryMaterial sea(library, "Sea", rci);
//   do { DrawSea(); } while (sea.NextPass());
class ScopedLibraryMaterial {
public:
  ScopedLibraryMaterial(MaterialLibrary* library, const std::string& name, RenderContextInfo& rci)
      : library_(library), rci_(rci), applied_(library && library->ApplyMaterial(name, rci)) {}
  ~ScopedLibraryMaterial() {
    if (applied_) library_->UnApplyAllPasses(rci_);
  }
  ScopedLibraryMaterial(const ScopedLibraryMaterial&) = delete;
  ScopedLibraryMaterial& operator=(const ScopedLibraryMaterial&) = delete;

  // Whether a material was found and is applied now.
  bool Applied() const { return applied_; }
  // Ends a pass: true when the material has been applied again for another one.
  bool NextPass() {
    applied_ = applied_ && library_->UnApplyMaterial(rci_);
    return applied_;
  }

private:
  MaterialLibrary* library_;
  RenderContextInfo& rci_;
  bool applied_;
};

}  // namespace nesoria
