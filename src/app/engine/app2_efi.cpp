// The single-frame (Snap Fringe) measurement: one interferogram with a strong tilt carrier is
// grabbed and turned into the connected map by its spatial carrier, then corrected for the sign,
// the system error and the aberrations the tilt itself brings (predicted from the Snap Fringe
// calibration in use), and its surface fit removed.
#include <cmath>
#include <cstdio>

#include "analysis/surf_info_helpers.h"
#include "analysis/texture/fits/zernike_fit.h"
#include "analysis/texture/fits/zernike_surface.h"
#include "analysis/texture/frames/field_circle.h"
#include "analysis/texture/frames/intensity_image.h"
#include "analysis/texture/frames/spatial_carrier.h"
#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "app/busy_box.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/map/data_window.h"
#include "core/map/frame_modulation.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_average.h"
#include "core/map/matrix_rotate.h"
#include "core/phase_connect/phase_connect.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/hole_fill.h"
#include "core/result_records.h"
#include "core/sys_info.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/unit_converters/un_cvtr.h"
#include "units/unit_functions.h"

using namespace app_cells;

namespace {

constexpr int32_t kMsgNotSet = 23, kEfiMsgAborted = 916, kEfiMsgNoInstrument = 781, kMsgOutOfMemory = 809,
                  kMsgNoCameraBits = 131, kMsgNoFringeDirection = 360, kEfiMsgAcquiring = 9;
constexpr int32_t kPhaseLimit = 1 << 26;
constexpr int32_t kMetres = 15, kPhaseCounts = 102, kWaves = 23;
constexpr int kComaTerms[8] = {6, 7, 13, 14, 22, 23, 33, 34};
constexpr int kAstigTerms[8] = {4, 5, 11, 12, 20, 21, 31, 32};
constexpr double kDegrees = 57.29577951308232;
constexpr int kRotateAboutWindowCentre = MT_ROT_SAME_WINDOW | MT_ROT_WINDOW_CENTRE;
// The transmission-sphere records were measured with 30 fringes at 45 degrees (the angle as the
// records hold it, in single precision).
constexpr double kSphereFringes = 30, kSphereFringeAngle = 0.785398006439209;

// The number of bits of a largest camera count 2^b - 1 (255 gives 8, 4095 gives 12).
int32_t bits_of_range(uint32_t range) {
  int32_t b = 0;
  while (range) ++b, range >>= 1;
  return b;
}

}  // namespace

bool App2::acquireEFI(sysInfo* si, const windowInfo* acWindow, acParms* ac, acmat* acMat, datamat* cvMat1,
                      datamat* cnMat, datamat* modMat, datamat* rampCalMat, datamat* errMat, dfAttr* errAttr,
                      int32_t* uiErr) {
  *uiErr = 0;
  if (!acqParms_.valid) {
    tb_printf("acquireEFI: masterModel acqParms structure not set\n");
    *uiErr = kMsgNotSet;
    return false;
  }
  MsgBox* box = show_busy_box(messageText(kEfiMsgAcquiring));
  bool grabbed = false;
  if (checkAbort(this)) {
    *uiErr = kEfiMsgAborted;
  } else if (!si || si->board_type == kBoardNone) {
    *uiErr = kEfiMsgNoInstrument;
  } else if (acqParms_.phase_avg_cnt < 2) {
    grabbed = acquireIntensity(si, acWindow, ac, acMat, modMat, rampCalMat, uiErr);
  } else if (!frameStream()) {
    // Frames to average come through the application's frame stream: without one there is no
    // room for them.
    *uiErr = kMsgOutOfMemory;
  } else {
    grabbed = acquireIntenStrm(si, acWindow, ac, acMat, frameStream(), uiErr);
  }
  if (grabbed && !*uiErr) processEFI(si, acWindow, acMat, cvMat1, cnMat, errMat, errAttr, uiErr);
  remove_busy_box(box);
  return *uiErr == 0;
}

void App2::fillEfiParms() {
  efiParms_ = efiParams{};
  efiParms_.phase_res = keyOf(this, "P_PHASE_RES");
  efiParms_.dc_sigma = numberOf(this, "P_EFI_SIGMA_CENTER");
  efiParms_.harmonic_sigma = numberOf(this, "P_EFI_SIGMA_ALIAS");
  efiParms_.mod_threshold = numberOf(this, "P_MIN_MOD_PCT");
  const double peak = numberOf(this, "P_EFI_SIGMA_MAIN_PEAK", HUGE_VAL);
  efiParms_.carrier_sigma = std::isfinite(peak) && peak < DBL_MAX ? peak : -1;
  const double perCount = efiParms_.phase_res == 0 ? 0x1p-12 : efiParms_.phase_res == 1 ? 0x1p-15 : 0x1p-17;
  efiHeightPerCount_ = numberOf(this, "P_INTF_SF") * numberOf(this, "P_WAVE_IN") * perCount;
}

