#include "app/masks/mask_ed_cntrlr.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "app/masks/mask_editor.h"
#include "masks/figure.h"
#include "runtime/ord_cltn.h"
#include "core/key_codes.h"
#include "core/text/number_format.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "results/unit_converters/units.h"
#include "runtime/ask.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/dialogs/confirmer.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/disp_object.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_event.h"
#include "units/no_value.h"

TS_CLASS(MaskEdCntrlr, InterfVwCntrlr, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("theBasicMode", theBasicMode), TS_OP("setBasicMode:", setBasicMode),
         TS_OP("findFiducialCenter", findFiducialCenter), TS_OP("reset", reset), TS_OP("updateButtons", updateButtons),
         TS_OP("close", close), TS_OP("updateWorkspace", updateWorkspace), TS_OP("setUsageInfo", setUsageInfo),
         TS_OP("defineIt", defineIt), TS_OP("showIt", showIt), TS_OP("undefIt", undefIt),
         TS_OP("toggleMasksBackground", toggleMasksBackground),
         TS_OP("toggleMasksAutoInclExcl", toggleMasksAutoInclExcl), TS_OP("toggleFidsCentroid", toggleFidsCentroid),
         TS_OP("selectNextFidsGroup", selectNextFidsGroup), TS_OP("fillSelectedFigures", fillSelectedFigures),
         TS_OP("unfillSelectedFigures", unfillSelectedFigures), TS_OP("deleteSelectedFigures", deleteSelectedFigures),
         TS_OP("doClear", doClear), TS_OP("doIoBoxOp", doIoBoxOp), TS_OP("switchBasicMode", switchBasicMode),
         TS_OP("closeEditor", closeEditor), TS_OP("setupIoBoxes", setupIoBoxes), TS_OP("updateIoBoxes", updateIoBoxes),
         TS_OP("controlPanelFor:", controlPanelFor));

namespace {

constexpr const char* kBlank10 = "          ";
constexpr const char* kBlank6 = "      ";
constexpr int32_t kDegrees = 33, kRadians = 36, kPixels = 101, kTab = 9;

enum class Colour { kNone, kWhite, kYellow, kOrange, kCyan, kGreen };

SolidColor* colourOf(Colour c) {
  switch (c) {
    case Colour::kWhite: return stdWhite;
    case Colour::kYellow: return stdYellow;
    case Colour::kOrange: return stdOrange;
    case Colour::kCyan: return stdCyan;
    case Colour::kGreen: return stdGreen;
    case Colour::kNone: break;
  }
  return nullptr;
}

// One grid button in masks mode: label (the second for two-state buttons), text colour, group,
// left-button action and control action.
struct GridSpec {
  const char* label;
  const char* label2;
  Colour colour;
  int32_t group;
  const char* left;
  const char* control;
};

// By grid index (6 x column + row).
const GridSpec kGridSpecs[MaskEdCntrlr::kGrid] = {
    {"Circle", nullptr, Colour::kWhite, 1, "updateWorkspace", "circleFromUser"},
    {"Ellipse", nullptr, Colour::kWhite, 1, "updateWorkspace", "ellipseFromUser"},
    {"Polygon", nullptr, Colour::kWhite, 1, "updateWorkspace", "polyIrregFromUser"},
    {"", nullptr, Colour::kWhite, 1, "ignore", "ignore"},
    {"", nullptr, Colour::kWhite, 0, "ignore", "ignore"},
    {"Acq", nullptr, Colour::kGreen, 7, "setUsageInfo", "ignore"},
    {"Square", nullptr, Colour::kWhite, 1, "updateWorkspace", "squareFromUser"},
    {"Rectangle", nullptr, Colour::kWhite, 1, "updateWorkspace", "rectangleFromUser"},
    {"Curve", nullptr, Colour::kWhite, 1, "updateWorkspace", "curveFromUser"},
    {"", nullptr, Colour::kWhite, 1, "ignore", "ignore"},
    {"", nullptr, Colour::kWhite, 0, "ignore", "ignore"},
    {"Test", nullptr, Colour::kGreen, 7, "setUsageInfo", "ignore"},
    {"Move", nullptr, Colour::kYellow, 3, "updateWorkspace", "moveFiguresFromUser"},
    {"Copy", nullptr, Colour::kYellow, 3, "updateWorkspace", "copyFiguresFromUser"},
    {"Resize", nullptr, Colour::kYellow, 3, "updateWorkspace", "resizeFiguresFromUser"},
    {"Adjust", nullptr, Colour::kYellow, 3, "updateWorkspace", "adjustFiguresFromUser"},
    {"Rotate", nullptr, Colour::kYellow, 3, "updateWorkspace", "rotateFiguresFromUser"},
    {"Ref", nullptr, Colour::kGreen, 7, "setUsageInfo", "ignore"},
    {"Fill", nullptr, Colour::kOrange, 5, "fillSelectedFigures", "ignore"},
    {"Unfill", nullptr, Colour::kOrange, 5, "unfillSelectedFigures", "ignore"},
    {"Delete", nullptr, Colour::kOrange, 6, "deleteSelectedFigures", "ignore"},
    {"", nullptr, Colour::kNone, 0, "ignore", "ignore"},
    {"", nullptr, Colour::kWhite, 0, "ignore", "ignore"},
    {"Define", nullptr, Colour::kGreen, 8, "defineIt", "ignore"},
    {"Pick", nullptr, Colour::kCyan, 2, "updateWorkspace", "selectFiguresFromUser"},
    {"Pick All", nullptr, Colour::kCyan, 2, "updateWorkspace", "ignore"},
    {"Pick Next", nullptr, Colour::kCyan, 2, "updateWorkspace", "ignore"},
    {"BG Incl", "BG Excl", Colour::kCyan, 0, "toggleMasksBackground", "ignore"},
    {"Auto Incl", "Auto Excl", Colour::kCyan, 0, "toggleMasksAutoInclExcl", "ignore"},
    {"Show", nullptr, Colour::kGreen, 8, "showIt", "ignore"},
    {"Fringes", nullptr, Colour::kWhite, 4, "fringesButtonPushed", "ignore"},
    {"Data", nullptr, Colour::kWhite, 4, "dataButtonPushed", "ignore"},
    {"Load", nullptr, Colour::kWhite, 8, "loadMasks", "ignore"},
    {"Save", nullptr, Colour::kWhite, 8, "saveMasks", "ignore"},
    {"Close", nullptr, Colour::kWhite, 8, "closeEditor", "ignore"},
    {"Undef", nullptr, Colour::kGreen, 8, "undefIt", "ignore"},
};

rt::Sel named(const char* op) { return rt::intern(op); }

bool isIgnore(rt::Sel s) { return !s || s == rt::Sel(rt::sel<"ignore">); }

// A button given back its masks-mode label and left action.
void restore(Button* b, const GridSpec& g) {
  b->strs(g.label);
  b->leftButtonAction(named(g.left));
}

int16_t buttonHeight() { return startupSettings.touchScreen ? 38 : 24; }

}  // namespace

