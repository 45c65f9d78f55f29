// Synthetic data: a map built from the "Generate" cells (a Cartesian polynomial, Zernike terms, a
// periodic profile, a sphere or a fourth-order polynomial), masked, with noise and the data sign,
// described by the attributes as if it had been measured and then analysed like a measurement.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "analysis/surf_info_helpers.h"
#include "analysis/texture/fits/poly4_surface.h"
#include "analysis/texture/fits/sphere_fit.h"
#include "analysis/kernels/map_curve_ops.h"
#include "analysis/kernels/wave_surfaces.h"
#include "analysis/texture/fits/zernike_fit.h"
#include "analysis/texture/fits/zernike_surface.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "app/engine/app2.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/system/timer.h"
#include "core/window.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/numeric/limits_status_mgr.h"
#include "units/unit_table.h"

namespace {

// Builds a synthetic height map in slot 0 and takes it through the same completion as loaded data.
// generate() checks the prerequisites, invalidates the old data, reads the conditions once and
// chooses the window and mask; generateInto() then computes the surface, mask, noise, sign and
// regions. Failures travel in two numbers, a library error and a message number, and a later step
// runs only while both are zero. Slot 0 is marked valid only after everything has succeeded, and
// callers learn of a failure through userAbortFlag, since the methods return this in either case.
constexpr int32_t kMsgNoCameraRes = 131, kMsgAcqMaskRequired = 19, kMsgMasksRequired = 1098,
                  kMsgEmptyAcqMask = 363, kMsgSphereTooSmall = 1072, kMsgInvalidParameter = 650,
                  kMsgOutOfLimits = 869;

// Looks through the direct children only and returns the first match. A null menu gives null, so
// lookups can be chained without testing each level.
ParamCell* childOf(ParamCell* menu, const char* ident) {
  rt::OrdCltn* kids = menu ? menu->children() : nullptr;
  for (uint32_t i = 0; kids && i < kids->size(); ++i) {
    rt::Object* k = kids->at(int(i));
    if (k->isKindOf(ParamCell::staticClass()) && std::strcmp(static_cast<ParamCell*>(k)->identSTR(), ident) == 0)
      return static_cast<ParamCell*>(k);
  }
  return nullptr;
}

// A cell that is missing or has no number yields the default, so an absent coefficient counts as
// 0.
double num(ParamCell* c, double dflt = 0) {
  return c && c->respondsTo(rt::sel<"number">) ? c->perform(rt::sel<"number">).dbl() : dflt;
}

int32_t keyOf(ParamCell* c, int32_t dflt = 0) {
  return c && c->respondsTo(rt::sel<"selectionKey">) ? c->perform(rt::sel<"selectionKey">).integer() : dflt;
}

// The standard library's sine as a wave shape (cycle length 2 pi).
double sineShape(double t) { return std::sin(t); }

// Returns a copy of its own, so the text stays usable whatever happens to the cell afterwards.
std::string textOf(ParamCell* c) {
  return c && c->respondsTo(rt::sel<"string">) ? std::string(c->perform(rt::sel<"string">).str()) : std::string();
}



}  // namespace

