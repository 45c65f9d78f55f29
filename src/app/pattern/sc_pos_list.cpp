/*
 * Shows a free pattern's positions as numbered rows and lets the user edit a row, fill it from the
 * stage or drive the stage to it. Rows hold copies of the positions: setList builds them from the
 * pattern, and writePattern copies them back by index. A row's edit window writes straight into
 * the row's copy, and the pattern catches up when the window closes and tells the row through
 * updateBecause. Windows must therefore close before their rows are freed. Rows, list and windows
 * are dependents of the stage manager and drop their pointer to it on its "free" notice.
 */
#include "app/pattern/sc_pos_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "app/pattern/sc_pattern_editor.h"
#include "core/key_codes.h"
#include "hardware/stage_control_mgr.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/menu_layer.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/controls/string_edit.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/display/cursor.h"
#include "toolkit/events/event_queue.h"
#include "desktop/desktop.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/platform/gp_event.h"
#include "units/unit_functions.h"
#include "units/unit_table.h"

// Ties selector names to methods. The row's defaultMenu sends modify, capture, move and clear by
// these names, so a renamed operation has to change in both places.
TS_CLASS(SCPosVw, DropItem, TS_BORDER_LAYER_DESC "@@ii" "@", rt::Archivable::no, TS_FIELDS(), TS_OP("modify", modify),
         TS_OP("capture", capture), TS_OP("move", move), TS_OP("clear", clear), TS_OP("update", update),
         TS_OP("activate", modify), TS_OP("deactivate", clear), TS_OP("deletePosEdit", deletePosEdit));

// The selection operations are what the list's own menu sends. They act on the selected row, while
// the row's menu addresses the row directly.
TS_CLASS(SCPosList, ScrollList, TS_BORDER_LAYER_DESC "@@ii" "@@@@@@@@iii", rt::Archivable::no, TS_FIELDS(), TS_OP("addOne", addOne),
         TS_OP("addMany", addMany), TS_OP("clearAll", clearAll), TS_OP("deleteAllRows", deleteAllRows),
         TS_OP("selectionModify", selectionModify), TS_OP("selectionCapture", selectionCapture),
         TS_OP("selectionMove", selectionMove), TS_OP("selectionClear", selectionClear),
         TS_OP("selectionDeleteRow", selectionDeleteRow), TS_OP("renumber", renumber), TS_OP("updateUnits", updateUnits),
         TS_OP("updateOrigin", updateOrigin), TS_OP("closePosEdWindows", closePosEdWindows),
         TS_OP("canUseStages", canUseStages));

TS_CLASS(SCPosEdit, StdLayer2, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("close", close));

namespace {

// Infinity stands for "no number": an empty field reads as this value, and show_value also uses it
// as a limit to switch a range check off.
constexpr double kPosNoNumber = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.141592653589793;

// Unit code 0 means no unit is known. The value then passes through unchanged, as it does when
// both units are the same.
double conv_len(double v, int32_t from, int32_t to) {
  return from && to && from != to ? convert_length_units(v, from, to) : v;
}
double conv_ang(double v, int32_t from, int32_t to) { return from && to && from != to ? convert_angle_units(v, from, to) : v; }

// Text longer than 63 characters is cut off by snprintf rather than overrunning the buffer.
std::string formatted(const char* fmt, double v) {
  char b[64];
  std::snprintf(b, sizeof b, fmt, v);
  return b;
}

// An unknown unit code, or one without an abbreviation, gives a label of two spaces.
std::string abbrev_label(int32_t code) {
  const unit_row* r = unit_row_of(code);
  return std::string(" ") + (r && r->abbrev ? r->abbrev : "") + " ";
}

// Without a stage manager the answer is false, so values keep their stored sign.
bool part_relative(SCMgr* sc) { return sc && sc->getPov() == 1; }

// Takes over the message and frees it. Null means success and shows nothing, so callers can pass a
// stage call's result straight in.
void show_error(rt::CharString* why) {
  if (!why) return;
  Dialog::confirmErrorSTR(Dialog::staticClass(), why->str());
  why->free();
}

}  // namespace

// ---- the row

SCPosVw* SCPosVw::create(SCPatternEditor* editor, SCMgr* sc) {
  // The row may be made without a stage manager. All coordinates start as unset, so the value
  // columns stay blank until a position is set, captured or cleared.
  auto* r = static_cast<SCPosVw*>(DropItem::create(staticClass()));
  r->editor_ = editor;
  r->sc_ = sc;
  if (sc) sc->addDependent(r);
  for (float& v : r->pos_.coords) v = kScNotSet;
  r->borderWidth(0);
  r->update();
  return r;
}

DropItem* SCPosVw::createComponents() {
  DropItem::createComponents();
  // The blank strings are placeholders whose length gives each column its first width. The comment
  // column keeps that width, since layoutParts resizes only the other three.
  const char* initial[4] = {"  0", "          ", "             ", "             "};
  for (int i = 0; i < 4; ++i) {
    layers_[i] = StringLayer::str(StringLayer::staticClass(), initial[i]);
    layers_[i]->borderWidth(0);
    layers_[i]->extent(layers_[i]->defaultExtent());
    layers_[i]->attachTo(this);
  }
  return this;
}

