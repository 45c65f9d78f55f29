// Writing the system calibration file: every line the reader takes, in a fixed order, into a
// replacement file that takes the target's place only when every line was written and every
// check passed.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unistd.h>

#include "core/fs/config_dirs.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/fs/replacing_file.h"
#include "core/numeric/numeric_util.h"
#include "files/syscal/syscal.h"
#include "files/syscal/syscal_lex.h"
#include "files/text_io.h"

namespace syscal_write_local {

constexpr int W = 22;  // the keyword field's width
constexpr size_t kTargetMax = 271;

// A text value as the reader takes it back: quoted when it holds blanks or a comment mark, or
// is empty (a bare keyword would be read as a value missing).
std::string tv(const char* text) {
  if (*text && !std::strpbrk(text, " \t#")) return text;
  return std::string("\"") + text + "\"";
}

class Out {
 public:
  explicit Out(FILE* f) : f_(f) {}
  void put(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    va_list ap;
    va_start(ap, fmt);
    if (std::vfprintf(f_, fmt, ap) < 0) failed_ = true;
    va_end(ap);
  }
  bool failed() const { return failed_ || std::ferror(f_); }

 private:
  FILE* f_;
  bool failed_ = false;
};

// The light-level range line is needed when the ranges differ from what the reader gives back
// without it (level 0), or with the first pair alone (1); else it names both pairs (2).
int llc_range_level(const sysInfo* si) {
  auto same = [&](const sysLlcSet* d) {
    for (int k = 0; k < 2; ++k)
      if (d[k].rangeLow != si->llc[k].rangeLow || d[k].rangeHigh != si->llc[k].rangeHigh) return false;
    return true;
  };
  for (int given = 0; given < 2; ++given) {
    sysLlcSet d[2] = {};
    if (given == 1) d[0] = si->llc[0];
    syscal_llc_range_defaults(si->board_type, si->system_type, si->cameraType, d, given);
    if (same(d)) return given;
  }
  return 2;
}

// How many magnification values the SysMag and NomMag lines carry: every value the record holds
// (up to the last one that is not 0 in either list, and at least as many as the file gave, since
// the reader keeps and counts zeros between them), the same number in both lines so that they
// read back consistent. The gauge, Tarn, Peralux and Tarn-board systems always have at least
// their two zoom positions.
int mag_values(const sysInfo* si) {
  int n = si->magCount < 0 ? 0 : si->magCount > kSysMags ? kSysMags : si->magCount;
  for (int i = n; i < kSysMags; ++i)
    if (si->sysMags[i] != 0 || si->nomMags[i] != 0) n = i + 1;
  if (u_one_of(si->system_type, {14, 16, 17, 21}) && n < 2) n = 2;
  return n;
}

void write_mags(Out& o, const char* key, const double* m, int n) {
  if (n == 0) return;
  o.put("%-*s  %6.4f", W, key, m[0]);
  for (int i = 1; i < n; ++i) o.put("  %6.4f", m[i]);
  o.put("\n");
}

void write_period(Out& o, const char* key, int32_t s) {
  o.put("%-*s  %d:%02d:%02d:%02d", W, key, s / 86400, s / 3600 % 24, s / 60 % 60, s % 60);
}

void write_ftp(Out& o, const sysInfo* si) {
  const ftpInfo* f = si->ftp;
  if (f->materialsFile[0]) o.put("%-*s  %s\n", W, "FTPMaterials", tv(f->materialsFile).c_str());
  // Written only when set, as its neighbours are: the unset values (infinite) are no values the
  // reader takes, and a file without the line reads back unset.
  if (std::isfinite(f->sys[0]) && std::isfinite(f->sys[1]) && std::isfinite(f->sys[2]) && std::isfinite(f->sys[3]))
    o.put("%-*s  %.8g  %.8g  %.8g  %.8g\n", W, "FTPSys", f->sys[0], f->sys[1], f->sys[2], f->sys[3]);
  o.put("%-*s  %.8g\n", W, "FTPDmiScale", f->dmiScale);
  o.put("%-*s  %.8g\n", W, "FTPImageRot", f->imageRot);
  if (std::isfinite(f->zeroPtPos[0])) {
    o.put("%-*s  %g", W, "FTPZeroPtPos", f->zeroPtPos[0]);
    if (std::isfinite(f->zeroPtPos[1])) o.put("  %.6g\n", f->zeroPtPos[1]);
    else o.put("\n");
  }
  for (int table = 0; table < 2; ++table) {
    for (int i = 0; i < si->magCount; ++i) {
      const double* row = table == 0 ? f->disper[i] : f->avgK0[i];
      if (!(row[0] < FLT_MAX)) continue;
      o.put("%-*s  %d  %.6g", W, table == 0 ? "FTPDisper" : "FTPAvg_K0", i, row[0]);
      for (int k = 1; k < kFtpRowValues && row[k] < FLT_MAX; ++k) o.put("  %.6g", row[k]);
      o.put("\n");
    }
  }
  for (int i = 0; i < si->magCount; ++i)
    o.put("%-*s  %d  %.3g  %.3g\n", W, "FTPDmiCenter", i, f->dmiCenter[i][0], f->dmiCenter[i][1]);
  for (int i = 0; i < si->magCount; ++i)
    o.put("%-*s  %d  %.3g  %.3g\n", W, "FTPTiltCenter", i, f->tiltCenter[i][0],
          f->tiltCenter[i][1]);
  write_period(o, "FTPZeroGagePer", f->zeroGagePeriod);
  o.put("\n");
  write_period(o, "FTPTemperature", f->tempPeriod);
  o.put("   %0.2f\n", f->tempThreshold);
  if (f->logFile[0]) {
    o.put("%-*s  %s", W, "FTPLog", tv(f->logFile).c_str());
    if (f->logLimit1 != 1000000 || f->logLimit2 != 500000)
      o.put("  %d  %d", f->logLimit1, f->logLimit2);
    o.put("\n");
  }
}

void write_pid(Out& o, const sysPid* pid, char axis) {
  auto values = [&](const sysPidHalf& h) {
    o.put("  %d  %d  %d  %d  %d  %d  %g  %g  %g  %g\n", h.p1, h.p2, h.p3, h.p4, h.p5, h.p6,
          double(h.r[0]), double(h.r[1]), double(h.r[2]), double(h.r[3]));
  };
  bool fast = !si_pid_half_is_default(pid->fast), slow = !si_pid_half_is_default(pid->slow);
  const sysPidHalf &a = pid->fast, &b = pid->slow;
  bool same = a.p1 == b.p1 && a.p2 == b.p2 && a.p3 == b.p3 && a.p4 == b.p4 && a.p5 == b.p5 &&
              a.p6 == b.p6 && std::memcmp(a.r, b.r, sizeof a.r) == 0;
  char key[32];
  if (fast && slow && same) {
    o.put("PidVals_%c", axis);
    values(a);
    return;
  }
  if (fast) {
    std::snprintf(key, sizeof key, "PidVals_%c Fast", axis);
    o.put("%-*s", W, key);
    values(a);
  }
  if (slow) {
    std::snprintf(key, sizeof key, "PidVals_%c Slow", axis);
    o.put("%-*s", W, key);
    values(b);
  }
}

bool radius_scale_set(const sysRadiusScale& s) {
  return s.present == 1 || s.enabled == 1 || s.factor1 > 0 || s.factor2 > 0 || s.factor3 > 0 ||
         s.count != 0;
}

// Every line in its order; the result of the checks (0 when every type could be written).
int write_lines(Out& o, const sysInfo* si) {
  int result = 0;
  const int st = si->system_type, bt = si->board_type;
  o.put("# Quor System Calibration File\n");
  if (si->instrName) o.put("%-*s  \"%s\"\n", W, "InstrName", si->instrName);
  if (si->unitNumber) o.put("%-*s  %d\n", W, "Unit", si->unitNumber);
  if (!((st >= 4 && st <= 8) || (st >= 10 && st <= 35))) {
    syscal_write_msg("System type undefined.");
    result = ERR_SB_CAL_INFO_INCOMPLETE;
  }
  o.put("%-*s  %02d  %02d  %d  %s\n", W, si_system_type_name(st), si->systemCode / 100,
        si->systemCode % 100, si->sysSerial, si->rFlag ? "R" : "");
  o.put("%-*s  %s  %d  %s\n", W, "Version", si_frame_grabber_name(si->frameGrabberType),
        si->boardVersion, si_board_type_name(bt));
  // The reader takes a MAC address in place of InstrComm on any board: a record that holds one (it
  // is made only by reading the line) writes it back, or a file that named only the address would
  // come back without the board's communication.
  if (bt == 8 && !si->can) {
    syscal_write_msg("canInfo = NULL");
    result = ERR_INVALID_PARAM;
  } else if (si->can) {
    const uint8_t* m = si->can->macAddress;
    o.put("%-*s  %2.2X  %2.2X  %2.2X  %2.2X  %2.2X  %2.2X\n", W, "MacAddress", m[0], m[1], m[2],
          m[3], m[4], m[5]);
  }
  if (bt != 8 && si->instrComm) o.put("%-*s  %s\n", W, "InstrComm", tv(si->instrComm).c_str());
  int ct = si->cameraType;
  if (!((ct >= 1 && ct <= 9) || (ct >= 11 && ct <= 32)) && bt != 0) {
    syscal_write_msg("Camera Type undefined.");
    result = ERR_SB_CAL_INFO_INCOMPLETE;
  }
  const uint8_t* cc = si->cameraCustom;
  // No camera is no line: the reader has no word for an unknown camera and would refuse the file
  // (a system without a board needs none; with a board it is refused above).
  if (ct != 0) {
    o.put("%-*s  %s", W, "Camera Type", si_camera_type_name(ct));
    // The flag of a custom camera follows the name (the reader takes it after "custom").
    int flag = (bt == 1 || bt == 7) ? cc[kCamInterlaceFlag]
               : (bt == 3 || bt == 6) ? cc[kCamFieldCtrl]
               : (ct == 12 && (bt == 8 || bt == 9)) ? cc[kCamInterlaceFlag]
                                                    : 0;
    if (flag) o.put("  %d\n", flag);
    o.put("\n");
  }
  if (si->cameraFiles[0]) {
    o.put("%-*s  %s", W, "Camera File", tv(si->cameraFiles[0]).c_str());
    if (si->cameraFiles[1]) o.put("  %s", tv(si->cameraFiles[1]).c_str());
    if (si->cameraFiles[2]) {
      if (!si->cameraFiles[1]) o.put(" NULL");
      o.put("  %s", tv(si->cameraFiles[2]).c_str());
    }
    o.put("\n");
  }
  if (ct == 12 && (bt == 3 || bt == 6))
    o.put("%-*s  %d  %d\n", W, "Camera Config", cc[kCamInterlaceFlag], cc[1]);
  if (ct == 12 && (bt == 1 || bt == 7))
    o.put("%-*s  %d  %d  %d  %d  %d  %d  %d  %d\n", W, "Camera Config", cc[2], cc[3], cc[4], cc[5],
          cc[6], cc[8], cc[7], cc[kCamFieldCtrl]);
  if (si->cameraDark > 0) o.put("%-*s  %d\n", W, "Camera Dark", si->cameraDark);
  if (si->cameraAlign) o.put("%-*s  %s\n", W, "Camera Align", si_camera_align_name(si->cameraAlign));
  int bad = 0;
  while (bad < kSysBadPixels && si->calBadPixels[bad][0] >= 0) ++bad;
  if (bad == 0 && (si->badPixelFileFlag || si->badPixelFileName)) {
    o.put("%-*s  %d", W, "Camera Bpix", si->badPixelFileFlag);
    if (si->badPixelFileName) o.put("  %s", tv(si->badPixelFileName).c_str());
    o.put("\n");
  }
  for (int i = 0; i < bad; ++i) {
    if (i % 6 == 0) o.put("%-*s  ", W, "Camera BPixels");
    else o.put(" ");
    o.put("[%d,%d]", si->calBadPixels[i][0], si->calBadPixels[i][1]);
    if (i % 6 == 5 || i + 1 == bad) o.put("\n");
  }
  if (si->cameraOptions) o.put("%-*s  %d\n", W, "Camera Options", si->cameraOptions);
  if (si->rampConfigFile && std::strcmp(si->rampConfigFile, kRampConfigDefault) != 0)
    o.put("%-*s  %s\n", W, "Ramp Config", tv(si->rampConfigFile).c_str());

  if (!(si->lightType >= 1 && si->lightType <= 5) && bt != 0) {
    syscal_write_msg("Light Type undefined.");
    result = ERR_SB_CAL_INFO_INCOMPLETE;
  }
  char key[64];
  std::snprintf(key, sizeof key, "Light %s", si_light_type_name(si->lightType));
  o.put("%-*s  ", W, key);
  for (int i = 0; i < kSysWavelengths; ++i) {
    const sysWavelength& e = si->wavelengths[i];
    if (i > 0 && e.wavelength == 0) break;
    if (i > 0) o.put(" ");
    if (e.bandwidth != 0) o.put("[%.6f,%.6f]", e.wavelength * 1e6, e.bandwidth * 1e6);
    else o.put("%.6f", e.wavelength * 1e6);
  }
  o.put("\n");
  if (si->llcInstrType && si->llcInstrPort)
    o.put("%-*s  %s  %s\n", W, "LLC Instr", si_llc_instr_name(si->llcInstrType),
          tv(si->llcInstrPort).c_str());
  const sysLlcSet* l = si->llc;
  int level = llc_range_level(si);
  if (level) {
    o.put("%-*s  %d  %d", W, "LLC Range", l[0].rangeLow, l[0].rangeHigh);
    if (level == 2) o.put("  %d  %d", l[1].rangeLow, l[1].rangeHigh);
    o.put("\n");
  }
  if (l[1].config) o.put("%-*s  %d  %d\n", W, "LLC Config", l[0].config, l[1].config);
  else if (l[0].config != 1) o.put("%-*s  %d\n", W, "LLC Config", l[0].config);
  if (si->lightType == 5) o.put("%-*s  %d\n", W, "LLC Freq", l[0].freq);
  // An RQI board's file must name its target whatever the system, or it could not be read again.
  if (u_one_of(st, {4, 8, 18, 19, 23, 25, 26, 27, 30, 32, 33}) || bt == 3)
    o.put("%-*s  %d\n", W, "LLC Target", l[0].target);
  if (si->llcOptions) o.put("%-*s  %d\n", W, "LLC Options", si->llcOptions);
  if (l[0].curLimitA) {
    o.put("%-*s  %d  %d", W, "LLC AvgCurLimit", l[0].curLimitA, l[0].curLimitB);
    if (l[1].curLimitA) o.put("  %d  %d", l[1].curLimitA, l[1].curLimitB);
    o.put("\n");
  }
  if (l[0].fwdVoltageA) {
    o.put("%-*s  %d  %d", W, "LLC FwdVoltage", l[0].fwdVoltageA, l[0].fwdVoltageB);
    if (l[1].fwdVoltageA) o.put("  %d  %d", l[1].fwdVoltageA, l[1].fwdVoltageB);
    o.put("\n");
  }
  if (si->pztPower >= 0) o.put("%-*s  %d\n", W, "PztPwr", si->pztPower);
  if (si->adcClock) o.put("%-*s  %d\n", W, "ADC Clock", si->adcClock);
  if (si->pifoc) {
    if (u_one_of(st, {5, 7, 11, 13, 16, 20}))
      o.put("%-*s  %d  %.6f  %.6f\n", W, "Pifoc", si->pifoc->id, si->pifoc->scale,
            si->pifoc->beta);
    else
      o.put("%-*s  %d\n", W, "Pifoc", si->pifoc->id);
    if (si->pifocPolarity) o.put("%-*s  %d\n", W, "PifocPolarity", si->pifocPolarity);
    if (si->pifoc->type) o.put("%-*s  %d\n", W, "PifocType", si->pifoc->type);
  }
  const int mags = mag_values(si);
  write_mags(o, "SysMag", si->sysMags, mags);
  write_mags(o, "NomMag", si->nomMags, mags);
  if (si->splitDir == 1 || si->splitDir == 2)
    o.put("%-*s  %d  %d\n", W, si->splitDir == 1 ? "Camera SplitX" : "Camera SplitY",
          si->splitFirst, si->splitSecond);
  if (si->splitDir)
    for (int i = 0; i < si->magCount; ++i)
      o.put("%-*s  %d  %d  %d\n", W, "Camera Trans", i, si->cameraTrans[i][0],
            si->cameraTrans[i][1]);
  if (st == 16 && si->ftp) write_ftp(o, si);
  if (si->scanCal[1] != 0 && si->scanCal[1] != 1)
    o.put("%-*s  %g  %g\n", W, "ScanCal", si->scanCal[0], si->scanCal[1]);
  else if (si->scanCal[0] != 0 && si->scanCal[0] != 1)
    o.put("%-*s  %g\n", W, "ScanCal", si->scanCal[0]);
  if (si->turret) {
    if (si->turret2 == 5) o.put("%-*s  %d\n", W, "Turret", si->turret);
    else o.put("%-*s  %d  %d\n", W, "Turret", si->turret, si->turret2);
  }
  if (si->zoom) o.put("%-*s  %d\n", W, "Zoom", si->zoom);
  if (!si->useDualBrushMotor) o.put("IgnoreDualBrushMotor\n");
  if (!si->useLaps) o.put("IgnoreLAPS\n");
  if (!si->useWand) o.put("IgnoreWand\n");
  if (!si->useFocusNdw) o.put("IgnoreFocusNDW\n");
  if (!si->useZoom) o.put("IgnoreZoom\n");
  if (!si->usePzt) o.put("IgnorePZT\n");
  if (si->ringSpot == 1) o.put("RingSpot\n");
  if (si->diffDiskRate != -1) o.put("%-*s  %g\n", W, "DiffDiskRate", double(si->diffDiskRate));
  if (si->diffDiskFraction != 0.85f)
    o.put("%-*s  %g\n", W, "DiffDiskFraction", double(si->diffDiskFraction));
  if (si->xAxisBacklash != 0) o.put("%-*s  %g\n", W, "XAxisBacklash", si->xAxisBacklash);
  if (si->yAxisBacklash != 0) o.put("%-*s  %g\n", W, "YAxisBacklash", si->yAxisBacklash);
  if (si->zAxisCal != 0 && si->zAxisCal != 1) o.put("%-*s  %g\n", W, "ZAxisCal", double(si->zAxisCal));
  if (si->zAxisBacklash != 0 && si->zAxisBacklash != 5)
    o.put("%-*s  %g\n", W, "ZAxisBacklash", si->zAxisBacklash);
  if (si->zEncoder) o.put("%-*s  %d\n", W, "ZEncoder", si->zEncoder);
  if (si->zCanClosedLoop) o.put("%-*s  %d\n", W, "ZCanClosedLoop", si->zCanClosedLoop);
  for (int i = 0; i < kSysMags; ++i) {
    const sdcInfo& e = si->sdcCal[i];
    const float f[6] = {e.camDiamEnd1[0], e.camDiamEnd1[1], e.camDiamEnd2[0],
                        e.camDiamEnd2[1], e.camCenter[0],   e.camCenter[1]};
    bool set = e.diamM != 0 && e.radCrv != 0;
    for (float v : f) set = set && v != FLT_MAX;
    if (set)
      o.put("%-*s  %d  %g  %g  %g  %g  %g  %g  %g  %g\n", W, "SdcCal", i, double(f[0]), double(f[1]),
            double(f[2]), double(f[3]), double(f[4]), double(f[5]), e.radCrv, e.diamM);
  }
  if (st == 17) {
    o.put("%-*s  %g\n", W, "RadCrvFocCal", double(si->radCrvFocCal));
    o.put("%-*s  %g\n", W, "RadCrvPwrCal", double(si->radCrvPwrCal));
  }
  // The reader requires the line of these systems, so they keep it when it says 0.
  if (si->invertData || st == 14 || st == 16 || st == 17) o.put("%-*s  %d\n", W, "InvertData", si->invertData);
  if (si->noIntensAvg) o.put("NoIntensAvg\n");
  if (si->touchScreen) o.put("TouchScreen\n");
  if (si->motionConfig && si->motionDevice)
    o.put("%-*s  %s  %s\n", W, "MotionCtrl", tv(si->motionConfig).c_str(),
          tv(si->motionDevice).c_str());
  if (si->posInstrType && si->posInstrNames[0]) {
    o.put("%-*s  %s  %s", W, "PosInstr", si_pos_instr_name(si->posInstrType),
          tv(si->posInstrNames[0]).c_str());
    if (si->posInstrNames[1]) o.put("  %s\n", tv(si->posInstrNames[1]).c_str());
    else o.put("\n");
  }
  if (si->tempSensorType && si->tempSensorPort)
    o.put("%-*s  %s  %s\n", W, "TempSensor", si_temp_sensor_name(si->tempSensorType),
          tv(si->tempSensorPort).c_str());
  if (si->pendantMenuFile) o.put("%-*s  %s\n", W, "PendentMenu", tv(si->pendantMenuFile).c_str());
  for (int a = 0; a < kSysAxes; ++a)
    if (si->axisCompFiles[a]) {
      std::snprintf(key, sizeof key, "AxisComp_%c", kSysAxisLetters[a]);
      o.put("%-*s  %s\n", W, key, tv(si->axisCompFiles[a]).c_str());
    }
  for (int a = 0; a < kSysAxes; ++a)
    if (si->pid[a]) write_pid(o, si->pid[a], kSysAxisLetters[a]);
  if (si->wmComm) o.put("%-*s  %s\n", W, "wmComm", tv(si->wmComm).c_str());
  if (si->wmSysGain > 0) o.put("%-*s  %f\n", W, "wmSysGain", double(si->wmSysGain));
  if (si->wmMonOpd > 0) o.put("%-*s  %f\n", W, "wmMonOPD", si->wmMonOpd);
  if (si->wmTuneRange[0] > 0 && std::isfinite(si->wmTuneRange[0]))
    o.put("%-*s  %.3f  %.3f\n", W, "wmTuneRange", si->wmTuneRange[0] / 1e9,
          si->wmTuneRange[1] / 1e9);
  if (si->wmTuneRate[0] > 0 && std::isfinite(si->wmTuneRate[0]))
    o.put("%-*s  %.3f  %.3f\n", W, "wmTuneRate", si->wmTuneRate[0] / 1e9, si->wmTuneRate[1] / 1e9);
  if (si->ftpsiInvertData) o.put("%-*s  %d\n", W, "FtpsiInvertData", si->ftpsiInvertData);
  if (si->absWaveMeterPort && si->absWaveMeterPort[0])
    o.put("%-*s  %d  %s\n", W, "AbsWaveMeter", si->absWaveMeterMode,
          tv(si->absWaveMeterPort).c_str());
  if (si->gpibDev)
    o.put("%-*s  %d  %d  %d\n", W, "DynWaveGen", si->gpibDev->board, si->gpibDev->primary,
          si->gpibDev->secondary);
  if (const sysEncZoom* z = si->encZoom) {
    o.put("%-*s  %d\n", W, "RqiEncZoomConfig", z->config);
    // A backlash of either sign is the node's: only none (0) goes unwritten.
    if (z->backlash != 0) o.put("%-*s  %d\n", W, "RqiEncZoomBacklash", z->backlash);
    if (z->progLimLow > 0 || z->progLimHigh > 0)
      o.put("%-*s  %d  %d\n", W, "RqiEncZoomProgLim", z->progLimLow, z->progLimHigh);
    if (z->wandLimLow > 0 || z->wandLimHigh > 0)
      o.put("%-*s  %d  %d\n", W, "RqiEncZoomWandLim", z->wandLimLow, z->wandLimHigh);
    if (z->stdMagCount > 0) {
      o.put("%-*s  %g", W, "RqiEncZoomStdMags", z->stdMags[0]);
      for (int i = 1; i < z->stdMagCount; ++i) o.put("  %g", z->stdMags[i]);
      o.put("\n");
    }
    if (z->calFile) o.put("%-*s  %s\n", W, "RqiEncZoomCalFile", tv(z->calFile).c_str());
  }
  const sysRadiusScale* scales[2] = {&si->encodedRadiusScale, &si->intfRadiusScale};
  const char* names[2] = {"EncodedRadiusScale", "IntfRadiusScale"};
  for (int k = 0; k < 2; ++k)
    if (radius_scale_set(*scales[k]))
      o.put("%-*s  %d  %g  %g  %d  %g\n", W, names[k], scales[k]->enabled, scales[k]->factor1,
            scales[k]->factor2, scales[k]->count, scales[k]->factor3);
  if (si->sleepTimeout != 14400) {
    int s = si->sleepTimeout;
    o.put("%-*s  %d:%02d:%02d", W, "SleepTimeout", s / 3600, s / 60 % 60, s % 60);
  }
  return result;
}

}  // namespace syscal_write_local

