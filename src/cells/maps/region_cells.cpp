/*
 * Implements an editor for regions on a camera-sized matrix of ids, where connected points of
 * equal id form numbered regions that can be selected, changed, undone, saved and loaded. All of
 * the edited state sits in info_: the id matrix, the map of region numbers, the region list and
 * the selection. An edit first stores a copy for undo, then changes the id matrix, empties the
 * region list and calls myUpdateAll. The process step relabels whenever that list is empty, gives
 * each distinct id a display value and draws into display_. A change of selection keeps the list,
 * so it only redraws.
 */
#include "cells/maps/region_cells.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "cells/cell_makers.h"
#include "cells/maps/region_map_info.h"
#include "cells/maps/regions_file.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_trim.h"
#include "core/record_alloc.h"
#include "core/system/timer.h"
#include "core/window.h"
#include "analysis/region_lists.h"
#include "files/data_file/data_file.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/map_results.h"
#include "results/numeric/num_dc.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/msg_box.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"

TS_CLASS(RegionMapDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", make),
         TS_FACTORY("absGeomRegionIdentTable", absGeomRegionIdentTableRecord),
         TS_OP("regionIdentTable", regionIdentTableRecord), TS_OP("regionMatPtr", regionMatRecord),
         TS_OP("regionMapPtr", regionMapRecord), TS_OP("regionInfoPtr:", regionInfoRecord),
         TS_OP("plotRegionMatPtr", plotRegionMatPtr), TS_OP("plotRegionMatPvInfoPtr", plotRegionMatPvInfoPtr),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("myUpdateAll", myUpdateAll),
         TS_OP("setupForUndo", setupForUndo), TS_OP("userUndo", userUndo), TS_OP("userRedo", userRedo),
         TS_OP("userReset", userReset), TS_OP("userSelectAll", userSelectAll),
         TS_OP("userUnselectAll", userUnselectAll), TS_OP("userDelete", userDelete),
         TS_OP("userFillHoles", userFillHoles), TS_OP("userTrimOutside", userTrimOutside),
         TS_OP("userTrimInside", userTrimInside),
         TS_OP("operateOnSelectedRegionsAsAGroup:", operateOnSelectedRegionsAsAGroup),
         TS_OP("operationCanAddPoints:", operationCanAddPoints), TS_OP("userSaveRegions", userSaveRegions),
         TS_OP("userLoadRegions", userLoadRegions), TS_OP("saveRegionsTo:", saveRegionsTo),
         TS_OP("loadRegionsFrom:", loadRegionsFrom), TS_OP("userCopyData", userCopyData),
         TS_OP("userSelect", userSelect), TS_OP("userChangeID", userChangeID),
         TS_OP("initRegionMapInfoForCopy", initRegionMapInfoForCopy),
         TS_OP("createRegionNameSelectionDialog", createRegionNameSelectionDialog),
         TS_OP("endRegionNameSelectionDialog", endRegionNameSelectionDialog),
         TS_OP("setRegionNameSelected", setRegionNameSelected));

namespace {

// Going over the first limit gives message 1121 and over the second message 1119; either leaves
// the map without valid data. The third bounds the undo and the redo stack separately.
constexpr int32_t kMaxIdents = 32, kMaxRegions = 100, kUndoDepth = 10;

// Each named id is one area bit (64 lopoff, 128 ABS, 256 taper, 4096 etch, 8192 pad) and one
// position bit (2 left, 8 centre, 16 right); the cross bar is the taper at position 4 and the
// cavity its own bit.
constexpr regionIdent kAbsGeometry[] = {
    {"Left Lopoff", 66},    {"Left ABS", 130},      {"Left Pad", 8194},     {"Left Etch", 4098},
    {"Left Taper", 258},    {"Center Lopoff", 72},  {"Center ABS", 136},    {"Center Pad", 8200},
    {"Center Etch", 4104},  {"Center Taper", 264},  {"Right Lopoff", 80},   {"Right ABS", 144},
    {"Right Pad", 8208},    {"Right Etch", 4112},   {"Right Taper", 272},   {"Cavity", 2048},
    {"Cross Bar", 260},     {"No Name", 0},         {"", 0},
};

// The display codes of the slider ids. 136 (centre ABS) shows with the 130/144 series it sits
// between, not with the 129/132/160 ids of the TPC cells.
constexpr struct {
  int16_t code, id;
} kAbsCodes[] = {{1, 2048},  {2, 129},   {3, 132},   {5, 160},   {6, 258},   {7, 264},   {8, 272},
                 {9, 4098},  {10, 4104}, {11, 4112}, {12, 66},   {13, 72},   {14, 80},   {15, 260},
                 {16, 130},  {17, 136},  {18, 144},  {19, 8194}, {20, 8200}, {21, 8208}};

template <class C>
C* named_cell(const rt::Class* cls, rt::Object* model, const char* ident, const char* label) {
  // A given cls must be C or derived from it, since the new object is cast without a check.
  auto* c = static_cast<C*>(DataSet::masterModelNew(cls ? cls : C::staticClass(), model));
  if (c) c->identSTR(ident)->labelSTR(label);
  return c;
}

// Takes camera coordinates and subtracts the window's origin. For a window at (10, 20) that is 100
// wide, the point (12, 21) is at 1 * 100 + 2 = 102. There is no range check, so the caller keeps x
// and y inside the window.
int32_t* id_at(datamat* m, int32_t x, int32_t y) {
  return &m->matrix[size_t(y - m->window.y) * size_t(m->window.width) + size_t(x - m->window.x)];
}
// The same indexing for the map of region numbers, with the same duty on the caller.
int16_t* number_at(shortmat* m, int32_t x, int32_t y) {
  return &m->matrix[size_t(y - m->window.y) * size_t(m->window.width) + size_t(x - m->window.x)];
}

rt::CharString* message_object(int32_t number) { return rt::make<rt::CharString>(messageText(number)); }
rt::CharString* error_object(int err) { return rt::make<rt::CharString>(errorNumToText(err)); }

// Null for a missing object and for one that is not a string. The characters belong to the path
// object, so they are good only while it lives.
const char* path_text(rt::Object* path) {
  if (!path || !path->isKindOf(rt::CharString::staticClass())) return nullptr;
  return static_cast<rt::CharString*>(path)->str();
}

}  // namespace

