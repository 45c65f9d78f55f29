/*
 * Turns the text lines of a ramp configuration into rampSpec records and back, and uses such a
 * record to check a loaded ramp or to build a new one from it. Reading cuts each line into words,
 * validates them field by field and collects the good lines, so one bad line costs only itself
 * until the error limit is passed. Writing prints the same fields in the same order, which lets
 * the reader take the result back. Deriving copies the base header, lays the spec's conditions
 * over it, resamples the points if the scan is shorter, and last recomputes the values that depend
 * on the sample clock.
 */
#include "instrument/ramps/ramp_config.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/errors.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/text/string_util.h"

const char* const kRampCfgDescription =
    "#\n"
    "# RT  = RampType: PMI, SWLI, BTW, or BTWX where X is a filter number\n"
    "# FN  = FileName: name of ramp data file or \"+\" if derived from previous\n"
    "# SL  = ScanLen: scan length in microns for SWLI or BTW ramps\n"
    "# CR  = CameraRate: frame rate in Hz\n"
    "# CI  = CameraInterlace: 1 if interlaced fields, otherwise 0\n"
    "# GS  = GrabSkip: (GrabSkip+1 specifies camera frame sampling)\n"
    "# FPF = FringesPerFrame: normal 0.125 or 0.25, subnyquist 0.75 or 1.25\n"
    "# RS  = RampSlope: nm/frm for SWLI or BTW ramps\n"
    "# OM  = ObjMag: nominal objective magnification, required for BTW ramps\n"
    "# SC  = ScanCal: factor near 1.0 to calibrate SWLI or BTW ramps\n"
    "# H   = Optional hide flag: 0 is normal, 1 to hide ramp from user\n"
    "#\n"
    "# RT    FN                     SL    CR   CI GS  FPF    RS       OM   SC      H";
const char* const kRampCfgSample =
    " SWLI d10s81c25.b12345      010.20 025.00 00 00 0.250 081.0000 000.00 1.00000 0";

namespace {

// Shared by the parser and the writer's type_word, so every filter number that is written is also
// accepted on reading.
constexpr int kBtwMinIndex = 1, kBtwMaxIndex = 4;

// Lets unique_ptr close the file on each way out of the reader; it is not called for a null
// pointer.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// One line's parse: the first failing field's message and hint.
struct LineError {
  std::string text, hint;
  bool fatal = false;
};


// The words after the first, separated by blanks and tabs.
class Words {
 public:
  explicit Words(char* rest) : p_(rest) {}
  // Cuts the caller's buffer in place: the separator after the word becomes a terminator, and the
  // returned pointer stays valid as long as that buffer. Null means that nothing but blanks was
  // left, and further calls give null again.
  const char* next() {
    while (*p_ == ' ' || *p_ == '\t') ++p_;
    if (!*p_) return nullptr;
    const char* w = p_;
    while (*p_ && *p_ != ' ' && *p_ != '\t') ++p_;
    if (*p_) *p_++ = '\0';
    return w;
  }