void MaskEdCntrlr::blank(Button* b) {
  b->strs("");
  b->leftButtonAction(rt::sel<"ignore">)->middleButtonAction(rt::sel<"ignore">)->rightButtonAction(rt::sel<"ignore">);
}

MaskEdCntrlr* MaskEdCntrlr::newFrom(const rt::Class* cls, InterfVw* view) {
  auto* p = static_cast<MaskEdCntrlr*>(InterfVwCntrlr::newFrom(cls, view));
  p->angleUnitSystemPC_ =
      view ? rt::ask_obj(view->client(), rt::sel<"masterAngleUnitSystemPC">) : nullptr;
  if (p->angleUnitSystemPC_) p->angleUnitSystemPC_->addDependent(p);
  p->createObjects();
  p->initPanel();
  p->setupForBasicMode();
  p->placeObjects();
  p->initButtons();
  p->upperBox_->addDependent(p);
  p->lowerBox_->addDependent(p);
  return p;
}

MaskEditor* MaskEdCntrlr::editor() const {
  return view() && view()->is<MaskEditor>() ? static_cast<MaskEditor*>(view()) : nullptr;
}

// ---- creation

MaskEdCntrlr* MaskEdCntrlr::createObjects() {
  for (LabelValueLabel** box : {&upperBox_, &lowerBox_}) {
    NumEdit* e = NumEdit::create(NumEdit::staticClass());
    e->maxValueSize(9);
    e->noEntryOK(1);
    *box = LabelValueLabel::createInterfaceForLabel1Label2(e, kBlank10, kBlank6);
  }
  clearButton_ = Button::str(Button::staticClass(), " Clear ");
  applyButton_ = Button::str(Button::staticClass(), " Apply ");
  modeButton_ = Button::str(Button::staticClass(), " Masks ");
  for (Button*& b : grid_) b = Button::str(Button::staticClass(), "");
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::initPanel() {
  InterfVwCntrlr::initStuff();
  basicMode_ = 0, boxMode_ = 0, fidsCentroid_ = 1, boxEditArmed_ = 1;
  defineAction_ = showAction_ = undefAction_ = rt::Sel{};
  for (LabelValueLabel* box : {upperBox_, lowerBox_}) {
    box->disableEditing();
    box->borderWidth(2);
  }
  const int16_t h = buttonHeight();
  const struct {
    Button* b;
    int16_t w;
    const char* action;
  } side[] = {{clearButton_, 72, "doClear"}, {applyButton_, 72, "doIoBoxOp"}, {modeButton_, 112, "switchBasicMode"}};
  for (const auto& s : side) {
    s.b->borderWidth(2);
    s.b->client(this);
    s.b->outsideExtent(pt_make(s.w, h));
  }
  for (int i = 0; i < kGrid; ++i) {
    Button* b = grid_[size_t(i)];
    const GridSpec& g = kGridSpecs[i];
    b->client(this);
    b->borderWidth(2);
    b->outsideExtent(pt_make(96, h));
    if (g.label2) {
      b->toggleButton(1);
      b->str1(g.label)->str2(g.label2);
    } else {
      b->strs(g.label);
    }
    if (SolidColor* c = colourOf(g.colour)) b->color(c);
    b->group(g.group);
    b->leftButtonAction(named(g.left))->controlAction(named(g.control));
    b->middleButtonAction(rt::sel<"ignore">)->rightButtonAction(rt::sel<"ignore">);
  }
  // Show acts on the press: the mask shows while the button is held.
  slot(kShow)->waitWhileMouseButtonDown(0);
  // Close closes with any mouse button.
  slot(kClose)->middleButtonAction(rt::sel<"closeEditor">)->rightButtonAction(rt::sel<"closeEditor">);
  for (const auto& s : side) {
    s.b->leftButtonAction(named(s.action))->controlAction(rt::sel<"ignore">);
    s.b->middleButtonAction(rt::sel<"ignore">)->rightButtonAction(rt::sel<"ignore">);
    s.b->group(0);
  }
  displayButton_ = slot(kFringes);
  clearApplyPending();
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::placeObjects() {
  for (Layer* l : {static_cast<Layer*>(upperBox_), static_cast<Layer*>(lowerBox_), static_cast<Layer*>(clearButton_),
                   static_cast<Layer*>(applyButton_), static_cast<Layer*>(modeButton_)})
    addFrontLayer(l);
  upperBox_->outsideOrigin(pt_make(left(), top()));
  lowerBox_->outsideOrigin(pt_make(left(), int16_t(upperBox_->outsideTop() + upperBox_->outsideHeight() + 1)));
  const int16_t seam = int16_t(upperBox_->outsideTop() + upperBox_->outsideHeight());
  for (Button* b : {clearButton_, applyButton_, modeButton_})
    b->outsideOrigin(pt_make(left(), int16_t(seam - b->outsideHeight() / 2)));
  const int16_t gridTop = int16_t(lowerBox_->outsideTop() + lowerBox_->outsideHeight() + 2);
  int16_t x = left();
  for (int c = 0; c < 6; ++c) {
    int16_t y = gridTop;
    for (int r = 0; r < 6; ++r) {
      Button* b = grid_[size_t(6 * c + r)];
      addFrontLayer(b);
      b->outsideOrigin(pt_make(x, y));
      y = int16_t(y + b->outsideHeight());
    }
    Button* lastOfColumn = grid_[size_t(6 * c + 5)];
    x = int16_t(lastOfColumn->outsideLeft() + lastOfColumn->outsideWidth());
  }
  Button* last = grid_[kGrid - 1];
  extent(pt_make(int16_t(last->outsideLeft() + last->outsideWidth() - left()),
                 int16_t(last->outsideTop() + last->outsideHeight() - top())));
  upperBox_->outsideOrigin(
      pt_make(int16_t(left() + (width() - upperBox_->outsideWidth()) / 2), upperBox_->outsideTop()));
  lowerBox_->outsideOrigin(pt_make(upperBox_->outsideLeft(), lowerBox_->outsideTop()));
  applyButton_->outsideOrigin(
      pt_make(int16_t(upperBox_->outsideLeft() - 2 - applyButton_->outsideWidth()), applyButton_->outsideTop()));
  clearButton_->outsideOrigin(
      pt_make(int16_t(applyButton_->outsideLeft() - 2 - clearButton_->outsideWidth()), clearButton_->outsideTop()));
  modeButton_->outsideOrigin(
      pt_make(int16_t(upperBox_->outsideLeft() + upperBox_->outsideWidth() + 2), modeButton_->outsideTop()));
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::initButtons() {
  shapeButton_ = operationButton_ = currentButton_ = controlButton_ = nullptr;
  for (Button* b : grid_) b->popOut()->unhighlight();
  displayButton_->pushIn();
  if (MaskEditor* e = editor()) e->clearSelectionList();
  initButtonsForBasicMode();
  return updateButtons();
}

bool MaskEdCntrlr::isOneOf(Button* b, std::initializer_list<Slot> slots) const {
  for (Slot s : slots)
    if (b && b == slot(s)) return true;
  return false;
}

// ---- basic mode

MaskEdCntrlr* MaskEdCntrlr::setupForBasicMode() {
  if (basicMode_ == 0) return setupForBasicModeMasks();
  if (basicMode_ == 1) return setupForBasicModeFiducials();
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::setupForBasicModeMasks() {
  // Every button another mode may have blanked or relabelled.
  for (Slot s : {kCircle, kEllipse, kPolygon, kSquare, kRectangle, kCopy, kRotate, kFill, kUnfill, kAcq, kTest, kRef,
                 kDefine, kShow, kUndef})
    restore(slot(s), kGridSpecs[s]);
  restore(slot(kCurve), kGridSpecs[kCurve]);
  slot(kCurve)->controlAction(rt::sel<"curveFromUser">);
  slot(kBg)->str1("BG Incl")->str2("BG Excl")->leftButtonAction(rt::sel<"toggleMasksBackground">);
  slot(kAuto)->str1("Auto Incl")->str2("Auto Excl")->leftButtonAction(rt::sel<"toggleMasksAutoInclExcl">);
  slot(kLoad)->leftButtonAction(rt::sel<"loadMasks">);
  slot(kSave)->leftButtonAction(rt::sel<"saveMasks">);
  modeButton_->strs(" Masks ");
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::setupForBasicModeFiducials() {
  for (Slot s : {kRotate, kFill, kUnfill, kAcq, kTest, kRef, kDefine, kShow, kUndef}) blank(slot(s));
  slot(kCurve)->strs("Cross");
  slot(kCurve)->controlAction(rt::sel<"crossFromUser">);
  slot(kBg)->str1("DCntr On")->str2("DCntr Off")->leftButtonAction(rt::sel<"toggleFidsCentroid">);
  slot(kAuto)->leftButtonAction(rt::sel<"selectNextFidsGroup">);
  slot(kLoad)->leftButtonAction(rt::sel<"loadFiducials">);
  slot(kSave)->leftButtonAction(rt::sel<"saveFiducials">);
  modeButton_->strs(" Fiducials ");
  return updateFidsGroupButton();
}

MaskEdCntrlr* MaskEdCntrlr::initButtonsForBasicMode() {
  if (basicMode_ == 0) return initButtonsForBasicModeMasks();
  if (basicMode_ == 1) return initButtonsForBasicModeFiducials();
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::initButtonsForBasicModeMasks() {
  usageButton_ = slot(kAcq);
  setUsageInfo();
  slot(kAcq)->pushIn();
  MaskEditor* e = editor();
  if (e && e->acqMaskDefined()) slot(kAcq)->highlight();
  if (e && e->tstMaskDefined()) slot(kTest)->highlight();
  if (e && e->refMaskDefined()) slot(kRef)->highlight();
  // The label shows the state: "BG Incl" while the background is included.
  if (e && slot(kBg)->toggled() == e->bgIncluded()) slot(kBg)->toggle();
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::initButtonsForBasicModeFiducials() {
  usageButton_ = nullptr;
  if (slot(kBg)->toggled() == fidsCentroid_) slot(kBg)->toggle();
  return updateFidsGroupButton();
}

MaskEdCntrlr* MaskEdCntrlr::updateFidsGroupButton() {
  if (basicMode_ != 1) return this;
  const std::string name = editor() ? editor()->getFidsGroupNameSTR() : "";
  slot(kAuto)->str1(name.c_str())->str2(name.c_str());
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::switchBasicMode() { return setBasicMode(basicMode_ == 0 ? 1 : 0); }

MaskEdCntrlr* MaskEdCntrlr::setBasicMode(int32_t mode) {
  if (mode == basicMode_) return this;
  basicMode_ = mode;
  initButtons();
  setupForBasicMode();
  if (MaskEditor* e = editor()) e->setBasicMode();
  return this;
}

// ---- what the editor and the view ask

int32_t MaskEdCntrlr::findFiducialCenter() const { return displayButton_ == slot(kData) && fidsCentroid_ == 1; }

int32_t MaskEdCntrlr::userRequest() {
  if (displayButton_ == slot(kData)) return 1;
  if (displayButton_ == slot(kFringes)) return 2;
  return 0;
}

InterfVwCntrlr* MaskEdCntrlr::control() {
  if (!controlButton_) return this;
  const rt::Sel op = controlButton_->controlAction();
  if (isIgnore(op)) return this;
  if (MaskEditor* e = editor(); e && e->respondsTo(op)) e->perform(op);
  updateButtons();
  updateIoBoxes();
  return this;
}

InterfVwCntrlr* MaskEdCntrlr::newData() {
  updateIoBoxes();
  if (MaskEditor* e = editor()) e->updateView();
  return this;
}

InterfVwCntrlr* MaskEdCntrlr::getContext() {
  InterfVwCntrlr::getContext();
  updatePanelUnits();
  updateIoBoxes();
  if (MaskEditor* e = editor()) e->updateLiveModeButton();
  return this;
}

void MaskEdCntrlr::updateBecause(rt::Object* sender, rt::Sel aspect) {
  InterfVwCntrlr::updateBecause(sender, aspect);
  if (!sender) return;
  if (sender == lateralUnitSystemPC()) {
    updateIoBoxes();
  } else if (sender == angleUnitSystemPC_) {
    updatePanelUnits();
    updateIoBoxes();
  } else if (sender == upperBox_ || sender == lowerBox_) {
    // A value the user typed waits for Apply; the panel's own writes light nothing.
    if (boxEditArmed_ && !is_no_value(static_cast<LabelValueLabel*>(sender)->valueAsDouble())) setApplyPending();
  }
}

// ---- pushes

InterfVwCntrlr* MaskEdCntrlr::userPushed(rt::Object* o) {
  if (!o || !o->is<Button>()) return this;
  auto* b = static_cast<Button*>(o);
  if (b->mouseButtonPushed() != 1) {
    if (b == slot(kClose)) return closeEditor();
    b->popOut();
    return this;
  }
  const rt::Sel act = b->action();
  if (isIgnore(act)) return this;
  MaskEditor* e = editor();
  auto perform = [this, act] {
    if (respondsTo(act)) this->perform(act);
  };
  switch (b->group()) {
    case 0:
      if (b != clearButton_ && b != applyButton_ && b != modeButton_) currentButton_ = b;
      if (b->latchButton()) {
        b->switchLatchState();
        perform();
      } else if (b->toggleButton()) {
        b->toggle();
        perform();
      } else {
        b->pushIn();
        perform();
        b->popOut();
      }
      break;
    case 1:
      for (Button* x : {shapeButton_, operationButton_, slot(kPick)})
        if (x) x->popOut();
      shapeButton_ = currentButton_ = controlButton_ = b;
      operationButton_ = nullptr;
      b->pushIn();
      perform();
      break;
    case 2:
      if (b == slot(kPick)) {
        for (Button* x : {shapeButton_, operationButton_})
          if (x) x->popOut();
        shapeButton_ = operationButton_ = nullptr;
        if (e) e->clearSelectionList();
        currentButton_ = controlButton_ = b;
        b->pushIn();
      } else {
        if (e) b == slot(kPickNext) ? e->selectNextFigure() : e->selectAllFigures();
        b->popOut();
      }
      perform();
      break;
    case 3:
      for (Button* x : {shapeButton_, operationButton_, slot(kPick)})
        if (x) x->popOut();
      shapeButton_ = nullptr;
      operationButton_ = currentButton_ = controlButton_ = b;
      b->pushIn();
      perform();
      break;
    case 4:
      if (displayButton_) displayButton_->popOut();
      displayButton_ = b;
      b->pushIn();
      if (e && e->respondsTo(act)) e->perform(act);
      break;
    case 5:
    case 6:
      perform();
      b->popOut();
      break;
    case 7:
      if (usageButton_) usageButton_->popOut();
      usageButton_ = b;
      b->pushIn();
      perform();
      break;
    case 8:
      if (isOneOf(b, {kLoad, kSave})) {
        if (e && e->respondsTo(act)) e->perform(act);
      } else {
        perform();
      }
      // Close may have taken the panel with the window.
      if (act == rt::Sel(rt::sel<"closeEditor">)) return this;
      b->popOut();
      break;
    default: break;
  }
  updateButtons();
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::updateButtons() {
  MaskEditor* e = editor();
  const int32_t n = e ? e->numFiguresAvailable() : 0, s = e ? e->numFiguresSelected() : 0;
  Button *pick = slot(kPick), *all = slot(kPickAll);
  if (n == 0) {
    pick->popOut()->unhighlight();
    pick->deactivate();
    all->unhighlight();
    all->deactivate();
  } else {
    pick->activate();
    all->activate();
    if (s == 0) {
      pick->unhighlight();
      all->unhighlight();
    } else if (s == 1 || s < n) {
      pick->highlight();
      all->unhighlight();
    } else {
      pick->unhighlight();
      all->highlight();
    }
  }
  if (s == 1 && n > 1)
    slot(kPickNext)->activate();
  else
    slot(kPickNext)->deactivate();
  for (Slot k : {kFill, kUnfill, kDelete}) s > 0 ? slot(k)->activate() : slot(k)->deactivate();
  for (Button* b : grid_) {
    if (b->group() != 3) continue;
    if (s > 0) {
      b->activate();
    } else {
      b->deactivate();
      b->popOut();
    }
  }
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::reset() {
  // The boxes' mode goes back to nothing with the buttons, so that a later refresh of the boxes
  // (new data, a new context) does not bring back the boxes of a tool no longer chosen.
  boxMode_ = 0;
  disableIoBoxes();
  return initButtons();
}

MaskEdCntrlr* MaskEdCntrlr::close() { return this; }

MaskEdCntrlr* MaskEdCntrlr::closeEditor() {
  if (MaskEditor* e = editor()) e->close();
  return this;
}

// ---- masks

MaskEdCntrlr* MaskEdCntrlr::setUsageInfo() {
  MaskEditor* e = editor();
  // Outside masks mode Test and Ref only choose; there is no mask to define.
  if (basicMode_ != 0 || !e || !usageButton_) return this;
  int32_t defined = 0;
  if (usageButton_ == slot(kAcq)) {
    defineAction_ = rt::sel<"defineAcqMask">, showAction_ = rt::sel<"showAcqMask">, undefAction_ = rt::sel<"undefAcqMask">;
    defined = e->acqMaskDefined();
  } else if (usageButton_ == slot(kTest)) {
    defineAction_ = rt::sel<"defineTstMask">, showAction_ = rt::sel<"showTstMask">, undefAction_ = rt::sel<"undefTstMask">;
    defined = e->tstMaskDefined();
  } else if (usageButton_ == slot(kRef)) {
    defineAction_ = rt::sel<"defineRefMask">, showAction_ = rt::sel<"showRefMask">, undefAction_ = rt::sel<"undefRefMask">;
    defined = e->refMaskDefined();
  } else {
    return this;
  }
  for (Slot k : {kShow, kUndef}) defined ? slot(k)->activate() : slot(k)->deactivate();
  return this;
}

namespace {
// True when the figures drawn leave every point of the field in the mask: the background is
// included and no figure is an outlined (excluding) one.
bool maskIsWholeField(MaskEditor* e) {
  if (!e->bgIncluded()) return false;
  rt::OrdCltn* list = e->figures();
  for (uint32_t i = 0; list && i < list->size(); ++i)
    if (auto* f = static_cast<Figure*>(list->at(int(i))); f && !f->isFilled()) return false;
  return true;
}
}  // namespace

MaskEdCntrlr* MaskEdCntrlr::defineIt() {
  MaskEditor* e = editor();
  if (!defineAction_ || !e) return this;
  e->perform(defineAction_);
  if (usageButton_) usageButton_->highlight();
  // A mask that takes in the whole field measures as no mask would: the user is told, with the
  // two ways to make the figures count.
  if (maskIsWholeField(e) && interactiveMode && dialog_services.confirmError)
    dialog_services.confirmError(
        " With \"BG Incl\" this mask holds every point: the figures change nothing. \n"
        " Push \"BG Excl\" to measure inside them, or \"Unfill\" them to leave them out. ");
  return setUsageInfo();
}

MaskEdCntrlr* MaskEdCntrlr::showIt() {
  MaskEditor* e = editor();
  if (!showAction_ || !e) return this;
  e->perform(showAction_);
  // Shown while the left button is held: the queue is read (blocking) until it comes up.
  while (gp_currentEvent.left_down) {
    if (EventQ::readEvent() == kEvTimeout && !gp_currentEvent.left_down) break;
  }
  e->updateView();
  e->updateVideoMonitor();
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::undefIt() {
  MaskEditor* e = editor();
  if (!undefAction_ || !e) return this;
  e->perform(undefAction_);
  if (usageButton_) usageButton_->unhighlight();
  return setUsageInfo();
}

MaskEdCntrlr* MaskEdCntrlr::toggleMasksBackground() {
  if (MaskEditor* e = editor()) e->toggleBG();
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::toggleMasksAutoInclExcl() {
  if (MaskEditor* e = editor()) e->toggleAutoInclude();
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::toggleFidsCentroid() {
  fidsCentroid_ = 1 - fidsCentroid_;
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::selectNextFidsGroup() {
  if (MaskEditor* e = editor()) e->nextFidsGroup();
  return updateFidsGroupButton();
}

MaskEdCntrlr* MaskEdCntrlr::fillSelectedFigures() {
  if (MaskEditor* e = editor()) e->fillSelectedFigures();
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::unfillSelectedFigures() {
  if (MaskEditor* e = editor()) e->unfillSelectedFigures();
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::deleteSelectedFigures() {
  MaskEditor* e = editor();
  if (!e || Confirmer::askSTR(" Delete is permanent. \n Do you want to delete ? ") != 1) return this;
  e->deleteSelectedFigures();
  if (currentButton_ && currentButton_->group() == 3) {
    currentButton_->popOut();
    currentButton_ = nullptr;
    setupIoBoxes();
  } else {
    clearIoBoxVals();
  }
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::doClear() {
  MaskEditor* e = editor();
  if (!e) return this;
  if (e->anyFiguresExist()) {
    const char* q = basicMode_ == 1   ? " Delete all fiducials? "
                    : basicMode_ == 2 ? " Delete all cal markers? "
                                      : " Delete all mask figures? ";
    if (Confirmer::askSTR(q) != 1) return this;
  }
  e->reset();
  return this;
}

void MaskEdCntrlr::terminate() {
  if (angleUnitSystemPC_) angleUnitSystemPC_->removeDependent(this);
  angleUnitSystemPC_ = nullptr;
  // Without a front-layer list the window's layers, the boxes among them, went already.
  if (frontLayers()) {
    for (LabelValueLabel* box : {upperBox_, lowerBox_})
      if (box) box->removeDependent(this);
    for (Layer* l : {static_cast<Layer*>(upperBox_), static_cast<Layer*>(lowerBox_), static_cast<Layer*>(clearButton_),
                     static_cast<Layer*>(applyButton_), static_cast<Layer*>(modeButton_)})
      if (l) l->removeFromBackLayer(), l->free();
    for (Button*& b : grid_)
      if (b) b->removeFromBackLayer(), b->free();
  }
  upperBox_ = lowerBox_ = nullptr;
  clearButton_ = applyButton_ = modeButton_ = nullptr;
  grid_.fill(nullptr);
  InterfVwCntrlr::terminate();
}

// ---- entry boxes

MaskEdCntrlr* MaskEdCntrlr::updatePanelUnits() {
  if (angleUnitSystemPC_) {
    const int32_t key = rt::ask_int(angleUnitSystemPC_, rt::sel<"selectionKey">, -1);
    if (key == 4) angleUnits_ = kDegrees;
    if (key == 5) angleUnits_ = kRadians;
  }
  return this;
}

void MaskEdCntrlr::writeBox(LabelValueLabel* box, const char* text, const char* format) {
  auto* v = box ? box->value() : nullptr;
  if (!v || !v->is<StringLayer>()) return;
  // The field shows a number in its own format: it takes the one the text was written in.
  if (format && v->is<NumEdit>()) static_cast<NumEdit*>(v)->formatSTR(format);
  boxEditArmed_ = 0;
  static_cast<StringLayer*>(v)->assignSTR(text);
  boxEditArmed_ = 1;
}

MaskEdCntrlr* MaskEdCntrlr::setApplyPending() {
  applyButton_->strs("*Apply*");
  applyButton_->activate();
  applyPending_ = 1;
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::clearApplyPending() {
  applyButton_->strs(" Apply ");
  applyButton_->deactivate();
  applyPending_ = 0;
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::clearIoBoxLabels() {
  for (LabelValueLabel* b : {upperBox_, lowerBox_}) b->setLabel1STR(kBlank10)->setLabel2STR(kBlank6);
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::clearIoBoxVals() {
  writeBox(upperBox_, "");
  writeBox(lowerBox_, "");
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::disableIoBoxes() {
  upperBox_->disableEditing();
  lowerBox_->disableEditing();
  clearIoBoxLabels();
  clearIoBoxVals();
  return clearApplyPending();
}

MaskEdCntrlr* MaskEdCntrlr::setupIoBoxes() {
  Button* c = currentButton_;
  if (!c || isOneOf(c, {kPolygon, kCurve, kPick})) {
    if (!c || c->group() == 1 || c == slot(kPick)) {
      boxMode_ = 0;
      disableIoBoxes();
    }
    return this;
  }
  if (c->group() == 1) {
    boxMode_ = isOneOf(c, {kCircle, kSquare}) ? 1 : 2;
    updateIoBoxLabels();
    clearIoBoxVals();
    return clearApplyPending();
  }
  if (c->group() == 3) {
    boxMode_ = isOneOf(c, {kMove, kCopy}) ? 3 : c == slot(kRotate) ? 5 : c == slot(kResize) ? 4 : 2;
    return updateIoBoxes();
  }
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::updateIoBoxes() {
  updateIoBoxLabels();
  updateIoBoxVals();
  return clearApplyPending();
}

MaskEdCntrlr* MaskEdCntrlr::updateIoBoxLabels() {
  const char* lateral = Units::abbrevSTR(readoutUnits());
  auto bounds = [](LabelValueLabel* box, double lo, double hi) {
    if (auto* v = box->value(); v && v->is<NumEdit>()) static_cast<NumEdit*>(v)->minNumber(lo)->maxNumber(hi);
  };
  auto set = [](LabelValueLabel* box, const char* l1, const char* l2, bool on) {
    box->setLabel1STR(l1)->setLabel2STR(l2);
    on ? box->enableEditing() : box->disableEditing();
  };
  switch (boxMode_) {
    case 1:
      set(upperBox_, "    size: ", lateral, true), bounds(upperBox_, 0, kNoValue);
      set(lowerBox_, kBlank10, "", false);
      break;
    case 2:
      set(upperBox_, "   width: ", lateral, true), bounds(upperBox_, 0, kNoValue);
      set(lowerBox_, "  height: ", lateral, true), bounds(lowerBox_, 0, kNoValue);
      break;
    case 3:
      set(upperBox_, "   x pos: ", lateral, true), bounds(upperBox_, -kNoValue, kNoValue);
      set(lowerBox_, "   y pos: ", lateral, true), bounds(lowerBox_, -kNoValue, kNoValue);
      break;
    case 4:
      set(upperBox_, " percent: ", "", true), bounds(upperBox_, 0, 1000);
      set(lowerBox_, kBlank10, "", false);
      break;
    case 5:
      set(upperBox_, "   angle: ", Units::abbrevSTR(angleUnits_), true);
      if (angleUnits_ == kDegrees || angleUnits_ == kRadians) bounds(upperBox_, -kNoValue, kNoValue);
      set(lowerBox_, kBlank10, "", false);
      break;
    default:
      upperBox_->disableEditing();
      lowerBox_->disableEditing();
      clearIoBoxLabels();
      break;
  }
  return this;
}

double MaskEdCntrlr::lateralToShown(double v) const {
  MaskEditor* e = editor();
  return e ? e->scaleIntToExt(e->convertInTo(v, e->internalUnit(), readoutUnits())) : v;
}

void MaskEdCntrlr::formatLateral(const double* values, int32_t count, char* format) const {
  if (readoutDecimals() < 0 || u_number_format(values, count, 9, 0, readoutDecimals(), format) != 0)
    std::snprintf(format, kNumberFormatBytes, "%%+0.2e");
}

MaskEdCntrlr* MaskEdCntrlr::updateIoBoxVals() {
  clearIoBoxVals();
  MaskEditor* e = editor();
  QuadF* q = e ? e->selectionListQuad() : nullptr;
  if (!q) return this;
  double W = q->theWidth(), H = q->theHeight(), X = q->theCenterX(), Y = q->theCenterY();
  q->free();
  if (readoutUnits() == kPixels) {
    const realPoint ext = e->cameraRealToCameraPixelExtent({float(W), float(H)});
    const realPoint pos = e->cameraRealToCameraPixelCoord({float(X), float(Y)});
    W = ext.x, H = ext.y, X = pos.x, Y = pos.y;
  } else {
    W = lateralToShown(W), H = lateralToShown(H), X = lateralToShown(X), Y = lateralToShown(Y);
  }
  auto write = [this](LabelValueLabel* box, const double* all, int32_t n, double v) {
    char fmt[kNumberFormatBytes] = "%g", text[64];
    formatLateral(all, n, fmt);
    std::snprintf(text, sizeof text, fmt, v);
    writeBox(box, text, fmt);
  };
  Button* c = currentButton_;
  const int32_t group = c ? c->group() : 0;
  if (group == 1) {
    if (isOneOf(shapeButton_, {kEllipse, kRectangle})) {
      const double both[2] = {W, H};
      write(upperBox_, both, 2, W), write(lowerBox_, both, 2, H);
    } else if (isOneOf(shapeButton_, {kCircle, kSquare})) {
      write(upperBox_, &W, 1, W);
    }
  } else if (group == 3) {
    if (isOneOf(operationButton_, {kMove, kCopy})) {
      const double both[2] = {X, Y};
      write(upperBox_, both, 2, X), write(lowerBox_, both, 2, Y);
    } else if (operationButton_ == slot(kAdjust)) {
      const double both[2] = {W, H};
      write(upperBox_, both, 2, W), write(lowerBox_, both, 2, H);
    } else if (operationButton_ == slot(kResize)) {
      writeBox(upperBox_, "100.0", "%.1f");
    } else if (operationButton_ == slot(kRotate) && e->numFiguresSelected() < 2) {
      double a = e->selectedAngle();
      if (angleUnits_ == kDegrees) a = a * 180.0 / std::numbers::pi;
      char text[32];
      std::snprintf(text, sizeof text, "%+0.2f", a);
      writeBox(upperBox_, text, "%+0.2f");
    }
  }
  return this;
}

MaskEdCntrlr* MaskEdCntrlr::fmtAndDisplay(LabelValueLabel* box) {
  const double v = box->valueAsDouble();
  if (is_no_value(v)) {
    writeBox(box, "");
    return this;
  }
  char fmt[kNumberFormatBytes] = "%g", text[64];
  formatLateral(&v, 1, fmt);
  std::snprintf(text, sizeof text, fmt, v);
  writeBox(box, text, fmt);
  return this;
}

float MaskEdCntrlr::lengthToInternal(double v, bool height) const {
  MaskEditor* e = editor();
  if (!e) return float(v);
  if (readoutUnits() == kPixels)
    return height ? e->cameraPixelToCameraRealHeight(float(v)) : e->cameraPixelToCameraRealWidth(float(v));
  return float(e->convertInTo(e->scaleExtToInt(v), readoutUnits(), e->internalUnit()));
}

MaskEdCntrlr* MaskEdCntrlr::doIoBoxOp() {
  if (applyPending_ != 1) return this;
  MaskEditor* e = editor();
  auto say = [](const char* text) {
    if (dialog_services.confirmError) dialog_services.confirmError(text);
  };
  const double b = upperBox_->valueAsDouble();
  if (is_no_value(b)) return say(" Improper value in upper box. "), this;
  double d = 0;
  if (boxMode_ == 2 || boxMode_ == 3) {
    d = lowerBox_->valueAsDouble();
    if (is_no_value(d)) return say(" Improper value in lower box. "), this;
  }
  constexpr const char* kZero = " Zero dimension not allowed. ";
  Button* c = currentButton_;
  const int32_t group = c ? c->group() : 0;
  if (e && group == 1) {
    // The dot a click on the picture left before the size was typed is replaced by the figure.
    const auto dropClickDot = [e] {
      if (Figure* dot = e->selectedClickDot()) e->deleteFigure(dot);
    };
    if (isOneOf(shapeButton_, {kEllipse, kRectangle})) {
      const float w = lengthToInternal(b, false), h = lengthToInternal(d, true);
      if (w == 0 || h == 0) return say(kZero), this;
      dropClickDot();
      shapeButton_ == slot(kEllipse) ? e->addEllipseOf(w, h, {0, 0}) : e->addRectangleOf(w, h, {0, 0});
    } else {
      const float w = lengthToInternal(b, false);
      if (w == 0) return say(kZero), this;
      dropClickDot();
      shapeButton_ == slot(kSquare) ? e->addSquareOf(w, {0, 0}) : e->addCircleOf(w, {0, 0});
    }
    updateButtons();
  } else if (e && group == 3) {
    if (isOneOf(operationButton_, {kMove, kCopy})) {
      realPoint p;
      if (readoutUnits() == kPixels)
        p = e->cameraPixelToCameraRealCoord({float(b), float(d)});
      else
        p = {lengthToInternal(b, false), lengthToInternal(d, true)};
      operationButton_ == slot(kMove) ? e->moveSelectedFiguresTo(p) : e->copySelectedFiguresTo(p);
    } else if (operationButton_ == slot(kResize)) {
      if (b == 0) return say(kZero), this;
      e->resizeSelectedFiguresTo(float(b));
      writeBox(upperBox_, "100.0", "%.1f");
    } else if (operationButton_ == slot(kAdjust)) {
      const float w = lengthToInternal(b, false), h = lengthToInternal(d, true);
      if (w == 0 || h == 0) return say(kZero), this;
      e->adjustSelectedFiguresTo(w, h);
    } else if (operationButton_ == slot(kRotate)) {
      e->rotateSelectedFiguresBy(float(angleUnits_ == kDegrees ? b * std::numbers::pi / 180.0 : b));
      // The new angle is shown in its own format, not re-formatted as a length.
      updateIoBoxVals();
      return clearApplyPending();
    }
  }
  fmtAndDisplay(upperBox_);
  fmtAndDisplay(lowerBox_);
  return clearApplyPending();
}

// ---- keys

int MaskEdCntrlr::keyboardEvent() {
  const gpEvent& ev = gp_currentEvent;
  MaskEditor* e = editor();
  const bool shift = (ev.modifiers & kModShift) != 0;
  const bool control = (ev.modifiers & (kModLeftControl | kModRightControl)) != 0;
  if (ev.key_code == kTab) {
    if (e) shift ? e->selectPrevFigure() : e->selectNextFigure();
    return 1;
  }
  const int32_t k = ev.key_code;
  if (k != kKeyLeft && k != kKeyRight && k != kKeyUp && k != kKeyDown) return InterfVwCntrlr::keyboardEvent();
  if (control) return InterfVwCntrlr::keyboardEvent();
  const int s = shift ? 10 : 1;
  const double grow = 100.0 + s, shrink = 100.0 / (100.0 + s) * 100.0;
  Button* c = currentButton_;
  if (e && c == slot(kMove)) {
    const realPoint step = k == kKeyLeft ? realPoint{float(-s), 0}
                           : k == kKeyRight ? realPoint{float(s), 0}
                           : k == kKeyUp    ? realPoint{0, float(s)}
                                            : realPoint{0, float(-s)};
    e->moveSelectedFiguresBy(e->viewPixelToCameraRealExtent(step));
    updateIoBoxes();
  } else if (e && c == slot(kResize)) {
    e->resizeSelectedFiguresTo(float(k == kKeyLeft || k == kKeyDown ? shrink : grow));
    updateIoBoxes();
  } else if (e && c == slot(kAdjust)) {
    const double px = k == kKeyLeft ? shrink : k == kKeyRight ? grow : 100;
    const double py = k == kKeyDown ? shrink : k == kKeyUp ? grow : 100;
    e->adjustSelectedFiguresBy(float(px), float(py));
    updateIoBoxes();
  }
  // Held-down keys do not pile up.
  EventQ::flush();
  return 1;
}