// ---- construction

RegionMapDC* RegionMapDC::make(const rt::Class* cls, rt::Object* model) {
  auto* c = named_cell<RegionMapDC>(cls, model, "D_REGION_MAP", "Region Map");
  if (!c) return nullptr;
  c->updateMode(1);
  c->lateral_ = model_converter(model, rt::sel<"lateralUnitsConverter">);
  // Paired by position with the actions below: entry i of one goes with entry i of the other. A
  // new button needs its selector at the same place, or every later button would run the wrong
  // command.
  const std::pair<const char*, const char*> buttons[] = {
      {"B_RESET", "Reset"}, {"B_COPY_DATA", "Copy Data"}, {"B_UNDO", "Undo"}, {"B_REDO", "Redo"},
      {"B_SELECT", "Select"}, {"B_SELECT_ALL", "Select All"}, {"B_UNSELECT_ALL", "Unselect All"},
      {"B_CHANGE_IDENT", "Change ID"}, {"B_DELETE", "Delete"}, {"B_FILL_HOLES", "Fill Holes"},
      {"B_TRIM_OUTSIDE", "Trim Outside"}, {"B_TRIM_INSIDE", "Trim Inside"}, {"B_SAVE_REGIONS", "Save Regions"},
      {"B_LOAD_REGIONS", "Load Regions"}};
  const rt::Sel actions[] = {rt::sel<"userReset">,       rt::sel<"userCopyData">,    rt::sel<"userUndo">,
                             rt::sel<"userRedo">,        rt::sel<"userSelect">,      rt::sel<"userSelectAll">,
                             rt::sel<"userUnselectAll">, rt::sel<"userChangeID">,    rt::sel<"userDelete">,
                             rt::sel<"userFillHoles">,   rt::sel<"userTrimOutside">, rt::sel<"userTrimInside">,
                             rt::sel<"userSaveRegions">, rt::sel<"userLoadRegions">};
  for (size_t i = 0; i < std::size(buttons); ++i) {
    auto* b = rt::make<ActPC>();
    b->labelSTR(buttons[i].second)->identSTR(buttons[i].first);
    b->client(c)->actionSelector(actions[i]);
    c->addActuator(b);
  }
  // Regions are limited to at least 5 points, in whole numbers; minRegionSize falls back to the
  // same 5 when the parameter does not exist.
  c->minSize_ = NumPC::internalUnitsUnitsConverterNew(nullptr, 0, nullptr);
  c->minSize_->identSTR("P_MIN_REGION_SIZE")->labelSTR("Min Region Size:");
  c->minSize_->number(5);
  c->minSize_->minNumber(5);
  c->minSize_->maxNumber(10000000);
  c->minSize_->defaultWidth(7);
  c->minSize_->defaultPrec(0);
  c->addParam(c->minSize_);
  c->copyMode_ = SelPC::withEntries("P_COPY_DATA_MODE", "Copy Data Mode:", {{1, "All Data"}, {2, "One Region"}});
  c->copyMode_->selectionKey(1);
  c->addParam(c->copyMode_);
  c->selectMode_ = SelPC::withEntries("P_SELECT_MODE", "Select Mode:",
                                      {{1, "Individual Regions"}, {2, "Regions With Same ID"}});
  c->selectMode_->selectionKey(1);
  c->addParam(c->selectMode_);
  // Key 2 is the one regionIdentTable tests for, so the keys cannot be renumbered here alone.
  c->idSet_ = SelPC::withEntries("P_REGION_ID_SET", "Region ID Set:", {{1, "Arbitrary"}, {2, "ABS Geometry"}});
  c->idSet_->selectionKey(1);
  c->addParam(c->idSet_);

  if (NpDC* np = NpDC::masterModelNew(nullptr, model)) {
    np->dataSelector(rt::sel<"regionMatPtr">);
    c->addChild(np);
  }
  NumDC* count = NumDC::masterModelNew(NumDC::staticClass(), model);
  count->labelSTR("Regions")->identSTR("D_REGIONS")->menuKey(3);
  count->defaultWidth(4);
  count->defaultPrec(0);
  count->dataType('d');
  // Shows the member that draw() sets, so the count follows the last map drawn.
  count->dataPtr(&c->regionCount_);
  c->addChild(count);
  FcPlotDC* plot = FcPlotDC::masterModelUnits(nullptr, model, kPixels, c->lateral_, 0, nullptr);
  plot->labelSTR("Filled Plot")->identSTR("D_FILLED_PLOT");
  plot->sliceAbility(1);
  // The plot is given its own matrix and range selectors, apart from regionMatPtr, because it
  // shows display values and not the ids themselves.
  plot->dataSelector(rt::sel<"plotRegionMatPtr">);
  plot->peakvalInfoSelector(rt::sel<"plotRegionMatPvInfoPtr">);
  c->addChild(plot);
  c->plot_ = plot;
  // Matched by removeDependent in terminate; without that the model would keep a pointer to a dead
  // cell.
  if (model) model->addDependent(c);
  // setupForUndo uses its stack without testing for null, so both must exist before any edit is
  // run.
  c->undo_ = rt::make<rt::OrdCltn>();
  c->redo_ = rt::make<rt::OrdCltn>();
  return c;
}

