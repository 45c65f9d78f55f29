// The Snap Fringe calibration: a good reference surface measured at six growing tilts, each
// measurement turned so that its tilt lies along one of the two diagonals the single-frame
// measurement uses, and the interferometer's coma (a straight line in the tilt) and astigmatism
// (a straight line in the squared tilt) fitted over them; the fit is kept in the Snap Fringe error
// file, which the single-frame measurement reads to remove the aberration its own tilt brings.
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/engine/app2.h"
#include "app/app_cell_search.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/data_prompts.h"
#include "app/file_manager/file_manager.h"
#include "core/errors.h"
#include "core/fit/point_pair_fits.h"
#include "core/fs/native_path.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/text/wide_mark.h"
#include "core/map/matrix_rotate.h"
#include "core/result_records.h"
#include "model/cells/data_cell.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/object.h"

using namespace app_cells;

namespace {

constexpr int32_t kMsgNotSnapMode = 1, kSnapMsgNoCalibrator = 788, kMsgLateralCalRequired = 679,
                  kMsgTooFewMeasurements = 250, kMsgCannotCreate = 198, kSnapMsgCannotOpen = 232,
                  kMsgBadErrFile = 453;
// The first is the P_ACQUISITION_MODE key that measuring requires. The other two go to
// P_LIVE_DISP_MODE: 5002 while the operator aligns, 5000 just before the measurement.
constexpr int32_t kSnapMode = 8, kLiveFringes = 5000, kLiveSnapAlign = 5002;
constexpr int32_t kSnapPixels = 101, kSnapMetres = 15, kSnapPhaseCounts = 102;
constexpr int kTextFileType = 32;
// Term numbers, used directly as indices into a slot's Zernike coefficients and the fit arrays, so
// they must stay below kZernikeTerms. The two tables share no term, which lets both fits write
// their constants to the one fitConstant array.
constexpr int kSnapComaTerms[8] = {6, 7, 13, 14, 22, 23, 33, 34};
constexpr int kSnapAstigTerms[8] = {4, 5, 11, 12, 20, 21, 31, 32};
constexpr double kSnapDegrees = 57.29577951308232;
constexpr double kTolerance = 3;
constexpr int kSnapRotateAboutWindowCentre = MT_ROT_SAME_WINDOW | MT_ROT_WINDOW_CENTRE;

// A missing cell, or one that does not answer, reads as 0.
double numberIn(rt::Object* c) {
  return c && c->respondsTo(rt::sel<"number">) ? c->perform(rt::sel<"number">).dbl() : 0;
}
void setNumberIn(rt::Object* c, double v) {
  if (c && c->respondsTo(rt::sel<"number:">)) c->perform(rt::sel<"number:">, v);
}
// A slot's "Meas" cell: key 1 "Done", key 0 the empty entry of a slot not measured.
void setDoneIn(rt::Object* c, bool done) {
  if (c && c->respondsTo(rt::sel<"selectionKey:">)) c->perform(rt::sel<"selectionKey:">, int32_t(done ? 1 : 0));
}

// The tilt direction in degrees within the tolerance about one of the diagonals.
bool within_tolerance(double d) { return std::fabs(-45 - d) <= kTolerance || std::fabs(135 - d) <= kTolerance; }
// The sign alone picks the diagonal, and 0 counts as positive. A direction of -47 is turned by +2
// to -45, and 120 by +15 to 135.
double rotation_target(double d) { return d < 0 ? -45 : 135; }

bool decide(const char* question) { return data_prompts().decide(question); }
// Outside interactive mode, or when quiet, this returns at once, so the measuring loops go on
// without waiting for the operator.
void confirm(const char* text) {
  if (interactiveMode && !(App2::quietFlag & 1)) app_host().confirmError(text);
}

// The first token of a line and where the rest starts.
const char* token(const char* s, std::string* out) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
  const char* b = s;
  while (*s && *s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') ++s;
  // At the end of the line the token is empty and the returned pointer stays on the terminator, so
  // asking for further tokens just gives more empty ones.
  out->assign(b, size_t(s - b));
  return s;
}

}  // namespace

// DBL_MAX marks a value not yet measured; snapClearAll puts the same mark back.
App2::SnapCalibration::SnapCalibration() {
  for (int s = 0; s < 6; ++s)
    tiltMag[s] = tiltDir[s] = zernRadius[s] = zernCentreX[s] = zernCentreY[s] = DBL_MAX;
}

