// The test map's processing: the source map through masks, trim, spikes and minimum area, the
// areal filters, clipping, surface fits and removal, the Zernike fit, fill and peak-to-valley, and
// the ISO sub-window heights; then the automatic script.
//
// process builds the new map in a working record of its own and swaps it into the cell only at
// the end of a successful run. A run that fails at any step frees the cell's map: views, analyses
// and exports never find a map clipped or with surfaces removed by a run that did not finish, and
// the cell stays invalid until the next request processes it again.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "analysis/surf_info_helpers.h"
#include "analysis/texture/filters/areal_fft_filter.h"
#include "analysis/texture/filters/areal_gauss_filter.h"
#include "analysis/matrix_filter.h"
#include "analysis/texture/fits/cone_fit.h"
#include "analysis/texture/fits/poly4_surface.h"
#include "analysis/texture/fits/sphere_fit.h"
#include "analysis/texture/fits/zernike_surface.h"
#include "analysis/texture/statistics/areal_peak_valley.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/managers/clip_mgr.h"
#include "cells/managers/map_filter_step.h"
#include "cells/test_map/test_map_cell.h"
#include "core/errors.h"
#include "core/fit/outlier_clip.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_trim.h"
#include "core/record_alloc.h"
#include "core/region/hole_fill.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/region/region_ops.h"
#include "core/window.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "units/no_value.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "cells/managers/own_mask_editor.h"
#include "analysis/texture/statistics/height_distribution.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "cells/message_codes.h"

namespace {

// The two bounds given to the subtracting calls below along with the map and the surface taken
// from it: minus 2 to the 26th, and 2 to the 26th less 1.
constexpr int32_t kLow = -67108864;
constexpr int32_t kHigh = 67108863;
// Message buffers reach preZernikeProcess and finishRun as plain pointers and are written up to
// this size, so a caller that passes a buffer has to give at least this many bytes.
constexpr int kMessageSize = 512;

constexpr int32_t kMsgEmptyMask = 364;
constexpr int32_t kMsgNoPointsInMask = 838;
constexpr int32_t kMsgSphereRadius = 1072;
constexpr int32_t kMsgConeAngle = 625;
constexpr int32_t kMsgConeAngleSmall = 312;
constexpr int32_t kMetresUnit = 15;
// An error already reported where it happened.
constexpr int kReported = -1;

// A cell that was not built reads as no value. The whole-number form turns that into 0, so a map
// kind without a trim, fill or minimum-area cell simply skips that step.
double test_map_process_number_of(const NumPC* c) { return c ? c->number() : kNoValue; }
// Cuts toward zero: 2.9 gives 2, and 0.7 gives 0, which switches off a step that asks for a count
// above 0. No value, NaN and the infinities give 0 as well.
int32_t test_map_process_whole(double v) { return is_no_value(v) || !std::isfinite(v) ? 0 : static_cast<int32_t>(v); }
// An infinity passes as a value here; a caller that needs a finite number tests for that too, as
// measureThickness does.
bool test_map_process_has_value(double v) { return !is_no_value(v) && !std::isnan(v); }


// The largest squared distance of a valid point of the window from the window's centre; 0 when
// none but the centre is valid, or the window leaves the map's.
double max_valid_radius2(const datamat* m, const windowInfo& w) {
  int32_t r2 = 0;
  (void)mt_max_valid_radius2(m, &w, &r2);
  // The result is in squared pixels. A farthest valid point 30 columns and 40 rows from the centre
  // gives 2500, and the callers take the root, 50, as the map's radius.
  return double(r2);
}

// Gives dst the window of src (keeping a larger buffer) and copies every value.
int test_map_process_copy_map(const datamat* src, datamat* dst) {
  if (int err = dm_resize_data(dst, &src->window, 1)) return err;
  // An empty window has nothing to copy and counts as success, with dst resized to it.
  return src->window.width > 0 && src->window.height > 0 ? mt_copy(src, dst) : 0;
}

// The text buffer is optional in preZernikeProcess and filterData, so null is accepted here.
void empty_text(char* buffer) {
  if (buffer) buffer[0] = '\0';
}

}  // namespace

// The records and values of one fit-and-remove pass, written to the cell only when asked.
struct TestMapPass {
  allSurfInfo all{};
  surfInfo plane{}, sphere{}, cyl{}, removed{};
  zernikeInfo zernike{};
  zerngenInfo zerngen{};
  seidelInfo seidel{};
  // Results start as no value and stay so unless this pass computes them. Copying them to the cell
  // therefore also wipes the radius or cone angle of an earlier run that removed another surface.
  double sphereRadius = kNoValue, coneAngle = kNoValue, coneOrigin[3] = {kNoValue, kNoValue, kNoValue};
  double avgHgt = kNoValue, area = kNoValue;
  // The sphere radius and cone angle as entered, kept apart from the fitted results above because
  // a variable fit replaces its starting value.
  double sphereAttr = kNoValue, coneAttr = kNoValue;
  // Zero terms means no Zernike fit was made; the three Zernike records are then empty and must
  // not be copied to the cell.
  int32_t zernTerms = 0, sample = 1;
};

// A cell that does not know selectionKey also answers 0, so 0 has to keep meaning "off" or
// "nothing selected" wherever a key is tested. The const is cast away because perform is called on
// a plain object pointer.
int32_t TestMapCell::keyOf(const ParamCell* c) {
  if (!c) return 0;
  rt::Object* o = const_cast<ParamCell*>(c);
  return o->respondsTo(rt::sel<"selectionKey">) ? static_cast<int32_t>(o->perform(rt::sel<"selectionKey">).integer())
                                                  : 0;
}

// Converts the number 1.0 and uses the answer as a factor, which holds for units that differ by a
// scale and not by an offset. The answer is passed on unchecked, so a caller that can meet an
// unknown unit must test it.
double TestMapCell::unitFactor(rt::Object* cvtr, int32_t from, int32_t to) {
  if (!cvtr || !cvtr->respondsTo(rt::sel<"convert:from:to:">)) return 1.0;
  return cvtr->perform(rt::sel<"convert:from:to:">, 1.0, from, to).dbl();
}

// Asks the source by name on each call and hands on its pointer. The record is not copied, so
// callers must neither change nor free it; the masking steps work on a copy for that reason.
datamat* TestMapCell::sourceMap() {
  rt::Object* source = dataSource();
  if (!source || !dataSelector() || !source->respondsTo(dataSelector())) return nullptr;
  return static_cast<datamat*>(source->perform(dataSelector()).ptr());
}