const regionIdent* RegionMapDC::absGeomRegionIdentTable() { return kAbsGeometry; }

// Null means that ids are arbitrary and have no table of names.
const regionIdent* RegionMapDC::regionIdentTable() const {
  return idSet_ && idSet_->selectionKey() == 2 ? kAbsGeometry : nullptr;
}

// An id outside the table gives 0, which no row uses as a code. For example, 258 gives 6 and 136
// gives 17.
int16_t RegionMapDC::absGeomDisplayCode(int32_t id) {
  for (const auto& row : kAbsCodes)
    if (row.id == id) return row.code;
  return 0;
}

const rt::Class* RegionMapDC::configClass() { return rt::class_named("DataVwCfg"); }

DataSet* RegionMapDC::addDependent(rt::Object* dependent) {
  // The file manager reports through the application; it would only echo the editor's changes.
  rt::Object* fm = model_converter(masterModel(), rt::sel<"fileManager">);
  if (dependent && dependent == fm) return this;
  DataSet::addDependent(dependent);
  return this;
}

uint32_t RegionMapDC::worldCoordExtent() const { return camera_extent(masterModel()); }

// These three answer null until a region map has been set or loaded, so callers have to test the
// result.
datamat* RegionMapDC::regionMatPtr() { return info_ ? info_->regionMatPtr() : nullptr; }
shortmat* RegionMapDC::regionMapPtr() { return info_ ? info_->regionMapPtr() : nullptr; }
regionInfo* RegionMapDC::regionInfoPtr(int32_t index) { return info_ ? info_->regionInfoPtr(index) : nullptr; }

// Takes ownership of info and frees the one held before, unless it is the same object. Passing
// null just drops the current one, as clear and terminate do.
RegionMapDC* RegionMapDC::regionMapInfo(RegionMapInfo* info) {
  if (info_ && info_ != info) info_->free();
  info_ = info;
  return this;
}

// Finds one of the four parameters by its ident, and gives null for any other name.
ParamCell* RegionMapDC::param(const char* ident) const {
  for (ParamCell* p : {static_cast<ParamCell*>(minSize_), static_cast<ParamCell*>(copyMode_),
                       static_cast<ParamCell*>(selectMode_), static_cast<ParamCell*>(idSet_)})
    if (p && std::strcmp(p->identSTR(), ident) == 0) return p;
  return nullptr;
}

int32_t RegionMapDC::minRegionSize() const { return minSize_ ? int32_t(minSize_->number()) : 5; }
int32_t RegionMapDC::undoDepth() const { return undo_ ? int32_t(undo_->size()) : 0; }
int32_t RegionMapDC::redoDepth() const { return redo_ ? int32_t(redo_->size()) : 0; }
const char* RegionMapDC::lastRegionsFile() const { return lastRegionsFile_ ? lastRegionsFile_->str() : nullptr; }

// ---- processing