 private:
  char* p_;
};

bool read_double(const char* w, double* v) {
  char* end;
  *v = std::strtod(w, &end);
  // No digits at all counts as a failure, and the value is then 0, so the error message prints a
  // defined number.
  if (end == w) *v = 0;
  return end != w;
}

bool read_int(const char* w, long* v) {
  char* end;
  *v = std::strtol(w, &end, 10);
  if (end == w) *v = 0;
  return end != w;
}

// Parses one line after its first word (the ramp type word); false with the error.
bool parse_line(const char* type_word, char* rest, rampSpec* s, LineError* err) {
  // Clears the whole record first, so wavelenSelect stays 0 for types without a filter number,
  // hide stays 0 when the field is left out, and the unused end of fileName is zero.
  std::memset(s, 0, sizeof *s);
  if (std::strncmp(type_word, "SWLI", 4) == 0) {
    s->rampType = 0;
  } else if (std::strcmp(type_word, "PMI") == 0) {
    s->rampType = 1;
  } else if (std::strncmp(type_word, "BTW", 3) == 0 &&
             (type_word[3] == '\0' || (type_word[3] >= '0' && type_word[3] <= '9'))) {
    // Plain BTW passes with wavelenSelect 0 and BTW3 gives 3. BTW0 and BTW7 get past the digit
    // test on purpose, so that the message names the index range instead of an unknown type.
    s->rampType = 17;
    if (type_word[3]) {
      int idx = type_word[3] - '0';
      if (idx < kBtwMinIndex || idx > kBtwMaxIndex) {
        err->text = strprintf("Invalid BTW wavelength index (field %d)", 1);
        err->hint = strprintf("Wavelength index must be an integer in the range [%d,%d]\n", kBtwMinIndex,
                        kBtwMaxIndex);
        return false;
      }
      s->wavelenSelect = idx;
    }
  } else {
    err->text = strprintf("Invalid %s value (field %d)", "RampType", 1);
    err->hint = strprintf("Allowed %s values are SWLI, PMI, BTW, and BTWX\nwhere X is a wavelength "
                    "index in the range [%d,%d]\n", "RampType", kBtwMinIndex, kBtwMaxIndex);
    return false;
  }
  const bool pmi = s->rampType == 1, btw = s->rampType == 17;
  Words words(rest);
  const char* w = words.next();
  if (!w) {
    err->text = strprintf("Missing %s value (field %d)", "FileName", 2);
    return false;
  }
  // fileName holds one character more than the limit, for the terminator, so this check is what
  // keeps the strcpy below inside it.
  if (std::strlen(w) > size_t(kRampCfgNameMax)) {
    err->text = strprintf("%s is too long (field %d)", "FileName", 2);
    err->hint = strprintf("The %s may be up to %d characters\n", "FileName", kRampCfgNameMax);
    return false;
  }
  std::strcpy(s->fileName, w);

  // The numeric fields 3-10: name, integer or not, the rule, the hint.
  struct Num {
    const char* name;
    bool integer;
  };
  // The order is the column order of the file; field number = index + 3, and the switch below
  // relies on it. A new column needs an entry here, a case there and a place in the writer's
  // format.
  static const Num kNums[] = {{"ScanLen", false},        {"CameraRate", false},
                              {"CameraInterlace", true}, {"GrabSkip", true},
                              {"FringesPerFrame", false}, {"RampSlope", false},
                              {"ObjMag", false},         {"ScanCal", false}};
  for (int k = 0; k < 8; ++k) {
    const int field = k + 3;
    const char* name = kNums[k].name;
    w = words.next();
    if (!w) {
      err->text = strprintf("Missing %s value (field %d)", name, field);
      return false;
    }
    double d = 0;
    long i = 0;
    bool read = kNums[k].integer ? read_int(w, &i) : read_double(w, &d);
    // Each rule is put as the condition that must hold, so a NaN accepted by strtod fails its
    // comparisons and is refused. The value is stored before ok is judged, which does no harm
    // because the caller drops the record when false is returned.
    bool ok = read;
    std::string hint;
    switch (field) {
      case 3:
        // PMI lines must carry an exact 0 here, so 0.00 passes and 10.20 does not; SWLI and BTW
        // need a value strictly between 0 and 1000.
        ok = ok && (pmi ? d == 0 : (d > 0 && d < 1000));
        hint = strprintf("For PMI ramps, the %s value must be 0\nFor SWLI or BTW ramps, it must be "
                   "greater than %g and less than %g (um)\n", name, 0.0, 1000.0);
        s->scanLen = float(d);
        break;
      case 4:
        ok = ok && d > 0 && d < 50000;
        hint = strprintf("The %s value must be greater than 0 and less than %g (Hz)\n", name, 50000.0);
        s->cameraRate = float(d);
        break;
      case 5:
        ok = ok && (i == 0 || i == 1);
        hint = strprintf("The %s value must be 0 or 1\n", name);
        s->cameraInterlace = int32_t(i);
        break;
      case 6:
        ok = ok && i >= 0 && i < 100;
        hint = strprintf("The %s value must be greater than or equal to %d and less than %d\n", name, 0,
                   100);
        s->grabSkip = int32_t(i);
        break;
      case 7:
        ok = ok && d > 0 && d < 10;
        hint = strprintf("The %s value must be greater than %g and less than %g\n", name, 0.0, 10.0);
        s->fringesPerFrame = float(d);
        break;
      case 8:
        // The range lets 0 through for all types, and the last term takes it away again from SWLI
        // and BTW.
        ok = ok && d >= 0 && d < 4000 && (pmi || d != 0);
        hint = strprintf("For PMI ramps, the %s value may be 0\nFor SWLI or BTW ramps, it must be "
                   "greater than %g and less than %g (nm/frm)\n", name, 0.0, 4000.0);
        s->rampSlope = float(d);
        break;
      case 9:
        // Only BTW needs a magnification: SWLI with 000.00 passes, BTW with 000.00 is refused.
        ok = ok && d >= 0 && d < 1000 && (!btw || d != 0);
        hint = strprintf("For PMI or SWLI ramps, the %s value may be 0\nFor BTW ramps, it must be "
                   "greater than %g and less than %g\n", name, 0.0, 1000.0);
        s->objMag = float(d);
        break;
      default:
        ok = ok && (pmi ? d == 0 : (d > 0.5 && d < 1.5));
        hint = strprintf("For PMI ramps, the %s value must be 0\nFor SWLI or BTW ramps, it must be "
                   "greater than %g and less than %g\n", name, 0.5, 1.5);
        s->scanCal = float(d);
        break;
    }
    if (!ok) {
      // Integer values are printed as read; one that does not fit prints as out of range.
      err->text = kNums[k].integer
                      ? strprintf("Invalid %s value %d (field %d)", name,
                            int(i > INT32_MAX ? INT32_MAX : i < INT32_MIN ? INT32_MIN : i), field)
                      : strprintf("Invalid %s value %g (field %d)", name, d, field);
      err->hint = hint;
      return false;
    }
  }
  w = words.next();
  // The eleventh field is optional. A word starting with # opens a trailing comment, so the line
  // is accepted as if it ended there, with hide 0.
  if (w && w[0] != '#') {
    long i = 0;
    if (!read_int(w, &i) || (i != 0 && i != 1)) {
      err->text = strprintf("Invalid %s value %d (field %d)", "Hide",
                      int(i > INT32_MAX ? INT32_MAX : i < INT32_MIN ? INT32_MIN : i), 11);
      err->hint = strprintf("The %s value must be blank, 0 or 1\n", "Hide");
      return false;
    }
    s->hide = int32_t(i);
  }
  return true;
}

// The reverse of the type parsing. buf is used only for BTW with a filter number, where "BTW4" and
// its terminator take five of the eight bytes; the other names are literals. XXX stands for a type
// the reader would refuse.
const char* type_word(const rampSpec& s, char* buf) {
  if (s.rampType == 0) return "SWLI";
  if (rr_is_pmi_type(s.rampType)) return "PMI";
  if (s.rampType == 17) {
    if (s.wavelenSelect >= kBtwMinIndex && s.wavelenSelect <= kBtwMaxIndex) {
      std::snprintf(buf, 8, "BTW%d", int(s.wavelenSelect));
      return buf;
    }
    return "BTW";
  }
  return "XXX";
}

}  // namespace

