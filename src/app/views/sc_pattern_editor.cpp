/*
 * Builds and runs the window in which a stage pattern of one of three types (1 rectangular, 2
 * circular, 3 free positions) is edited, saved, loaded and run. Each type has its own state, and
 * patternType_ picks the one on show. A typed or clicked item notifies updateBecause, which calls
 * runHandler to convert the entry, store it in the pattern and drop any run state; the update
 * methods carry values back to the items with updatesEnabled_ at 0, so a refresh is not taken for
 * an edit. Operations that can fail return null on success or a text object that the caller must
 * free. A stage manager must be bound with setStageControlMgr before stage moves, runs or loads
 * work.
 */
#include "app/views/sc_pattern_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "app/app.h"
#include "app/app_cell_values.h"
#include "app/file_manager/file_manager.h"
#include "app/views/sc_pat_map.h"
#include "app/views/sc_pat_map_stat.h"
#include "app/views/sc_pos_list.h"
#include "desktop/desktop.h"
#include "hardware/stage_control_mgr.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/fname_edit.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/string_edit.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/display/cursor.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/font.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/layers/layer_group.h"
#include "units/unit_functions.h"

// The strings here are the names by which buttons, the file manager and other senders reach the
// methods. The colon matters: "savePattern" asks the user for a file, while "savePattern:" takes a
// name and calls savePatternNamed. Each operation in kBtnSpecs and each selector handed to the
// file manager has its entry in this table.
TS_CLASS(SCPatternEditor, StdLayer2, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("masterModel:", masterModel), TS_OP("setStageControlMgr:", setStageControlMgr),
         TS_OP("prepareToOpen", prepareToOpen), TS_OP("changeUnitSystem", changeUnitSystem),
         TS_OP("setUnitsInfo", setUnitsInfo), TS_OP("getLinUnit", getLinUnit), TS_OP("getAngUnit", getAngUnit),
         TS_OP("getLinFmtSTR", getLinFmtSTR), TS_OP("getLinUnitSTR", getLinUnitSTR),
         TS_OP("getAngFmtSTR", getAngFmtSTR), TS_OP("updateAll", updateAll), TS_OP("doLayout", doLayout),
         TS_OP("userPushed:", userPushed), TS_OP("isOkToChange", isOkToChange), TS_OP("setOrigin", setOrigin),
         TS_OP("setPatternOrigin", setPatternOrigin), TS_OP("setLoad", setLoad), TS_OP("clearLoad", clearLoad),
         TS_OP("gotoOrigin", gotoOrigin), TS_OP("gotoLoad", gotoLoad), TS_OP("checkStages", checkStages),
         TS_OP("runPattern", runPattern), TS_OP("continuePattern", continuePattern),
         TS_OP("doAlignment", doAlignment), TS_OP("savePattern", savePattern), TS_OP("resavePattern", resavePattern),
         TS_OP("loadPattern", loadPattern), TS_OP("savePattern:", savePatternNamed),
         TS_OP("loadPattern:", loadPatternNamed), TS_OP("savePatternTo:", savePatternTo),
         TS_OP("loadPatternFrom:", loadPatternFrom), TS_OP("getDirnameSTR", getDirnameSTR),
         TS_OP("getFilenameSTR", getFilenameSTR), TS_OP("openPosEditor", openPosEditor),
         TS_OP("openPosStatusVw", openPosStatusVw), TS_OP("closePosEditor", closePosEditor),
         TS_OP("closePosStatusVw", closePosStatusVw), TS_OP("activateButtons:", activateButtons),
         TS_OP("deactivateButtons:", deactivateButtons), TS_OP("changePatternType", changePatternType),
         TS_OP("selectPatternType:", selectPatternType), TS_OP("processMotionCtrlEvent", processMotionCtrlEvent),
         TS_OP("setPatPos:status:", setPatPosStatus), TS_OP("setGridPt:status:", setGridPtStatus),
         TS_OP("getGridPt:", getGridPt), TS_OP("userQuery:", userQuery), TS_OP("userQuery:firstButSTR:secondButSTR:", userQueryFirstSecond),
         TS_OP("userQuery:firstButSTR:secondButSTR:thirdButSTR:", userQueryFirstSecondThird));

namespace {

// Infinity has two meanings for a number item: as a value it says the item is empty, as a limit it
// says there is no bound. Test for it before converting or casting a value read from an item.
constexpr double kNoNumber = std::numeric_limits<double>::infinity();
// Stands for an empty count once the value is an integer, because infinity cannot be cast to
// int32_t.
constexpr int32_t kIntNoVal = std::numeric_limits<int32_t>::max();
constexpr int kLabelWidth = 15, kUnitWidth = 3, kValueSize = 14;
constexpr int kBtnCols = 3, kBtnRows = 4;
constexpr int32_t kMillimetresCode = 19, kInchesCode = 14, kDegreesCode = 33;

// The kind decides which value layer createObjects builds. Choice items are not typed into: each
// notice from one moves the setting on to its next value in runHandler.
enum class Kind { Number, Choice, Text, File };
enum class Unit { None, Lin, Ang, Sec };

// One row of the window's item table: value layer, format and accepted entries, the labels of
// the rectangular and the circular layout.
struct ItemSpec {
  // Rows that updateBtmLabels formats must stay Number, since it uses the result of number_of
  // without a null test.
  Kind kind;
  const char* format;  // nullptr: the display unit's format
  bool emptyOk;
  // The limits hold for the number as typed, in the display unit, and are not converted: a row
  // space may be 0 up to but not including 10000, whether that means millimetres or inches.
  double lo, hi;
  bool loIncl, hiIncl;
  const char* rectLabel;
  const char* circLabel;  // nullptr: blank and disabled
  Unit unit;
};

constexpr double kN = kNoNumber;
// The position of a row is its item index, so the order must match the item constants used by
// runHandler and the update methods. createObjects also relies on it: the rows up to and including
// "Order:" go to the upper panel, those from "Origin X:" on to the lower one.
const ItemSpec kItemSpecs[SCPatternEditor::kItems] = {
    {Kind::Number, "%8.0f", false, kN, kN, true, true, "Num Rows:", "Num Circles:", Unit::None},
    {Kind::Number, "%8.0f", false, kN, kN, true, true, "Num Cols:", "Num Radials:", Unit::None},
    {Kind::Number, nullptr, false, 0, 10000, true, false, "Row Space:", "Radius 1:", Unit::Lin},
    {Kind::Number, nullptr, false, 0, 10000, true, false, "Col Space:", "Radius 2:", Unit::Lin},
    {Kind::Number, "%8.0f", true, 2, 100, true, false, "Sec Row  Incr:", nullptr, Unit::None},
    {Kind::Number, "%8.0f", true, 2, 100, true, false, "Sec Col  Incr:", nullptr, Unit::None},
    {Kind::Number, nullptr, true, 0, 10000, false, false, "Sec Row Space:", nullptr, Unit::Lin},
    {Kind::Number, nullptr, true, 0, 10000, false, false, "Sec Col Space:", nullptr, Unit::Lin},
    {Kind::Choice, nullptr, false, kN, kN, true, true, "Origin Loc:", nullptr, Unit::None},
    {Kind::Choice, nullptr, false, kN, kN, true, true, "Order:", "Order:", Unit::None},
    {Kind::Number, nullptr, false, -1000, 1000, false, false, "Origin X:", "Origin X:", Unit::Lin},
    {Kind::Number, nullptr, false, -1000, 1000, false, false, "Origin Y:", "Origin Y:", Unit::Lin},
    {Kind::Number, nullptr, true, -1000, 1000, false, false, "Load X:", "Load X:", Unit::Lin},
    {Kind::Number, nullptr, true, -1000, 1000, false, false, "Load Y:", "Load Y:", Unit::Lin},
    {Kind::Number, "%12.4f", true, -1000, 1000, false, false, "Rotation:", "Rotation:", Unit::Ang},
    {Kind::Choice, nullptr, false, kN, kN, true, true, "Operation:", "Operation:", Unit::None},
    {Kind::File, nullptr, true, kN, kN, true, true, "Filename:", "Filename:", Unit::None},
    {Kind::Choice, nullptr, false, kN, kN, true, true, "Prompt:", "Prompt:", Unit::None},
    {Kind::Number, "%11.2f", false, 0, kN, true, true, "Pre-Pause:", "Pre-Pause:", Unit::Sec},
    {Kind::Number, "%11.2f", false, 0, kN, true, true, "Post-Pause:", "Post-Pause:", Unit::Sec},
    {Kind::Choice, nullptr, false, kN, kN, true, true, "Failure Action:", "Failure Action:", Unit::None},
    {Kind::Text, nullptr, true, kN, kN, true, true, "Start Command:", "Start Command:", Unit::None},
    {Kind::Text, nullptr, true, kN, kN, true, true, "End Command:", "End Command:", Unit::None},
};

// Each button's operation is also its action: a button whose action is "ignore" (a new
// button's) swallows the press, and the editor would never hear of it.
struct BtnSpec {
  const char* text;
  // Bits tested by activateButtons and deactivateButtons. Buttons may share a bit: 0x100 switches
  // Save and Resave together, and a mask of 0x180 adds Edit Pos. The blank button has no bit, so
  // no mask can activate it.
  uint32_t mask;
  const char* operation;
};
// Listed column by column, four to a column, in the order of the button constants that userPushed
// switches on. The text "Rect" is only the first one shown; updateBtns replaces it with the name
// of the current type.
const BtnSpec kBtnSpecs[SCPatternEditor::kBtns] = {
    {"Set Origin", 0x001, "setOrigin"}, {"", 0, nullptr},
    {"Goto Origin", 0x004, "gotoOrigin"}, {"Edit Pos", 0x080, "openPosEditor"},
    {"Set Load", 0x010, "setLoad"},     {"Unset Load", 0x020, "clearLoad"},
    {"Goto Load", 0x040, "gotoLoad"},   {"View Pos", 0x800, "openPosStatusVw"},
    {"Save", 0x100, "savePattern"},     {"Resave", 0x100, "resavePattern"},
    {"Load", 0x200, "loadPattern"},     {"Rect", 0x400, "changePatternType"},
};

// Right-aligns the label so that the colons line up: "Order:" gets nine blanks to reach 15
// characters, plus one blank at each end, 17 in all. Longer text widens the label and is cut only
// at the buffer's 63 characters.
std::string label_text(const char* text) {
  char b[64];
  std::snprintf(b, sizeof b, " %*s ", kLabelWidth, text ? text : "");
  return b;
}

// Left-aligns and pads to three characters, so "mm" becomes "mm " and an item without a unit keeps
// the same width as one with "sec".
std::string unit_text(const char* text) {
  char b[32];
  std::snprintf(b, sizeof b, "%-*s", kUnitWidth, text ? text : "");
  return b;
}

bool float_set(float v) { return sc_is_set(v); }

// Gives null for a missing item and for one whose value layer is not a number, which lets callers
// loop over mixed rows.
NumEdit* number_of(LabelValueLabel* item) {
  Layer* v = item ? item->value() : nullptr;
  return v && v->isKindOf(NumEdit::staticClass()) ? static_cast<NumEdit*>(v) : nullptr;
}

// Turns the empty-string-means-success results of the pattern functions into the
// null-means-success results of this class. A non-null object belongs to the caller; showError
// frees it after display.
rt::CharString* text_object(const std::string& s) { return s.empty() ? nullptr : rt::make<rt::CharString>(s.c_str()); }

// The directory part of a path ("." when it has none) and its file name.
std::string dir_part(const std::string& path) {
  const size_t k = path.find_last_of('/');
  return k == std::string::npos ? std::string(".") : k == 0 ? std::string("/") : path.substr(0, k);
}
std::string name_part(const std::string& path) {
  const size_t k = path.find_last_of('/');
  return k == std::string::npos ? path : path.substr(k + 1);
}

// Steps through 0 to count - 1 and wraps: with a count of 4, 2 gives 3 and 3 gives 0.
char next_in(int8_t v, int count) { return char((v + 1) % count); }

}  // namespace

