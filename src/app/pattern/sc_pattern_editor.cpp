/*
 * Builds the window in which the user edits a stage-control pattern, from two tables that describe
 * its value rows and its buttons. initialize makes one pattern for each of the three types and
 * then the window's parts; masterModel supplies the application and the units to show, and
 * setStageControlMgr ties the patterns and the position list to a stage and lays the window out.
 * The pattern type decides which upper panel doLayout shows. Patterns keep their values in their
 * own units, so numbers are converted on the way to and from the window. terminate lets go of the
 * parts before the patterns, because the position list points into the third pattern.
 */
#include "app/pattern/sc_pattern_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "app/app.h"
#include "app/app_cell_values.h"
#include "app/file_manager/file_manager.h"
#include "app/pattern/sc_pat_map.h"
#include "app/pattern/sc_pat_map_stat.h"
#include "app/pattern/sc_pos_list.h"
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

#include "app/pattern/sc_pattern_editor_parts.h"

// These names are what other objects call, so a renamed method keeps its string here. The button
// table names its operations by the same strings, and a pattern accepts the editor as its client
// because "setGridPt:status:" is answered. Some methods have two names: "getPattern" and
// "curPattern" both reach getPattern.
TS_CLASS(SCPatternEditor, StdLayer2, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("masterModel:", masterModel), TS_OP("setStageControlMgr:", setStageControlMgr),
         TS_OP("prepareToOpen", prepareToOpen), TS_OP("changeUnitSystem", changeUnitSystem),
         TS_OP("setUnitsInfo", setUnitsInfo), TS_OP("getLinUnit", getLinUnit), TS_OP("getAngUnit", getAngUnit),
         TS_OP("getLinFmtSTR", getLinFmtSTR), TS_OP("getLinUnitSTR", getLinUnitSTR),
         TS_OP("getAngFmtSTR", getAngFmtSTR), TS_OP("updateAll", updateAll), TS_OP("doLayout", doLayout),
         TS_OP("userPushed:", userPushed), TS_OP("isOkToChange", isOkToChange), TS_OP("setOrigin", setOrigin),
         TS_OP("setPatternOrigin", setPatternOrigin), TS_OP("setLoad", setLoad), TS_OP("clearLoad", clearLoad),
         TS_OP("gotoOrigin", gotoOrigin), TS_OP("gotoLoad", gotoLoad), TS_OP("checkStages", checkStages),
         TS_OP("runPattern", runPattern), TS_OP("continuePattern", continuePattern), TS_OP("printFlag", printFlag),
         TS_OP("printFlag:", printFlag),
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
         TS_OP("getGridPt:", getGridPt), TS_OP("setMapValAt:val:", setMapValAtVal),
         TS_OP("outOfLimits", outOfLimits), TS_OP("outOfLimitsChar", outOfLimitsChar),
         TS_OP("statusChar", statusChar), TS_OP("outOfLimitsSTR", outOfLimitsSTR),
         TS_OP("limitsStatusMgr", limitsStatusMgr), TS_OP("errorMessageSTR:", errorMessageSTR), TS_OP("userQuery:", userQuery), TS_OP("userQuery:firstButSTR:secondButSTR:", userQueryFirstSecond),
         TS_OP("userQuery:firstButSTR:secondButSTR:thirdButSTR:", userQueryFirstSecondThird),
         TS_OP("getPattern", getPattern), TS_OP("curPattern", getPattern),
         TS_OP("changeRowsOrCircs", changeRowsOrCircs), TS_OP("changeColsOrRads", changeColsOrRads),
         TS_OP("changeRowSpace", changeRowSpace), TS_OP("changeColSpace", changeColSpace),
         TS_OP("changeSecRows", changeSecRows), TS_OP("changeSecCols", changeSecCols),
         TS_OP("changeSecRowSpace", changeSecRowSpace), TS_OP("changeSecColSpace", changeSecColSpace),
         TS_OP("changeRectOriginLoc", changeRectOriginLoc), TS_OP("changeOrder", changeOrder),
         TS_OP("changeOriginX", changeOriginX), TS_OP("changeOriginY", changeOriginY),
         TS_OP("changeLoadX", changeLoadX), TS_OP("changeLoadY", changeLoadY),
         TS_OP("changeRotation", changeRotation), TS_OP("changeOperation", changeOperation),
         TS_OP("changeScriptFilename", changeScriptFilename), TS_OP("changePrompt", changePrompt),
         TS_OP("changePrePause", changePrePause), TS_OP("changePostPause", changePostPause),
         TS_OP("changeAction", changeAction), TS_OP("changeStartCmd", changeStartCmd),
         TS_OP("changeEndCmd", changeEndCmd));