// Columns stand side by side, so widths add up while the tallest one sets the height. The result
// is at least 100 by 20, even before the layers exist.
PT SCPosVw::defaultExtent() const {
  int w = 0, h = 0;
  for (StringLayer* l : layers_)
    if (l) {
      w += l->outsideWidth();
      h = std::max<int>(h, l->outsideHeight());
    }
  return pt_make(int16_t(std::max(w, 100)), int16_t(std::max(h, 20)));
}

// The two value columns share what the number and comment columns leave. In a row 400 wide with a
// comment 80 wide, each gets (400 - 50 - 80) / 2 = 135.
SCPosVw* SCPosVw::layoutParts() {
  if (!layers_[0]) return this;
  layers_[0]->outsideWidth(50);
  const int16_t w = int16_t((width() - layers_[0]->outsideWidth() - layers_[1]->outsideWidth()) / 2);
  layers_[2]->outsideWidth(w);
  layers_[3]->outsideWidth(w);
  int16_t x = left();
  for (StringLayer* l : layers_) {
    l->outsideLeft(x);
    l->centerY(int16_t(centerY()));
    x = l->adjacentRight();
  }
  return this;
}

// Looked up through the editor on each call and null when there is none, so callers check it
// before use.
SCPosList* SCPosVw::list() const { return editor_ ? editor_->getPosLister() : nullptr; }

SCPosVw* SCPosVw::setPosition(const ScFreePos& p) {
  pos_ = p;
  return update();
}

SCPosVw* SCPosVw::setNumber(int32_t n) {
  number_ = n;
  char b[16];
  std::snprintf(b, sizeof b, "%3d", n);
  if (layers_[0]) layers_[0]->assignSTR(b);
  return this;
}

// Redraws the texts from the stored position, converting from the position's units to the
// editor's. The sign flip is for display only: a stored 5 shows as -5 in the part's point of view,
// while pos_ is not changed.
SCPosVw* SCPosVw::update() {
  if (!editor_ || !layers_[0]) return this;
  const int32_t lin = editor_->getLinUnit(), ang = editor_->getAngUnit();
  const double sign = part_relative(sc_) ? -1 : 1;
  layers_[1]->assignSTR(pos_.title.c_str());
  const float x = pos_.coords[SC_X];
  layers_[2]->assignSTR(sc_is_set(x) ? formatted(editor_->getLinFmtSTR(), sign * conv_len(x, pos_.linUnit, lin)).c_str() : "");
  // A polar pattern shows the angle in the second column, any other pattern shows Y. Without a
  // list or pattern the row counts as Cartesian.
  const bool polar = list() && list()->pattern() && list()->pattern()->patCoordSys == SC_POLAR;
  const float v = pos_.coords[polar ? SC_T : SC_Y];
  std::string second;
  if (sc_is_set(v))
    second = polar ? formatted(editor_->getAngFmtSTR(), sign * conv_ang(v, pos_.angUnit, ang))
                   : formatted(editor_->getLinFmtSTR(), sign * conv_len(v, pos_.linUnit, lin));
  layers_[3]->assignSTR(second.c_str());
  if (posEdit_) {
    // Units go in before the position, because setPosition converts with the units the window
    // holds at that moment.
    posEdit_->setLinUnit(lin);
    posEdit_->setAngUnit(ang);
    posEdit_->setPosition(&pos_);
  }
  return this;
}

// A row has at most one edit window; asking again while it is open does nothing.
SCPosVw* SCPosVw::modify() {
  if (posEdit_) return this;
  posEdit_ = SCPosEdit::forRow(this, editor_, sc_);
  // The row must hear the window's "close" or "free" notice, or posEdit_ would go on pointing at a
  // deleted window.
  posEdit_->addDependent(this);
  if (Layer* desk = editor_ ? editor_->windowsLayer() : BaseLyr::desktop()) {
    posEdit_->attachTo(desk);
    posEdit_->outsideCenter(BaseLyr::desktop() ? BaseLyr::desktop()->displayCenter() : desk->center());
  }
  posEdit_->show();
  return this;
}

SCPosVw* SCPosVw::capture() {
  if (SCPosList* l = list(); l && l->canUseStages()) l->getPositionInto(this);
  return this;
}

SCPosVw* SCPosVw::move() {
  if (SCPosList* l = list(); l && l->canUseStages()) l->gotoPositionOf(this);
  return this;
}

// Zeroes the two coordinates the pattern's system uses and leaves the comment and map value alone.
// Only the row changes here; the caller writes the pattern.
SCPosVw* SCPosVw::clear() {
  const bool polar = list() && list()->pattern() && list()->pattern()->patCoordSys == SC_POLAR;
  pos_.coords[SC_X] = 0;
  pos_.coords[polar ? SC_T : SC_Y] = 0;
  // A row without units takes the pattern's, so that later conversions have a unit to start from.
  if (!pos_.linUnit && editor_) pos_.linUnit = editor_->curPattern()->linUnit;
  if (!pos_.angUnit && editor_) pos_.angUnit = editor_->curPattern()->angUnit;
  return update();
}

// The pointer is not reset here: close sends its notice first, and updateBecause clears posEdit_
// in answer.
SCPosVw* SCPosVw::deletePosEdit() {
  if (posEdit_) posEdit_->close();
  return this;
}