// ---- creation and binding

SCPatternEditor* SCPatternEditor::create() { return static_cast<SCPatternEditor*>(DispObject::create(staticClass())); }

// Sets up all three pattern states with provisional units before any layer exists.
// setStageControlMgr later replaces these defaults with ones in the stage's own units.
SCPatternEditor* SCPatternEditor::initialize() {
  StdLayer2::initialize();
  assignSTR(defaultTitleSTR());
  linUnit_ = kMillimetresCode;
  angUnit_ = kDegreesCode;
  for (int t = 1; t <= 3; ++t) {
    AppPatternState& s = stateOfType(t);
    s.desc.type = int8_t(t);
    sc_pat_set_defaults(s.desc, kMillimetresCode, kDegreesCode, false);
    // The hook looks at posStatusVw_ each time it is called, so the status window may open, close
    // or be rebuilt while the hook stays in place. It captures this, and loadPatternFrom therefore
    // hands it on when it replaces a state.
    s.statusHook = [this](int32_t col, int32_t row, char status) {
      if (posStatusVw_) posStatusVw_->setGridPtStatus(sc_grid_pt(uint32_t(col), uint32_t(row)), status);
    };
  }
  createObjects();
  return this;
}

// Builds every part once, for all pattern types; later changes of type only relabel, enable or
// swap the parts. The button panel is laid out first because its width sets the width of
// everything else.
void SCPatternEditor::createObjects() {
  const auto panel = [](int16_t border) {
    auto* p = rt::make<BorderLayer>();
    p->initialize();
    p->borderWidth(border);
    p->origin(0);
    return p;
  };
  paramPanel_ = panel(2);
  btmPanel_ = panel(2);
  btnPanel_ = panel(0);
  posLister_ = SCPosList::create();
  posLister_->setPatternEditor(this);
  posLister_->borderWidth(2);
  pathLayer_ = StringLayer::strFont(nullptr, "", Font::fontName("Courier New(-12)"));
  pathLayer_->borderWidth(2);
  pathLayer_->justification('L');
  // Takes the editor's own share of each part, so that removing a part from its back layer does
  // not end it. doLayout depends on this when it swaps the upper layer, and terminate gives the
  // share back.
  for (Layer* l : {static_cast<Layer*>(paramPanel_), static_cast<Layer*>(btmPanel_), static_cast<Layer*>(btnPanel_),
                   static_cast<Layer*>(pathLayer_), static_cast<Layer*>(posLister_)})
    l->shared();
  const std::string blank = label_text(""), blankUnit = unit_text("");
  for (int i = 0; i < kItems; ++i) {
    const ItemSpec& s = kItemSpecs[i];
    Layer* value = nullptr;
    switch (s.kind) {
      case Kind::Number: {
        NumEdit* n = NumEdit::numberFormatSTRMaxValueSize(nullptr, 0, s.format ? s.format : linFmt_, kValueSize);
        // Applied to the typed number only; showNumber lifts these limits for values that come
        // from the pattern.
        n->minIncludeMaxInclude(s.lo, s.loIncl, s.hi, s.hiIncl);
        n->noEntryOK(s.emptyOk ? 1 : 0);
        value = n;
        break;
      }
      case Kind::Choice: value = StringLayer2::createMaxValueSize(nullptr, kValueSize); break;
      case Kind::Text: value = StringEdit::strMaxValueSize(nullptr, "", kValueSize); break;
      case Kind::File: {
        FNameEdit* f = FNameEdit::strMaxValueSize(nullptr, "", 20 - 3);
        value = f;
        break;
      }
    }
    LabelValueLabel* item = LabelValueLabel::createInterfaceForLabel1Label2(value, blank.c_str(), blankUnit.c_str());
    // The colour is looked up at run time and may be null, in which case the labels keep their
    // own.
    if (stdYellow) {
      if (item->label1()) item->label1()->color(stdYellow);
      if (item->label2()) item->label2()->color(stdYellow);
    }
    item->borderWidth(0);
    item->format();
    item->shared();
    items_[size_t(i)] = item;
  }
  // Neither pause accepts an empty entry, so both items start at 0 instead of blank.
  if (NumEdit* n = number_of(items_[kPrePause])) n->number(0);
  if (NumEdit* n = number_of(items_[kPostPause])) n->number(0);
  for (int i = 0; i < kBtns; ++i) {
    Button* b = Button::str(Button::staticClass(), kBtnSpecs[i].text);
    // As client the editor receives the press in userPushed, which finds the button by its place
    // in btns_.
    b->client(this);
    if (kBtnSpecs[i].operation) b->leftButtonAction(rt::intern(kBtnSpecs[i].operation));
    b->borderWidth(2);
    b->extent(pt_make(132, 30));
    b->useDelay(1);
    b->attachTo(btnPanel_);
    if (i == kBlankBtn) b->deactivate();
    b->shared();
    btns_[size_t(i)] = b;
  }
  // The buttons column by column, each column top to bottom.
  int16_t x = btnPanel_->left(), y = btnPanel_->top();
  Button* last = nullptr;
  for (int c = 0; c < kBtnCols; ++c) {
    int16_t rowY = y;
    for (int r = 0; r < kBtnRows; ++r) {
      // Column c, row r is table entry c * 4 + r; column 1, row 2 is entry 6, "Goto Load".
      last = btns_[size_t(c * kBtnRows + r)];
      last->outsideOrigin(pt_make(x, rowY));
      rowY = last->adjacentBottom();
    }
    x = last->adjacentRight();
  }
  // After the loops last is the bottom right button, so its outer edges bound the whole grid. The
  // + 1 is there because right and bottom are the last coordinates inside, not the first ones past
  // it: edges 0 and 9 span 10.
  btnPanel_->extent(pt_make(int16_t(last->outsideRight() - btnPanel_->left() + 1),
                            int16_t(last->outsideBottom() - btnPanel_->top() + 1)));
  const int16_t w = btnPanel_->width();
  // Stacks the items from..to-1 downwards from 5 below the panel's top, then sizes the panel to
  // end where the last item does. Centring comes in a second loop, once the panel has its final
  // width.
  const auto place = [this, w](BorderLayer* p, int from, int to) {
    int16_t top = int16_t(p->top() + 5);
    for (int i = from; i < to; ++i) {
      LabelValueLabel* item = items_[size_t(i)];
      item->attachTo(p);
      item->outsideTop(top);
      top = item->adjacentBottom();
    }
    p->extent(pt_make(w, int16_t(top - p->top())));
    for (int i = from; i < to; ++i) items_[size_t(i)]->centerX(int16_t(p->left() + w / 2));
  };
  // The upper bound is exclusive, so + 2 takes in the origin location and the order item that
  // follows it.
  place(paramPanel_, 0, kRectOriginLoc + 2);
  place(btmPanel_, kOriginX, kItems);
  // The position list takes the parameter panel's size, because doLayout puts one in the place of
  // the other.
  posLister_->extent(pt_make(w, paramPanel_->height()));
  pathLayer_->extent(pt_make(w, pathLayer_->height()));
  // Done last, so that giving the items their first values and places does not run the handlers.
  for (LabelValueLabel* item : items_) item->addDependent(this);
}

// Accepts only an App other than the editor itself; anything else is reported and leaves the
// present binding alone. The display units are read again, as they come from the application's
// cell values.
SCPatternEditor* SCPatternEditor::masterModel(rt::Object* app) {
  if (!app || app == this || !app->isKindOf(App::staticClass())) {
    error("invalid object");
    return this;
  }
  app_ = static_cast<App*>(app);
  fileManager_ = app_->fileManager();
  return setUnitsInfo();
}

