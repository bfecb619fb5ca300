// The OpenGL state that a frame or a pass must leave as it found it, read in one go so that
// two readings compare item by item with a readable list of what differs: enables, client
// arrays and their pointers, both texture units when multitexturing (enable, binding,
// environment, coordinate array, current coordinates), stencil, blend, depth, colour mask,
// current colour and normal, clear values, fog, matrices, viewport, scissor box and polygon
// mode.
//
// Tests also use it to put a context into a state unlike OpenGL's defaults (SetUnusualState)
// and to put the defaults back afterwards (the saved stacks of UnusualStateScope).
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/gl/gl.h"

namespace nesoria {

class GLStateProbe {
public:
  static GLStateProbe Read() {
    GLStateProbe p;
    GLint active = GL_TEXTURE0, clientActive = GL_TEXTURE0;
    if (HasMultitexture()) {
      glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
      glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientActive);
    }
    p.Add("active texture unit", {double(active - GL_TEXTURE0)});
    p.Add("client active texture unit", {double(clientActive - GL_TEXTURE0)});

    static const std::pair<const char*, GLenum> cEnables[] = {
        {"GL_DEPTH_TEST", GL_DEPTH_TEST},
        {"GL_STENCIL_TEST", GL_STENCIL_TEST},
        {"GL_BLEND", GL_BLEND},
        {"GL_LIGHTING", GL_LIGHTING},
        {"GL_FOG", GL_FOG},
        {"GL_SCISSOR_TEST", GL_SCISSOR_TEST},
        {"GL_CULL_FACE", GL_CULL_FACE},
        {"GL_NORMALIZE", GL_NORMALIZE},
        {"GL_ALPHA_TEST", GL_ALPHA_TEST},
        {"GL_COLOR_MATERIAL", GL_COLOR_MATERIAL},
        {"GL_VERTEX_ARRAY", GL_VERTEX_ARRAY},
        {"GL_COLOR_ARRAY", GL_COLOR_ARRAY},
        {"GL_NORMAL_ARRAY", GL_NORMAL_ARRAY},
        {"GL_COLOR_LOGIC_OP", GL_COLOR_LOGIC_OP},
        {"GL_POLYGON_OFFSET_LINE", GL_POLYGON_OFFSET_LINE},
    };
    for (const auto& [name, cap] : cEnables)
      p.Add(name, {double(glIsEnabled(cap))});

    static const std::pair<const char*, GLenum> cPointers[] = {
        {"vertex array pointer", GL_VERTEX_ARRAY_POINTER},
        {"colour array pointer", GL_COLOR_ARRAY_POINTER},
        {"normal array pointer", GL_NORMAL_ARRAY_POINTER},
    };
    for (const auto& [name, pname] : cPointers)
      p.AddPointer(name, pname);

    struct Value {
      const char* name;
      GLenum pname;
    };
    static const Value cValues[] = {
        {"stencil func", GL_STENCIL_FUNC},
        {"stencil ref", GL_STENCIL_REF},
        {"stencil value mask", GL_STENCIL_VALUE_MASK},
        {"stencil fail op", GL_STENCIL_FAIL},
        {"stencil depth-fail op", GL_STENCIL_PASS_DEPTH_FAIL},
        {"stencil pass op", GL_STENCIL_PASS_DEPTH_PASS},
        {"stencil write mask", GL_STENCIL_WRITEMASK},
        {"stencil clear value", GL_STENCIL_CLEAR_VALUE},
        {"blend src", GL_BLEND_SRC},
        {"blend dst", GL_BLEND_DST},
        {"depth func", GL_DEPTH_FUNC},
        {"depth write mask", GL_DEPTH_WRITEMASK},
        {"depth clear value", GL_DEPTH_CLEAR_VALUE},
        {"colour write mask", GL_COLOR_WRITEMASK},
        {"colour clear value", GL_COLOR_CLEAR_VALUE},
        {"current colour", GL_CURRENT_COLOR},
        {"current normal", GL_CURRENT_NORMAL},
        {"fog mode", GL_FOG_MODE},
        {"fog start", GL_FOG_START},
        {"fog end", GL_FOG_END},
        {"fog colour", GL_FOG_COLOR},
        {"matrix mode", GL_MATRIX_MODE},
        {"modelview stack depth", GL_MODELVIEW_STACK_DEPTH},
        {"projection stack depth", GL_PROJECTION_STACK_DEPTH},
        {"modelview matrix", GL_MODELVIEW_MATRIX},
        {"projection matrix", GL_PROJECTION_MATRIX},
        {"viewport", GL_VIEWPORT},
        {"scissor box", GL_SCISSOR_BOX},
        {"shade model", GL_SHADE_MODEL},
        {"polygon mode", GL_POLYGON_MODE},
        {"polygon offset factor", GL_POLYGON_OFFSET_FACTOR},
        {"polygon offset units", GL_POLYGON_OFFSET_UNITS},
        {"logic op", GL_LOGIC_OP_MODE},
    };
    for (const Value& v : cValues)
      p.AddValue(v.name, v.pname);
    if (HasFogDistance()) p.AddValue("fog distance mode", GL_FOG_DISTANCE_MODE_NV);

