// Entry handlers of the system calibration file: instrument, camera and light.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/hooks.h"
#include "core/instrument_types.h"
#include "files/syscal/syscal_reader.h"
#include "files/text_io.h"

namespace syscal_reading {

int h_system(Reader& r, const std::string& w) {
  sysInfo* si = r.si;
  si->system_type = syscal_word_value(kSysCalSystemWords, w.c_str());
  int a = syscal_read_int(r, 0, 99);
  int b = syscal_read_int(r, 1, 52);
  si->systemCode = int16_t(a * 100 + b);
  si->sysSerial = syscal_read_int(r, 100, 999999);
  if (r.err) return r.err;
  int c = syscal_peek_class(r);
  if (c == kEndClass) return 0;
  if (c != kWordClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected non-numeric string."), r.err;
  std::string t;
  syscal_scan_token(r, t);
  if (t != "R") return r.fail(ERR_SB_CALFILE_SYNTAX, "Unrecognized string."), r.err;
  si->rFlag = 1;
  return 0;
}

int h_version(Reader& r, const std::string&) {
  int fg = r.table_word(kSysCalGrabberWords);
  if (r.err) return r.err;
  r.si->frameGrabberType = fg;
  r.si->boardVersion = uint8_t(syscal_read_int(r, 0, 99999) & 0xFF);
  if (r.err) return r.err;
  int bt = r.table_word(kSysCalBoardWords);
  if (r.err) return r.err;
  r.si->board_type = bt;
  r.seenVersion = true;
  return 0;
}

int h_instr_name(Reader& r, const std::string&) { return r.text(&r.si->instrName), r.err; }
int h_unit(Reader& r, const std::string&) {
  r.si->unitNumber = int8_t(syscal_read_int(r, 0, 7));
  return r.err;
}
int h_instr_comm(Reader& r, const std::string&) {
  if (r.text(&r.si->instrComm)) r.seenComm = true;
  return r.err;
}

int h_mac(Reader& r, const std::string&) {
  if (can_create_info(r.si)) return ERR_NO_MEM;
  for (int i = 0; i < 6; ++i) {
    std::string t;
    if (!syscal_scan_token(r, t)) return r.err;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 16);
    if (t.empty() || *end) return r.fail(ERR_SB_CALFILE_SYNTAX, "Syntax error."), r.err;
    r.si->can->macAddress[i] = uint8_t(v & 0xFF);
  }
  r.seenComm = true;
  return 0;
}

static int camera_custom(Reader& r) {
  sysInfo* si = r.si;
  uint8_t* cc = si->cameraCustom;
  switch (si->board_type) {
    case kBoardRqi: case kBoardHlf: {
      si->cameraType = kCameraCustom;
      cc[kCamInterlaceFlag] = 1, cc[1] = 5, cc[kCamFieldCtrl] = 0;
      int c = syscal_peek_class(r);
      if (c == kNumberClass) cc[kCamFieldCtrl] = uint8_t(syscal_read_int(r, 0, 1));
      else if (c != kEndClass) return r.set(ERR_SB_CALFILE_SYNTAX), r.err;
      if (r.err) return r.err;
      tb_printf("Setting fieldCtrl to %d\n", cc[kCamFieldCtrl]);
      return 0;
    }
    case kBoardVktr: case kBoardFtp: {
      si->cameraType = kCameraCustom;
      cc[kCamInterlaceFlag] = 0;
      const uint8_t bytes[7] = {0, 1, 0, 1, 1, 0, 1};
      for (int i = 0; i < 7; ++i) cc[2 + i] = bytes[i];
      cc[kCamFieldCtrl] = 1;
      int c = syscal_peek_class(r);
      if (c == kNumberClass) cc[kCamInterlaceFlag] = uint8_t(syscal_read_int(r, 0, 1));
      else if (c != kEndClass) return r.set(ERR_SB_CALFILE_SYNTAX), r.err;
      if (r.err) return r.err;
      tb_printf("Setting interlaceFlag to %d\n", cc[kCamInterlaceFlag]);
      return 0;
    }
    case kBoardCan: case kBoardNotNeeded: {
      si->cameraType = kCameraCustom;
      cc[kCamFieldCtrl] = 0;
      int c = syscal_peek_class(r);
      if (c == kNumberClass) cc[kCamInterlaceFlag] = uint8_t(syscal_read_int(r, 0, 1));
      else if (c != kEndClass) return r.set(ERR_SB_CALFILE_SYNTAX), r.err;
      return r.err;
    }
    default:
      return r.fail(ERR_SB_CALFILE_SYNTAX, "Unexpected token."), r.err;
  }
}

static int camera_bad(Reader& r) {
  sysInfo* si = r.si;
  while (!r.err) {
    // the end of the file ends the list as the end of a line does
    if (syscal_peek_class(r) == kEndClass) break;
    if (!r.punct('[')) break;
    int x = syscal_read_int(r, 0, 700);
    if (!r.punct(',')) break;
    int y = syscal_read_int(r, 0, 484);
    if (!r.punct(']')) break;
    if (r.badCount >= kSysBadPixels)
      return r.fail(ERR_SB_CALFILE_VALUE_RANGE, "Too many camera bad pixels."), r.err;
    si->calBadPixels[r.badCount][0] = int16_t(x);
    si->calBadPixels[r.badCount][1] = int16_t(y);
    ++r.badCount;
    r.seenBadList = true;
  }
  return r.err;
}

int h_camera(Reader& r, const std::string&) {
  sysInfo* si = r.si;
  std::string w = r.subword({"type", "file", "config", "configuration", "dark", "align", "bad",
                             "bpixels", "bpix", "options", "pll", "period", "splitx", "splity",
                             "trans"});
  if (r.err) return r.err;
  if (w == "type") {
    std::string cw = syscal_next_keyword(r);
    if (r.err) return r.err;
    if (cw == "custom") return camera_custom(r);
    int t = syscal_word_value(kSysCalCameraWords, cw.c_str());
    if (t < 0) return r.fail(ERR_SB_CALFILE_SYNTAX, "Unexpected token."), r.err;
    si->cameraType = t;
    return 0;
  }
  if (w == "file") {
    for (char*& f : si->cameraFiles) si_free_text(&f);
    if (!r.text(&si->cameraFiles[0])) return r.err;
    for (int i = 1;; ++i) {
      int c = syscal_peek_class(r);
      if (c == kEndClass) return 0;
      if (c != kWordClass)
        return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected non-numeric string."), r.err;
      if (i >= kSysCameraFiles)
        return r.fail(ERR_SB_CALFILE_SYNTAX, "Too many camera file names."), r.err;
      std::string t;
      if (!syscal_scan_token(r, t)) return r.err;
      if (i == 1 && t == "NULL") continue;
      si->cameraFiles[i] = si_strdup(t.c_str());
      if (!si->cameraFiles[i]) return r.set(ERR_NO_MEM), r.err;
    }
  }
  if (w == "config" || w == "configuration") {
    uint8_t* cc = si->cameraCustom;
    if (si->board_type == kBoardRqi || si->board_type == kBoardHlf) {
      cc[kCamInterlaceFlag] = uint8_t(syscal_read_int(r, 0, 1));
      cc[1] = uint8_t(syscal_read_int(r, 0, 15));
      return r.err;
    }
    if (si->board_type == kBoardVktr || si->board_type == kBoardFtp) {
      const int hi[8] = {1, 1, 3, 1, 1, 1, 1, 1};
      const int slot[8] = {2, 3, 4, 5, 6, 8, 7, kCamFieldCtrl};  // bytes 3-7, 9, 8, fieldCtrl
      for (int i = 0; i < 8 && !r.err; ++i) cc[slot[i]] = uint8_t(syscal_read_int(r, 0, hi[i]));
      return r.err;
    }
    return r.fail(ERR_SB_CALFILE_SYNTAX, "Unexpected token."), r.err;
  }
  if (w == "dark") return si->cameraDark = int16_t(syscal_read_int(r, 0, 32767)), r.err;
  if (w == "align") {
    int a = r.table_word(kSysCalAlignWords);
    if (!r.err) si->cameraAlign = uint8_t(a);
    return r.err;
  }
  if (w == "bad" || w == "bpixels") return camera_bad(r);
  if (w == "bpix") {
    si->badPixelFileFlag = uint8_t(syscal_read_int(r, 0, 1));
    if (r.err) return r.err;
    int c = syscal_peek_class(r);
    if (c == kEndClass) return 0;
    if (c != kWordClass)
      return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected non-numeric string."), r.err;
    if (r.text(&si->badPixelFileName)) r.seenBadFile = true;
    return r.err;
  }
  if (w == "options") return si->cameraOptions = syscal_read_int(r, 0, 268435455), r.err;
  if (w == "pll") return si->cameraPll = syscal_read_int(r, 0, 1), r.err;
  if (w == "period") return 0;
  if (w == "splitx" || w == "splity") {
    si->splitDir = w == "splitx" ? 1 : 2;
    si->splitFirst = syscal_read_int(r, 1, 2047);
    si->splitSecond = syscal_read_int(r, 0, 10);
    return r.err;
  }
  // trans
  if (si->magCount == 0) {
    syscal_read_msg("A NomMag or SysMag specification must appear\nbefore a Camera Trans "
                    "specification.");
    return 0;
  }
  int i = syscal_read_int(r, 0, 14);
  int dx = syscal_read_int(r, -2047, 2047);
  int dy = syscal_read_int(r, -2047, 2047);
  if (!r.err) si->cameraTrans[i][0] = int16_t(dx), si->cameraTrans[i][1] = int16_t(dy);
  return r.err;
}

int h_light(Reader& r, const std::string&) {
  sysInfo* si = r.si;
  int type = r.table_word(kSysCalLightWords);
  if (r.err) return r.err;
  si->lightType = type;
  sysWavelength* wl = si->wavelengths;
  auto only = [&](double first) {
    wl[0].wavelength = first;
    for (int i = 1; i < kSysWavelengths; ++i) wl[i].wavelength = 0;
  };
  if (si->system_type == kSystemRwx)
    only(0.655e-6);
  else if (si->board_type == kBoardTarn)
    only(12.75e-6);
  else if (si->board_type == kBoardFtp)
    only(9e-6);
  else if (si->board_type != kBoardCan)
    for (sysWavelength& e : si->wavelengths) e = {0.6328e-6, 0};
  for (int i = 0; i < kSysWavelengths; ++i) {
    int c = syscal_peek_class(r);
    if (c == kEndClass) {
      if (i == 0 && type != 1)
        r.fail(ERR_SB_CALFILE_SYNTAX, "At least one wavelength value required.");
      return r.err;
    }
    double w = 0, b = 0;
    if (c == kNumberClass) {
      w = syscal_read_real_closed(r, 0.1, 15);
    } else if (c == kOpenClass) {
      r.punct('[');
      w = syscal_read_real_closed(r, 0.1, 15);
      if (!r.punct(',')) return r.err;
      b = syscal_read_real_closed(r, 0, 1);
      if (!r.punct(']')) return r.err;
    } else {
      return r.fail(ERR_SB_CALFILE_SYNTAX, "Syntax error."), r.err;
    }
    if (r.err) return r.err;
    wl[i] = {w * 1e-6, b * 1e-6};
    ++r.wavelengths;
  }
  return 0;
}

// Reads two numbers after the first pair when the line goes on: 0 absent, 1 read, -1 error.
static int optional_pair(Reader& r, int lo, int hi, int* a, int* b) {
  int c = syscal_peek_class(r);
  if (c == kEndClass) return 0;
  if (c != kNumberClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), -1;
  *a = syscal_read_int(r, lo, hi);
  *b = syscal_read_int(r, lo, hi);
  return r.err ? -1 : 1;
}

int h_llc(Reader& r, const std::string&) {
  sysInfo* si = r.si;
  std::string w = r.subword({"range", "target", "options", "config", "configuration", "freq",
                             "alignmodepct", "avgcurlimit", "fwdvoltage", "instr"});
  if (r.err) return r.err;
  sysLlcSet* l = si->llc;
  if (w == "range") {
    l[0].rangeLow = uint16_t(syscal_read_int(r, 0, 65535));
    l[0].rangeHigh = uint16_t(syscal_read_int(r, 0, 65535));
    if (r.err) return r.err;
    r.llcRanges = 1;
    int a = 0, b = 0;
    if (optional_pair(r, 0, 4096, &a, &b) == 1) {
      l[1].rangeLow = uint16_t(a), l[1].rangeHigh = uint16_t(b);
      r.llcRanges = 2;
    }
    return r.err;
  }
  if (w == "target") {
    l[0].target = int16_t(syscal_read_int(r, 64, 255));
    if (!r.err) r.seenTarget = true;
    return r.err;
  }
  if (w == "options") return si->llcOptions = syscal_read_int(r, 0, 268435455), r.err;
  if (w == "config" || w == "configuration") {
    l[0].config = uint8_t(syscal_read_int(r, 0, 255) | 1);
    if (r.err) return r.err;
    int c = syscal_peek_class(r);
    if (c == kEndClass) return 0;
    if (c != kNumberClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
    l[1].config = uint8_t(syscal_read_int(r, 0, 255) | 1);
    return r.err;
  }
  if (w == "freq") {
    l[0].freq = l[1].freq = syscal_read_int(r, 0, 1000000);
    return r.err;
  }
  if (w == "alignmodepct") {
    l[0].alignModePct = l[1].alignModePct = float(syscal_read_real_closed(r, 0, 100));
    return r.err;
  }
  if (w == "avgcurlimit" || w == "fwdvoltage") {
    bool cur = w == "avgcurlimit";
    int hi = cur ? 1000 : 10000;
    int a = syscal_read_int(r, 0, hi), b = syscal_read_int(r, 0, hi);
    if (r.err) return r.err;
    (cur ? l[0].curLimitA : l[0].fwdVoltageA) = uint16_t(a);
    (cur ? l[0].curLimitB : l[0].fwdVoltageB) = uint16_t(b);
    if (optional_pair(r, 0, hi, &a, &b) == 1) {
      (cur ? l[1].curLimitA : l[1].fwdVoltageA) = uint16_t(a);
      (cur ? l[1].curLimitB : l[1].fwdVoltageB) = uint16_t(b);
    }
    return r.err;
  }
  // instr
  std::string iw = syscal_next_keyword(r);
  if (r.err) return r.err;
  int t = syscal_word_value(kSysCalLlcInstrWords, iw.c_str());
  if (t < 0) return r.set(ERR_SB_CALFILE_SYNTAX), r.err;
  si->llcInstrType = t;
  if (t <= 2) r.text(&si->llcInstrPort);
  return r.err;
}

int h_adc(Reader& r, const std::string&) {
  r.subword({"clock"});
  if (!r.err) r.si->adcClock = int16_t(syscal_read_int(r, 0, 511));
  return r.err;
}

int h_ramp(Reader& r, const std::string&) {
  r.subword({"config", "configuration"});
  if (!r.err) r.text(&r.si->rampConfigFile);
  return r.err;
}

int h_mags(Reader& r, const std::string& w) {
  sysInfo* si = r.si;
  double* list = w == "nommag" ? si->nomMags : si->sysMags;
  for (int i = 0; i < kSysMags; ++i) list[i] = 0;
  if (syscal_peek_class(r) != kNumberClass)
    return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
  int count = 0;
  for (;;) {
    int c = syscal_peek_class(r);
    if (c == kEndClass) break;
    if (c != kNumberClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
    if (count == kSysMags)
      return r.fail(ERR_SB_CALFILE_SYNTAX, "Too many NomMag or SysMag values."), r.err;
    list[count++] = syscal_read_real_closed(r, 0, 100);
    if (r.err) return r.err;
  }
  if (si->magCount != 0 && si->magCount != count)
    return r.fail(ERR_SB_CALFILE_INCONSISTENT,
                  "The number of NomMag values and\nthe number of SysMag values are mismatched."),
           r.err;
  si->magCount = count;
  return 0;
}

int h_scancal(Reader& r, const std::string&) {
  r.si->scanCal[0] = syscal_read_real_closed(r, 0.85, 1.15);
  if (r.err) return r.err;
  int c = syscal_peek_class(r);
  if (c == kEndClass) return 0;
  if (c != kNumberClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
  r.si->scanCal[1] = syscal_read_real_closed(r, 0.85, 1.15);
  return r.err;
}

int h_invert(Reader& r, const std::string&) {
  r.si->invertData = uint8_t(syscal_read_int(r, 0, 255));
  if (!r.err) r.seenInvert = true;
  return r.err;
}

int h_flag(Reader& r, const std::string& w) {
  sysInfo* si = r.si;
  if (w == "nointensavg") si->noIntensAvg = 1;
  else if (w == "touchscreen") si->touchScreen = 1;
  else if (w == "ignorepzt") si->usePzt = 0;
  else if (w == "ignorelaps") si->useLaps = 0;
  else if (w == "ignorewand") si->useWand = 0;
  else if (w == "ignorezoom") si->useZoom = 0;
  else if (w == "ignoredualbrushmotor") si->useDualBrushMotor = 0;
  else if (w == "ignorefocusndw") si->useFocusNdw = 0;
  else if (w == "ringspot") {
    int b = si->board_type, s = si->system_type;
    if (b == 3 || (b == 8 && (s == 23 || s == 30 || s == 33))) si->ringSpot = 1;
  }
  return 0;
}

int h_sdccal(Reader& r, const std::string&) {
  int i = syscal_read_int(r, 0, 14);
  if (r.err) return r.err;
  sdcInfo& e = r.si->sdcCal[i];
  // F3-F6 (the diameter's ends), then F1, F2 (the centre).
  float* const slot[6] = {&e.camDiamEnd1[0], &e.camDiamEnd1[1], &e.camDiamEnd2[0],
                          &e.camDiamEnd2[1], &e.camCenter[0],   &e.camCenter[1]};
  for (int k = 0; k < 8; ++k) {
    int c = syscal_peek_class(r);
    if (c == kEndClass) return 0;
    if (c != kNumberClass) return r.set(ERR_SB_CALFILE_SYNTAX), r.err;
    if (k < 6) {
      *slot[k] = float(syscal_read_real_closed(r, -3.4028235e38, 3.4028235e38));
    } else {
      double v = syscal_read_real_closed(r, 0, 3.4028235e38);
      (k == 6 ? e.radCrv : e.diamM) = v;  // B, then A
    }
    if (r.err) return r.err;
  }
  return 0;
}

int h_pifoc(Reader& r, const std::string& w) {
  sysInfo* si = r.si;
  if (si_pifoc_create(si)) return r.set(ERR_NO_MEM), ERR_NO_MEM;
  sysPifoc* pf = si->pifoc;
  if (w == "pifoctype") return pf->type = syscal_read_int(r, 0, 2), r.err;
  pf->id = syscal_read_int(r, 0, w == "pztid" ? 99999 : 999999);
  if (r.err) return r.err;
  pf->scale = 0.928655;
  pf->beta = 0.0144;
  r.seenPifoc = true;
  if (w == "pztid") return 0;
  int c = syscal_peek_class(r);
  if (c == kEndClass) return 0;
  if (c != kNumberClass) return r.fail(ERR_SB_CALFILE_SYNTAX, "Expected number."), r.err;
  pf->scale = syscal_read_real_closed(r, 0.5, 2);
  pf->beta = syscal_read_real_closed(r, 0, 0.1);
  if (r.err) return r.err;
  if (pf->beta != 0 && pf->beta < 0.005) {
    syscal_read_msg("Beta = %g is non-zero and is not in range [%g,%g]", pf->beta, 0.005, 0.1);
    r.set(ERR_SB_CALFILE_VALUE_RANGE);
  }
  return r.err;
}

int h_pifoc_polarity(Reader& r, const std::string&) {
  return r.si->pifocPolarity = syscal_read_int(r, -1, 1), r.err;
}
int h_pztpwr(Reader& r, const std::string&) { return r.si->pztPower = syscal_read_int(r, -1, 1000), r.err; }

}  // namespace syscal_reading
