/*
 * Connects the panel button to the application, its calibrator and its linear unit-system cell.
 * The selection text is pushed in through strs and assignSTR and announced to dependents, while
 * the zoom, resolution and field-of-view texts are computed anew at each request from the
 * application and the calibrator. The unit cell is followed as a dependent, and its key decides
 * the units of the last two texts. Every change of cell, disengaging and termination go through
 * forgetUnitCell, so the registration is ended in one place.
 */
#include "views/panel_button_vw_cfg.h"

#include <cstdio>
#include <cstring>

#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

// The nine letters added to the descriptor match the nine fields in order: two objects, four
// strings, one char and two ints. A change to one list needs the same change in the other.
// unitCellRead_ is not among them; awakeFrom works it out.
TS_CLASS(PanelButtonVwCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC "@@****cii", rt::Archivable::yes,
         TS_FIELDS(calibrator_, unitCell_, selection_, zoom_, resolution_, fieldOfView_, unitSystem_, reserved_,
                   layout_),
         TS_FACTORY("createInterfaceFor:masterConfig:", createInterfaceForApp), TS_OP("calibrator:", calibrator),
         TS_OP("calibrator", calibrator), TS_OP("linearUnitSystemPC:", linearUnitSystemPC),
         TS_OP("linearUnitSystemPC", linearUnitSystemPC), TS_OP("strs:", strs), TS_OP("assignSTR:", assignSTR),
         TS_OP("selectionSTR", selectionSTR), TS_OP("zoomSTR", zoomSTR), TS_OP("resSTR", resSTR),
         TS_OP("fovSTR", fovSTR), TS_OP("unitSystem:", unitSystem), TS_OP("unitSystem", unitSystem),
         TS_OP("layout:", layout), TS_OP("layout", layout),
         TS_OP("performLeftButtonAction", performLeftButtonAction),
         TS_OP("performRightButtonDownAction", performRightButtonDownAction));

namespace {

// A null object or one that does not answer the selector gives null here, and 0 or null in the
// helpers below, so callers can pass on whatever they hold.
rt::Object* answer_of(rt::Object* o, rt::Sel s) { return o && o->respondsTo(s) ? o->perform(s).obj() : nullptr; }

int32_t selection_key_of(rt::Object* cell) {
  return cell && cell->respondsTo(rt::sel<"selectionKey">)
             ? static_cast<int32_t>(cell->perform(rt::sel<"selectionKey">).integer())
             : 0;
}

float float_of(rt::Object* o, rt::Sel s) {
  return o && o->respondsTo(s) ? static_cast<float>(o->perform(s).dbl()) : 0.0f;
}

const sysInfo* sys_info_of(rt::Object* app) {
  return app && app->respondsTo(rt::sel<"sysInfoPtr">)
             ? static_cast<const sysInfo*>(app->perform(rt::sel<"sysInfoPtr">).ptr())
             : nullptr;
}

constexpr int32_t kMicrometres = 18, kMillimetres = 19, kMils = 20;

// 2 decimals below 10, 1 below 100, none from there on.
int decimals_for(double v) {
  // The size is judged before rounding, so 9.996 still gets two decimals and prints as 10.00.
  const double a = v < 0 ? -v : v;
  return a < 10 ? 2 : a < 100 ? 1 : 0;
}

}  // namespace

PanelButtonVwCfg* PanelButtonVwCfg::createInterfaceForApp(const rt::Class* cls, rt::Object* app, Config* master) {
  Config* made = Config::createInterfaceFor(cls ? cls : staticClass(), app, master);
  if (!made) return nullptr;
  // The class comes from the caller, so the result is checked before the cast; an object of
  // another kind is freed here because nobody else receives it.
  if (!made->isKindOf(staticClass())) {
    made->free();
    return nullptr;
  }
  auto* c = static_cast<PanelButtonVwCfg*>(made);
  c->calibrator(answer_of(app, rt::sel<"calibrator">));
  c->linearUnitSystemPC(answer_of(app, rt::sel<"masterLinearUnitSystemPC">));
  return c;
}

PanelButtonVwCfg* PanelButtonVwCfg::calibrator(rt::Object* cal) {
  calibrator_ = cal;
  // The calibrator is handed this configuration, which gives it the object to send its selection
  // text to.
  if (cal && cal->respondsTo(rt::sel<"panelButton:">)) cal->perform(rt::sel<"panelButton:">, this);
  return this;
}