// Fills slot 0 over the window acq; full serves only for the camera height. The caller must have
// set lateralRes() first and must test both err and msg afterwards, because an early return can
// leave the map resized but unfinished. A null mk means that the window alone limits the data.
App2* App2::generateInto(const windowInfo& full, const windowInfo& acq, const mask* mk, int32_t* err, int32_t* msg,
                         regionList* list, shortmat* regions) {
  rt::Object* cvtr = units().heightUnitsConverterI();
  // Lengths along the height axis are entered in waves, while the map holds quors: k converts the
  // former to the latter, and mw converts waves to meters for the sphere's radius.
  const double k = app2_parts::unit_factor(cvtr, kUnitWaves, kUnitQuors);
  const double mw = app2_parts::unit_factor(cvtr, kUnitWaves, kUnitMeters);
  ParamCell* gen = cellWithIdent("P_GEN");
  ParamCell* surfType = childOf(gen, "P_SURF_TYPE");
  // Without the cell the surface is Cartesian. A cell that exists but has no selection key gives 0
  // instead, which ends in the invalid parameter message.
  const int32_t mode = surfType ? keyOf(surfType) : 1;
  datamat* dm = cnmatPtr(0);
  const int H = full.height;
  if ((*err = dm_resize_data(dm, &acq, 1)) != 0) return this;
  switch (mode) {
    case 1: {
      ParamCell* cart = childOf(gen, "P_CARTESIAN");
      surfInfo s{};
      if (ParamCell* type = childOf(cart, "P_TYPE")) {
        s.type = keyOf(type);
        // The two arrays are paired by index, so an entry added or moved in one needs the same
        // change in the other.
        double* fields[] = {&s.offset, &s.x_coef, &s.y_coef, &s.x2y2_coef, &s.xy_coef, &s.x2_coef, &s.y2_coef};
        const char* idents[] = {"P_OFFSET", "P_X_COEF", "P_Y_COEF", "P_X2Y2_COEF", "P_XY_COEF", "P_X2_COEF", "P_Y2_COEF"};
        for (int i = 0; i < 7; ++i) *fields[i] = k * num(childOf(cart, idents[i]));
      } else {
        // Without a type cell a default surface is made, with 0.1 wave as its only nonzero
        // coefficient.
        s.type = 2;
        s.x2y2_coef = 0.1 * k;
      }
      s.center_x = s.center_y = -1;
      // The flip uses the last row of the full camera, not of the acquisition window: with 480
      // rows it is given 479 even if a mask narrows the window.
      surf_info_flip_y(&s, H - 1);
      *err = mt_generate_fit_surface(dm, &s);
      break;
    }
    case 2: {
      // Works on a copy, because scaling the stored terms in place would multiply them by k again
      // at each generation.
      zerngenInfo z = *static_cast<zerngenInfo*>(zerngenInfoPtr());
      for (int i = 0; i < z.nterms && i < kZernikeTerms; ++i) z.coef[i] *= k;
      zerngen_info_flip_y(&z, H - 1);
      *err = zernike_surface(dm, &z, 0);
      break;
    }
    case 3: {
      // Periods and phases are divided by the lateral resolution below, so zero cannot be accepted
      // here.
      if (lateralRes() == 0) {
        *msg = kMsgNoCameraRes;
        return this;
      }
      ParamCell* per = childOf(gen, "P_PERIODIC");
      const int32_t type = keyOf(childOf(per, "P_TYPE"), 1);
      wave_shape_fn wave = type == 2 ? u_wave_triangle : type == 3 ? u_wave_square : sineShape;
      // The cycle length must match the shape: the sine repeats after 2 pi, the triangle and the
      // square after 1. An unknown type falls back to the sine.
      const double cycle = type == 2 || type == 3 ? 1.0 : 2 * std::numbers::pi;
      double period[2][2], phase[2][2], amp[2][2];
      const char* axes[] = {"X", "Y"};
      for (int a = 0; a < 2; ++a)
        for (int t = 0; t < 2; ++t) {
          char id[24];
          std::snprintf(id, sizeof id, "P_%s_PERIOD_%d", axes[a], t + 1);
          // Periods and phases are entered as lateral lengths and become pixels: a period of 0.5
          // at a resolution of 0.01 is 50 pixels. The phase is thus a shift, not an angle.
          period[a][t] = num(childOf(per, id)) / lateralRes();
          std::snprintf(id, sizeof id, "P_%s_PHASE_%d", axes[a], t + 1);
          phase[a][t] = num(childOf(per, id)) / lateralRes();
          std::snprintf(id, sizeof id, "P_%s_AMPL_%d", axes[a], t + 1);
          amp[a][t] = k * num(childOf(per, id));
        }
      *err = mt_generate_waves(dm, wave, cycle, period[0], phase[0], amp[0], 2, period[1], phase[1], amp[1], 2,
                               App2::kDataLo, App2::kDataHi);
      break;
    }
    case 4: {
      ParamCell* sphere = childOf(gen, "P_SPHERE");
      const double rw = num(childOf(sphere, "P_RADIUS"));
      const double r = rw * mw;
      // The limit is on the size of the radius in meters, so negative radii pass and those within
      // a micrometer of zero are refused.
      if (std::fabs(r) < 1e-6) {
        *msg = kMsgSphereTooSmall;
        return this;
      }
      double cx = 0, cy = 0;
      wn_center_d(&acq, &cx, &cy);
      // The centre lies one radius below the offset, which puts the top of a positive sphere at
      // the offset: radius 1000 and offset 5 waves give a centre at -995 and a top at 5. Its
      // height is in quors but the radius in meters, hence the extra factor mc.
      const float centre[3] = {float(cx), float(cy), float(k * (num(childOf(sphere, "P_OFFSET")) - rw))};
      const double mc = app2_parts::unit_factor(cvtr, kUnitQuors, kUnitMeters);
      mt_fill(dm, 0);
      *err = gen_sphere_surface(dm, &dm->window, float(r), centre, lateralRes(), mc);
      break;
    }
    case 5: {
      ParamCell* fourth = childOf(gen, "P_4TH_ORDER");
      poly4Info p{};
      for (int i = 0; i < kPoly4Terms; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "P_COEF_%d", i);
        p.coef[i] = k * num(childOf(fourth, id));
      }
      p.center_x = p.center_y = -1;
      poly4_info_flip_y(&p, H - 1);
      *err = poly4_surface_generate(dm, &p);
      break;
    }
    default: *msg = kMsgInvalidParameter; return this;
  }
  if (*err) return this;
  if (mk && (*err = mt_mask_data(mk, dm)) != 0) return this;
  ParamCell* noise = childOf(gen, "P_NOISE");
  ParamCell* ampCell = childOf(noise, "P_NOISE_AMPL");
  // A missing amplitude cell means 0.001 wave and a missing type cell means uniform noise, so a
  // menu without noise cells still adds a little. An amplitude of 0, or a type other than 1 and 2,
  // adds none.
  const double a = k * (ampCell ? num(ampCell) : 0.001);
  ParamCell* typeCell = childOf(noise, "P_NOISE_TYPE");
  const int32_t t = typeCell ? keyOf(typeCell) : 2;
  if (a != 0 && t == 1) mt_add_gauss_noise(dm, noiseSeed_, a);
  if (a != 0 && t == 2) mt_add_uniform_noise(dm, noiseSeed_, a);
  // The sign is applied last, so it turns the noise over together with the surface.
  if (keyOf(valueCellWithIdent("P_DATA_SIGN")) != 0 && (*err = mt_negate(dm)) != 0) return this;
  // The regions are those of the data as made, noise and sign included.
  *err = findRegions(list, regions, keyOf(valueCellWithIdent("P_CONNECT_ORDER")));
  return this;
}

