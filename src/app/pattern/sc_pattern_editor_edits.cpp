/*
 * Turns notices from the editor's items and helper windows into changes of the pattern.
 * updateBecause finds the sending item and passes its index to runHandler, which reads the item,
 * converts a distance or angle to the stored unit and writes the result. Changes to geometry,
 * operation or script file first pass isOkToChange and, once made, call resetPattern; prompt,
 * failure action, pauses and commands skip both. Switching the pattern type follows the same
 * ask-then-reset path and ends in a full refresh. With updatesEnabled_ at 0, the editor's own
 * refreshes stay out of the handlers.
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

using namespace sc_editor;

// ---- notifications and the guard

void SCPatternEditor::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StdLayer2::updateBecause(sender, aspect);
  // The application may end its stage manager before its editor.
  if (sender && sender == sc_) {
    // Handled ahead of the updatesEnabled_ test, so the pointer is dropped even during a refresh.
    // runHandler tests sc_ for null before calling it.
    if (aspect == rt::Sel(rt::sel<"free">)) sc_ = nullptr;
    return;
  }
  // A free notice from an item must not go further, or its handler would read a control that is
  // going away.
  if (!updatesEnabled_ || aspect == rt::Sel(rt::sel<"free">)) return;
  // The sender is matched by address, and its position in items_ is the number that runHandler
  // switches on.
  for (int i = 0; i < kItems; ++i)
    if (sender == items_[size_t(i)]) {
      runHandler(i);
      return;
    }
  if (sender && sender == posEditor_) {
    // The window is erased before it is deleted; its other notices need no action here.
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

int32_t SCPatternEditor::isOkToChange() {
  // A complete pattern may change without asking; otherwise the application decides.
  if (getPattern()->isPatternComplete()) return 1;
  return app_pattern_ok_to_change(app_, sc_, curState()) ? 1 : 0;
}

SCPatternEditor* SCPatternEditor::resetPattern() {
  // The one step is to mark the pattern complete, which is the state isOkToChange tests for.
  getPattern()->setPatternComplete();
  return this;
}

// ---- handlers

void SCPatternEditor::changeCount(bool rows) {
  if (!isOkToChange()) {
    updateTopValues();
    return;
  }
  ScPatternDesc& d = *curPattern();
  // kIntNoVal marks an empty item. Like an entry equal to the present count, it leaves the pattern
  // untouched and does not reset it.
  const int32_t v = number_of(items_[rows ? kRowsOrCircs : kColsOrRads])->number() == kNoNumber
                        ? kIntNoVal
                        : int32_t(items_[rows ? kRowsOrCircs : kColsOrRads]->valueAsDouble());
  const uint32_t present = rows ? d.numRowsOrCircles : d.numColsOrRadials;
  if (v == kIntNoVal || uint32_t(v) == present) return;
  const bool rect = patternType_ == 1;
  const char* what = rows ? (rect ? "rows" : "circles") : (rect ? "columns" : "radials");
  const int32_t max = rows ? (rect ? SCPatMap::getMaxRows() : SCPatMap::getMaxCircles())
                           : (rect ? SCPatMap::getMaxCols() : SCPatMap::getMaxRadials());
  // Held in 64 bits because the product tested below can overflow 32: 100000 times 100000 is
  // 10000000000.
  const uint64_t other = rows ? d.numColsOrRadials : d.numRowsOrCircles;
  if (v < 1) {
    Dialog::confirmErrorSprintf(Dialog::staticClass(), " Too few %s (minimum is 1). ", what);
  } else if (v > max) {
    Dialog::confirmErrorSprintf(Dialog::staticClass(), " Too many %s (maximum is %d). ", what, max);
  } else if (uint64_t(v) * other > kScPatMaxPositions) {
    Dialog::confirmErrorSprintf(Dialog::staticClass(), " Pattern is too large (maximum number of positions is %d). ",
                                int(kScPatMaxPositions));
  } else {
    // The setter takes both counts, so the one not edited is passed on as it stands. Success
    // returns from here, while rejected entries fall through to updateTopValues, which puts the
    // stored count back.
    getPattern()->setNumRowsOrCirclesNumColsOrRadials(rows ? int32_t(v) : int32_t(d.numRowsOrCircles),
                                                      rows ? int32_t(d.numColsOrRadials) : int32_t(v));
    resetPattern();
    return;
  }
  updateTopValues();
}

SCPatternEditor* SCPatternEditor::runHandler(int i) {
  ScPatternDesc& d = *curPattern();
  AppPatternState& s = curState();
  // Meant for items the user types into: the entry is already on display, so a refusal refreshes
  // the half of the window that holds it. Pass true for the top half.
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
  const auto store = [this](float* at, double v, float empty, double tolerance) {
    // Writes real changes only, since a write also resets the pattern. A number within the
    // tolerance counts as the old one: with 1 stored and a tolerance of 1e-5, an entry of 1.000004
    // is dropped. An unset stored value skips that test, and an empty item stores the value given
    // as empty.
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
      // Secondary spacing applies to rectangles only. The entry is wiped with updates off, so that
      // the wipe does not lead back into this handler.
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
      // An empty item stores the "not set" count; a fraction is cut off, so 2.7 would become 2.
      const uint32_t nv = v == kNoNumber ? kScPatCountNotSet : uint32_t(int32_t(v));
      if (nv != *at) {
        *at = nv;
        resetPattern();
      }
      break;
    }
    case kRotation:
      if (!guard(false)) break;
      // An empty rotation is stored as 0, not as unset.
      store(&d.rotation, read(true), 0, 1e-5);
      break;
    case kRectOriginLoc:
      if (!rect || !isOkToChange()) break;
      // The new choice comes from the pattern, not from the item, so it has to be shown
      // afterwards. Order and operation work the same way.
      getPattern()->changeRectOriginLoc();
      resetPattern();
      updateTopValues();
      break;
    case kOrder:
      if (!grid || !isOkToChange()) break;
      getPattern()->changePatternOrder();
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
      // Must be taken before the store below, which may set this very coordinate.
      const bool wasSet = float_set(p.coords[SC_X]);
      // A point without units adopts the pattern's, so that its numbers are stored together with
      // the unit they are in.
      if (!p.linUnit) p.linUnit = d.linUnit;
      if (!p.angUnit) p.angUnit = d.angUnit;
      // Reverses the conversion of updateOrigins and updateLoads: 2 typed in unit 14 (inches) for
      // a point kept in unit 19 (millimetres) is stored as 50.8.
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
      // Giving *at as the empty value means that emptying an origin item changes nothing, while
      // emptying a load item clears its coordinate.
      store(at, v, origin ? *at : kScNotSet, angle ? 1e-6 : 1e-5);
      if (origin && !wasSet && float_set(p.coords[SC_X])) {
        // An origin that has just gained its first coordinate gets 0 for an unset second one, so
        // it is complete.
        float& other = polar() ? p.coords[SC_T] : p.coords[SC_Y];
        if (!float_set(other)) other = 0;
      }
      if (origin) {
        if (patternType_ == 3 && sc_ && sc_->areStagesPresent()) changed(rt::sel<"updateOrigin">);
        // The stored origin can differ from the entry, as with the forced 0 on a polar stage, so
        // it is shown again.
        updateOrigins();
      }
      break;
    }
    case kOperation:
      if (!isOkToChange()) break;
      // The filename's label and text both depend on the operation, so they are refreshed after it
      // has changed.
      getPattern()->changePatternOperation();
      resetPattern();
      updateOperation();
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
      getPattern()->changePatternPrompt();
      updatePrompt();
      break;
    case kAction:
      getPattern()->changePatternFailureAction();
      updateAction();
      break;
    case kPrePause:
    case kPostPause: {
      // An empty pause is stored as "not set" rather than as 0.
      const double v = number_of(items_[size_t(i)])->number();
      (i == kPrePause ? d.pauseBefore : d.pauseAfter) = v == kNoNumber ? kScNotSet : float(v);
      break;
    }
    case kStartCmd: getPattern()->setStartCommandSTR(items_[kStartCmd]->valueAsStr()); break;
    case kEndCmd: getPattern()->setEndCommandSTR(items_[kEndCmd]->valueAsStr()); break;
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
  // The types go round: 1 to 2, 2 to 3, and 3 back to 1, since 3 % 3 + 1 is 1.
  return selectPatternType(patternType_ % 3 + 1);
}

SCPatternEditor* SCPatternEditor::selectPatternType(int32_t type) {
  // Nothing here asks isOkToChange, so the caller must have done so. The present type, or one
  // outside 1 to 3, changes nothing.
  if (type == patternType_ || type < 1 || type > 3) return this;
  // This call runs while the old type is still current; the one near the end runs under the new
  // type.
  resetPattern();
  const int32_t old = patternType_;
  patternType_ = type;
  // A new layout is needed only when entering or leaving the position list; going between 1 and 2
  // keeps it.
  if ((old == 3) != (type == 3)) doLayout();
  reopenMapWindows();
  if (old == 3) posLister_->closePosEdWindows();
  resetPattern();
  return updateAll();
}