int RegionMapDC::relabel(int32_t minSize, int32_t* message) {
  // Labels the id matrix afresh and carries the selection over to the new region numbers. A
  // library error is returned, while a user message goes out through the pointer with a return
  // value of 0, so the caller has to look at both.
  datamat* ids = info_->regionMatPtr();
  shortmat* map = info_->regionMapPtr();
  short_ary* slots = info_->selectedRegionsPtr();
  // The selected numbers are copied out first because the reset below empties the slots, and they
  // refer to the old numbering.
  std::vector<int16_t> selected;
  for (int32_t i = 0; i < slots->count; ++i)
    if (slots->items[i] != RegionMapInfo::kFree) selected.push_back(slots->items[i]);
  info_->resetSelectedRegions();
  // Labelling overwrites the map, so the old one is cloned to tell later which points each
  // selected region had. With nothing selected the clone is not needed.
  shortmat old;
  dm_init_short(&old);
  if (!selected.empty())
    if (int err = dm_clone_short(map, &old)) return err;
  regionList* list = info_->regionListPtr();
  int err = mt_label_equal_regions(ids, nullptr, minSize, map, list);
  if (err) {
    dm_free_short(&old);
    return err;
  }
  if (list->count == 0) {
    // No region at all is not reported by a message; the abort flag makes process() drop the
    // result.
    userAbortFlag = 1;
  } else if (list->count > kMaxRegions) {
    *message = 1119;
  } else if (!selected.empty()) {
    // Each region selected before the edit selects the new regions on its old points: the one
    // covering most of them after a copy (points were added), every one after other edits.
    const int32_t n = map->window.width * int32_t(map->window.height);
    // Counts, per new region, the points it shares with one old selected region. It is indexed by
    // region number, which relies on the labels running from 0 to count - 1.
    std::vector<int32_t> cover(size_t(list->count));
    for (int16_t s : selected) {
      std::fill(cover.begin(), cover.end(), 0);
      int32_t first = -1, best = -1;
      for (int32_t i = 0; i < n; ++i) {
        // Skips points outside the old region and points that now belong to no region, which the
        // map marks with a negative number.
        if (old.matrix[i] != s || map->matrix[i] < 0) continue;
        const int16_t r = map->matrix[i];
        if (cover[size_t(r)]++ == 0 && first < 0) first = r;
      }
      // Nothing of the old region is left, as after a delete, so its selection ends here.
      if (first < 0) continue;
      if (operationCanAddPoints(lastOperation_)) {
        // Ties go to the region met first, row by row.
        for (int32_t i = 0; i < n; ++i) {
          if (old.matrix[i] != s || map->matrix[i] < 0) continue;
          const int16_t r = map->matrix[i];
          // The strict comparison is what keeps the earlier region on a tie. If an old region's
          // points now lie 30 in region 1 and 18 in region 4, only region 1 is selected on this
          // path, but both on the other one.
          if (best < 0 || cover[size_t(r)] > cover[size_t(best)]) best = r;
        }
        info_->setSelectedRegion(best);
      } else {
        for (int32_t r = 0; r < list->count; ++r)
          if (cover[size_t(r)]) info_->setSelectedRegion(r);
      }
    }
  }
  dm_free_short(&old);
  return 0;
}

void RegionMapDC::rebuildIdentSlots(int32_t* message) {
  // Collects the distinct ids in the order of the region list and gives each a display value. It
  // needs the list filled by relabel and must run before draw, which looks every region's id up in
  // it.
  identCount_ = 0;
  std::fill(std::begin(idents_), std::end(idents_), RegionMapInfo::kFree);
  std::fill(std::begin(identValues_), std::end(identValues_), int16_t(0));
  const regionList* list = info_->regionListPtr();
  for (int32_t i = 0; i < list->count; ++i) {
    // The slots are 16 bits wide; loadRegionsFrom keeps ids within 0 to 32767, so they fit.
    const int16_t id = int16_t(list->items[i].value);
    if (std::find(idents_, idents_ + identCount_, id) != idents_ + identCount_) continue;
    // Reached only by a 33rd distinct id, since ids already present were skipped above.
    if (identCount_ == kMaxIdents) {
      *message = 1121;
      return;
    }
    idents_[identCount_++] = id;
  }
  // Spreads the ids evenly over the display values starting at 1. With three ids, k = 1 gives
  // 10.67 + 0.5, cut to 11, plus 1 = 12, and the three values are 1, 12 and 22.
  for (int32_t k = 0; k < identCount_; ++k)
    identValues_[k] = int16_t(int32_t(double(k) / identCount_ * 32 + 0.5) + 1);
}

// Paints the display and also reduces the id matrix to the points of listed regions. If the
// display cannot be resized it returns early, and the data stay invalid as process() set them.
void RegionMapDC::draw() {
  datamat* ids = info_->regionMatPtr();
  shortmat* map = info_->regionMapPtr();
  const regionList* list = info_->regionListPtr();
  // The display follows the window of the information drawn.
  if (!same_window(display_.window, ids->window) || !display_.matrix)
    if (dm_resize_data(&display_, &ids->window, 0)) return;
  mt_fill(&display_, kNoData);
  // Starts with no data everywhere and receives the ids of listed regions only. When it is copied
  // back at the end, a point that belongs to no listed region loses its id.
  std::vector<int32_t> work(size_t(ids->window.width) * size_t(ids->window.height), kNoData);
  for (int32_t i = 0; i < list->count; ++i) {
    const regionInfo& r = list->items[i];
    // The search succeeds because rebuildIdentSlots has just gone through the same list with the
    // same cast; process() does not get here when the slots ran out.
    const int16_t* slot = std::find(idents_, idents_ + identCount_, int16_t(r.value));
    // A selected region is drawn with 32 in place of its id's value, so regions of different ids
    // look alike while selected.
    const int32_t shown = info_->isSelectedRegion(r.region) ? 32 : identValues_[slot - idents_];
    for (int32_t y = r.ymin; y <= r.ymax; ++y)
      for (int32_t x = r.xmin; x <= r.xmax; ++x) {
        // Boxes of different regions can overlap, so each point's number is tested and not just
        // its position.
        if (*number_at(map, x, y) != r.region) continue;
        const size_t at = size_t(y - ids->window.y) * size_t(ids->window.width) + size_t(x - ids->window.x);
        work[at] = *id_at(ids, x, y);
        *id_at(&display_, x, y) = shown;
      }
  }
  std::copy(work.begin(), work.end(), ids->matrix);
  // The range is fixed at 1 to 32 whatever ids are present, so a display value keeps its place on
  // the scale from one drawing to the next.
  displayPv_.peak = 32;
  displayPv_.valley = 1;
  displayPv_.pv = 31;
  regionCount_ = list->count;
  setDataValid(1);
}

