// The test map's analyses on request (Zernike fit of the filtered source map, material ratio,
// height probability, cross-section areas, averaged spectra) and its files (the Zernike file and
// the per-region data files).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "analysis/texture/spectra/profile_spectrum.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/statistics/profile_roughness.h"
#include "cells/profiles/profile_result_cells.h"
#include "cells/test_map/test_map_cell.h"
#include "core/hooks.h"
#include "core/errors.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/numeric/sort.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/profile/line_slice.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/region_ops.h"
#include "files/data_file/data_file_header.h"
#include "files/zernike_file.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "units/no_value.h"
#include "runtime/char_string.h"
#include "core/system/timer.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/display/cursor.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "cells/message_codes.h"
#include "cells/cell_makers.h"

void set_attribute(ParamCell* cell, double v);

namespace {

constexpr int32_t kMsgNoZernikes = 851;

// True for whatever stat() finds, a directory included; a path that cannot be examined counts as
// absent.
bool file_exists(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0;
}

}  // namespace

// ---- Zernike

TestMapCell* TestMapCell::requestZernikeInfo() {
  // Nothing is done without a Zernike result cell, or while an abort is already flagged.
  if (!zernikeDC_ || userAbortFlag) return this;
  rt::Object* model = masterModel();
  // The user-abort check with the application as its context (it may find an Escape pending).
  if (tb_check_abort && tb_check_abort(model)) {
    if (model) model->perform(rt::sel<"errorNum:">, kMsgAborted);
    return this;
  }
  if (!dataValid() || dataStale()) {
    resetAttributes();
    // Without current data the whole cell is processed instead of the fit alone. The Zernike cell
    // is marked as needed beforehand, so the mark is in place while process() runs.
    zernikeDC_->dataNeeded(1);
    process();
    if (dataValid()) setTimeStamp(u_time_sec());
  } else if (!zernikeValid_ || zernike_.nterms != keyOf(zernTermsPC_) || zernike_.sample != keyOf(zernSamplePC_)) {
    // With current data the fit is repeated if it is invalid or if the selected terms or sampling
    // differ from those it was made with. A fit of 36 terms is therefore redone when 16 are
    // selected.
    calcZernikeInfo();
  }
  return this;
}

TestMapCell* TestMapCell::calcZernikeInfo() {
  // Cleared first: whatever stops the calculation below, saveZernikes() then refuses to write the
  // former fit.
  zernikeValid_ = 0;
  rt::Object* source = dataSource();
  if (!source) return this;
  // The source must bring its data up to date before its valid flag means anything.
  if (source->respondsTo(rt::sel<"requestData">)) source->perform(rt::sel<"requestData">);
  if (dataValidSelector() && source->respondsTo(dataValidSelector()) &&
      !source->perform(dataValidSelector()).integer())
    return this;
  const int32_t n = keyOf(zernTermsPC_);
  if (n <= 0) return this;
  const int32_t sample = std::max(1, keyOf(zernSamplePC_));
  char buffer[512] = "";
  datamat m{};
  // Put into the empty state before the filtering, so the release at the end is right even when
  // nothing was allocated.
  dm_init_data(&m);
  // The filtering and the fit take a while on a large map.
  Cursor::push(Cursor::waitCursor());
  // Fills m with the filtered map, or answers a message number with its text in buffer. From the
  // cursor push to its pop there is no return, which keeps the two paired.
  int32_t message = preZernikeProcess(&m, buffer, nullptr, 1);
  int err = 0;
  if (!message) {
    windowInfo w{};
    // The fit is confined to the window that holds data, not the full frame.
    err = mt_find_data_window(&m, nullptr, &w);
    if (!err) err = zernike_fit(&m, &w, -1, -1, sample, n, &zernike_, &zerngen_, &seidel_);
    if (!err) {
      // The lower 16 bits of the extent are the row count, so 480 rows give a last row of 479 and
      // row 0 changes places with row 479.
      const int lastRow = static_cast<int>(worldCoordExtent() & 0xFFFF) - 1;
      // The three records describe one fit and must be flipped together, or the file and the
      // displayed numbers would disagree on the direction of y.
      zernike_info_flip_y(&zernike_, lastRow);
      zerngen_info_flip_y(&zerngen_, lastRow);
      seidel_info_flip_y(&seidel_);
      // The attributes record the settings the fit was really made with, so they are set after
      // success and take the sampling as raised to at least 1.
      set_attribute(zernTermsAttr_, n);
      set_attribute(zernSampleAttr_, sample);
      zernikeValid_ = 1;
    }
  }
  Cursor::pop();
  // A message from the filtering takes precedence; a library error is first turned into a message
  // number so that both are reported in one way.
  if (!message && err) message = errorNumToMessage(err);
  if (message) reportMessage(message, buffer);
  dm_free_data(&m);
  return this;
}