int rr_read_ramp_cfg_file(const char* path, rampSpec** specs, int32_t* count) {
  // A non-null *specs is refused because overwriting it would lose the list it points to.
  if (!specs || *specs || !count) return ERR_INVALID_PARAM;
  *count = 0;
  std::unique_ptr<FILE, FileCloser> f(path ? u_fopen_reading(path, kSettingsFileLimit) : nullptr);
  if (!f) {
    tb_printf("Cannot open ramp config file \"%s\"\n", path ? path : "");
    return ERR_CANT_OPEN_FILE;
  }
  rampSpec* list = nullptr;
  // counted is the number of lines that hold a spec, accepted the number that parsed; blank and
  // comment lines are in neither.
  int32_t capacity = 0, accepted = 0, counted = 0, errors = 0, line_no = 0;
  int err = 0;
  // Reports one error: the heading before the first, the line (when shown) and the hint.
  auto report = [&](const std::string& text, const std::string& hint, const char* line,
                    bool numbered) {
    ++errors;
    if (errors == 1) tb_printf("Error reading ramp config file \"%s\"\n", path);
    tb_printf("%s", text.c_str());
    if (!numbered) tb_printf("\n");
    else if (line) tb_printf(" in line %d:\n  %s\n", int(line_no), line);
    else tb_printf(" in line %d\n", int(line_no));
    if (!hint.empty()) tb_printf("%s", hint.c_str());
  };
  char buf[512];
  while (std::fgets(buf, sizeof buf, f.get())) {
    ++line_no;
    size_t len = std::strlen(buf);
    // Ends the whole read, not just this line: fgets returns a very long line in pieces, and the
    // rest would be parsed as a line of its own. The limit also guarantees that the copy into
    // line[] below fits, terminator included.
    if (len > size_t(kRampCfgLineMax)) {
      report(strprintf("Line longer than %d characters", kRampCfgLineMax), "", nullptr, true);
      err = ERR_CORRUPT_RAMP_CFG_FILE;
      break;
    }
    // The line without its line end, for the words and for the message.
    while (len > 0 && (buf[len - 1] == '\n' || buf[len - 1] == '\r')) buf[--len] = '\0';
    char line[kRampCfgLineMax + 1];
    // Splitting writes terminators into buf, so the message needs this untouched copy to show the
    // line in full.
    std::memcpy(line, buf, len + 1);
    char* p = buf;
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p || *p == '#') continue;
    char* first = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
    if (*p) *p++ = '\0';
    ++counted;
    rampSpec s;
    LineError le;
    if (!parse_line(first, p, &s, &le)) {
      report(le.text, le.hint, line, true);
      // The limit is tested after the report, so twenty errors are tolerated and the twenty-first
      // ends the read.
      if (errors > kRampCfgMaxErrors) {
        tb_printf("Too many errors reading ramp config file \"%s\"\n", path);
        err = ERR_CORRUPT_RAMP_CFG_FILE;
        break;
      }
      continue;
    }
    if (accepted == capacity) {
      // Grows by five records at a time. The result goes into a separate pointer because list must
      // still be freed at the end if the allocation fails.
      auto* grown = static_cast<rampSpec*>(dm_realloc(list, size_t(capacity + 5) * sizeof *list));
      if (!grown) {
        report("Out of memory", "", nullptr, false);
        err = ERR_NO_MEM;
        break;
      }
      list = grown;
      std::memset(list + capacity, 0, 5 * sizeof *list);
      capacity += 5;
    }
    list[accepted++] = s;
  }
  // A file with some good lines succeeds, and only the count of accepted lines tells of the
  // others; a file with none fails. An err set earlier is kept, so running out of memory on the
  // first spec is still reported as ERR_NO_MEM.
  if (accepted == 0) {
    tb_printf("No acceptable ramp specs in ramp config file \"%s\"\n", path);
    tb_printf("Format description and sample:\n%s\n%s\n", kRampCfgDescription, kRampCfgSample);
    if (!err) err = ERR_CORRUPT_RAMP_CFG_FILE;
  } else if (!err && accepted < counted) {
    tb_printf("Accepted %d of %d ramp specs in ramp config file \"%s\"\n", int(accepted),
              int(counted), path);
  }
  // A fatal error discards the specs already accepted too, so the caller gets the complete result
  // of a finished read or nothing.
  if (err) {
    if (list) dm_free(list);
    return err;
  }
  *specs = list;
  *count = accepted;
  return 0;
}

