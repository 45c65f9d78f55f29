/*
 * Builds the system record's table of ramps, works out the timing of each, and answers searches
 * and conversions on the result. rr_get_ramp_info releases the old table, gathers candidates from
 * the configuration file or the ramps directory, drops those that fail their checks, derives
 * durations and crossings, and hands the rest to the record. Until that hand-over a local Building
 * owns the point arrays; afterwards si->rampTable owns them until rr_free_ramp_table. Ramps are
 * referred to by table index, so an index kept across a rebuild no longer means the same ramp.
 */
#include "instrument/ramps/ramp_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/fs/dir_list.h"
#include "core/fs/dir_util.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "instrument/inst_dispatch.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/ramps/wm_ramp_table.h"

namespace {

bool system_in(const sysInfo* si, std::initializer_list<int> types) {
  return std::find(types.begin(), types.end(), si->system_type) != types.end();
}

// Clears the pointer after freeing, so a second call on the same entry does nothing. Entries are
// copied as plain structs, so only one copy may ever be passed here.
void free_entry(rampInfo* e) {
  if (e->points) dm_free(e->points);
  e->points = nullptr;
}

// The entries being built, released unless handed to the record.
struct Building {
  // Pushing an entry hands its points to this list. An entry rejected before the push has to be
  // released by the code that rejects it.
  std::vector<rampInfo> entries;
  ~Building() {
    for (rampInfo& e : entries) free_entry(&e);
  }
};

// Cuts a name that is too long to kRampNameBytes - 1 characters and always terminates it.
void copy_name(char* dst, const char* src) {
  std::snprintf(dst, kRampNameBytes, "%s", src);
}

// Header values the instrument layer computes with; a file that breaks them cannot be played.
bool header_bounded(const rr_ramp_hdr_t& h) {
  // The trigger window must lie inside the points, since the crossing search indexes them with it.
  // Clock and camera rate are divisors later on, so zero and NaN are refused. Keeping updateRate
  // at 65535 or below keeps the divisor 65536 - updateRate at 1 or more.
  return h.nPoints > 0 && h.trigStartAddr >= 0 && h.trigStartAddr <= h.trigEndAddr &&
         h.trigEndAddr <= h.nPoints && std::isfinite(h.sampleClkFreq) && h.sampleClkFreq > 0 &&
         std::isfinite(h.cameraRate) && h.cameraRate > 0 && h.updateRate >= 0 &&
         h.updateRate <= 65535 && h.offset >= 0 && h.offset <= 65535 && std::isfinite(h.scanLen) &&
         std::isfinite(h.rampSlope);
}

}  // namespace

const char* rr_ramp_type_name(int type) {
  if (type == 0) return "SWLI";
  if ((type >= 1 && type <= 5) || (type >= 11 && type <= 15)) return "PMI";
  if (type == 17) return "BTW";
  if (type == 19) return "FR";
  return "?";
}

// Leaves a null table with zero counts, so it can be called repeatedly or before any table was
// built. Pointers to entries or their points are dangling afterwards.
void rr_free_ramp_table(sysInfo* si) {
  if (!si) return;
  if (si->rampTable) {
    for (int32_t k = 0; k < si->rampCount; ++k) free_entry(&si->rampTable[k]);
    dm_free(si->rampTable);
  }
  si->rampTable = nullptr;
  si->rampCount = 0;
  si->pmiRampCount = 0;
  // The monitor's table is built from the standard one's switch-on and goes with it.
  wm_free_ramp_table(si);
  std::memset(si->rampSlots, 0xFF, sizeof si->rampSlots);
  // A ramp started from the old table is no ramp a later wait may sleep through.
  rr_forget_started_ramp(si);
}