// An answer of 0 stands for no lateral calibration. Sphere and cone removal then stop with a
// message, and the thickness run stops quietly.
double TestMapCell::lateralRes() {
  rt::Object* model = masterModel();
  return model && model->respondsTo(rt::sel<"lateralRes">) ? model->perform(rt::sel<"lateralRes">).dbl() : 0.0;
}

// The number goes first and the text after it, when there is one. Message -1 stands for a failure
// described by its text alone. The abort flag is set even without a model to report to.
void TestMapCell::reportMessage(int32_t message, const char* text) {
  rt::Object* model = masterModel();
  if (model) {
    model->perform(rt::sel<"errorNum:">, message);
    if (text && *text) model->perform(rt::sel<"errorMessageSTR:">, text);
  }
  userAbortFlag = 1;
}

// Takes a raw library error code, through another operation than the message numbers use, so the
// two number ranges must not be mixed up.
void TestMapCell::reportLibraryError(int err) {
  rt::Object* model = masterModel();
  if (model) model->perform(rt::sel<"mberrNum:">, err);
  userAbortFlag = 1;
}

// Drops the valid flags and leaves the records and their buffers as they were. Readers have to
// test the flag before they use a record.
void TestMapCell::clearAnalyses() {
  zernikeValid_ = afcValid_ = probValid_ = 0;
  csaValid_[0] = csaValid_[1] = 0;
  psdValid_[0] = psdValid_[1] = 0;
}

// The end of a run whose steps all succeeded: the new map goes to the cell, which is valid, then the
// automatic script runs; true when the script failed (its text in buffer, message -1).
bool TestMapCell::finishRun(datamat& work, char* buffer, int32_t& message) {
  // The swap hands over the buffers without copying. The old map lands in work_, where the next
  // run reuses its memory, and a script that makes this cell process again finds work_ free to
  // use.
  std::swap(map_, work);
  if (autoApMgr_) autoApMgr_->perform(rt::sel<"setAutoApAttrCells">);
  // Set before the script runs, so that a script reading this cell meets a finished, valid map.
  setDataValid(1);
  setDataStale(0);
  // Every result and plot below holds what it read from the old map.
  childrenStale();
  rt::CharString* text = autoRunScript();
  if (!text) return false;
  // The text object belongs to this method: it is copied into the buffer, cut at 511 characters if
  // longer, and then freed.
  message = -1;
  std::snprintf(buffer, kMessageSize, "%s", text->str());
  text->free();
  // The script's failure makes the cell invalid but leaves the finished map in place. The true
  // answer tells the caller not to free it.
  setDataValid(0);
  return true;
}

// The first step of every run: nothing valid, the custom results reset.
void TestMapCell::beginRun() {
  // The valid flag falls before anything else is done, so every early return of a run leaves the
  // cell invalid.
  setDataValid(0);
  clearAnalyses();
  // The probability plot keeps a valid flag of its own, which clearAnalyses does not reach.
  if (matProbPlotDC_ && matProbPlotDC_->respondsTo(rt::sel<"dataValid:">))
    matProbPlotDC_->perform(rt::sel<"dataValid:">, int32_t{0});
  if (rt::OrdCltn* custom = customChildren())
    for (uint32_t i = 0; i < custom->size(); ++i)
      if (rt::Object* c = custom->at(static_cast<int>(i)); c && c->isKindOf(DataCell::staticClass()))
        static_cast<DataCell*>(c)->customReset();
}

DataCell* TestMapCell::process() {
  // The film maps branch off before beginRun because processFilm calls it itself.
  if (isFilm()) return processFilm();
  bool scriptFailed = false;
  // 1-2
  beginRun();
  // 3
  rt::Object* source = dataSource();
  if (!source) return this;
  // The source is asked to compute before it is asked whether it is valid; in the other order a
  // source that had not run yet would look invalid and end the run.
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  // A source without a valid operation is taken as valid. One that answers 0, or has no map, ends
  // the run here with the cell invalid and nothing reported.
  if ((dataValidSelector() && source->respondsTo(dataValidSelector()) &&
       !source->perform(dataValidSelector()).integer()) ||
      !sourceMap())
    return this;
  // 4-5
  for (int v : {kAvgHgt, kSphereRadius, kArea, kConeAngle, kConeOriginX, kConeOriginY, kConeOriginZ, kSrpmIso,
                kSrvmIso, kSrzIso, kSrtmIso, kSrmaxIso, kSr3zIso, kSptIso})
    values_[v] = kNoValue;
  // Null means no surface was removed; the pass below sets the pointer again when the removal key
  // is not 0.
  removedPtr_ = nullptr;
  const uint32_t extent = worldCoordExtent();
  const double r = lateralRes();
  char buffer[kMessageSize] = "";
  // Two kinds of failure run side by side: message is an application message number, -1 when the
  // buffer holds the text, and err is a library code. Each step waits for both to be 0, and err is
  // turned into a message at the end.
  int32_t message = 0;
  int err = 0;
  // The working maps are kept between runs, so their buffers are reused.
  datamat& work = work_;
  datamat& local = local_;
  windowInfo window{};
  // 6
  if (autoApMgr_) {
    const int32_t segmented =
        segmentedSel_ && source->respondsTo(segmentedSel_) ? static_cast<int32_t>(source->perform(segmentedSel_).integer()) : 0;
    // The aperture mask is prepared from the source map before preZernikeProcess, which asks for
    // that mask and stops with a message when it is not valid.
    message = static_cast<int32_t>(
        autoApMgr_
            ->perform(rt::sel<"prepareMaskUsingDataMat:coordExt:lateralRes:segmentingDone:">,
                      rt::Value::record(sourceMap(), 0), static_cast<int64_t>(extent), r, segmented)
            .integer());
  }
  // 7: into the working map, not the cell's.
  if (!message) message = preZernikeProcess(&work, buffer, &window, 0);
  // 8-10: the unfiltered pass for the total height.
  if (!message) err = test_map_process_copy_map(&work, &local);
  // This pass clips, removes and fills in place, so it gets the copy and leaves the working map
  // for the filter. Both update flags are 0: apart from the height taken next, its results must
  // not show in the cell. The window it used comes back in window.
  if (!message && !err) message = processZernikeAndRemove(&local, 0, 0, &window);
  if (!message && !err)
    err = pv_iso_cells(&local, &window, 5, nullptr, nullptr, nullptr, nullptr, &values_[kSptIso], nullptr, nullptr);
  // 11-13: every other result from the filtered map.
  if (!message && !err) message = filterData(&work, buffer);
  // With no window given, the pass finds the data window again, since filtering can change which
  // points are valid, and stores it in window_, which the ISO heights below then use.
  if (!message && !err) message = processZernikeAndRemove(&work, 1, 1, nullptr);
  if (!message && !err)
    err = pv_iso_cells(&work, &window_, 5, &values_[kSrpmIso], &values_[kSrvmIso], &values_[kSrzIso], &values_[kSrtmIso],
                       &values_[kSrmaxIso], &values_[kSr3zIso], nullptr);
  // 14
  // 15
  if (!message && !err) scriptFailed = finishRun(work, buffer, message);
  // 16
  if (!message && err) message = errorNumToMessage(err);
  if (message) {
    // A run that did not finish leaves no map behind (the script's failure keeps the finished map).
    if (!dataValid() && !scriptFailed) dm_free_data(&map_);
    reportMessage(message, buffer);
  }
  return this;
}