int rr_write_ramp_cfg_file(const char* path, const rampSpec* specs, int32_t count) {
  if (!specs || !path || count < 0) return ERR_INVALID_PARAM;
  // Through the file replacer, as every whole-file save: a save that fails at any point (a full
  // disk, a write error, a kill) leaves the old configuration whole, and only a regular file the
  // user may write is replaced.
  ReplacingFile out;
  if (out.open(path) != 0) {
    tb_printf("Cannot create ramp config file \"%s\": %s\n", path, std::strerror(out.error()));
    return ERR_CANT_OPEN_FILE;
  }
  FILE* f = out.file();
  bool ok = std::fprintf(f, "# Tessaray Ramp Configuration File\n%s\n", kRampCfgDescription) >= 0;
  const rampSpec* group = nullptr;
  for (int32_t k = 0; ok && k < count; ++k) {
    const rampSpec& s = specs[k];
    // A blank line separates groups, and the reader skips it. Each spec is compared with the first
    // of its group, not with its neighbour: rates of 25.0, 25.8 and 26.5 put the third in a new
    // group, since it is 1.5 away from 25.0.
    if (!group || group->rampType != s.rampType ||
        std::strncmp(group->fileName, s.fileName, sizeof s.fileName) != 0 ||
        std::fabs(double(group->cameraRate) - double(s.cameraRate)) > 1.0) {
      ok = std::fputc('\n', f) != EOF;
      group = &s;
    }
    char tw[8];
    // The precision on the name bounds how far fileName is read. The numbers are rounded to the
    // printed digits, so a scanLen of 10.204 comes back as 10.20.
    ok = ok && std::fprintf(f, " %-4s %-22.*s %6.2f %6.2f %2d %2d %5.3f %8.4f %6.2f %7.5f %1d\n",
                            type_word(s, tw), kRampCfgNameMax, s.fileName, double(s.scanLen),
                            double(s.cameraRate), int(s.cameraInterlace), int(s.grabSkip),
                            double(s.fringesPerFrame), double(s.rampSlope), double(s.objMag),
                            double(s.scanCal), int(s.hide)) >= 0;
  }
  // errno is saved before tb_printf can change it, with EIO standing in when a failed write left
  // none. A failed commit is reported from the replacer's own error instead.
  const int error = ok ? 0 : errno ? errno : EIO;
  if (ok && out.commit() == 0) return 0;
  tb_printf("Cannot write ramp config file \"%s\": %s\n", path, std::strerror(ok ? out.error() : error));
  return ERR_CANT_WRITE_FILE;
}