// Binds the stage manager and brings the editor to its starting view, the rectangular type. Map
// windows are deleted.
SCPatternEditor* SCPatternEditor::setStageControlMgr(rt::Object* mgr) {
  if (!mgr || !mgr->isKindOf(SCMgr::staticClass())) {
    error("invalid anObj");
    return this;
  }
  // Must be read before sc_ is replaced. It is also true after a manager was freed, because
  // updateBecause then sets sc_ to null; the next manager bound gives all three patterns fresh
  // defaults.
  const bool first = !sc_;
  if (sc_ && sc_ != mgr) sc_->removeDependent(this);
  sc_ = static_cast<SCMgr*>(mgr);
  sc_->addDependent(this);
  deletePosEditor();
  deletePosStatusVw();
  // The patterns made with the editor take the stage's units for their values; a manager bound
  // again keeps the patterns the user made.
  for (int t = 1; first && t <= 3; ++t) {
    AppPatternState& s = stateOfType(t);
    s.desc.linUnit = s.desc.angUnit = 0;
    sc_pat_set_defaults(s.desc, sc_->getLinUnit(), sc_->getAngUnit(), sc_->stageInfo().si != nullptr);
    // Index -1 and no statuses mean that no run is under way, the same state resetPattern sets.
    s.posAryIndex = -1;
    s.statuses.clear();
  }
  posLister_->setStageControlMgr(sc_);
  // The list always edits the free pattern, whichever type is on show.
  posLister_->setList(&stateOfType(3).desc);
  patternType_ = 1;
  doLayout();
  updateAll();
  return this;
}

// ---- units

SCPatternEditor* SCPatternEditor::setUnitsInfo() {
  const bool metric = !app_ || app_cells::keyOf(app_, "P_PATTERN_UNITS", 2) == 2;
  linUnit_ = metric ? kMillimetresCode : kInchesCode;
  linFmt_ = metric ? "%12.4f" : "%12.5f";
  linUnitStr_ = metric ? "mm" : "in";
  angUnit_ = kDegreesCode;
  return this;
}

// Refreshes every item after the switch, so the numbers change with their unit labels while the
// stored pattern stays as it was.
SCPatternEditor* SCPatternEditor::changeUnitSystem() {
  setUnitsInfo();
  return updateAll();
}

// Pattern unit to display unit. A pattern unit of 0 means none was given, and the value passes
// unchanged. With a pattern in inches and a metric display, 2 is shown as 50.8.
double SCPatternEditor::lin(double v) const {
  const int32_t u = const_cast<SCPatternEditor*>(this)->curPattern()->linUnit;
  return u && u != linUnit_ ? convert_length_units(v, u, linUnit_) : v;
}
double SCPatternEditor::ang(double v) const {
  const int32_t u = const_cast<SCPatternEditor*>(this)->curPattern()->angUnit;
  return u && u != angUnit_ ? convert_angle_units(v, u, angUnit_) : v;
}
// The reverse of lin, for typed values: 50.8 typed in millimetres is stored as 2 in an inch
// pattern.
double SCPatternEditor::linIn(double v) const {
  const int32_t u = const_cast<SCPatternEditor*>(this)->curPattern()->linUnit;
  return u && u != linUnit_ ? convert_length_units(v, linUnit_, u) : v;
}
double SCPatternEditor::angIn(double v) const {
  const int32_t u = const_cast<SCPatternEditor*>(this)->curPattern()->angUnit;
  return u && u != angUnit_ ? convert_angle_units(v, angUnit_, u) : v;
}

// Without a manager the stage counts as Cartesian.
bool SCPatternEditor::polar() const { return sc_ && sc_->getCoordSys() == SC_POLAR; }

// ---- layout

SCPatternEditor* SCPatternEditor::doLayout() {
  const bool wasShown = visible();
  if (wasShown) erase();
  // The old upper layer must leave the window before the new one is chosen, or the parameter panel
  // and the position list would both stay attached.
  if (upperLayer_) {
    if (upperLayer_->visible()) upperLayer_->erase();
    if (upperLayer_->backLayer()) upperLayer_->removeFromBackLayer();
  }
  upperLayer_ = patternType_ == 3 ? static_cast<Layer*>(posLister_) : paramPanel_;
  Layer* app = applicationLayer();
  int16_t top = int16_t(app->top() + 5);
  for (Layer* l : {upperLayer_, static_cast<Layer*>(btmPanel_), static_cast<Layer*>(pathLayer_),
                   static_cast<Layer*>(btnPanel_)}) {
    if (!l->backLayer()) l->attachTo(app);
    l->outsideOrigin(pt_make(l->outsideLeft(), top));
    top = int16_t(l->adjacentBottom() + 5);
  }
  // The parts can be centred only after this, because the centre depends on the new width. The
  // second loop changes the horizontal centre and keeps the vertical one from the stacking.
  appLayerExtent(pt_make(int16_t(btnPanel_->outsideWidth() + 10), int16_t(btnPanel_->outsideBottom() - app->top() + 5)));
  for (Layer* l : {upperLayer_, static_cast<Layer*>(btmPanel_), static_cast<Layer*>(pathLayer_),
                   static_cast<Layer*>(btnPanel_)})
    l->outsideCenter(pt_make(int16_t(app->centerX()), pt_y(l->outsideCenter())));
  if (wasShown) show();
  return this;
}

// ---- display

void SCPatternEditor::showNumber(int i, double v) {
  NumEdit* n = number_of(items_[size_t(i)]);
  if (!n) return;
  // A value the program shows need not lie in the range the user may type.
  const double lo = n->minNumber(), hi = n->maxNumber();
  const int32_t empty = n->noEntryOK();
  n->minNumber(kNoNumber);
  n->maxNumber(kNoNumber);
  n->noEntryOK(1);
  n->number(v);
  n->minNumber(lo);
  n->maxNumber(hi);
  n->noEntryOK(empty);
}

// Does nothing for a number item; null text clears the item.
void SCPatternEditor::showText(int i, const char* text) {
  Layer* v = items_[size_t(i)]->value();
  if (v && v->isKindOf(StringLayer::staticClass())) static_cast<StringLayer*>(v)->assignSTR(text ? text : "");
}

void SCPatternEditor::setLabels(int i, const char* label, const char* unit) {
  LabelValueLabel* item = items_[size_t(i)];
  item->setLabel1STR(label_text(label).c_str());
  item->setLabel2STR(unit_text(unit).c_str());
}

// For the free type only the list's units need refreshing, since the parameter panel is hidden.
// Otherwise labels, formats and editing are set for the rectangular or circular layout.
SCPatternEditor* SCPatternEditor::updateTopLabels() {
  if (patternType_ == 3) {
    posLister_->updateUnits();
    return this;
  }
  const bool rect = patternType_ == 1;
  for (int i = kRowsOrCircs; i <= kRectOriginLoc; ++i) {
    const ItemSpec& s = kItemSpecs[i];
    const char* label = rect ? s.rectLabel : s.circLabel;
    // A row without a label in this layout gets no unit either; for the circular type that holds
    // for both secondary spacings.
    const bool lin = s.unit == Unit::Lin && label;
    setLabels(i, label ? label : "", lin ? linUnitStr_ : "");
    if (s.unit == Unit::Lin)
      if (NumEdit* n = number_of(items_[size_t(i)])) n->formatSTR(linFmt_);
    if (label)
      items_[size_t(i)]->enableEditing();
    else
      items_[size_t(i)]->disableEditing();
  }
  setLabels(kOrder, "Order:", "");
  return this;
}

// Shows the current pattern's counts, spacings, origin location and order. Unset counts and
// lengths become empty items, and lengths are converted to the display unit.
SCPatternEditor* SCPatternEditor::updateTopValues() {
  if (patternType_ == 3) return this;
  const ScPatternDesc& d = *curPattern();
  updatesEnabled_ = 0;
  const auto count = [](uint32_t n) { return n == kScPatCountNotSet ? kNoNumber : double(n); };
  const auto len = [this](float v) { return float_set(v) ? lin(v) : kNoNumber; };
  showNumber(kRowsOrCircs, count(d.numRowsOrCircles));
  showNumber(kColsOrRads, count(d.numColsOrRadials));
  showNumber(kRowSpace, len(d.rowSpcOrRad1));
  showNumber(kColSpace, len(d.colSpcOrRad2));
  if (patternType_ == 1) {
    showNumber(kSecRows, count(d.secNumRows));
    showNumber(kSecCols, count(d.secNumCols));
    showNumber(kSecRowSpace, len(d.secRowSpc));
    showNumber(kSecColSpace, len(d.secColSpc));
    showText(kRectOriginLoc, sc_pat_origin_loc_str(d.rectOriginLoc));
  } else {
    // The circular type has no secondary grid, so these items are cleared lest they keep values
    // from the rectangular pattern.
    for (int i = kSecRows; i <= kSecColSpace; ++i) showNumber(i, kNoNumber);
    showText(kRectOriginLoc, "");
  }
  // The type is passed along because the same order number has different meanings for different
  // types.
  showText(kOrder, sc_pat_order_str(d.type, d.order));
  updatesEnabled_ = 1;
  return this;
}