// The film maps' run: one pass over the prepared map, the bottom surface through the fits and the
// removal, the thickness through its fits, peak and valley, area and film volume. Like the test
// map, a run that does not finish leaves the cell without a map.
DataCell* TestMapCell::processFilm() {
  const bool thickness = kind_ == Kind::filmThickness;
  bool scriptFailed = false;
  // 1
  beginRun();
  // 2: no data, or a map without its values, is nothing to process and nothing to report.
  rt::Object* source = dataSource();
  if (!source) return this;
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  // A source that offers no valid operation goes on; one that answers 0 stops the run without a
  // report.
  if (dataValidSelector() && source->respondsTo(dataValidSelector()) && !source->perform(dataValidSelector()).integer())
    return this;
  const datamat* src = sourceMap();
  if (!src || !src->matrix) return this;
  // 3
  for (int v : {kSphereRadius, kConeAngle, kAvgHgt, kArea}) values_[v] = kNoValue;
  filmVolume_ = kNoValue;
  removedPtr_ = nullptr;
  // 4
  if (maskEditor_) {
    if (maskEditor_->respondsTo(rt::sel<"newContext">)) maskEditor_->perform(rt::sel<"newContext">);
    if (maskEditor_->respondsTo(rt::sel<"newData">)) maskEditor_->perform(rt::sel<"newData">);
  }
  char buffer[kMessageSize] = "";
  int32_t message = 0;
  int err = 0;
  bool quiet = false;
  // 5
  if (maskAdjustMgr_)
    if (rt::Object* t = maskAdjustMgr_->perform(rt::sel<"findTarget">).obj()) {
      // Any object answered by findTarget means failure. Its text is shown if it is a string,
      // otherwise the text stays empty, and the object is freed here.
      message = -1;
      std::snprintf(buffer, sizeof buffer, "%s",
                    t->isKindOf(rt::CharString::staticClass()) ? static_cast<rt::CharString*>(t)->str() : "");
      t->free();
    }
  // 6-7: the film maps know no segmentation.
  const uint32_t extent = worldCoordExtent();
  const double r = lateralRes();
  if (!message && autoApMgr_)
    message = static_cast<int32_t>(
        autoApMgr_
            ->perform(rt::sel<"prepareMaskUsingDataMat:coordExt:lateralRes:segmentingDone:">,
                      rt::Value::record(const_cast<datamat*>(src), 0), static_cast<int64_t>(extent), r, int32_t{0})
            .integer());
  // 8: into the working map, not the cell's.
  datamat& work = work_;
  // Filtering is asked for at once because a film run has no unfiltered pass. No window is wanted
  // back either, as both branches below find the data window themselves.
  if (!message) message = preZernikeProcess(&work, buffer, nullptr, 1);
  // 9-20
  if (!message) message = thickness ? measureThickness(&work, &err, &quiet) : processZernikeAndRemove(&work, 1, 1, nullptr);
  // The attributes are written after every measuring step has succeeded, so a failed run leaves
  // the settings of the last good one on show.
  if (!message && !err && !quiet) {
    if (thickness) recordThicknessAttributes();
    // 21
    scriptFailed = finishRun(work, buffer, message);
  }
  // 22; a failed volume was reported as the library's error already.
  if (quiet || err == kReported) {
    // Both cases end without a further report: quiet has nothing to tell, and a failed volume
    // would otherwise be reported twice. The map is freed as for any unfinished run.
    if (!dataValid()) dm_free_data(&map_);
    return this;
  }
  if (!message && err) message = errorNumToMessage(err);
  if (message) {
    if (!dataValid() && !scriptFailed) dm_free_data(&map_);
    reportMessage(message, buffer);
  }
  return this;
}