TestMapCell* TestMapCell::saveZernikes() {
  rt::Object* model = masterModel();
  if (!model) return this;
  if (!zernikeValid_) {
    model->perform(rt::sel<"errorNum:">, kMsgNoZernikes);
    return this;
  }
  rt::Object* files = model->respondsTo(rt::sel<"fileManager">) ? model->perform(rt::sel<"fileManager">).obj() : nullptr;
  if (!files) return this;
  files->perform(rt::sel<"setup">);
  files->perform(rt::sel<"confirmOverwrite:">, int32_t{1});
  files->perform(rt::sel<"notify:">, int32_t{1});
  files->perform(rt::sel<"verbose:">, int32_t{1});
  // Null when no file has been saved yet.
  rt::Object* last = getLastZernikesFilePath();
  // The file manager gets this cell and the selector saveZernikesTo:, through which the writing is
  // done once a path is known.
  files->perform(rt::sel<"save:for:using:dfltName:dirs:">, int32_t{4}, this, rt::Sel(rt::sel<"saveZernikesTo:">), last,
                 int32_t{1});
  return this;
}

rt::CharString* TestMapCell::saveZernikesTo(const char* path) {
  // Tested again because this operation is called by selector, apart from saveZernikes(). The
  // answer is null for success and otherwise a new string with the reason.
  if (!zernikeValid_) return rt::CharString::sprintf("%s", messageText(kMsgNoZernikes));
  swinfo sw{};
  sw.type = 1;
  std::snprintf(sw.date, sizeof sw.date, "%s", "Fri Jul 08 09:21:41 2011");
  // An empty branch means the program version has not been read yet.
  if (!programVersion.branch) readProgramVersion();
  sw.vers.maj = programVersion.major;
  sw.vers.min = programVersion.minor;
  sw.vers.bug = programVersion.bug;
  if (int err = df_write_zfr_file(path, dfattrPtr(), &zerngen_, &sw, &map_.window))
    return rt::CharString::sprintf("%s", errorNumToText(err));
  // Remembered after a successful write, so a failed path is not offered next time.
  setLastZernikesFilePathSTR(path);
  return nullptr;
}

TestMapCell* TestMapCell::setLastZernikesFilePathSTR(const char* path) {
  if (!path) return this;
  if (!lastZernikesFilePath_)
    lastZernikesFilePath_ = rt::CharString::sprintf("%s", path);
  else
    lastZernikesFilePath_->assignSTR(path);
  // The string object is created once and then reassigned; a null path leaves the remembered one
  // in place.
  return this;
}

rt::CharString* TestMapCell::getLastZernikesFilePath() {
  // An empty string counts as no path.
  return lastZernikesFilePath_ && *lastZernikesFilePath_->str() ? lastZernikesFilePath_ : nullptr;
}

// ---- material ratio and probability

TestMapCell* TestMapCell::requestAfcInfo() {
  if (!afcValid_) calcAfcInfo();
  return this;
}

TestMapCell* TestMapCell::calcAfcInfo() {
  // The flag stays 0 on every failure, so the next request calculates again.
  afcValid_ = 0;
  // Brings the map and its peak, valley and mean up to date, which the lines below read from pv_.
  requestData();
  if (!dataValid()) return this;
  int err = dm_resize_flt_pnt2_ary(&afc_.curve, kAfcPoints, 1);
  if (!err) {
    afc_.npoints = kAfcPoints;
    afc_.ref_level = pv_.mean;
    afc_.peak_level = pv_.peak;
    err = calc_afc_info(&map_, pv_.peak, pv_.valley, &afc_);
    // The bottom surface's curve keeps reference 0 and its heights unshifted.
    if (!err) afc_.ref_mode = 0;
    if (!err && tpDC_) {
      SelPC* reference = static_cast<TpDC*>(tpDC_)->TpReferencePC();
      afc_.ref_mode = reference ? reference->selectionKey() : 0;
      if (afc_.ref_mode == 3) {
        // Reference 3 lifts the curve by the distance from mean to peak: with a peak of 900 and a
        // mean of 400, a height of 100 becomes 600. The curve has just been recalculated, so the
        // lift is applied once; repeating it on a finished curve would add it again.
        const float raise = static_cast<float>(pv_.peak - pv_.mean);
        for (int32_t i = 0; i < afc_.npoints && i < afc_.curve.count; ++i) afc_.curve.items[i].y += raise;
      }
    }
  }
  // Too little data leaves the curve invalid without a message; other errors are reported.
  if (!err)
    afcValid_ = 1;
  else if (err != ERR_CANT_CALCULATE && err != ERR_NOT_ENOUGH_DATA)
    reportLibraryError(err);
  return this;
}

