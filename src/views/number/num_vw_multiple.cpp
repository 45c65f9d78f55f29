/*
 * Runs the modes in which the item shows a column of results with chosen statistics below.
 * updateNumbers copies the results and statistics out of the client, formatMultiple builds one
 * layer for each row, and numberAsStrAt and statAsStrAt give the text of a row. setStatSelections
 * decides which statistic stands in which row, refreshes the numbers and then lays the item out
 * again. Results scroll by firstResultShown_, while the statistics stay in place.
 */
#include "views/number/num_vw.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include "core/hooks.h"
#include "model/cells/cell_text.h"
#include "results/unit_converters/height_cvtrs.h"
#include "results/unit_converters/lateral_cvtrs.h"
#include "units/no_value.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/menu_layer.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "views/number/num_text.h"
#include "views/number/num_vw_cfg.h"
#include "views/number/num_vw_internal.h"

using namespace numvw;

// ---- multiple modes

NumVw* NumVw::updateNumbers() {
  if (!multiple()) {
    error("updateNumbers not valid for single results");
    return this;
  }
  // Modes 2 and 3 read the client's saved values and mode 1 its current array. source stays null
  // when there is nothing to show.
  const dbl_ary* source = nullptr;
  if (viewMode_ == 2 || viewMode_ == 3) {
    if (ask_int(client_, rt::sel<"nSaved">, 0) > 0)
      source = static_cast<const dbl_ary*>(client_->perform(rt::sel<"memArray">).ptr());
  } else if (viewMode_ != 1) {
    // A mode no column knows (a damaged file's): the column shows nothing rather than another
    // mode's values.
    error("bad viewMode");
  } else if (ask_int(client_, rt::sel<"dataValid">, 0) == 1 && client_->respondsTo(rt::sel<"numberArray">)) {
    source = static_cast<const dbl_ary*>(client_->perform(rt::sel<"numberArray">).ptr());
  }
  // With no results the statistics are blanked too, so the rows do not keep figures of an earlier
  // result. stats_ keeps its size because it has one element for each row.
  if (!source || !source->items || source->count <= 0) {
    values_.clear();
    std::fill(stats_.begin(), stats_.end(), kNoValue);
    return this;
  }
  for (int32_t k = 0; k < int32_t(stats_.size()); ++k) {
    const statDescr* d = statDescrAt(k);
    // Mode 3 takes the second value of the record, the other modes the first. A row without a
    // record gets kNoValue and appears blank.
    stats_[size_t(k)] = !d ? kNoValue : viewMode_ == 3 ? d->value2 : d->value;
  }
  try {
    // Copies the values, so masking them below does not touch the client's own array.
    values_.assign(source->items, source->items + source->count);
  } catch (const std::bad_alloc&) {
    // The item shows nothing rather than ending the program.
    tb_printf(" Out of memory. \n");
    values_.clear();
    return this;
  }
  if (viewMode_ == 3) {
    const auto* flags = static_cast<const uint8_t*>(client_->perform(rt::sel<"flagsArray">).ptr());
    // A set lowest bit blanks the value but keeps its place, so indexes still match the memory:
    // values 1, 2, 3 with flags 0, 1, 0 become 1, no value, 3. One flag is read for each value, so
    // flagsArray must be at least as long as memArray.
    for (size_t i = 0; flags && i < values_.size(); ++i)
      if (flags[i] & 1) values_[i] = kNoValue;
  }
  return this;
}

NumVw* NumVw::formatMultiple() {
  NumVwCfg* c = numConfig();
  const int n = c ? c->nResultsShown() : 1;
  keepLayer(labelLayer_, true, config_ ? config_->labelSTR() : "");
  keepLayer(unitsLayer_, true, multipleUnitsText());
  // The number layer only measures the width of a value here.
  StringLayer* measure = textLayer(numberSTR());
  sizeLayer(measure);
  releaseLayer(numLayer_);
  // The rows are rebuilt from nothing, since the number of results or statistics shown may have
  // changed.
  releaseRows();
  const int h = labelLayer_->outsideHeight();
  // All layers share the widest of label, units and one formatted value, which gives a straight
  // column. The measuring layer must be freed after this and not before.
  const int w = std::max({labelLayer_->outsideWidth(), unitsLayer_->outsideWidth(), measure->outsideWidth()});
  measure->free();
  const PT o = BorderLayer::origin();
  const int x = pt_x(o);
  int y = pt_y(o);
  labelLayer_->outsideWidth(int16_t(w));
  unitsLayer_->outsideWidth(int16_t(w));
  labelLayer_->outsideOrigin(pt_make(x, y));
  unitsLayer_->outsideOrigin(pt_make(x, y + h));
  // With h = 20, y = 0, three results and two statistics, the results start at 45, 65 and 85, the
  // statistics at 110 and 130, and the item is 150 high. Each group is set off by a gap of 5.
  int row = y + 2 * h + (n >= 1 ? 5 : 0);
  auto addRow = [&](std::vector<StringLayer*>& rows, const std::string& blanks) {
    StringLayer* l = textLayer(blanks);
    l->insideColor(stdBlack);
    l->attachTo(this);
    l->outsideExtent(pt_make(w, h));
    l->outsideOrigin(pt_make(x, row));
    rows.push_back(l);
    row += h;
  };
  // Rows start out blank and get their texts in updateResults. A negative width is taken as 0,
  // since it would turn into a huge string length.
  const std::string blanks(size_t(std::max(numWidth_, 0)), ' ');
  for (int i = 0; i < n; ++i) addRow(numberLayers_, blanks);
  if (nStatsSelected_ >= 1) row += 5;
  for (int k = 0; k < nStatsSelected_; ++k) addRow(statLayers_, blanks);
  BorderLayer::extent(pt_make(w, row - y));
  return this;
}