int rr_check_ramp_spec(const rampSpec* spec, const rampInfo* entry) {
  if (!spec || !entry) return ERR_INVALID_PARAM;
  const rr_ramp_hdr_t& h = entry->hdr;
  auto fail = [](const char* what) {
    tb_printf("Error: mismatched %s\n", what);
    return ERR_INVALID_PARAM;
  };
  const bool pmi = rr_is_pmi_type(h.rampType);
  // The configuration file knows PMI only as type 1, so a spec of type 1 matches any PMI type in
  // the header; the remaining types must be equal.
  if (pmi ? !(spec->rampType == 1 || spec->rampType == h.rampType)
          : spec->rampType != h.rampType)
    return fail("rampType");
  // Written as a negated comparison so that a NaN rate counts as a mismatch. The rate has a
  // tolerance of 0.1; the fields after it must match exactly.
  if (!(std::fabs(double(h.cameraRate) - double(spec->cameraRate)) <= 0.1))
    return fail("cameraRate");
  if (h.cameraInterlace != spec->cameraInterlace) return fail("cameraInterlace");
  if (h.grabSkip != spec->grabSkip) return fail("grabSkip");
  if (h.fringesPerFrame != spec->fringesPerFrame) return fail("fringesPerFrame");
  // PMI lines carry a scan length of 0 by rule, so comparing it and the slope would say nothing
  // about the ramp.
  if (pmi) return 0;
  if (h.scanLen != spec->scanLen) return fail("scanLen");
  if (h.rampSlope != spec->rampSlope) return fail("rampSlope");
  return 0;
}