// Runs relabel, rebuildIdentSlots and draw in that order, and each step runs only if the ones
// before it gave no error, no message and no abort.
DataCell* RegionMapDC::process() {
  // Cleared first, so that every early exit leaves the cell invalid; draw() sets it again as its
  // last act.
  setDataValid(0);
  if (!info_ || !info_->regionMatPtr()->matrix) return this;
  int32_t message = 0;
  int err = 0;
  // An empty list is the sign that the ids have changed. An edit that forgot resetRegionList would
  // be drawn with the old region numbers.
  if (info_->regionListPtr()->count == 0) err = relabel(minRegionSize(), &message);
  if (!err && !message && userAbortFlag != 1) rebuildIdentSlots(&message);
  if (!err && !message && userAbortFlag != 1) draw();
  if (err)
    report_library_error(masterModel(), err);
  else if (message)
    report_message(masterModel(), message);
  // Dropping the list makes the next process() label again, rather than reuse a list from a run
  // that did not finish.
  if (err || message || userAbortFlag == 1) {
    info_->resetRegionList();
    info_->resetSelectedRegions();
    setDataValid(0);
  }
  return this;
}

RegionMapDC* RegionMapDC::myUpdateAll() {
  // Remembered so that dependents are also told when valid data become invalid; when the data were
  // and stay invalid, no change is sent.
  const int32_t was = dataValid();
  resetAttributes();
  process();
  if (dataValid()) setTimeStamp(u_time_sec());
  if (dataValid() || was) changed();
  childrenUpdateAll();
  // Comes after the children's update, so that an aborted run does not leave results standing in
  // them.
  if (userAbortFlag == 1) childrenResetAll(1);
  return this;
}

// ---- lifecycle

void RegionMapDC::emptyStacks() {
  // Frees the stored copies but keeps the stacks themselves for later edits; only terminate frees
  // the stacks.
  for (rt::OrdCltn* s : {undo_, redo_})
    if (s) s->freeContents();
}

// Bit 1 of flags, or an inactive cell, turns the call into nothing, and bit 2 keeps the
// attributes. The region information is reset in place and not freed, while the undo and redo
// copies are given up.
DataCell* RegionMapDC::reset(int32_t flags) {
  if (!active() || (flags & 1)) return this;
  if (info_) info_->reset();
  emptyStacks();
  if (!(flags & 2)) resetAttributes();
  lastSelectMode_ = 0;
  lastOperation_ = 0;
  setDataValid(0);
  changed();
  return this;
}

// Frees the region information, the stored copies and the display matrix, but leaves the
// parameters, the stacks and the model link in place, so the cell can be loaded again.
DataCell* RegionMapDC::clear() {
  DataSet::clear();
  regionMapInfo(nullptr);
  emptyStacks();
  dm_free_data(&display_);
  return this;
}

// Releases what the cell owns before the base class ends it. The stored copies go before the
// stacks that hold them.
void RegionMapDC::terminate() {
  regionMapInfo(nullptr);
  emptyStacks();
  // Walks over the addresses of the two members so that they can be set to null after freeing,
  // which undoDepth, redoDepth and emptyStacks test for.
  for (rt::OrdCltn** s : {&undo_, &redo_})
    if (*s) {
      (*s)->free();
      *s = nullptr;
    }
  dm_free_data(&display_);
  if (lastRegionsFile_) lastRegionsFile_->free();
  lastRegionsFile_ = nullptr;
  // Undoes the addDependent made at construction.
  if (rt::Object* model = masterModel()) model->removeDependent(this);
  DataSet::terminate();
}

RegionMapDC* RegionMapDC::userReset() {
  resetAll();
  return this;
}

// ---- undo and redo

int32_t RegionMapDC::setupForUndo() {
  // Must be called before the id matrix is touched, since it copies the state as it is now. Having
  // nothing to copy is no error and returns 0.
  if (!info_) return 0;
  rt::Object* copy = info_->copy();
  if (!copy) return ERR_NO_MEM;
  // A full stack gives up its oldest copy, so the eleventh edit in a row can no longer be undone
  // back to the state before the first.
  if (undo_->size() >= uint32_t(kUndoDepth)) undo_->removeFirst()->free();
  undo_->add(copy);
  return 0;
}

// Serves both directions: the current state goes onto one stack and the newest state of the other
// becomes current. After three edits and one undo, the undo stack holds two states and the redo
// stack one.
RegionMapDC* RegionMapDC::undoRedo(rt::OrdCltn* from, rt::OrdCltn* to, const char* refusal) {
  if (!from || from->size() == 0) {
    if (MsgBox* box = MsgBox::newMessageSTR(nullptr, refusal)) {
      box->showFor(1.0f);
      box->deleteLayer();
    }
    return this;
  }
  if (info_) {
    if (to->size() >= uint32_t(kUndoDepth)) to->removeFirst()->free();
    // The object itself moves to the stack and is not copied, so from here on the stack owns it.
    to->add(info_);
  }
  // Assigned directly and not through regionMapInfo(), which would free the object just put on the
  // other stack.
  info_ = static_cast<RegionMapInfo*>(from->removeLast());
  myUpdateAll();
  return this;
}