// Steps 9 to 18 of the thickness map on its prepared map: the fits kept as information, fill, peak
// and valley, the valid area and the film volume above level 0. quiet: stopped without a message
// (no lateral calibration).
int32_t TestMapCell::measureThickness(datamat* a, int* errOut, bool* quiet) {
  // Failures leave by three ways: the returned message number, the library code in errOut, and
  // quiet. The caller has to look at all three before it takes the map.
  int& err = *errOut;
  const uint32_t extent = worldCoordExtent();
  // The low 16 bits of the extent hold the number of rows. With 480 rows the last row is 479, the
  // value the flips below need to turn y round.
  const int lastRow = static_cast<int>(extent & 0xFFFF) - 1;
  // 9-10
  windowInfo fw{};
  if ((err = mt_find_data_window(a, nullptr, &fw))) return 0;
  window_ = fw;
  radius_ = std::sqrt(max_valid_radius2(a, fw));
  if ((err = fi_fit_all_surfs(a, &fw, &allSurf_))) return 0;
  all_surf_info_split(&allSurf_, nullptr, &plane_, &sphere_, &cylinder_);
  // 11: the fits are those of the unfilled map.
  if (keyOf(dataFillPC_) == 1 && (err = mt_fill_data_holes(a, test_map_process_whole(test_map_process_number_of(dataFillMaxPC_))))) return 0;
  // 12
  all_surf_info_flip_y(&allSurf_, lastRow);
  // The three surfaces were split off before the combined record was flipped, so each has to be
  // flipped as well, once.
  for (surfInfo* s : {&plane_, &sphere_, &cylinder_}) surf_info_flip_y(s, lastRow);
  // 13-15
  if (const int32_t area = test_map_process_whole(test_map_process_number_of(minAreaSizePC_)); area > 0) (void)cn_reconnect(a, nullptr, area);
  if ((err = pv_peakval(a, &fw, &pv_))) return 0;
  // Counting is done when the area cell is needed; otherwise the area stays no value, as set at
  // the start of the run. The result is a number of valid points, not a physical area.
  if (areaDC_ && areaDC_->dataNeeded() == 1) {
    int32_t count = 0;
    if ((err = mt_count_valid(a, nullptr, &count))) return 0;
    values_[kArea] = count;
  }
  // 16
  const double r = lateralRes();
  if (r == 0) {
    *quiet = true;
    return 0;
  }
  // 17-18
  double net = 0, above = 0, below = 0;
  // The three sums are taken about level 0 and the volume uses the part above it. A failure is
  // reported right here, and kReported keeps the caller from reporting it again.
  if (int e = mt_volume_up_down(a, nullptr, 0, &net, &above, &below)) {
    reportLibraryError(e);
    err = kReported;
    return 0;
  }
  // A converter that does not know the thickness unit gives no volume rather than a wrong one.
  const double metres = unitFactor(heightCvtr_, heightUnitsCode_, kMetresUnit);
  if (!test_map_process_has_value(metres) || !std::isfinite(metres)) return kMsgInvalidParameter;
  // Point area times the sum of heights above 0 times the height factor. With r = 2e-6, a sum of
  // 1000 and a factor of 1e-9, this is 4e-12 * 1000 * 1e-9 = 4e-18.
  filmVolume_ = r * r * above * metres;
  return 0;
}

// Step 20: the settings the run used.
void TestMapCell::recordThicknessAttributes() {
  const int32_t spikes = spikesPC_ ? spikesPC_->state() : 0;
  const int32_t fill = keyOf(dataFillPC_);
  set_attribute(trimCntAttr_, test_map_process_whole(test_map_process_number_of(trimCntPC_)));
  set_attribute(trimModeAttr_, keyOf(trimModePC_));
  set_attribute(spikesAttr_, spikes);
  // A spike height or fill limit that played no part in the run is not recorded; its attribute
  // keeps the earlier value, so it has to be read together with the on/off attribute.
  if (spikes) set_attribute(spikeHtAttr_, test_map_process_number_of(spikeHtPC_));
  set_attribute(fillAttr_, fill);
  if (fill == 1) set_attribute(dataFillMaxAttr_, test_map_process_number_of(dataFillMaxPC_));
  set_attribute(filterAttr_, keyOf(filterPC_));
  set_attribute(minAreaSizeAttr_, test_map_process_number_of(minAreaSizePC_));
}

// Passing 0 clears the mark on this cell alone. The children keep theirs until each has computed
// again from the new map.
DataCell* TestMapCell::dataStale(int32_t flag) {
  MatDC::dataStale(flag);
  if (flag) childrenStale();
  return this;
}

// The direct children only: a group computes its members when it is asked again, and a member,
// which has nothing to compute from by itself, is never made stale on its own.
void TestMapCell::childrenStale() {
  if (rt::OrdCltn* kids = children())
    for (uint32_t i = 0; i < kids->size(); ++i)
      if (auto* c = kids->at(static_cast<int>(i)); c && c->isKindOf(DataCell::staticClass()))
        static_cast<DataCell*>(c)->dataStale(1);
}

