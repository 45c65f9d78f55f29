// The whole-slider analysis: crop, mask, find the regions, trim, level on the air-bearing surface,
// then the trailing-edge, taper and hogout results, the attributes and the focus error.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "analysis/slider/lopoff.h"
#include "analysis/slider/rail_rows.h"
#include "analysis/slider/slider_regions.h"
#include "analysis/kernels/work_map.h"
#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/slider/slider_all_cell.h"
#include "core/errors.h"
#include "core/fit/outlier_clip.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_trim.h"
#include "core/map/spike_removal.h"
#include "core/record_alloc.h"
#include "core/region/hole_fill.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/region/region_ops.h"
#include "core/window.h"
#include "files/data_file/data_file_header.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "cells/slider/slider_cell_params.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"

namespace {
// Type key for a slider without a region finder: levelAndFind stops before the finders, so the map
// stays unlevelled and holds no regions.
constexpr int32_t kTypeNone = 14;
constexpr int16_t kFreeId = -32768;

// Messages of the analysis.
constexpr int32_t kMsgEmptyMask = 364, kMsgMaskMissesData = 838;

// Finder failures that only leave the slider without regions: the map, its peak and valley and the
// attributes are still produced.
bool soft_finder_error(int err) {
  // The range test relies on the order of the error codes: a code numbered between these two ends
  // becomes a soft error as well.
  return (err >= ERR_RW_CANT_FIND_RAILS && err <= ERR_RW_INVALID_HOGOUT_WIDTH) || err == ERR_RW_INVALID_TAPER_LOC ||
         err == ERR_RW_TOO_FEW_EDGES || err == ERR_RW_TOO_MANY_EDGES;
}



// W := the map's values where the region map matches one of the ids (all bits), no data elsewhere.
int select_regions(const datamat* map, const shortmat* regions, std::initializer_list<int16_t> ids, datamat* w) {
  // The work map takes the window of the source map, so a point has the same coordinates in both.
  // It is then blanked, because the copy below writes only where a region matches and old points
  // of a reused work map would otherwise survive.
  if (int err = dm_resize_data(w, &map->window, 1)) return err;
  mt_fill(w, kNoData);
  return mt_copy_regions_data(map, regions, ids.begin(), int(ids.size()), kAllBits, w);
}
}  // namespace

// State of one run, made on the stack in process. Settings are read into it once, so all steps
// work with the same values; what other cells read afterwards has to be stored in members of the
// cell.
struct MHSliderAllDC::Run {
  rt::Object* model = nullptr;
  // Two ways to report a failure: message is a code for the user, err a library error number. If
  // both are set, the message wins.
  int32_t message = 0;
  int err = 0;
  double res = 0, pixel = 0;
  uint32_t extent = 0;
  const dfAttr* attr = nullptr;
  const datamat* source = nullptr;
  // settings
  int32_t type = 0, align = 0, sideMode = 0, sideTrim = 0, twistMode = 0, show = 0, tpcCut = 3, taperMode = 1,
          taperCut = 3, teLoc = 1, teFit = 3, tedLoc = 1, tedFit = 3, pole = 0, spikes = 0, deskew = 0,
          hogoutTrim = 0, aabTrim = 3, fitSurface = 0, proxFilter = 0, overlap = 0, omegaMode = 0;
  // Lengths and height offsets are kept here in metres, as the parameters give them; the pixel and
  // count forms below are derived from them.
  double clip = 0, lopoffPct = 10, leadPct = 75, minAbs = 0, spikeHt = 3, stepScalar = 1, stepOffset = 0,
         omega = 0, poleCut = 0, hogoutW = 0, proxLen = 0, railW = 0, taperLoc = 0, tedStart = 0, tedEnd = 0,
         sliderW = 0;
  // Lengths in whole pixels, filled by levelAndFind. A polePx or hogoutPx of 0 switches off the
  // trailing-edge or hogout measurement.
  int32_t polePx = 0, hogoutPx = 0, proxPx = 0, railPx = 0, taperPx = 0, tedStartPx = 0, tedEndPx = 0;
  double stepCounts = 0;
  // Stays at no data unless the cutoff mode is on, which is how the finders that take it are told
  // that there is no cutoff.
  int32_t omegaCounts = kNoData;
  int32_t pads = 0, padFit = 2, padLoc = 0, absRef = 0, remTE = 0, padTrim = 0, absPadTrim = 0;
  int32_t lowerCut = 0, upperCut = 0;
  bool three = false;
  bool regionsFound = false;
  // Set once kept holds the levelled map with its pads; step 23 restores the map only then.
  bool keptCopy = false;
  windowInfo teWindow{};
  bool teFound = false;
  SliderWorkMap W, intensity, P, kept;

  // Applies the step correction to a height in counts: with scalar 0.5 and an offset of 20 counts,
  // a mean of 1000 becomes 520.
  double scaled(double mean) const { return mean * stepScalar + stepCounts; }
};

// Drops the validity of the earlier run first, then analyses. An early exit anywhere in analyse
// therefore leaves the cell invalid instead of showing old data as current.
DataCell* MHSliderAllDC::process() {
  // (1)
  setDataValid(0);
  regionMapValid_ = planeValid_ = lopValid_ = padValid_ = taperValid_ = hogoutValid_ = 0;
  angle_ = kNoValue;
  focusError_ = kNoValue;
  regionMapErr_ = 0;
  Run r;
  r.model = masterModel();
  // The return value is not needed here, since the outcome is in r.err and r.message. With both at
  // zero an early exit is silent.
  analyse(r);
  // (27) Messages and library errors reach the user and stop the sequence that asked.
  if (r.err && !r.message) r.message = errorNumToMessage(r.err);
  if (r.message) report_message(r.model, r.message);
  return this;
}