NumVw* NumVw::firstResultShown(int32_t index) {
  // An index past the results is ignored. One equal to their number is accepted and leaves blank
  // rows.
  if (index > nResults()) return this;
  firstResultShown_ = index;
  return updateResults();
}

std::string NumVw::numberAsStrAt(int index) const {
  if (!multiple()) {
    const_cast<NumVw*>(this)->error("numberAsStrAt: not available for single results");
    return "";
  }
  // Rows below the last result are filled with blanks to the full width, which also overwrites the
  // text they showed before.
  if (index < 0 || index >= nResults()) return std::string(size_t(std::max(numWidth_, 0)), ' ');
  const double v = values_[size_t(index)];
  return num_row_text(v, !is_no_value(v), 2, numPrec_, fmtType_, numWidth_, colWidth_);
}

NumVw* NumVw::setStatSelections(const int8_t codes[kStatCount]) {
  nStatsSelected_ = 0;
  // In single mode descrs stays null, so statDescrs is not called for mode 0, which has no
  // records. Rows are still counted, but no statistic is assigned to them.
  const statDescr* descrs = multiple() && numConfig() ? static_cast<const statDescr*>(numConfig()->statDescrs()) : nullptr;
  for (int i = 0; i < kStatCount; ++i) {
    statSelections_[i] = -1;
    if (!codes || codes[i] < 0) continue;
    // codes[i] is the row of statistic i, and a negative code leaves it out: codes 1, -1, 0 put
    // statistic 0 in row 1 and statistic 2 in row 0. Codes therefore have to run from 0 without
    // gaps to fit stats_.
    ++nStatsSelected_;
    // A chosen statistic the result does not compute still takes its row, which stays blank.
    if (descrs && descrs[i].enabled) statSelections_[i] = codes[i];
  }
  // Must be sized before updateNumbers, which fills as many statistics as stats_ has elements.
  stats_.assign(size_t(nStatsSelected_), kNoValue);
  if (multiple()) updateNumbers();
  doLayout();
  return this;
}

statDescr* NumVw::statDescrAt(int32_t row) const {
  NumVwCfg* c = numConfig();
  if (!multiple() || !c || row < 0) return nullptr;
  // Searches backwards from row to statistic, because statSelections_ is indexed by statistic. The
  // record belongs to the array returned by the configuration and must not be freed.
  for (int i = 0; i < kStatCount; ++i)
    if (statSelections_[i] == row) {
      auto* descrs = static_cast<statDescr*>(c->statDescrs());
      return descrs ? &descrs[i] : nullptr;
    }
  return nullptr;
}

std::string NumVw::statAsStrAt(int row) const {
  if (!multiple()) {
    const_cast<NumVw*>(this)->error("statAsStrAt: not available for single results");
    return "";
  }
  const double x = row >= 0 && row < int(stats_.size()) ? stats_[size_t(row)] : kNoValue;
  const statDescr* d = statDescrAt(row);
  if (!d || is_no_value(x)) return std::string(size_t(std::max(numWidth_, 0)), ' ');
  // Counts are rounded and shown as whole numbers. Other statistics use the item's decimal places
  // if they have units, and 3 places if they do not.
  if (d->isCount) return num_int_text(int64_t(std::llround(x)), true, 2, numWidth_, colWidth_);
  return num_row_text(x, true, 2, d->hasUnits ? numPrec_ : 3, fmtType_, numWidth_, colWidth_);
}

// Measures in characters, not pixels, over the label, the units and all rows.
int32_t NumVw::maxColWidth() {
  if (!multiple()) {
    error("maxColWidth not available for VIEW_MODE_SINGLE");
    return 0;
  }
  size_t longest = 0;
  auto measure = [&longest](StringLayer* l) {
    if (!l) return;
    rt::CharString* t = l->asText();
    if (t) {
      longest = std::max(longest, std::strlen(t->str()));
      // The text returned by asText is released here once its length is taken.
      t->free();
    }
  };
  measure(labelLayer_);
  measure(unitsLayer_);
  for (StringLayer* l : numberLayers_) measure(l);
  for (StringLayer* l : statLayers_) measure(l);
  return int32_t(longest);
}

// Takes the first layer that exists, number before label before units, and gives 0 when there is
// none.
int32_t NumVw::layerHeight() const {
  for (StringLayer* l : {numLayer_, labelLayer_, unitsLayer_})
    if (l) return l->outsideHeight();
  return 0;
}