rt::Object* SCPosVw::defaultMenu() {
  Menu* menu = Menu::str(Menu::staticClass(), "Position");
  // Capture and Move can be chosen only while the stage is active and homed.
  const int32_t stages = list() && list()->canUseStages() ? 1 : 0;
  const struct {
    const char* text;
    rt::Sel op;
    int32_t on;
  } entries[] = {{"View/Edit", rt::sel<"modify">, 1},
                 {"Capture", rt::sel<"capture">, stages},
                 {"Move", rt::sel<"move">, stages},
                 {"Clear", rt::sel<"clear">, 1}};
  for (const auto& e : entries) menu->append(Menu::strSelectorReceiver(Menu::staticClass(), e.text, e.op, this)->selectable(e.on));
  return menu;
}

int SCPosVw::rightButtonDown() {
  SCPosList* l = list();
  if (!l) {
    error("SCPosVw->client is nil\nclient must be set in |setPatternEditor|");
    return 1;
  }
  // Selecting first closes the edit window of the row selected before, if it was another one.
  l->select(this);
  auto* menu = static_cast<Menu*>(defaultMenu());
  PersisMenu* popUp = PopUpMenu::createInterfaceForButton(PopUpMenu::staticClass(), menu, 2);
  if (popUp && popUp->is<PopUpMenu>()) static_cast<PopUpMenu*>(popUp)->openAtObject(EventQ::origin(), this);
  if (popUp) popUp->free();
  menu->free();
  // Clear changes only the row, so the pattern is brought up to date after the menu has been used.
  l->writePattern();
  return 1;
}

void SCPosVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DropItem::updateBecause(sender, aspect);
  if (sender && sender == sc_ && aspect == rt::Sel(rt::sel<"free">)) {
    sc_ = nullptr;
    return;
  }
  if (sender && sender == posEdit_ && (aspect == rt::Sel(rt::sel<"close">) || aspect == rt::Sel(rt::sel<"free">))) {
    // The pointer is dropped before update runs, so that update does not push values into a window
    // that is closing. Values typed in the window are already in pos_; writing the pattern here is
    // what carries them on.
    posEdit_->removeDependent(this);
    posEdit_ = nullptr;
    update();
    if (SCPosList* l = list()) l->writePattern();
  }
}

void SCPosVw::terminate() {
  if (posEdit_) {
    // Unhooking before the close keeps updateBecause from running, so a row being torn down does
    // not redraw itself or write the pattern.
    posEdit_->removeDependent(this);
    posEdit_->close();
    posEdit_ = nullptr;
  }
  for (StringLayer*& l : layers_) l = nullptr;  // front layers, freed with the row
  if (sc_) sc_->removeDependent(this);
  sc_ = nullptr;
  DropItem::terminate();
}

// ---- the list

SCPosList* SCPosList::create() { return static_cast<SCPosList*>(ScrollList::create(staticClass())); }

// rows_ is also handed to the base class as its list. It is null before this call and again once
// terminate has begun to take the list down.
SCPosList* SCPosList::initialize() {
  ScrollList::initialize();
  rows_ = rt::make<rt::OrdCltn>();
  ScrollList::setList(rows_);
  return this;
}

// A null editor is refused and the former one stays. Replacing an editor unhooks from the old one
// first, so that its notices no longer arrive.
SCPosList* SCPosList::setPatternEditor(SCPatternEditor* e) {
  if (!e) {
    error("bad object");
    return this;
  }
  if (editor_) editor_->removeDependent(this);
  editor_ = e;
  e->addDependent(this);
  return this;
}

SCPosList* SCPosList::setStageControlMgr(SCMgr* sc) {
  if (!sc) {
    error("nil obj");
    return this;
  }
  if (sc_) sc_->removeDependent(this);
  sc_ = sc;
  sc->addDependent(this);
  return this;
}

// Gives null past the end. The cast relies on rows_ holding nothing but SCPosVw objects.
SCPosVw* SCPosList::row(uint32_t i) const { return i < rows_->size() ? static_cast<SCPosVw*>(rows_->at(int(i))) : nullptr; }

SCPosList* SCPosList::setList(ScPatternDesc* pattern) {
  // Closing a window makes its row write the pattern, and pattern_ still names the old one here.
  // Its last edits thus land in the right pattern, which must still exist. The rows leave the item
  // area before they are freed.
  closePosEdWindows();
  removeAll();
  rows_->freeContents();
  pattern_ = pattern;
  if (pattern_ && editor_)
    for (const ScFreePos& p : pattern_->positions) {
      SCPosVw* r = SCPosVw::create(editor_, sc_);
      r->setPosition(p);
      rows_->add(r);
    }
  ScrollList::setList(rows_);
  renumber();
  return this;
}

// The columns are laid out after the base class has added the row, since layoutParts works from
// the row's width.
ScrollList* SCPosList::add(DropItem* item) {
  ScrollList::add(item);
  if (item && item->is<SCPosVw>()) static_cast<SCPosVw*>(item)->layoutParts();
  return this;
}