// Runs the steps in order and returns early when one cannot go on. Returning 0 does not mean
// success: a missing source, invalid source data or an unknown lateral resolution also end with 0,
// without a message and without valid data.
int MHSliderAllDC::analyse(Run& r) {
  // (2)
  rt::Object* source = dataSource();
  if (!source) return 0;
  // The request goes out before the validity test, so a source that computes on demand has the
  // chance to bring its data up to date first.
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  if (!dataValidSelector() || !source->respondsTo(dataValidSelector()) ||
      source->perform(dataValidSelector()).integer() == 0)
    return 0;
  // (3)
  r.attr = dfattrPtr();
  clearResults();
  // (4)
  r.res = model_lateral_res(r.model);
  // The resolution divides each length in the pixel conversion of levelAndFind, so zero must not
  // get past this point.
  if (r.res == 0) return 0;
  // The pixel size in height counts turns fitted slopes, in counts per pixel, into true angles.
  // With a pixel worth 1000 counts, a slope of 10 gives atan2(10, 1000), about 0.01 rad.
  r.pixel = convert_units(height_, r.res, kMetres, kCounts);
  // Width and height of the camera field packed in one word: width in the upper 16 bits, height in
  // the lower 16.
  r.extent = worldCoordExtent();
  // (5)
  r.omegaMode = slider_state(param("P_OMEGA2_CUTOFF_Mode"));
  r.omega = slider_number(param("P_OMEGA2_CUTOFF"));
  r.clip = slider_number(param("P_CLIP_CUTOFF"));
  r.twistMode = slider_key(param("P_FOUR_PT_TWIST_MODE"));
  r.railW = slider_number(param("P_RAIL_WIDTH"));
  r.hogoutW = slider_number(param("P_HOGOUT_WIDTH"));
  r.proxLen = slider_number(param("P_PROX_LEN"));
  r.lopoffPct = slider_number(param("P_LOPOFF_PERCENT"));
  r.leadPct = slider_number(param("P_TAPER_PERCENT"));
  r.minAbs = slider_number(param("P_MIN_ABS_AREA"));
  r.teLoc = slider_key(param("P_TRAIL_EDGE_LOC"));
  r.teFit = slider_key(param("P_TRAILING_EDGE_FIT"));
  r.tedLoc = slider_key(param("P_TED_LOC"));
  r.tedFit = slider_key(param("P_TED_FIT"));
  r.tedStart = slider_number(param("P_TED_START"));
  r.tedEnd = slider_number(param("P_TED_END"));
  r.poleCut = slider_number(param("P_POLE_TIP_CUT"));
  r.spikes = slider_state(param("P_SPIKES"));
  r.pole = slider_key(param("P_MR_POLE"));
  r.sideMode = slider_key(param("P_SIDE_RAIL_TRIM_Mode"));
  r.sideTrim = int32_t(slider_number(param("P_SIDE_RAIL_TRIM")));
  r.show = slider_state(param("P_SHOW_FOUR_PT_TWIST"));
  // The type, alignment and TPC cut are also kept in members, so that the accessors answer with
  // the values this run used.
  r.type = sliderType_ = slider_key(param("P_SLIDER_TYPE"));
  r.align = alignType_ = slider_key(param("P_ALIGNMENT_TYPE"));
  r.sliderW = slider_number(param("P_SLIDER_WIDTH"));
  r.spikeHt = slider_number(param("P_SPIKE_HT"));
  r.stepScalar = slider_number(param("P_STEP_SCALAR"));
  r.stepOffset = slider_number(param("P_STEP_OFFSET"));
  r.taperCut = slider_key(param("P_TAPER_CUT_THICKNESS"));
  r.taperLoc = slider_number(param("P_TAPER_LOCATION"));
  r.taperMode = slider_key(param("P_TAPER_MODE"));
  r.tpcCut = tpcCut_ = slider_key(param("P_TPC_CUT_THICKNESS"));
  r.proxFilter = slider_key(param("P_PROX_FILTER"));
  r.overlap = slider_state(param("P_PROX_OVERLAP"));
  r.deskew = slider_state(param("P_DESKEW_DATA"));
  r.hogoutTrim = int32_t(slider_number(param("P_HOGOUT_TRIM")));
  r.aabTrim = int32_t(slider_number(param("P_AAB1_TRIM")));
  r.fitSurface = slider_key(param("P_2_3_FIT_SURFACE"));
  r.pads = slider_state(param("P_PADS"));
  // With pads off, both settings stay 0, so neither the second levelling nor the blanking of
  // trailing-edge rows can run.
  if (r.pads) {
    r.absRef = slider_key(param("P_ABS_REFERENCE"));
    r.remTE = slider_state(param("P_REM_TE_PAD"));
  }
  r.padFit = slider_key(param("P_PAD_FIT"));
  r.padLoc = slider_key(param("P_LOCATION"));
  r.padTrim = int32_t(slider_number(param("P_PAD_TRIM")));
  r.absPadTrim = int32_t(slider_number(param("P_ABS_PAD_TRIM")));
  rt::Object* modelHeight = model_converter(r.model, rt::sel<"heightUnitsConverter">);
  // Converted once to counts, because scaled() adds it to means that are in counts.
  r.stepCounts = convert_units(modelHeight, r.stepOffset, kMetres, kCounts);
  if (r.omegaMode) r.omegaCounts = int32_t(convert_units(modelHeight, r.omega, kMetres, kCounts));
  r.lowerCut = int32_t(convert_units(modelHeight, slider_number(param("P_PAD_CUTOFF")), kMetres, kCounts));
  r.upperCut = int32_t(convert_units(modelHeight, slider_number(param("P_UPPAD_CUTOFF")), kMetres, kCounts));
  // (6)
  r.source = static_cast<const datamat*>(source->perform(dataSelector()).ptr());
  if (!r.source || !r.source->matrix) return 0;
  // (7)
  if (r.pole != 0) {
    rt::Object* cell = r.model && r.model->respondsTo(rt::sel<"intensDataCell">)
                           ? r.model->perform(rt::sel<"intensDataCell">).obj()
                           : nullptr;
    if (!cell) return r.message = kMsgNoIntensity;
    if (!r.model->respondsTo(rt::sel<"removeFringes">) || r.model->perform(rt::sel<"removeFringes">).integer() == 0)
      return r.message = kMsgFringesNotRemoved;
    const auto* im = cell->respondsTo(rt::sel<"datamatPtr">)
                         ? static_cast<const datamat*>(cell->perform(rt::sel<"datamatPtr">).ptr())
                         : nullptr;
    // The intensity map gets the window of the heights, with no data where the two do not overlap.
    // Later steps can then use one pair of coordinates for both maps.
    if ((r.err = dm_resize_data(&r.intensity.m, &r.source->window, 1)) != 0) return r.err;
    mt_fill(&r.intensity.m, kNoData);
    if (im && im->matrix) mt_copy_overlap(im, &r.intensity.m);
    // The intensity keeps no value where the heights have none.
    if ((r.err = mt_invalidate_where_invalid(&r.intensity.m, r.source)) != 0) return r.err;
  }
  // (8)
  windowInfo dw{};
  if ((r.err = mt_find_data_window(r.source, nullptr, &dw)) != 0) return r.err;
  // Crops the cell's own map to the window that holds data and copies the source into it. All
  // later steps change this copy; the source map is only read.
  if ((r.err = sizeTo(dw.x, dw.y, dw.width, dw.height)) != 0) return r.err;
  if ((r.err = mt_extract(r.source, &map_)) != 0) return r.err;
  // (9)
  rt::Object* editor = r.model && r.model->respondsTo(rt::sel<"maskEditor">)
                           ? r.model->perform(rt::sel<"maskEditor">).obj()
                           : nullptr;
  // A missing editor ends the run, while an editor without a default mask merely means that
  // nothing is masked.
  if (!editor) return r.message = kMsgNoMaskEditor;
  int32_t maskMessage = 0;
  const mask* mk = editor->respondsTo(rt::sel<"defaultMask">)
                       ? static_cast<const mask*>(editor->perform(rt::sel<"defaultMask">).ptr())
                       : nullptr;
  if (mk && mk->matrix) {
    uint8_t empty = 0, full = 0;
    dataExtent ext{};
    mt_mask_status(mk, &ext, &empty, &full, nullptr);
    windowInfo common{};
    if (empty) {
      // Mask problems go to a local and not to r.message, because a message set now would end the
      // run after levelAndFind. The map is analysed unmasked, and the user is told at the end.
      maskMessage = kMsgEmptyMask;
    } else if (full) {
      // A full mask removes no points, so shrinking the map to its data is all that is left to do.
      if ((r.err = mt_shrink_to_data(&map_)) != 0) return r.err;
    } else if (wn_intersect(&mk->window, &map_.window, &common) != 0) {
      maskMessage = kMsgMaskMissesData;
    } else {
      r.err = mt_apply_mask(mk, &map_, 1);
      if (r.err == ERR_EMPTY_MASK || r.err == ERR_IMPROPER_MASK) {
        // These two errors become messages and r.err is cleared, so the analysis continues; other
        // errors of the mask step end it.
        maskMessage = r.err == ERR_EMPTY_MASK ? kMsgEmptyMask : kMsgMaskMissesData;
        r.err = 0;
      } else if (r.err) {
        return r.err;
      }
    }
  }
  // (10) - (23)
  if ((r.err = levelAndFind(r)) != 0 || r.message) return r.err;
  // (24)
  if ((r.err = pv_peakval(&map_, &map_.window, peakvalInfoPtr())) != 0) return r.err;
  // Has to follow levelAndFind, which may change the taper mode: the attribute then records the
  // mode that was used, not the one that was asked for.
  recordAttributes(r);
  // Reached without regions too, so a valid map does not imply a valid region map. Readers of
  // regions must test regionMapValid_.
  setDataValid(1);
  // (25) Without a region finder (type "None") there is no plane of this map: the region map, the
  // plane fit and the focus error stay invalid rather than showing the fit of an earlier slider.
  if (regionMapErr_ == 0 && r.regionsFound) {
    regionMapValid_ = 1;
    // Converts the plane from row coordinates to an upward y axis. For a field 480 rows high the
    // last row, 479, is passed. It is done in place, so it must happen once per fit and before the
    // offset is read below.
    surf_info_flip_y(&plane_, int(r.extent & 0xFFFF) - 1);
    planeValid_ = 1;
    refPiston_ = plane_.offset;
    // These three flags say that the measurement was switched on for a slider with regions. A
    // single field can still be kNoValue where its measurement failed.
    if (r.polePx > 0) lopValid_ = 1;
    if (r.taperMode != 0) taperValid_ = 1;
    if (r.hogoutPx > 0) hogoutValid_ = 1;
    rt::Object* scan = r.model && r.model->respondsTo(rt::sel<"scanLengthAC">)
                           ? r.model->perform(rt::sel<"scanLengthAC">).obj()
                           : nullptr;
    if (scan && scan->respondsTo(rt::sel<"dataValid">) && scan->perform(rt::sel<"dataValid">).integer() != 0) {
      const double length = scan->perform(rt::sel<"numberInUnits:">, kMicrons).dbl();
      // Half the scan length less the height of the fitted plane, both in microns: a 20 micron
      // scan with the plane at 3 gives 10 - 3 = 7.
      focusError_ = length / 2 - convert_units(modelHeight, plane_.offset, kCounts, kMicrons);
    }
  }
  // (26)
  setDataStale(0);
  r.message = maskMessage;
  return 0;
}