// On a polar stage the second coordinate is an angle: its label, unit and number format all
// change, while the first stays a length.
SCPatternEditor* SCPatternEditor::updateBtmLabels() {
  const bool p = polar();
  setLabels(kOriginX, p ? "Origin R:" : "Origin X:", linUnitStr_);
  setLabels(kOriginY, p ? "Origin T:" : "Origin Y:", p ? getAngUnitSTR() : linUnitStr_);
  setLabels(kLoadX, p ? "Load R:" : "Load X:", linUnitStr_);
  setLabels(kLoadY, p ? "Load T:" : "Load Y:", p ? getAngUnitSTR() : linUnitStr_);
  for (int i : {kOriginX, kLoadX}) number_of(items_[size_t(i)])->formatSTR(linFmt_);
  for (int i : {kOriginY, kLoadY}) number_of(items_[size_t(i)])->formatSTR(p ? getAngFmtSTR() : linFmt_);
  setLabels(kRotation, "Rotation:", getAngUnitSTR());
  number_of(items_[kRotation])->formatSTR(getAngFmtSTR());
  items_[kRotation]->enableEditing();
  setLabels(kOperation, "Operation:", "");
  updateScriptFilenameLabel();
  setLabels(kPrompt, "Prompt:", "");
  setLabels(kPrePause, "Pre-Pause:", "sec");
  setLabels(kPostPause, "Post-Pause:", "sec");
  setLabels(kAction, "Failure Action:", "");
  setLabels(kStartCmd, "Start Command:", "");
  setLabels(kEndCmd, "End Command:", "");
  return this;
}

// The file name applies only when the operation is 2, the script; for other operations the label
// is blank and the item disabled. It ends with updatesEnabled_ at 1 whatever it was before, so it
// must not be called in the middle of a quiet refresh.
SCPatternEditor* SCPatternEditor::updateScriptFilenameLabel() {
  updatesEnabled_ = 0;
  const bool script = curPattern()->operation == 2;
  LabelValueLabel* item = items_[kScriptFilename];
  item->setLabel1STR(label_text(script ? "Filename:" : "").c_str());
  if (script)
    item->enableEditing();
  else
    item->disableEditing();
  updatesEnabled_ = 1;
  return this;
}

SCPatternEditor* SCPatternEditor::updateBtmValues() {
  // Stays 0 across all the calls below: each of them restores the value it found, here 0, instead
  // of setting 1.
  updatesEnabled_ = 0;
  const float r = curPattern()->rotation;
  showNumber(kRotation, float_set(r) ? ang(r) : kNoNumber);
  updateOrigins();
  updateLoads();
  updateOperation();
  updateScriptFilename();
  updatePrompt();
  updatePauses();
  updateAction();
  updateCmds();
  updatesEnabled_ = 1;
  return this;
}


namespace {
// Refreshing a field must not read it back as the user's edit: updates stay off until the
// refresh is done, on every path out of it.
class ScEditorQuiet {
 public:
  explicit ScEditorQuiet(int32_t& flag) : flag_(flag), was_(flag) { flag_ = 0; }
  ~ScEditorQuiet() { flag_ = was_; }
  ScEditorQuiet(const ScEditorQuiet&) = delete;
  ScEditorQuiet& operator=(const ScEditorQuiet&) = delete;

 private:
  int32_t& flag_;
  int32_t was_;
};
}  // namespace

SCPatternEditor* SCPatternEditor::updateOrigins() {
  const ScEditorQuiet quiet(updatesEnabled_);
  // A position may carry units of its own, for instance those of the stage it was read from. The
  // pattern's units are used only where the position's unit is 0.
  const ScFreePos& o = curState().setup.origin;
  const auto oLin = [&](float v) {
    const int32_t u = o.linUnit ? o.linUnit : curPattern()->linUnit;
    return u && u != linUnit_ ? convert_length_units(v, u, linUnit_) : double(v);
  };
  const auto oAng = [&](float v) {
    const int32_t u = o.angUnit ? o.angUnit : curPattern()->angUnit;
    return u && u != angUnit_ ? convert_angle_units(v, u, angUnit_) : double(v);
  };
  // Without an origin the items keep what they showed.
  if (float_set(o.coords[SC_X])) {
    showNumber(kOriginX, oLin(o.coords[SC_X]));
    if (polar())
      showNumber(kOriginY, float_set(o.coords[SC_T]) ? oAng(o.coords[SC_T]) : 0.0);
    else
      showNumber(kOriginY, float_set(o.coords[SC_Y]) ? oLin(o.coords[SC_Y]) : 0.0);
  }
  return this;
}

// Unlike the origin, an unset load position empties its items; this is how clearLoad becomes
// visible.
SCPatternEditor* SCPatternEditor::updateLoads() {
  const ScEditorQuiet quiet(updatesEnabled_);
  const ScFreePos& l = curState().setup.load;
  const int32_t lu = l.linUnit ? l.linUnit : curPattern()->linUnit, au = l.angUnit ? l.angUnit : curPattern()->angUnit;
  const auto lLin = [&](float v) {
    if (!float_set(v)) return kNoNumber;
    return lu && lu != linUnit_ ? convert_length_units(v, lu, linUnit_) : double(v);
  };
  const auto lAng = [&](float v) {
    if (!float_set(v)) return kNoNumber;
    return au && au != angUnit_ ? convert_angle_units(v, au, angUnit_) : double(v);
  };
  showNumber(kLoadX, lLin(l.coords[SC_X]));
  showNumber(kLoadY, polar() ? lAng(l.coords[SC_T]) : lLin(l.coords[SC_Y]));
  return this;
}

SCPatternEditor* SCPatternEditor::updateOperation() {
  const ScEditorQuiet quiet(updatesEnabled_);
  showText(kOperation, sc_pat_operation_str(curPattern()->operation));
  return this;
}

SCPatternEditor* SCPatternEditor::updateScriptFilename() {
  const ScEditorQuiet quiet(updatesEnabled_);
  showText(kScriptFilename, curPattern()->operation == 2 ? curState().setup.scriptFile.c_str() : "");
  return this;
}

SCPatternEditor* SCPatternEditor::updatePrompt() {
  const ScEditorQuiet quiet(updatesEnabled_);
  showText(kPrompt, sc_pat_prompt_str(curPattern()->prompt));
  return this;
}

SCPatternEditor* SCPatternEditor::updatePauses() {
  const ScEditorQuiet quiet(updatesEnabled_);
  showNumber(kPrePause, curPattern()->pauseBefore);
  showNumber(kPostPause, curPattern()->pauseAfter);
  return this;
}

SCPatternEditor* SCPatternEditor::updateAction() {
  const ScEditorQuiet quiet(updatesEnabled_);
  showText(kAction, sc_pat_failure_action_str(curPattern()->failureAction));
  return this;
}

SCPatternEditor* SCPatternEditor::updateCmds() {
  const ScEditorQuiet quiet(updatesEnabled_);
  showText(kStartCmd, curState().setup.startCmd.c_str());
  showText(kEndCmd, curState().setup.endCmd.c_str());
  return this;
}

// Each type remembers its own file, at index type - 1. The line is empty until both directory and
// name are known, and is cut at 511 characters.
SCPatternEditor* SCPatternEditor::updatePathLayer() {
  const std::string& dir = dirs_[size_t(patternType_ - 1)];
  const std::string& name = names_[size_t(patternType_ - 1)];
  std::string path = !dir.empty() && !name.empty() ? dir + "/" + name : std::string();
  if (path.size() > 511) path.resize(511);
  pathLayer_->assignSTR(path.c_str());
  return this;
}

SCPatternEditor* SCPatternEditor::updateBtns() {
  const char* type = sc_pat_type_str(patternType_);
  btns_[kTypeBtn]->strs(type);
  char title[64];
  std::snprintf(title, sizeof title, "Pattern Editor (%s)", type);
  assignSTR(title);
  return this;
}

// Labels go before values, because the labels step sets the number formats that the values are
// shown with.
SCPatternEditor* SCPatternEditor::updateAll() {
  updateTopLabels();
  updateTopValues();
  updateBtmLabels();
  updateBtmValues();
  updatePathLayer();
  return updateBtns();
}

SCPatternEditor* SCPatternEditor::activateButtons(int32_t mask) {
  for (int i = 0; i < kBtns; ++i)
    if (kBtnSpecs[i].mask & uint32_t(mask)) btns_[size_t(i)]->activate();
  return this;
}

SCPatternEditor* SCPatternEditor::deactivateButtons(int32_t mask) {
  for (int i = 0; i < kBtns; ++i)
    if (kBtnSpecs[i].mask & uint32_t(mask)) btns_[size_t(i)]->deactivate();
  return this;
}

// ---- notifications and the guard

void SCPatternEditor::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StdLayer2::updateBecause(sender, aspect);
  // The application may end its stage manager before its editor.
  if (sender && sender == sc_) {
    if (aspect == rt::Sel(rt::sel<"free">)) sc_ = nullptr;
    return;
  }
  if (!updatesEnabled_ || aspect == rt::Sel(rt::sel<"free">)) return;
  for (int i = 0; i < kItems; ++i)
    if (sender == items_[size_t(i)]) {
      runHandler(i);
      return;
    }
  if (sender && sender == posEditor_) {
    // A map window that closes is deleted here, and the next open builds a new one.
    // deletePosEditor keeps its place for that.
    if (aspect == rt::Sel(rt::sel<"close">)) {
      posEditor_->erase();
      deletePosEditor();
    }
    return;
  }
  if (sender && sender == posStatusVw_) {
    if (aspect == rt::Sel(rt::sel<"close">)) {
      posStatusVw_->erase();
      deletePosStatusVw();
    }
  }
}

// With no run begun (index below 0) the answer is yes without asking. Otherwise
// app_pattern_ok_to_change decides. Since an accepted edit ends in resetPattern, the edits after
// it are not questioned again.
int32_t SCPatternEditor::isOkToChange() {
  if (curState().posAryIndex < 0) return 1;
  return app_pattern_ok_to_change(app_, sc_, curState()) ? 1 : 0;
}

// Must follow each change that makes the results of a begun run meaningless, such as a new size,
// spacing, rotation or origin. The pattern description itself is not touched.
SCPatternEditor* SCPatternEditor::resetPattern() {
  curState().posAryIndex = -1;
  curState().statuses.clear();
  return this;
}

// ---- handlers