// Rows and map cells are paired by index, so this has to run before rows are added, removed or
// reordered. Afterwards the values would go to the wrong rows.
void SCPosList::readMapValues() {
  if (!pattern_) return;
  for (uint32_t k = 0; k < rows_->size() && k < pattern_->positions.size(); ++k) {
    // The map is filled row by row. If kScPatFreeCols were 10, position 23 would sit in map row 2,
    // column 3. Cells beyond the map, or holding something other than a digit, leave the row's
    // value as it was.
    const uint32_t r = k / kScPatFreeCols, c = k % kScPatFreeCols;
    if (r < pattern_->map.size() && c < pattern_->map[r].size() && pattern_->map[r][c] >= '0' && pattern_->map[r][c] <= '9')
      row(k)->position().mapVal = pattern_->map[r][c];
  }
}

// Rebuilds the pattern's positions from the rows. The old count is taken before clearing, because
// comparing it with the new one decides which notice goes out.
SCPosList* SCPosList::writePattern(bool reordered) {
  if (!pattern_) return this;
  const size_t before = pattern_->positions.size();
  pattern_->positions.clear();
  for (uint32_t k = 0; k < rows_->size(); ++k) pattern_->positions.push_back(row(k)->position());
  const uint32_t n = uint32_t(pattern_->positions.size());
  // Rounds up, with at least one map row even for an empty list. With 10 columns, 23 positions
  // need (23 + 9) / 10 = 3 rows.
  const uint32_t mapRows = std::max<uint32_t>(1, (n + kScPatFreeCols - 1) / kScPatFreeCols);
  const bool resized = sc_pat_set_size(*pattern_, mapRows, kScPatFreeCols);
  if (!resized) sc_pat_reset_map_values(*pattern_);
  // The pattern tells its map windows: a new number of map rows rebuilds them, the same number
  // has them count the positions again, and positions in a new order (each keeps its map value)
  // have them draw the map again.
  SCPattern* p = editor_ ? editor_->getPattern() : nullptr;
  // Notices go out only when the pattern just written is the one the editor holds; any other is
  // updated silently.
  if (!p || &p->desc() != pattern_) return this;
  if (n != before)
    p->changed(resized ? rt::Sel(rt::sel<"setNumRowsOrCircles:numColsOrRadials:">) : rt::Sel(rt::sel<"addedOrDeletedPositions">));
  else if (reordered)
    p->changed(rt::sel<"reordered">);
  return this;
}

// Numbers start at 1. Each row is also redrawn, which is why changes of units, origin or point of
// view come through here too.
SCPosList* SCPosList::renumber() {
  for (uint32_t k = 0; k < rows_->size(); ++k) row(k)->setNumber(int32_t(k + 1))->update();
  return this;
}

SCPosList* SCPosList::doAdd() {
  // Map values are fetched first because the writePattern calls below set the map again from the
  // rows.
  readMapValues();
  SCPosVw* r = SCPosVw::create(editor_, sc_);
  if (editor_) {
    // Units are set before the coordinates, so that a cleared row or a failed capture still has
    // them.
    r->position().linUnit = editor_->curPattern()->linUnit;
    r->position().angUnit = editor_->curPattern()->angUnit;
  }
  rows_->add(r);
  add(r);
  if (canUseStages())
    getPositionInto(r);
  else
    r->clear();
  // A successful capture has already written the pattern. This second write then finds the same
  // count and sends no further notice. It is needed when the row was cleared or the capture
  // failed.
  writePattern();
  renumber();
  return this;
}

SCPosList* SCPosList::addOne() {
  if (rows_->size() >= kMaxRows) return this;
  doAdd();
  layoutFromEnd();
  return this;
}

SCPosList* SCPosList::addMany() {
  // The min keeps the unsigned subtraction from wrapping. With 470 rows the field accepts at most
  // 10.
  const uint32_t free = kMaxRows - std::min<uint32_t>(kMaxRows, rows_->size());
  if (free == 0) return this;
  EventQ::flush();
  NumField* f = NumField::descrSTRNumberMinMax("number of positions to add", 2, 1, double(free));
  f->borderWidth(2);
  if (BaseLyr* desk = BaseLyr::desktop()) f->outsideCenter(desk->displayCenter());
  f->edit();
  const double v = f->asDouble();
  // Both the number and the escape state are read before deleteLayer disposes of the field.
  const bool escaped = f->wasEscaped() != 0;
  f->deleteLayer();
  // An empty field gives infinity, which must not reach the int conversion below.
  if (escaped || v == kPosNoNumber) return this;
  Cursor::push(Cursor::waitCursor());
  for (int i = 0; i < int(v) && rows_->size() < kMaxRows; ++i) doAdd();
  Cursor::pop();
  layoutFromEnd();
  return this;
}

// Appends n points, each multiplied by f; unit is the unit of the scaled result. With f = 25.4 an
// input of 2 is stored as 50.8. The pattern is written once, after the last row.
SCPosList* SCPosList::addPositionCoords(const double* xs, const double* ys, int32_t n, int32_t unit, double f) {
  for (int32_t i = 0; i < n; ++i) {
    SCPosVw* r = SCPosVw::create(editor_, sc_);
    ScFreePos& p = r->position();
    p.linUnit = unit;
    p.angUnit = editor_ ? editor_->curPattern()->angUnit : 33;
    p.coords[SC_X] = float(f * xs[i]);
    p.coords[SC_Y] = float(f * ys[i]);
    rows_->add(r);
    add(r);
    r->update();
  }
  writePattern();
  renumber();
  layoutFromEnd();
  return this;
}