// Checks run in the order board, actuator, header bounds, serial, fringes per frame. The header
// may be changed even when the result is an error: a differing serial is overwritten before
// fringesPerFrame is judged. A foreign serial only causes a warning.
int rr_check_ramp_file(rr_ramp_hdr_t* h, const char* name, int board_type, int pifoc_serial,
                       int pzt_serial) {
  // The CAN board also takes files made for kBoardVktr; other boards take only their own type or
  // kBoardNone. rr_ramp_matches repeats this rule, so the two must change together, or a ramp
  // could load and then never be found.
  const bool fits = board_type == kBoardCan
                        ? (h->instrBdType == kBoardNone || h->instrBdType == kBoardVktr || h->instrBdType == kBoardCan)
                        : (h->instrBdType == kBoardNone || h->instrBdType == board_type);
  if (!fits) {
    tb_printf("Error: ramp data file %s is not compatible with this instrument\n", name);
    return ERR_WRONG_INSTR_BOARD;
  }
  const bool pmi = rr_is_pmi_type(h->rampType);
  int serial;
  if (pmi) {
    if (pzt_serial < 0) {
      tb_printf("Error: ramp data file \"%s\" can only be used with a PZT\n", name);
      return ERR_INVALID_PARAM;
    }
    serial = pzt_serial;
  } else if (rr_is_scan_type(h->rampType)) {
    if (pifoc_serial < 0) {
      tb_printf("Error: ramp data file \"%s\" can only be used with a PIFOC\n", name);
      return ERR_INVALID_PARAM;
    }
    serial = pifoc_serial;
  } else {
    tb_printf("Error: ramp data file \"%s\" is of unknown type %d\n", name, int(h->rampType));
    return ERR_CORRUPT_RAMP_FILE;
  }
  if (!header_bounded(*h)) {
    tb_printf("Error: ramp data file \"%s\" has an invalid header\n", name);
    return ERR_CORRUPT_RAMP_FILE;
  }
  // pztID holds the serial of whichever actuator plays the ramp: the PIFOC's for scan types, the
  // PZT's for phase types.
  if (h->pztID != serial) {
    tb_printf(pmi ? "Warning: ramp data file \"%s\" was generated for a different PZT\n"
                  : "Warning: ramp data file \"%s\" was generated for a different PIFOC\n",
              name);
    tb_printf("Changing ramp S/N from %d to %d\n", int(h->pztID), serial);
    h->pztID = serial;
  }
  float f = h->fringesPerFrame;
  bool valid = true;
  if (pmi) {
    // Phase ramps up to 13 buckets need 0.25 with 5 or 7 buckets and 0.125 with 11 or 13; other
    // counts in that range are refused. Above 13 buckets the value passes unchecked, zero
    // included.
    if (h->nBuckets <= 13) {
      const bool coarse = h->nBuckets == 5 || h->nBuckets == 7;
      const bool fine = h->nBuckets == 11 || h->nBuckets == 13;
      if (f == 0) f = coarse ? 0.25f : fine ? 0.125f : 0.0f;
      valid = (f == 0.25f && coarse) || (f == 0.125f && fine);
    }
  } else if (f == 0) {
    // A scan ramp without a value gets it from its slope, for example 243 gives 0.75. A slope
    // other than these four leaves 0 and the file is refused.
    const float s = h->rampSlope;
    f = s == 81 ? 0.25f : s == 243 ? 0.75f : s == 405 ? 1.25f : s == 567 ? 1.75f : 0.0f;
    valid = f != 0;
  } else {
    // Only positive odd multiples of 0.25 pass: 0.75 / 0.25 = 3 leaves remainder 1, while 0.5
    // gives 2 and remainder 0.
    const double q = double(f) / 0.25;
    valid = q == std::floor(q) && std::fmod(q, 2.0) == 1.0;
  }
  if (!valid) {
    tb_printf("Error: invalid fringesPerFrame %g in ramp data file \"%s\"\n", double(f), name);
    return ERR_INVALID_PARAM;
  }
  h->fringesPerFrame = f;
  return 0;
}

// Makes an entry that has no point data, only a header computed from the configuration line, for a
// profile held by the scanner itself. The message buffer must hold 128 bytes and is written only
// on failure.
bool rr_make_ext_profile_ramp(sysInfo* si, const rampSpec* spec, rampInfo* e, char* message) {
  std::memset(e, 0, sizeof *e);
  const char* name = spec->fileName;
  // At least two characters must follow the first dot, because both dot[1] and dot[2] are read
  // below.
  const char* dot = std::strchr(name, '.');
  if (!dot || std::strlen(dot + 1) < 2) {
    std::snprintf(message, 128, "Invalid external profile ramp name %s", name);
    return false;
  }
  // The prefix "extprofile" is 10 characters long, so the number starts at offset 10:
  // "extprofile3.xn" gives profile 3, polar 'x' and reserved180[1] = 0. A name without digits
  // there gives profile 0.
  const int profile = std::strlen(name) > 10 ? std::atoi(name + 10) : 0;
  const int most = rr_get_max_num_instr_ramps(si);
  if (profile > most) {
    std::snprintf(message, 128, "External profile ramp index %d is greater than maximum %d",
                  profile, most);
    return false;
  }
  rr_ramp_hdr_t& h = e->hdr;
  h.magicNumber = kRampMagic;
  h.rampType = spec->rampType;
  h.cameraRate = spec->cameraRate;
  h.grabSkip = spec->grabSkip;
  h.rampSlope = spec->rampSlope;
  h.scanLen = spec->scanLen;
  h.scanCal = spec->scanCal;
  h.fringesPerFrame = spec->fringesPerFrame;
  h.objMag = spec->objMag;
  h.sampleClkFreq = 5;
  h.offset = 0x8000;
  h.polar = static_cast<unsigned char>(dot[1]);
  h.reserved180[1] = dot[2] == 'n' ? 0 : 1;
  h.instrBdType = si->board_type;
  // Frames needed to cover the scan, rounded up. A scanLen of 10 at slope 80 gives 10000 / 80 =
  // 125 frames. At 100 frames per second that is 1.25 s, or 6250 points at the 5 kHz clock set
  // above. A slope of zero or less gives no frames instead of dividing by it.
  h.nBuckets = spec->rampSlope > 0
                   ? int32_t(std::ceil(double(spec->scanLen) * 1000 / double(spec->rampSlope)))
                   : 0;
  h.nPoints = int32_t(double(h.nBuckets) / double(spec->cameraRate) * 5000);
  h.rampID = profile;
  e->hide = spec->hide;
  e->slot = uint8_t(profile);
  copy_name(e->fileName, name);
  return true;
}