connectParms App2::efiConnectParms() {
  connectParms p{};
  p.phase_res = uint8_t(keyOf(this, "P_PHASE_RES"));
  p.min_area_pixels = int32_t(numberOf(this, "P_MIN_AREA_SIZE"));
  p.max_area_pixels = int32_t(numberOf(this, "P_MAX_AREA_SIZE"));
  // Without the connection's own settings every region is kept.
  if (p.min_area_pixels <= 0) p.min_area_pixels = 1;
  if (p.max_area_pixels <= 0) p.max_area_pixels = INT32_MAX;
  p.pre_filter = float(numberOf(this, "P_PRE_CONNECT_FILTER"));
  p.discon_action = keyOf(this, "P_DISCON_ACTION");
  p.discon_filter = p.discon_action == 1 ? float(numberOf(this, "P_DISCON_FILTER")) : 0;
  p.noise_thresh = float(numberOf(this, "P_CONNECT_NOISE_THRESH"));
  p.spider = keyOf(this, "P_CONNECT_SPIDER");
  p.algorithm = uint8_t(keyOf(this, "P_CONNECT_ALG"));
  p.type = uint8_t(keyOf(this, "P_CONNECT_TYPE"));
  p.order_by_size = uint8_t(keyOf(this, "P_CONNECT_ORDER"));
  return p;
}

int32_t App2::processEFI(void* sys, const windowInfo* acWindow, acmat* acMat, datamat* cvMat1, datamat* cnMat,
                         datamat* errMat, dfAttr* errAttr, int32_t* uiErr) {
  // Without a frame, or a stream of them to average, there is nothing to make the map from: the
  // map held stays.
  const acqParms& ap = acqParms_;
  const bool averaged = ap.phase_avg_cnt >= 2;
  if (!acMat || (!averaged && (!acMat->matrix || acMat->n_frames < 1))) return -1;
  auto* si = static_cast<sysInfo*>(sys);
  *uiErr = 0;
  int err = dm_resize_data(cvMat1, acWindow, 0);
  if (!err) err = dm_resize_data(cnMat, acWindow, 0);
  fillEfiParms();
  connectParms cp = efiConnectParms();
  const bool normalise = keyOf(this, "P_EFI_INTENS_NORM") == 1;

  int32_t bits = 0;
  if (si) {
    const int slot = si->acqModeSlot >= 0 && si->acqModeSlot < 6 ? si->acqModeSlot : 0;
    bits = si->modeParams[12 + slot];
  } else {
    bits = bits_of_range(acMat->range);
  }
  if (!err && bits < 8) *uiErr = kMsgNoCameraBits;

  // The frame of acMat made into the connected map.
  auto connect = [&]() -> int32_t {
    int32_t m = processIntensDatamat(acMat, cvMat1, &efiParms_, bits);
    if (!m && checkAbort(this)) m = kEfiMsgAborted;
    if (!m) {
      regionList* list = nullptr;
      shortmat* regions = nullptr;
      regionRecords(&list, &regions);
      if (regions) err = dm_resize_short(regions, &cvMat1->window, 1);
      if (!err) m = phaseConnect(nullptr, 0, cvMat1, cnMat, &cp, list, regions);
    }
    return m;
  };
  DoubleOwner sum;
  ShortOwner count;
  if (!err && !*uiErr && !averaged) {
    *uiErr = connect();
  } else if (!err && !*uiErr) {
    // Each frame of the stream connected on its own, the maps averaged point by point.
    fbmat* stream = frameStream();
    if (!stream) *uiErr = kMsgOutOfMemory;
    if (!*uiErr) err = dm_resize_ac(acMat, acWindow, 1, 1);
    if (!*uiErr && !err) err = sum.alloc(*acWindow, kNoDouble);
    if (!*uiErr && !err) err = count.alloc(*acWindow, int16_t(0));
    for (int j = 0; !*uiErr && !err && j < ap.phase_avg_cnt; ++j) {
      err = mt_copy_fb_bucket_to_ac(stream, acMat, j, false);
      if (!err) *uiErr = connect();
      if (!err && !*uiErr) err = mt_accumulate(cnMat, &sum.m, &count.m);
    }
    if (!*uiErr && !err) err = mt_average(cnMat, &sum.m, &count.m, ap.phase_avg_min_n);
  }
  if (!err && !*uiErr) {
    if (dfAttr* attr = dfattrPtr()) {
      attr->wrapped = 0;
      attr->min_area = cp.min_area_pixels;
      attr->max_area = cp.max_area_pixels;
      attr->pre_connect_filter = cp.pre_filter;
      attr->discon_action = int16_t(cp.discon_action);
      attr->discon_filter = cp.discon_filter;
      attr->connect_order = int16_t(cp.order_by_size);
    }
    if (ap.auto_data_fill) mt_fill_single_holes(cnMat);
    if (ap.sdc) err = correctSphericalDistortion(cnMat);
  }
  if (!err && !*uiErr) {
    const int s = si && si->invertData == 1 ? 1 : 0;
    if (ap.data_sign != s) err = mt_negate(cnMat);
  }
  if (!err && !*uiErr && errMat && errMat->matrix && errAttr) {
    err = app2_parts::rescale_error_map(errMat, errAttr, ap.wavelength_in[0]);
    if (!err) err = mt_subtract_in_place(cnMat, errMat, -kPhaseLimit, kPhaseLimit - 1);
  }
  if (!err && !*uiErr && normalise) (void)efi_process(nullptr, nullptr, &efiParms_, 1, bits, 0);
  // A frame whose fringes show no direction the sphere's error can follow is left uncorrected:
  // its surface is still removed, and the user is told to adjust the cavity.
  bool noFringes = false;
  if (!err && !*uiErr) {
    if (ap.snap_sub == 2 && !snapCalInCalibration()) err = subtractSnapErrFile(acMat, cnMat);
    else if (ap.snap_sub == 1) err = subtractTransSphere(acMat, cnMat, &noFringes);
    if (noFringes) *uiErr = kMsgNoFringeDirection;
  }
  if (!err && (!*uiErr || noFringes) && ap.rem_surf_fit >= 0) err = u_fit_remove(cnMat, ap.rem_surf_fit, nullptr);
  if (normalise) (void)efi_process(nullptr, nullptr, &efiParms_, 1, bits, 0);
  if (!*uiErr && err) *uiErr = errorNumToMessage(err);
  return *uiErr == 0;
}