// Prepares the source map in m, or in the cell's own map when m is null. Answers 0, a message
// number, or -1 with the text in message. The window it extracted goes to w if given. The test map
// passes filterFlag 0 so that it can copy the map before filtering.
int32_t TestMapCell::preZernikeProcess(datamat* m, char* message, windowInfo* w, int32_t filterFlag) {
  // 1-2
  empty_text(message);
  int32_t msg = 0;
  int err = 0;
  datamat* src = sourceMap();
  if (!src) return errorNumToMessage(ERR_BAD_PARAM);
  rt::Object* source = dataSource();
  // t is the part of the source still wanted, and each mask below narrows it. It starts as the
  // source map's window, or as the window the source itself names when it has that operation.
  windowInfo t = src->window;
  if (windowSel_ && source->respondsTo(windowSel_))
    if (auto* tw = static_cast<const windowInfo*>(source->perform(windowSel_).ptr())) t = *tw;
  datamat temp{};
  dm_init_data(&temp);
  // s points at the map to read from: the source until a mask has to clear points, then temp. The
  // source's own values are not changed.
  datamat* s = src;
  datamat* dest = nullptr;
  auto segmented = [&] {
    return segmentedSel_ && source->respondsTo(segmentedSel_) && source->perform(segmentedSel_).integer() != 0;
  };
  // Clears the data outside the mask in the temporary map, copying the source there first.
  auto applyMask = [&](const mask* mk, int32_t disjointMessage) -> bool {
    windowInfo both{};
    // A result other than 0 means the two windows do not overlap, so no point could be left.
    if (wn_intersect(&t, &mk->window, &both)) {
      msg = disjointMessage;
      return false;
    }
    t = both;
    // The first mask copies the source into temp. A second one, the aperture, works on that same
    // copy, so only points inside both masks remain.
    if (s != &temp) {
      if ((err = dm_resize_data(&temp, &t, 1)) || (err = mt_extract(s, &temp))) return false;
      s = &temp;
    }
    if ((err = mt_mask_data(mk, &temp))) return false;
    // The mask may have emptied whole border rows or columns, so the window is drawn in to the
    // data that is left.
    if ((err = mt_find_data_window(&temp, nullptr, &t))) return false;
    return true;
  };
  // The steps sit in a function of their own so that each early return still reaches the code
  // after it that turns err into a message and frees the maps.
  [&] {
    // 3: the default mask of the mask editor; a film map with a masks file named loads it into its
    // own editor on every run and masks with that.
    rt::Object* model = masterModel();
    rt::Object* editor =
        model && model->respondsTo(rt::sel<"maskEditor">) ? model->perform(rt::sel<"maskEditor">).obj() : nullptr;
    if (isFilm() && maskFilePC_) {
      const char* name = static_cast<StrPC*>(maskFilePC_)->string();
      if (name && *name) {
        rt::Owned<rt::CharString> failed(load_masks_file_in(maskEditor_, name, masksDirPC_));
        if (failed) {
          msg = -1;
          if (message) std::snprintf(message, kMessageSize, "%s", failed->str());
          return;
        }
        // Reached when a masks file is named; a film map without one is masked with the
        // application's mask editor, like the test map.
        editor = maskEditor_;
      }
    }
    // Once the source reports that segmenting is done, the default mask is not applied.
    if (editor && editor->respondsTo(rt::sel<"defaultMask">) && !segmented()) {
      if (auto* mk = static_cast<const mask*>(editor->perform(rt::sel<"defaultMask">).ptr())) {
        // A rectangle narrows the map to the rectangle of inside pixels, not to the mask's window.
        dataExtent inside{};
        uint8_t empty = 0, full = 0, rect = 0;
        mt_mask_status(mk, &inside, &empty, &full, &rect);
        if (empty) {
          msg = kMsgEmptyMask;
          return;
        }
        // A full mask changes nothing, so the source is not even copied for it.
        if (!full) {
          if (rect) {
            // A rectangle needs no clearing of single points: narrowing the window does it,
            // without a copy. A window from x 0 with width 100 and a rectangle from x 20 with
            // width 200 leave x 20 with width 80.
            const windowInfo bounds{inside.x, inside.y, inside.width, inside.height};
            windowInfo both{};
            if (wn_intersect(&t, &bounds, &both)) {
              msg = kMsgNoPointsInMask;
              return;
            }
            t = both;
          } else if (!applyMask(mk, kMsgNoPointsInMask)) {
            return;
          }
        }
      }
    }
    // The film maps move the mask figures onto the target found in the data.
    if (isFilm() && maskAdjustMgr_ && editor) {
      rt::Owned<rt::Object> t(maskAdjustMgr_->perform(rt::sel<"moveMaskFiguresToTarget:">, editor).obj());
      if (t) {
        msg = -1;
        if (message)
          std::snprintf(message, kMessageSize, "%s",
                        t->isKindOf(rt::CharString::staticClass()) ? static_cast<rt::CharString*>(t.get())->str() : "");
        return;
      }
    }
    // 4: the automatic aperture.
    if (autoApMgr_ && autoApMgr_->perform(rt::sel<"isAutoApertureEnabled">).integer() &&
        autoApMgr_->perform(rt::sel<"getAutoApMaskMode">).integer() == 1) {
      // An aperture that is switched on but has no valid mask stops the run, instead of being
      // skipped and giving results for the whole map.
      if (!autoApMgr_->perform(rt::sel<"isAutoApertureMaskValid">).integer()) {
        msg = kMsgInvalidParameter;
        return;
      }
      if (auto* mk = static_cast<const mask*>(autoApMgr_->perform(rt::sel<"autoApMaskPtr">).ptr())) {
        uint8_t empty = 0, full = 0, rect = 0;
        mt_mask_status(mk, nullptr, &empty, &full, &rect);
        if (empty) {
          msg = kMsgApertureEmpty;
          return;
        }
        if (!full && !applyMask(mk, kMsgNoPointsInAperture)) return;
      }
    }
    // 5-6
    if (m) {
      if ((err = dm_resize_data(m, &t, 1))) return;
      dest = m;
    } else {
      if ((err = sizeTo(t.x, t.y, t.width, t.height))) return;
      dest = &map_;
    }
    if ((err = mt_extract(s, dest))) return;
    // The caller gets the window as extracted; trim, spike and area steps may still clear points
    // inside it.
    if (w) *w = t;
    // 7-9
    if (const int32_t n = test_map_process_whole(test_map_process_number_of(trimCntPC_)); n > 0)
      if ((err = mt_trim_data_mode(dest, nullptr, n, keyOf(trimModePC_) == 1))) return;
    if (spikesPC_ && spikesPC_->state())
      if ((err = mt_remove_spikes_about_fit(dest, test_map_process_number_of(spikeHtPC_)))) return;
    // Small areas go last because trimming and spike removal can cut a region into pieces that
    // fall below the limit.
    if (const int32_t area = test_map_process_whole(test_map_process_number_of(minAreaSizePC_)); area > 0) (void)cn_reconnect(dest, nullptr, area);
    // 10: a film map always filters.
    empty_text(message);
    if (filterFlag || isFilm()) msg = filterData(dest, message);
  }();
  // 11
  if (!msg && err) msg = errorNumToMessage(err);
  // A failed preparation leaves no half-made map in the destination, whether that is the caller's
  // or the cell's own. The source map is not touched by either release.
  if (msg && dest) dm_free_data(dest);
  dm_free_data(&temp);
  return msg;
}

int32_t TestMapCell::filterData(datamat* m, char* message) {
  empty_text(message);
  // The braces fill the record by position, so this order must match the order of its fields; two
  // swapped cells of the same type would still compile.
  const MapFilterCells params{filterPC_,          filterTypePC_,      filterTrimPC_,       filterSizePC_,
                              filterCutoffPC_,    filterWindowTypePC_, filterWindowShapePC_, cutoffFreqPC_,
                              cutoffWavePC_,      hiCutoffFreqPC_,    hiCutoffWavePC_,     splineTensionPC_,
                              splineBeatonCoefPC_, splineFillPC_};
  // Filled by name, because some parameters have no attribute here: the filter choice is recorded
  // by the calling pass, and the spline settings have no attribute field in the cell.
  MapFilterCells attribs;
  attribs.type = filterTypeAttr_;
  attribs.trim = filterTrimAttr_;
  attribs.size = filterSizeAttr_;
  attribs.cutoff = filterCutoffAttr_;
  attribs.windowType = filterWindowTypeAttr_;
  attribs.windowShape = filterWindowShapeAttr_;
  attribs.lowFreq = cutoffFreqAttr_;
  attribs.lowWave = cutoffWaveAttr_;
  attribs.highFreq = hiCutoffFreqAttr_;
  attribs.highWave = hiCutoffWaveAttr_;
  MapFilterApplied applied;
  const int32_t answer = map_filter_step(params, lateralRes(), m, message, &applied);
  // Runs whatever the filter step answered, so the attributes are also written when it returns a
  // message.
  map_filter_record(applied, attribs);
  return answer;
}