    const int units = HasMultitexture() ? 2 : 1;
    for (int unit = 0; unit < units; ++unit) {
      const std::string u = "unit " + std::to_string(unit) + " ";
      if (HasMultitexture()) {
        ActiveTexture(GL_TEXTURE0 + GLenum(unit));
        ClientActiveTexture(GL_TEXTURE0 + GLenum(unit));
      }
      p.Add(u + "GL_TEXTURE_2D", {double(glIsEnabled(GL_TEXTURE_2D))});
      p.AddValue(u + "texture binding", GL_TEXTURE_BINDING_2D);
      GLint env = 0;
      glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
      p.Add(u + "texture env mode", {double(env)});
      p.AddValue(u + "current texture coords", GL_CURRENT_TEXTURE_COORDS);
      p.Add(u + "GL_TEXTURE_COORD_ARRAY", {double(glIsEnabled(GL_TEXTURE_COORD_ARRAY))});
      p.AddPointer(u + "texture coord array pointer", GL_TEXTURE_COORD_ARRAY_POINTER);
    }
    if (HasMultitexture()) {
      ActiveTexture(GLenum(active));
      ClientActiveTexture(GLenum(clientActive));
    }
    return p;
  }

  // One line per item that differs ("name: this -> other"); empty when all are equal.
  std::string DifferencesTo(const GLStateProbe& other) const {
    std::ostringstream out;
    for (size_t i = 0; i < items_.size() && i < other.items_.size(); ++i)
      if (items_[i].second != other.items_[i].second)
        out << items_[i].first << ": " << Text(items_[i].second) << " -> "
            << Text(other.items_[i].second) << "\n";
    return out.str();
  }

private:
  void Add(std::string name, std::vector<double> values) {
    items_.emplace_back(std::move(name), std::move(values));
  }
  void AddValue(std::string name, GLenum pname) {
    GLdouble v[16] = {};
    glGetDoublev(pname, v);
    const int n = pname == GL_MODELVIEW_MATRIX || pname == GL_PROJECTION_MATRIX ? 16
                  : pname == GL_COLOR_WRITEMASK || pname == GL_COLOR_CLEAR_VALUE ||
                          pname == GL_CURRENT_COLOR || pname == GL_FOG_COLOR ||
                          pname == GL_VIEWPORT || pname == GL_SCISSOR_BOX ||
                          pname == GL_CURRENT_TEXTURE_COORDS
                      ? 4
                  : pname == GL_CURRENT_NORMAL ? 3
                  : pname == GL_POLYGON_MODE   ? 2
                                               : 1;
    Add(std::move(name), std::vector<double>(v, v + n));
  }
  void AddPointer(std::string name, GLenum pname) {
    GLvoid* pointer = nullptr;
    glGetPointerv(pname, &pointer);
    Add(std::move(name), {double(reinterpret_cast<uintptr_t>(pointer))});
  }
  static std::string Text(const std::vector<double>& values) {
    std::ostringstream out;
    for (size_t i = 0; i < values.size(); ++i)
      out << (i ? " " : "") << values[i];
    return out.str();
  }

  std::vector<std::pair<std::string, std::vector<double>>> items_;
};

// Saves the whole state on OpenGL's own stacks, then sets a state unlike the defaults in
// everything GLStateProbe reads, so that a frame that resets something instead of restoring
// it shows; the destructor puts the saved state back for the tests that follow.
class UnusualStateScope {
public:
  UnusualStateScope() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glGenTextures(2, textures_);

    glStencilFunc(GL_LEQUAL, 3, 0x0F);
    glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
    glStencilMask(0x3C);
    glClearStencil(5);
    glEnable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    glDepthMask(GL_FALSE);
    glClearDepth(0.25);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    glClearColor(0.5f, 0.25f, 0.125f, 1);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    glNormal3f(0.6f, 0, 0.8f);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_START, 3);
    glFogf(GL_FOG_END, 7);
    const GLfloat fogColour[4] = {0.3f, 0.3f, 0.1f, 1};
    glFogfv(GL_FOG_COLOR, fogColour);
    if (HasFogDistance()) glFogi(GL_FOG_DISTANCE_MODE_NV, GL_EYE_PLANE_ABSOLUTE_NV);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_FLAT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 2, 300, 400);
    glViewport(3, 4, 200, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -1, 1, -5, 5);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.5f, 0.25f, -1);
    glMatrixMode(GL_TEXTURE);  // neither of the two a frame loads

    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, scratch_);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, scratch_);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, scratch_);
    const int units = HasMultitexture() ? 2 : 1;
    for (int unit = units - 1; unit >= 0; --unit) {
      if (HasMultitexture()) {
        ActiveTexture(GL_TEXTURE0 + GLenum(unit));
        ClientActiveTexture(GL_TEXTURE0 + GLenum(unit));
      }
      glBindTexture(GL_TEXTURE_2D, textures_[unit]);
      if (unit == 0) glEnable(GL_TEXTURE_2D);  // an empty texture: texturing stays off
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, unit == 0 ? GL_REPLACE : GL_ADD);
      glTexCoord4f(0.25f, 0.5f + float(unit), 0, 1);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, 0, scratch_ + 4 * unit);
    }
    // The detail unit is left active (when there is one), without texturing: the view's
    // look is not what this state is for.
  }
  ~UnusualStateScope() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    glDeleteTextures(2, textures_);
  }
  UnusualStateScope(const UnusualStateScope&) = delete;
  UnusualStateScope& operator=(const UnusualStateScope&) = delete;

private:
  GLuint textures_[2] = {};
  GLfloat scratch_[16] = {};
};

}  // namespace nesoria