// Finds where the points first reach the header's offset inside the trigger window and stores the
// time from the first camera frame to that moment, in seconds. x is the sample clock in kHz. Needs
// loaded points; a window that never reaches the offset counts as a corrupt file.
int rr_calc_time_til_offset_crossing(rampInfo* e, double x) {
  if (!e || !e->points) return ERR_NO_RAMP_INFO;
  const rr_ramp_hdr_t& h = e->hdr;
  if (!rr_is_scan_type(h.rampType) || !(x > 0)) return ERR_INVALID_PARAM;
  // Number of the first frame boundary at or after the trigger start. With x = 5, trigStartAddr =
  // 110 and 100 frames per second, 0.022 s is 2.2 frames, so f0 = 3 and the reference time is 0.03
  // s. A crossing at sample 600, or 0.12 s, then gives 0.09 s.
  const double f0 = std::ceil(h.trigStartAddr / (1000 * x) * h.cameraRate);
  const bool rising = rr_crossing_sense(h) != 0;
  const int32_t end = std::min(h.trigEndAddr, h.nPoints);
  for (int32_t i = std::max(h.trigStartAddr, 0); i < end; ++i) {
    const double p = e->points[i];
    // A rising ramp skips points below the offset and a falling one skips those above it, so a
    // point equal to the offset counts as the crossing.
    if (rising ? p < h.offset : p > h.offset) continue;
    double t = i;
    // Interpolates between the two samples around the crossing. With offset 32768 and neighbours
    // 32760 and 32770, t is i - 1 + 0.8. Equal neighbours keep t = i, which avoids dividing by
    // zero.
    if (i > 0 && e->points[i - 1] != e->points[i])
      t = i - 1 + (double(e->points[i - 1]) - h.offset) /
                      (double(e->points[i - 1]) - double(e->points[i]));
    e->crossingTime = t / (1000 * x) - f0 / h.cameraRate;
    return 0;
  }
  return ERR_CORRUPT_RAMP_FILE;
}

// Takes the middle of the scan as the crossing, so it needs no points and ignores the clock
// argument. A scanLen of 100 at slope 50 has 50 / 0.05 = 1000 frames to the middle, which is 10 s
// at 100 frames per second.
int rr_calc_time_til_mid_scan(rampInfo* e, double) {
  if (!e) return ERR_NO_RAMP_INFO;
  const rr_ramp_hdr_t& h = e->hdr;
  if (!rr_is_scan_type(h.rampType)) return ERR_INVALID_PARAM;
  e->crossingTime = (h.scanLen / 2.0) / (h.rampSlope / 1000.0) / h.cameraRate;
  return 0;
}

// Turns the stored crossing time back into a distance in scanLen units, so one of the crossing
// calculations must have run first. After rr_calc_time_til_mid_scan the result is half the scan
// length.
int rr_calc_ext_profile_value(const rampInfo* e, double* value) {
  if (!e) return ERR_NO_RAMP_INFO;
  if (!value || !rr_is_scan_type(e->hdr.rampType)) return ERR_INVALID_PARAM;
  *value = e->crossingTime * e->hdr.rampSlope * e->hdr.cameraRate / 1000;
  return 0;
}

// Starts from a sign given by the system type and flips it for negative PIFOC polarity and again
// for sense 0, so two flips cancel. System type 22 with polarity -1 and sense 0 goes 1, -1, 1 and
// returns 1.
int rr_ramp_direction(const sysInfo* si, int32_t sense) {
  int s = system_in(si, {22, 28, 31, 34}) ? 1 : -1;
  if (si->pifocPolarity == -1) s = -s;
  if (sense == 0) s = -s;
  return s == 1 ? 1 : 2;
}