// Returns 1 when a measurement can start. A missing calibrator or a zero resolution is reported
// here, so callers must not report it again; without hardware the answer is 0 and no message is
// given.
int32_t App2::snapCalibrationReady() {
  if (!instrumentLink().hardware()) return 0;
  rt::Object* cal = windows().calibrator;
  int32_t msg = 0;
  if (!cal) msg = kSnapMsgNoCalibrator;
  else if (!cal->respondsTo(rt::sel<"resolution">) || cal->perform(rt::sel<"resolution">).dbl() == 0)
    msg = kMsgLateralCalRequired;
  if (msg) errorNum(msg);
  return msg ? 0 : 1;
}

// Turns the slopes of the map's fitted plane into a tilt size and direction, both in radians, and
// returns 0 or a message number. Slopes of +s in x and -s in y give a direction of -45 degrees,
// and the opposite signs give 135, the two diagonals that are accepted.
int32_t App2::snapCalcTilt(int32_t slot) {
  auto* lateral = static_cast<UnCvtr*>(units().lateralUnitsConverter());
  auto* height = static_cast<UnCvtr*>(units().heightUnitsConverter());
  // The width of one pixel, taken through metres into phase counts, so that it has the same unit
  // as the heights and the slope over it is a true ratio. The negated test below also catches a
  // value that is not a number.
  double p = lateral ? lateral->convertFromTo(1, kSnapPixels, kSnapMetres) : DBL_MAX;
  if (!(p < DBL_MAX) || !height) return kMsgLateralCalRequired;
  p = height->convertFromTo(p, kSnapMetres, kSnapPhaseCounts);
  DataCell* map = find_data_cell(this, "D_PH_TST_MAT");
  if (map) map->requestData();  // its plane fit is made when the map is
  const auto* plane = map && map->respondsTo(rt::sel<"plnSurfInfoPtr">)
                          ? static_cast<const surfInfo*>(map->perform(rt::sel<"plnSurfInfoPtr">).ptr())
                          : nullptr;
  if (!plane) return errorNumToMessage(ERR_INVALID_PARAM);
  const double ax = std::atan2(plane->x_coef, p), ay = std::atan2(plane->y_coef, p);
  snapCal_.tiltMag[slot] = std::atan2(std::hypot(plane->x_coef, plane->y_coef), p);
  // A plane without slope has no direction and is stored as 0, which is outside the tolerance, so
  // the operator is asked about it.
  snapCal_.tiltDir[slot] = ax == 0 && ay == 0 ? 0 : std::atan2(ay, ax);
  return 0;
}

// Needs the direction that snapCalcTilt stored for this slot. A return of 0 does not prove that
// the slot was taken: an aborted fit also returns 0, and only the measured flag tells the two
// apart.
int32_t App2::acceptSnapMeasurement(int32_t slot) {
  const double d = snapCal_.tiltDir[slot] * kSnapDegrees;
  datamat* cn = static_cast<datamat*>(cnmatPtr());
  if (int e = mt_rotate_by_angle(cn, &cn->window, nullptr, nullptr, rotation_target(d) - d, kSnapRotateAboutWindowCentre))
    return errorNumToMessage(e);
  // The map was made before the turn; marking it stale keeps the Zernike fit below from using the
  // unturned heights.
  if (DataCell* map = find_data_cell(this, "D_PH_TST_MAT"); map && map->respondsTo(rt::sel<"dataStale:">))
    map->perform(rt::sel<"dataStale:">, 1);
  // A fit that fails has said why; its slot stays unmeasured rather than taking the old terms.
  userGetZernikes();
  if (userAbortFlag) return 0;
  for (int i = 0; i < kZernikeTerms; ++i) snapCal_.zern[slot][i] = numberIn(zernikeCoefCell(i));
  // Set last, once the whole row of terms is copied, because the line fits use any slot with this
  // flag.
  snapCal_.measured[slot] = 1;
  return 0;
}

bool App2::snapMeasurementAllowed() {
  if (keyOf(this, "P_ACQUISITION_MODE") != kSnapMode) {
    errorNum(kMsgNotSnapMode);
    return false;
  }
  return snapCalibrationReady() != 0;
}

// The common end of both measuring methods, also after an abort or an error. It refreshes the
// cells of all measured slots, while a slot that failed keeps the empty entry it was given at the
// start.
void App2::finishSnapMeasurement(int32_t message) {
  for (int s = 0; s < 6; ++s) {
    if (!snapCal_.measured[s]) continue;
    setNumberIn(snapCalTiltMagCell(s), snapCal_.tiltMag[s]);
    setNumberIn(snapCalTiltAngleCell(s), snapCal_.tiltDir[s]);
    setDoneIn(snapCalMeasCell(s), true);
  }
  snapCal_.inCalibration = 0;
  if (message) errorNum(message);
}

