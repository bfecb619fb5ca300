// The overlay pass: ImGui's context and every overlay drawn over the 3D view, in order.
#include "app/overlays/overlays.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl2.h>
#include <imgui_internal.h>

#include "app/flight/level_view.h"
#include "app/keys/key_table.h"
#include "app/overlays/bar.h"
#include "app/overlays/frame_graph.h"
#include "app/overlays/help_overlay.h"
#include "app/overlays/waiting_message.h"
#include "app/world/world.h"
#include "platform/gl/gl.h"
#include "platform/gl/gl_state_scope.h"
#include "random_landscape/nesoria_landscape.h"

namespace nesoria {

namespace {

// The bar's fields as the world has them now; an empty bar before the first frame.
BarFields BarFieldsOf(World& world) {
  BarFields fields;
  fields.position = world.Flight().PositionText();
  fields.headingDegrees = HeadingDegrees(world.Camera());
  fields.speed = world.Flight().FlightSpeed();
  fields.seed = world.WorldSeed();
  fields.detailRadius = world.CurrentDetail().radius;
  fields.detailPrecision = world.CurrentDetail().precision;
  fields.renderScale = world.CurrentDetail().renderScale;
  const NesoriaLandscape* land = world.Landscape();
  if (land && land->Camera() && land->LandTileSize() > 0)
    land->CameraPosition(fields.tileX, fields.tileZ);
  return fields;
}

}  // namespace

Overlays::Overlays(GLFWwindow* window) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the program writes no files of its own accord
  io.LogFilename = nullptr;
  // The fonts belong to ImGui's atlas; these pointers are good until the context is destroyed and
  // are not freed here.
  barFont_ = io.Fonts->AddFontDefault();
  ImFontConfig big;
  big.SizePixels = 16;
  messageFont_ = io.Fonts->AddFontDefault(&big);
  // With true the backend installs its own GLFW callbacks and passes events on to those already
  // set on the window.
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL2_Init();
}

Overlays::~Overlays() {
  // The map's texture goes first, while the OpenGL context must still be current; the backends
  // shut down before the ImGui context they use.
  map_.DestroyHandles();
  ImGui_ImplOpenGL2_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
}

void Overlays::BindKeys(KeyBindings& keys) {
  keys.Bind(GLFW_KEY_F1, [this] { panel_.Toggle(); });
  keys.Bind(GLFW_KEY_H, [this] { ToggleHelp(); });
  keys.Bind(GLFW_KEY_M, [this] { map_.SetShown(!map_.Shown()); });
  keys.Bind(GLFW_KEY_G, [this] { ToggleFrameGraph(); });
  keys.BindOverlay(
      toHelp, [this] { return helpShown_; }, [this] { helpShown_ = false; });
  keys.BindOverlay(
      toMap, [this] { return map_.Shown(); }, [this] { map_.SetShown(false); });
  keys.BindOverlay(
      toPanel, [this] { return panel_.Open(); }, [this] { panel_.Toggle(); });
  keys.BindOverlay(
      toGraph, [this] { return graphShown_; }, [this] { graphShown_ = false; });
}

bool Overlays::WantsKeyboard() const { return ImGui::GetIO().WantCaptureKeyboard; }

bool Overlays::TakesMouseAt(double x, double y) const {
  // As ImGui's own WantCaptureMouse, but with the window under the mouse found now.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.OpenPopupStack.Size > 0) return true;
  for (int b = 0; b < IM_ARRAYSIZE(g.IO.MouseDown); ++b)
    if (g.IO.MouseDown[b] && g.IO.MouseDownOwned[b]) return true;  // a control being dragged
  // The windows as the last frame left them, topmost first, as ImGui itself finds the one
  // under the mouse (its own look waits for the next frame).
  const ImVec2 at{float(x), float(y)};
  for (int i = g.Windows.Size - 1; i >= 0; --i) {
    const ImGuiWindow& w = *g.Windows[i];
    if (!w.Active || w.Hidden || (w.Flags & ImGuiWindowFlags_NoMouseInputs)) continue;
    ImRect area = w.OuterRectClipped;
    area.Expand(g.Style.TouchExtraPadding);
    if (area.Contains(at)) return true;
  }
  return false;
}

void Overlays::Draw(World* world, int barHeight) {
  // The backends go before ImGui::NewFrame because they supply the display size and input it works
  // from.
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  const float bar = float(barHeight);
  // Square, borderless windows for the bar and what follows; popped before the settings panel,
  // which keeps the usual style.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  BarFields fields = world ? BarFieldsOf(*world) : BarFields{};
  fields.recording = recording_;
  DrawBar(fields, size.x, size.y, bar, barFont_);
  const bool flying = world && world->Rendering() && world->Landscape();
  if (flying)
    map_.Draw(*world->Landscape(), world->Camera(),
              {.seaTransparency = world->Landscape()->SeaTransparency(),
               .thresholds = world->Painter().Thresholds()},
              size.x, size.y - bar, barFont_);
  if (graphShown_ && frameTimes_) DrawFrameGraph(*frameTimes_, periodMs_, barFont_);
  if (!world || !world->Rendering()) DrawWaitingMessage(size.x, size.y, messageFont_);
  ImGui::PopStyleVar(2);
  if (world && world->Activated() && world->Landscape()) {
    const SettingsPanel::Requests asked = panel_.Draw(*world);
    // Handled before the help is drawn, so the panel appears or goes in this same frame.
    if (asked.showKeys) ToggleHelp();
  }
  if (helpShown_) DrawHelpOverlay(size.x, size.y, bar, barFont_);
  notes_.Draw(size.x, size.y, bar, barFont_);
  // This only completes the draw lists; nothing reaches OpenGL until the backend call at the end.
  ImGui::Render();

  // ImGui's backend saves and puts back most of what it sets; around it we save what it
  // leaves changed (the client arrays off, the current colour) and set what it takes for
  // granted: unit 0 only, no fog, all colours written.
  const GLStateScope saved(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT,
                           GL_CLIENT_VERTEX_ARRAY_BIT);
  const GLTextureUnitScope unit0;
  if (HasMultitexture()) {
    // Texturing goes off on unit 1, and unit 0 is selected last, so the backend's texture calls
    // act on unit 0.
    ActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    ActiveTexture(GL_TEXTURE0);
  }
  glDisable(GL_FOG);
  // The mask belongs to the colour buffer bit and the fog switch to the enable bit, which is why
  // both are named in the saved set.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace nesoria