// The code is four times the value, so 1.25 gives 5. Values within 0.001 of a listed one are
// accepted; on failure *code is untouched.
int rr_fringes_per_frame_code(double f, int* code) {
  static const double kValues[] = {0.25, 0.75, 1.25, 1.75, 2.25, 2.75, 5.25};
  for (double v : kValues)
    if (std::fabs(f - v) <= 0.001) {
      *code = int(std::lround(v * 4));
      return 0;
    }
  tb_printf("Invalid fringesPerFrame %g\n", f);
  return ERR_INTERNAL_TB;
}

// These scan type codes are not those of rr_fringes_per_frame_code: 0.75 is 5 here but 3 there.
int rr_scan_type_fringes_per_frame(int scan_type, double* f) {
  static const int kCodes[] = {1, 5, 9, 17, 33, 65};
  static const double kValues[] = {0.25, 0.75, 1.25, 1.75, 2.25, 2.75};
  for (int k = 0; k < 6; ++k)
    if (kCodes[k] == scan_type) {
      *f = kValues[k];
      return 0;
    }
  tb_printf("Internal error: invalid scanType %d\n", scan_type);
  return ERR_INTERNAL_TB;
}

// Rounds to the nearest whole number, then moves 95 to 100 and 145 to 150. Thus 94.6 becomes 100,
// while 94.4 stays 94.
int rr_round_scan_length(double len) {
  const int r = int(std::floor(len + 0.5));
  return r == 95 ? 100 : r == 145 ? 150 : r;
}

const char* rr_get_std_ramp_filename(const rr_ramp_hdr_t* h) {
  // Each thread has its own buffer, but a second call on the same thread overwrites the first
  // name.
  static thread_local char name[128];
  char rate[16];
  // The name carries the rate after skipped frames: a cameraRate of 200 with grabSkip 1 is written
  // as 100. With scanLen 100, slope 81, polar 'x' and serial 12, a type 0 ramp is named
  // "d100s81c100.x12".
  std::snprintf(rate, sizeof rate, "%d", int(std::floor(h->cameraRate / (h->grabSkip + 1) + 0.5)));
  const char polar = char(h->polar);
  switch (h->rampType) {
    case 0:
      std::snprintf(name, sizeof name, "d%ds%dc%s.%c%d", int(h->scanLen), int(h->rampSlope), rate,
                    polar, int(h->pztID));
      return name;
    case 17:
      std::snprintf(name, sizeof name, "d%ds%dc%sm%d.%c%d", int(h->scanLen), int(h->rampSlope),
                    rate, int(h->objMag), polar, int(h->pztID));
      return name;
    default:
      if (rr_is_pmi_type(h->rampType)) {
        std::snprintf(name, sizeof name, "p%dc%s.%c%d", int(h->nBuckets), rate,
                      h->rampMux == 1 ? 'q' : 'p', int(h->pztID));
        return name;
      }
      tb_printf("rr_get_std_ramp_filename: unsupported ramp type %d", int(h->rampType));
      return nullptr;
  }
}

int rr_assign_ramp_id(sysInfo* si, int index) {
  if (!si || !si->rampTable) return ERR_NO_RAMP_INFO;
  if (index < 0 || index >= si->rampCount) return ERR_INVALID_RAMP_INDEX;
  bool used[255] = {};
  for (int32_t k = 0; k < si->rampCount; ++k) {
    const int32_t id = si->rampTable[k].hdr.rampID;
    // The entry's own ID is left out, so it may get the same one back. IDs outside 0 to 254 cannot
    // collide with a new one and would overrun the array.
    if (k != index && id >= 0 && id < 255) used[id] = true;
  }
  for (int id = 0; id < 255; ++id)
    if (!used[id]) {
      si->rampTable[index].hdr.rampID = id;
      return 0;
    }
  tb_printf("rr_assign_ramp_id: no available ramp ID values\n");
  return ERR_PARAM_OUT_OF_RANGE;
}