PanelButtonVwCfg* PanelButtonVwCfg::linearUnitSystemPC(rt::Object* cell) {
  // Setting the same cell again only rereads its key; going on would register this configuration a
  // second time.
  if (cell == unitCell_) {
    if (cell) unitSystem(selection_key_of(cell));
    return this;
  }
  forgetUnitCell();
  unitCell_ = cell;
  if (cell) {
    cell->addDependent(this);
    // The key is read at once, since the cell reports only later changes. With a null cell the
    // last unit system stays in force.
    unitSystem(selection_key_of(cell));
  }
  return this;
}

// The flag tells let_go whether the cell was read from a file or bound by linearUnitSystemPC.
void PanelButtonVwCfg::forgetUnitCell() { rt::let_go(unitCell_, unitCellRead_, this); }

PanelButtonVwCfg* PanelButtonVwCfg::selectionText(const char* text, rt::Sel aspect) {
  // The text is stored before the change is announced, because the view reads it back during the
  // announcement. A null text becomes an empty one.
  selection_.assign(text ? text : "");
  changed(aspect);
  return this;
}

PanelButtonVwCfg* PanelButtonVwCfg::strs(const char* text) { return selectionText(text, rt::sel<"strs:">); }

PanelButtonVwCfg* PanelButtonVwCfg::assignSTR(const char* text) {
  return selectionText(text, rt::sel<"assignSTR:">);
}

PanelButtonVwCfg* PanelButtonVwCfg::unitSystem(int32_t system) {
  unitSystem_ = static_cast<int8_t>(system);
  changed(rt::sel<"unitSystem:">);
  return this;
}

PanelButtonVwCfg* PanelButtonVwCfg::layout(int32_t v) {
  layout_ = v;
  changed(rt::sel<"layout:">);
  return this;
}

const char* PanelButtonVwCfg::zoomSTR() {
  rt::Object* app = client();
  const sysInfo* si = sys_info_of(app);
  const float z = float_of(app, rt::sel<"nominalZoomMag">);
  char text[64];
  // Without system information or a frame grabber the answer is "None"; a zoom of 2.5 gives "2.50
  // X" and a zoom of 0 gives "Free". The returned pointer belongs to zoom_, which the next call
  // rewrites.
  if (!si || si->frameGrabberType == kGrabberNone)
    std::snprintf(text, sizeof text, "None");
  else if (z != 0.0f)
    std::snprintf(text, sizeof text, "%4.2f X", double(z));
  else
    std::snprintf(text, sizeof text, "Free");
  zoom_.assign(text);
  return zoom_.text();
}

const char* PanelButtonVwCfg::resSTR() {
  rt::Object* app = client();
  const float r = float_of(calibrator_, rt::sel<"resolution">);
  char text[96];
  if (r == 0.0f || float_of(app, rt::sel<"zoomMag">) == 0.0f || !sys_info_of(app)) {
    std::snprintf(text, sizeof text, "Undefined");
  } else {
    // The calibrator's resolution is taken as millimetres: 0.00254 shows as 0.10 in unit system 1
    // (mils) and as 2.54 in any other (micrometres).
    const int32_t unit = unitSystem_ == 1 ? kMils : kMicrometres;
    std::snprintf(text, sizeof text, "%4.2f %s", LnUnCvtr::classConvert(r, kMillimetres, unit), Units::abbrevSTR(unit));
  }
  resolution_.assign(text);
  return resolution_.text();
}

const char* PanelButtonVwCfg::fovSTR() {
  rt::Object* app = client();
  float x = 0, y = 0;
  // A non-null sysInfo implies a non-null application, so app needs no test of its own before
  // respondsTo.
  if (sys_info_of(app) && float_of(app, rt::sel<"zoomMag">) != 0.0f && app->respondsTo(rt::sel<"getFieldOfView">)) {
    if (rt::Object* fov = app->perform(rt::sel<"getFieldOfView">).obj()) {
      x = float_of(fov, rt::sel<"x">);
      y = float_of(fov, rt::sel<"y">);
      // The answered object is released here, after both numbers have been copied out of it.
      fov->free();
    }
  }
  char text[128];
  if (x != 0.0f || y != 0.0f) {
    const int32_t unit = unitSystem_ == 1 ? kMils : kMillimetres;
    const double cx = LnUnCvtr::classConvert(x, kMillimetres, unit);
    const double cy = LnUnCvtr::classConvert(y, kMillimetres, unit);
    const char* abbrev = Units::abbrevSTR(unit);
    // Each number gets its own decimals and a width of 4. A field of 12.7 by 5.08 millimetres
    // reads "12.7 x 5.08", and in mils " 500 x  200". A two-character abbreviation is followed by
    // one blank.
    std::snprintf(text, sizeof text, "%*.*f x %*.*f %s%s", 4, decimals_for(cx), cx, 4, decimals_for(cy), cy, abbrev,
                  std::strlen(abbrev) == 2 ? " " : "");
  } else {
    std::snprintf(text, sizeof text, "%s      ", "Undefined");
  }
  fieldOfView_.assign(text);
  return fieldOfView_.text();
}

