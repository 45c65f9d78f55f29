// Entry handlers of the system calibration file: stage, gauge, wave monitor and peripherals.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "core/hooks.h"
#include "files/syscal/syscal_reader.h"
#include "files/text_io.h"

namespace syscal_reading {

int h_motion(Reader& r, const std::string&) {
  if (r.text(&r.si->motionConfig)) r.text(&r.si->motionDevice);
  return r.err;
}

// The instrument number stays in a local until r.err is checked, so a failed lookup leaves
// posInstrType as it was.
int h_posinstr(Reader& r, const std::string&) {
  sysInfo* si = r.si;
  int t = r.table_word(kSysCalPosInstrWords);
  if (r.err) return r.err;
  si->posInstrType = t;
  if (!r.text(&si->posInstrNames[0])) return r.err;
  // With one name on the line the second is freed, or a name from an earlier PosInstr line would
  // stay paired with the new instrument.
  if (syscal_peek_class(r) == kEndClass) return si_free_text(&si->posInstrNames[1]), 0;
  r.text(&si->posInstrNames[1]);
  return r.err;
}

int h_tempsensor(Reader& r, const std::string&) {
  std::string w = syscal_next_keyword(r);
  if (r.err) return r.err;
  if (w != "euro2216e") return r.set(ERR_SB_CALFILE_SYNTAX), r.err;
  r.si->tempSensorType = 1;
  r.text(&r.si->tempSensorPort);
  return r.err;
}

int h_pendant(Reader& r, const std::string&) { return r.text(&r.si->pendantMenuFile), r.err; }

// Turns the last letter of a keyword, in either case, into the index used by the per-axis arrays.
// The caller must pass a keyword that ends in one of kSysAxisLetters, since strchr answers null
// for another letter and the subtraction then has no meaning.
static int axis_of(const std::string& w) {
  return int(std::strchr(kSysAxisLetters, std::toupper(w.back())) - kSysAxisLetters);
}

int h_axiscomp(Reader& r, const std::string& w) {
  return r.text(&r.si->axisCompFiles[axis_of(w)]), r.err;
}

// Reads six integers and four reals into one half of an axis's PID record, or into both when no
// word comes first. The order, p1 to p6 and then r[0] to r[3], is the one write_pid prints, so the
// two must change together. Values are stored as they are read: a line that fails at p4 has
// already replaced p1 to p3.
int h_pidvals(Reader& r, const std::string& w) {
  int axis = axis_of(w);
  if (si_pid_create(r.si, axis)) return r.set(ERR_NO_MEM), r.err;
  sysPid* pid = r.si->pid[axis];
  bool fast = true, slow = true;
  if (syscal_peek_class(r) == kWordClass) {
    std::string t;
    syscal_scan_token(r, t);
    for (char& ch : t) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    // Each word switches off the other half: "PidVals_X Fast" leaves the slow values alone.
    if (t == "fast") slow = false;
    else if (t == "slow") fast = false;
    else return r.fail(ERR_SB_CALFILE_SYNTAX, "Unrecognized string."), r.err;
  }
  auto both = [&](auto member, auto value) {
    if (fast) pid->fast.*member = value;
    if (slow) pid->slow.*member = value;
  };
  // 2^23 - 1, the top of a signed 24-bit range; p1 and p2 may go down to -8388608, while p3, p4
  // and p6 start at 0.
  const int kBig = 8388607;
  int v = syscal_read_int(r, -kBig - 1, kBig);
  if (r.err) return r.err;
  both(&sysPidHalf::p1, v);
  v = syscal_read_int(r, -kBig - 1, kBig);
  if (r.err) return r.err;
  both(&sysPidHalf::p2, v);
  v = syscal_read_int(r, 0, kBig);
  if (r.err) return r.err;
  both(&sysPidHalf::p3, v);
  v = syscal_read_int(r, 0, kBig);
  if (r.err) return r.err;
  both(&sysPidHalf::p4, v);
  v = syscal_read_int(r, 0, 1);
  if (r.err) return r.err;
  both(&sysPidHalf::p5, int8_t(v));
  v = syscal_read_int(r, 0, kBig);
  if (r.err) return r.err;
  both(&sysPidHalf::p6, v);
  for (int k = 0; k < 4; ++k) {
    float f = float(syscal_read_real_closed(r, -2, 2));
    if (r.err) return r.err;
    if (fast) pid->fast.r[k] = f;
    if (slow) pid->slow.r[k] = f;
  }
  return 0;
}

// The second number is optional. Without it turret2 keeps what it had, 5 after a reset, and the
// writer prints one number when it finds 5.
int h_turret(Reader& r, const std::string&) {
  r.si->turret = syscal_read_int(r, 0, 255);
  if (r.err) return r.err;
  int c = syscal_peek_class(r);
  if (c == kEndClass) return 0;
  if (c != kNumberClass) return r.set(ERR_SB_CALFILE_SYNTAX), r.err;
  r.si->turret2 = syscal_read_int(r, 0, 255);
  return r.err;
}

int h_zoom(Reader& r, const std::string&) { return r.si->zoom = syscal_read_int(r, 0, 255), r.err; }

// Serves the keywords that carry a single number; each branch holds the limits of its own field,
// 0.85 to 1.15 for zaxiscal, for example. A word that matches no branch reads nothing and answers
// the current error.
int h_stage_real(Reader& r, const std::string& w) {
  sysInfo* si = r.si;
  if (w == "diffdiskrate") si->diffDiskRate = float(syscal_read_real_closed(r, 10, 80));
  else if (w == "diffdiskfraction") si->diffDiskFraction = float(syscal_read_real(r, 0, 2, false, true));
  else if (w == "xaxisbacklash") si->xAxisBacklash = float(syscal_read_real_closed(r, 0, 1000));
  else if (w == "yaxisbacklash") si->yAxisBacklash = float(syscal_read_real_closed(r, 0, 1000));
  else if (w == "zaxiscal") si->zAxisCal = float(syscal_read_real_closed(r, 0.85, 1.15));
  else if (w == "zaxisbacklash") si->zAxisBacklash = float(syscal_read_real_closed(r, 0, 100));
  else if (w == "zencoder") si->zEncoder = uint8_t(syscal_read_int(r, 0, 1));
  else if (w == "zcanclosedloop") si->zCanClosedLoop = uint8_t(syscal_read_int(r, 0, 1));
  else if (w == "radcrvfoccal") si->radCrvFocCal = float(syscal_read_real_closed(r, -100, 100));
  else if (w == "radcrvpwrcal") si->radCrvPwrCal = float(syscal_read_real_closed(r, -100, 100));
  else if (w == "ftpsiinvertdata") si->ftpsiInvertData = uint8_t(syscal_read_int(r, 0, 255));
  return r.err;
}

// A period of up to four parts ("d:h:m:s", or "h:m:s" for the sleep timeout); each total that
// passes the limit is stored at once. Answers the number of parts read.
static int period(Reader& r, const int* unit, int parts, double limit, int32_t* store32,
           uint16_t* store16) {
  // The total stays a double across the parts, so fractions count: "0:1.5" in days and hours is
  // 5400 seconds. Each part may reach 100 whatever its unit, so "1:30" is 86400 + 30 * 3600 =
  // 194400 seconds.
  double total = 0;
  for (int k = 0; k < parts; ++k) {
    total += syscal_read_real_closed(r, 0, 100) * unit[k];
    if (r.err) return k;
    // The limit is tested before the casts, so an excess total is not converted, but what the
    // earlier parts stored stays. With a limit of 8640000, "100:0:0:1" fails at its last part and
    // leaves 8640000 behind.
    if (total > limit) return r.fail(ERR_SB_CALFILE_VALUE_RANGE, "Value out-of-range."), k;
    if (store32) *store32 = int32_t(total);
    if (store16) *store16 = uint16_t(total);
    if (k + 1 == parts) return parts;
    int c = syscal_peek_class(r);
    if (c == kEndClass) return k + 1;
    if (c != kColonClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Syntax error."), k + 1;
    r.punct(':');
  }
  return parts;
}

// Prints the complaint and answers 0, so a line that comes before the magnifications does not
// count as an error.
static int mag_order(const char* what) {
  syscal_read_msg("A NomMag or SysMag specification must appear\nbefore %s specification.", what);
  return 0;
}

// Serves the FTP keywords, which fill different parts of the record's one ftpInfo. Whichever of
// them comes first in a file needs the structure, so it is asked for on every call, before the
// keyword is looked at.
int h_ftp(Reader& r, const std::string& w) {
  sysInfo* si = r.si;
  if (ftp_create_info(si)) return r.set(ERR_NO_MEM), ERR_NO_MEM;
  ftpInfo* f = si->ftp;
  static const int kDhms[4] = {86400, 3600, 60, 1};
  if (w == "ftpmaterials") {
    std::string t;
    if (syscal_scan_token(r, t)) std::snprintf(f->materialsFile, sizeof f->materialsFile, "%s", t.c_str());
    return r.err;
  }
  if (w == "ftplog") {
    std::string t;
    if (!syscal_scan_token(r, t)) return r.err;
    std::snprintf(f->logFile, sizeof f->logFile, "%s", t.c_str());
    // Both limits may be left out, or just the second; one that is missing keeps its value.
    for (int32_t* lim : {&f->logLimit1, &f->logLimit2}) {
      int c = syscal_peek_class(r);
      if (c == kEndClass) return 0;
      if (c != kNumberClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
      *lim = int32_t(syscal_read_real_closed(r, 0, 2147483647.0));
      if (r.err) return r.err;
    }
    return 0;
  }
  if (w == "ftpsys") {
    const double lo[4] = {0, 0, -1, 0}, hi[4] = {1, 1, 1, 10};
    for (int k = 0; k < 4 && !r.err; ++k) f->sys[k] = syscal_read_real_closed(r, lo[k], hi[k]);
    return r.err;
  }
  if (w == "ftpdmiscale") return f->dmiScale = syscal_read_real_closed(r, 1.5, 2.5), r.err;
  if (w == "ftpimagerot") return f->imageRot = syscal_read_real_closed(r, 0, 1), r.err;
  if (w == "ftpzeroptpos") {
    f->zeroPtPos[0] = syscal_read_real_closed(r, -10, 10);
    if (r.err) return r.err;
    int c = syscal_peek_class(r);
    if (c == kEndClass) return 0;
    if (c != kNumberClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
    f->zeroPtPos[1] = syscal_read_real_closed(r, -10, 10);
    return r.err;
  }
  if (w == "ftpdisper" || w == "ftpavgk0" || w == "ftpavg_k0") {
    if (si->magCount == 0) return mag_order("an FTPDisper or FTPAvg_K0");
    bool disper = w == "ftpdisper";
    int i = syscal_read_int(r, 0, 14);
    if (r.err) return r.err;
    // The two keywords share one layout, an index and then 2 to kFtpRowValues numbers; they differ
    // in the target row and in the limits, -2 pi to 2 pi against 0 to 100.
    double* row = disper ? f->disper[i] : f->avgK0[i];
    double lo = disper ? -2 * std::numbers::pi : 0, hi = disper ? 2 * std::numbers::pi : 100;
    if (syscal_peek_class(r) != kNumberClass)
      return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
    int count = 0;
    while (syscal_peek_class(r) == kNumberClass) {
      if (count == kFtpRowValues)
        return r.fail(ERR_SB_CALFILE_SYNTAX, "Too many FTPDisper or FTPAvg_K0 values."), r.err;
      row[count++] = syscal_read_real_closed(r, lo, hi);
      if (r.err) return r.err;
    }
    // One number does not make a row: "FTPDisper 3 0.1" arrives here with count 1, its value
    // already in row[0].
    if (count < 2)
      return r.fail(ERR_SB_CALFILE_SYNTAX, "Not enough FTPDisper or FTPAvg_K0 values."), r.err;
    return 0;
  }
  if (w == "ftpdmicenter" || w == "ftptiltcenter") {
    bool dmi = w == "ftpdmicenter";
    if (si->magCount == 0) return mag_order(dmi ? "an FTPDmiCenter" : "an FTPTiltCenter");
    int i = syscal_read_int(r, 0, 14);
    // Both coordinates go through locals and are stored after the check, so a failure leaves the
    // old centre whole.
    double x = syscal_read_real_closed(r, -100, 100), y = syscal_read_real_closed(r, -100, 100);
    if (r.err) return r.err;
    float* c = dmi ? f->dmiCenter[i] : f->tiltCenter[i];
    c[0] = float(x), c[1] = float(y);
    return 0;
  }
  if (w == "ftpzerogageper" || w == "ftpsysinitper") {
    period(r, kDhms, 4, 8640000, &f->zeroGagePeriod, nullptr);
    return r.err;
  }
  // ftptemperature
  int parts = period(r, kDhms, 4, 8640000, &f->tempPeriod, nullptr);
  // The threshold can follow only a period written with all four parts: after "1:2" a further
  // number is a syntax error inside period, and a line that ends there keeps the old threshold.
  if (!r.err && parts == 4) f->tempThreshold = syscal_read_real_closed(r, 0, 5);
  return r.err;
}

int h_wm(Reader& r, const std::string& w) {
  sysInfo* si = r.si;
  const double kMax = 2147483647.0;
  if (w == "wmcomm") {
    if (r.text(&si->wmComm)) r.seenWmComm = true;
    return r.err;
  }
  if (w == "wmsysgain") {
    si->wmSysGain = float(syscal_read_real_closed(r, 0, kMax));
    if (!r.err) r.seenWmGain = true;
    return r.err;
  }
  if (w == "wmmonopd") {
    si->wmMonOpd = syscal_read_real_closed(r, 0, kMax);
    if (!r.err) r.seenWmOpd = true;
    return r.err;
  }
  if (w == "wmtunerange" || w == "wmtunerate") {
    double* pair = w == "wmtunerange" ? si->wmTuneRange : si->wmTuneRate;
    // The file holds the value divided by 1e9, as the writer prints it: 1.5 on the line becomes
    // 1.5e9 here.
    pair[0] = syscal_read_real_closed(r, 0, kMax) * 1e9;
    if (r.err) return r.err;
    if (syscal_peek_class(r) != kNumberClass)
      return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
    pair[1] = syscal_read_real_closed(r, 0, kMax) * 1e9;
    return r.err;
  }
  // wmmaxbuckets: the memory limit is given in megabytes; more than fits in 32 bits is refused.
  si->wmMaxBuckets = syscal_read_int(r, 0, 2147483647);
  if (r.err) return r.err;
  if (syscal_peek_class(r) != kNumberClass)
    return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
  // 2047 * 1048576 is 2146435072, which still fits in an int; 2048 would give 2^31, one more than
  // it holds.
  int mb = syscal_read_int(r, 0, 2047);
  if (!r.err) si->wmMaxMemory = mb * 1048576;
  return r.err;
}

int h_abswavemeter(Reader& r, const std::string&) {
  r.si->absWaveMeterMode = syscal_read_int(r, 0, 1);
  if (!r.err) r.text(&r.si->absWaveMeterPort);
  return r.err;
}

// A decimal token converted whole; a token that is no number is refused.
static bool decimal_token(Reader& r, int* out) {
  std::string t;
  if (!syscal_scan_token(r, t)) return false;
  char* end = nullptr;
  long v = std::strtol(t.c_str(), &end, 10);
  // For an empty text strtol leaves end at the terminator too, so emptiness has to be tested
  // apart. *end catches a tail, as in "12a".
  if (t.empty() || *end || v < INT32_MIN || v > INT32_MAX)
    return r.fail(ERR_SB_CALFILE_SYNTAX, "Syntax error."), false;
  *out = int(v);
  return true;
}

int h_dynwavegen(Reader& r, const std::string&) {
  sysInfo* si = r.si;
  if (gpib_create_dev(si)) return r.set(ERR_NO_MEM), ERR_NO_MEM;
  int board = 0, secondary = 0;
  if (decimal_token(r, &board)) {
    si->gpibDev->board = board;
    si->gpibDev->primary = syscal_read_int(r, 0, 30);
    if (!r.err && decimal_token(r, &secondary)) {
      if (secondary != 0 && (secondary < 96 || secondary > 126)) {
        syscal_read_msg("%d out of range [%d,%d] and 0", secondary, 96, 126);
        r.set(ERR_SB_CALFILE_VALUE_RANGE);
      } else {
        si->gpibDev->secondary = secondary;
      }
    }
  }
  // A failed line must not leave a device filled in halfway, since the writer prints DynWaveGen
  // whenever gpibDev is set.
  if (r.err) gpib_free_dev(si);
  return r.err;
}

int h_enczoom(Reader& r, const std::string& w) {
  sysInfo* si = r.si;
  if (rqi_enc_zoom_create(si)) return r.set(ERR_NO_MEM), ERR_NO_MEM;
  sysEncZoom* z = si->encZoom;
  if (w == "rqienczoomconfig") return z->config = syscal_read_int(r, 0, 255), r.err;
  if (w == "rqienczoombacklash") return z->backlash = syscal_read_int(r, -1000, 1000), r.err;
  if (w == "rqienczoomproglim" || w == "rqienczoomwandlim") {
    bool prog = w == "rqienczoomproglim";
    int a = syscal_read_int(r, 0, 60000), b = syscal_read_int(r, 0, 60000);
    if (r.err) return r.err;
    (prog ? z->progLimLow : z->wandLimLow) = a;
    (prog ? z->progLimHigh : z->wandLimHigh) = b;
    return 0;
  }
  if (w == "rqienczoomcalfile") return r.text(&z->calFile), r.err;
  // rqienczoomstdmags
  z->stdMagCount = 0;
  if (syscal_peek_class(r) != kNumberClass)
    return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
  int count = 0;
  while (syscal_peek_class(r) == kNumberClass) {
    if (count == kSysMags)
      return r.fail(ERR_SB_CALFILE_SYNTAX, "Too many RqiEncZoomStdMag values."), r.err;
    z->stdMags[count++] = syscal_read_real_closed(r, 0, 100);
    if (r.err) return r.err;
  }
  // The count was set to 0 before the loop and gets its value only after the last number, so a
  // list that fails halfway reads as empty.
  z->stdMagCount = count;
  return 0;
}

int h_radius_scale(Reader& r, const std::string& w) {
  bool enc = w == "encodedradiusscale";
  sysRadiusScale& s = enc ? r.si->encodedRadiusScale : r.si->intfRadiusScale;
  s.present = 1;
  s.enabled = uint8_t(syscal_read_int(r, 0, 1));
  s.factor1 = syscal_read_real_closed(r, 0, 1);
  s.factor2 = syscal_read_real_closed(r, 0, 1);
  s.count = syscal_read_int(r, 0, 20);
  // Cleared first because an encoded line may end after count; factor3 would otherwise keep the
  // value of an earlier line.
  s.factor3 = 0;
  if (r.err) return r.err;
  // Only the encoded scale may stop here; for the other one the fifth number is required.
  if (enc) {
    int c = syscal_peek_class(r);
    if (c == kEndClass) return 0;
    if (c != kNumberClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
  }
  s.factor3 = syscal_read_real_closed(r, 0, 1);
  return r.err;
}

// Uses the 16-bit store: the limit of 20864 seconds (5:47:44) keeps the total within its range.
// "4:0:0" gives 14400, the reset default.
int h_sleep(Reader& r, const std::string&) {
  static const int kHms[3] = {3600, 60, 1};
  period(r, kHms, 3, 20864, nullptr, &r.si->sleepTimeout);
  return r.err;
}

// The remote-control text: kept for the process, nothing in the record uses it.
static char* g_remote = nullptr;
int h_remote(Reader& r, const std::string&) { return r.text(&g_remote), r.err; }

}  // namespace syscal_reading