int App2::subtractSnapErrFile(const acmat* acMat, datamat* cnMat) {
  const acqParms& ap = acqParms_;
  zerngenInfo z{};
  const SnapCalibration& cal = snapCal_;
  for (int t : kComaTerms) z.coef[t] = cal.inB[t];
  for (int t : kAstigTerms) z.coef[t] = cal.inA[t];

  windowInfo data{};
  allSurfInfo fits{};
  if (int e = mt_find_data_window(cnMat, &cnMat->window, &data)) return e;
  if (int e = fi_fit_all_surfs(cnMat, &data, &fits)) return e;
  const int e1 = int(cameraCoordExtent() & 0xFFFF) - 1;
  all_surf_info_flip_y(&fits, e1);

  auto* cvtr = static_cast<UnCvtr*>(units().heightUnitsConverter());
  if (!cvtr) return ERR_INVALID_PARAM;
  const double p = cvtr->convertFromTo(pixels_to_length(1, ap.lateral_res, kMetres), kMetres, kPhaseCounts);
  const double tx = std::atan2(fits.pln_x_coef, p), ty = std::atan2(fits.pln_y_coef, p);
  const double t = std::atan2(std::hypot(fits.pln_x_coef, fits.pln_y_coef), p);
  const double d = tx == 0 && ty == 0 ? 0 : std::atan2(ty, tx) * kDegrees;
  const double a = d >= 0 ? 135 - d : -45 - d;

  rt::Object* editor = windows().maskEditor;
  const bool masked = editor && editor->respondsTo(rt::sel<"acquisitionMask">) &&
                      editor->perform(rt::sel<"acquisitionMask">).ptr() != nullptr;
  if (masked) {
    DataOwner frame;
    windowInfo w{};
    int e = dm_resize_data(&frame.m, &acMat->window, 0);
    if (!e) e = mt_copy_ac_frame_to_data(acMat, 0, 0, &frame.m);
    if (!e) e = mt_find_data_window(&frame.m, &frame.m.window, &w);
    if (e) return e;
    // The aperture is round: its centre and radius from the data window, the half height
    // placing the centre's row.
    z.center_x = int16_t(w.x + w.width / 2);
    z.center_y = int16_t(w.y + w.height / 2);
    z.radius2 = int32_t((w.width / 2) * (w.width / 2));
  } else {
    const double r = cal.inRadius;
    z.center_x = int16_t(cal.inCentreX);
    z.center_y = int16_t(cal.inCentreY);
    z.radius2 = int32_t(r * r);
  }
  if (t < DBL_MAX) {
    z.nterms = kZernikeTerms;
    for (int k : kComaTerms) z.coef[k] *= t;
    for (int k : kAstigTerms) z.coef[k] *= t * t;
  }
  zerngen_info_flip_y(&z, e1);
  const double wave = cvtr->convertFromTo(1, kWaves, kPhaseCounts);
  for (double& c : z.coef) c *= wave;

  DataOwner surface;
  int e = dm_resize_data(&surface.m, &acMat->window, 0);
  if (!e) e = zernike_surface_37(&surface.m, &z, 0);
  if (!e) e = mt_rotate_by_angle(&surface.m, nullptr, nullptr, nullptr, -a, kRotateAboutWindowCentre);
  if (!e) e = mt_subtract_in_place(cnMat, &surface.m, -kPhaseLimit, kPhaseLimit - 1);
  return e;
}