int syscal_write_record(const sysInfo* si, const char* name) {
  CNumericLocale c_locale;
  char target[syscal_write_local::kTargetMax + 1];
  if (name && *name) {
    if (std::strlen(name) > syscal_write_local::kTargetMax) {
      syscal_msg_begin("Error writing system calibration file", ":\n");
      syscal_write_msg("File name too long.");
      return ERR_PARAM_OUT_OF_RANGE;
    }
    std::snprintf(target, sizeof target, "%s", name);
  } else {
    const char* dir = tb_get_config_dir();
    std::snprintf(target, sizeof target, "%s/%s", dir ? dir : ".",
                  tb_get_host_suffix_name(si->calFileNum));
  }
  char head[1008];
  std::snprintf(head, sizeof head, " \"%s\":\n", target);
  syscal_msg_begin("Error writing system calibration file", head);

  // The new version is written beside the target and renamed over it: what fails is told of the
  // target (a protected file, a FIFO in its place, a missing folder), never of the temporary file
  // that the user neither named nor will find.
  ReplacingFile file;
  if (file.open(target)) {
    syscal_write_msg("Cannot write \"%s\": %s", target, file.why().c_str());
    return ERR_CANT_WRITE_FILE;
  }
  syscal_write_local::Out out(file.file());
  int result = write_lines(out, si);
  if (result) return result;  // the replacement is abandoned: the old file stays
  if (out.failed()) {
    syscal_write_msg("Cannot write \"%s\": %s", target, std::strerror(errno ? errno : EIO));
    return ERR_CANT_WRITE_FILE;
  }
  if (int e = file.commit(true)) {
    syscal_write_msg("Cannot replace \"%s\": %s", target, file.why().c_str());
    return e;
  }
  return 0;
}

int syscal_write_file(int index, const char* name) {
  if (index < 0 || index >= kSysInfoCount) return ERR_PARAM_OUT_OF_RANGE;
  sysInfo* si = &sysInfoTable[index];
  si_close_cal_file(si);
  return syscal_write_record(si, name);
}