RegionMapDC* RegionMapDC::userUndo() { return undoRedo(undo_, redo_, " Cannot Undo "); }
RegionMapDC* RegionMapDC::userRedo() { return undoRedo(redo_, undo_, " Cannot Redo "); }

// ---- selection

RegionMapDC* RegionMapDC::userSelectAll() {
  // Selecting stores no undo copy; the stacks record edits of the ids.
  if (!dataValid()) {
    report_message(masterModel(), 823);
    return this;
  }
  if (int32_t err = info_->selectAllRegions()) report_library_error(masterModel(), err);
  myUpdateAll();
  return this;
}

RegionMapDC* RegionMapDC::userUnselectAll() {
  // With no valid data or nothing selected there is nothing to redraw, so it returns without a
  // message.
  if (!dataValid() || info_->selectedRegionCount() == 0) return this;
  info_->resetSelectedRegions();
  myUpdateAll();
  return this;
}

// ---- operations on the selection

namespace {

// The selected region numbers in slot order.
std::vector<int16_t> selected_regions(RegionMapInfo* info) {
  // Returns a copy, so a caller can go through the numbers whatever happens to the slots
  // meanwhile.
  std::vector<int16_t> out;
  const short_ary* slots = info->selectedRegionsPtr();
  for (int32_t i = 0; i < slots->count; ++i)
    if (slots->items[i] != RegionMapInfo::kFree) out.push_back(slots->items[i]);
  return out;
}

// Holes of a region inside its box: points outside it that no path of outside points joins to the
// box's border.
std::vector<uint8_t> enclosed_holes(const shortmat* map, const regionInfo& r) {
  // The box limits are inclusive, hence the added 1: xmin 4 and xmax 6 give a width of 3.
  const int32_t w = r.xmax - r.xmin + 1, h = r.ymax - r.ymin + 1;
  std::vector<uint8_t> state(size_t(w) * size_t(h), 0);  // 1 region, 2 reached outside, 0 hole
  auto in = [&](int32_t x, int32_t y) {
    // Box coordinates start at 0, so the box corner is added and the map's origin subtracted to
    // reach the map.
    return map->matrix[size_t(y + r.ymin - map->window.y) * size_t(map->window.width) +
                       size_t(x + r.xmin - map->window.x)] == r.region;
  };
  std::vector<int32_t> stack;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (in(x, y)) {
        state[size_t(y * w + x)] = 1;
      } else if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
        state[size_t(y * w + x)] = 2;
        // Every outside point on the border is a starting point for the fill below.
        stack.push_back(y * w + x);
      }
    }
  while (!stack.empty()) {
    const int32_t p = stack.back();
    stack.pop_back();
    const int32_t x = p % w, y = p / w;
    // Only the four direct neighbours join points. Outside points that touch the box's outside
    // across a corner alone therefore still count as a hole.
    const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& q : next) {
      if (q[0] < 0 || q[1] < 0 || q[0] >= w || q[1] >= h) continue;
      uint8_t& s = state[size_t(q[1] * w + q[0])];
      // Marking a point when it is pushed, not when it is taken off, puts each point on the stack
      // at most once and lets the loop end.
      if (s == 0) {
        s = 2;
        stack.push_back(q[1] * w + q[0]);
      }
    }
  }
  // Turns the states into a plain mask: 0 becomes 1 for a hole, and 1 and 2 become 0. For a 3 by 3
  // ring only the centre is set.
  for (uint8_t& s : state) s = s == 0;
  return state;
}

}  // namespace

// Trims the outer edge of all selected regions together, with 7 as the one code accepted. Returns
// 0 or the error number, which has also been passed to the model.
int32_t RegionMapDC::operateOnSelectedRegionsAsAGroup(int32_t code) {
  rt::Object* model = masterModel();
  if (!dataValid() || !info_ || info_->selectedRegionCount() == 0) {
    if (model) model->perform(rt::sel<"errorNum:">, 821);
    return 821;
  }
  // Kept because relabel() asks operationCanAddPoints about it when it carries the selection over.
  lastOperation_ = code;
  if (code != 7) {
    tb_printf("%s %s: invalid operation %d\n", isA()->name(), "operateOnSelectedRegionsAsAGroup:", code);
    if (model) model->perform(rt::sel<"tberrNum:">, ERR_INVALID_PARAM);
    return ERR_INVALID_PARAM;
  }
  // Placed after the checks, so a refused call does not use up an undo step.
  if (int32_t err = setupForUndo()) {
    if (model) model->perform(rt::sel<"tberrNum:">, err);
    return err;
  }
  datamat* ids = info_->regionMatPtr();
  shortmat* map = info_->regionMapPtr();
  datamat work;
  // Holds the selected points only, so the trim sees them as one area. Selected regions that touch
  // are not trimmed along their common border, and unselected neighbours count as outside.
  dm_init_data(&work);
  work.window = ids->window;
  if (int err = dm_alloc_data(&work)) {
    if (model) model->perform(rt::sel<"tberrNum:">, err);
    return err;
  }
  mt_fill(&work, kNoData);
  const int32_t n = ids->window.width * int32_t(ids->window.height);
  // The first test guards the second: a negative number means that the point is in no region.
  auto chosen = [&](int32_t i) { return map->matrix[i] >= 0 && info_->isSelectedRegion(map->matrix[i]); };
  for (int32_t i = 0; i < n; ++i)
    if (chosen(i)) work.matrix[i] = ids->matrix[i];
  int err = mt_trim_data_outer(&work, nullptr, 1);
  // Copies back only after a successful trim and only at selected points, which is how trimmed
  // points lose their id while the other regions keep theirs.
  if (!err)
    for (int32_t i = 0; i < n; ++i)
      if (chosen(i)) ids->matrix[i] = work.matrix[i];
  dm_free_data(&work);
  if (err && model) model->perform(rt::sel<"tberrNum:">, err);
  info_->resetRegionList();
  myUpdateAll();
  return err;
}