SCPosList* SCPosList::deleteAllPositions() {
  // The edit windows point into the rows' positions, so they close before the rows are freed.
  closePosEdWindows();
  freeContents();
  writePattern();
  return this;
}

SCPosList* SCPosList::clearAll() {
  // Clearing a row does not write the pattern, so one write after the loop covers them all.
  for (uint32_t k = 0; k < rows_->size(); ++k) row(k)->clear();
  writePattern();
  return this;
}

SCPosList* SCPosList::updateUnits() {
  char t[64];
  std::snprintf(t, sizeof t, "Position List (%s)", editor_ ? editor_->getLinUnitSTR() : "");
  setTitleSTR(t);
  return renumber();
}

SCPosList* SCPosList::updateOrigin() { return this; }

// The manager returns a message when the stage cannot be used. It is freed unseen, because this is
// a quiet test that also serves to enable menu entries.
int32_t SCPosList::canUseStages() {
  if (!sc_) return 0;
  rt::CharString* why = sc_->verifyActiveAndHomed();
  if (!why) return 1;
  why->free();
  return 0;
}

SCPosList* SCPosList::selectionModify() {
  if (selection() && selection()->is<SCPosVw>()) static_cast<SCPosVw*>(selection())->modify();
  return this;
}
// No write is needed here: getPositionInto writes the pattern itself when it succeeds.
SCPosList* SCPosList::selectionCapture() {
  if (selection() && selection()->is<SCPosVw>() && canUseStages()) getPositionInto(static_cast<SCPosVw*>(selection()));
  return this;
}
SCPosList* SCPosList::selectionMove() {
  if (selection() && selection()->is<SCPosVw>() && canUseStages()) gotoPositionOf(static_cast<SCPosVw*>(selection()));
  return this;
}
SCPosList* SCPosList::selectionClear() {
  if (selection() && selection()->is<SCPosVw>()) static_cast<SCPosVw*>(selection())->clear();
  writePattern();
  return this;
}
SCPosList* SCPosList::selectionDeleteRow() {
  // The order matters: map values are read while indexes still match, the edit window closes while
  // its row exists, and only then is the row deleted and the pattern written.
  readMapValues();
  if (selection() && selection()->is<SCPosVw>()) static_cast<SCPosVw*>(selection())->deletePosEdit();
  selectionDelete();
  writePattern();
  renumber();
  return this;
}
SCPosList* SCPosList::deleteAllRows() {
  closePosEdWindows();
  deleteAll();
  writePattern();
  return this;
}

// The array o is meaningful only when this returns true.
bool SCPosList::patternOrigin(float* o) const { return editor_ && editor_->originOnStage(o); }

// Turns the stage's place into a pattern position: to Cartesian, minus the origin, turned back by
// the rotation, then into the pattern's units and system. With origin (10, 0), rotation 90 degrees
// and the stage at (10, 5), the offset (0, 5) becomes (5, 0). On an error the row stays as it was.
SCPosList* SCPosList::getPositionInto(SCPosVw* r) {
  if (!sc_ || !r || !editor_) return this;
  const ScPatternDesc& d = *editor_->curPattern();
  // This 33 is an axes mask with bits 0 and 5 set. It has nothing to do with the angle unit code
  // 33 used below.
  const uint32_t mask = sc_->getCoordSys() == SC_POLAR ? 33u : 3u;
  float c[kScSlots];
  for (float& v : c) v = kScNotSet;
  if (rt::CharString* why = sc_->getCoordsIntoAxesMask(c, mask)) {
    show_error(why);
    return this;
  }
  if (sc_->getCoordSys() == SC_POLAR) sc_polar_to_cart(c, c);
  // Unit code 33 acts as degrees here, as the factor pi / 180 below shows.
  const double rot = conv_ang(d.rotation, d.angUnit, 33);
  float o[kScSlots];
  const bool hasOrigin = patternOrigin(o);
  // The origin comes in the stage's coordinate system, so it too must be Cartesian before it can
  // be subtracted.
  if (hasOrigin && sc_->getCoordSys() == SC_POLAR) sc_polar_to_cart(o, o);
  // A rotated position is kept turned back about the origin, so the origin must be known.
  if (rot != 0 && !hasOrigin) {
    Dialog::confirmErrorSTR(Dialog::staticClass(), " The Pattern origin is not set. ");
    return this;
  }
  double x = c[SC_X], y = c[SC_Y];
  if (hasOrigin) {
    x -= o[SC_X];
    y -= o[SC_Y];
  }
  if (rot != 0) {
    const double a = -rot * kPi / 180;
    const double xr = x * std::cos(a) - y * std::sin(a), yr = y * std::cos(a) + x * std::sin(a);
    x = xr;
    y = yr;
  }
  ScFreePos& p = r->position();
  // A pattern without a length unit takes the stage's, and the conversion below then changes
  // nothing.
  const int32_t lu = d.linUnit ? d.linUnit : sc_->getLinUnit();
  p.linUnit = lu;
  p.angUnit = d.angUnit ? d.angUnit : 33;
  p.coords[SC_X] = float(conv_len(x, sc_->getLinUnit(), lu));
  p.coords[SC_Y] = float(conv_len(y, sc_->getLinUnit(), lu));
  // Only one of Y and the angle stays set. gotoPositionOf looks at whether Y is set to tell the
  // two kinds of position apart.
  p.coords[SC_T] = kScNotSet;
  if (d.patCoordSys == SC_POLAR) {
    sc_cart_to_polar(p.coords, p.coords, 0);
    p.coords[SC_Y] = kScNotSet;
  }
  r->update();
  writePattern();
  return this;
}