// Measures slot 0, the start that the other five slots build on. Its flag is dropped first, so
// after an abandoned restart snapCalMeasAtIncr refuses to run until a new start succeeds.
App2* App2::snapCalMeasStart() {
  snapCal_.measured[0] = 0;
  snapCal_.inCalibration = 1;
  setDoneIn(snapCalMeasCell(0), false);
  int32_t msg = 0;
  if (!snapMeasurementAllowed()) {
    snapCal_.inCalibration = 0;
    return this;
  }
  setKey(this, "P_LIVE_DISP_MODE", kLiveSnapAlign);
  if (!decide(" Set the Snapfringe Target Fringe Number \n and move the box to cover the cross. \n Continue with Measurement? ")) {
    snapCal_.inCalibration = 0;
    return this;
  }
  // Runs until a measurement is accepted, the user aborts or a step returns a message. Only the
  // wish to repeat reaches the bottom of the loop.
  for (;;) {
    setKey(this, "P_LIVE_DISP_MODE", kLiveFringes);
    userMeasure();
    if (userAbortFlag) break;
    // The base for the fringe numbers of slots 1 to 5, put back into the control after the file is
    // saved.
    snapCal_.startFringes = numberOf(this, "P_EFI_NUM_FRINGES");
    if ((msg = snapCalcTilt(0))) break;
    const double d = snapCal_.tiltDir[0] * kSnapDegrees;
    bool accept = within_tolerance(d);
    if (!accept) {
      char q[160];
      std::snprintf(q, sizeof q, "Tilt angle is %3.2lf and not within 3 deg tolerance. \nDo you want to repeat measurement?", d);
      // Declining to repeat accepts the measurement although it is out of tolerance; it is then
      // turned by the larger angle needed to reach the diagonal.
      if (!decide(q)) accept = true;
    }
    if (accept) {
      if ((msg = acceptSnapMeasurement(0))) break;
      // Radius and centre are kept for slot 0 alone, and these are the values the error file
      // records.
      snapCal_.zernRadius[0] = numberIn(zernikeCell("P_RADIUS"));
      snapCal_.zernCentreX[0] = numberIn(zernikeCell("P_CENTER_X"));
      snapCal_.zernCentreY[0] = numberIn(zernikeCell("P_CENTER_Y"));
      setCameraCntrlToAttrVal();
      snapCal_.cameraRes = numberOf(this, "A_LATERAL_RES");
      snapCal_.cameraSizeX = numberOf(this, "A_CAMERA_SIZE_X");
      snapCal_.cameraSizeY = numberOf(this, "A_CAMERA_SIZE_Y");
      break;
    }
    setKey(this, "P_LIVE_DISP_MODE", kLiveSnapAlign);
    confirm(" Adjust alignment and click OK. ");
  }
  finishSnapMeasurement(msg);
  return this;
}

// Slot 0 has its own method above, so any number outside 1 to 5 is ignored.
App2* App2::snapCalMeasAtIncr(int32_t slot) {
  if (slot < 1 || slot > 5) return this;
  snapCal_.measured[slot] = 0;
  snapCal_.inCalibration = 1;
  setDoneIn(snapCalMeasCell(slot), false);
  if (!snapMeasurementAllowed()) {
    snapCal_.inCalibration = 0;
    return this;
  }
  if (!snapCal_.measured[0]) {
    app_host().showFor("Must perform the initial start measurement first.", 2.0);
    snapCal_.inCalibration = 0;
    return this;
  }
  int32_t msg = 0;
  for (;;) {
    // Counted from the start and not from the previous slot, so slots can be measured in any order
    // or again. With a start of 10 and an increment of 5, slot 3 asks for 25 fringes.
    setNumber(this, "P_EFI_NUM_FRINGES", snapCal_.startFringes + slot * numberOf(this, "P_SNAP_FR_INCREMENT"));
    setKey(this, "P_LIVE_DISP_MODE", kLiveSnapAlign);
    confirm(" Move the box to completely cover the cross. ");
    setKey(this, "P_LIVE_DISP_MODE", kLiveFringes);
    userMeasure();
    if (userAbortFlag) break;
    if ((msg = snapCalcTilt(slot))) break;
    const double d = snapCal_.tiltDir[slot] * kSnapDegrees;
    bool accept = within_tolerance(d);
    if (!accept) {
      char q[160];
      std::snprintf(q, sizeof q,
                    "Tilt angle is %3.2lf deg and not within 3 deg tolerance. \nDo you want to repeat measurement?", d);
      if (!decide(q)) accept = true;
    }
    if (accept) {
      msg = acceptSnapMeasurement(slot);
      break;
    }
  }
  finishSnapMeasurement(msg);
  return this;
}