// Applies one operation to each selected region by itself: 2 sets newId, 3 deletes, 4 fills holes
// and 8 trims inside. Only code 2 reads newId.
int32_t RegionMapDC::operateOnSelectedRegionsOneAtATime(int32_t code, int16_t newId) {
  rt::Object* model = masterModel();
  if (!dataValid() || !info_ || info_->selectedRegionCount() == 0) {
    if (model) model->perform(rt::sel<"errorNum:">, 821);
    return 821;
  }
  lastOperation_ = code;
  if (code != 2 && code != 3 && code != 4 && code != 8) {
    tb_printf("%s %s: invalid operation %d\n", isA()->name(), "operateOnSelectedRegionsOneAtATime:", code);
    if (model) model->perform(rt::sel<"tberrNum:">, ERR_INVALID_PARAM);
    return ERR_INVALID_PARAM;
  }
  if (int32_t err = setupForUndo()) {
    if (model) model->perform(rt::sel<"tberrNum:">, err);
    return err;
  }
  datamat* ids = info_->regionMatPtr();
  shortmat* map = info_->regionMapPtr();
  // The map of numbers is not changed inside the loop, so the numbers stay right for every region;
  // relabelling waits until all are done.
  for (int16_t number : selected_regions(info_)) {
    const regionInfo* found = info_->regionInfoPtr(number);
    if (!found) continue;
    const regionInfo r = *found;
    auto in = [&](int32_t x, int32_t y) { return *number_at(map, x, y) == r.region; };
    auto inside = [&](int32_t x, int32_t y) { return x >= r.xmin && x <= r.xmax && y >= r.ymin && y <= r.ymax; };
    // Points are gathered during the scan and written to the id matrix afterwards. The region
    // tests read the number map, so they do not see these writes.
    std::vector<std::pair<int32_t, int32_t>> cleared, filled;
    for (int32_t y = r.ymin; y <= r.ymax; ++y)
      for (int32_t x = r.xmin; x <= r.xmax; ++x) {
        if (!in(x, y)) continue;
        if (code == 3) {
          cleared.emplace_back(x, y);
        } else if (code == 2) {
          filled.emplace_back(x, y);
        } else if (code == 8) {
          // A point next to one of the box that is not in the region goes; the box's edge does not trim.
          const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
          // A solid rectangle loses nothing here, because all its outside neighbours lie beyond
          // the box. With a single missing point in the middle it loses the four points next to
          // that one.
          for (const auto& q : next)
            if (inside(q[0], q[1]) && !in(q[0], q[1])) {
              cleared.emplace_back(x, y);
              // One such neighbour is enough, and leaving the loop keeps the point from being
              // listed twice.
              break;
            }
        }
      }
    // A hole may contain other regions. Their points keep their ids, and only the points without
    // one are filled.
    if (code == 4) {
      // The enclosed holes without an id take the region's id.
      const std::vector<uint8_t> holes = enclosed_holes(map, r);
      const int32_t w = r.xmax - r.xmin + 1;
      for (int32_t y = r.ymin; y <= r.ymax; ++y)
        for (int32_t x = r.xmin; x <= r.xmax; ++x)
          if (holes[size_t((y - r.ymin) * w + (x - r.xmin))] && *id_at(ids, x, y) >= kNoDataMin)
            *id_at(ids, x, y) = r.value;
    }
    for (auto [x, y] : cleared) *id_at(ids, x, y) = kNoData;
    for (auto [x, y] : filled) *id_at(ids, x, y) = newId;
  }
  // Makes process() label again, which may split, join or remove regions.
  info_->resetRegionList();
  myUpdateAll();
  return 0;
}

int32_t RegionMapDC::changeSelectedRegionsID(int16_t id) { return operateOnSelectedRegionsOneAtATime(2, id); }

// The result is not needed here or in the commands below, since errors have already been passed to
// the model.
RegionMapDC* RegionMapDC::userDelete() {
  operateOnSelectedRegionsOneAtATime(3);
  return this;
}
RegionMapDC* RegionMapDC::userFillHoles() {
  operateOnSelectedRegionsOneAtATime(4);
  return this;
}
RegionMapDC* RegionMapDC::userTrimOutside() {
  operateOnSelectedRegionsAsAGroup(7);
  return this;
}
RegionMapDC* RegionMapDC::userTrimInside() {
  operateOnSelectedRegionsOneAtATime(8);
  return this;
}