// Finds the regions, then trims, levels and measures. A return of 0 with regionsFound still false
// means that the slider has no regions and map_ was left unlevelled.
int MHSliderAllDC::levelAndFind(Run& r) {
  // (10)
  if ((r.err = dm_resize_short(&regions_, &map_.window, 1)) != 0) return r.err;
  // (11)
  auto px = [&](double length) { return int32_t(std::floor(length / r.res + 0.5)); };
  // px rounds to the nearest pixel, halves upwards: 25 microns at 2 microns per pixel is 12.5 and
  // becomes 13. A length below half a pixel becomes 0, which switches off the step that depends on
  // it.
  r.polePx = px(r.poleCut);
  r.hogoutPx = px(r.hogoutW);
  r.proxPx = proxLen_ = px(r.proxLen);
  r.railPx = px(r.railW);
  r.taperPx = px(r.taperLoc);
  r.tedStartPx = px(r.tedStart);
  r.tedEndPx = px(r.tedEnd);
  r.three = slider_three_rail(r.type);
  // Leaves only after the region map has been sized and proxLen_ set, so both belong to this map
  // even without a finder.
  if (r.type == kTypeNone) return 0;
  // (12)
  const int acqMode = r.attr ? r.attr->acq_type : 0;
  if (r.type == 3 || r.type == 8 || r.type == 12 || r.type == 13) {
    const bool aab = r.type == 3 || r.type == 12;
    const bool wide = r.type == 12;
    // Types 3 and 12 have no proximity settings: length and overlap go in as zero, and the filter
    // is 0 for type 3 and 1 for type 12. Types 8 and 13 pass the user's values.
    r.err = rw_aab_prox_regions(&map_, &regions_, r.polePx, r.taperCut, r.taperMode, r.taperPx, aab ? 0 : r.proxPx,
                                r.type, r.hogoutPx, &angle_, wide, wide ? 1 : (aab ? 0 : r.proxFilter), acqMode,
                                aab ? false : r.overlap != 0, r.aabTrim, r.minAbs, r.omegaCounts);
  } else if (r.type == 4) {
    r.err = rw_aab2_regions(&map_, &regions_, r.polePx, r.hogoutPx, r.omegaCounts, &angle_);
  } else if (r.type == 6 || r.type == 9) {
    r.err = rw_two_rail_regions(&map_, &regions_, &map_.window, r.polePx, r.taperCut, r.type, r.align, r.taperMode,
                                r.taperPx, r.hogoutPx, r.twistMode, r.show, &angle_, r.fitSurface);
  } else if (r.type == 7 || r.type == 10 || r.type == 11 || r.type == 15) {
    // Type 11 is searched without a hogout, in line with measure, which skips the hogout for it.
    // Only type 15 hands over a rail width.
    r.err = rw_three_rail_regions(&map_, &regions_, &map_.window, r.polePx, r.taperCut, r.type, r.align, r.taperMode,
                                  r.taperPx, r.type == 11 ? 0 : r.hogoutPx, r.twistMode, r.show, &angle_,
                                  r.type == 15 ? r.railPx : 0, r.fitSurface);
  } else {
    // Two rails, three rails, TPC and any unknown key: the rail finder, which has no step taper.
    if (r.taperMode == 3) r.taperMode = 0;
    // Keys the rail finder has no case for go in as 0, so an unknown key is handled like type 0.
    // r.type itself is unchanged.
    const int type = (r.type == 1 || r.type == 2 || r.type == 5) ? r.type : 0;
    const windowInfo w = map_.window;
    r.err = rw_rail_slider_regions(&map_, &regions_, &w, type, r.polePx, r.taperCut, r.tpcCut, r.taperMode, r.taperPx,
                                   r.twistMode, 0.2, r.show, &angle_);
  }
  // (13)
  if (soft_finder_error(r.err)) {
    // The error is kept for readers of the cell and cleared for the run, so that analyse still
    // produces the peak and valley and the attributes.
    regionMapErr_ = r.err;
    r.err = 0;
    return 0;
  }
  if (r.err) return r.err;
  r.regionsFound = true;
  // (14) TPC clip: each air-bearing sub-region loses its points outside the band between the 5 %
  // height and the cutoff, and the rest becomes the plane fitted to them.
  datamat* W = &r.W.m;
  // Each id is selected, clipped and written back by itself, so each sub-region has its own
  // percentiles and its own plane. It comes before levelling, which therefore fits the clipped
  // surface.
  if ((r.type == 2 || r.type == 5) && r.clip > 0) {
    SliderWorkMap kept;
    for (int16_t id : {int16_t(129), int16_t(132), int16_t(136), int16_t(160)}) {
      if ((r.err = select_regions(&map_, &regions_, {id}, W)) != 0) return r.err;
      // This local copy, separate from r.kept, receives the clip without the plane. It then serves
      // as the mask that says which points of the fitted plane in W may stay.
      if ((r.err = dm_resize_data(&kept.m, &W->window, 1)) != 0 || (r.err = mt_copy(W, &kept.m)) != 0) return r.err;
      if ((r.err = mt_percentile_band(&kept.m, 5.0, r.clip, 0)) != 0) return r.err;
      if ((r.err = mt_percentile_band(W, 5.0, r.clip, 1)) != 0) return r.err;
      if ((r.err = mt_invalidate_where_invalid(W, &kept.m)) != 0) return r.err;
      if ((r.err = mt_copy_region_data(W, nullptr, &regions_, id, kAllBits, &map_)) != 0) return r.err;
    }
  }
  // (15)
  if (r.sideMode != 0 && r.sideTrim > 0) {
    // Mode 2 trims right edges, any other nonzero mode left edges. Trimming before the fit keeps
    // the removed edge points from tilting the plane.
    r.err = r.sideMode == 2 ? rw_trim_right_edges(&map_, &map_.window, r.sideTrim)
                            : rw_trim_left_edges(&map_, &map_.window, r.sideTrim);
    if (r.err) return r.err;
  }
  // (16) Level on the air-bearing surface of the outer rails.
  if ((r.err = select_regions(&map_, &regions_, {slider_code::kLeftAbs, slider_code::kRightAbs}, W)) != 0) return r.err;
  windowInfo ww{};
  if ((r.err = mt_find_data_window(W, nullptr, &ww)) != 0) return r.err;
  double rms = 0;
  // First-order fit to the outer rails only, then subtracted from the whole map: all later heights
  // are relative to the air-bearing surface. plane_ keeps what was taken off, for the reference
  // piston and the focus error.
  if ((r.err = fi_fit_poly_surf(W, &ww, 1, &plane_, &rms)) != 0) return r.err;
  if ((r.err = mt_subtract_fit(&map_, &map_.window, &plane_, INT32_MIN, INT32_MAX)) != 0) return r.err;
  // Must follow the levelling, because the spike limit is a multiple of the rms and the slope of
  // an unlevelled surface would inflate it.
  if (r.spikes && (r.err = despike(r)) != 0) return r.err;
  // (17)
  if (r.pads && (r.err = removePads(r)) != 0) return r.err;
  // measure returns nothing; an error that has to stop the run is left in r.err.
  measure(r);
  if (r.err) return r.err;
  // (22) The trailing-edge rows hold no pads.
  if (r.remTE && r.polePx > 0 && r.teFound && padValid_) {
    windowInfo w = r.teWindow;
    // Keeps the rows of the trailing-edge window but widens it to all columns of the pad map, so
    // those rows are blanked from side to side.
    w.x = pad_.window.x;
    w.width = pad_.window.width;
    windowInfo common{};
    if (wn_intersect(&w, &pad_.window, &common) == 0) (void)mt_fill_window(&pad_, &common, kNoData);
  }
  // (23) The kept map is the one levelled before the pads were taken out.
  if (r.keptCopy) {
    // The results were measured on the map levelled again without pads, but the map shown is the
    // earlier one. Blanking first removes what the second levelling left behind.
    mt_fill(&map_, kNoData);
    r.err = mt_copy(&r.kept.m, &map_);
  }
  return r.err;
}

