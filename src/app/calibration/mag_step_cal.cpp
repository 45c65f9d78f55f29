#include "app/calibration/mag_step_cal.h"

#include <cmath>
#include <cstdio>

#include "core/hooks.h"
#include "core/sys_info.h"
#include "core/text/string_util.h"
#include "files/syscal/syscal.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/events/event_queue.h"

namespace {
rt::Object* message(const std::string& text) { return rt::CharString::str(rt::CharString::staticClass(), text.c_str()); }
}  // namespace

uint32_t listed_magnifications(const sysInfo* si) {
  uint32_t n = 0;
  while (si && n < uint32_t(kSysMags) && si->nomMags[n] != 0) ++n;
  return n;
}

rt::Object* store_step_magnification(sysInfo* si, uint32_t step, double m) {
  const double before = si->sysMags[step];
  si->sysMags[step] = m;
  if (syscal_write_file(si->sysIndex, nullptr) == 0) return nullptr;
  si->sysMags[step] = before;
  return message(cal_text::kCannotWrite);
}

// ---- the panel

TS_CLASS(MagStepCalCntrlr, InterfCalCntrlr, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("masterModel:", masterModel), TS_OP("nSelections", nSelections),
         TS_OP("selectionIndex", selectionIndex), TS_OP("updateSelections", updateSelections),
         TS_OP("newSelectionIndex:", newSelectionIndex), TS_OP("updateResBox", updateResBox),
         TS_OP("userRequest", userRequest), TS_OP("userPushed:", userPushed), TS_OP("defaultMenu", defaultMenu),
         TS_OP("close", close));

MagStepCalCntrlr* MagStepCalCntrlr::newFrom(const rt::Class* cls, InterfVw* view) {
  auto* p = static_cast<MagStepCalCntrlr*>(InterfVwCntrlr::newFrom(cls, view));
  p->initStuff();
  p->nSelections_ = 0;
  p->nominalMag_ = p->magnification_ = 0;
  p->resolutionLabel_ = StringLayer::str(StringLayer::staticClass(), "");
  p->fringesButton_ = Button::str(Button::staticClass(), "Fringes");
  p->dataButton_ = Button::str(Button::staticClass(), "Data");
  return p->layOut();
}

MagStepCalCntrlr* MagStepCalCntrlr::layOut() {
  const struct {
    Button* b;
    rt::Sel action;
  } buttons[] = {{fringesButton_, rt::sel<"getIntensityData">}, {dataButton_, rt::sel<"getPhaseData">}};
  int16_t x = int16_t(left() + 5);
  const int16_t y = int16_t(top() + 5);
  for (const auto& row : buttons) {
    row.b->borderWidth(2);
    row.b->client(this)->leftButtonAction(row.action);
    addFrontLayer(row.b);
    row.b->outsideExtent(pt_make(82, 32));
    row.b->outsideOrigin(pt_make(x, y));
    x = int16_t(row.b->outsideLeft() + row.b->outsideWidth() + 2);
  }
  resolutionLabel_->borderWidth(2);
  addFrontLayer(resolutionLabel_);
  resolutionLabel_->outsideExtent(pt_make(300, 32));
  resolutionLabel_->outsideOrigin(pt_make(int16_t(dataButton_->outsideLeft() + dataButton_->outsideWidth() + 10), y));
  extent(pt_make(int16_t(resolutionLabel_->outsideLeft() + resolutionLabel_->outsideWidth() + 5 - left()),
                 int16_t(resolutionLabel_->outsideTop() + resolutionLabel_->outsideHeight() + 5 - top())));
  sourceButton_ = fringesButton_;
  sourceButton_->pushIn();
  return this;
}

MagStepCalCntrlr* MagStepCalCntrlr::masterModel(rt::Object* app) {
  if (!app || app == this) {
    tb_printf("%s masterModel: invalid obj\n", isA()->name());
    return this;
  }
  masterModel_ = app;
  return updateSelections();
}

float MagStepCalCntrlr::resolution() {
  if (!(magnification_ > 0) || !view()) return 0;
  return view()->getCameraInfo().pixelSize / magnification_;
}

std::string MagStepCalCntrlr::selectionSTR() { return nominalMag_ != 0 ? stepLabel(nominalMag_) : std::string(14, ' '); }

std::string MagStepCalCntrlr::stepLabel(double) { return ""; }