// Undoes getPositionInto in reverse: units, Cartesian, rotation forward, origin added, then the
// stage's own system. With origin (10, 0) and rotation 90 degrees, the position (5, 0) turns to
// (0, 5) and the stage goes to (10, 5).
SCPosList* SCPosList::gotoPositionOf(SCPosVw* r) {
  if (!sc_ || !r || !editor_) return this;
  const ScPatternDesc& d = *editor_->curPattern();
  const ScFreePos& p = r->position();
  float q[kScSlots];
  for (float& v : q) v = kScNotSet;
  const int32_t lu = sc_->getLinUnit();
  q[SC_X] = float(conv_len(p.coords[SC_X], p.linUnit, lu));
  if (sc_is_set(p.coords[SC_Y])) {
    q[SC_Y] = float(conv_len(p.coords[SC_Y], p.linUnit, lu));
  } else {
    // A position with neither Y nor an angle is taken at angle 0.
    q[SC_T] = sc_is_set(p.coords[SC_T]) ? float(conv_ang(p.coords[SC_T], p.angUnit, 33)) : 0;
    sc_polar_to_cart(q, q);
  }
  const double rot = conv_ang(d.rotation, d.angUnit, 33);
  if (rot != 0) {
    // 57.29... is the number of degrees in a radian. The angle is negated and the sine terms carry
    // the opposite signs to those in getPositionInto, so the result is a turn forward by rot.
    const double a = -rot / 57.2957795131, x = q[SC_X], y = q[SC_Y];
    q[SC_X] = float(x * std::cos(a) + y * std::sin(a));
    q[SC_Y] = float(y * std::cos(a) - x * std::sin(a));
  }
  float o[kScSlots];
  // The origin is optional here: without one, the turned position is used as a stage position
  // directly.
  if (patternOrigin(o)) {
    if (sc_->getCoordSys() == SC_POLAR) sc_polar_to_cart(o, o);
    q[SC_X] += o[SC_X];
    q[SC_Y] += o[SC_Y];
  }
  if (sc_->getCoordSys() == SC_POLAR) sc_cart_to_polar(q, q, 0);
  const uint32_t mask = sc_->getCoordSys() == SC_POLAR ? 33u : 3u;
  rt::CharString* why = sc_->gotoCoordsAxesMask(q, mask);
  // Waits only if the move was accepted, so the first error is the one shown.
  if (!why) why = sc_->waitForStop();
  if (!why) r->update();
  show_error(why);
  return this;
}

// Each close makes its row write the pattern, but rows_ itself does not change, so the loop can go
// by index. The null check covers a list that has no rows collection.
SCPosList* SCPosList::closePosEdWindows() {
  if (!rows_) return this;
  if (rows_->isEmpty()) return this;
  for (uint32_t k = 0; k < rows_->size(); ++k) row(k)->deletePosEdit();
  return this;
}

// Selecting the same row again leaves its editor open; another row or null closes it before the
// base class changes the selection.
ScrollList* SCPosList::select(DropItem* item) {
  // Deselecting a row closes its position editor.
  if (DropItem* was = selection(); was && was != item && was->is<SCPosVw>()) static_cast<SCPosVw*>(was)->deletePosEdit();
  return ScrollList::select(item);
}

Menu* SCPosList::defaultMenu() {
  Menu* menu = Menu::str(Menu::staticClass(), defaultTitleSTR());
  const int32_t room = rows_->size() < kMaxRows ? 1 : 0, filled = rows_->isEmpty() ? 0 : 1;
  // The stage is asked only when a row is selected, since Capture and Move are disabled without
  // one anyway.
  const int32_t selected = selection() ? 1 : 0, stages = selected && canUseStages() ? 1 : 0;
  const struct {
    const char* text;
    rt::Sel op;
    int32_t on;
  } entries[] = {{"Add One", rt::sel<"addOne">, room},
                 {"Add Many", rt::sel<"addMany">, room},
                 {"Clear All", rt::sel<"clearAll">, filled},
                 {"Delete All", rt::sel<"deleteAllRows">, filled},
                 {"View/Edit", rt::sel<"selectionModify">, selected},
                 {"Capture", rt::sel<"selectionCapture">, stages},
                 {"Move", rt::sel<"selectionMove">, stages},
                 {"Clear", rt::sel<"selectionClear">, selected},
                 {"Delete", rt::sel<"selectionDeleteRow">, selected}};
  for (const auto& e : entries) menu->append(Menu::strSelectorReceiver(Menu::staticClass(), e.text, e.op, this)->selectable(e.on));
  return menu;
}

int SCPosList::keyboardEvent() {
  if (!selection()) return 1;
  const gpEvent* ev = eventq_current();
  const int32_t key = ev->key_code;
  if (is_return_key(key)) {
    // Return opens the editor, Shift+Return captures, and Shift with left Control and Return moves
    // the stage. Left Control without Shift makes no difference.
    const bool shift = (ev->modifiers & kModShift) != 0, leftControl = (ev->modifiers & kModLeftControl) != 0;
    if (!shift)
      selectionModify();
    else if (leftControl)
      selectionMove();
    else
      selectionCapture();
  } else if (key == kKeyEscape) {
    selectionClear();
  } else if (key == kKeyDelete) {
    selectionDeleteRow();
  }
  return 1;
}