// Refusals and failures set userAbortFlag and, where there is a message number, report it through
// errorNum.
App2* App2::generate() {
  int32_t msg = 0, err = 0;
  clearAcqParms();
  const double cameraRes = num(valueCellWithIdent("P_CAMERA_RES"));
  rt::Object* editor = windows().maskEditor;
  // The first condition that fails gives the message. These tests come before the valid flags are
  // cleared and the old maps freed. A camera resolution of 0 is accepted when no lateral
  // calibration is required.
  if (cameraRes == 0 && app2_parts::answers_yes(this, rt::sel<"lateralCalRequired">)) msg = kMsgNoCameraRes;
  else if (editor && app2_parts::answers_yes(this, rt::sel<"acqMaskRequired">) && !app2_parts::answers_yes(editor, rt::sel<"acqMaskDefined">))
    msg = kMsgAcqMaskRequired;
  else if (editor && app2_parts::answers_yes(this, rt::sel<"tstRefMasksRequired">) &&
           !(app2_parts::answers_yes(editor, rt::sel<"tstMaskDefined">) && app2_parts::answers_yes(editor, rt::sel<"refMaskDefined">)))
    msg = kMsgMasksRequired;
  if (msg) {
    errorNum(msg);
    userAbortFlag = 1;
    return this;
  }
  if (rt::Object* hw = instrumentLink().hardware(); hw && hw->respondsTo(rt::sel<"removeClientApp:">))
    hw->perform(rt::sel<"removeClientApp:">, static_cast<rt::Object*>(this));
  if (respondsTo(rt::sel<"setUserCameraParams">)) perform(rt::sel<"setUserCameraParams">);
  cameraContext(0);
  liveData(0);
  // The flags go down before the old buffers are freed or overwritten, so a failure further on
  // leaves slot 0 marked as empty.
  setCnMatValidIndex(0, 0);
  measurement().setAcMatValidIndex(0, 0);
  mapValid(kFilmThickness, 0)->mapValid(kFilmBottomSurf, 0);
  for (rt::Object* o : {windows().calibrator, editor})
    if (o && o->respondsTo(rt::sel<"newContext">)) o->perform(rt::sel<"newContext">);
  // Notification stays off until the completion turns it on again. Failures in between must
  // therefore fall through by way of err and msg; a return added here would leave it off.
  setPhaseContextNotify(0);
  reset(kResetKeepAttributes);
  dm_free_ac(acmatPtr());
  dm_free_data(static_cast<datamat*>(measurement().modMatPtr()));
  dm_free_data(static_cast<datamat*>(measurement().stdDevMatPtr()));

  // The conditions the data are described with.
  const double intf = num(valueCellWithIdent("P_INTF_SF"));
  const double wave = num(valueCellWithIdent("P_WAVE_IN"));
  const double fNumber = num(valueCellWithIdent("P_F_NUMBER"));
  // An f-number of 2 gives an aperture of 0.25. Zero or less gives 0, which is turned back into an
  // f-number of 0 for the attribute cell.
  const double na = fNumber > 0 ? 1 / (2 * fNumber) : 0;
  const double pupil = num(valueCellWithIdent("P_EXIT_PUPIL_DIAM"));
  const double index = num(valueCellWithIdent("P_REFRACTIVE_INDEX"));
  const double thickness = num(valueCellWithIdent("P_PART_THICKNESS"));
  // Must precede generateInto(), which reads the resolution for the periodic and spherical
  // surfaces.
  lateralRes(cameraRes);
  removeFringes(0);
  ParamCell* setup = valueCellWithIdent("P_GEN_SETUP_TYPE");
  const int32_t setupType = setup ? int32_t(num(setup)) : 0;
  const int32_t phaseKey = keyOf(valueCellWithIdent("P_PHASE_RES"));
  const int32_t signKey = keyOf(valueCellWithIdent("P_DATA_SIGN"));
  const int32_t codeV = keyOf(valueCellWithIdent("P_CODEV_TYPE"));
  // The application describes the new data by them, not by the last measurement's conditions.
  AcqContext& cx = acqContext_;
  cx.intfScaleFactor = intf;
  cx.waveIn = wave;
  cx.numericAperture = na;
  cx.exitPupilDiam = pupil;
  cx.refractiveIndex = index;
  cx.obliquity = 1;
  cx.lateralRes = cameraRes;
  cx.partThickness = thickness;
  cx.setupType = setupType;
  cx.phaseResKey = phaseKey;
  // Keys 0 and 1 map to themselves and any other key to 2. The data record gets this index, while
  // the attribute cell gets the key itself.
  cx.phaseResIndex = phaseKey == 0 ? 0 : phaseKey == 1 ? 1 : 2;
  measurementId_ = int32_t(num(valueCellWithIdent("P_MEASUREMENT_ID")));
  const std::string comment = textOf(valueCellWithIdent("P_COMMENT")), lot = textOf(valueCellWithIdent("P_PART_LOT_NUM")),
                    part = textOf(valueCellWithIdent("P_PART_NAME")), serial = textOf(valueCellWithIdent("P_PART_SER_NUM")),
                    oper = textOf(valueCellWithIdent("P_OPER_ID"));

  const int32_t W = camera().width, H = camera().height;
  const windowInfo full{0, 0, int16_t(W), int16_t(H)};
  windowInfo acq = full;
  const mask* mk = nullptr;
  if (editor && editor->respondsTo(rt::sel<"acquisitionMask">)) {
    if (auto* m = static_cast<const mask*>(editor->perform(rt::sel<"acquisitionMask">).ptr())) {
      windowInfo bounds{};
      uint8_t empty = 0, whole = 0, rect = 0;
      // The map is cut down to the mask's bounds. An empty mask gives a message and an error is
      // kept in err; both skip the generation below.
      err = mt_mask_window_status(m, &m->window, &bounds, &empty, &whole, &rect);
      if (!err && empty) msg = kMsgEmptyAcqMask;
      if (!err && !empty) {
        acq = bounds;
        // A full or rectangular mask is described by the window alone.
        if (!whole && !rect) mk = m;
      }
    }
  }
  regionList* list = nullptr;
  shortmat* regions = nullptr;
  // Either pointer stays null when the application does not require that record, and the region
  // search then leaves it out.
  regionRecords(&list, &regions);
  if (!err && !msg) generateInto(full, acq, mk, &err, &msg, list, regions);
  if (!err && !msg && list) msg = regionListMessage();
  if (!err && !msg) {
    datamat* dm = cnmatPtr(0);
    err = pv_peakval(dm, &dm->window, static_cast<peakvalInfo*>(peakvalInfoPtr()));
  }
  if (!err && !msg) {
    setCnMatValidIndex(1, 0);
    setDataStale(0);
    const double now = u_time_sec();
    setTimeStamp(now);
    // Has to come before the cells are filled, or it would wipe the new values.
    resetAttributes();
    // The generated heights keep the conditions they were made with, as measured ones do.
    bindDataPhaseContext(true);
    setCellText("A_COMMENT", comment.c_str());
    setCell("A_DATA_SIGN", rt::sel<"selectionKey:">, signKey);
    setCell("A_F_NUMBER", rt::sel<"number:">, na > 0 ? 1 / (2 * na) : 0);
    setCell("A_EXIT_PUPIL_DIAM", rt::sel<"number:">, pupil);
    setCell("A_REFRACTIVE_INDEX", rt::sel<"number:">, index);
    setCell("A_INTF", rt::sel<"number:">, intf);
    setCell("A_CAMERA_SIZE_X", rt::sel<"number:">, W);
    setCell("A_CAMERA_SIZE_Y", rt::sel<"number:">, H);
    // An unknown resolution leaves the cell in its reset state instead of showing 0.
    if (cameraRes != 0) setCell("A_LATERAL_RES", rt::sel<"number:">, cameraRes);
    setCell("A_CODEV_TYPE", rt::sel<"selectionKey:">, codeV);
    for (const char* ident : {"A_COHERENCE_MODE", "A_SURFACE_FILTER", "A_RING_SPOT_MODE"})
      setCell(ident, rt::sel<"selectionKey:">, 0);
    setCell("A_OBL_FACTOR", rt::sel<"number:">, 1);
    setCellText("A_PART_LOT_NUM", lot.c_str());
    setCellText("A_PART_NAME", part.c_str());
    setCellText("A_PART_SER_NUM", serial.c_str());
    setCellText("A_OPER_ID", oper.c_str());
    setCell("A_PART_THICKNESS", rt::sel<"number:">, thickness);
    setCell("A_MEASUREMENT_ID", rt::sel<"number:">, measurementId_);
    setCell("A_SETUP_TYPE", rt::sel<"selectionKey:">, setupType);
    setCell("A_PHASE_RES", rt::sel<"selectionKey:">, phaseKey);
    setCell("A_TIME", rt::sel<"time:">, now);
    setCell("A_WAVE_IN", rt::sel<"number:">, wave);
    dfAttr& a = *dfattrPtr();
    // Clears what the previous data left in fields not assigned below. It must stay ahead of the
    // assignments and of the fiducials copied at the end.
    a = dfAttr{};
    a.time_stamp = int32_t(now);
    // Text longer than the field is cut and still terminated, and the "%s" keeps percent signs in
    // the user's text literal.
    std::snprintf(a.comment, sizeof a.comment, "%s", comment.c_str());
    a.source = 1;
    a.intf_scale_factor = float(intf);
    a.wavelength_in = float(wave);
    a.num_aperture = float(na);
    a.exit_pupil_diam = float(pupil);
    a.obliquity_factor = 1;
    a.lateral_res = float(cameraRes);
    a.part_thickness = float(thickness);
    a.refractive_index = float(index);
    a.setup_type = int16_t(setupType);
    a.camera_width = int16_t(W);
    a.camera_height = int16_t(H);
    a.pixel_width = camera().pixelWidth;
    a.pixel_height = camera().pixelHeight;
    a.phase_res = int16_t(cx.phaseResIndex);
    a.sign = int16_t(signKey);
    std::snprintf(a.part_name, sizeof a.part_name, "%s", part.c_str());
    std::snprintf(a.part_ser_num, sizeof a.part_ser_num, "%s", serial.c_str());
    a.codev_type = int16_t(codeV);
    copyEditorFidsToAttr(&a);
  }
  // A message already chosen is more specific and wins over the library error.
  if (err && !msg) msg = errorNumToMessage(err);
  if (msg) {
    errorNum(msg);
    userAbortFlag = 1;
  }
  // The flag may also have been raised by a method called above, so it is tested rather than msg.
  if (userAbortFlag) resetAttributes();
  setPhaseContextNotify(1);
  if (userAbortFlag) {
    resetChildCells();
    return this;
  }
  updateAfterLoadOrGenerate();
  // The update can itself raise the flag, hence the second test.
  if (userAbortFlag) {
    resetChildCells();
    return this;
  }
  rt::Object* mgr = limitsStatusMgr();
  ParamCell* limitsError = valueCellWithIdent("P_LIMITS_ERROR");
  // Being out of limits counts as an error only if the cell asks for it. Unlike the failures
  // above, it keeps the data and the results and only reports and sets the flag.
  if (limitsError && limitsError->respondsTo(rt::sel<"state">) && limitsError->perform(rt::sel<"state">).integer() &&
      mgr && mgr->isKindOf(LimitsStatusMgr::staticClass()) && static_cast<LimitsStatusMgr*>(mgr)->outOfLimits()) {
    errorNum(kMsgOutOfLimits);
    userAbortFlag = 1;
  }
  return this;
}

// Wraps generate() in the busy state; the outcome remains in userAbortFlag.
App2* App2::userGenerate() {
  busy(true);
  generate();
  busy(false);
  return this;
}