// Without a calibrator a click does nothing.
PanelButtonVwCfg* PanelButtonVwCfg::performLeftButtonAction() {
  if (calibrator_ && calibrator_->respondsTo(rt::sel<"nextSelection">)) calibrator_->perform(rt::sel<"nextSelection">);
  return this;
}

// The zoom control takes the hardware's setting when the zoom is bound to the hardware.
PanelButtonVwCfg* PanelButtonVwCfg::performRightButtonDownAction() {
  rt::Object* app = client();
  if (!app || !app->respondsTo(rt::sel<"getImageZoomBinding">)) return this;
  if (app->perform(rt::sel<"getImageZoomBinding">).integer() == 2 &&
      app->respondsTo(rt::sel<"setImageZoomCtrlToMatchHardware">))
    app->perform(rt::sel<"setImageZoomCtrlToMatchHardware">);
  return this;
}

const rt::Class* PanelButtonVwCfg::viewClass() {
  for (const char* microscope : {"VexorCal", "VexorCal2"}) {
    const rt::Class* k = rt::class_named(microscope);
    if (k && calibrator_ && calibrator_->isKindOf(k)) return rt::class_named("VexorPanelButtonVw");
  }
  // The plain view has a single layout, so the stored one is reset. The field is written directly,
  // which sends no "layout:" change.
  layout_ = 0;
  return rt::class_named("PanelButtonVw");
}

void PanelButtonVwCfg::updateBecause(rt::Object* sender, rt::Sel aspect) {
  const bool fromApp = sender && sender == client();
  ItemVwCfg::updateBecause(sender, aspect);
  if (!sender) return;
  if (fromApp) {
    // Two of the application's changes are passed on to this configuration's dependents under the
    // same aspect; its others end here.
    if (aspect == rt::Sel(rt::sel<"newImageZoom">) || aspect == rt::Sel(rt::sel<"setCameraMode">)) changed(aspect);
    return;
  }
  if (sender == unitCell_ && aspect == rt::Sel(rt::sel<"changed">)) unitSystem(selection_key_of(sender));
}

Config* PanelButtonVwCfg::disengageClients() {
  ItemVwCfg::disengageClients();
  // Only the unit cell holds a registration of this configuration as dependent; calibrator_ stays
  // set until terminate.
  forgetUnitCell();
  return this;
}

// The bindings and the texts are not saved: the application window configuration binds them again
// after a load and the texts are made again when first asked for.
rt::Object* PanelButtonVwCfg::fileOutFor(rt::AsciiFiler* filer) {
  rt::Object* cal = calibrator_;
  rt::Object* cell = unitCell_;
  // The fields are emptied just for the base class's call and put back after it, so the
  // configuration in use goes on unchanged. Another field that must stay out of the file needs
  // both steps.
  rt::Str texts[4] = {std::move(selection_), std::move(zoom_), std::move(resolution_), std::move(fieldOfView_)};
  calibrator_ = nullptr;
  unitCell_ = nullptr;
  rt::Object* answer = ItemVwCfg::fileOutFor(filer);
  calibrator_ = cal;
  unitCell_ = cell;
  selection_ = std::move(texts[0]);
  zoom_ = std::move(texts[1]);
  resolution_ = std::move(texts[2]);
  fieldOfView_ = std::move(texts[3]);
  return answer;
}

rt::Object* PanelButtonVwCfg::awakeFrom(rt::AsciiFiler* filer) {
  // fileOutFor writes no cell, so one found here came with the file and is flagged for
  // forgetUnitCell.
  unitCellRead_ = unitCell_ != nullptr;
  return ItemVwCfg::awakeFrom(filer);
}

void PanelButtonVwCfg::terminate() {
  // Deregistering comes first, while this object is still whole; otherwise the cell would keep a
  // dependent that no longer exists. The calibrator is only forgotten, not freed.
  forgetUnitCell();
  calibrator_ = nullptr;
  ItemVwCfg::terminate();
}