// Empties the slots and their cells; the last fit, the starting fringe number and the camera
// values stay as they are.
App2* App2::snapClearAll() {
  for (int s = 0; s < 6; ++s) {
    snapCal_.measured[s] = 0;
    snapCal_.tiltMag[s] = snapCal_.tiltDir[s] = DBL_MAX;
    snapCal_.zernRadius[s] = snapCal_.zernCentreX[s] = snapCal_.zernCentreY[s] = DBL_MAX;
    setNumberIn(snapCalTiltAngleCell(s), DBL_MAX);
    setNumberIn(snapCalTiltMagCell(s), DBL_MAX);
    setDoneIn(snapCalMeasCell(s), false);
  }
  return this;
}

App2* App2::setCameraCntrlToAttrVal() {
  setNumber(this, "P_CAMERA_SIZE_X", numberOf(this, "A_CAMERA_SIZE_X"));
  setNumber(this, "P_CAMERA_SIZE_Y", numberOf(this, "A_CAMERA_SIZE_Y"));
  setNumber(this, "P_CAMERA_RES", numberOf(this, "A_LATERAL_RES"));
  return this;
}

// Fits one straight line per term over the measured slots: the coefficient against the tilt for
// coma, against its square for astigmatism. A tilt of 0.002 thus enters as 0.002 in the first fit
// and as 0.000004 in the second.
int32_t App2::calcSnapErrZernInfo() {
  flt_pnt2 points[6];
  flt_pnt2_ary pairs{6, 0, points};
  for (int s = 0; s < 6; ++s)
    if (snapCal_.measured[s]) ++pairs.count;
  // Two points lie on a line whatever their errors, so at least three slots are needed for a fit
  // that averages anything.
  if (pairs.count < 3) return kMsgTooFewMeasurements;
  auto fit = [&](const int* terms, bool squared, double* slope) {
    for (int k = 0; k < 8; ++k) {
      const int z = terms[k];
      int n = 0;
      // Measured slots are packed to the front of the array, whichever they are, so the number of
      // points filled equals the count set above.
      for (int s = 0; s < 6; ++s) {
        if (!snapCal_.measured[s]) continue;
        const double t = snapCal_.tiltMag[s];
        points[n++] = flt_pnt2{float(squared ? t * t : t), float(snapCal_.zern[s][z])};
      }
      curvInfo line{};
      u_fit_line_pnt2(&pairs, &line);
      slope[z] = line.x_coef;
      snapCal_.fitConstant[z] = line.offset;
    }
  };
  fit(kSnapComaTerms, false, snapCal_.fitTilt);
  fit(kSnapAstigTerms, true, snapCal_.fitSquared);
  return 0;
}

App2* App2::saveSnapErrFile() {
  // The fit comes first, so with too few slots the user gets the message before being asked for a
  // file name.
  if (int32_t msg = calcSnapErrZernInfo()) {
    errorNum(msg);
    return this;
  }
  if (lastSnapErr_.empty()) setLastSnapErrFilePathSTR("SnapErr.txt");
  auto* fm = static_cast<FileManager*>(fileManager());
  if (!fm) return this;
  fm->setup();
  fm->confirmOverwrite(1);
  fm->notify(1);
  fm->verbose(1);
  rt::CharString* start = fm->startDir();
  fm->setPathForTypeTo(kTextFileType, start ? start->str() : "");
  fm->saveForUsing(kTextFileType, this, rt::sel<"saveSnapErrFileTo:">, getLastSnapErrFilePath(), 0);
  return this;
}

// The form the file manager calls back: null means saved, otherwise the text of the error.
rt::CharString* App2::saveSnapErrFileTo(const char* path) {
  const int32_t msg = saveSnapErrFileToPath(path);
  return msg ? rt::make<rt::CharString>(messageText(msg)) : nullptr;
}