void SCPatternEditor::changeCount(bool rows) {
  if (!isOkToChange()) {
    updateTopValues();
    return;
  }
  ScPatternDesc& d = *curPattern();
  const int32_t v = number_of(items_[rows ? kRowsOrCircs : kColsOrRads])->number() == kNoNumber
                        ? kIntNoVal
                        : int32_t(items_[rows ? kRowsOrCircs : kColsOrRads]->valueAsDouble());
  const uint32_t present = rows ? d.numRowsOrCircles : d.numColsOrRadials;
  if (v == kIntNoVal || uint32_t(v) == present) return;
  const bool rect = patternType_ == 1;
  const char* what = rows ? (rect ? "rows" : "circles") : (rect ? "columns" : "radials");
  const int32_t max = rows ? (rect ? SCPatMap::getMaxRows() : SCPatMap::getMaxCircles())
                           : (rect ? SCPatMap::getMaxCols() : SCPatMap::getMaxRadials());
  // The product is formed in 64 bits because two 32-bit counts can overflow: 70000 * 70000 is 4.9
  // billion, more than 32 bits hold.
  const uint64_t other = rows ? d.numColsOrRadials : d.numRowsOrCircles;
  if (v < 1) {
    Dialog::confirmErrorSprintf(Dialog::staticClass(), " Too few %s (minimum is 1). ", what);
  } else if (v > max) {
    Dialog::confirmErrorSprintf(Dialog::staticClass(), " Too many %s (maximum is %d). ", what, max);
  } else if (uint64_t(v) * other > kScPatMaxPositions) {
    Dialog::confirmErrorSprintf(Dialog::staticClass(), " Pattern is too large (maximum number of positions is %d). ",
                                int(kScPatMaxPositions));
  } else {
    // Passes both counts, the new one and the other as it stands, so the pattern is resized in a
    // single step.
    sc_pat_set_size(d, rows ? uint32_t(v) : d.numRowsOrCircles, rows ? d.numColsOrRadials : uint32_t(v));
    resetPattern();
    return;
  }
  updateTopValues();
}

// Handles one item's notice: reads the item, converts it to the pattern's unit, stores it and
// resets the run if the pattern really changed. Prompt, failure action, pauses and commands are
// stored without asking and without a reset, so they can be altered while a run is paused.
SCPatternEditor* SCPatternEditor::runHandler(int i) {
  ScPatternDesc& d = *curPattern();
  AppPatternState& s = curState();
  // Asks before a change and, if refused, shows the stored values again in the half of the window
  // the item belongs to, so that the rejected entry does not stay on show.
  const auto guard = [this](bool top) {
    if (isOkToChange()) return true;
    if (top) updateTopValues();
    else updateBtmValues();
    return false;
  };
  // A typed distance or angle in the pattern's unit; none for an empty item.
  const auto read = [this, i](bool angle) {
    const double v = number_of(items_[size_t(i)])->number();
    if (v == kNoNumber) return kNoNumber;
    return angle ? angIn(v) : linIn(v);
  };
  // Stores a value only if it differs by the tolerance or more, so that rounding on display does
  // not count as an edit. One third of an inch shows as 8.4667 mm; read back that is 0.3333346 in,
  // off by about 0.0000013, less than 0.00001, and the run is kept. An empty item stores the value
  // given as empty.
  const auto store = [this](float* at, double v, float empty, double tolerance) {
    const float nv = v == kNoNumber ? empty : float(v);
    if (v != kNoNumber && float_set(*at) && std::fabs(double(nv) - double(*at)) < tolerance) return;
    if (nv == *at) return;
    *at = nv;
    resetPattern();
  };
  const bool grid = patternType_ == 1 || patternType_ == 2;
  const bool rect = patternType_ == 1;
  switch (i) {
    case kRowsOrCircs:
    case kColsOrRads:
      if (grid) changeCount(i == kRowsOrCircs);
      break;
    case kRowSpace:
    case kColSpace:
    case kSecRowSpace:
    case kSecColSpace: {
      if (!grid) break;
      // The comparison relies on both secondary spacings coming after the primary ones in the item
      // order. For the circular type an entry is wiped instead of stored.
      if (i >= kSecRowSpace && !rect) {
        updatesEnabled_ = 0;
        showNumber(i, kNoNumber);
        updatesEnabled_ = 1;
        break;
      }
      if (!guard(true)) break;
      float* at = i == kRowSpace ? &d.rowSpcOrRad1 : i == kColSpace ? &d.colSpcOrRad2 : i == kSecRowSpace ? &d.secRowSpc : &d.secColSpc;
      store(at, read(false), kScNotSet, 1e-5);
      break;
    }
    case kSecRows:
    case kSecCols: {
      if (!rect) {
        if (grid) {
          updatesEnabled_ = 0;
          showNumber(i, kNoNumber);
          updatesEnabled_ = 1;
        }
        break;
      }
      if (!guard(true)) break;
      const double v = number_of(items_[size_t(i)])->number();
      uint32_t* at = i == kSecRows ? &d.secNumRows : &d.secNumCols;
      // The cast goes through int32_t because the item yields a double; an empty item becomes the
      // not-set count, which updateTopValues shows as empty again.
      const uint32_t nv = v == kNoNumber ? kScPatCountNotSet : uint32_t(int32_t(v));
      if (nv != *at) {
        *at = nv;
        resetPattern();
      }
      break;
    }
    case kRotation:
      if (!guard(false)) break;
      // An emptied rotation is stored as 0, so a pattern always has an angle after an edit.
      store(&d.rotation, read(true), 0, 1e-5);
      break;
    case kRectOriginLoc:
      if (!rect || !isOkToChange()) break;
      d.rectOriginLoc = next_in(d.rectOriginLoc, 4);
      resetPattern();
      updateTopValues();
      break;
    case kOrder:
      if (!grid || !isOkToChange()) break;
      // The rectangular type has four orders, the circular type two, so the step wraps at a
      // different count.
      d.order = next_in(d.order, rect ? 4 : 2);
      resetPattern();
      updateTopValues();
      break;
    case kOriginX:
    case kOriginY:
    case kLoadX:
    case kLoadY: {
      const bool origin = i == kOriginX || i == kOriginY, x = i == kOriginX || i == kLoadX;
      if (!guard(false)) break;
      ScFreePos& p = origin ? s.setup.origin : s.setup.load;
      const bool wasSet = float_set(p.coords[SC_X]);
      // A position without units adopts the pattern's before the entry is converted, so from here
      // on the coordinates and their unit belong together.
      if (!p.linUnit) p.linUnit = d.linUnit;
      if (!p.angUnit) p.angUnit = d.angUnit;
      const auto into = [&](double display, bool angle) {
        if (display == kNoNumber) return kNoNumber;
        if (angle) return p.angUnit != angUnit_ ? convert_angle_units(display, angUnit_, p.angUnit) : display;
        return p.linUnit != linUnit_ ? convert_length_units(display, linUnit_, p.linUnit) : display;
      };
      const double typed = number_of(items_[size_t(i)])->number();
      const bool angle = !x && polar();
      float* at = x ? &p.coords[SC_X] : angle ? &p.coords[SC_T] : &p.coords[SC_Y];
      // A polar stage's origin lies on the turntable's axis.
      const double v = origin && x && polar() ? 0.0 : into(typed, angle);
      // For the origin the empty value is the present one, so clearing the item changes nothing;
      // for a load position it makes the coordinate unset. Angles use the finer tolerance.
      store(at, v, origin ? *at : kScNotSet, angle ? 1e-6 : 1e-5);
      // When the first coordinate is given to a new origin, a missing second one becomes 0, which
      // makes the origin complete. If the second was typed earlier it is kept.
      if (origin && !wasSet && float_set(p.coords[SC_X])) {
        float& other = polar() ? p.coords[SC_T] : p.coords[SC_Y];
        if (!float_set(other)) other = 0;
      }
      if (origin) {
        // Free positions are listed relative to the origin, so dependents are told; the notice is
        // sent only when stages are present.
        if (patternType_ == 3 && sc_ && sc_->areStagesPresent()) changed(rt::sel<"updateOrigin">);
        updateOrigins();
      }
      break;
    }
    case kOperation:
      if (!isOkToChange()) break;
      d.operation = next_in(d.operation, 3);
      resetPattern();
      updateOperation();
      // The label and the file name both depend on the operation just changed, so they are
      // refreshed after it is stored.
      updateScriptFilenameLabel();
      updateScriptFilename();
      break;
    case kScriptFilename: {
      if (!guard(false)) break;
      const std::string text = items_[kScriptFilename]->valueAsStr();
      if (text != s.setup.scriptFile) {
        s.setup.scriptFile = text;
        resetPattern();
      }
      break;
    }
    case kPrompt:
      d.prompt = next_in(d.prompt, 4);
      updatePrompt();
      break;
    case kAction:
      d.failureAction = next_in(d.failureAction, 3);
      updateAction();
      break;
    case kPrePause:
    case kPostPause: {
      const double v = number_of(items_[size_t(i)])->number();
      (i == kPrePause ? d.pauseBefore : d.pauseAfter) = v == kNoNumber ? kScNotSet : float(v);
      break;
    }
    case kStartCmd: s.setup.startCmd = items_[kStartCmd]->valueAsStr(); break;
    case kEndCmd: s.setup.endCmd = items_[kEndCmd]->valueAsStr(); break;
    default: break;
  }
  return this;
}

// ---- the type

SCPatternEditor* SCPatternEditor::changePatternType() {
  if (!isOkToChange()) {
    updateBtns();
    return this;
  }
  return selectPatternType(patternType_ % 3 + 1);
}