// ---- regions files

RegionMapDC* RegionMapDC::userSaveRegions() {
  if (!dataValid()) {
    if (rt::Object* model = masterModel()) model->perform(rt::sel<"errorNum:">, 822);
    return this;
  }
  // The file manager is offered a copy of the last name, freed below, so the member is untouched
  // until a save succeeds. Before the first save or load there is no name and null is passed.
  rt::CharString* name = lastRegionsFile_ ? rt::make<rt::CharString>(lastRegionsFile_->str()) : nullptr;
  save_through_file_manager(masterModel(), this, name, 14, rt::sel<"saveRegionsTo:">);
  if (name) name->free();
  return this;
}

RegionMapDC* RegionMapDC::userLoadRegions() {
  // Without a file manager in the application the command does nothing.
  rt::Object* fm = model_converter(masterModel(), rt::sel<"fileManager">);
  if (!fm) return this;
  fm->perform(rt::sel<"setup">);
  fm->perform(rt::sel<"notify:">, 1);
  fm->perform(rt::sel<"verbose:">, 1);
  // The file manager is handed this cell and a selector, so the chosen path arrives in
  // loadRegionsFrom and this method does no reading itself.
  fm->perform(rt::sel<"load:for:using:dfltName:dirs:">, 14, static_cast<rt::Object*>(this),
              rt::Sel(rt::sel<"loadRegionsFrom:">), static_cast<rt::Object*>(nullptr), 1);
  return this;
}

// Null means the file was written; otherwise the answer is a new text with the reason.
rt::CharString* RegionMapDC::saveRegionsTo(rt::Object* pathObject) {
  if (!dataValid() || !info_) return message_object(822);
  const char* path = path_text(pathObject);
  if (!path) return error_object(ERR_INVALID_PARAM);
  // The id matrix is written, not the display values, since those depend on which ids are present
  // and on the selection.
  if (int err = rg_write_regions_file(path, dfattrPtr(), info_->regionMatPtr())) return error_object(err);
  if (!lastRegionsFile_) lastRegionsFile_ = rt::make<rt::CharString>();
  // Done only after a successful write, and only the name without its directory is kept.
  lastRegionsFile_->assignSTR(rg_file_name_part(path));
  return nullptr;
}

// Reads the file into a matrix of its own first, so that a file that cannot be read or does not
// fit its camera leaves the current regions untouched.
rt::CharString* RegionMapDC::loadRegionsFrom(rt::Object* pathObject) {
  const char* path = path_text(pathObject);
  if (!path) return error_object(ERR_INVALID_PARAM);
  dfAttr header{};
  datamat read;
  dm_init_data(&read);
  if (int err = df_read_data_file(path, nullptr, &header, nullptr, &read)) return error_object(err);
  rt::CharString* answer = nullptr;
  // The regions cover the whole camera frame given in the file's header, starting at 0, 0. The
  // matrix read may be a smaller window, but it has to lie inside that frame.
  const windowInfo camera{0, 0, header.camera_width, header.camera_height};
  if (!read.matrix) {
    answer = message_object(659);
  } else if (camera.width <= 0 || camera.height <= 0 || !wn_inside(&read.window, &camera)) {
    answer = message_object(673);
  } else {
    // A cell that has never held regions gets its information object here, and the cell owns it.
    if (!info_) info_ = rt::make<RegionMapInfo>();
    // Undo copies of another camera window could not be drawn on the new one.
    if (!same_window(info_->regionMatPtr()->window, camera)) emptyStacks();
    int err = info_->dataWindowMaxUniqRegionIDs(&camera, kMaxRegions);
    if (!err) err = dm_resize_data(&display_, &camera, 0);
    // Needs the id matrix already sized to the camera by the step above; each step runs only when
    // the one before succeeded.
    if (!err) err = mt_insert(&read, info_->regionMatPtr());
    if (!err) {
      // A value that is no region id marks a point in no region.
      datamat* ids = info_->regionMatPtr();
      const size_t n = size_t(ids->window.width) * size_t(ids->window.height);
      // Ids 0 to 32767 are kept, the non-negative range of the 16-bit slots in rebuildIdentSlots.
      // A value of 40000 or -3 becomes no data, so it cannot be mistaken for another id there.
      for (size_t k = 0; k < n; ++k)
        if (ids->matrix[k] < 0 || ids->matrix[k] > 32767) ids->matrix[k] = kNoData;
    }
    if (err) answer = error_object(err);
    // Also run after an error, because the window or the ids may have changed by then and the
    // dependents must not go on showing the old state.
    myUpdateAll();
    // The name is remembered only when the file was taken in and processing did not abort, so the
    // next save does not offer the name of a failed load.
    if (!err && userAbortFlag != 1) {
      if (!lastRegionsFile_) lastRegionsFile_ = rt::make<rt::CharString>();
      lastRegionsFile_->assignSTR(rg_file_name_part(path));
    }
  }
  dm_free_data(&read);
  return answer;
}