// The air-bearing surface without its spikes: lost spikes become no data in the map.
int MHSliderAllDC::despike(Run& r) {
  datamat* W = &r.W.m;
  windowInfo ww{};
  double q = 0;
  const int16_t ids[] = {slider_code::kLeftAbs, slider_code::kRightAbs};
  if (int e = select_regions(&map_, &regions_, {ids[0], ids[1]}, W)) return e;
  if (int e = mt_find_data_window(W, nullptr, &ww)) return e;
  if (int e = mt_rms(W, &ww, &q)) return e;
  // The limit is spikeHt times the rms, cut to whole counts: a setting of 3 with an rms of 40.5
  // gives 121.
  if (int e = mt_remove_spikes(W, int32_t(r.spikeHt * q))) return e;
  // Both regions are blanked before the cleaned points are copied back, so that a removed spike
  // cannot keep its old height in the map.
  for (int16_t id : ids)
    if (int e = mt_invalidate_region(&map_, &regions_, id, kAllBits)) return e;
  return mt_copy_regions_data(W, &regions_, ids, 2, kAllBits, &map_);
}

// Splits the air-bearing surface into pads and the surface around them and, if asked, levels again
// without the pads. A return of 0 can also mean that no pads were found; padValid_ tells the two
// apart.
int MHSliderAllDC::removePads(Run& r) {
  datamat* P = &r.P.m;
  // (1) - (6): a failure ends the step without pads; two of them stop the analysis.
  bool stop = false;
  // As a lambda, the step can be left at any failure while the cleanup stays in one place. stop
  // marks the failures that must also end the analysis.
  auto step = [&]() -> int {
    // Three-rail sliders include the centre ids 136 and 72 in the pad fit unless the fit key is 6,
    // 7 or 8.
    const bool outer = !r.three || r.padFit == 6 || r.padFit == 7 || r.padFit == 8;
    int e = outer ? select_regions(&map_, &regions_, {130, 144, 66, 80}, P)
                  : select_regions(&map_, &regions_, {130, 144, 136, 66, 80, 72}, P);
    if (e) return e;
    // Maps the key to a fit code by its remainder: 0, 3, 6 give 1; 1, 4, 7 give 2; 2, 5, 8 give 3.
    // The default key 2 thus uses code 3.
    const int fit = r.padFit % 3 == 0 ? 1 : r.padFit % 3 == 1 ? 2 : 3;
    if ((e = u_fit_remove(P, fit, nullptr)) != 0) return e;
    // Copied after the fit is removed and before any clipping, so pads and surrounding surface are
    // separated on the same flattened heights.
    if ((e = dm_resize_data(&absPad_, &P->window, 1)) != 0 || (e = mt_copy(P, &absPad_)) != 0) return e;
    // For raised pads, P keeps what is above the upper cutoff and absPad_ what is below the lower
    // one; otherwise the roles swap. With cutoffs of 20 and 50 counts, a raised point at 60 is
    // pad, one at 10 is surface, and one at 35 is neither.
    const bool above = r.padLoc == 0 || r.padLoc == 1;
    if ((e = above ? mt_clip_below(P, nullptr, r.upperCut) : mt_clip_above(P, nullptr, r.lowerCut)) != 0) return e;
    if ((e = cn_reconnect(P, nullptr, 10)) != 0) return e;
    if (r.taperMode != 0) {
      // With a taper in use the pad map covers only the first taperPx + polePx rows of the map: 60
      // and 12 give 72 rows.
      windowInfo w = map_.window;
      w.height = int16_t(r.taperPx + r.polePx);
      if ((e = dm_resize_data(&pad_, &w, 1)) != 0 || (e = mt_extract(&map_, &pad_)) != 0) {
        stop = true;
        return e;
      }
    } else if ((e = dm_resize_data(&pad_, &map_.window, 1)) != 0 || (e = mt_copy(&map_, &pad_)) != 0) {
      return e;
    }
    // P serves only as a mask here. The pad heights come from the levelled map, not from the
    // flattened copy used to find them.
    if ((e = mt_invalidate_where_invalid(&pad_, P)) != 0) return e;
    if (r.padTrim >= 1 && (e = mt_trim_data_outer(&pad_, nullptr, r.padTrim)) != 0) return e;
    if ((e = above ? mt_clip_above(&absPad_, nullptr, r.lowerCut) : mt_clip_below(&absPad_, nullptr, r.upperCut)) != 0)
      return e;
    if ((e = cn_reconnect(&absPad_, nullptr, 10)) != 0) return e;
    if (r.absPadTrim > 0) {
      e = (r.padLoc == 0 || r.padLoc == 2) ? mt_trim_data2(&absPad_, nullptr, r.absPadTrim)
                                           : mt_trim_data_outer(&absPad_, nullptr, r.absPadTrim);
      if (e) return e;
    }
    if ((e = mt_bad_point_map(&absPad_, &absPad_)) != 0) {
      stop = true;
      return e;
    }
    // Set last, so that the flag stands for a complete pad map and a complete surface map.
    padValid_ = 1;
    return 0;
  };
  if (int e = step()) {
    if (stop) return e;
    // A failure that does not stop the run discards the partial result and returns before the
    // second levelling, which needs the pad mask in P.
    dm_free_data(P);
    if (absPad_.matrix) mt_fill(&absPad_, kNoData);
    return 0;
  }
  // (7) Level again on the air-bearing surface without the pads.
  if (r.absRef == 1) {
    int e = 0;
    if ((e = dm_resize_data(&r.kept.m, &map_.window, 1)) != 0 || (e = mt_copy(&map_, &r.kept.m)) != 0) return e;
    // Set only after the copy has succeeded, since step 23 overwrites the whole map from it.
    r.keptCopy = true;
    datamat* W = &r.W.m;
    windowInfo ww{};
    // A local fit on purpose of scope: plane_ goes on describing the first levelling, so the
    // piston and focus error do not depend on this one.
    surfInfo fit{};
    double rms = 0;
    if ((e = select_regions(&map_, &regions_, {slider_code::kLeftAbs, slider_code::kRightAbs}, W)) != 0 ||
        (e = mt_invalidate_where_valid(W, P)) != 0 || (e = mt_find_data_window(W, nullptr, &ww)) != 0 ||
        (e = fi_fit_poly_surf(W, &ww, 1, &fit, &rms)) != 0 ||
        (e = mt_subtract_fit(&map_, &map_.window, &fit, INT32_MIN, INT32_MAX)) != 0)
      return e;
    if (r.spikes && (e = despike(r)) != 0) return e;
    // Takes the pads out of the map itself, so that measure sees only the surface between them.
    if ((e = mt_invalidate_where_valid(&map_, P)) != 0) return e;
  }
  return 0;
}

