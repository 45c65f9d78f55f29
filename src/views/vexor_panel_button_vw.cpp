/*
 * Builds and arranges a button whose texts all come from its configuration. createLabels makes the
 * three extra lines beside the base class's text, and doLayout then fills all four from the
 * configuration, sizes and stacks them, and writes the resulting extent to both the item and the
 * configuration. The configuration's layout key decides headings, alignment and size together.
 * When the configuration reports a change that bears on the texts or the layout, updateBecause
 * runs doLayout again. Until the lines exist, or after terminate has cleared them, doLayout leaves
 * the work to the base class.
 */
#include "views/vexor_panel_button_vw.h"

#include <algorithm>

#include "runtime/class_def.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/string_layer.h"
#include "views/panel_button_vw_cfg.h"

TS_CLASS(VexorPanelButtonVw, PanelButtonVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_FACTORY("nLayouts", nLayouts),
         TS_OP("createLabels", createLabels), TS_OP("doLayout", doLayout));

namespace {
constexpr const char* kVexorLayouts[2] = {" Objective              ", " Obj / Zoom / Res / FOV "};

PanelButtonVwCfg* vexor_cfg_of(ItemVwCfg* c) {
  return c && c->isKindOf(PanelButtonVwCfg::staticClass()) ? static_cast<PanelButtonVwCfg*>(c) : nullptr;
}
}  // namespace

const char* VexorPanelButtonVw::layoutName(int32_t key) { return key == 0 || key == 1 ? kVexorLayouts[key] : nullptr; }

VexorPanelButtonVw* VexorPanelButtonVw::createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView) {
  // A null class or one outside this family is replaced by this class, which is what makes the
  // downcast of the result valid.
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  return static_cast<VexorPanelButtonVw*>(PanelButtonVw::createViewOf(cls, config, masterView));
}

int32_t VexorPanelButtonVw::layout() const {
  PanelButtonVwCfg* c = vexor_cfg_of(config_);
  return c ? c->layout() : 0;
}

PanelButtonVw* VexorPanelButtonVw::createLabels() {
  // The base class goes first because it makes the text layer aligned here. The new lines carry
  // plain texts; their headings come with doLayout.
  PanelButtonVw::createLabels();
  if (textLayer()) textLayer()->justification('L');
  PanelButtonVwCfg* c = vexor_cfg_of(config_);
  StringLayer** lines[3] = {&zoom_, &res_, &fov_};
  const char* texts[3] = {c ? c->zoomSTR() : "", c ? c->resSTR() : "", c ? c->fovSTR() : ""};
  for (int i = 0; i < 3; ++i) {
    *lines[i] = StringLayer::strFont(StringLayer::staticClass(), texts[i], font_);
    (*lines[i])->borderWidth(0);
    (*lines[i])->justification('L');
    (*lines[i])->attachTo(this);
  }
  return this;
}

std::string VexorPanelButtonVw::formattedSelectionSTR(const std::string& s) const {
  // An empty selection gets no heading, while the three formatters below put theirs even before an
  // empty text. Each heading is six characters long, so the values line up in a fixed-pitch font.
  if (layout() != 1 || s.empty()) return s;
  // The leading blanks move behind the name.
  const size_t lead = std::min(s.find_first_not_of(' '), s.size());
  // "  10X" becomes "Obj : 10X  ". For a text of blanks alone the search finds nothing, and the
  // min above turns that into the full size, so substr stays in range.
  return "Obj : " + s.substr(lead) + std::string(lead, ' ');
}
std::string VexorPanelButtonVw::formattedZoomSTR(const std::string& s) const { return layout() == 1 ? "Zoom: " + s : s; }
std::string VexorPanelButtonVw::formattedResSTR(const std::string& s) const { return layout() == 1 ? "Res : " + s : s; }
std::string VexorPanelButtonVw::formattedFovSTR(const std::string& s) const { return layout() == 1 ? "FOV : " + s : s; }