// Shows another type after clearing its run state and that of the type left behind. The current
// type and numbers outside 1 to 3 are ignored. It does not ask about a begun run, so callers that
// care must call isOkToChange first, as changePatternType does.
SCPatternEditor* SCPatternEditor::selectPatternType(int32_t type) {
  if (type == patternType_ || type < 1 || type > 3) return this;
  resetPattern();
  const int32_t old = patternType_;
  patternType_ = type;
  // Only a move to or from the free type swaps the upper layer; between 1 and 2 new labels are
  // enough.
  if ((old == 3) != (type == 3)) doLayout();
  // A map window is made for one pattern description, so an open one is replaced by a window for
  // the new type. This must come after patternType_ is set, because the new window takes
  // curPattern().
  if (posEditor_ && posEditor_->visible()) {
    deletePosEditor();
    openPosEditor();
  }
  if (posStatusVw_ && posStatusVw_->visible()) {
    deletePosStatusVw();
    openPosStatusVw();
  }
  if (old == 3) posLister_->closePosEdWindows();
  resetPattern();
  return updateAll();
}

// ---- buttons

SCPatternEditor* SCPatternEditor::userPushed(Button* b) {
  int k = -1;
  for (int i = 0; i < kBtns; ++i)
    if (b == btns_[size_t(i)]) k = i;
  if (k < 0) {
    error("unknown object");
    return this;
  }
  b->pushIn();
  switch (k) {
    // setOrigin returns its error instead of showing it, since other senders use the result;
    // setLoad and the goto methods show their own.
    case kSetOriginBtn: showError(setOrigin()); break;
    case kGotoOriginBtn: gotoOrigin(); break;
    case kEditPosBtn: openPosEditor(); break;
    case kSetLoadBtn: setLoad(); break;
    case kUnsetLoadBtn: clearLoad(); break;
    case kGotoLoadBtn: gotoLoad(); break;
    case kViewPosBtn: openPosStatusVw(); break;
    case kSaveBtn: (void)savePattern(); break;
    case kResaveBtn: (void)resavePattern(); break;
    case kLoadBtn: (void)loadPattern(); break;
    case kTypeBtn: changePatternType(); break;
    default: break;
  }
  if (btns_[size_t(k)]) btns_[size_t(k)]->popOut();
  return this;
}

// Takes ownership: the text is freed after the dialog, and null means there is nothing to show.
void SCPatternEditor::showError(rt::CharString* text) {
  if (!text) return;
  Dialog::confirmErrorSTR(Dialog::staticClass(), text->str());
  text->free();
}

// ---- origin and load

namespace {

// The stage's position (X and Y, or X and T on a polar stage) into a position of the pattern.
rt::CharString* read_stage(SCMgr* sc, ScFreePos& p) {
  if (!sc) return rt::make<rt::CharString>(" There is no active motion controller. ");
  if (rt::CharString* why = sc->verifyActiveAndHomed()) return why;
  float c[kScSlots];
  for (float& v : c) v = kScNotSet;
  // The mask asks for the axes copied below: X and T on a polar stage, X and Y on any other.
  const uint32_t mask = sc->getCoordSys() == SC_POLAR ? 33u : 3u;
  if (rt::CharString* why = sc->getCoordsIntoAxesMask(c, mask)) return why;
  // Clears all coordinates first, because on_stage takes a position for Cartesian as soon as Y is
  // set. A Y left from an earlier reading would hide the new T.
  for (float& v : p.coords) v = kScNotSet;
  p.coords[SC_X] = c[SC_X];
  if (sc->getCoordSys() == SC_POLAR)
    p.coords[SC_T] = c[SC_T];
  else
    p.coords[SC_Y] = c[SC_Y];
  p.linUnit = sc->getLinUnit();
  p.angUnit = sc->getAngUnit();
  return nullptr;
}

// Converts a pattern position to the stage's units and coordinate system.
bool on_stage(SCMgr* sc, const ScFreePos& p, float* out) {
  for (int s = 0; s < kScSlots; ++s) out[s] = kScNotSet;
  if (!sc || !float_set(p.coords[SC_X])) return false;
  const int32_t lu = sc->getLinUnit();
  const auto len = [&](float v) { return p.linUnit && p.linUnit != lu ? float(convert_length_units(v, p.linUnit, lu)) : v; };
  const auto an = [&](float v) { return p.angUnit && p.angUnit != 33 ? float(convert_angle_units(v, p.angUnit, 33)) : v; };
  out[SC_X] = len(p.coords[SC_X]);
  // A set Y marks a Cartesian position; otherwise the position is polar, with a missing angle
  // taken as 0. Only a mismatch with the stage's system needs the conversion, which is done in
  // place.
  if (float_set(p.coords[SC_Y])) {
    out[SC_Y] = len(p.coords[SC_Y]);
    if (sc->getCoordSys() == SC_POLAR) sc_cart_to_polar(out, out, 0);
  } else {
    out[SC_T] = float_set(p.coords[SC_T]) ? an(p.coords[SC_T]) : 0;
    if (sc->getCoordSys() != SC_POLAR) sc_polar_to_cart(out, out);
  }
  return true;
}

// Returns only when the stage has stopped or an error text is at hand, so the caller can keep the
// wait cursor up meanwhile. The coordinates are copied because the move takes a writable array.
rt::CharString* goto_stage(SCMgr* sc, const float* c) {
  float m[kScSlots];
  std::memcpy(m, c, sizeof m);
  const uint32_t mask = sc->getCoordSys() == SC_POLAR ? 33u : 3u;
  if (rt::CharString* why = sc->gotoCoordsAxesMask(m, mask)) return why;
  return sc->waitForStop();
}

}  // namespace

// Map windows go on the desktop if there is one, otherwise beside the editor on its own back
// layer.
Layer* SCPatternEditor::windowsLayer() const {
  if (BaseLyr* desk = BaseLyr::desktop()) return desk;
  return backLayer();
}

bool SCPatternEditor::originOnStage(float* out) { return on_stage(sc_, curState().setup.origin, out); }

// Makes the stage's present position the origin. Null means success, but also that the user
// refused to give up a begun run.
rt::CharString* SCPatternEditor::setOrigin() {
  if (!isOkToChange()) return nullptr;
  // Reads into a copy, so that a failed reading leaves the stored origin and the run untouched.
  ScFreePos read = curState().setup.origin;
  if (rt::CharString* why = read_stage(sc_, read)) return why;
  curState().setup.origin = read;
  resetPattern();
  if (patternType_ == 3 && sc_ && sc_->areStagesPresent()) changed(rt::sel<"updateOrigin">);
  updateOrigins();
  return nullptr;
}

// The load position is where the stage is brought for loading and is not part of the run's
// geometry, so neither a question nor a reset is needed here.
SCPatternEditor* SCPatternEditor::setLoad() {
  ScFreePos read = curState().setup.load;
  if (rt::CharString* why = read_stage(sc_, read)) {
    showError(why);
    return this;
  }
  curState().setup.load = read;
  return updateLoads();
}

SCPatternEditor* SCPatternEditor::clearLoad() {
  // Clearing all slots covers a position stored as X and Y as well as one stored as X and T.
  for (float& v : curState().setup.load.coords) v = kScNotSet;
  return updateLoads();
}

SCPatternEditor* SCPatternEditor::gotoOrigin() {
  float c[kScSlots];
  // Each branch below only sets why and none returns early, so the cursor pushed here is always
  // popped, and before the error dialog appears.
  Cursor::push(Cursor::waitCursor());
  rt::CharString* why = nullptr;
  if (!sc_)
    why = rt::make<rt::CharString>(" There is no active motion controller. ");
  else if (!on_stage(sc_, curState().setup.origin, c))
    why = rt::make<rt::CharString>(" The pattern origin is not set. ");
  else
    why = goto_stage(sc_, c);
  Cursor::pop();
  showError(why);
  return this;
}

SCPatternEditor* SCPatternEditor::gotoLoad() {
  float c[kScSlots];
  Cursor::push(Cursor::waitCursor());
  rt::CharString* why = nullptr;
  if (!sc_)
    why = rt::make<rt::CharString>(" There is no active motion controller. ");
  else if (!on_stage(sc_, curState().setup.load, c))
    why = rt::make<rt::CharString>(" The pattern load position is not set. ");
  else
    why = goto_stage(sc_, c);
  Cursor::pop();
  showError(why);
  return this;
}

// ---- runs

rt::CharString* SCPatternEditor::checkStages() {
  if (!sc_) {
    error("nil stageControlMgr");
    return nullptr;
  }
  return sc_->verifyActiveAndHomed();
}

// Starts the pattern from the beginning and returns the run's text, which the caller owns. A
// status window left from before is reset; otherwise one is made, not yet shown, to collect
// statuses.
rt::CharString* SCPatternEditor::runPattern() {
  if (!app_ || !sc_) {
    error(!app_ ? "nil masterModel" : "nil stageControlMgr");
    return nullptr;
  }
  if (posStatusVw_)
    posStatusVw_->reset();
  else if (rt::CharString* why = createPosStatusVw())
    why->free();  // too large to show: the run goes on without a status map
  rt::CharString* text = app_pattern_run(app_, sc_, curState(), false);
  // If the window has not been put on show by the end of the run it is dropped; if it has, it is
  // brought up to date from the stored statuses.
  if (posStatusVw_ && !posStatusVw_->visible())
    deletePosStatusVw();
  else if (posStatusVw_)
    showAll(posStatusVw_);
  return text;
}

// Goes on with a run already begun, so the status window is not reset and keeps the results so
// far.
rt::CharString* SCPatternEditor::continuePattern() {
  if (!app_ || !sc_) {
    error(!app_ ? "nil masterModel" : "nil stageControlMgr");
    return nullptr;
  }
  rt::CharString* text = app_pattern_run(app_, sc_, curState(), true);
  if (posStatusVw_) showAll(posStatusVw_);
  return text;
}

SCPatternEditor* SCPatternEditor::doAlignment() {
  if (!app_ || !sc_) return this;
  if (!isOkToChange()) return this;
  // Only a successful alignment discards the run state and refreshes the window.
  if (app_pattern_align(app_, sc_, curState())) {
    resetPattern();
    if (patternType_ == 3 && sc_->areStagesPresent()) changed(rt::sel<"updateOrigin">);
    updateAll();
  }
  return this;
}