Layer* SCPosList::acceptDropOfAt(Layer* item, PT p) {
  // The drop changes which index each row has, so map values must be read back before it.
  readMapValues();
  Layer* r = ScrollList::acceptDropOfAt(item, p);
  // A row dropped into its own list was dragged out of it first: as many positions as before,
  // in a new order (a row from elsewhere makes one more, which the count tells).
  writePattern(true);
  renumber();
  return r;
}

void SCPosList::updateBecause(rt::Object* sender, rt::Sel aspect) {
  ScrollList::updateBecause(sender, aspect);
  if (!sender) return;
  // The manager is going away, so the pointer is simply forgotten. A new point of view flips the
  // shown signs, which renumber redraws.
  if (sender == sc_ && aspect == rt::Sel(rt::sel<"free">)) sc_ = nullptr;
  else if (sender == sc_ && aspect == rt::Sel(rt::sel<"setPov:">)) renumber();
  else if (sender == editor_ && aspect == rt::Sel(rt::sel<"updateOrigin">)) renumber();
}

void SCPosList::terminate() {
  // Must come first: closing a window writes the pattern through rows_, pattern_ and editor_,
  // which are all still in place here.
  closePosEdWindows();
  if (sc_) sc_->removeDependent(this);
  if (editor_) editor_->removeDependent(this);
  sc_ = nullptr;
  editor_ = nullptr;
  rt::OrdCltn* rows = rows_;
  rows_ = nullptr;
  removeAll();
  // The rows are this list's own: they end with it, once the item area has let go of them.
  if (rows) {
    rows->freeContents();
  }
  ScrollList::terminate();
  if (rows) rows->free();
}

// ---- the position editor

SCPosEdit* SCPosEdit::forRow(SCPosVw* row, SCPatternEditor* editor, SCMgr* sc) {
  auto* e = static_cast<SCPosEdit*>(DispObject::create(staticClass()));
  e->editor_ = editor;
  e->sc_ = sc;
  if (sc) sc->addDependent(e);
  (void)row;
  if (editor) {
    // Units come before setPosition, which converts with them. Without an editor the member
    // defaults apply.
    e->setLinUnit(editor->getLinUnit());
    e->setAngUnit(editor->getAngUnit());
  }
  e->setPosition(&row->position());
  return e;
}

SCPosEdit* SCPosEdit::initialize() {
  StdLayer2::initialize();
  assignSTR(defaultTitleSTR());
  comment_ = LabelValue::createInterfaceForLabelSTR(StringEdit::strMaxValueSize(nullptr, "", 10), "   Comment:  ");
  const auto field = [](const char* label) {
    NumEdit* n = NumEdit::numberFormatSTRMaxValueSize(nullptr, 0, "%12.4f", 13);
    // Typed values are limited to -9999 through 9999, both ends included, and the field may not be
    // left empty.
    n->minIncludeMaxInclude(-9999, 1, 9999, 1);
    n->noEntryOK(0);
    return LabelValueLabel::createInterfaceForLabel1Label2(n, label, " mm ");
  };
  x_ = field("X Position:  ");
  y_ = field("Y Position:  ");
  for (Layer* l : {static_cast<Layer*>(comment_), static_cast<Layer*>(x_), static_cast<Layer*>(y_)}) {
    l->attachTo(applicationLayer());
    // Changes the user makes reach updateBecause through this link; without it the entries would
    // not be stored.
    l->addDependent(this);
  }
  return layoutFields();
}

// Stacks the three fields centred in the window, 15 below the top and 5 apart. The comment field
// takes the width of the X field so that their edges line up.
SCPosEdit* SCPosEdit::layoutFields() {
  Layer* app = applicationLayer();
  const int16_t cx = int16_t(app->centerX());
  comment_->outsideWidth(x_->outsideWidth());
  comment_->format();
  comment_->outsideTop(int16_t(app->top() + 15));
  comment_->outsideCenter(pt_make(cx, pt_y(comment_->outsideCenter())));
  x_->outsideTop(int16_t(comment_->adjacentBottom() + 5));
  x_->outsideCenter(pt_make(cx, pt_y(x_->outsideCenter())));
  y_->outsideTop(int16_t(x_->adjacentBottom() + 5));
  y_->outsideCenter(pt_make(cx, pt_y(y_->outsideCenter())));
  return this;
}

// Asks the list's pattern each time, so the window follows a change of coordinate system.
bool SCPosEdit::polar() const {
  SCPosList* l = editor_ ? editor_->getPosLister() : nullptr;
  return l && l->pattern() && l->pattern()->patCoordSys == SC_POLAR;
}

// Changes the unit and its labels, not the numbers; those are converted at the next setPosition.
// The second field takes this label only when it shows Y, since an angle gets its label from
// setAngUnit.
SCPosEdit* SCPosEdit::setLinUnit(int32_t u) {
  linUnit_ = u;
  x_->setLabel2STR(abbrev_label(u).c_str());
  if (!polar()) y_->setLabel2STR(abbrev_label(u).c_str());
  return this;
}