int rr_write_ramp_config(sysInfo* si, const char* path) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  if (!si->rampTable) return ERR_NO_RAMP_INFO;
  if (si->rampCount <= 0 || si->rampCount > kRampTableMax) return ERR_INVALID_RAMP_INDEX;
  if (!path) return ERR_INVALID_PARAM;
  std::vector<rampSpec> specs(size_t(si->rampCount));
  for (int32_t k = 0; k < si->rampCount; ++k) {
    const rampInfo& e = si->rampTable[k];
    rampSpec& s = specs[size_t(k)];
    std::memset(&s, 0, sizeof s);
    s.rampType = e.hdr.rampType;
    s.wavelenSelect = e.hdr.wavelenSelect;
    // A derived entry is stored as '+' followed by its base's name, but the configuration file
    // expects a bare "+", meaning the last loaded ramp before it. Entries are therefore written in
    // table order.
    const std::string name = e.fileName[0] == '+' ? "+" : e.fileName;
    std::snprintf(s.fileName, sizeof s.fileName, "%s", name.substr(0, kRampCfgNameMax).c_str());
    s.scanLen = e.hdr.scanLen;
    s.cameraRate = e.hdr.cameraRate;
    s.cameraInterlace = e.hdr.cameraInterlace;
    s.grabSkip = e.hdr.grabSkip;
    s.fringesPerFrame = e.hdr.fringesPerFrame;
    s.rampSlope = e.hdr.rampSlope;
    s.objMag = e.hdr.objMag;
    s.scanCal = e.hdr.scanCal;
    s.hide = e.hide;
  }
  return rr_write_ramp_cfg_file(path, specs.data(), si->rampCount);
}

// Type 1 stands for all phase types here. A bucket count, scan length or rate of zero or less, and
// a negative mux or skip, mean "any". The first mismatch ends the comparison and supplies the
// text.
bool rr_ramp_matches(sysInfo* si, int index, int type, int buckets, double scan_len, int mux,
                     double rate, int skip, char* why) {
  char local[160];
  char* w = why ? why : local;
  constexpr size_t kWhy = 128;
  auto no = [&](const char* f, auto... a) {
    if constexpr (sizeof...(a) == 0) std::snprintf(w, kWhy, "%s", f);
    else std::snprintf(w, kWhy, f, a...);
    return false;
  };
  if (!si || !si->valid || !si->rampTable) return no("invalid sysInfo");
  if (index < 0 || index >= si->rampCount) return no("invalid rampIndex");
  if (type < 0 || type > 20) return no("expected rampType = %d is invalid", type);
  const rr_ramp_hdr_t& h = si->rampTable[index].hdr;
  if (h.rampType < 0 || h.rampType > 20) return no("ramp rampType = %d is invalid", int(h.rampType));
  if (rr_is_pmi_type(h.rampType) ? type != 1 : type != h.rampType)
    return no("ramp rampType = %d (%s)  expected %d (%s)", int(h.rampType),
              rr_ramp_type_name(h.rampType), type, rr_ramp_type_name(type));
  if (buckets > 0 && buckets != h.nBuckets)
    return no("ramp nBuckets = %d  expected nBuckets = %d", int(h.nBuckets), buckets);
  // Written as a negated "within tolerance" so that a NaN counts as a mismatch. An expected 100
  // accepts 99 to 101.
  if (scan_len > 0 && !(std::fabs(scan_len - h.scanLen) <= 1))
    return no("ramp scanLen = %g  expected scanLen = %g", double(h.scanLen), scan_len);
  if (mux >= 0 && mux != h.rampMux)
    return no("ramp rampMux = %d  expected rampMux = %d", int(h.rampMux), mux);
  if (rate > 0 && !(std::fabs(rate - h.cameraRate) <= 0.1))
    return no("ramp cameraRate = %g  expected cameraRate = %g", double(h.cameraRate), rate);
  if (skip >= 0 && skip != h.grabSkip)
    return no("ramp grabSkip = %d  expected grabSkip = %d", int(h.grabSkip), skip);
  const int b = si->board_type;
  const bool fits = b == kBoardCan
                        ? (h.instrBdType == kBoardNone || h.instrBdType == kBoardVktr || h.instrBdType == kBoardCan)
                        : (h.instrBdType == kBoardNone || h.instrBdType == b);
  if (!fits) return no("ramp instrBdType = %d  expected instrBdType = %d", int(h.instrBdType), b);
  return true;
}

// The first match in table order wins. In a table built from the directory that is the one with
// the smallest scanLength; with a configuration file it is the one listed first.
int rr_get_ramp_index(sysInfo* si, int type, int buckets, double scan_len, int mux, double rate,
                      int skip) {
  if (!si || !si->valid || !si->rampTable) return -1;
  for (int32_t k = 0; k < si->rampCount; ++k)
    if (rr_ramp_matches(si, k, type, buckets, scan_len, mux, rate, skip, nullptr)) return k;
  return -1;
}