// ---- files

int32_t SCPatternEditor::savePattern() {
  if (!fileManager_ || !fileManager_->isKindOf(FileManager::staticClass())) return 0;
  auto* fm = static_cast<FileManager*>(fileManager_);
  std::string dir = dirs_[size_t(patternType_ - 1)], name = names_[size_t(patternType_ - 1)];
  fm->setup();
  if (!dir.empty()) fm->setPathForTypeTo(kPatternFileType, dir.c_str());
  if (name.empty()) name = "MyPattern.pat";
  // An existing file is replaced only after a question here, whereas resavePattern writes over it
  // without asking.
  fm->confirmOverwrite(1)->notify(1)->verbose(1);
  rt::CharString* n = rt::make<rt::CharString>(name.c_str());
  const int32_t r = fm->saveForUsing(kPatternFileType, this, rt::sel<"savePatternTo:">, n, 1);
  n->free();
  return r;
}

// Saves again under the name last used for this type, or "MyPattern.pat" if there is none.
int32_t SCPatternEditor::resavePattern() {
  if (!fileManager_ || !fileManager_->isKindOf(FileManager::staticClass())) return 0;
  auto* fm = static_cast<FileManager*>(fileManager_);
  std::string dir = dirs_[size_t(patternType_ - 1)], name = names_[size_t(patternType_ - 1)];
  fm->setup();
  if (!dir.empty()) fm->setPathForTypeTo(kPatternFileType, dir.c_str());
  if (name.empty()) name = "MyPattern.pat";
  fm->confirmOverwrite(0)->notify(1)->verbose(1);
  rt::CharString* n = rt::make<rt::CharString>(name.c_str());
  const int32_t r = fm->saveForUsingName(kPatternFileType, this, rt::sel<"savePatternTo:">, n);
  n->free();
  return r;
}

int32_t SCPatternEditor::loadPattern() {
  if (!fileManager_ || !fileManager_->isKindOf(FileManager::staticClass())) return 0;
  auto* fm = static_cast<FileManager*>(fileManager_);
  fm->setup();
  // Starts from the last file of any type, not from the current type's: the type of the file to be
  // loaded is not known until it is read.
  if (!lastDir_.empty()) fm->setPathForTypeTo(kPatternFileType, lastDir_.c_str());
  if (lastName_.empty()) lastName_ = "MyPattern.pat";
  fm->notify(1)->verbose(1);
  rt::CharString* n = rt::make<rt::CharString>(lastName_.c_str());
  const int32_t r = fm->loadForUsing(kPatternFileType, this, rt::sel<"loadPatternFrom:">, n, 1);
  n->free();
  return r;
}

// Saves under a given name, with no overwrite question and no verbose messages; null is treated as
// an empty name.
int32_t SCPatternEditor::savePatternNamed(const char* name) {
  if (!fileManager_ || !fileManager_->isKindOf(FileManager::staticClass())) return 0;
  auto* fm = static_cast<FileManager*>(fileManager_);
  fm->setup()->confirmOverwrite(0)->notify(1)->verbose(0);
  rt::CharString* n = rt::make<rt::CharString>(name ? name : "");
  const int32_t r = fm->saveForUsingName(kPatternFileType, this, rt::sel<"savePatternTo:">, n);
  n->free();
  return r;
}

int32_t SCPatternEditor::loadPatternNamed(const char* name) {
  if (!fileManager_ || !fileManager_->isKindOf(FileManager::staticClass())) return 0;
  auto* fm = static_cast<FileManager*>(fileManager_);
  fm->setup()->notify(1)->verbose(1);
  rt::CharString* n = rt::make<rt::CharString>(name ? name : "");
  const int32_t r = fm->loadForUsingName(kPatternFileType, this, rt::sel<"loadPatternFrom:">, n);
  n->free();
  return r;
}

// Writes the current pattern to the path. The directory and name are remembered only after the
// write succeeded, so a failed save does not change the path on show or the file that Resave uses.
rt::CharString* SCPatternEditor::savePatternTo(const char* path) {
  const std::string p = path ? path : "";
  if (const std::string why = sc_pattern_save(curState().setup, p); !why.empty()) return text_object(why);
  dirs_[size_t(patternType_ - 1)] = lastDir_ = dir_part(p);
  names_[size_t(patternType_ - 1)] = lastName_ = name_part(p);
  curState().file = lastName_;
  updatePathLayer();
  return nullptr;
}

// Reads into a separate state and checks it before anything of the editor changes, so a bad file
// leaves the present patterns intact. The type in the file decides which state is replaced and
// which type is shown.
rt::CharString* SCPatternEditor::loadPatternFrom(const char* path) {
  if (!sc_) {
    error("stageControlMgr is nil");
    return nullptr;
  }
  const std::string p = path ? path : "";
  AppPatternState loaded;
  if (std::string why = app_pattern_load(p.c_str(), loaded); !why.empty()) return text_object(why);
  ScPatternDesc& d = loaded.desc;
  // Must precede the uses of the type below, which select a state and index dirs_ and names_ with
  // type - 1.
  if (d.type < 1 || d.type > 3) return text_object(" Not a pattern file. ");
  if (const std::string why = sc_pat_validate_description(d); !why.empty()) return text_object(why);
  const int32_t type = d.type, old = patternType_;
  // The loaded state lacks the link to this editor's status window, so the hook is carried over
  // before the assignment overwrites the old state.
  loaded.statusHook = stateOfType(type).statusHook;
  stateOfType(type) = loaded;
  patternType_ = type;
  if (type == 3) {
    posLister_->setList(&stateOfType(3).desc);
    if (sc_->areStagesPresent()) changed(rt::sel<"updateOrigin">);
  }
  dirs_[size_t(type - 1)] = lastDir_ = dir_part(p);
  names_[size_t(type - 1)] = lastName_ = name_part(p);
  if (posEditor_ && posEditor_->visible()) {
    deletePosEditor();
    openPosEditor();
  }
  if (posStatusVw_ && posStatusVw_->visible()) {
    deletePosStatusVw();
    openPosStatusVw();
  }
  // Compares with the type before the load, so the window is laid out anew only when the upper
  // layer has to be swapped.
  if ((old == 3) != (type == 3)) doLayout();
  updateAll();
  changed(rt::sel<"changed">);
  return nullptr;
}

// ---- map windows

void SCPatternEditor::placeMapWindow(StdLayer2* w, uint32_t saved) {
  if (saved != kNoOrigin) {
    w->origin(PT(saved));
    return;
  }
  PT c = visible() ? center() : pt_make(0, 0);
  if (!visible())
    if (BaseLyr* desk = BaseLyr::desktop()) c = desk->displayCenter();
  w->center(c);
}

// Makes the window without showing it. Null means that it exists, new or from before; a text says
// the pattern is too large for a map.
rt::CharString* SCPatternEditor::createPosEditor() {
  if (posEditor_) return nullptr;
  if (const std::string big = SCPatMap::tooLargeText(*curPattern()); !big.empty()) return text_object(big);
  posEditor_ = SCPatMap::forPattern(curPattern());
  posEditor_->setFileManager(fileManager_);
  // The map edits the pattern directly, so it asks through this hook before a change and reports
  // through the next one, which clears both the status display and the run state.
  posEditor_->okToChange = [this] { return isOkToChange() != 0; };
  posEditor_->changedHook = [this] {
    if (posStatusVw_) posStatusVw_->reset();
    resetPattern();
  };
  posEditor_->addDependent(this);
  placeMapWindow(posEditor_, posEditorOrigin_);
  return nullptr;
}

rt::CharString* SCPatternEditor::createPosStatusVw() {
  if (posStatusVw_) return nullptr;
  if (const std::string big = SCPatMap::tooLargeText(*curPattern()); !big.empty()) return text_object(big);
  posStatusVw_ = SCPatMapStat::forPattern(curPattern());
  posStatusVw_->setFileManager(fileManager_);
  // Moving to a position can alter its status, so the map is refreshed before an error is shown.
  posStatusVw_->gotoGridPt = [this](uint32_t pt) {
    std::string why = app_pattern_goto_grid_pt(app_, sc_, curState(), pt);
    if (posStatusVw_) showAll(posStatusVw_);
    if (!why.empty()) Dialog::confirmErrorSTR(Dialog::staticClass(), why.c_str());
    return why;
  };
  posStatusVw_->addDependent(this);
  placeMapWindow(posStatusVw_, posStatusVwOrigin_);
  showAll(posStatusVw_);
  return nullptr;
}

// Copies the stored statuses to the map. They are held row by row: with 5 columns, index 7 is
// column 2, row 1, both counted from 0. Blank entries are skipped, so this adds marks but does not
// erase any.
void SCPatternEditor::showAll(SCPatMapStat* w) {
  const ScPatternDesc& d = *curPattern();
  const std::string& st = curState().statuses;
  const uint32_t cols = sc_is_free_type(d.type) ? kScPatFreeCols : d.numColsOrRadials;
  // The test of cols keeps a pattern without columns from dividing by zero.
  for (size_t j = 0; cols && j < st.size(); ++j)
    if (st[j] != ' ' && st[j]) w->setGridPtStatus(sc_grid_pt(uint32_t(j % cols), uint32_t(j / cols)), st[j]);
  if (w->visible()) w->writeAll();
}

// Builds the window if needed, attaches it and shows it; if it is already on show it just comes to
// the front.
SCPatternEditor* SCPatternEditor::openPosEditor() {
  if (!posEditor_) {
    if (rt::CharString* why = createPosEditor()) {
      showError(why);
      return this;
    }
  }
  if (posEditor_->visible()) {
    posEditor_->toFront();
    return this;
  }
  if (Layer* desk = windowsLayer(); desk && !posEditor_->backLayer()) posEditor_->attachTo(desk);
  posEditor_->show();
  posEditor_->writeAll();
  return this;
}

