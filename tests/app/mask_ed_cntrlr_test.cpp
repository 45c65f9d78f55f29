// The mask editor's panel on a headless screen: every button (label, colour, group, actions,
// active, highlighted, pushed in) against a transcription of the panel's tables in each state,
// the radio sets, the masks' Define, Show and Undef, the questions of Clear and Delete answered by
// script, the entry boxes with their units, formats and Apply, and the keys; and the multi-surface
// editor's panel with its calibration-marker mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/chooser_screen.h"
#include "app/masks/kvl_mask_ed_cntrlr.h"
#include "app/masks/kvl_mask_editor.h"
#include "app/masks/mask_editor.h"
#include "core/record_alloc.h"
#include "model/startup/startup_services.h"
#include "plots/gplatform_hooks.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "support/temp_dir.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/dialogs/confirmer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/modal_script.h"
#include "toolkit/platform/gp_event.h"

namespace mask_ed_cntrlr_test {

// A unit-system selection of the application that tells its dependents when it changes.
class UnitCellStub : public rt::Object {
  TS_OBJECT(UnitCellStub)
 public:
  int32_t key = 0;
  int32_t selectionKey() const { return key; }
  void select(int32_t k) {
    key = k;
    changed();
  }
};
TS_CLASS(UnitCellStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("selectionKey", selectionKey));

// A listener of the editor that counts its close notices.
class CloseEar : public rt::Object {
  TS_OBJECT(CloseEar)
 public:
  int closes = 0;
  void updateBecause(rt::Object*, rt::Sel aspect) override { closes += aspect == rt::Sel(rt::sel<"close">); }
};
TS_CLASS(CloseEar, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

// The application: a camera of 320 x 240 pixels of 10 micrometres and its two unit systems.
class PanelClient : public rt::Object {
  TS_OBJECT(PanelClient)
 public:
  cameraParams cam{1e-5f, 1e-5f, 320, 240};
  UnitCellStub* lateral = nullptr;
  UnitCellStub* angle = nullptr;
  void* cameraParamsPtr() { return &cam; }
  int32_t cameraContext() const { return 0; }
  rt::Object* masterLateralUnitSystemPC() const { return lateral; }
  rt::Object* masterAngleUnitSystemPC() const { return angle; }
};
TS_CLASS(PanelClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("cameraParamsPtr", cameraParamsPtr),
         TS_OP("cameraContext", cameraContext), TS_OP("masterLateralUnitSystemPC", masterLateralUnitSystemPC),
         TS_OP("masterAngleUnitSystemPC", masterAngleUnitSystemPC));

namespace {

using namespace layertest;
using P = MaskEdCntrlr;

std::vector<std::string> errors;
std::vector<std::string> questions;
void noteError(const char* text) { errors.push_back(text ? text : ""); }

// The editor is wider than the fixture's window: the window covers the screen, so that a press
// on any of the panel's buttons reaches it. Its frame keeps room for the scroll bars.
constexpr int kEditorHeight = 749 + 21;

class MaskPanel : public ChooserScreen<ModalScriptFixture, 800, 600> {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    coverScreen();
    gdev_install_platform_hooks();
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    saved_ = dialog_services;
    dialog_services.confirmError = &noteError;
    errors.clear();
    questions.clear();
    client = rt::make<PanelClient>();
    client->lateral = rt::make<UnitCellStub>();
    client->lateral->key = 6;  // camera pixels
    client->angle = rt::make<UnitCellStub>();
    client->angle->key = 4;  // degrees
    editor = makeEditor();
    editor->attachTo(root);
    // Taller than the screen: the top of the picture is left above it, the panel on it.
    editor->outsideOrigin(pt_make(0, int16_t(600 - kEditorHeight)));
    editor->prepareToOpen();
    editor->show();
    panel = editor->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(editor->outsideHeight(), kEditorHeight);
  }
  virtual MaskEditor* makeEditor() { return MaskEditor::newFrom(MaskEditor::staticClass(), client); }
  void TearDown() override {
    editor->erase();
    editor->removeFromBackLayer();
    editor->free();
    client->lateral->free();
    client->angle->free();
    client->free();
    colors->free();
    dialog_services = saved_;
    uncoverScreen();
    ModalScriptFixture::TearDown();
  }
  // A left click on the button, as the main loop hands its press to it.
  void push(Button* b) {
    pressAt(pt_make(b->centerX(), b->centerY()));
    release();
    b->leftButtonDown();
  }
  void push(P::Slot s) { push(panel->slot(s)); }
  // The answer to the next question, given by the script; the question is noted.
  void answer(bool yes) {
    then([this, yes] {
      Confirmer* c = shown_front<Confirmer>();
      ASSERT_NE(c, nullptr);
      questions.push_back(c->question());
      StringLayer* field = yes ? c->yes() : c->no();
      clickNow(pt_make(field->centerX(), field->centerY()));
    });
  }
  // The user's value in a box: the edit accepted as its field stores it.
  void type(LabelValueLabel* box, const char* text) { static_cast<StringLayer*>(box->value())->assignSTR(text); }
  std::string value(LabelValueLabel* box) const { return box->valueAsStr(); }
  std::string colourName(int32_t index) const {
    const std::pair<SolidColor*, const char*> names[] = {{stdWhite, "white"}, {stdYellow, "yellow"},
                                                         {stdOrange, "orange"}, {stdCyan, "cyan"},
                                                         {stdGreen, "green"}, {stdLightGrey, "grey"}};
    for (auto [c, name] : names)
      if (c && c->colorIndex() == index) return name;
    return "default";
  }
  // One line per grid button: label, text colour (grey while inactive), group, left action,
  // control action, then A (active), H (highlighted) and I (pushed in) or '-'.
  std::string dump() const {
    std::ostringstream o;
    for (int i = 0; i < P::kGrid; ++i) {
      Button* b = panel->gridButton(i);
      o << i << " '" << (b->str() ? b->str() : "") << "' " << colourName(b->colorIndex()) << ' ' << b->group() << ' '
        << b->leftButtonAction().name() << ' ' << b->controlAction().name() << ' ' << (b->activated() ? 'A' : '-')
        << (b->highlighted() ? 'H' : '-') << (b->pushedIn() ? 'I' : '-') << '\n';
    }
    return o.str();
  }
  void figures(int n, int selected) {
    editor->theMasksGroup()->freeContents();
    for (int i = 0; i < n; ++i) editor->addCircleOf(0.2f, {0.3f * float(i) - 0.3f, 0});
    editor->clearSelectionList();
    for (int i = 0; i < selected; ++i) editor->selectionList()->add(editor->drawList()->at(i)->shared());
    panel->updateButtons();
  }

  ColorMap* colors = nullptr;
  PanelClient* client = nullptr;
  MaskEditor* editor = nullptr;
  MaskEdCntrlr* panel = nullptr;

 private:
  ts_dialog_services saved_{};
};

// The panel's table in masks mode, transcribed: label, colour, group, left action, control
// action, by grid index (6 x column + row).
struct Transcribed {
  const char* label;
  const char* colour;
  int group;
  const char* left;
  const char* control;
};
const Transcribed kMasks[36] = {
    {"Circle", "white", 1, "updateWorkspace", "circleFromUser"},
    {"Ellipse", "white", 1, "updateWorkspace", "ellipseFromUser"},
    {"Polygon", "white", 1, "updateWorkspace", "polyIrregFromUser"},
    {"", "white", 1, "ignore", "ignore"},
    {"", "white", 0, "ignore", "ignore"},
    {"Acq", "green", 7, "setUsageInfo", "ignore"},
    {"Square", "white", 1, "updateWorkspace", "squareFromUser"},
    {"Rectangle", "white", 1, "updateWorkspace", "rectangleFromUser"},
    {"Curve", "white", 1, "updateWorkspace", "curveFromUser"},
    {"", "white", 1, "ignore", "ignore"},
    {"", "white", 0, "ignore", "ignore"},
    {"Test", "green", 7, "setUsageInfo", "ignore"},
    {"Move", "yellow", 3, "updateWorkspace", "moveFiguresFromUser"},
    {"Copy", "yellow", 3, "updateWorkspace", "copyFiguresFromUser"},
    {"Resize", "yellow", 3, "updateWorkspace", "resizeFiguresFromUser"},
    {"Adjust", "yellow", 3, "updateWorkspace", "adjustFiguresFromUser"},
    {"Rotate", "yellow", 3, "updateWorkspace", "rotateFiguresFromUser"},
    {"Ref", "green", 7, "setUsageInfo", "ignore"},
    {"Fill", "orange", 5, "fillSelectedFigures", "ignore"},
    {"Unfill", "orange", 5, "unfillSelectedFigures", "ignore"},
    {"Delete", "orange", 6, "deleteSelectedFigures", "ignore"},
    {"", "default", 0, "ignore", "ignore"},
    {"", "white", 0, "ignore", "ignore"},
    {"Define", "green", 8, "defineIt", "ignore"},
    {"Pick", "cyan", 2, "updateWorkspace", "selectFiguresFromUser"},
    {"Pick All", "cyan", 2, "updateWorkspace", "ignore"},
    {"Pick Next", "cyan", 2, "updateWorkspace", "ignore"},
    {"BG Incl", "cyan", 0, "toggleMasksBackground", "ignore"},
    {"Auto Incl", "cyan", 0, "toggleMasksAutoInclExcl", "ignore"},
    {"Show", "green", 8, "showIt", "ignore"},
    {"Fringes", "white", 4, "fringesButtonPushed", "ignore"},
    {"Data", "white", 4, "dataButtonPushed", "ignore"},
    {"Load", "white", 8, "loadMasks", "ignore"},
    {"Save", "white", 8, "saveMasks", "ignore"},
    {"Close", "white", 8, "closeEditor", "ignore"},
    {"Undef", "green", 8, "undefIt", "ignore"},
};

// One line of the dump for grid button i as transcribed, by the enable rules for n figures of
// which s selected.
void dumpLine(std::ostream& o, int i, const Transcribed& t, int n, int s, bool in, const std::string& toolkitColour) {
  bool active = true, lit = false;
  if (i == P::kPick || i == P::kPickAll) {
    active = n > 0;
    lit = i == P::kPick ? (s >= 1 && (s == 1 || s < n)) : (s > 1 && s == n);
  }
  if (i == P::kPickNext) active = s == 1 && n > 1;
  if (i == P::kFill || i == P::kUnfill || i == P::kDelete || t.group == 3) active = s > 0;
  // Show and Undef wait for a defined mask (the other modes leave them as they were).
  if (i == P::kShow || i == P::kUndef) active = false;
  const std::string colour = std::string(t.colour) == "default" ? toolkitColour : t.colour;
  o << i << " '" << t.label << "' " << (active ? colour : "grey") << ' ' << t.group << ' ' << t.left << ' '
    << t.control << ' ' << (active ? 'A' : '-') << (lit ? 'H' : '-') << (in ? 'I' : '-') << '\n';
}

// The dump the tables give for a state: n figures, s selected, in masks or fiducials mode.
std::string expectedDump(int n, int s, bool fiducials, const std::string& toolkitColour) {
  std::ostringstream o;
  for (int i = 0; i < 36; ++i) {
    Transcribed t = kMasks[i];
    const bool blankInFids = i == P::kRotate || i == P::kFill || i == P::kUnfill || i == P::kAcq || i == P::kTest ||
                             i == P::kRef || i == P::kDefine || i == P::kShow || i == P::kUndef;
    if (fiducials && blankInFids) t.label = "", t.left = "ignore";
    if (fiducials && i == P::kCurve) t.label = "Cross", t.control = "crossFromUser";
    if (fiducials && i == P::kBg) t.label = "DCntr On", t.left = "toggleFidsCentroid";
    if (fiducials && i == P::kAuto) t.label = "Group A", t.left = "selectNextFidsGroup";
    if (fiducials && i == P::kLoad) t.left = "loadFiducials";
    if (fiducials && i == P::kSave) t.left = "saveFiducials";
    dumpLine(o, i, t, n, s, i == P::kFringes || (!fiducials && i == P::kAcq), toolkitColour);
  }
  return o.str();
}

TEST_F(MaskPanel, EveryButtonAsTheTablesSayInEachState) {
  // The toolkit's own text colour, which the one spare without a colour of its own keeps.
  Button* plain = Button::str(Button::staticClass(), "");
  const std::string toolkit = colourName(plain->colorIndex());
  plain->free();
  auto want = [&](int n, int s, bool fids) { return expectedDump(n, s, fids, toolkit); };
  EXPECT_EQ(dump(), want(0, 0, false)) << "after creation";
  EXPECT_EQ(panel->modeButton()->str(), std::string(" Masks "));
  EXPECT_EQ(panel->applyButton()->str(), std::string(" Apply "));
  EXPECT_FALSE(panel->applyButton()->activated());
  EXPECT_EQ(panel->userRequest(), 2) << "Fringes";
  push(panel->modeButton());
  EXPECT_EQ(panel->theBasicMode(), 1);
  EXPECT_EQ(editor->basicMode(), 1);
  EXPECT_EQ(panel->modeButton()->str(), std::string(" Fiducials "));
  EXPECT_EQ(dump(), want(0, 0, true)) << "in fiducials mode";
  push(panel->modeButton());
  EXPECT_EQ(dump(), want(0, 0, false)) << "back in masks mode";
  const struct {
    int n, s;
  } states[] = {{1, 1}, {2, 1}, {2, 2}, {3, 1}, {3, 3}, {3, 0}, {3, 2}};
  for (auto st : states) {
    SCOPED_TRACE(std::to_string(st.s) + " of " + std::to_string(st.n));
    figures(st.n, st.s);
    EXPECT_EQ(dump(), want(st.n, st.s, false));
  }
}

// Figure kind, operation and Pick are one radio set; Fringes/Data and Acq/Test/Ref two more. A
// click in the picture runs the current control action.
TEST_F(MaskPanel, RadioSetsAndTheControlAction) {
  figures(2, 1);
  push(P::kCircle);
  EXPECT_TRUE(panel->slot(P::kCircle)->pushedIn());
  EXPECT_EQ(panel->controlButton(), panel->slot(P::kCircle));
  push(P::kMove);
  EXPECT_FALSE(panel->slot(P::kCircle)->pushedIn());
  EXPECT_TRUE(panel->slot(P::kMove)->pushedIn());
  EXPECT_EQ(panel->shapeButton(), nullptr);
  push(P::kPick);
  EXPECT_FALSE(panel->slot(P::kMove)->pushedIn());
  EXPECT_TRUE(panel->slot(P::kPick)->pushedIn());
  EXPECT_EQ(editor->numFiguresSelected(), 0) << "Pick empties the selection";
  EXPECT_FALSE(panel->slot(P::kMove)->activated()) << "nothing selected";
  // A click on the second circle's outline in the picture picks it.
  Figure* second = static_cast<Figure*>(editor->drawList()->at(1));
  const realPoint on = editor->cameraRealToScreenPixelCoord({second->theCenterX() + 0.1f, 0});
  pressAt(pt_make(int16_t(std::lround(on.x)), int16_t(std::lround(on.y))));
  release();
  editor->control();
  EventQ::flush();
  ASSERT_EQ(editor->numFiguresSelected(), 1);
  EXPECT_EQ(editor->selectionList()->at(0), second);
  EXPECT_TRUE(panel->slot(P::kPick)->highlighted());
  // Rotate pushed in, then nothing selected: Rotate pops out, inactive.
  push(P::kRotate);
  EXPECT_TRUE(panel->slot(P::kRotate)->pushedIn());
  editor->clearSelectionList();
  panel->updateButtons();
  EXPECT_FALSE(panel->slot(P::kRotate)->pushedIn());
  EXPECT_FALSE(panel->slot(P::kRotate)->activated());
  push(P::kData);
  EXPECT_TRUE(panel->slot(P::kData)->pushedIn());
  EXPECT_FALSE(panel->slot(P::kFringes)->pushedIn());
  EXPECT_EQ(panel->userRequest(), 1);
  push(P::kTest);
  EXPECT_TRUE(panel->slot(P::kTest)->pushedIn());
  EXPECT_FALSE(panel->slot(P::kAcq)->pushedIn());
  // A right click on a button pops it out and does nothing else.
  pressAt(pt_make(panel->slot(P::kRef)->centerX(), panel->slot(P::kRef)->centerY()), present::kButtonRight);
  release(present::kButtonRight);
  panel->slot(P::kRef)->rightButtonDown();
  EXPECT_EQ(panel->usageButton(), panel->slot(P::kTest));
}

// Define with Test defines the test mask, lights Test and wakes Show and Undef; Show shows the
// mask until the left button comes up; Undef reverses Define.
TEST_F(MaskPanel, DefineShowAndUndefWithTest) {
  figures(1, 1);
  push(P::kTest);
  push(P::kDefine);
  EXPECT_EQ(editor->tstMaskDefined(), 1);
  EXPECT_TRUE(panel->slot(P::kTest)->highlighted());
  EXPECT_TRUE(panel->slot(P::kShow)->activated());
  EXPECT_TRUE(panel->slot(P::kUndef)->activated());
  // Show: pressed, the picture shows the mask; the release is read and the view redrawn.
  const GraphicBuffer* pic = editor->view()->imagePtr();
  const size_t bytes = size_t((pic->width + 3) & ~3) * size_t(pic->height);
  const std::vector<uint8_t> before(pic->data, pic->data + bytes);
  Button* show = panel->slot(P::kShow);
  pressAt(pt_make(show->centerX(), show->centerY()));
  moveTo(pt_make(int16_t(show->centerX() + 1), show->centerY()));
  release();
  show->leftButtonDown();
  EXPECT_EQ(gp_currentEvent.type, kEvLeftButtonUp) << "Show waited for the release";
  EXPECT_TRUE(std::equal(before.begin(), before.end(), pic->data)) << "redrawn after the release";
  push(P::kUndef);
  EXPECT_EQ(editor->tstMaskDefined(), 0);
  EXPECT_FALSE(panel->slot(P::kTest)->highlighted());
  EXPECT_FALSE(panel->slot(P::kShow)->activated());
}

// Clear and Delete ask first; the answers come from the script.
TEST_F(MaskPanel, ClearAndDeleteAskFirst) {
  figures(3, 1);
  answer(false);
  push(P::kDelete);
  EXPECT_EQ(editor->numFiguresAvailable(), 3) << "declined";
  answer(true);
  push(P::kDelete);
  EXPECT_EQ(editor->numFiguresAvailable(), 2);
  answer(false);
  push(panel->clearButton());
  EXPECT_EQ(editor->numFiguresAvailable(), 2);
  answer(true);
  push(panel->clearButton());
  EXPECT_EQ(editor->numFiguresAvailable(), 0);
  push(panel->clearButton());  // no figures: no question
  push(panel->modeButton());
  editor->addCrossOf(0.1f, {0, 0});
  answer(true);
  push(panel->clearButton());
  EXPECT_EQ(editor->anyFiguresExist(), 0);
  const std::vector<std::string> asked{" Delete is permanent. \n Do you want to delete ? ",
                                       " Delete is permanent. \n Do you want to delete ? ",
                                       " Delete all mask figures? ", " Delete all mask figures? ",
                                       " Delete all fiducials? "};
  EXPECT_EQ(questions, asked);
}
// The entry boxes: labels and units by the tool, values from the selection, Apply.
TEST_F(MaskPanel, EntryBoxesShowAndApplyTheNumbers) {
  LabelValueLabel *up = panel->upperBox(), *low = panel->lowerBox();
  // Circle: the size box in the lateral unit, empty; a typed 20 waits for Apply.
  push(P::kCircle);
  EXPECT_EQ(panel->boxMode(), 1);
  EXPECT_EQ(std::string(up->getLabel1STR()), "    size: ");
  EXPECT_EQ(std::string(up->getLabel2STR()), "pix");
  EXPECT_EQ(value(up), "");
  EXPECT_TRUE(up->isEnabled());
  EXPECT_FALSE(low->isEnabled());
  type(up, "20");
  EXPECT_EQ(panel->applyButton()->str(), std::string("*Apply*"));
  push(panel->applyButton());
  EXPECT_EQ(panel->applyButton()->str(), std::string(" Apply "));
  ASSERT_EQ(editor->numFiguresAvailable(), 1);
  Figure* circle = static_cast<Figure*>(editor->drawList()->at(0));
  EXPECT_NEAR(circle->theWidth(), 0.2, 1e-6) << "20 camera pixels of 0.01 mm";
  EXPECT_NEAR(circle->theCenterX(), 0, 1e-7);
  EXPECT_NEAR(circle->theCenterY(), 0, 1e-7);
  // Rectangle with a zero height: the message and no figure.
  push(P::kRectangle);
  EXPECT_EQ(std::string(low->getLabel1STR()), "  height: ");
  type(up, "10");
  type(low, "0");
  push(panel->applyButton());
  EXPECT_EQ(errors, std::vector<std::string>{" Zero dimension not allowed. "});
  EXPECT_EQ(editor->numFiguresAvailable(), 1);
  EXPECT_EQ(panel->applyPending(), 1) << "the typed values stay pending";
  // Move with the circle selected: its centre in camera pixels (the camera's middle).
  editor->clearSelectionList();
  editor->selectionList()->add(circle->shared());
  panel->updateButtons();
  push(P::kMove);
  EXPECT_EQ(std::string(up->getLabel1STR()), "   x pos: ");
  EXPECT_EQ(std::string(low->getLabel2STR()), "pix");
  EXPECT_DOUBLE_EQ(up->valueAsDouble(), 159.5);
  EXPECT_DOUBLE_EQ(low->valueAsDouble(), 119.5);
  EXPECT_EQ(panel->applyPending(), 0) << "the panel's own writes light nothing";
  type(up, "200");
  type(low, "100");
  push(panel->applyButton());
  EXPECT_NEAR(circle->theCenterX(), (200 - 159.5) * 0.01, 1e-6);
  EXPECT_NEAR(circle->theCenterY(), (100 - 119.5) * 0.01, 1e-6);
  // Resize: 100.0; 50 halves the circle and the box shows 100 again.
  push(P::kResize);
  EXPECT_EQ(value(up), "100.0");
  EXPECT_EQ(std::string(up->getLabel1STR()), " percent: ");
  type(up, "50");
  push(panel->applyButton());
  EXPECT_NEAR(circle->theWidth(), 0.1, 1e-6);
  EXPECT_DOUBLE_EQ(up->valueAsDouble(), 100);
  // Rotate in degrees, on a rectangle (a circle has no turn): +0.00, then 90 applied shows +90.00.
  editor->addRectangleOf(0.2f, 0.1f, {circle->theCenterX(), circle->theCenterY()});
  Figure* rect = static_cast<Figure*>(editor->drawList()->at(1));
  editor->clearSelectionList();
  editor->selectionList()->add(rect->shared());
  panel->updateButtons();
  push(P::kRotate);
  EXPECT_EQ(std::string(up->getLabel1STR()), "   angle: ");
  EXPECT_EQ(std::string(up->getLabel2STR()), "deg");
  EXPECT_EQ(value(up), "+0.00");
  type(up, "90");
  push(panel->applyButton());
  EXPECT_NEAR(rect->theRotation(), M_PI / 2, 1e-6);
  EXPECT_EQ(value(up), "+90.00");
  // The application's angle units to Radian: the box relabelled, the angle in radians.
  client->angle->select(5);
  EXPECT_EQ(panel->angleUnits(), 36);
  EXPECT_EQ(std::string(up->getLabel2STR()), "rad");
  EXPECT_EQ(value(up), "+1.57");
  // Two selected: the angle box stays empty; 1.5 radians applied turns them about their
  // common centre (their own turns stay) and the box stays empty.
  editor->selectionList()->add(circle->shared());
  panel->updateIoBoxes();
  EXPECT_EQ(value(up), "");
  type(up, "1.5");
  push(panel->applyButton());
  EXPECT_EQ(panel->applyPending(), 0);
  EXPECT_EQ(value(up), "");
  // An empty upper box: the message.
  errors.clear();
  type(up, "1");
  type(up, "");
  panel->setApplyPending();
  push(panel->applyButton());
  EXPECT_EQ(errors, std::vector<std::string>{" Improper value in upper box. "});
  // The panel's reset forgets the boxes' mode: new data later brings back no boxes of a tool no
  // longer chosen.
  push(P::kMove);
  EXPECT_TRUE(up->isEnabled());
  panel->reset();
  EXPECT_EQ(panel->boxMode(), 0);
  panel->newData();
  EXPECT_FALSE(up->isEnabled());
  EXPECT_FALSE(low->isEnabled());
  EXPECT_EQ(std::string(up->getLabel1STR()), "          ");
  EXPECT_EQ(value(up), "");
}

// A size typed for the Circle or the Rectangle tool replaces the dot a click on the picture left
// before it (the click alone made it, and it is still the one figure selected); a figure the user
// dragged, a dot selected together with another figure, or one picked again after another figure
// was made, stays beside the typed one.
TEST_F(MaskPanel, ATypedFigureReplacesOnlyTheDotOfAClick) {
  const struct {
    const char* what;
    P::Slot tool;
    int drag;         // view pixels the press is dragged down; 0 a click
    bool withOther;   // a rectangle made first is selected with the dot
    int32_t figures;  // after Apply
    bool later = false;  // a rectangle made after the dot, then the dot picked alone
  } rows[] = {{"a click's dot", P::kCircle, 0, false, 1},
              {"a click's rectangle dot", P::kRectangle, 0, false, 1},
              {"a dragged circle", P::kCircle, 30, false, 2},
              {"the dot with another", P::kCircle, 0, true, 3},
              {"the dot picked again after another figure", P::kCircle, 0, false, 3, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    editor->selectAllFigures()->deleteSelectedFigures();
    Figure* other = r.withOther ? editor->addRectangleOf(0.2f, 0.1f, {-0.5f, -0.3f}) : nullptr;
    push(r.tool);
    const realPoint on = editor->cameraRealToScreenPixelCoord({0.5f, 0.3f});
    const PT p = pt_make(int16_t(std::lround(on.x)), int16_t(std::lround(on.y)));
    pressAt(p);
    if (r.drag) moveTo(pt_make(pt_x(p), int16_t(pt_y(p) + r.drag)));
    release();
    editor->control();
    EventQ::flush();
    ASSERT_EQ(editor->numFiguresAvailable(), r.withOther ? 2 : 1) << "the press made no figure";
    if (other) editor->selectionList()->add(other->shared());
    if (r.later) {
      Figure* dot = static_cast<Figure*>(editor->drawList()->at(0));
      editor->addRectangleOf(0.2f, 0.1f, {-0.5f, -0.3f});
      editor->clearSelectionList();
      editor->selectionList()->add(dot->shared());
    }
    type(panel->upperBox(), "20");
    if (r.tool == P::kRectangle) type(panel->lowerBox(), "10");
    push(panel->applyButton());
    EXPECT_EQ(editor->numFiguresAvailable(), r.figures);
    Figure* typed = static_cast<Figure*>(editor->drawList()->at(editor->drawList()->size() - 1));
    EXPECT_NEAR(typed->theWidth(), 0.2, 1e-6) << "20 camera pixels of 0.01 mm";
    EXPECT_NEAR(typed->theCenterX(), 0, 1e-7);
  }
}

// Each mode's bounds: sizes from 0 up, positions and angles unbounded, percentages 0 to 1000;
// an empty lower box and a zero width are refused with their messages.
TEST_F(MaskPanel, EntryBoxBoundsAndRefusals) {
  figures(1, 1);
  LabelValueLabel *up = panel->upperBox(), *low = panel->lowerBox();
  auto edit = [](LabelValueLabel* box) { return static_cast<NumEdit*>(box->value()); };
  const double inf = INFINITY;
  const struct {
    P::Slot button;
    double upLo, upHi, lowLo, lowHi;  // lower box: NAN where the mode leaves it unchanged
  } modes[] = {{P::kCircle, 0, inf, NAN, NAN},    {P::kRectangle, 0, inf, 0, inf},
               {P::kMove, -inf, inf, -inf, inf}, {P::kResize, 0, 1000, NAN, NAN},
               {P::kRotate, -inf, inf, NAN, NAN}, {P::kAdjust, 0, inf, 0, inf}};
  for (const auto& m : modes) {
    push(m.button);
    EXPECT_EQ(edit(up)->minNumber(), m.upLo) << int(m.button);
    EXPECT_EQ(edit(up)->maxNumber(), m.upHi) << int(m.button);
    if (!std::isnan(m.lowLo)) {
      EXPECT_EQ(edit(low)->minNumber(), m.lowLo) << int(m.button);
      EXPECT_EQ(edit(low)->maxNumber(), m.lowHi) << int(m.button);
    }
  }
  push(P::kRectangle);
  errors.clear();
  type(up, "10");
  type(low, "");
  panel->setApplyPending();
  push(panel->applyButton());
  EXPECT_EQ(errors, std::vector<std::string>{" Improper value in lower box. "});
  errors.clear();
  type(up, "0");
  type(low, "10");
  push(panel->applyButton());
  EXPECT_EQ(errors, std::vector<std::string>{" Zero dimension not allowed. "});
  EXPECT_EQ(editor->numFiguresAvailable(), 1) << "nothing made";
  // Adjust to a zero height: refused, the figure keeps its size.
  Figure* f = static_cast<Figure*>(editor->drawList()->at(0));
  editor->clearSelectionList();
  editor->selectionList()->add(f->shared());
  panel->updateButtons();
  push(P::kAdjust);
  const float w = f->theWidth();
  errors.clear();
  type(up, "10");
  type(low, "0");
  push(panel->applyButton());
  EXPECT_EQ(errors, std::vector<std::string>{" Zero dimension not allowed. "});
  EXPECT_EQ(f->theWidth(), w);
}

// The keys: Tab steps through the figures, the arrows nudge, resize or stretch the selection.
TEST_F(MaskPanel, KeysStepNudgeAndResize) {
  figures(3, 1);
  auto key = [this](int32_t code, uint32_t mods) {
    gp_currentEvent.type = kEvKeyboard;
    gp_currentEvent.key_code = code;
    gp_currentEvent.modifiers = mods;
    return panel->keyboardEvent();
  };
  Figure* first = static_cast<Figure*>(editor->drawList()->at(0));
  EXPECT_EQ(key(9, 0), 1);
  EXPECT_EQ(editor->selectionList()->at(0), editor->drawList()->at(1));
  EXPECT_EQ(key(9, kModShift), 1);
  EXPECT_EQ(key(9, kModShift), 1);
  EXPECT_EQ(editor->selectionList()->at(0), editor->drawList()->at(2)) << "Shift+Tab wraps back";
  EXPECT_EQ(key(9, 0), 1);
  ASSERT_EQ(editor->selectionList()->at(0), first);
  const int z = editor->getViewInfo().zoomCode;
  push(P::kMove);
  const float x0 = first->theCenterX(), y0 = first->theCenterY();
  EXPECT_EQ(key(kKeyRight, kModShift), 1);
  EXPECT_NEAR(first->theCenterX(), x0 + 10.0 / z * 0.01, 1e-6) << "10 view pixels";
  EXPECT_EQ(key(kKeyUp, 0), 1);
  EXPECT_NEAR(first->theCenterY(), y0 + 1.0 / z * 0.01, 1e-6) << "up is up";
  EXPECT_EQ(key(kKeyLeft, kModLeftControl), 0) << "Ctrl+arrow is not the panel's";
  EXPECT_NEAR(first->theCenterX(), x0 + 10.0 / z * 0.01, 1e-6);
  push(P::kResize);
  const float w0 = first->theWidth();
  EXPECT_EQ(key(kKeyUp, 0), 1);
  EXPECT_NEAR(first->theWidth(), w0 * 1.01, 1e-6);
  EXPECT_EQ(key(kKeyDown, kModShift), 1);
  EXPECT_NEAR(first->theWidth(), w0 * 1.01 / 1.1, 1e-6);
  push(P::kAdjust);
  const float w1 = first->theWidth(), h1 = first->theHeight();
  EXPECT_EQ(key(kKeyRight, 0), 1);
  EXPECT_NEAR(first->theWidth(), w1 * 1.01, 1e-6);
  EXPECT_NEAR(first->theHeight(), h1, 1e-7);
  // Up stretches and Down shrinks the height alone.
  EXPECT_EQ(key(kKeyUp, 0), 1);
  EXPECT_NEAR(first->theHeight(), h1 * 1.01, 1e-6);
  EXPECT_EQ(key(kKeyDown, kModShift), 1);
  EXPECT_NEAR(first->theHeight(), h1 * 1.01 / 1.1, 1e-6);
  EXPECT_NEAR(first->theWidth(), w1 * 1.01, 1e-6);
  // Events waiting behind an arrow key are dropped, so that a held key does not pile up.
  keys({'A'});
  ASSERT_TRUE(EventQ::eventReady());
  EXPECT_EQ(key(kKeyLeft, 0), 1);
  EXPECT_FALSE(EventQ::eventReady());
  push(P::kCopy);
  const size_t n = editor->drawList()->size();
  const float x1 = first->theCenterX();
  EXPECT_EQ(key(kKeyRight, 0), 1) << "consumed";
  EXPECT_EQ(editor->drawList()->size(), n);
  EXPECT_EQ(first->theCenterX(), x1);
}

// The selection and state buttons: Pick Next steps and Pick All selects every figure, both popping
// out again; Fill and Unfill take the whole selection; BG and Auto switch the editor's inclusions
// and show the state (a circle drawn under "Auto Excl" is outlined); in fiducials mode the centring
// button switches what a new fiducial does, which needs Data shown as well, and the group button
// steps through the five groups by name; Close tells the editor's listeners.
TEST_F(MaskPanel, StateButtonsSwitchTheEditorAndShowIt) {
  figures(3, 1);
  push(P::kPickNext);
  ASSERT_EQ(editor->numFiguresSelected(), 1);
  EXPECT_EQ(editor->selectionList()->at(0), editor->drawList()->at(1));
  EXPECT_FALSE(panel->slot(P::kPickNext)->pushedIn());
  push(P::kPickAll);
  EXPECT_EQ(editor->numFiguresSelected(), 3);
  EXPECT_TRUE(panel->slot(P::kPickAll)->highlighted());
  EXPECT_FALSE(panel->slot(P::kPickAll)->pushedIn());
  auto filled = [&] {
    int n = 0;
    for (uint32_t i = 0; i < editor->drawList()->size(); ++i)
      n += static_cast<Figure*>(editor->drawList()->at(int(i)))->isFilled();
    return n;
  };
  push(P::kUnfill);
  EXPECT_EQ(filled(), 0);
  push(P::kFill);
  EXPECT_EQ(filled(), 3);

  struct Row {
    const char* what;
    P::Slot slot;
    const char* label;                 // the button's label afterwards
    std::function<int32_t()> state;    // what the push switched
    int32_t want;
  };
  const std::vector<Row> masks = {
      {"background out", P::kBg, "BG Excl", [&] { return editor->bgIncluded(); }, 0},
      {"background in", P::kBg, "BG Incl", [&] { return editor->bgIncluded(); }, 1},
      {"new figures outlined", P::kAuto, "Auto Excl", [&] { return editor->autoInclude(); }, 0},
  };
  const std::vector<Row> fiducials = {
      {"centring off", P::kBg, "DCntr Off", [&] { return panel->fidsCentroid(); }, 0},
      {"centring on", P::kBg, "DCntr On", [&] { return panel->fidsCentroid(); }, 1},
      {"group B", P::kAuto, "Group B", [&] { return int32_t(editor->fidsGroupIndex()); }, 1},
      {"group C", P::kAuto, "Group C", [&] { return int32_t(editor->fidsGroupIndex()); }, 2},
      {"group D", P::kAuto, "Group D", [&] { return int32_t(editor->fidsGroupIndex()); }, 3},
      {"group E", P::kAuto, "Group E", [&] { return int32_t(editor->fidsGroupIndex()); }, 4},
      {"back to group A", P::kAuto, "Group A", [&] { return int32_t(editor->fidsGroupIndex()); }, 0},
  };
  auto run = [&](const std::vector<Row>& rows) {
    for (const Row& r : rows) {
      SCOPED_TRACE(r.what);
      push(r.slot);
      EXPECT_EQ(std::string(panel->slot(r.slot)->str()), r.label);
      EXPECT_EQ(r.state(), r.want);
    }
  };
  run(masks);
  editor->addCircleOf(0.2f, {0, 0.5f});
  EXPECT_EQ(static_cast<Figure*>(editor->drawList()->at(3))->isFilled(), 0) << "drawn under Auto Excl";
  push(panel->modeButton());
  ASSERT_EQ(panel->theBasicMode(), 1);
  run(fiducials);
  EXPECT_EQ(panel->findFiducialCenter(), 0) << "the fringes are shown";
  push(P::kData);
  EXPECT_EQ(panel->findFiducialCenter(), 1);
  push(P::kBg);
  EXPECT_EQ(panel->findFiducialCenter(), 0);

  auto* listener = rt::make<CloseEar>();
  editor->addDependent(listener);
  push(P::kClose);
  EXPECT_EQ(listener->closes, 1);
  editor->removeDependent(listener);
  listener->free();
}

// The multi-surface editor's panel: a third mode for the calibration markers.
class KvlPanel : public MaskPanel {
 protected:
  MaskEditor* makeEditor() override { return KVLMaskEditor::newFrom(KVLMaskEditor::staticClass(), client); }
  KVLMaskEditor* kvl() const { return static_cast<KVLMaskEditor*>(editor); }
  std::string title() const { return static_cast<StdLayer2*>(editor)->str(); }
  std::vector<int> markers() const {
    std::vector<int> n;
    rt::OrdCltn* l = kvl()->calMarkers()->theMasterList();
    for (uint32_t i = 0; i < l->size(); ++i) n.push_back(static_cast<Fiducial*>(l->at(int(i)))->number());
    return n;
  }
  // A left click in the picture at a camera pixel, run by the current tool.
  void clickInPicture(realPoint pixel) {
    const realPoint on = editor->cameraRealToScreenPixelCoord(editor->cameraPixelToCameraRealCoord(pixel));
    pressAt(pt_make(int16_t(std::lround(on.x)), int16_t(std::lround(on.y))));
    release();
    editor->control();
    EventQ::flush();
  }
};

// The dump in calibration-marker mode, reached from fiducials mode: the fiducials-mode labels
// relabelled once more, n markers of which s selected; Cross and Test pushed in.
std::string expectedCalMarkersDump(int n, int s, const std::string& toolkitColour) {
  std::ostringstream o;
  for (int i = 0; i < 36; ++i) {
    Transcribed t = kMasks[i];
    const bool blank = i == P::kCircle || i == P::kEllipse || i == P::kPolygon || i == P::kSquare ||
                       i == P::kRectangle || i == P::kAcq || i == P::kCopy || i == P::kFill || i == P::kUnfill ||
                       i == P::kDefine || i == P::kBg || i == P::kAuto || i == P::kShow || i == P::kUndef ||
                       i == P::kRotate;
    if (blank) t.label = "", t.left = "ignore";
    if (i == P::kCurve) t.label = "Cross", t.control = "crossFromUser";
    if (i == P::kLoad) t.left = "loadCalMarkers";
    if (i == P::kSave) t.left = "saveCalMarkers";
    dumpLine(o, i, t, n, s, i == P::kFringes || i == P::kCurve || i == P::kTest, toolkitColour);
  }
  return o.str();
}

TEST_F(KvlPanel, ModeButtonCyclesThroughCalMarkersWithTitlesAndLabels) {
  ASSERT_TRUE(panel->is<KVLMaskEdCntrlr>());
  Button* plain = Button::str(Button::staticClass(), "");
  const std::string toolkit = colourName(plain->colorIndex());
  plain->free();
  const struct {
    int mode;
    const char* title;
    const char* label;
  } cycle[] = {{1, "Fiducial Editor", " Fiducials "}, {2, "Cal Marker Editor", " Cal Markers "},
               {0, "Mask Editor", " Masks "}, {1, "Fiducial Editor", " Fiducials "},
               {2, "Cal Marker Editor", " Cal Markers "}};
  for (const auto& c : cycle) {
    push(panel->modeButton());
    EXPECT_EQ(panel->theBasicMode(), c.mode);
    EXPECT_EQ(editor->basicMode(), c.mode);
    EXPECT_EQ(title(), c.title);
    EXPECT_EQ(panel->modeButton()->str(), std::string(c.label));
    if (c.mode == 0) {
      EXPECT_EQ(dump(), expectedDump(0, 0, false, toolkit)) << "masks mode restored";
    }
  }
  EXPECT_EQ(dump(), expectedCalMarkersDump(0, 0, toolkit));
  EXPECT_EQ(panel->shapeButton(), panel->slot(P::kCurve));
  EXPECT_EQ(panel->controlButton(), panel->slot(P::kCurve));
  EXPECT_EQ(panel->usageButton(), panel->slot(P::kTest));
  // The editor works on the markers' lists now.
  EXPECT_EQ(editor->masterList(), kvl()->calMarkers()->theMasterList());
  EXPECT_EQ(editor->drawList(), kvl()->calMarkers()->theDrawList());
  EXPECT_EQ(editor->selectionList(), kvl()->calMarkers()->theSelectionList());
  // Three markers, two selected.
  kvl()->newTstCalMarkerCoords(nullptr);
  flt_pnt2_ary* a = new flt_pnt2_ary{};
  a->count = 3;
  ASSERT_EQ(dm_alloc_flt_pnt2_ary(a), 0);
  for (int i = 0; i < 3; ++i) a->items[i] = {40.0f * float(i + 1), 60.0f};
  kvl()->newTstCalMarkerCoords(a);
  for (int i = 0; i < 2; ++i) editor->selectionList()->add(editor->drawList()->at(i)->shared());
  panel->updateButtons();
  EXPECT_EQ(dump(), expectedCalMarkersDump(3, 2, toolkit));
  // Deleting the two selected keeps the unselected third.
  Fiducial* third = static_cast<Fiducial*>(editor->drawList()->at(2));
  answer(true);
  push(P::kDelete);
  ASSERT_EQ(editor->drawList()->size(), 1u);
  EXPECT_EQ(editor->drawList()->at(0), third);
  EXPECT_EQ(kvl()->calMarkers()->theMasterList()->size(), 1u);
  EXPECT_EQ(editor->numFiguresSelected(), 0);
  // Pick All, then Delete: the group is empty.
  push(P::kPickAll);
  EXPECT_EQ(editor->numFiguresSelected(), 1);
  answer(true);
  push(P::kDelete);
  EXPECT_EQ(markers(), std::vector<int>{});
  EXPECT_EQ(editor->drawList()->size(), 0u);
}

// By hand one marker of each kind: Test pushed, the first click places 65000 and the second
// nothing; with Ref pushed the next places 65001. Clear asks and takes only the markers.
TEST_F(KvlPanel, HandPlacedMarkersAndClear) {
  editor->addCircleOf(0.2f, {0, 0});
  push(panel->modeButton());
  editor->addCrossOf(0.1f, {0, 0});
  EXPECT_EQ(kvl()->tstCalMarkerDefined(), 0) << "fiducials mode adds a fiducial";
  push(panel->modeButton());
  ASSERT_EQ(panel->theBasicMode(), 2);
  clickInPicture({100, 80});
  EXPECT_EQ(markers(), std::vector<int>{65000});
  EXPECT_EQ(editor->numFiguresSelected(), 1) << "the new marker is the one selected";
  clickInPicture({200, 80});
  EXPECT_EQ(markers(), std::vector<int>{65000}) << "a second test marker is refused";
  push(P::kRef);
  EXPECT_EQ(static_cast<KVLMaskEdCntrlr*>(panel)->refBtnPushed(), 1);
  EXPECT_EQ(static_cast<KVLMaskEdCntrlr*>(panel)->testBtnPushed(), 0);
  clickInPicture({200, 80});
  clickInPicture({250, 80});
  EXPECT_EQ(markers(), (std::vector<int>{65000, 65001}));
  int16_t xy[2] = {0, 0};
  ASSERT_EQ(kvl()->refCalMarkerCoords(xy), 0);
  EXPECT_NEAR(xy[0], 200, 1);
  EXPECT_NEAR(xy[1], 80, 1);
  answer(false);
  push(panel->clearButton());
  EXPECT_EQ(markers().size(), 2u) << "declined";
  answer(true);
  push(panel->clearButton());
  EXPECT_EQ(markers(), std::vector<int>{});
  EXPECT_EQ(editor->theMasksGroup()->theMasterList()->size(), 1u) << "the mask figure stays";
  EXPECT_EQ(editor->fidsGroups()->getTotalNumFiducials(), 1) << "the fiducial stays";
  push(panel->clearButton());  // nothing left: no question
  EXPECT_EQ(questions, (std::vector<std::string>{" Delete all cal markers? ", " Delete all cal markers? "}));
}

// A marker file loaded in marker mode becomes the group the editor works on.
TEST_F(KvlPanel, LoadedMarkersAreTheWorkingLists) {
  TempDir dir;
  push(panel->modeButton());
  push(panel->modeButton());
  clickInPicture({100, 80});
  const std::string path = dir.path() + "/m.clm";
  auto* p = rt::make<rt::CharString>(path.c_str());
  EXPECT_EQ(kvl()->saveCalMarkersTo(p), nullptr);
  kvl()->delTstCalMarkers();
  EXPECT_EQ(kvl()->loadCalMarkersFrom(p), nullptr);
  p->free();
  EXPECT_EQ(markers(), std::vector<int>{65000});
  EXPECT_EQ(editor->drawList(), kvl()->calMarkers()->theDrawList());
  EXPECT_EQ(editor->masterList()->size(), 1u);
  EXPECT_EQ(panel->usageButton(), panel->slot(P::kTest)) << "the panel was reset";
}

// Markers set from coordinates in their mode leave the panel as reset, Test chosen again; a marker
// is drawn as a fiducial of its number is, its label and all.
TEST_F(KvlPanel, MarkersSetFromCoordinatesResetThePanelAndDrawAsFiducials) {
  const GraphicBuffer* pic = editor->view()->imagePtr();
  const size_t bytes = size_t((pic->width + 3) & ~3) * size_t(pic->height);
  auto picture = [&] { return std::vector<uint8_t>(pic->data, pic->data + bytes); };
  push(panel->modeButton());
  push(panel->modeButton());
  ASSERT_EQ(panel->theBasicMode(), 2);
  const std::vector<uint8_t> none = picture();
  push(P::kRef);
  ASSERT_EQ(panel->usageButton(), panel->slot(P::kRef));
  auto* a = new flt_pnt2_ary{};
  a->count = 1;
  ASSERT_EQ(dm_alloc_flt_pnt2_ary(a), 0);
  a->items[0] = {160, 120};
  kvl()->newTstCalMarkerCoords(a);
  EXPECT_EQ(panel->usageButton(), panel->slot(P::kTest)) << "the panel was reset";
  ASSERT_EQ(markers(), std::vector<int>{65000});
  auto* marker = static_cast<Fiducial*>(kvl()->calMarkers()->theMasterList()->at(0));
  const realPoint at{marker->theCenterX(), marker->theCenterY()};
  const float size = marker->geometric()->theWidth();
  const std::vector<uint8_t> marked = picture();
  ASSERT_NE(marked, none);
  kvl()->delTstCalMarkers();
  push(panel->modeButton());
  push(panel->modeButton());
  ASSERT_EQ(panel->theBasicMode(), 1);
  auto* fiducial = static_cast<Fiducial*>(editor->addCrossOf(size, at));
  ASSERT_NE(fiducial, nullptr);
  fiducial->number(65000);
  editor->updateView();
  EXPECT_EQ(picture(), marked);
}

// The markers are drawn in their mode only: the picture with a marker differs from the one
// without it, and back in masks mode the picture is the masks picture of before.
TEST_F(KvlPanel, MarkersAreDrawnInTheirModeOnly) {
  const GraphicBuffer* pic = editor->view()->imagePtr();
  const size_t bytes = size_t((pic->width + 3) & ~3) * size_t(pic->height);
  auto picture = [&] { return std::vector<uint8_t>(pic->data, pic->data + bytes); };
  const std::vector<uint8_t> masks = picture();
  push(panel->modeButton());
  push(panel->modeButton());
  const std::vector<uint8_t> none = picture();
  clickInPicture({160, 120});
  ASSERT_EQ(markers(), std::vector<int>{65000});
  const std::vector<uint8_t> marked = picture();
  EXPECT_NE(marked, none);
  EXPECT_GT(std::count(marked.begin(), marked.end(), uint8_t(255)), std::count(none.begin(), none.end(), uint8_t(255)));
  push(panel->modeButton());
  ASSERT_EQ(editor->basicMode(), 0);
  EXPECT_EQ(picture(), masks);
}

}  // namespace

}  // namespace mask_ed_cntrlr_test