int32_t TestMapCell::removeSurfaces(int32_t mode, int32_t f, TestMapPass& k) {
  using namespace removal;
  // With nothing to remove the term count stays 0; processZernikeAndRemove then sets it for the
  // Zernike and Seidel cells itself.
  if (f <= 0) return 0;
  // 8: the selection. A mode the removal cells never hold is a programming slip, told by the run
  // time's error report; the caller ends the pass without a message of its own.
  if (mode < 1 || mode > 4) {
    error("Unknown removeMode=%d", mode);
    return kRemovalModeReported;
  }
  // The order is part of the contract: the negated value is returned, and the switch in
  // processZernikeAndRemove relies on 1 to 4 meaning Zernike, sphere, cone and fourth order.
  enum { kFit, kZernike, kSphere, kCone, kFourth } how = kFit;
  surfInfo& s = k.removed;
  // The tests run from the richest surface to the plainest and the first match wins. A key of 7
  // (piston, tilt, power) takes the sphere fit, and 15, with astigmatism added, takes the cylinder
  // fit, which contains the others. Coma or spherical lead to the Zernike fit in mode 2 alone.
  if (mode == 2 && (f & (kComa | kSpherical))) {
    how = kZernike;
  } else if (f & (kPowerX | kPowerY | kTwist)) {
    s = k.cyl;
    if (!(f & kTwist)) s.xy_coef = 0;
    if (!(f & kPowerY)) s.y2_coef = 0;
    if (!(f & kPowerX)) s.x2_coef = 0;
  } else if (f & kAstig) {
    s = k.cyl;
    if (!(f & kPower)) {
      // Takes the shared curvature out of the fit so that power stays in the map. Coefficients 5
      // and 1 have the mean 3 and become 2 and -2, which is pure astigmatism.
      const double mean = (s.x2_coef + s.y2_coef) / 2;
      s.x2_coef -= mean;
      s.y2_coef -= mean;
    }
  } else if (f & kPower) {
    s = k.sphere;
  } else if (f & kTilt) {
    s = k.plane;
  } else if (f & kPiston) {
    // Piston alone is a bare offset, so the record is built by hand from the piston fit, with type
    // 0 and no slopes.
    s = surfInfo{};
    s.type = 0;
    s.offset = k.all.pst_offset;
    s.center_x = k.all.center_x;
    s.center_y = k.all.center_y;
    s.npoints = k.all.npoints;
  } else if (f & (kFixRadSphere | kVarRadSphere)) {
    how = kSphere;
  } else if (f & (kFixAngleCone | kVarAngleCone)) {
    how = kCone;
  } else if (f & kFourthOrder) {
    how = kFourth;
  }
  if (how == kFit && s.type != 0) {
    // A term set to zero here is not subtracted and so stays in the map. A key of 5, piston and
    // power, removes the sphere fit but leaves the tilt; the next step does the same for piston.
    if (!(f & kTilt)) s.x_coef = s.y_coef = 0;
  }
  if (how == kFit && !(f & kPiston)) s.offset = 0;
  // 9-10: the Zernike fit, when removal or a cell needs it.
  k.zernTerms = how == kZernike ? 9 : 0;
  // One fit serves both the removal and the cells, so the larger count wins: with 36 terms
  // selected and 9 needed for removal, 36 are fitted.
  if ((zernikeDC_ && zernikeDC_->dataNeeded()) || (seidelDC_ && seidelDC_->dataNeeded()))
    k.zernTerms = std::max(k.zernTerms, keyOf(zernTermsPC_));
  // Removal kinds come back negative so that they cannot be confused with message numbers, which
  // are positive.
  return how == kFit ? 0 : -how;
}