int rr_get_ramp_info(sysInfo* si) {
  if (!si || !si->valid) {
    tb_printf("rr_get_ramp_info: %s\n", tb_err_name(ERR_SYS_INFO_NOT_AVAIL));
    return ERR_SYS_INFO_NOT_AVAIL;
  }
  int err = 0;
  if (!si->pifoc && system_in(si, {5, 7, 11, 13, 20, 22, 28, 31, 34})) {
    err = ERR_WRONG_SYSTEM_TYPE;
    tb_printf("rr_get_ramp_info: %s\n", tb_err_name(err));
    return err;
  }
  // A serial of -1 means the actuator is absent, and ramps that need it are then refused by the
  // checks below.
  const int pifoc_serial = si->pifoc ? si->pifoc->id : -1;
  const int pzt_serial = system_in(si, {5, 11}) ? -1 : si->sysSerial;
  const bool pi_scanner = inst_has_pi_scanner(si);
  const int board = si->board_type;
  // The errors returned above leave the previous table in place; from here on it is gone, and a
  // failed build leaves the record without one.
  rr_free_ramp_table(si);
  si->rampCfgUsed = 0;
  si->rampIndex = -1;
  const bool keep = std::getenv(kKeepRampsEnv) != nullptr;
  if (keep) tb_printf("Found env var %s\n", kKeepRampsEnv);

  Building b;
  int loaded = 0, derived = 0, swli = 0, btw = 0, pmi = 0;
  auto fail = [&](int e) {
    tb_printf("rr_get_ramp_info: %s\n", tb_err_name(e));
    return e;
  };
  const char* dir = tb_get_ramps_dir();
  if (!dir) return fail(ERR_NO_RAMP_INFO);
  tb_printf("Ramp directory: %s\n", dir);
  const std::string dir_s = dir;
  const char* cfg_name = si_ramp_config_name(si);
  bool cfg_mode = false;
  if (cfg_name && *cfg_name) {
    // A configuration file that cannot be accessed falls back to the directory scan. One that is
    // there but cannot be read, or is empty, fails the build instead.
    cfg_mode = u_file_status((dir_s + "/" + cfg_name).c_str());
    if (!cfg_mode) tb_printf("Cannot access ramp config file \"%s\"\n", cfg_name);
  }

  if (cfg_mode) {
    const std::string path = dir_s + "/" + cfg_name;
    tb_printf("Reading ramp config file \"%s\"\n", path.c_str());
    rampSpec* specs = nullptr;
    int32_t n = 0;
    err = rr_read_ramp_config(path.c_str(), &specs, &n);
    if (err) return fail(err);
    struct SpecsFree {
      rampSpec* p;
      ~SpecsFree() { dm_free(p); }
    } specs_free{specs};
    if (n == 0) return fail(ERR_NO_RAMP_INFO);
    int last_loaded = -1;
    // A bad line is reported and skipped, so one unusable ramp does not cost the others. Only an
    // empty result fails the build.
    for (int32_t k = 0; k < n; ++k) {
      const int line = k + 1;
      if (int(b.entries.size()) >= kRampTableMax) {
        tb_printf("Ramp config warning: too many ramp config entries, ignoring entries %d to %d\n",
                  line, int(n));
        break;
      }
      const rampSpec& s = specs[k];
      if (rr_is_scan_type(s.rampType)) {
        if (pifoc_serial < 0) {
          tb_printf("Ramp config error: ramp %d can only be used with a PIFOC\n", line);
          continue;
        }
      } else if (rr_is_pmi_type(s.rampType)) {
        if (pzt_serial < 0) {
          tb_printf("Ramp config error: ramp %d can only be used with a PZT\n", line);
          continue;
        }
      } else {
        tb_printf("Ramp config error: ramp %d is of unknown type %d\n", line, int(s.rampType));
        continue;
      }
      rampInfo e;
      std::memset(&e, 0, sizeof e);
      if (std::strstr(s.fileName, "extprofile")) {
        if (!pi_scanner) {
          tb_printf("Ramp config error: ramp %d \"%s\" is invalid for this instrument\n", line,
                    s.fileName);
          continue;
        }
        char msg[128];
        if (!rr_make_ext_profile_ramp(si, &s, &e, msg)) {
          tb_printf("Ramp config error: ramp %d: %s\n", line, msg);
          continue;
        }
        b.entries.push_back(e);
        ++loaded;
        // External profiles leave the loop here and so keep the profile number as rampID, unlike
        // the numbering further down.
        last_loaded = int(b.entries.size()) - 1;
        continue;
      }
      if (s.fileName[0] == '+') {
        if (last_loaded < 0) {
          tb_printf("Ramp config error: no loaded ramp data from which to derive config ramp %d\n",
                    line);
          continue;
        }
        // This reference holds only until the push_back below, which may move the entries.
        const rampInfo& base = b.entries[size_t(last_loaded)];
        if (rr_derive_ramp(&base, &e, &s) != 0) {
          free_entry(&e);
          tb_printf("Ramp config error: cannot derive config ramp %d from ramp data file \"%s\"\n",
                    line, base.fileName);
          continue;
        }
        copy_name(e.fileName, (std::string("+") + base.fileName).c_str());
        ++derived;
      } else {
        std::string file = s.fileName;
        // A trailing '*' stands for the actuator's serial, so one configuration serves several
        // instruments: "d100s81c100.x*" with PIFOC serial 12 opens "d100s81c100.x12".
        if (!file.empty() && file.back() == '*') {
          file.pop_back();
          file += std::to_string(rr_is_pmi_type(s.rampType) ? pzt_serial : pifoc_serial);
        }
        const std::string fpath = dir_s + "/" + file;
        int e2 = rr_read_ramp_file(fpath.c_str(), &e.hdr, &e.points);
        if (e2 == 0 && !e.points) e2 = ERR_CORRUPT_RAMP_FILE;  // a ramp without points
        if (e2) {
          tb_printf("Ramp config error reading ramp data file \"%s\": %s\n", file.c_str(),
                    tb_err_name(e2));
          free_entry(&e);
          continue;
        }
        // The file check comes first because it adjusts the header, filling in serial and
        // fringesPerFrame, before the configuration line is compared with it.
        if (rr_check_ramp_file(&e.hdr, file.c_str(), board, pifoc_serial, pzt_serial) != 0 ||
            rr_check_ramp_config(&s, &e) != 0) {
          tb_printf("Ramp config error: values not consistent with ramp data file \"%s\"\n",
                    file.c_str());
          free_entry(&e);
          continue;
        }
        // Keeps the configured spelling, including a '*', so that rr_write_ramp_config writes the
        // same line back.
        copy_name(e.fileName, s.fileName);
        tb_printf("Loaded ramp file \"%s\"\n", file.c_str());
        ++loaded;
      }
      // Numbers entries from 1 in load order, replacing the ID read from the file.
      e.hdr.rampID = int32_t(b.entries.size()) + 1;
      e.hide = s.hide;
      b.entries.push_back(e);
      // Only loaded ramps become a base, so several '+' lines in a row all derive from the same
      // one and not from each other.
      if (s.fileName[0] != '+') last_loaded = int(b.entries.size()) - 1;
    }
    si->rampCfgUsed = 1;
  } else {
    u_dir_list* list = u_opendir(dir);
    if (!list) return fail(ERR_NO_RAMP_INFO);
    tb_printf("Checking all files in ramp directory\n");
    std::vector<std::string> names;
    u_readdir(list);
    u_readdir(list);
    while (u_dir_entry* d = u_readdir(list)) {
      const char* name = d->name;
      if (name[0] == '.') continue;
      const char* dot = std::strrchr(name, '.');
      if (!dot || !dot[1] || !dot[2]) continue;
      char* end;
      // The extension is one character followed by the serial, so "d100s81c100.x12" yields 12.
      // Requiring a digit first keeps the number from being negative, so an absent actuator's -1
      // matches no file.
      const long serial = std::strtol(dot + 2, &end, 10);
      if (*end || !(dot[2] >= '0' && dot[2] <= '9')) continue;
      if (serial != pifoc_serial && serial != pzt_serial) continue;
      if (int(names.size()) >= kRampTableMax) {
        tb_printf("Warning: too many ramp files (limit is %d), some files ignored\n",
                  kRampTableMax);
        break;
      }
      names.push_back(name);
    }
    u_closedir(list);
    for (const std::string& name : names) {
      if (int(b.entries.size()) >= kRampTableMax) break;
      rampInfo e;
      std::memset(&e, 0, sizeof e);
      const std::string fpath = dir_s + "/" + name;
      int e2 = rr_read_ramp_file(fpath.c_str(), &e.hdr, &e.points);
      if (e2 == 0 && !e.points) e2 = ERR_CORRUPT_RAMP_FILE;
      if (e2) {
        tb_printf("Error reading ramp data file \"%s\": %s\n", name.c_str(), tb_err_name(e2));
        free_entry(&e);
        continue;
      }
      if (rr_check_ramp_file(&e.hdr, name.c_str(), board, pifoc_serial, pzt_serial) != 0) {
        free_entry(&e);
        continue;
      }
      copy_name(e.fileName, name.c_str());
      tb_printf("Loaded ramp file \"%s\"\n", name.c_str());
      e.hdr.rampID = int32_t(b.entries.size()) + 1;
      b.entries.push_back(e);
      ++loaded;
    }
  }
  if (b.entries.empty()) {
    tb_printf("No usable ramp data\n");
    return fail(ERR_NO_RAMP_INFO);
  }

  for (rampInfo& e : b.entries) {
    rr_ramp_hdr_t& h = e.hdr;
    // With a PI scanner the slot already holds the profile number and must survive; otherwise
    // nothing is assigned until the slots are reconciled.
    if (!pi_scanner) e.slot = kRampNoSlot;
    // Points divided by a clock in kHz give milliseconds: 6250 / 5 = 1250. On the two boards named
    // here each point lasts updateRate + 1 ticks. The result is at least 1 ms.
    double ms = h.nPoints / double(h.sampleClkFreq);
    if (h.instrBdType == kBoardRqi || h.instrBdType == kBoardHlf) ms *= h.updateRate + 1;
    e.durationMs = std::max<int32_t>(1, int32_t(std::floor(ms + 0.5)));
    if (rr_is_pmi_type(h.rampType)) {
      e.gain = h.rampGainDflt < 1 || h.rampGainDflt > 4095 ? 2048 : h.rampGainDflt;
      // Phase ramps get a small length from their bucket count, 13 giving 0.13, so the sort below
      // orders them by buckets.
      e.scanLength = h.nBuckets / 100.0;
      ++pmi;
      continue;
    }
    const double factor = board == kBoardFtp ? 2 : 1;
    const double len = h.scanLen * factor;
    if (h.rampType == 17) {
      e.scanLength = len;
      ++btw;
    } else {
      // With factor 1, a scanLen of 100 at slope 81 leaves 100 - 5.184 = 94.816. Searches compare
      // the header's scanLen, not this reduced length.
      e.scanLength = len - 64 * h.rampSlope * factor / 1000;
      ++swli;
    }
    int e2;
    if (board == kBoardCan) {
      e2 = si->pifoc && si->pifoc->type == 0 ? rr_calc_time_til_offset_crossing(&e, h.sampleClkFreq)
                                             : rr_calc_time_til_mid_scan(&e, h.sampleClkFreq);
    } else {
      // Serial boards derive the clock from updateRate: 65136 gives 4000 / 400 = 10 kHz.
      e2 = rr_calc_time_til_offset_crossing(&e, 4000.0 / (65536 - h.updateRate));
    }
    // Unlike a bad file, a failed crossing calculation ends the whole build, and Building releases
    // the entries.
    if (e2) {
      tb_printf("rr_calc_time_til_offset_crossing failed: %s\n", tb_err_name(e2));
      return fail(e2);
    }
    e.direction = rr_ramp_direction(si, rr_crossing_sense(h));
    e.crossingDist = e.crossingTime * h.rampSlope * h.cameraRate / 1000;
    if (e.direction == 2) e.crossingDist = -e.crossingDist;
  }
  // Configuration order is kept because '+' lines depend on it when written back. Directory
  // entries are sorted after rampID was assigned, so their IDs need not follow table positions.
  if (!si->rampCfgUsed)
    std::stable_sort(b.entries.begin(), b.entries.end(),
                     [](const rampInfo& a, const rampInfo& c) { return a.scanLength < c.scanLength; });

  auto* table = static_cast<rampInfo*>(dm_alloc(b.entries.size() * sizeof(rampInfo)));
  if (!table) return fail(ERR_NO_MEM);
  // The copy shares its point arrays with the list until the list is cleared, so nothing may
  // return between here and the clear, or Building would free points the record uses.
  std::memcpy(static_cast<void*>(table), b.entries.data(), b.entries.size() * sizeof(rampInfo));
  si->rampTable = table;
  si->rampCount = int32_t(b.entries.size());
  si->pmiRampCount = pmi;
  b.entries.clear();  // the record owns the points now
  tb_printf("Ramp data sets:\n");
  tb_printf("  %3d Total\n", int(si->rampCount));
  tb_printf("  %3d Loaded\n", loaded);
  tb_printf("  %3d Derived\n", derived);
  tb_printf("  %3d SWLI\n", swli);
  tb_printf("  %3d BTW\n", btw);
  tb_printf("  %3d PMI\n", pmi);
  // The new table stays in place when the board's slots cannot be brought in line with it.
  if (int e = rr_reconcile_instr_slots(si, keep)) return fail(e);
  return 0;
}

int selectNumBuckets(sysInfo* si, double cameraRate, int grabSkip, int phaseResKey, int rampMux) {
  // Only a kBoardRqi instrument that is not kSystemRqiMs and has pztPower from 0 to 200 is held to
  // the smaller count.
  const bool larger =
      si->system_type == kSystemRqiMs || si->board_type != kBoardRqi || si->pztPower < 0 || si->pztPower > 200;
  const bool fine = phaseResKey == 1 || phaseResKey == 2;
  const int more = fine ? 13 : 7, fewer = fine ? 11 : 5;
  // The table decides only on the larger count. The smaller is returned without a search, so the
  // caller still has to check that such a ramp exists.
  if (larger && rr_get_ramp_index(si, 1, more, 0, rampMux, cameraRate, grabSkip) >= 0) return more;
  return fewer;
}