PT VexorPanelButtonVw::layoutExtent() const {
  StringLayer* text = textLayer();
  if (layout() != 1 || !text) return text ? text->defaultExtent() : PT(0);
  int16_t w = 0, h = 0;
  // Width and height are taken separately, so the result may join the width of one line with the
  // height of another. The texts must already be assigned, since each default extent follows from
  // its text.
  for (StringLayer* l : {text, zoom_, res_, fov_}) {
    const PT e = l->defaultExtent();
    w = std::max(w, int16_t(pt_x(e)));
    h = std::max(h, int16_t(pt_y(e)));
  }
  return pt_make(w, h);
}

ItemVw* VexorPanelButtonVw::doLayout() {
  StringLayer* text = textLayer();
  PanelButtonVwCfg* c = vexor_cfg_of(config_);
  if (!text || !zoom_ || !res_ || !fov_ || !c) return PanelButtonVw::doLayout();
  const int32_t key = layout();
  // An unknown key is refused before any text or extent has been touched.
  if (key != 0 && key != 1) {
    error("invalid layout");
    return this;
  }
  text->assignSTR(formattedSelectionSTR(c->selectionSTR()).c_str());
  zoom_->assignSTR(formattedZoomSTR(c->zoomSTR()).c_str());
  res_->assignSTR(formattedResSTR(c->resSTR()).c_str());
  fov_->assignSTR(formattedFovSTR(c->fovSTR()).c_str());
  for (StringLayer* l : {text, zoom_, res_, fov_}) l->extent(l->defaultExtent());
  if (key == 1) {
    text->justification('L');
    // The three lower lines share the widest extent, so the right edge of the last one, used below
    // for the item's width, covers the longest text.
    for (StringLayer* l : {zoom_, res_, fov_}) l->extent(layoutExtent());
  } else {
    text->justification('C');
  }
  text->outsideOrigin(pt_make(left() + 4, top() + 2));
  StringLayer* above = text;
  for (StringLayer* l : {zoom_, res_, fov_}) {
    const int gap = key == 0 && l == zoom_ ? 8 : 2;
    l->outsideOrigin(pt_make(left() + 4, int16_t(above->outsideTop() + above->outsideHeight() + gap)));
    above = l;
  }
  if (key == 1) {
    const PT corner = fov_->outsideBottomRight();
    const PT e = pt_make(int16_t(pt_x(corner) - left()), int16_t(pt_y(corner) - top() + 2));
    extent(e);
    config_->extent(uint32_t(e));
    return this;
  }
  // Only the text counts towards this size; the lines below it do not enlarge the item. A border
  // of 2 adds 2 * 2 + 8 = 12 each way, and the text is then spread over the whole item so that
  // centring works against its full width.
  const PT corner = text->outsideBottomRight();
  const int b = borderWidth();
  const PT e = pt_make(int16_t(pt_x(corner) - left() + 2 * b + 8), int16_t(pt_y(corner) - top() + 2 * b + 8));
  text->origin(origin());
  text->extent(e);
  extent(e);
  config_->extent(uint32_t(e));
  return this;
}

std::vector<ItemVw::LayoutEntry> VexorPanelButtonVw::layouts() { return {{kVexorLayouts[0], 0}, {kVexorLayouts[1], 1}}; }

Menu1* VexorPanelButtonVw::menu() {
  Menu1* m = PanelButtonVw::menu();
  m->append(layoutMenu());
  return m;
}

int VexorPanelButtonVw::rightButtonDown() {
  const int handled = PanelButtonVw::rightButtonDown();
  if (PanelButtonVwCfg* c = vexor_cfg_of(config_)) c->performRightButtonDownAction();
  return handled;
}

void VexorPanelButtonVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PanelButtonVw::updateBecause(sender, aspect);
  if (!sender || sender != config_) return;
  static const rt::Sel kRelayOut[] = {rt::sel<"newImageZoom">, rt::sel<"setCameraMode">,   rt::sel<"analyze">,
                                      rt::sel<"layout:">,      rt::sel<"linearUnitSystemPC:">, rt::sel<"unitSystem:">};
  // The aspects differ from one another, so at most one matches and the layout runs once.
  for (rt::Sel s : kRelayOut)
    if (aspect == s) whileErased([this] { doLayout(); });
}

void VexorPanelButtonVw::terminate() {
  // The lines are attached to the button and go with its front layers.
  zoom_ = res_ = fov_ = nullptr;
  PanelButtonVw::terminate();
}
