// The stage position read-out of the stage control manager: its layout (which slot on which line,
// one or two columns, the labels), the window titled with the point of view, its entries in the
// chosen units, and the loop that follows the controller's position reports while they arrive.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/errors.h"
#include "core/sys_info.h"
#include "hardware/stage_control_mgr.h"
#include "instrument/board_link.h"
#include "results/unit_converters/units.h"
#include "runtime/char_string.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/events/event_queue.h"
#include "units/unit_functions.h"

namespace stage_readout_local {

constexpr uint32_t kNone = ~0u;
// A system of this type gets hand-picked layouts for masks 71 and 79 in computeLayout;
// createReadout tests the same pairs, so the two must change together.
constexpr int32_t kSpecialSystem = 17;
constexpr uint32_t kMaskXyz = 7, kMaskXyzA = 71;
constexpr int32_t kUnitInches = 14, kUnitMillimeters = 19, kUnitDegrees = 33;
constexpr int32_t kIdleWaitMs = 50;
constexpr int64_t kAmplifierQuerySeconds = 3;

// True for the slots measured in length: X to Z and from A upwards. The slots between them are
// angles.
bool linear_slot(int s) { return s <= SC_Z || s >= SC_A; }

// The split keeps the nanosecond part below one second, as nanosleep requires: 1250 ms becomes 1 s
// and 250000000 ns. An interrupted sleep is not resumed, which only makes the event loop look
// again sooner.
void sleep_real_ms(int32_t ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

// The selection key of one of the application's parameters, or -1 without it.
int32_t key_of(rt::Object* app, rt::Sel accessor) {
  if (!app || !app->respondsTo(accessor)) return -1;
  rt::Object* cell = app->perform(accessor).obj();
  if (!cell || !cell->respondsTo(rt::sel<"selectionKey">)) return -1;
  return int32_t(cell->perform(rt::sel<"selectionKey">).integer());
}

}  // namespace stage_readout_local

void (*SCMgr::readoutIdleWait)(int32_t ms) = stage_readout_local::sleep_real_ms;

int32_t SCMgr::displayOrderAt(int32_t position) const {
  // The range tests come first so that a bad position never indexes the array; the internal kNone
  // mark leaves as -1.
  return position >= 0 && position < kScSlots && displayOrder_[position] != stage_readout_local::kNone ? int32_t(displayOrder_[position]) : -1;
}

const char* SCMgr::labelOf(int32_t slot) const {
  return slot >= 0 && slot < kScSlots ? fields_[slot].label.c_str() : "";
}

// Works from validAxesMask_, numShownAxes_ and info_, so it has to run again when these change,
// and before createReadout and showCoords, which rely on the order, column count and label width
// set here.
void SCMgr::computeLayout() {
  // Positions that no branch below fills keep kNone, and showCoords passes over them.
  for (uint32_t& d : displayOrder_) d = stage_readout_local::kNone;
  const uint32_t m = validAxesMask_, n = numShownAxes_;
  const int32_t system = info_.si ? info_.si->system_type : 0;
  auto usable = [m](int s) { return (m & sc_bit(s)) != 0; };
  auto order = [this](std::initializer_list<uint32_t> slots) {
    uint32_t i = 0;
    for (uint32_t s : slots) displayOrder_[i++] = s;
  };
  // The slot lists refer to temporary arrays that live only until the by_mask call ends, so a Row
  // must not be kept.
  struct Row {
    uint32_t mask;
    std::initializer_list<uint32_t> slots;
  };
  // Picks the line order for an exact axis mask. Mask 28 is bits 2, 3 and 4 and gives slots 3, 4,
  // 2, which puts Z on the last line. A mask that is not in the table leaves the order empty.
  auto by_mask = [&](std::initializer_list<Row> rows) {
    for (const Row& r : rows)
      if (r.mask == m) order(r.slots);
  };
  columns_ = 1;
  if (n == 1) {
    for (int s = 0; s < kScSlots; ++s)
      if (usable(s)) {
        displayOrder_[0] = uint32_t(s);
        break;
      }
  } else if (n == 2) {
    by_mask({{3, {0, 1}}, {5, {0, 2}}, {6, {1, 2}}, {24, {3, 4}}, {33, {0, 5}}, {34, {1, 5}}, {68, {2, 6}},
             {192, {6, 7}}});
  } else if (n == 3) {
    by_mask({{stage_readout_local::kMaskXyz, {0, 1, 2}}, {28, {3, 4, 2}}, {37, {0, 5, 2}}, {38, {1, 5, 2}}});
  } else if (n == 4 && system == stage_readout_local::kSpecialSystem && m == stage_readout_local::kMaskXyzA) {
    // Slot 6 is usable here but gets no line: position 3 stays kNone, and createReadout leaves out
    // the same line.
    order({0, 1, 2});
  } else if ((n == 4 || n == 5) && system == stage_readout_local::kSpecialSystem && m == 79) {
    columns_ = 2;
    // In two columns, even positions are on the left and odd ones on the right, so this reads X Z,
    // then Y P. Slot 6 is again not shown.
    order({0, 2, 1, 3});
  } else if (info_.coordSys == SC_CARTESIAN) {
    columns_ = 2;
    if (hasAxis(SC_X) && hasAxis(SC_Y)) {
      // Rows are X P and Y R, with Z or the remaining axes in a third row. P and R keep their
      // places even when absent; an unset coordinate prints as blanks, so the right column stays
      // aligned.
      order({0, 3, 1, 4});
      if (usable(SC_Z)) {
        displayOrder_[4] = SC_Z;
        if (usable(SC_T)) displayOrder_[5] = SC_T;
        else if (usable(SC_A)) displayOrder_[5] = SC_A;
      } else if (!usable(SC_T)) {
        if (usable(SC_A)) displayOrder_[4] = SC_A;
        if (usable(SC_B)) displayOrder_[5] = SC_B;
      }
    } else if (usable(SC_A) && usable(SC_B)) {
      order({6, 3, 7, 4});
    }
  } else {
    columns_ = 2;
    // The left column starts with the one linear axis, X if usable and otherwise Y, followed by T;
    // P and R stand on the right.
    order({usable(SC_X) ? 0u : 1u, 3, 5, 4});
    if (usable(SC_Z)) displayOrder_[4] = SC_Z;
  }
  // Labels: the long names of the tilt axes only beside the extra linear axes.
  const bool extra = hasAxis(SC_A) || hasAxis(SC_B);
  const char* names[kScSlots] = {"X", "Y", "Z", extra ? "Pitch" : "P", extra ? "Roll" : "R", "T",
                                 info_.si && info_.si->zEncoder ? "E" : "Left", "Right"};
  // Mask 79 contains slot 6, whose axis would select the long name above, so the short one is put
  // back.
  if (system == stage_readout_local::kSpecialSystem && m == 79) names[SC_P] = "P";
  for (int s = 0; s < kScSlots; ++s) fields_[s].label = names[s];
  // Only labels in the shown positions count: with "X" and "Pitch" displayed the width is 5. A
  // long label on a hidden slot does not widen the window.
  labelWidth_ = 0;
  for (uint32_t i = 0; i < n && i < uint32_t(kScSlots); ++i)
    if (displayOrder_[i] != stage_readout_local::kNone) labelWidth_ = std::max(labelWidth_, uint32_t(fields_[displayOrder_[i]].label.size()));
}

// Must run before showCoords, which takes the target unit, decimals and abbreviation of each slot
// from fields_. Millimeters and degrees get 4 decimals, other units 5.
SCMgr* SCMgr::setUnitsStuff(int32_t lin, int32_t ang) {
  for (int s = 0; s < kScSlots; ++s) {
    ReadoutField& f = fields_[s];
    const bool linear = stage_readout_local::linear_slot(s);
    f.unit = linear ? lin : ang;
    const char* a = Units::abbrevSTR(f.unit);
    // A std::string must not be assigned a null pointer, so a unit without an abbreviation becomes
    // an empty text.
    f.abbrev = a ? a : "";
    f.prec = f.unit == (linear ? stage_readout_local::kUnitMillimeters : stage_readout_local::kUnitDegrees) ? 4 : 5;
  }
  return this;
}

void SCMgr::deleteReadout() {
  if (readout_) readout_->deleteLayer();
  // The null pointer is what the other methods test to decide whether a window has to be created.
  readout_ = nullptr;
}

SCMgr* SCMgr::createReadout() {
  deleteReadout();
  const int32_t system = info_.si ? info_.si->system_type : 0;
  // The new window starts with blank text of the same shape as the text showCoords writes later,
  // so its layout already fits the real entries.
  std::string t;
  for (uint32_t i = 0; i < numShownAxes_; ++i) {
    if (system == stage_readout_local::kSpecialSystem && validAxesMask_ == stage_readout_local::kMaskXyzA && i >= 3) continue;
    if (system == stage_readout_local::kSpecialSystem && validAxesMask_ == 79 && i >= 4) continue;
    // An entry is a space, the label, a colon and space, 10 characters of number, a space, 3 of
    // unit and a space: label width plus 18. With a label width of 5 that is 23, and the end
    // character follows.
    t.append(labelWidth_ + 18, ' ');
    t += columns_ == 2 && i % 2 == 0 ? ' ' : '\n';
  }
  readout_ = MsgBox::newMessageSTR(nullptr, t.c_str());
  return setReadoutTitle();
}

SCMgr* SCMgr::setReadoutTitle() {
  if (!readout_) return this;
  const bool visible = readout_->visible();
  // The window is off the screen while its title and format change, and comes back only if it was
  // showing before.
  if (visible) readout_->erase();
  const char* view = pov_ == 1 ? "Part Relative" : pov_ == 0 ? "Instr Relative" : "Pattern Relative";
  char title[64];
  if (!hasAxis(SC_X) && !hasAxis(SC_Y)) std::snprintf(title, sizeof title, " Stage Positions ");
  else std::snprintf(title, sizeof title, " Stage Positions (%s) ", view);
  readout_->titleSTR(title);
  readout_->format();
  if (visible) readout_->show();
  return this;
}

SCMgr* SCMgr::setPov(int32_t pov) {
  // An unchanged view returns early, so dependents are not notified and the window does not
  // flicker.
  if (pov == pov_) return this;
  pov_ = pov;
  if (readout_) setReadoutTitle();  // keeps the window as visible as it was
  changed(rt::sel<"setPov:">);
  return this;
}

SCMgr* SCMgr::setReadoutMode(int32_t mode) {
  readoutMode_ = mode;
  // Only mode 2 leaves the window on screen. It is erased but not deleted, so a later show can use
  // it again.
  if (mode != 2 && readout_ && readout_->visible()) readout_->erase();
  return this;
}

SCMgr* SCMgr::eraseReadout() {
  if (readout_ && readout_->visible()) readout_->erase();
  return this;
}

SCMgr* SCMgr::showCoords(void* coords) {
  if (!readout_) {
    error(rt::sel<"showCoords:">, "readout is nil");
    return this;
  }
  const auto* c = static_cast<const float*>(coords);
  std::string out;
  char entry[128];
  // Null coordinates skip the loop and give an empty message.
  for (uint32_t i = 0; c && i < numShownAxes_ && i < uint32_t(kScSlots); ++i) {
    const uint32_t s = displayOrder_[i];
    if (s == stage_readout_local::kNone) continue;
    const char end = columns_ == 2 && i % 2 == 0 ? ' ' : '\n';
    // An unset axis is written as blanks of full entry width; skipping it would shift the
    // following entries into the wrong column.
    if (!sc_is_set(c[s])) {
      out.append(labelWidth_ + 18, ' ');
      out += end;
      continue;
    }
    const ReadoutField& f = fields_[s];
    // The value is converted first and then given its sign for the view: an X of 1 inch shown in
    // millimeters with pov_ 1 reads -25.4000, while Z would read +25.4000.
    double v = c[s];
    const bool linear = stage_readout_local::linear_slot(int(s));
    const int32_t stage_unit = linear ? info_.linUnit : info_.angUnit;
    if (f.unit != stage_unit)
      v = linear ? convert_length_units(v, stage_unit, f.unit) : convert_angle_units(v, stage_unit, f.unit);
    // Seen from the part, which moves opposite to the stage; the focus keeps its sense.
    if (linear && s != SC_Z && pov_ == 1) v = -v;
    std::snprintf(entry, sizeof entry, " %-*s: %+*.*f %-*s %c", int(labelWidth_), f.label.c_str(), 10, int(f.prec), v, 3,
                  f.abbrev.c_str(), end);
    out += entry;
  }
  // The text goes through "%s" so that a percent sign in a label or unit is not taken as a format.
  readout_->messageSprintf("%s", out.c_str());
  return this;
}

rt::CharString* SCMgr::showPositions() { return showPositionsInLinUnitAngUnit(stage_readout_local::kUnitMillimeters, stage_readout_local::kUnitDegrees); }

// Answers nil, or the message of the first check or read that fails, which the caller frees. The
// window becomes visible only after its new text is in place.
rt::CharString* SCMgr::showPositionsInLinUnitAngUnit(int32_t lin, int32_t ang) {
  if (!readout_) createReadout();
  if (rt::CharString* m = verifyActiveAndHomed()) return m;
  StageCoords c;
  sc_clear_coords(c);
  if (rt::CharString* m = getCoordsInto(c)) return m;
  setUnitsStuff(lin, ang);
  showCoords(c);
  if (!readout_->visible()) readout_->show();
  return nullptr;
}

int32_t SCMgr::processMotionCtrlEvent() {
  // The pattern's unit setting goes first, then the stage's, and without either key 2, which means
  // millimeters. Any other key shows inches.
  int32_t key = stage_readout_local::key_of(model_, rt::sel<"patternUnitSystemPC">);
  if (key < 0) key = stage_readout_local::key_of(model_, rt::sel<"stageUnitSystemPC">);
  if (key < 0) key = 2;
  return processMotionCtrlEventInLinUnitAngUnit(key == 2 ? stage_readout_local::kUnitMillimeters : stage_readout_local::kUnitInches, stage_readout_local::kUnitDegrees);
}

// The positions the controller last reported (the focus from the position instrument where it
// measures it), with an amplifier check of the externally closed-loop axes every few seconds.
int SCMgr::readAxesForReadout(float* c) {
  const bool instrument = usesPositionInstrumentForZ();
  for (int s = 0; s < kScSlots; ++s) {
    // Each slot starts unset, so an axis skipped below shows as blank rather than with its value
    // from the previous pass.
    c[s] = kScNotSet;
    mcAxis* a = axisRecord(s);
    if (!a) continue;
    const int axis = info_.axis[s];
    uint8_t external = 0;
    if (int err = mc_driver_table.get_supports_external_closed_loop(info_.mc, axis, &external)) return err;
    if (external) {
      if (!a->homed) continue;
      const int64_t now = int64_t(inst_clock_sec());
      // The time is kept per axis to limit the queries while the event loop spins: after a query
      // at second 100, the next is made at 103, not at 102.
      if (now - a->ccl_time >= stage_readout_local::kAmplifierQuerySeconds) {
        uint8_t fault = 0;
        if (int err = mc_driver_table.get_external_closed_loop_amp_fault(info_.mc, axis, &fault)) return err;
        a->ccl_time = now;
        if (fault) {
          // Dropping the homed mark makes later passes skip this axis at the test above until it
          // is set again.
          a->homed = 0;
          return ERR_MC_CAN_AMPLIFIER_FAULT;
        }
      }
    }
    float v = a->pos_rep;
    // An axis with no reported position stays blank, and the position instrument is not asked for
    // it either.
    if (!sc_is_set(v)) continue;
    if (axis == info_.mc->z_axis && instrument)
      if (int err = readPositionInstrumentZ(&v)) return err;
    c[s] = v;
  }
  return 0;
}

int32_t SCMgr::processMotionCtrlEventInLinUnitAngUnit(int32_t lin, int32_t ang) {
  const gpEvent* e = eventq_current();
  // Returns 1 on every path, also when there is nothing to do or an error was shown.
  if (readoutMode_ == 0 || !e || e->type != kEvMotion21) return 1;
  const bool instrument = usesPositionInstrumentForZ();
  if (!readout_) createReadout();
  if (rt::CharString* m = verifyActiveAndHomed()) {
    m->free();  // reports of an inactive or unhomed stage are passed over
    return 1;
  }
  StageCoords c;
  sc_clear_coords(c);
  setUnitsStuff(lin, ang);
  bool shown = readout_->visible();
  int err = 0;
  // Stays here while motion reports keep coming, redrawing at each, and ends on an axis error or
  // the first event of another type.
  for (;;) {
    if ((err = readAxesForReadout(c)) != 0) break;
    showCoords(c);
    if (!readout_->visible()) {
      readout_->show();
      shown = true;
    }
    // Following the position instrument, the focus reading moves while no report comes: look
    // again after a short wait rather than spinning on the ready test.
    if (instrument && !EventQ::eventReady()) {
      readoutIdleWait(stage_readout_local::kIdleWaitMs);
      continue;
    }
    if (EventQ::readEvent() == kEvMotion21) continue;
    // The event that ended the run belongs to someone else, so it returns to the queue for the
    // normal dispatch.
    EventQ::putEventBack();
    break;
  }
  // The window is removed before the error dialog opens, except in mode 2, where it stays with the
  // last positions.
  if (shown && readoutMode_ != 2 && readout_ && readout_->visible()) readout_->erase();
  if (err) Dialog::confirmErrorSTR(nullptr, sc_error_text(err).c_str());
  return 1;
}