MagStepCalCntrlr* MagStepCalCntrlr::updateSelections() {
  // Read afresh: nothing of another record or of a step the hardware may have left is kept.
  nSelections_ = 0;
  selectionIndex_ = 0;
  nominalMag_ = magnification_ = 0;
  if (!masterModel_) {
    tb_printf("%s updateSelections: masterModel = nil\n", isA()->name());
    return this;
  }
  InterfCal* c = calibrator();
  if (!c || c->instrumentId() == -1) {
    sysInfo_ = nullptr;
    nSelections_ = stepsWithoutInstrument();
    return nSelections_ > 0 ? newSelectionIndex(0) : this;
  }
  sysInfo_ = masterModel_->respondsTo(rt::sel<"sysInfoPtr">)
                 ? static_cast<sysInfo*>(masterModel_->perform(rt::sel<"sysInfoPtr">).ptr())
                 : nullptr;
  if (!sysInfo_) {
    tb_printf("%s updateSelections: sysInfoPtr = NULL\n", isA()->name());
    return this;
  }
  nSelections_ = listed_magnifications(sysInfo_);
  if (nSelections_ == 0) {
    tb_printf("%s -|%s| no nominal magnifications in sysInfo\n", isA()->name(), "updateSelections");
    return this;
  }
  int32_t at = -1;
  uint32_t pick = 0;
  const int err = readStep(&at);
  if (err != 0 && err != kNotRead) {
    tb_printf("%s failed\n", stepReader());
  } else if (err == 0 && (at < 0 || uint32_t(at) >= nSelections_)) {
    tb_printf("%s returned %d\n", stepReader(), at);
  } else if (err == 0) {
    pick = uint32_t(at);
  }
  return newSelectionIndex(pick);
}

MagStepCalCntrlr* MagStepCalCntrlr::newSelectionIndex(uint32_t i) {
  if (nSelections_ == 0) return this;
  if (i >= nSelections_) {
    tb_printf("%s newSelectionIndex: invalid ndx = %u\n", isA()->name(), i);
    return this;
  }
  if (sysInfo_) {
    // A step the hardware did not reach is not taken: its calibration would be stored under a
    // magnification the instrument is not at.
    if (driveStep(selectionIndex_, i) != 0) {
      tb_printf("newSelectionIndex: %s failed\n", stepDriver());
    } else {
      selectionIndex_ = i;
      nominalMag_ = float(sysInfo_->nomMags[i]);
      // A step not calibrated answers no resolution rather than another step's.
      magnification_ = sysInfo_->sysMags[i] > 0 ? float(sysInfo_->sysMags[i]) : 0.0f;
      stepSelected();
    }
  } else {
    selectionIndex_ = i;
    nominalMag_ = float(i + 1);
  }
  updateResBox();
  if (InterfCal* c = calibrator()) c->showSelection();
  return this;
}

InterfCalCntrlr* MagStepCalCntrlr::nextSelection() {
  if (nSelections_ == 0) return this;
  return newSelectionIndex(selectionIndex_ + 1 >= nSelections_ ? 0 : selectionIndex_ + 1);
}

InterfCalCntrlr* MagStepCalCntrlr::previousSelection() {
  if (nSelections_ == 0) return this;
  return newSelectionIndex(selectionIndex_ == 0 || selectionIndex_ >= nSelections_ ? nSelections_ - 1
                                                                                   : selectionIndex_ - 1);
}

MagStepCalCntrlr* MagStepCalCntrlr::selectSysObjSTR(const char* label) {
  if (!sysInfo_ || !label) return this;
  for (uint32_t i = 0; i < nSelections_; ++i) {
    if (strxcmp(stepLabel(sysInfo_->nomMags[i]).c_str(), label) != 0) continue;
    if (i != selectionIndex_) newSelectionIndex(i);
    break;
  }
  return this;
}

rt::Object* MagStepCalCntrlr::magnificationSet(float m) {
  // Scripts reach this directly: their wrong values are refused with the reason, and nothing
  // changes.
  if (!(m > 0) || std::isinf(m)) return message(strprintf("invalid mag = %g", double(m)));
  if (nSelections_ == 0) return message("nSel = 0");
  if (selectionIndex_ >= nSelections_) return message(strprintf("invalid curSel = %u", selectionIndex_));
  if (!sysInfo_) return nullptr;
  if (rt::Object* failed = store_step_magnification(sysInfo_, selectionIndex_, m)) return failed;
  magnification_ = m;
  updateResBox();
  return nullptr;
}

