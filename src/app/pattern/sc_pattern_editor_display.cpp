/*
 * Shows the current pattern in the editor's items: captions, units and number formats, and the
 * stored values converted to the display unit. updateAll runs the whole refresh, while the
 * narrower update methods serve after a single edit. Values come from curPattern() and curState(),
 * and their presentation depends on patternType_ (1 rectangular, 2 circular, 3 the position list)
 * and on polar(). While values are written updatesEnabled_ is 0, so that updateBecause does not
 * take the refresh for typing and run a handler.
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

// ---- display

void SCPatternEditor::showNumber(int i, double v) {
  // Items whose value layer is not a NumEdit are passed over.
  NumEdit* n = number_of(items_[size_t(i)]);
  if (!n) return;
  // A value the program shows need not lie in the range the user may type.
  const double lo = n->minNumber(), hi = n->maxNumber();
  const int32_t empty = n->noEntryOK();
  // An infinite limit stands for no limit, and empty entry is allowed for the moment so that
  // kNoNumber can blank the item. All three settings are put back afterwards, so the user's typing
  // still meets the item's own range.
  n->minNumber(kNoNumber);
  n->maxNumber(kNoNumber);
  n->noEntryOK(1);
  n->number(v);
  n->minNumber(lo);
  n->maxNumber(hi);
  n->noEntryOK(empty);
}

void SCPatternEditor::showText(int i, const char* text) {
  Layer* v = items_[size_t(i)]->value();
  if (v && v->isKindOf(StringLayer::staticClass())) static_cast<StringLayer*>(v)->assignSTR(text ? text : "");
}

void SCPatternEditor::setLabels(int i, const char* label, const char* unit) {
  // Padding keeps the columns in line when captions change. A label is right-aligned in 15
  // characters with a blank on each side, so "Order:" gets nine blanks of padding and comes to 17
  // characters in all; a unit is left-aligned in 3. Longer text is not cut to those widths.
  LabelValueLabel* item = items_[size_t(i)];
  item->setLabel1STR(label_text(label).c_str());
  item->setLabel2STR(unit_text(unit).c_str());
}

SCPatternEditor* SCPatternEditor::updateTopLabels() {
  // The position list refreshes its own units, and the grid items are left as they are.
  if (patternType_ == 3) {
    posLister_->updateUnits();
    return this;
  }
  const bool rect = patternType_ == 1;
  // Items are walked by index, so kRowsOrCircs through kRectOriginLoc must stay adjacent and in
  // the same order as kItemSpecs. A null label in the chosen layout blanks the caption and unit
  // and disables the item.
  for (int i = kRowsOrCircs; i <= kRectOriginLoc; ++i) {
    const ItemSpec& s = kItemSpecs[i];
    const char* label = rect ? s.rectLabel : s.circLabel;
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

SCPatternEditor* SCPatternEditor::updateTopValues() {
  if (patternType_ == 3) return this;
  const ScPatternDesc& d = *curPattern();
  updatesEnabled_ = 0;
  // Counts and floats have different "not set" markers; both become kNoNumber, which showNumber
  // turns into an empty item.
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
    // A circular pattern does not use the secondary grid, so its items are emptied rather than
    // left with a rectangle's numbers.
    for (int i = kSecRows; i <= kSecColSpace; ++i) showNumber(i, kNoNumber);
    showText(kRectOriginLoc, "");
  }
  showText(kOrder, sc_pat_order_str(d.type, d.order));
  updatesEnabled_ = 1;
  return this;
}

SCPatternEditor* SCPatternEditor::updateBtmLabels() {
  // On a polar stage the second coordinate is an angle, so its caption, unit and number format
  // change together; the first stays a length either way.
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

SCPatternEditor* SCPatternEditor::updateScriptFilenameLabel() {
  updatesEnabled_ = 0;
  // Operation 2 is the one that uses a script file; for the others the caption is blank and the
  // item disabled. Updates are on when this returns, whatever they were before, so call it outside
  // a quiet stretch.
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
  // The update methods called below save and restore this flag, so it stays 0 between them and
  // comes back on after the last one.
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
  // Puts back the earlier value rather than 1: inside updateBtmValues that value is 0, and updates
  // must stay off until the outer refresh ends.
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
  const ScFreePos& o = curState().setup.origin;
  const auto oLin = [&](float v) {
    // The origin carries its own unit; 0 means it has none and the pattern's applies, and if that
    // is 0 too the number is shown unconverted. For example, 25.4 stored in unit 19 (millimetres)
    // shows as 1 in unit 14 (inches).
    const int32_t u = o.linUnit ? o.linUnit : curPattern()->linUnit;
    return u && u != linUnit_ ? convert_length_units(v, u, linUnit_) : double(v);
  };
  const auto oAng = [&](float v) {
    const int32_t u = o.angUnit ? o.angUnit : curPattern()->angUnit;
    return u && u != angUnit_ ? convert_angle_units(v, u, angUnit_) : double(v);
  };
  // Without an origin the items keep what they showed.
  if (float_set(o.coords[SC_X])) {
    // The first coordinate alone decides whether there is an origin; a missing second one is shown
    // as 0.
    showNumber(kOriginX, oLin(o.coords[SC_X]));
    if (polar())
      showNumber(kOriginY, float_set(o.coords[SC_T]) ? oAng(o.coords[SC_T]) : 0.0);
    else
      showNumber(kOriginY, float_set(o.coords[SC_Y]) ? oLin(o.coords[SC_Y]) : 0.0);
  }
  return this;
}

SCPatternEditor* SCPatternEditor::updateLoads() {
  const ScEditorQuiet quiet(updatesEnabled_);
  const ScFreePos& l = curState().setup.load;
  // The units fall back as for the origin, but each coordinate stands alone here: an unset one
  // empties its item instead of leaving the old text.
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
  // The name is blanked on display only and stays in the setup, so it can be shown again when the
  // operation returns to 2. With updates on, the blank could reach the kScriptFilename handler and
  // replace the stored name.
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

SCPatternEditor* SCPatternEditor::updatePathLayer() {
  // Each type has its own directory and name at index type - 1, so patternType_ must be 1 to 3.
  // The path is empty unless both parts exist, and is cut to 511 characters.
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

SCPatternEditor* SCPatternEditor::updateAll() {
  // Labels go before values in each half, so the current unit's number format is in place when the
  // numbers are set.
  updateTopLabels();
  updateTopValues();
  updateBtmLabels();
  updateBtmValues();
  updatePathLayer();
  return updateBtns();
}

SCPatternEditor* SCPatternEditor::activateButtons(int32_t mask) {
  // One shared bit is enough: a mask of 5 takes buttons marked 1 or 4 and leaves a button marked 2
  // alone.
  for (int i = 0; i < kBtns; ++i)
    if (kBtnSpecs[i].mask & uint32_t(mask)) btns_[size_t(i)]->activate();
  return this;
}

SCPatternEditor* SCPatternEditor::deactivateButtons(int32_t mask) {
  // Uses the same bit test as activateButtons; buttons outside the mask keep their state.
  for (int i = 0; i < kBtns; ++i)
    if (kBtnSpecs[i].mask & uint32_t(mask)) btns_[size_t(i)]->deactivate();
  return this;
}