// Fits, removes, fills and clips m in place, or the cell's own map when m is null. A window in w
// is used and handed back; with null the data window is found and stored in window_. Results
// gather in k and reach the cell as the two update flags allow.
int32_t TestMapCell::processZernikeAndRemove(datamat* m, int32_t updateGlobals, int32_t updateAttrCells, windowInfo* w) {
  using namespace removal;
  // 1-2
  setDataValid(0);
  datamat* a = m ? m : &map_;
  TestMapPass k;
  int32_t msg = 0;
  int err = 0;
  const int32_t trimCnt = test_map_process_whole(test_map_process_number_of(trimCntPC_));
  const int32_t trimMode = keyOf(trimModePC_);
  const int32_t spikes = spikesPC_ ? spikesPC_->state() : 0;
  const double spikeHt = test_map_process_number_of(spikeHtPC_);
  const int32_t fill = keyOf(dataFillPC_);
  const double fillMax = test_map_process_number_of(dataFillMaxPC_);
  const int32_t filter = keyOf(filterPC_);
  const int32_t f = keyOf(removeTypePC_);
  const int32_t mode = removeTypePC_ && removeTypePC_->respondsTo(rt::sel<"currentMode">)
                           ? static_cast<int32_t>(removeTypePC_->perform(rt::sel<"currentMode">).integer())
                           : 1;
  const int32_t subtract = keyOf(subtractPC_);
  const uint32_t extent = worldCoordExtent();
  const int lastRow = static_cast<int>(extent & 0xFFFF) - 1;
  const double r = lateralRes();
  const int32_t minArea = test_map_process_whole(test_map_process_number_of(minAreaSizePC_));
  const bool clipOn = clipMgr_ && clipMgr_->clipEnabled();
  datamat temp{};
  dm_init_data(&temp);
  windowInfo fw{};
  double r2 = 0;
  // A missing sample cell reads as 0, which is raised to a step of 1.
  k.sample = std::max(1, keyOf(zernSamplePC_));
  // Early returns leave this inner function and not the method, so temp is freed on every path.
  [&] {
    // 3
    if (clipMgr_ && (msg = clipMgr_->clipDataMat(a, nullptr, 0, values_[kAvgHgt]))) return;
    // Clipping can leave small islands behind, so the minimum-area rule is applied again before
    // the fits see the map.
    if (clipOn && minArea > 0 && (err = cn_reconnect(a, nullptr, minArea))) return;
    // 4-7
    if (w) {
      fw = *w;
    } else {
      if ((err = mt_find_data_window(a, nullptr, &fw))) return;
      window_ = fw;
    }
    r2 = max_valid_radius2(a, fw);
    // The mean is also needed when clipping is on, because the second clipping, after the removal,
    // is given it. It is taken before any surface is removed.
    if ((avgHgtDC_ && avgHgtDC_->dataNeeded() == 1) || clipOn) {
      double mean = 0;
      if ((err = mt_mean(a, &fw, &mean))) return;
      k.avgHgt = mean;
    }
    if ((err = fi_fit_all_surfs(a, &fw, &k.all))) return;
    all_surf_info_split(&k.all, nullptr, &k.plane, &k.sphere, &k.cyl);
    // 8-9
    const int32_t how = removeSurfaces(mode, f, k);
    if (how == kRemovalModeReported) {
      msg = -1;
      return;
    }
    if (how > 0) {
      msg = how;
      return;
    }
    // removeSurfaces returned early for an empty key, so the term count the cells need is set
    // here.
    if (f <= 0 && ((zernikeDC_ && zernikeDC_->dataNeeded()) || (seidelDC_ && seidelDC_->dataNeeded())))
      k.zernTerms = keyOf(zernTermsPC_);
    // 10
    if (k.zernTerms > 0 &&
        (err = zernike_fit(a, &fw, -1, -1, k.sample, k.zernTerms, &k.zernike, &k.zerngen, &k.seidel)))
      return;
    // 11
    const double scale = unitFactor(heightCvtr_, 102, 15);
    switch (-how) {
      case 0:
        if (f > 0 && (err = mt_subtract_fit(a, &fw, &k.removed, kLow, kHigh))) return;
        break;
      case 1: {
        // Works on a copy, so the fit shown in the cells keeps all its terms. Terms set to zero
        // stay in the map: a key of 23 (piston, tilt, power, coma) removes coefficients 0 to 3, 6
        // and 7 and leaves 4, 5 and 8.
        zerngenInfo z = k.zerngen;
        z.nterms = 9;
        for (int i = 9; i < kZernikeTerms; ++i) z.coef[i] = 0;
        if (!(f & kPiston)) z.coef[0] = 0;
        if (!(f & kTilt)) z.coef[1] = z.coef[2] = 0;
        if (!(f & kPower)) z.coef[3] = 0;
        if (!(f & kAstig)) z.coef[4] = z.coef[5] = 0;
        if (!(f & kComa)) z.coef[6] = z.coef[7] = 0;
        if (!(f & kSpherical)) z.coef[8] = 0;
        if ((err = zernike_surface(a, &z, 1))) return;
        break;
      }
      case 2: {
        if (r == 0) {
          msg = kMsgLateralCalibration;
          return;
        }
        float radius = static_cast<float>(test_map_process_number_of(sphereRadiusPC_));
        // Written as a negated test so that NaN, for which every comparison is false, is refused
        // along with radii too close to 0.
        if (!(std::fabs(radius) >= 0.000001f)) {
          msg = kMsgSphereRadius;
          return;
        }
        // Saved before the fit, since a variable fit starts from this radius and writes its own
        // result over it.
        k.sphereAttr = radius;
        if ((err = dm_resize_data(&temp, &a->window, 1))) return;
        // Zeroed first, so that a point the sphere generator leaves alone subtracts nothing.
        mt_fill(&temp, 0);
        float centre[3] = {0, 0, 0};
        if (f & kFixRadSphere) {
          if ((err = fi_sphere_fixed_radius(a, &fw, radius, centre, r, scale))) return;
          if ((err = gen_sphere_surface(&temp, &fw, radius, centre, r, scale))) return;
        } else {
          if ((err = fi_conic(a, &fw, &radius, centre, r, scale))) return;
          if ((err = gen_sphere(&temp, &fw, radius, centre, r, scale))) return;
        }
        if ((err = mt_subtract_in_place(a, &temp, kLow, kHigh))) return;
        k.sphereRadius = radius;
        break;
      }
      case 3: {
        if (r == 0) {
          msg = kMsgLateralCalibration;
          return;
        }
        const double given = test_map_process_number_of(coneAnglePC_);
        const bool angle = test_map_process_has_value(given);
        const float alpha = angle ? static_cast<float>(given) : 0.0f;
        if (angle) k.coneAttr = alpha;
        const double beta = angle ? -static_cast<double>(alpha) : kNoValue;
        // Turns a cone angle into the half angle the fit works with, keeping its sign. An entered
        // 0.4 gives beta = -0.4 and a half angle of (-pi + 0.4) / 2, about -1.371.
        auto half = [](double b) { return b >= 0 ? 0.5 * (std::numbers::pi - b) : 0.5 * (-std::numbers::pi - b); };
        float cone[6] = {0, 0, 0, 0, 0, 0};
        if (f & kFixAngleCone) {
          if (!angle) {
            msg = kMsgConeAngle;
            return;
          }
          // The angle is in radians, and a fixed cone under 5 degrees, about 0.087, is refused.
          // The variable fit has no such limit.
          if (std::fabs(beta) < 5 * std::numbers::pi / 180) {
            msg = kMsgConeAngleSmall;
            return;
          }
          cone[5] = static_cast<float>(half(beta));
          if ((err = fi_cone(a, &fw, r, scale, cone, 1))) return;
        } else {
          // Without an entered angle the variable fit is still allowed; infinity is passed in
          // place of a starting value.
          cone[5] = angle ? static_cast<float>(half(beta)) : static_cast<float>(HUGE_VAL);
          if ((err = fi_cone(a, &fw, r, scale, cone, 0))) return;
        }
        double meanSq = 0;
        if ((err = cone_remove(a, &fw, cone, r, scale, 1, &meanSq))) return;
        const double h = cone[5];
        // Undoes the half-angle step and then the sign change: about -1.371 gives theta = -0.4 and
        // a shown cone angle of 0.4, the angle that was entered.
        const double theta = h >= 0 ? std::numbers::pi - 2 * h : -std::numbers::pi - 2 * h;
        k.coneAngle = -theta;
        for (int i = 0; i < 3; ++i) k.coneOrigin[i] = cone[i];
        break;
      }
      case 4: {
        poly4Info p{};
        if ((err = fi_poly4_surface(a, &fw, &p)) || (err = poly4_surface_remove(a, &fw, &p))) return;
        break;
      }
    }
    // 12
    if (fill == 1 && (err = mt_fill_data_holes(a, test_map_process_whole(fillMax)))) return;
    // 13
    all_surf_info_flip_y(&k.all, lastRow);
    // The flips come after the removal, which needs the fits in the map's own row order. From here
    // on the records hold the turned y used for display and storage.
    for (surfInfo* s : {&k.plane, &k.sphere, &k.cyl}) surf_info_flip_y(s, lastRow);
    if (k.zernTerms > 0) {
      zernike_info_flip_y(&k.zernike, lastRow);
      zerngen_info_flip_y(&k.zerngen, lastRow);
      seidel_info_flip_y(&k.seidel);
    }
    // 14: the generated Zernike surface of the application.
    if (subtract == 1) {
      rt::Object* model = masterModel();
      auto* gen = model && model->respondsTo(rt::sel<"zerngenInfoPtr">)
                      ? static_cast<const zerngenInfo*>(model->perform(rt::sel<"zerngenInfoPtr">).ptr())
                      : nullptr;
      if (gen) {
        // A copy again, as the record belongs to the application. It is held with y turned, so the
        // same flip brings it back to the map's row order before it is subtracted.
        zerngenInfo z = *gen;
        zerngen_info_flip_y(&z, lastRow);
        const double waves = unitFactor(heightCvtr_, 23, 102);
        // Bounded by the array as well as by nterms, so a larger count in the record cannot run
        // past the coefficients.
        for (int i = 0; i < z.nterms && i < kZernikeTerms; ++i) z.coef[i] *= waves;
        // A negative squared radius means none was set; the generated surface then spans this
        // map's own radius.
        if (z.radius2 < 0) z.radius2 = static_cast<int32_t>(r2);
        if ((err = zernike_surface(a, &z, 1))) return;
      }
    }
    // 15-18
    if (clipMgr_ && (msg = clipMgr_->clipDataMat(a, nullptr, 1, k.avgHgt))) return;
    if (minArea > 0 && (err = cn_reconnect(a, nullptr, minArea))) return;
    peakvalInfo pv{};
    if ((err = pv_peakval(a, &fw, &pv))) return;
    // The unfiltered pass works out its peak and valley too but must not store them over the
    // cell's.
    if (updateGlobals) pv_ = pv;
    if (areaDC_ && areaDC_->dataNeeded() == 1) {
      int32_t count = 0;
      if ((err = mt_count_valid(a, nullptr, &count))) return;
      k.area = count;
    }
  }();
  dm_free_data(&temp);
  // After a failure the fit records, values and attributes of the cell are left alone; window_ and
  // pv_ may have been written already during the pass.
  if (msg || err) return msg ? msg : errorNumToMessage(err);
  // 19
  if (updateGlobals) {
    radius_ = std::sqrt(r2);
    allSurf_ = k.all;
    plane_ = k.plane;
    sphere_ = k.sphere;
    cylinder_ = k.cyl;
    // Without a fit the records of an earlier run stay in place, and zernikeValid_, cleared at the
    // start of the run, marks them as not current.
    if (k.zernTerms > 0) {
      zernike_ = k.zernike;
      zerngen_ = k.zerngen;
      seidel_ = k.seidel;
    }
    values_[kSphereRadius] = k.sphereRadius;
    values_[kConeAngle] = k.coneAngle;
    values_[kConeOriginX] = k.coneOrigin[0];
    values_[kConeOriginY] = k.coneOrigin[1];
    values_[kConeOriginZ] = k.coneOrigin[2];
    values_[kAvgHgt] = k.avgHgt;
    values_[kArea] = k.area;
    removedOrSubtracted_ = f != 0 || subtract != 0 ? 1 : 0;
    if (f != 0) {
      removedSurf_ = k.removed;
      removedPtr_ = &removedSurf_;
    }
  }
  // 20
  if (updateAttrCells) {
    if (clipMgr_) clipMgr_->setClipAttrCells();
    set_attribute(trimCntAttr_, trimCnt);
    set_attribute(trimModeAttr_, trimMode);
    set_attribute(spikesAttr_, spikes);
    if (spikes) set_attribute(spikeHtAttr_, spikeHt);
    set_attribute(fillAttr_, fill);
    if (fill == 1) set_attribute(dataFillMaxAttr_, fillMax);
    set_attribute(filterAttr_, filter);
    set_attribute(remSurfTypeAttr_, f);
    set_attribute(subtractAttr_, subtract);
    set_attribute(zernTermsAttr_, k.zernTerms);
    if (k.zernTerms > 0) {
      set_attribute(zernSampleAttr_, k.sample);
      // The flag is set with the attributes, not with the copied records, so a caller that asks
      // for the attributes must ask for the globals too, or the flag would vouch for older
      // records.
      zernikeValid_ = 1;
    }
    // Has a value when a sphere was removed in this pass; the cone angle below follows the same
    // rule, so an unused setting is not recorded.
    if (test_map_process_has_value(k.sphereAttr)) set_attribute(sphereRadiusAttr_, k.sphereAttr);
    if (test_map_process_has_value(k.coneAttr)) set_attribute(coneAngleAttr_, k.coneAttr);
    set_attribute(minAreaSizeAttr_, test_map_process_number_of(minAreaSizePC_));
  }
  // 21
  if (w) *w = fw;
  return 0;
}