// The base header must hold a positive scanLen and a trigger window inside the points, which
// rr_derive_ramp checks beforehand. dh must already hold the base's sample clock, because it is
// multiplied here rather than set.
int rr_resample_ramp(const rr_ramp_hdr_t* bh, const uint16_t* bp, rr_ramp_hdr_t* dh, uint16_t* dp,
                     double new_scan_len) {
  const int32_t n_points = bh->nPoints, s = bh->trigStartAddr, e = bh->trigEndAddr;
  const int32_t o = bh->offset, w = e - s;
  const double r = new_scan_len / double(bh->scanLen);
  // Keeps the middle of the window. With s = 100, e = 900 and half the scan length, r = 0.5 and w
  // = 800, so i0 = 300 and e0 = 700.
  const int32_t i0 = s + int32_t((1 - r) * w / 2);
  const int32_t e0 = s + int32_t((1 + r) * w / 2);
  auto clamp16 = [](double v) -> uint16_t {
    return uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v);
  };
  // Run-up, scaled about the offset so that it ends at the level where the shorter scan starts.
  const double to_start = double(bp[s]) - o, to_i0 = double(bp[i0]) - o;
  for (int32_t j = 0; j < s; ++j) {
    double v = to_start != 0 ? o + std::trunc((double(bp[j]) - o) * to_i0 / to_start) : bp[j];
    dp[j] = clamp16(v);
  }
  // The points after the trigger window are kept as well. In the example with 1000 points, end =
  // 800, and 500 source points must fill the 900 places from s on, so f = 1.8.
  const int32_t end = e0 + (n_points - e);
  double f = double(n_points - s) / double(end - i0);
  if (f < 1) f = 1;
  // Each source interval yields n points, and phi is what is still owed: f = 1.8 gives n = 1 and
  // phi = 0.8.
  const int32_t n = int32_t(f);
  const double phi = f - n;
  double v = bp[i0], a = 0;
  int32_t out = s;
  // Writes never pass the point count, whatever the rounding of the stretch.
  auto put = [&](double value) {
    if (out < n_points) dp[out++] = clamp16(value);
  };
  for (int32_t i = i0; i < end && i + 1 < n_points; ++i) {
    const double step = (double(bp[i + 1]) - double(bp[i])) / f;
    for (int32_t k = 0; k < n; ++k) {
      put(std::trunc(v));
      v += step;
    }
    // Adds up the owed fractions and inserts one extra point whenever they exceed 1. With phi =
    // 0.8 the sum runs 0.8, 1.6, 1.4, 1.2, so the first interval gives one point and the next
    // three give two each. The extra point is the mean of the last written value and the current
    // one, which softens the inserted step.
    a += phi;
    if (a > 1) {
      a -= 1;
      const double prev = out > 0 ? dp[out - 1] : 0;
      put(std::trunc((prev + std::trunc(v)) / 2));
      v += step;
    }
  }
  if (a > 0.5) put(std::trunc(v));
  // Points the stretch did not reach hold the last value written.
  while (out < n_points) {
    dp[out] = out > 0 ? dp[out - 1] : uint16_t(o);
    ++out;
  }
  // The stretched points are played f times faster, so each source interval keeps its duration.
  dh->sampleClkFreq = float(double(dh->sampleClkFreq) * f);
  dh->scanLen = float(new_scan_len);
  return 0;
}