// Most failures leave the fields concerned at kNoValue and let the next measurement run. The early
// returns are different: they leave r.err set, and that ends the analysis.
void MHSliderAllDC::measure(Run& r) {
  datamat* W = &r.W.m;
  // (18) Trailing edge.
  if (r.polePx > 0) {
    lopoffResults lr{};
    for (double* v : {&lr.angle, &lr.left_angle, &lr.right_angle, &lr.lopoff, &lr.left_lopoff, &lr.right_lopoff,
                      &lr.center_x, &lr.center_y})
      *v = kNoValue;
    // The intensity map has a matrix only when a pole setting asked for it; otherwise the lopoff
    // step gets null and works from heights alone.
    const datamat* im = r.intensity.m.matrix ? &r.intensity.m : nullptr;
    if (rw_lopoff_results(&map_, im, &regions_, r.teLoc, r.teFit, r.pole, r.lopoffPct, r.pixel, &lr) != 0) {
      // Without a trailing-edge window there are no rows to blank in the pad map, so that request
      // is dropped.
      r.remTE = 0;
    } else {
      r.teWindow = lr.window;
      r.teFound = true;
      lop_[0] = lr.angle;
      lop_[1] = lr.left_angle;
      lop_[2] = lr.right_angle;
      lop_[3] = lr.lopoff;
      lop_[4] = lr.left_lopoff;
      lop_[5] = lr.right_lopoff;
      const int32_t camW = int32_t(r.extent >> 16), camH = int32_t(r.extent & 0xFFFF);
      // Moves the centre from pixels to metres from the middle of the camera field: column 350 in
      // a field 640 wide at 2 microns per pixel gives 60 microns. The test keeps the no-value
      // marker out of the arithmetic, which would turn it into an ordinary-looking number.
      if (lr.center_x != kNoValue) lop_[6] = (lr.center_x - camW / 2) * r.res;
      if (lr.center_y != kNoValue) lop_[7] = (lr.center_y - camH / 2) * r.res;
    }
  }
  // (19) Trailing-edge distance.
  if (r.tedEndPx > r.tedStartPx) {
    static const char* const ted[] = {"D_TED_AVGHT", "D_TED_LEFT_AVGHT", "D_TED_RIGHT_AVGHT",
                                      "D_TED_ANGLE", "D_TED_LEFT_ANGLE", "D_TED_RIGHT_ANGLE"};
    bool any = false;
    // The distance is computed once if at least one of its six results is needed, and then all six
    // are stored.
    for (const char* id : ted) any = any || needed(id);
    if (any) {
      teDistanceResults t{kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
      if (rw_te_distance(&map_, &regions_, r.tedLoc, r.tedFit, r.tedStartPx, r.tedEndPx, r.pixel, &t) == 0) {
        ted_[0] = t.angle;
        ted_[1] = t.left_angle;
        ted_[2] = t.right_angle;
        ted_[3] = t.distance;
        ted_[4] = t.left_distance;
        ted_[5] = t.right_distance;
      }
    }
  }
  // (20) Taper.
  auto fitted_copy = [&](const windowInfo& w, surfInfo* copy) -> int {
    double rms = 0;
    if (int e = fi_fit_poly_surf(W, &w, 1, copy, &rms)) return e;
    return 0;
  };
  if (r.taperMode != 0) {
    if (r.type != 4 && (needed("D_TAPER_LENGTH") || needed("D_TAPER_ANGLE") || needed("D_TAPER_LENGTH_RAW") ||
                        needed("D_TAPER_AVGHT"))) {
      // W now holds the taper of all rails together, so length, angle and average describe them as
      // one surface.
      r.err = r.three ? select_regions(&map_, &regions_,
                                       {slider_code::kLeftTaper, slider_code::kRightTaper, slider_code::kCenterTaper}, W)
                      : select_regions(&map_, &regions_, {slider_code::kLeftTaper, slider_code::kRightTaper}, W);
      if (r.err) return;
      sizeInfo size{};
      surfInfo fit{};
      windowInfo tw{};
      if (mt_find_data_window(W, nullptr, &tw) == 0 && mt_size_info(W, &tw, &size) == 0 && fitted_copy(tw, &fit) == 0) {
        // Turns the fitted slopes by the slider angle, so that the tilt is along the slider's own
        // axes and not those of the camera.
        if (r.deskew && (r.err = fi_rotate_surf_info(&fit, angle_)) != 0) return;
        taper_[0] = size.avg_height;
        taper_[2] = std::fabs(std::atan2(fit.y_coef, r.pixel));
        // Adds back half the cut thickness that the finder was given: a length of 80 pixels with a
        // cut of 3 gives 81.5.
        taper_[1] = taper_[0] + r.taperCut / 2.0;
        // At 100 percent the average uses all points; at 75 the points above the 75 percent height
        // are dropped first. At 0, or if clipping fails, the average stays at no value.
        if (r.leadPct > 0) {
          bool ok = true;
          if (r.leadPct < 100) {
            int32_t lo = 0, hi = 0;
            ok = mt_percentile_heights(W, &tw, 100 - r.leadPct, &lo, r.leadPct, &hi, 1) == 0 &&
                 mt_clip_above(W, &tw, hi) == 0;
          }
          double mean = 0;
          if (ok && mt_mean(W, &tw, &mean) == 0) taper_[3] = mean;
        }
      }
    } else if (r.type == 4 && (needed("D_CNTR_TAPER_AVG_HT") || needed("D_CNTR_TAPER_TILT_X") ||
                               needed("D_CNTR_TAPER_TILT_Y"))) {
      if ((r.err = select_regions(&map_, &regions_, {slider_code::kCenterTaper}, W)) != 0) return;
      sizeInfo size{};
      surfInfo fit{};
      windowInfo tw{};
      if (mt_find_data_window(W, nullptr, &tw) == 0 && mt_size_info(W, &tw, &size) == 0 && fitted_copy(tw, &fit) == 0) {
        double mean = 0;
        // Type 4 reports only its centre taper. Unlike the branch above, a failed mean here stops
        // the analysis.
        if ((r.err = mt_mean(W, &tw, &mean)) != 0) return;
        if (r.deskew && (r.err = fi_rotate_surf_info(&fit, angle_)) != 0) return;
        taper_[4] = r.scaled(mean);
        taper_[5] = std::atan2(fit.x_coef, r.pixel);
        taper_[6] = std::atan2(fit.y_coef, r.pixel);
      }
    }
    r.err = 0;
  }
  // (21) Hogout.
  bool hogout = true;
  // Trims the cavity in the region map itself, so cells reading that map see the reduced region
  // too. If trimming fails, the hogout is not measured.
  if (r.hogoutTrim != 0)
    hogout = mt_trim_short(&regions_, &regions_.window, slider_code::kCavity, r.hogoutTrim, kFreeId) == 0;
  if (hogout && r.hogoutPx > 0 && r.type != 11) {
    windowInfo H{};
    int32_t count = 0;
    if (select_regions(&map_, &regions_, {slider_code::kCavity}, W) == 0 && mt_find_data_window(W, nullptr, &H) == 0 &&
        mt_count_valid(W, nullptr, &count) == 0 && count > 0) {
      hogout_[0] = count;
      surfInfo fit{};
      if (fitted_copy(H, &fit) == 0) {
        if (r.deskew && (r.err = fi_rotate_surf_info(&fit, angle_)) != 0) return;
        hogout_[8] = std::atan2(fit.x_coef, r.pixel);
        hogout_[9] = std::atan2(-fit.y_coef, r.pixel);
        double mean = 0;
        // Point count and tilts are given for any acquisition type; the averages, thirds, Ra and
        // centre bar only for type 2.
        if ((r.attr ? r.attr->acq_type : 0) == 2 && mt_mean(W, &H, &mean) == 0) {
          hogout_[1] = r.scaled(mean);
          // Whole rows only: a window of 100 rows gives three parts of 33 at offsets 0, 33 and 66,
          // and the last row belongs to none of them.
          const int16_t third = int16_t(H.height / 3);
          double* abc[3] = {&hogout_[2], &hogout_[3], &hogout_[4]};
          for (int k = 0; k < 3; ++k) {
            windowInfo part = H;
            part.y = int16_t(H.y + k * third);
            part.height = third;
            double m = 0;
            if (mt_mean(W, &part, &m) == 0) *abc[k] = r.scaled(m);
          }
          // A missing third makes each difference that uses it missing as well, instead of
          // subtracting from the marker value.
          auto diff = [](double a, double b) { return a == kNoValue || b == kNoValue ? kNoValue : a - b; };
          hogout_[5] = diff(hogout_[2], hogout_[4]);
          hogout_[6] = diff(hogout_[2], hogout_[3]);
          hogout_[7] = diff(hogout_[3], hogout_[4]);
          double ra = 0;
          // Subtracts the plane from W in place, so the means above have to be taken first. The
          // centre bar below selects its region into W afresh.
          if (mt_subtract_fit(W, &H, &fit, INT32_MIN, INT32_MAX) == 0 && mt_ra(W, &H, &ra) == 0)
            hogout_[10] = r.scaled(ra);
          windowInfo bw{};
          if (needed("D_CTR_BAR_AVG_HT") && select_regions(&map_, &regions_, {slider_code::kCrossBar}, W) == 0 &&
              mt_find_data_window(W, nullptr, &bw) == 0) {
            double m = 0;
            if (mt_mean(W, &bw, &m) == 0) centerBar_ = m;
          }
        }
      }
    }
  }
  // Errors of the hogout steps that did not return early are optional failures and must not end
  // the run.
  r.err = 0;
}

// Writes the settings of this run into the attributes. An attribute the cell does not have is
// skipped, but the casts are unchecked, so each id must name a parameter of the kind its setter
// expects.
void MHSliderAllDC::recordAttributes(const Run& r) {
  auto setNum = [&](const char* id, double v) {
    if (auto* p = static_cast<NumPC*>(attrib(id))) p->number(v);
  };
  auto setKey = [&](const char* id, int32_t v) {
    if (auto* p = static_cast<SelPC*>(attrib(id))) p->selectionKey(v);
  };
  auto setState = [&](const char* id, int32_t v) {
    if (auto* p = static_cast<BoolPC*>(attrib(id))) p->state(v);
  };
  // Written only for the types that use the clip, as the spike height below is only with spike
  // removal on; otherwise the attribute is left as it was.
  if (r.type == 2 || r.type == 5) setNum("A_CLIP_CUTOFF", r.clip);
  setKey("A_MR_POLE", r.pole);
  setKey("A_SIDE_RAIL_TRIM_Mode", r.sideMode);
  setNum("A_SIDE_RAIL_TRIM", r.sideTrim);
  setState("A_OMEGA2_CUTOFF_Mode", r.omegaMode);
  setNum("A_OMEGA2_CUTOFF", r.omega);
  setKey("A_FOUR_PT_TWIST_MODE", r.twistMode);
  setNum("A_HOGOUT_WIDTH", r.hogoutW);
  setNum("A_PROX_LEN", r.proxLen);
  setNum("A_LOPOFF_PERCENT", r.lopoffPct);
  setNum("A_POLE_TIP_CUT", r.poleCut);
  setState("A_SPIKES", r.spikes);
  setState("A_SHOW_FOUR_PT_TWIST", r.show);
  setKey("A_SLIDER_TYPE", r.type);
  setKey("A_ALIGNMENT_TYPE", r.align);
  setNum("A_SLIDER_WIDTH", r.sliderW);
  if (r.spikes) setNum("A_SPIKE_HT", r.spikeHt);
  setKey("A_TAPER_MODE", r.taperMode);
  setNum("A_TAPER_LOCATION", r.taperLoc);
  setKey("A_TAPER_CUT_THICKNESS", r.taperCut);
  setKey("A_TPC_CUT_THICKNESS", r.tpcCut);
  setNum("A_STEP_SCALER", r.stepScalar);
  setNum("A_STEP_OFFSET", r.stepOffset);
  setKey("A_TRAIL_EDGE_LOC", r.teLoc);
}