SCPosEdit* SCPosEdit::setAngUnit(int32_t u) {
  angUnit_ = u;
  if (polar()) y_->setLabel2STR(abbrev_label(u).c_str());
  return this;
}

namespace {

// Shows a value the program holds, whatever range the user may type in the field.
void show_value(LabelValueLabel* item, const char* fmt, double v) {
  Layer* l = item->value();
  if (!l || !l->isKindOf(NumEdit::staticClass())) return;
  auto* n = static_cast<NumEdit*>(l);
  const double lo = n->minNumber(), hi = n->maxNumber();
  const int32_t empty = n->noEntryOK();
  // Limits are lifted before the number is set and put back after it. A stored 12000 would
  // otherwise fall outside the 9999 limit, and an unset coordinate would count as a forbidden
  // empty entry.
  n->minNumber(kPosNoNumber);
  n->maxNumber(kPosNoNumber);
  n->noEntryOK(1);
  n->formatSTR(fmt);
  n->number(v);
  n->minNumber(lo);
  n->maxNumber(hi);
  n->noEntryOK(empty);
}

}  // namespace

// Keeps the pointer rather than a copy, so later entries go straight into the row's position. Null
// only detaches the window.
SCPosEdit* SCPosEdit::setPosition(ScFreePos* p) {
  pos_ = p;
  if (!p) return this;
  // Stays raised while the fields are filled, or the converted and possibly sign-flipped values
  // could be taken for entries and written back.
  showing_ = true;
  const char* lf = editor_ ? editor_->getLinFmtSTR() : "%12.4f";
  const char* af = editor_ ? editor_->getAngFmtSTR() : "%12.4f";
  const double sign = part_relative(sc_) ? -1 : 1;
  if (Layer* c = comment_->value(); c && c->isKindOf(StringLayer::staticClass()))
    static_cast<StringLayer*>(c)->assignSTR(p->title.c_str());
  const float x = p->coords[SC_X];
  show_value(x_, lf, sc_is_set(x) ? sign * conv_len(x, p->linUnit, linUnit_) : kPosNoNumber);
  const bool pol = polar();
  x_->setLabel1STR(pol ? "R Position:  " : "X Position:  ");
  y_->setLabel1STR(pol ? "T Position:  " : "Y Position:  ");
  const float v = p->coords[pol ? SC_T : SC_Y];
  show_value(y_, pol ? af : lf,
             !sc_is_set(v) ? kPosNoNumber : sign * (pol ? conv_ang(v, p->angUnit, angUnit_) : conv_len(v, p->linUnit, linUnit_)));
  showing_ = false;
  return this;
}

// Escape closes the window but does not undo anything, because accepted entries are already in the
// position.
int SCPosEdit::keyboardEvent() {
  if (eventq_current()->key_code == kKeyEscape) close();
  return 1;
}

Menu1* SCPosEdit::defaultMenu() {
  auto* menu = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), str()));
  menu->append(Menu::strSelectorReceiver(Menu1::staticClass(), "Close", rt::sel<"close">, this));
  return menu;
}

StdLayer2* SCPosEdit::close() {
  // The notice goes out first, while the window is still whole, so the row can let go of it and
  // write the pattern before the layer is deleted.
  changed(rt::sel<"close">);
  if (visible()) erase();
  if (backLayer()) removeFromBackLayer();
  deleteLayer();
  return this;
}

void SCPosEdit::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StdLayer2::updateBecause(sender, aspect);
  if (sender && sender == sc_ && aspect == rt::Sel(rt::sel<"free">)) {
    sc_ = nullptr;
    return;
  }
  // Showing a position writes the fields; only the user's entries go back into it.
  if (showing_ || !pos_ || aspect != rt::Sel(rt::sel<"value:">)) return;
  const double sign = part_relative(sc_) ? -1 : 1;
  if (sender == comment_) {
    pos_->title = comment_->valueAsStr();
    return;
  }
  if (sender != x_ && sender != y_) return;
  Layer* field = static_cast<LabelValueLabel*>(sender)->value();
  if (!field || !field->isKindOf(NumEdit::staticClass())) return;
  // The entry is in display units and display sign, so both are reversed before storing. If the
  // window shows inches and the position holds millimetres, 1 is stored as 25.4, or as -25.4 in
  // the part's point of view.
  const double v = static_cast<NumEdit*>(field)->number();
  // An emptied field leaves the last stored coordinate in place.
  if (v == kPosNoNumber || std::isinf(v)) return;
  // A position without units takes the window's, and the number is then stored unconverted.
  if (!pos_->linUnit) pos_->linUnit = linUnit_;
  if (!pos_->angUnit) pos_->angUnit = angUnit_;
  if (sender == x_)
    pos_->coords[SC_X] = float(conv_len(sign * v, linUnit_, pos_->linUnit));
  else if (polar())
    pos_->coords[SC_T] = float(conv_ang(sign * v, angUnit_, pos_->angUnit));
  else
    pos_->coords[SC_Y] = float(conv_len(sign * v, linUnit_, pos_->linUnit));
}

void SCPosEdit::terminate() {
  // Unhooking from the manager keeps its later notices from reaching a window that no longer
  // exists.
  if (sc_) sc_->removeDependent(this);
  sc_ = nullptr;
  comment_ = nullptr;
  x_ = y_ = nullptr;
  StdLayer2::terminate();
}