int rr_derive_ramp(const rampInfo* base, rampInfo* derived, const rampSpec* spec) {
  // Only a loaded SWLI ramp can serve as base, and derived must hold no points, since its pointer
  // is overwritten below.
  if (!base || !derived || !spec || !base->points || derived->points || base->hdr.rampType != 0)
    return ERR_INVALID_PARAM;
  const rr_ramp_hdr_t& bh = base->hdr;
  // The trigger window must lie inside the points for the resampling to stay inside them.
  if (bh.nPoints < 2 || bh.trigStartAddr < 0 || bh.trigEndAddr <= bh.trigStartAddr ||
      bh.trigEndAddr > bh.nPoints || !(bh.scanLen > 0) || !(bh.rampSlope > 0))
    return ERR_INVALID_PARAM;
  if (!rr_is_scan_type(spec->rampType)) {
    tb_printf("Error: derived ramp must be type SWLI or BTW\n");
    return ERR_INVALID_PARAM;
  }
  // Equal lengths are allowed and take the plain copy below. The negated form also refuses a NaN.
  if (!(spec->scanLen <= bh.scanLen)) {
    tb_printf("Error: derived ramp must have smaller scan length\n");
    return ERR_PARAM_OUT_OF_RANGE;
  }
  const double fpf = spec->fringesPerFrame;
  // The value must be a multiple of 0.25 or divide it evenly: 0.125, 0.5 and 0.75 pass, 0.3 does
  // not. These fractions are exact in binary, so comparing the remainder with 0 works.
  if (!(std::fmod(fpf, 0.25) == 0 || std::fmod(0.25, fpf) == 0)) {
    tb_printf("Error: fringesPerFrame = %g is invalid for derived ramp\n", fpf);
    return ERR_INVALID_PARAM;
  }
  if (spec->rampType == 17 && !(spec->objMag > 0)) {
    tb_printf("Error: BTW ramp must specify an objective mag\n");
    return ERR_INVALID_PARAM;
  }
  *derived = *base;
  // The assignment also copied the base's pointer. Clearing it before the allocation means that a
  // failure cannot leave two entries pointing to the same points.
  derived->points = nullptr;
  auto* pts = static_cast<uint16_t*>(dm_alloc(size_t(bh.nPoints) * 2));
  if (!pts) return ERR_NO_MEM;
  // From here on derived holds the buffer, also when the clock check below returns an error.
  derived->points = pts;
  rr_ramp_hdr_t& dh = derived->hdr;
  dh.rampType = spec->rampType;
  dh.cameraRate = spec->cameraRate;
  dh.scanLen = spec->scanLen;
  dh.cameraInterlace = spec->cameraInterlace;
  dh.grabSkip = spec->grabSkip;
  dh.fringesPerFrame = spec->fringesPerFrame;
  dh.rampSlope = spec->rampSlope;
  dh.objMag = spec->objMag;
  dh.scanCal = spec->scanCal;
  dh.wavelenSelect = spec->wavelenSelect;
  // Frames per second actually used: 50 Hz with grabSkip 1 gives 25.
  const double g_base = double(bh.cameraRate) / (bh.grabSkip + 1);
  const double g = double(spec->cameraRate) / (spec->grabSkip + 1);
  // Ratio of the scan speeds, since nm per frame times frames per second is nm per second. A base
  // of 81 nm at 25 frames and a spec of 40.5 nm at 25 give h = 0.5, so the clock is halved.
  const double h = (double(spec->rampSlope) * g) / (double(bh.rampSlope) * g_base);
  if (spec->scanLen != bh.scanLen) rr_resample_ramp(&bh, base->points, &dh, pts, spec->scanLen);
  else std::memcpy(pts, base->points, size_t(bh.nPoints) * 2);
  // Comes after the resampling, which has already multiplied the same clock by its stretch; both
  // factors apply.
  dh.sampleClkFreq = float(double(dh.sampleClkFreq) * h);
  // A clock of 8 kHz gives 65036. Very low clocks make u negative, and the negated tests also stop
  // a NaN before the conversion to an integer.
  const double u = 65536.0 - 4000.0 / double(dh.sampleClkFreq);
  if (!(u >= 0) || !(h > 0) || !std::isfinite(h)) {
    tb_printf("Error: sampleClkFreq = %g KHz is too low\n", double(dh.sampleClkFreq));
    return ERR_INVALID_PARAM;
  }
  dh.updateRate = int32_t(u + 0.5);
  // Duration of the trigger window times the frame rate, rounded down: 800 points at 1 kHz last
  // 0.8 s, which at 25 frames per second makes 20.
  dh.nBuckets = int32_t(g * (dh.trigEndAddr - dh.trigStartAddr) / (1000.0 * dh.sampleClkFreq));
  if (dh.compFilter > 0) {
    // The gain moves by at most one step per derivation and is not pushed above 2 or below 0 here;
    // a ratio from 0.5 to 2 leaves it alone. The ADC levels are scaled by h in every case, with
    // the fraction dropped.
    if (h < 0.5 && dh.compGain < 2) ++dh.compGain;
    else if (h > 2 && dh.compGain > 0) --dh.compGain;
    for (int32_t* v : {&dh.adcMin, &dh.adcMax, &dh.adcFirst, &dh.adcMid, &dh.adcLast})
      *v = int32_t(*v * h);
  }
  return 0;
}