TestMapCell* TestMapCell::requestProbInfo() {
  if (!probValid_) calcProbInfo();
  return this;
}

TestMapCell* TestMapCell::calcProbInfo() {
  probValid_ = 0;
  // The map is tested here but not requested, unlike in calcAfcInfo().
  if (!dataValid()) return this;
  // The range used when there is no valid plot cell to ask for its inspection limits.
  probLowSigma_ = -3.5f;
  probHighSigma_ = 3.5f;
  if (matProbPlotDC_ && matProbPlotDC_->dataValid() && matProbPlotDC_->respondsTo(rt::sel<"GetInspXVal:point2:">)) {
    // The plot cell answers in doubles.
    double lo = -3.5, hi = 3.5;
    // The plot cell writes through the two addresses. They start at the defaults, so a limit it
    // does not write keeps its default.
    matProbPlotDC_->perform(rt::sel<"GetInspXVal:point2:">, rt::Value::record(&lo, 0), rt::Value::record(&hi, 0));
    probLowSigma_ = static_cast<float>(lo);
    probHighSigma_ = static_cast<float>(hi);
  }
  // The probability fit reads the material ratio curve, so that must be calculated first.
  requestAfcInfo();
  const int err = calc_prob_info(&afc_.curve, &prob_, probLowSigma_, probHighSigma_);
  if (err) {
    reportLibraryError(err);
    return this;
  }
  probValid_ = 1;
  rt::Object* companion = matProbPlotDC_ && matProbPlotDC_->respondsTo(rt::sel<"objectUpdate">)
                              ? matProbPlotDC_->perform(rt::sel<"objectUpdate">).obj()
                              : nullptr;
  // The fitted lines are sent to the plot when its companion cell is stale; otherwise the plot
  // keeps the lines it has.
  if (companion && companion->isKindOf(DataCell::staticClass()) && static_cast<DataCell*>(companion)->dataStale() == 1) {
    matProbPlotDC_->dataStale(1);
    for (auto [op, v] : {std::pair{rt::Sel(rt::sel<"offset1:">), prob_.offset1},
                         std::pair{rt::Sel(rt::sel<"slope1:">), prob_.slope1},
                         std::pair{rt::Sel(rt::sel<"offset2:">), prob_.offset2},
                         std::pair{rt::Sel(rt::sel<"slope2:">), prob_.slope2}})
      if (matProbPlotDC_->respondsTo(op)) matProbPlotDC_->perform(op, v);
  }
  return this;
}

TestMapCell* TestMapCell::probInfoInvalidate() {
  // The numbers stay in place, but the next requestProbInfo() calculates them again.
  probValid_ = 0;
  return this;
}

// ---- cross-section areas

TestMapCell* TestMapCell::requestCsaX() {
  if (!csaValid_[0]) calcCsaX();
  return this;
}
TestMapCell* TestMapCell::requestCsaY() {
  if (!csaValid_[1]) calcCsaY();
  return this;
}
TestMapCell* TestMapCell::calcCsaX() {
  calcCsa(0);
  return this;
}
TestMapCell* TestMapCell::calcCsaY() {
  calcCsa(1);
  return this;
}