using namespace sc_editor;

namespace sc_editor {

// Stands for "no limit" where a row gives it in place of a bound, and fills the bounds of rows
// that hold no number.
constexpr double kN = kNoNumber;
// The row order is the item order: createObjects indexes this table with the same numbers as
// items_, and the panels take consecutive runs of it, so a row moved here has to move in the item
// constants too. A null format on a Number row means the current length format. The two flags
// after the bounds say whether the bounds themselves are allowed: Origin X has false for both, so
// 999.9 is accepted and 1000 is not.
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

// Listed in the order the buttons are placed, down one column and then the next. The entry without
// text or operation keeps a gap in the grid and must stay at index kBlankBtn. Save and Resave
// carry the same bit, so a mask cannot address one without the other.
const BtnSpec kBtnSpecs[SCPatternEditor::kBtns] = {
    {"Set Origin", 0x001, "setOrigin"}, {"", 0, nullptr},
    {"Goto Origin", 0x004, "gotoOrigin"}, {"Edit Pos", 0x080, "openPosEditor"},
    {"Set Load", 0x010, "setLoad"},     {"Unset Load", 0x020, "clearLoad"},
    {"Goto Load", 0x040, "gotoLoad"},   {"View Pos", 0x800, "openPosStatusVw"},
    {"Save", 0x100, "savePattern"},     {"Resave", 0x100, "resavePattern"},
    {"Load", 0x200, "loadPattern"},     {"Rect", 0x400, "changePatternType"},
};

}  // namespace sc_editor

// ---- creation and binding

SCPatternEditor* SCPatternEditor::create() { return static_cast<SCPatternEditor*>(DispObject::create(staticClass())); }

// A pattern of type t sits at index t - 1, so the free list, type 3, is patterns_[2]. The patterns
// exist before createObjects runs, and the millimetre and degree units set here hold until
// setUnitsInfo replaces them.
SCPatternEditor* SCPatternEditor::initialize() {
  StdLayer2::initialize();
  assignSTR(defaultTitleSTR());
  linUnit_ = kMillimetresCode;
  angUnit_ = kDegreesCode;
  for (int t = 1; t <= 3; ++t) {
    patterns_[size_t(t - 1)] = SCPattern::newPatternOfType(t);
    patterns_[size_t(t - 1)]->setClient(this);
    AppPatternState& s = stateOfType(t);
    // Lets a running pattern report a position by column and row; the hook packs the pair into one
    // grid point and passes it to the method that clients of the editor call by name. Both hooks
    // hold a bare pointer to the editor, so a state must not call them once the editor has ended.
    s.statusHook = [this](int32_t col, int32_t row, char status) {
      setGridPtStatus(sc_grid_pt(uint32_t(col), uint32_t(row)), status);
    };
    s.writeMapsHook = [this] {
      writePosMap();
      writeStatusMap();
    };
  }
  createObjects();
  return this;
}