SCPatternEditor* SCPatternEditor::openPosStatusVw() {
  if (!posStatusVw_) {
    if (rt::CharString* why = createPosStatusVw()) {
      showError(why);
      return this;
    }
  }
  if (posStatusVw_->visible()) {
    posStatusVw_->toFront();
    return this;
  }
  if (Layer* desk = windowsLayer(); desk && !posStatusVw_->backLayer()) posStatusVw_->attachTo(desk);
  posStatusVw_->show();
  showAll(posStatusVw_);
  posStatusVw_->writeAll();
  return this;
}

// Asks the window itself to close; its close notice is what makes updateBecause delete it.
SCPatternEditor* SCPatternEditor::closePosEditor() {
  if (posEditor_) posEditor_->close();
  return this;
}

SCPatternEditor* SCPatternEditor::closePosStatusVw() {
  if (posStatusVw_) posStatusVw_->close();
  return this;
}

// Harmless when there is no window. The origin is saved before the window goes, for placeMapWindow
// to use next time.
SCPatternEditor* SCPatternEditor::deletePosEditor() {
  if (!posEditor_) return this;
  posEditorOrigin_ = uint32_t(posEditor_->origin());
  // Comes before erasing and freeing, so that no notice from the dying window reaches
  // updateBecause.
  posEditor_->removeDependent(this);
  if (posEditor_->visible()) posEditor_->erase();
  if (posEditor_->backLayer()) posEditor_->removeFromBackLayer();
  posEditor_->free();
  posEditor_ = nullptr;
  return this;
}

SCPatternEditor* SCPatternEditor::deletePosStatusVw() {
  if (!posStatusVw_) return this;
  posStatusVwOrigin_ = uint32_t(posStatusVw_->origin());
  posStatusVw_->removeDependent(this);
  if (posStatusVw_->visible()) posStatusVw_->erase();
  if (posStatusVw_->backLayer()) posStatusVw_->removeFromBackLayer();
  posStatusVw_->free();
  posStatusVw_ = nullptr;
  return this;
}

SCPatternEditor* SCPatternEditor::writePosMap() {
  if (posEditor_) posEditor_->writeMap();
  return this;
}

SCPatternEditor* SCPatternEditor::writeStatusMap() {
  if (posStatusVw_) posStatusVw_->writeMap();
  return this;
}

// Changes the display only. setPatPosStatus is the one that checks the position and records its
// status in the pattern's state.
SCPatternEditor* SCPatternEditor::setGridPtStatus(uint32_t pt, int32_t status) {
  if (posStatusVw_) posStatusVw_->setGridPtStatus(pt, char(status));
  return this;
}

rt::CharString* SCPatternEditor::setPatPosStatus(uint32_t pt, int32_t status) {
  const ScPatternDesc& d = *curPattern();
  // The point holds the column in the upper and the row in the lower 16 bits, both counted from 1.
  // In a pattern of 5 columns, 0x00030002 is column 3, row 2, and gives j = 1 * 5 + 2 = 7.
  const int32_t col = int32_t(int16_t(pt >> 16)), row = int32_t(int16_t(pt & 0xFFFF));
  const bool free = sc_is_free_type(d.type);
  const int32_t cols = free ? int32_t(kScPatFreeCols) : int32_t(d.numColsOrRadials);
  const int32_t rows = free ? int32_t(d.map.size()) : int32_t(d.numRowsOrCircles);
  if (col < 0 || row < 0 || col > cols || row > rows || ((col == 0) != (row == 0)))
    return text_object(" Invalid row or col index. ");
  const uint32_t j = col && row ? uint32_t(row - 1) * uint32_t(cols) + uint32_t(col - 1) : 0;
  const char cell = col && row && size_t(row - 1) < d.map.size() && size_t(col - 1) < d.map[size_t(row - 1)].size()
                        ? d.map[size_t(row - 1)][size_t(col - 1)]
                        : ' ';
  // A position counts as included when its map cell is an odd digit: '1' and '3' pass, '0', '2'
  // and a blank do not. The pair 0, 0 gets past the index test but is turned away here.
  const bool included = col && row && j < sc_pat_num_positions(d) && cell >= '0' && cell <= '9' && ((cell - '0') & 1);
  if (!included) return text_object(" Pattern position not included.");
  AppPatternState& s = curState();
  // The statuses grow only as far as needed, with blanks for positions that have none yet.
  if (s.statuses.size() <= j) s.statuses.resize(j + 1, ' ');
  s.statuses[j] = char(status);
  s.scriptStatuses[j] = char(status);
  // The map window counts from 0, hence the - 1 on both.
  setGridPtStatus(sc_grid_pt(uint32_t(col - 1), uint32_t(row - 1)), status);
  return nullptr;
}

// Answers with a blank, the sign for no status, when no status window exists.
int32_t SCPatternEditor::getGridPt(uint32_t pt) { return posStatusVw_ ? posStatusVw_->getMapValAt(pt) : ' '; }

// Replaces all free positions with the n given ones; other pattern types are left alone. With
// point of view 1 the coordinates are passed on with sign -1.
SCPatternEditor* SCPatternEditor::setFreePatternPositions(const double* xs, const double* ys, int32_t n, int32_t unit) {
  if (patternType_ != 3) return this;
  const double sign = sc_ && sc_->getPov() == 1 ? -1 : 1;
  posLister_->deleteAllPositions();
  posLister_->addPositionCoords(xs, ys, n, unit, sign);
  return this;
}

int32_t SCPatternEditor::processMotionCtrlEvent() {
  if (!sc_) {
    error("nil stageControlMgr");
    return 0;
  }
  // Hands over the display units, not those of the pattern or the stage.
  return sc_->processMotionCtrlEventInLinUnitAngUnit(linUnit_, angUnit_);
}

// The empty strings keep the dialog's own YES and NO texts and leave out the third button.
int32_t SCPatternEditor::userQuery(const char* text) { return userQueryFirstSecondThird(text, "", "", ""); }

namespace {

// A question with the dialog's YES button and, when wanted, its NO button and a third one;
// answers 1, 2 or 3 for the button pressed.
int32_t ask_user(const char* text, const char* first, bool no, const char* second, const char* third) {
  auto* d = static_cast<Dialog*>(MsgBox::newMessageSTR(Dialog::staticClass(), text));
  if (!d) return 1;
  if (no) d->addNoButton();
  if (first && *first) d->yesSTR(first);
  if (no && second && *second) d->noSTR(second);
  DialogButton* extra = nullptr;
  const char* more = no ? third : second;
  if (more && *more && d->buttonGroup()) {
    extra = newDialogButton(more, d);
    extra->useDelay(1);
    extra->borderWidth(2);
    extra->client(d);
    d->buttonGroup()->addFrontLayer(extra);
  }
  d->format();
  d->outsideCenter(desktopCenter());
  d->show();
  EventQ::flush();
  DialogButton* chosen = d->forceResponse();
  // Whatever is neither the extra button nor NO counts as 1, including no button at all. The
  // answer is worked out before deleteLayer, as the buttons compared here belong to the dialog.
  const int32_t answer = chosen && chosen == extra ? (no ? 3 : 2) : chosen && no && chosen == d->noButton() ? 2 : 1;
  d->deleteLayer();
  return answer;
}

}  // namespace

// Empty text asks nothing and returns 0, which no button can give.
int32_t SCPatternEditor::userQueryFirstSecond(const char* text, const char* first, const char* second) {
  if (!text || !*text) return 0;
  return ask_user(text, first && *first ? first : " OK ", false, second, nullptr);
}

int32_t SCPatternEditor::userQueryFirstSecondThird(const char* text, const char* first, const char* second,
                                                    const char* third) {
  if (!text || !*text) return 0;
  return ask_user(text, first, true, second, third);
}

// ---- closing

StdLayer2* SCPatternEditor::close() {
  changed(rt::sel<"close">);
  if (posLister_) posLister_->closePosEdWindows();
  return this;
}

// Cuts the notice links first, so that nothing taken apart below can call back into the editor.
void SCPatternEditor::terminate() {
  for (LabelValueLabel* item : items_)
    if (item) item->removeDependent(this);
  if (sc_) sc_->removeDependent(this);
  sc_ = nullptr;
  deletePosEditor();
  deletePosStatusVw();
  // The editor holds a share of each of its parts, so that the window's layers let go of them
  // without ending them: the parts not shown (the panel the free layout hides) end here as well.
  std::vector<Layer*> parts;
  for (LabelValueLabel* item : items_) parts.push_back(item);
  for (Button* b : btns_) parts.push_back(b);
  for (Layer* l : {static_cast<Layer*>(paramPanel_), static_cast<Layer*>(btmPanel_), static_cast<Layer*>(btnPanel_),
                   static_cast<Layer*>(pathLayer_), static_cast<Layer*>(posLister_)})
    parts.push_back(l);
  // All parts are detached before any is freed, so no layer is left holding a part that has ended.
  for (Layer* l : parts)
    if (l && l->backLayer()) l->removeFromBackLayer();
  for (Layer* l : parts) {
    if (!l) continue;
    // The first free gives back the share taken in createObjects, the second ends the part. With a
    // count of 1 only the second is called, since two would free it twice.
    if (l->shareCount() > 1) l->free();
    l->free();
  }
  // Cleared before the base class ends the window, so that nothing reached from there finds a
  // freed part.
  paramPanel_ = btmPanel_ = btnPanel_ = nullptr;
  pathLayer_ = nullptr;
  posLister_ = nullptr;
  upperLayer_ = nullptr;
  items_.fill(nullptr);
  btns_.fill(nullptr);
  StdLayer2::terminate();
}