// Axis 0: one point per row; 1: one per column.
int32_t TestMapCell::calcCsa(int axis) {
  // Both axes share this height, so starting either one clears it.
  csaRefHeight_ = kNoValue;
  csaValid_[axis] = 0;
  flt_pnt2_ary& out = csa_[axis];
  if (!dataValid()) {
    // The points are released as well, so no curve of an earlier map remains.
    dm_free_flt_pnt2_ary(&out);
    return 0;
  }
  const double r = lateralRes();
  rt::Object* model = masterModel();
  if (r == 0) {
    // Shown without stopping the rest of the update.
    if (model) model->perform(rt::sel<"errorNum:">, kMsgLateralCalibration);
    return kMsgLateralCalibration;
  }
  const datamat* m = &map_;
  const windowInfo w = m->window;
  // Points count the sections and along is the length of one. A window of 640 by 480 gives 480
  // sections of 640 pixels on axis 0 and 640 sections of 480 pixels on axis 1.
  const int points = axis == 0 ? w.height : w.width;
  const int along = axis == 0 ? w.width : w.height;
  SliceOwner held;  // freed on every way out
  slice& profile = held.a;
  int err = dm_resize_flt_pnt2_ary(&out, points, 1);
  if (!err) err = dm_resize_slice(&profile, along, 1);
  // The area comes as height counts times pixels; the unit factor converts the height and r the
  // width.
  const double scale = unitFactor(heightCvtr_, 102, 15) * r;
  double level = kNoValue;
  if (!err) {
    peakvalInfo pv{};
    const double p = csaRefPercPC_ ? csaRefPercPC_->number() : kNoValue;
    if (is_no_value(p) || keyOf(csaRefTypePC_) >= 1) {
      err = pv_peakval(m, &w, &pv);
      // The level is a share of the height range: with a valley of -200, a range of 1000 and 25
      // percent it is 50. Without a percentage it is the valley itself.
      if (!err) level = is_no_value(p) ? pv.valley : pv.valley + pv.pv * p / 100.0;
    } else {
      // The level below which p percent of the valid heights lie: points without data take no
      // part, so a map with holes is not pulled towards its highest heights.
      std::vector<int32_t> values;
      values.reserve(static_cast<size_t>(w.width) * static_cast<size_t>(w.height));
      for (int32_t i = 0; i < static_cast<int32_t>(w.width) * w.height; ++i)
        if (dm_valid(m->matrix[i])) values.push_back(m->matrix[i]);
      if (values.empty()) {
        err = ERR_ALL_BAD_DATA;
      } else {
        u_sort_int(values.data(), static_cast<int32_t>(values.size()));
        const size_t n = values.size();
        // With 8 sorted heights and 25 percent the index is 2, which leaves two heights before it.
        // At 100 percent the index would be 8, so it is held to the last one, 7.
        const size_t idx = std::min(n - 1, static_cast<size_t>(std::floor(static_cast<double>(n) * p / 100.0)));
        level = values[idx];
      }
    }
  }
  if (err) {
    reportLibraryError(err);
    return 0;
  }
  // Rounds to the nearest count with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
  const int32_t ref = static_cast<int32_t>(std::floor(level + 0.5));
  bool any = false;
  out.count = points;
  for (int i = 0; i < points; ++i) {
    int first = -1, last = -1;
    if (axis == 0)
      mt_line_slice(m, w.x, w.y + i, w.x + w.width - 1, w.y + i, &profile, &first, &last);
    else
      mt_line_slice(m, w.x + i, w.y, w.x + i, w.y + w.height - 1, &profile, &first, &last);
    crossSectionInfo area{};
    const int e = sm_cross_section_area(&profile, ref, &area);
    // The point keeps its place even when it has no area, so the index still equals the row or
    // column offset in the window.
    flt_pnt2& pt = out.items[i];
    pt.x = static_cast<float>(i);
    if (e || area.above < 2.220446049250313e-16) {
      // FLT_MAX marks a section without a usable area, either because the calculation failed or
      // because nothing lies above the level.
      pt.y = FLT_MAX;
    } else {
      pt.y = static_cast<float>(area.above * scale);
      any = true;
    }
  }
  // One usable section is enough to make the curve valid. The stored height is the level before
  // rounding.
  if (any) {
    csaValid_[axis] = 1;
    csaRefHeight_ = level;
    set_attribute(csaRefTypeAttr_, keyOf(csaRefTypePC_));
  }
  return 0;
}

// ---- averaged spectra

TestMapCell* TestMapCell::requestAvgXPsd() {
  if (!psdValid_[0]) calcAvgXPsd();
  return this;
}
TestMapCell* TestMapCell::requestAvgYPsd() {
  if (!psdValid_[1]) calcAvgYPsd();
  return this;
}
TestMapCell* TestMapCell::calcAvgXPsd() {
  calcAvgPsd(0);
  return this;
}
TestMapCell* TestMapCell::calcAvgYPsd() {
  calcAvgPsd(1);
  return this;
}