// Makes the parts once, unattached to the window; doLayout attaches them later. The sizes depend
// on each other in order: the button grid fixes the common width, the item panels take that width,
// and the position list copies the height of the parameter panel.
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
  // This share is matched by the extra free in terminate. It lets doLayout take a panel out of the
  // window and put it back later, so a part added to the editor needs both the share and its entry
  // in terminate.
  for (Layer* l : {static_cast<Layer*>(paramPanel_), static_cast<Layer*>(btmPanel_), static_cast<Layer*>(btnPanel_),
                   static_cast<Layer*>(pathLayer_), static_cast<Layer*>(posLister_)})
    l->shared();
  const std::string blank = label_text(""), blankUnit = unit_text("");
  // Each item starts with blank label and unit texts; the label texts of the table are not used
  // here, since which of the two applies depends on the pattern type.
  for (int i = 0; i < kItems; ++i) {
    const ItemSpec& s = kItemSpecs[i];
    Layer* value = nullptr;
    switch (s.kind) {
      case Kind::Number: {
        // Rows without a format of their own start with the length format in force at this moment;
        // a later change of units alters linFmt_ but not the edits already made.
        NumEdit* n = NumEdit::numberFormatSTRMaxValueSize(nullptr, 0, s.format ? s.format : linFmt_, kValueSize);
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
    // The colour may not be there, in which case the labels keep their default one.
    if (stdYellow) {
      if (item->label1()) item->label1()->color(stdYellow);
      if (item->label2()) item->label2()->color(stdYellow);
    }
    item->borderWidth(0);
    item->format();
    item->shared();
    items_[size_t(i)] = item;
  }
  // The pauses must not be left empty, so they start at 0, which is also the lowest value their
  // range allows.
  if (NumEdit* n = number_of(items_[kPrePause])) n->number(0);
  if (NumEdit* n = number_of(items_[kPostPause])) n->number(0);
  for (int i = 0; i < kBtns; ++i) {
    Button* b = Button::str(Button::staticClass(), kBtnSpecs[i].text);
    b->client(this);
    // The blank entry has no operation, so it gets no action here and is deactivated below.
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
  // Keeps the button placed last. After the loops it is the bottom one of the rightmost column,
  // and as the buttons are equal in size its edges give the size of the whole panel.
  Button* last = nullptr;
  for (int c = 0; c < kBtnCols; ++c) {
    int16_t rowY = y;
    for (int r = 0; r < kBtnRows; ++r) {
      last = btns_[size_t(c * kBtnRows + r)];
      last->outsideOrigin(pt_make(x, rowY));
      rowY = last->adjacentBottom();
    }
    x = last->adjacentRight();
  }
  // The 1 added counts the edge itself: with a left of 0 and a last outside right of 395 the panel
  // is 396 wide.
  btnPanel_->extent(pt_make(int16_t(last->outsideRight() - btnPanel_->left() + 1),
                            int16_t(last->outsideBottom() - btnPanel_->top() + 1)));
  const int16_t w = btnPanel_->width();
  // Stacks the items from up to but not including to, beginning 5 below the panel's top, then
  // makes the panel just high enough for them. Centring comes last, in a second pass over the
  // items, when they are attached and the panel has its final width.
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
  // The upper panel ends with the item after the origin location, the order, and the lower one
  // begins at Origin X. The two runs must meet without gap or overlap, or an item would stay
  // unattached or be placed twice.
  place(paramPanel_, 0, kRectOriginLoc + 2);
  place(btmPanel_, kOriginX, kItems);
  // Equal in size to the parameter panel, which it replaces for a free pattern, so the panels
  // below keep their places when the type changes.
  posLister_->extent(pt_make(w, paramPanel_->height()));
  pathLayer_->extent(pt_make(w, pathLayer_->height()));
  // The editor listens to each item from here on; terminate takes these links back before it frees
  // the items.
  for (LabelValueLabel* item : items_) item->addDependent(this);
}

// A null, the editor itself or an object that is not an App is reported and changes nothing. The
// units are read last because they come from the application just stored. The window is not
// refreshed here, unlike in changeUnitSystem.
SCPatternEditor* SCPatternEditor::masterModel(rt::Object* app) {
  if (!app || app == this || !app->isKindOf(App::staticClass())) {
    error("invalid object");
    return this;
  }
  app_ = static_cast<App*>(app);
  fileManager_ = app_->fileManager();
  return setUnitsInfo();
}

// Binds a stage manager, at first or in place of another. An invalid object is reported and leaves
// the present binding as it was.
SCPatternEditor* SCPatternEditor::setStageControlMgr(rt::Object* mgr) {
  if (!mgr || !mgr->isKindOf(SCMgr::staticClass())) {
    error("invalid anObj");
    return this;
  }
  if (sc_ && sc_ != mgr) sc_->removeDependent(this);
  sc_ = static_cast<SCMgr*>(mgr);
  sc_->addDependent(this);
  // Both position windows go before the patterns are bound again, so that none made under the
  // previous binding stays open.
  deletePosEditor();
  deletePosStatusVw();
  // The patterns made with the editor take the stage's units for their values at their first
  // binding; a manager bound again keeps the patterns the user made.
  for (SCPattern* p : patterns_)
    if (rt::CharString* why = p->setStageControlMgr(sc_)) why->free();
  posLister_->setStageControlMgr(sc_);
  // The list receives the address of the description inside the type 3 pattern, not a copy, so
  // that pattern has to outlive the list's use of it.
  posLister_->setList(&stateOfType(3).desc);
  // Binding returns the editor to the rectangular type, whichever type was shown before. It has to
  // precede doLayout, which picks the upper panel by it.
  patternType_ = 1;
  doLayout();
  updateAll();
  return this;
}

// ---- units

SCPatternEditor* SCPatternEditor::setUnitsInfo() {
  // Without an application the units are metric; with one, a cell value of 2 means metric and
  // another value means inches. Inches get one more decimal, as the unit is larger.
  const bool metric = !app_ || app_cells::keyOf(app_, "P_PATTERN_UNITS", 2) == 2;
  linUnit_ = metric ? kMillimetresCode : kInchesCode;
  linFmt_ = metric ? "%12.4f" : "%12.5f";
  linUnitStr_ = metric ? "mm" : "in";
  angUnit_ = kDegreesCode;
  return this;
}

// The units must be replaced before the refresh, which would otherwise show the values in the old
// ones.
SCPatternEditor* SCPatternEditor::changeUnitSystem() {
  setUnitsInfo();
  return updateAll();
}

// From the pattern's length unit to the one shown. A pattern unit of 0 means none is set, and the
// value passes unchanged, as it does when both units agree. With a pattern in inches and a window
// in millimetres, 2 becomes 50.8.
double SCPatternEditor::lin(double v) const {
  const int32_t u = const_cast<SCPatternEditor*>(this)->curPattern()->linUnit;
  return u && u != linUnit_ ? convert_length_units(v, u, linUnit_) : v;
}
// The same for angles, from the pattern's unit to the degrees shown.
double SCPatternEditor::ang(double v) const {
  const int32_t u = const_cast<SCPatternEditor*>(this)->curPattern()->angUnit;
  return u && u != angUnit_ ? convert_angle_units(v, u, angUnit_) : v;
}
// The inverse of lin, for numbers the user typed: in the same setting 50.8 goes back to 2. Its
// test must stay the same as in lin, or a value would change by being shown and stored again.
double SCPatternEditor::linIn(double v) const {
  const int32_t u = const_cast<SCPatternEditor*>(this)->curPattern()->linUnit;
  return u && u != linUnit_ ? convert_length_units(v, linUnit_, u) : v;
}
// The inverse of ang, with the same condition.
double SCPatternEditor::angIn(double v) const {
  const int32_t u = const_cast<SCPatternEditor*>(this)->curPattern()->angUnit;
  return u && u != angUnit_ ? convert_angle_units(v, angUnit_, u) : v;
}

// Without a stage manager the answer is false, so an unbound editor counts as Cartesian.
bool SCPatternEditor::polar() const { return sc_ && sc_->getCoordSys() == SC_POLAR; }

// ---- layout

SCPatternEditor* SCPatternEditor::doLayout() {
  // Remembered so that an editor not yet on screen is laid out without appearing; one that was
  // visible is erased first and shown again at the end.
  const bool wasShown = visible();
  if (wasShown) erase();
  // The previous upper layer is detached even if it is chosen again; the loop below then attaches
  // whichever layer is current.
  if (upperLayer_) {
    if (upperLayer_->visible()) upperLayer_->erase();
    if (upperLayer_->backLayer()) upperLayer_->removeFromBackLayer();
  }
  upperLayer_ = patternType_ == 3 ? static_cast<Layer*>(posLister_) : paramPanel_;
  Layer* app = applicationLayer();
  int16_t top = int16_t(app->top() + 5);
  for (Layer* l : {upperLayer_, static_cast<Layer*>(btmPanel_), static_cast<Layer*>(pathLayer_),
                   static_cast<Layer*>(btnPanel_)}) {
    // The lower three panels are attached on the first layout and only moved afterwards. Each
    // layer starts 5 below the one above it.
    if (!l->backLayer()) l->attachTo(app);
    l->outsideOrigin(pt_make(l->outsideLeft(), top));
    top = int16_t(l->adjacentBottom() + 5);
  }
  // The window is fitted around the button panel, with 10 of spare width and 5 below. Centring
  // needs this new width, hence the second loop, which keeps each layer's vertical position.
  appLayerExtent(pt_make(int16_t(btnPanel_->outsideWidth() + 10), int16_t(btnPanel_->outsideBottom() - app->top() + 5)));
  for (Layer* l : {upperLayer_, static_cast<Layer*>(btmPanel_), static_cast<Layer*>(pathLayer_),
                   static_cast<Layer*>(btnPanel_)})
    l->outsideCenter(pt_make(int16_t(app->centerX()), pt_y(l->outsideCenter())));
  if (wasShown) show();
  return this;
}

// ---- closing

StdLayer2* SCPatternEditor::close() {
  // Sends the dependents the close notice first, then closes the windows of the position list. The
  // editor keeps its parts; terminate ends them.
  changed(rt::sel<"close">);
  if (posLister_) posLister_->closePosEdWindows();
  return this;
}

// Cuts the links to the items and the stage manager first, so that no notice reaches a half-ended
// editor while the parts are going.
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
  // Gathers the items and buttons ahead of the panels that hold them. upperLayer_ is left out
  // because it is just a second pointer to one of the panels.
  for (LabelValueLabel* item : items_) parts.push_back(item);
  for (Button* b : btns_) parts.push_back(b);
  for (Layer* l : {static_cast<Layer*>(paramPanel_), static_cast<Layer*>(btmPanel_), static_cast<Layer*>(btnPanel_),
                   static_cast<Layer*>(pathLayer_), static_cast<Layer*>(posLister_)})
    parts.push_back(l);
  // Detaches the whole set before the first free, so that ending a panel cannot touch an item or
  // button that is already gone.
  for (Layer* l : parts)
    if (l && l->backLayer()) l->removeFromBackLayer();
  for (Layer* l : parts) {
    if (!l) continue;
    // A part with a count of 2 needs two frees: the first gives back the share taken in
    // createObjects, the second ends it. A part with a count of 1 gets a single free.
    if (l->shareCount() > 1) l->free();
    l->free();
  }
  paramPanel_ = btmPanel_ = btnPanel_ = nullptr;
  pathLayer_ = nullptr;
  posLister_ = nullptr;
  upperLayer_ = nullptr;
  items_.fill(nullptr);
  btns_.fill(nullptr);
  // Comes after the position list has ended, since the list refers to a description one of these
  // patterns owns.
  for (SCPattern*& p : patterns_) {
    if (p) p->free();
    p = nullptr;
  }
  StdLayer2::terminate();
}