rt::CharString* TestMapCell::autoRunScript() {
  if (!autoRunScriptPC_ || !autoRunScriptPC_->state()) return nullptr;
  // The flag spots a script that makes this same map process again: the inner run comes back here
  // while the outer script is still going.
  if (!scriptRunning_) {
    scriptRunning_ = 1;
    // A null answer means the script succeeded. Any text is handed to finishRun, which frees it.
    rt::CharString* answer = runScript(scriptFilePC_ ? scriptFilePC_->string() : "");
    scriptRunning_ = 0;
    return answer;
  }
  // The script made the map process again.
  if (keyOf(scriptRecursionPC_) == 0) {
    // Recursion key 0, which a missing cell also gives, forbids this: the inner run fails with the
    // recursion message. With another key the inner run ends normally and the script is not
    // started a second time.
    scriptRunning_ = 0;
    return rt::CharString::sprintf("%s", messageText(kMsgScriptRecursion));
  }
  return nullptr;
}

DataCell* TestMapCell::clear() {
  MatDC::clear();
  // The point curves of the probability and material-ratio records have buffers of their own,
  // which are freed here with the cell's data.
  dm_free_flt_pnt2_ary(&prob_.curve);
  dm_free_flt_pnt2_ary(&afc_.curve);
  return this;
}

DataCell* TestMapCell::reset(int32_t flags) {
  MatDC::reset(flags);
  // The clip and aperture managers hold settings outside the cell, so each is told to reset
  // itself.
  if (clipMgr_) clipMgr_->reset();
  if (autoApMgr_) autoApMgr_->perform(rt::sel<"reset">);
  clearAnalyses();
  return this;
}

// Filters at once and returns no window, the same way processFilm calls the shared preparation.
int32_t TestMapCell::preZernikeProcessFilm(datamat* m, char* message) { return preZernikeProcess(m, message, nullptr, 1); }