int32_t App2::saveSnapErrFileToPath(const char* path) {
  // A plain path must be longer than six characters: "ab.txt" is refused and "abc.txt" passes. A
  // wide-marked path skips the length test.
  if (!path || (!u_text_is_wide(path) && std::strlen(path) <= 6)) return kMsgCannotCreate;
  ReplacingFile out;
  if (out.open(path)) return kMsgCannotCreate;
  FILE* f = out.file();
  const SnapCalibration& c = snapCal_;
  std::fprintf(f, "#Snapfringe Calibration Error File\n");
  std::fprintf(f, "#Instrument %s\n", textOf(this, "P_INSTRUMENT").c_str());
  std::fprintf(f, "\n");
  std::fprintf(f, "CameraRes\t%g\n", c.cameraRes);
  std::fprintf(f, "CameraSizeX\t%g\n", c.cameraSizeX);
  std::fprintf(f, "CameraSizeY\t%g\n", c.cameraSizeY);
  std::fprintf(f, "\n");
  std::fprintf(f, "#Zernike Info\n");
  std::fprintf(f, "Radius\t%g\n", c.zernRadius[0]);
  std::fprintf(f, "CenterX\t%g\n", c.zernCentreX[0]);
  // The space here reads back like the tabs above, since the reader splits on either.
  std::fprintf(f, "CenterY %g\n", c.zernCentreY[0]);
  std::fprintf(f, "\n");
  auto rows = [&](const char* title, const int* terms) {
    std::fprintf(f, "%s\n", title);
    for (int k = 0; k < 8; ++k) {
      const int z = terms[k];
      // The columns are the factors of the squared tilt, of the tilt, and the constant;
      // readSnapErrFile takes them in this order into inA, inB and inC.
      std::fprintf(f, "z%d\t\t%-16g %-16g %-16g\n", z, c.fitSquared[z], c.fitTilt[z], c.fitConstant[z]);
    }
    std::fprintf(f, "\n");
  };
  rows("#coma", kSnapComaTerms);
  rows("#astigmatism", kSnapAstigTerms);
  // The fringe control and the remembered path change only after the commit has succeeded.
  if (out.commit()) return kMsgCannotCreate;
  setNumber(this, "P_EFI_NUM_FRINGES", c.startFringes);
  setLastSnapErrFilePathSTR(path);
  return 0;
}

// Values are stored as they are read, and a bad term line does not stop the reading. After an
// error the good lines have therefore already replaced the earlier values.
int32_t App2::readSnapErrFile(const char* path) {
  FILE* f = path && *path ? u_fopen_reading(path, kSettingsFileLimit) : nullptr;
  if (!f) return kSnapMsgCannotOpen;
  SnapCalibration& c = snapCal_;
  struct Key {
    const char* name;
    double* value;
  } const keys[] = {{"radius", &c.inRadius},       {"centerX", &c.inCentreX},        {"centerY", &c.inCentreY},
                    {"cameraRes", &c.cameraRes}, {"cameraSizeX", &c.cameraSizeX}, {"cameraSizeY", &c.cameraSizeY}};
  int32_t answer = 0;
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    if (line[0] == '#' || line[0] == '\n' || line[0] == '\0') continue;
    std::string first;
    if (line[0] == 'z' || line[0] == 'Z') {
      // The letter becomes white space that the tokenizer skips, so "z12" yields "12". The whole
      // token must be a number, so "z12a" is refused.
      line[0] = '\t';
      const char* rest = token(line, &first);
      char* end = nullptr;
      const long index = std::strtol(first.c_str(), &end, 10);
      if (first.empty() || *end || index < 0 || index >= kZernikeTerms) {
        answer = kMsgBadErrFile;
        continue;
      }
      double v[3] = {0, 0, 0};
      // A missing column gives an empty token and reads as 0.
      for (double& x : v) {
        std::string t;
        rest = token(rest, &t);
        x = std::atof(t.c_str());
      }
      c.inA[index] = v[0], c.inB[index] = v[1], c.inC[index] = v[2];
      continue;
    }
    const char* rest = token(line, &first);
    if (first.empty()) continue;
    for (const Key& k : keys) {
      // Compares without case and only over the key's length, so "CenterX" matches "centerX". No
      // key is the beginning of another, so their order does not matter.
      if (strncasecmp(first.c_str(), k.name, std::strlen(k.name)) != 0) continue;
      std::string value;
      token(rest, &value);
      if (!value.empty()) *k.value = std::atof(value.c_str());
      break;
    }
  }
  // fgets ends the loop in the same way for a read error and for the end of the file; the stream
  // must be asked before it is closed.
  if (std::ferror(f)) answer = kMsgBadErrFile;
  std::fclose(f);
  return answer;
}

rt::Object* App2::snapErrFilePC() { return valueCellWithIdent("P_SNAP_ERR_FILE"); }
rt::Object* App2::efiSubtractPC() { return valueCellWithIdent("P_SNAP_FRINGE_SUB"); }

App2* App2::setLastSnapErrFilePathSTR(const char* path) {
  lastSnapErr_.set(path);
  return this;
}

rt::CharString* App2::getLastSnapErrFilePath() {
  return lastSnapErr_.text();
}