rt::Object* MagStepCalCntrlr::resolutionSet(float r) {
  if (!(r > 0) || std::isinf(r)) return message(strprintf("invalid res = %g", double(r)));
  if (!view()) return message("cameraInfo = NULL");
  return magnificationSet(view()->getCameraInfo().pixelSize / r);
}

int32_t MagStepCalCntrlr::doCalibration() {
  if (!okToCal()) return 0;
  // The value in the editor counts, Escape or not.
  return calibrateByLine(0, false, nullptr);
}

int32_t MagStepCalCntrlr::getCalibration() {
  if (!okToCal()) return 0;
  return calibrateByTypedResolution(false);
}

MagStepCalCntrlr* MagStepCalCntrlr::updateResBox() {
  const float r = resolution();
  const std::string text = r == 0 ? "Resolution: undefined" : "Resolution: " + resToDisplaySTR(r);
  if (resolutionLabel_) {
    resolutionLabel_->assignSTR(text.c_str());
    resolutionLabel_->outsideExtent(pt_make(300, 32));
  }
  return this;
}

std::string MagStepCalCntrlr::readoutText() const {
  return resolutionLabel_ && resolutionLabel_->str() ? resolutionLabel_->str() : "";
}

int32_t MagStepCalCntrlr::userRequest() {
  if (sourceButton_ && sourceButton_ == dataButton_) return 1;
  if (sourceButton_ && sourceButton_ == fringesButton_) return 2;
  return 0;
}

InterfVwCntrlr* MagStepCalCntrlr::userPushed(rt::Object* b) {
  if (!b || !b->is<Button>()) return this;
  auto* button = static_cast<Button*>(b);
  const rt::Sel a = button->action();
  if (a == rt::Sel()) {
    tb_printf("%s userPushed: invalid action\n", isA()->name());
    return this;
  }
  if (a == rt::Sel(rt::sel<"ignore">)) return this;
  if (sourceButton_) sourceButton_->popOut();
  sourceButton_ = button;
  button->pushIn();
  EventQ::waitNoButton();
  if (view() && view()->respondsTo(a)) view()->perform(a);
  return this;
}

Menu1* MagStepCalCntrlr::defaultMenu() {
  return InterfVw::menuFor(this, "Lateral Calibrator", {{"Move", rt::sel<"moveFromUser">},
                                                        {"Close", rt::sel<"close">},
                                                        {"To Front", rt::sel<"toFront">},
                                                        {"To Back", rt::sel<"toBack">}});
}

int MagStepCalCntrlr::rightButtonDown() {
  Menu1* menu = defaultMenu();
  PersisMenu* popUp = PopUpMenu::createInterfaceForButton(PopUpMenu::staticClass(), menu, 2);
  if (popUp && popUp->is<PopUpMenu>()) static_cast<PopUpMenu*>(popUp)->openAtObject(EventQ::origin(), this);
  if (popUp) popUp->free();
  menu->free();
  return 1;
}

MagStepCalCntrlr* MagStepCalCntrlr::close() {
  closeView();
  return this;
}

void MagStepCalCntrlr::terminate() {
  // The buttons and the read-out are the panel's front layers and go with it.
  fringesButton_ = dataButton_ = sourceButton_ = nullptr;
  resolutionLabel_ = nullptr;
  InterfCalCntrlr::terminate();
}

// ---- the calibrator

TS_CLASS(MagStepCal, InterfCal, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("instrumentId:", instrumentIdSteps), TS_OP("controls", controls));

MagStepCal* MagStepCal::newFrom(const rt::Class* cls, rt::Object* app) {
  auto* c = static_cast<MagStepCal*>(InterfCal::newFrom(cls, app));
  if (MagStepCalCntrlr* p = c->stepPanel()) p->masterModel(app);
  return c;
}

MagStepCalCntrlr* MagStepCal::stepPanel() const {
  return cntrlr() && cntrlr()->is<MagStepCalCntrlr>() ? static_cast<MagStepCalCntrlr*>(cntrlr()) : nullptr;
}

MagStepCal* MagStepCal::instrumentIdSteps(int32_t id) {
  instrumentId(id);
  if (MagStepCalCntrlr* p = stepPanel()) p->updateSelections();
  return this;
}