int App2::subtractTransSphere(const acmat* acMat, datamat* cnMat, bool* noFringes) {
  *noFringes = false;
  const acqParms& ap = acqParms_;
  const auto* stored = static_cast<const zerngenInfo*>(ap.snap_sub_zernikes);
  const auto* attr = static_cast<const dfAttr*>(ap.snap_sub_attr);
  auto* cvtr = static_cast<UnCvtr*>(units().heightUnitsConverter());
  if (!stored || !attr || !cvtr) return ERR_INVALID_PARAM;

  // The field and its fringes, from the first frame.
  DataOwner frame;
  int e = dm_resize_data(&frame.m, &acMat->window, 0);
  if (!e) e = mt_copy_ac_frame_to_data(acMat, 0, 0, &frame.m);
  double cx = 0, cy = 0, radius = 0;
  if (!e) e = efi_find_field_circle(&frame.m, 0, 0.8726646259971648, 0.017453292519943295, 7.0, &cx, &cy, &radius);
  if (e) return e;
  double angle = -1, perPixel = 0;
  int32_t fringes = 0;
  e = efi_fringe_angle_count(&frame.m, &angle, &fringes, &perPixel);
  if (e == ERR_ALL_BAD_DATA || e == ERR_CANT_CALCULATE || (!e && angle < 0)) {
    *noFringes = true;
    return 0;
  }
  if (e) return e;

  // The stored error grows with the fringes across the field as the calibration's does: the
  // astigmatism with their square, the coma with their number.
  zerngenInfo z = *stored;
  const double s = perPixel * 2 * radius / kSphereFringes;
  for (int t : kAstigTerms) z.coef[t] *= s * s;
  for (int t : kComaTerms) z.coef[t] *= s;
  // From the stored record's counts to this measurement's.
  const double perFringe = attr->phase_res == 0 ? 4096 : attr->phase_res == 1 ? 32768 : 131072;
  double g = double(attr->intf_scale_factor) * attr->obliquity_factor * attr->wavelength_in /
             (perFringe * numberOf(this, "P_WAVE_IN"));
  g *= cvtr->convertFromTo(1, kWaves, kPhaseCounts);
  zerngen_info_flip_y(&z, int(cameraCoordExtent() & 0xFFFF) - 1);
  for (int t = 0; t < z.nterms && t < kZernikeTerms; ++t) z.coef[t] *= g;
  // The field was found on the frame itself, in the map's own rows: its centre is placed after
  // the records' upward rows are turned into the map's, and the error is turned about it.
  z.center_x = int16_t(cx);
  z.center_y = int16_t(cy);
  z.radius2 = int32_t(radius * radius);

  double rx = z.center_x, ry = z.center_y;
  e = zernike_surface_37(&frame.m, &z, 0);
  if (!e) e = mt_rotate_by_angle(&frame.m, nullptr, &rx, &ry, (kSphereFringeAngle - angle) * 57.2957795131,
                                 MT_ROT_SAME_WINDOW);
  if (!e) e = mt_subtract_in_place(cnMat, &frame.m, -kPhaseLimit, kPhaseLimit - 1);
  return e;
}
