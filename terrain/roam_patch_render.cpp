// Drawing of ROAM patches: the full-resolution strip compiled once into a display list,
// bintrees through the vertex arrays that the renderer has bound to the shared buffers
// (locked as compiled vertex arrays when the extension exists).
#include "platform/gl/gl.h"
#include "platform/gl/gl_state_scope.h"
#include "platform/gl/list_handle.h"
#include "terrain/roam_patch.h"

namespace nesoria {

ROAMPatch::ROAMPatch() : listHandle_(std::make_unique<ListHandle>()) {}

ROAMPatch::~ROAMPatch() = default;

void ROAMPatch::Render(AffineVectorList& vertices, IntegerList& vertexIndices,
                       TexPointList& texCoords) {
  // The detail texture lives on the second unit; switch it off for this patch only.
  const bool switchDetails = noDetails_ && HasMultitexture();
  if (switchDetails) {
    ActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    ActiveTexture(GL_TEXTURE0);
  }

  if (highRes_) {
    // Compiled once per context: a list from another context is not called here.
    if (listHandle_->HandleInCurrentContext() == 0) {
      EmitStrip(vertices, vertexIndices, texCoords);
      const GLuint list = listHandle_->AllocateHandle();
      glNewList(list, GL_COMPILE);
      glDrawElements(GL_TRIANGLE_STRIP, vertexIndices.Count(), GL_UNSIGNED_INT,
                     vertexIndices.Data());
      glEndList();
      listOffset_ = vertexOffset_;
    }
    if (vertexOffset_ == listOffset_) {
      glCallList(listHandle_->Handle());
    } else {
      // Compiled before the render origin moved: the list is drawn where the patch now lies,
      // moved by the difference (whole cells, exact), and costs nothing to make again.
      const GLMatrixScope moved(GL_MODELVIEW);
      const Vector3f d = vertexOffset_ - listOffset_;
      glTranslatef(d.x, d.y, d.z);
      glCallList(listHandle_->Handle());
    }
  } else {
    EmitROAM(vertices, vertexIndices, texCoords);
    if (HasCompiledVertexArrays()) {
      LockArrays(0, vertices.Count());
      glDrawElements(GL_TRIANGLES, vertexIndices.Count(), GL_UNSIGNED_INT, vertexIndices.Data());
      UnlockArrays();
    } else {
      glDrawElements(GL_TRIANGLES, vertexIndices.Count(), GL_UNSIGNED_INT, vertexIndices.Data());
    }
  }

  if (switchDetails) {
    ActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    ActiveTexture(GL_TEXTURE0);
  }
}

}  // namespace nesoria