int32_t TestMapCell::calcAvgPsd(int axis) {
  // Each axis has its own flag, so recalculating one leaves the other's spectrum valid.
  psdValid_[axis] = 0;
  if (!dataValid()) return 0;
  rt::Object* cvtr = model_height_converter();
  const double scale = unitFactor(cvtr, 102, 11);
  const double r = lateralRes();
  // The pixel size is in metres and goes in as micrometres: 2e-6 m becomes 2.
  int err = axis == 0 ? mt_avg_x_psd(&map_, r * 1000000.0, scale, &psd_[axis].curve)
                      : mt_avg_y_psd(&map_, r * 1000000.0, scale, &psd_[axis].curve);
  if (err) {
    reportLibraryError(err);
    return 0;
  }
  // Kept beside the curve so that a reader can tell which height factor it was made with.
  psd_[axis].scale = scale;
  psdValid_[axis] = 1;
  return 0;
}

rt::Object* TestMapCell::model_height_converter() {
  rt::Object* model = masterModel();
  return model && model->respondsTo(rt::sel<"heightUnitsConverter">)
             ? model->perform(rt::sel<"heightUnitsConverter">).obj()
             : nullptr;
}

// ---- per-region data files

rt::CharString* TestMapCell::saveEachData() {
  // Answers null when all went well, otherwise a string with one failure per line. A file that
  // fails to save does not stop the ones after it.
  datamat* m = datamatPtr();
  shortmat regions{};
  // The records start out empty so that the releases at the end suit every path, including one
  // where nothing was allocated.
  dm_init_short(&regions);
  regionList list{};
  datamat work{};
  dm_init_data(&work);
  std::string failures;
  int err = 0;
  rt::Object* model = masterModel();
  dfAttr* attr = model && model->respondsTo(rt::sel<"dfattrPtr">)
                     ? static_cast<dfAttr*>(model->perform(rt::sel<"dfattrPtr">).ptr())
                     : nullptr;
  // Every file that fails is reported; an existing file is written over only when the user agrees.
  auto save = [&](int index, datamat* map) {
    char name[32];
    // The name has no directory, so the files go to the current one: area0.dat for the whole map,
    // then area1.dat, area2.dat and so on for the regions.
    std::snprintf(name, sizeof name, "%s%d%s", "area", index, ".dat");
    if (file_exists(name)) {
      const std::string question = std::string(name) + " already exists.\nDo you want to replace it?";
      if (!Dialog::decideSTR(nullptr, question.c_str())) {
        // A refused overwrite is listed among the failures, so the caller learns that the file is
        // not the new one.
        failures += std::string(failures.empty() ? "" : "\n") + name + " already exists. ";
        return;
      }
    }
    // A returned string means failure; it belongs to this code and is released once its text has
    // been copied.
    if (rt::CharString* text = saveDataToRecords(name, attr, nullptr, map, 0)) {
      failures += std::string(failures.empty() ? "" : "\n") + text->str();
      text->free();
    }
  };
  if (!m || !m->matrix) {
    err = ERR_ALL_BAD_DATA;
  } else {
    // The region map needs the same window as the height map, since it holds a region number for
    // each of its pixels.
    err = dm_resize_short(&regions, &m->window, 1);
    if (!err) err = cn_find_regions_min7(m, 1, &list, &regions);
  }
  if (!err) {
    save(0, m);
    for (int32_t k = 0; k < list.count; ++k) {
      const regionInfo& ri = list.items[k];
      // The limits include both ends, hence the plus one: xmin 10 and xmax 19 make a width of 10.
      const windowInfo box{ri.xmin, ri.ymin, static_cast<int16_t>(ri.xmax - ri.xmin + 1),
                           static_cast<int16_t>(ri.ymax - ri.ymin + 1)};
      if ((err = dm_resize_data(&work, &box, 1))) break;
      // The box may also cover pixels of other regions. The copy brings over just the pixels of
      // this region, so the rest must be blanked first, or work would still hold data of the
      // region before.
      mt_fill(&work, kNoData);
      if ((err = mt_copy_region_data(m, &box, &regions, static_cast<int16_t>(ri.region), 2, &work))) break;
      save(k + 1, &work);
    }
  }
  // An error inside the loop breaks out to this point, so the three records are released there
  // too.
  dm_free_data(&work);
  dm_free_short(&regions);
  region_list_empty(&list);
  if (err) {
    if (!failures.empty()) failures += "\n";
    // Added after the failures of single files, so earlier ones are not lost when the loop stops.
    failures += errorNumToText(err);
  }
  // The text goes through "%s" because a percent sign in it would otherwise be read as a format.
  return failures.empty() ? nullptr : rt::CharString::sprintf("%s", failures.c_str());
}
