/*
 * Reads text files of keyword lines into a load record, and applies the override file to a run's
 * parameters. Each line is split into tokens, its first token is looked up in kKeywords, and the
 * handler found there checks the remaining tokens and stores them; the first line refused ends the
 * reading with a message. fda_read_parm_file writes straight into the caller's record, while
 * ProcessOverrideFile parses into a copy and takes it over only on success. fda_prepare_run ties
 * this to a run: it applies the override first and then makes or frees the per-pixel statistics
 * maps according to the resulting saveState. The override path, its region map and the statistics
 * are process-wide and have no locking here.
 */
#include "analysis/white_light/fda_parm_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>

#include "core/errors.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/text/string_util.h"
#include "core/window.h"
#include "files/data_file/data_file.h"

namespace {

// The length tested includes the line feed: a line of 79 characters plus its line feed passes, one
// of 80 plus a line feed does not, and a last line without a line feed may have 80.
constexpr int kMaxLine = 80;
// A parameter file is a few dozen short lines; anything larger is not one.
constexpr size_t kMaxParmBytes = size_t{1} << 20;

// One line being read: its tokens, the record and the detail message of a failure.
struct ParmLine {
  swliLoadParms* rec;
  bool strict;
  // The place strtok_r has reached in the line. parse_parm sets it by taking the keyword, and
  // next() goes on from there, so a handler sees the tokens after the keyword.
  char* save = nullptr;
  std::string detail;

  const char* next() { return strtok_r(nullptr, " \t\r\n", &save); }
  // The format attribute counts the hidden object argument as number 1, which is why the format is
  // 2 and the values start at 3.
  void say(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    detail += buf;
  }
};

enum class Got { kValue, kMissing, kBad };

// A decimal integer at the start of the token (characters after the digits are ignored).
Got parse_int(const char* tok, long* v) {
  // "12abc" gives 12 and "1.5" gives 1, while "abc" counts as missing. strtol stops at the limits
  // of long for a number too large, so the callers' range checks still refuse it.
  if (!tok) return Got::kMissing;
  char* end = nullptr;
  errno = 0;
  *v = std::strtol(tok, &end, 10);
  if (end == tok) return Got::kMissing;
  return Got::kValue;
}

// Only the message needs this: it prints with %d, and a refused value may not fit 32 bits.
int32_t clamp32(long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int32_t(v); }

// `out` is written only when the value is in range, so a refused line leaves the field as it was.
bool get_int(ParmLine& l, const char* name, int32_t lo, int32_t hi, int32_t* out) {
  long v;
  if (parse_int(l.next(), &v) != Got::kValue) {
    l.say("Expected %s, an integer value in the range [%d,%d]\n", name, lo, hi);
    return false;
  }
  if (v < lo || v > hi) {
    l.say("%s = %d is out of range [%d,%d]\n", name, clamp32(v), lo, hi);
    return false;
  }
  *out = int32_t(v);
  return true;
}

// A real value; "NO_DATA" anywhere in the token stores the no-value marker when allowed.
bool get_real(ParmLine& l, const char* name, double lo, double hi, bool no_data, double* out) {
  // The marker is accepted before the range test, so kNoFloat can be stored whatever the limits
  // are. An overflowing number such as 1e999 becomes infinite and fails the range test.
  const char* tok = l.next();
  if (no_data && tok && std::strstr(tok, "NO_DATA")) {
    *out = kNoFloat;
    return true;
  }
  char* end = nullptr;
  double v = tok ? std::strtod(tok, &end) : 0;
  if (!tok || end == tok) {
    l.say("Expected %s, a floating point value in the range [%g,%g]\n", name, lo, hi);
    return false;
  }
  if (!(v >= lo && v <= hi)) {  // a NaN is out of every range
    l.say("%s = %g is out of range [%g,%g]\n", name, v, lo, hi);
    return false;
  }
  *out = v;
  return true;
}

// The text is a single token, so a file name ends at its first blank. The parameter is a reference
// to an array of exactly kFdaTextBytes, so a field of another size does not compile.
bool get_text(ParmLine& l, const char* name, char (&field)[kFdaTextBytes]) {
  const char* tok = l.next();
  if (!tok) {
    l.say("Expected %s, a string no longer than %d chars\n", name, kFdaTextBytes);
    return false;
  }
  // The field keeps its terminator, so the longest text it holds is one character short of its size
  // (no line read, extra lines included, is longer than kMaxLine, so none comes near it).
  size_t n = std::strlen(tok);
  if (n >= size_t(kFdaTextBytes)) {
    if (n > 40)
      l.say("%s = \"%.40s\" (truncated) is too long (max is %d chars)\n", name, tok, kFdaTextBytes);
    else
      l.say("%s = \"%s\" is too long (max is %d chars)\n", name, tok, kFdaTextBytes);
    return false;
  }
  std::memcpy(field, tok, n + 1);
  return true;
}

// The value is read as 32 bits and converted only after the range check, so the limits given in
// the table must fit the type of the field.
template <typename T>
bool set_int(ParmLine& l, const char* name, int32_t lo, int32_t hi, T* field) {
  int32_t v;
  if (!get_int(l, name, lo, hi, &v)) return false;
  *field = T(v);
  return true;
}

template <typename T>
bool set_real(ParmLine& l, const char* key, double lo, double hi, T* field) {
  std::string name = std::string(key) + " value";
  double v;
  if (!get_real(l, name.c_str(), lo, hi, false, &v)) return false;
  *field = T(v);
  return true;
}

// An index, then a real value: a missing or out-of-range index skips the line.
bool set_indexed(ParmLine& l, const char* name, int32_t count, double lo, double hi, float* table) {
  // With a count of 2, index 0 or 1 is stored and a line with index 2 is passed over without an
  // error. Once the index is good, a missing or out-of-range value does fail the line.
  long i;
  if (parse_int(l.next(), &i) != Got::kValue || i < 0 || i >= count) return true;
  double v;
  if (!get_real(l, name, lo, hi, true, &v)) return false;
  table[i] = float(v);
  return true;
}

struct TypeWord {
  const char* word;
  int32_t type;
};
constexpr TypeWord kTypeWords[] = {
    {"old", -1},        {"fine", 1},        {"high_2g", 3},         {"centroid", -3},       {"ramcentroid", -3},
    {"normal", 0},      {"none", -2},       {"phase1", 20},         {"phase2", 21},         {"smooth", -4},
    {"test1", -100},    {"test2", -101},    {"fast_af", -5},        {"topslice_norm", 4},   {"topslice_high", 5},
    {"gfdaNorm", 6},    {"gfdaHigh", 7},
};

bool set_fda_type(ParmLine& l) {
  // A missing or unknown word leaves the type unchanged and the line still counts as read.
  // parse_parm relies on this when it sends unrecognized lines here in the non-strict mode.
  const char* w = l.next();
  if (!w) return true;
  // A parameter file never ends the program: the word that once did is refused.
  if (std::strcmp(w, "exit") == 0) {
    l.say("fdatype \"exit\" is refused: a parameter file cannot end the program\n");
    return false;
  }
  for (const TypeWord& t : kTypeWords)
    if (std::strcmp(w, t.word) == 0) {
      l.rec->fda.fdaType = t.type;
      break;
    }
  return true;
}

bool set_mm(ParmLine& l) {
  fdaParms& p = l.rec->fda;
  // Cleared before the name is looked up, so an unknown or missing name switches the processing
  // off, keeps the old mmRule and lists the accepted names in the log, without failing the file.
  p.process_as_mm = 0;
  const char* w = l.next();
  for (int32_t r = 0; r < 7; ++r)
    if (w && std::strcmp(w, mm_rule_name(r)) == 0) {
      p.process_as_mm = 1;
      p.mmRule = r;
      return true;
    }
  tb_printf("UNKNOWN MM_TYPE '%s'\n", w ? w : "");
  tb_printf("Types are:\n");
  for (int32_t r = 0; r < 7; ++r) tb_printf("\t\t%s\n", mm_rule_name(r));
  return true;
}

using Handler = bool (*)(ParmLine& l);
struct Keyword {
  const char* key;
  Handler fn;
};

// The lambdas capture nothing, so they convert to the plain function pointer in Keyword. The key
// doubles as the name used in the error messages.
#define INT_KEY(key, lo, hi, field) \
  {key, [](ParmLine& l) { return set_int(l, key, lo, hi, &l.rec->field); }}
#define REAL_KEY(key, lo, hi, field) \
  {key, [](ParmLine& l) { return set_real(l, key, lo, hi, &l.rec->field); }}
#define TEXT_KEY(key, field) \
  {key, [](ParmLine& l) { return get_text(l, key, l.rec->field); }}
// The index limit is num_disper at the moment the line is read, so the num_disper line has to
// stand before the table lines; with num_disper 0 these lines are skipped.
#define DISPER_KEY(key, lo, hi, field) \
  {key, [](ParmLine& l) { return set_indexed(l, key " value", l.rec->fda.num_disper, lo, hi, l.rec->fda.field); }}

// Tested in this order; the first whose keyword matches is taken.
const Keyword kKeywords[] = {
    INT_KEY("repair_signal", 0, 1, repair_signal),
    INT_KEY("disp_corr", 0, 1, fda.connect_islands),
    {"num_disper",
     [](ParmLine& l) {
       fdaParms& p = l.rec->fda;
       // A num_disper line clears the table over its full size, not just the entries in use, so
       // table values given earlier in the file or already in the record are lost.
       if (!set_int(l, "num_disper", 0, kFdaMaxDisper, &p.num_disper)) return false;
       for (int i = 0; i < kFdaMaxDisper; ++i)
         p.sys_disper[i] = p.sys_avg_k0[i] = p.matl_pcor[i] = p.matl_disper[i] = kNoFloat;
       return true;
     }},
    INT_KEY("LoopCount", 1, 100, LoopCount),
    DISPER_KEY("sys_disper", -std::numbers::pi, std::numbers::pi, sys_disper),
    DISPER_KEY("sys_avg_k0", 0, 32, sys_avg_k0),
    DISPER_KEY("matl_pcor", -std::numbers::pi, std::numbers::pi, matl_pcor),
    DISPER_KEY("matl_disper", -std::numbers::pi, std::numbers::pi, matl_disper),
    INT_KEY("save_disc_swli", 0, 1, save_disc_swli),
    INT_KEY("skip_fda", 0, 1, skip_fda),
    INT_KEY("mask_ac_mat", 0, 1, mask_ac_mat),
    INT_KEY("diff_ac_mat_buckets", 0, 1, diff_ac_mat_buckets),
    INT_KEY("remove_fringes", 0, 1, remove_fringes),
    INT_KEY("fix_sim200_ac_mat", 0, 1, fix_sim200_ac_mat),
    TEXT_KEY("ac_mat_file", ac_mat_file),
    TEXT_KEY("mask_file", mask_file),
    TEXT_KEY("disp_rgn_map_file", disp_rgn_map_file),
    INT_KEY("mmMinPeakSep", 32, 5000, fda.mmMinPeakSep),
    {"mmScales",
     [](ParmLine& l) { return set_indexed(l, "mmScales index value", kFdaMaxScales, 0, 10, l.rec->fda.mmScales); }},
    {"MultModulope", set_mm},
    INT_KEY("surfaceType", 0, 6, fda.surfaceType),
    TEXT_KEY("system_char_file", fda.system_char_file),
    {"gen_system_char",
     [](ParmLine& l) {
       // The queue size becomes 64 for the value 0 as well as for 1. In a strict file a qsize line
       // further down replaces it.
       if (!set_int(l, "gen_system_char", 0, 1, &l.rec->fda.gen_system_char)) return false;
       l.rec->qsize = 64;
       return true;
     }},
    TEXT_KEY("phase_correction_file", fda.phase_correction_file),
    INT_KEY("gen_phase_correction", 0, 1, fda.gen_phase_correction),
    REAL_KEY("phase_correction_threshold", 0, 100, fda.phase_correction_threshold),
    REAL_KEY("percent_drop", 0, 20, fda.percent_drop),
    REAL_KEY("refractionIndex", 0, 100, fda.refractionIndex),
    REAL_KEY("meritThreshold", 0, 100, fda.meritThreshold),
    {"intensityLocationPercent",
     [](ParmLine& l) {
       float v;
       if (!set_real(l, "intensityLocationPercent", 0, 100, &v)) return false;
       l.rec->fda.intensityLocationPercent = v;
       return true;
     }},
    REAL_KEY("obliquityCorrection", 0, 100, fda.obliquityCorrection),
    REAL_KEY("secondFilmMin", 0, 100, fda.secondFilmMin),
    REAL_KEY("secondFilmMax", 0, 100, fda.secondFilmMax),
    INT_KEY("useSecondPeakLogic", 0, 1, fda.useSecondPeakLogic),
    {"patternThreshold",
     [](ParmLine& l) {
       float v;
       if (!set_real(l, "patternThreshold", 0.0001, 1, &v)) return false;
       l.rec->fda.patternThreshold = v;
       return true;
     }},
    INT_KEY("meritStep", 1, 5, fda.meritStep),
    {"meritMethod",
     [](ParmLine& l) {
       // A word other than these two keeps the method already set, without an error.
       const char* w = l.next();
       if (w && std::strcmp(w, "Lsq") == 0) l.rec->fda.meritMethod = 1;
       if (w && std::strcmp(w, "Normal") == 0) l.rec->fda.meritMethod = 0;
       return true;
     }},
    INT_KEY("templateWidth", -1, 31, fda.templateWidth),
    INT_KEY("filmsHigh2G", 0, 1, fda.filmsHigh2G),
    INT_KEY("connect_islands", 0, 1, fda.connect_islands),
    INT_KEY("stopPrescan", 0, 1, fda.stopPrescan),
    REAL_KEY("noise_thresh", 0, 100, fda.noise_thresh),
    REAL_KEY("min_mod_pct", 0.0001, 100, fda.min_mod_pct),
    {"norm_pre_filter",
     [](ParmLine& l) {
       int32_t v;
       if (!get_int(l, "norm_pre_filter", -1, 21, &v)) return false;
       // An even size is raised to the next odd one: 4 / 2 * 2 + 1 = 5, while 5 stays 5. The
       // values -1 and 0 are accepted but leave the filter unchanged.
       if (v >= 1) l.rec->fda.norm_pre_filter = v / 2 * 2 + 1;
       return true;
     }},
    INT_KEY("fringe_remove_mode", 0, 1, fda.fringe_remove_mode),
    INT_KEY("saveState", 0, 1, fda.saveState),
    {"mathcad_save", [](ParmLine& l) { return set_int(l, "mathcad_save", 0, 1, &mathcad_save); }},
    INT_KEY("do_zero_check", 0, 1, do_zero_check),
    {"full_fft",
     [](ParmLine& l) {
       int32_t v;
       if (!get_int(l, "full_fft", 0, 1, &v)) return false;
       l.rec->fda.fdaOptions = v;
       return true;
     }},
    INT_KEY("inten_cntrl", 0, 1, inten_cntrl),
    {"trace",
     [](ParmLine& l) {
       int32_t x;
       if (!get_int(l, "trace", 0, 1048576, &x)) return false;
       // The traced pixel is a process-wide value, not part of the record, so it stays set even if
       // a later line fails. With x alone it is the index itself; with a row too, "trace 10 2" in
       // a scan window 640 wide gives 10 + 2 * 640 = 1290. A bad row is ignored.
       gTracePixel = x;
       long y;
       if (parse_int(l.next(), &y) == Got::kValue && y >= 0 && y <= 1048576)
         gTracePixel = int32_t(x + int64_t(y) * l.rec->fda.scanWindow.width);
       return true;
     }},
    REAL_KEY("fringesPerFrame", 0, 3, fda.fringesPerFrame),
    {"fdatype", set_fda_type},
    INT_KEY("qsize", 64, 2048, qsize),
};
#undef INT_KEY
#undef REAL_KEY
#undef TEXT_KEY
#undef DISPER_KEY

// Callers may pass no buffer or a size of 0. A text too long for the buffer is cut but still
// terminated.
void put(char* msg, size_t size, const std::string& text) {
  if (msg && size) std::snprintf(msg, size, "%s", text.c_str());
}

// Process-wide state of the override file and the run preparation.
// The override file: "fda.txt" of the working directory unless a test points elsewhere. Once a
// look finds none, later runs look again only while diagnostics are on.
constexpr const char* kOverrideFileName = "fda.txt";
std::string g_override_path = kOverrideFileName;
bool g_override_looked = false;
bool g_override_seen = false;
bool g_mm_running = false;
// Run records point at this map after load_region_map, so it has to outlive the call. Its memory
// is replaced at the next ProcessOverrideFile.
shortmat g_override_map{};
datamat g_stats[kFdaPixelStats]{};
const char* const kPixelStatNames[kFdaPixelStats] = {
    "pixel_ave.dat",  "pixel_std.dat", "pixel_skew.dat", "pixel_kurt.dat", "pixel_k0.dat",        "pixel_start.dat",
    "pixel_end.dat",  "pixel_fft_range.dat", "pixel_pv.dat", "pixel_sat.dat", "pixel_inten_ave.dat", "pixel_contrast.dat"};
bool g_stats_allocated = false;

// The override file may change the type only within this group or only outside it;
// ProcessOverrideFile puts the old type back when a change would cross the line.
bool phase_group(int32_t t) { return t == AC_FDA_TEST2 || t == AC_FDA_PHASE1 || t == AC_FDA_PHASE2; }

// Loads the named region map into the override map over the frame queue's window.
void load_region_map(fdaParms* p, const char* file) {
  tb_printf("reading disp_rgn_map_file `%s`\n", file);
  DataOwner read;  // freed on every way out
  datamat& m = read.m;
  // A file that cannot be read leaves the record with the region map it had, as does a failed
  // allocation below.
  if (df_read_data_file(file, nullptr, nullptr, nullptr, &m) != 0) return;
  g_override_map.window = p->pxfbuf.window;
  if (int e = dm_alloc_short(&g_override_map)) {
    tb_printf("ProcessOverrideFile Error:  %s\n", tb_err_name(e));
    return;
  }
  if (p->saveState && p->disp_rgn_map) {
    (void)fda_diag_save(p, "fda_reg_mat_orig.dat", &m);
    tb_printf("WIN %d %d h=%d w=%d\n", m.window.x, m.window.y, m.window.height, m.window.width);
    tb_printf("WIN %d %d h=%d w=%d\n", g_override_map.window.x, g_override_map.window.y,
              g_override_map.window.height, g_override_map.window.width);
  }
  // The record takes the new map before the overlap is tested. If the windows do not meet, the run
  // therefore goes on with a map that is -32768 throughout, not with its earlier one.
  p->disp_rgn_map = &g_override_map;
  const int64_t n = wn_area(g_override_map.window);
  for (int64_t i = 0; i < n; ++i) g_override_map.matrix[i] = -32768;
  windowInfo both;
  int rel = wn_intersect(&m.window, &g_override_map.window, &both);
  if (rel != 0 || !wn_inside(&both, &m.window) || !wn_inside(&both, &g_override_map.window)) {
    tb_printf("ProcessOverrideFile mt_copy_regionw Error:  %s\n", "ERR_IMPROPER_WINDOW");
    return;
  }
  for (int32_t y = 0; y < both.height; ++y)
    for (int32_t x = 0; x < both.width; ++x) {
      // Both indices start from the shared window. If the file's window begins at column 10 and
      // the queue's at 0, column 0 of the file lands in column 10 of the map. With three regions
      // the ids 0 to 2 are kept, and 3 or a negative value becomes -32768.
      int32_t v = m.matrix[int64_t(both.y - m.window.y + y) * m.window.width + (both.x - m.window.x + x)];
      g_override_map.matrix[int64_t(both.y - g_override_map.window.y + y) * g_override_map.window.width +
                            (both.x - g_override_map.window.x + x)] =
          int16_t(v >= 0 && v < p->num_disper ? v : -32768);
    }
  if (p->saveState && p->disp_rgn_map) (void)fda_diag_save_short(p, "fda_reg_mat_orig1.dat", &g_override_map);
}

}  // namespace

// The position in the list is the rule number, and set_mm compares a file's word with these same
// names, so a new rule needs its place here and the count of 7 raised here and in set_mm.
const char* mm_rule_name(int32_t rule) {
  static const char* const kNames[] = {"MM_MAX_PEAK",       "MM_FIRST_PEAK",          "MM_LAST_PEAK",
                                       "MM_DIFF_MAX_PEAKS", "MM_LAST_PEAK_CORRECTED", "MM_MAX_PEAK_2BUCKET",
                                       "MM_DIFF_MAX_PEAKS_OF3"};
  return rule >= 0 && rule < 7 ? kNames[rule] : "MM: UNKNOWN";
}

namespace {
// The reader; with `log` set each line it applies is logged, so that what an override file
// changed is on record.
// The whole parameter file, read without ever waiting on what the name holds (a FIFO, a device);
// false with msg naming the file and why when it cannot be read or is not a file of parameters.
bool read_parm_bytes(const char* path, std::string* bytes, char* msg, size_t msg_size) {
  const WholeFile read = u_read_whole_file(path, kMaxParmBytes, bytes);
  if (read) return true;
  std::string text = "Cannot open parm file \"" + std::string(path) + "\"";
  // A missing file gets the short message alone; other failures, such as a file above the size
  // limit, have their reason added.
  if (read.status != WholeFile::kCannotOpen || read.error != ENOENT) text += ": " + read.why();
  put(msg, msg_size, text + "\n");
  return false;
}

// Applies the parameter file's bytes (of the file at path) to rec.
int parse_parm(const char* path, std::string bytes, swliLoadParms* rec, bool strict, char* msg, size_t msg_size,
               bool log) {
  // Its lines ended the ways editors end them (LF, CR LF or CR alone) and a UTF-8 byte-order mark
  // before its first line dropped: neither is part of what it says.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  size_t at = 0;
  // The next line as fgets would give it (with its line feed; a longer line in pieces).
  auto next_line = [&](char* out, size_t size) {
    if (at >= bytes.size()) return false;
    size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    // Two bytes are kept back for the line feed and the terminator, so a 512-byte buffer takes at
    // most 510 characters at a time. A piece that long exceeds kMaxLine and is refused by the
    // caller.
    const size_t take = std::min(end - at, size - 2);
    std::memcpy(out, bytes.data() + at, take);
    const bool whole = take == end - at;
    out[take] = whole && end < bytes.size() ? '\n' : '\0';
    out[take + 1] = '\0';
    at += take;
    // Only a finished line steps over its ending. For "ab\r\ncd" the end is at 2 and the next line
    // starts at 4; with a lone CR or LF it would start at 3. A last line without an ending comes
    // back without a line feed.
    if (whole && end < bytes.size()) at = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    return true;
  };
  char buf[512];
  int line_no = 0, extra = 0;
  for (;;) {
    if (!next_line(buf, sizeof buf)) {
      // After the file's own lines come the record's extra lines, at most five, ending at the
      // first empty one. They are applied last, so they win over the file, and the line numbers in
      // messages run on through them.
      if (extra >= 5 || !rec->extraLines[extra][0]) break;
      std::snprintf(buf, sizeof buf, "%s", rec->extraLines[extra++]);
    }
    ++line_no;
    ParmLine l{rec, strict, nullptr, {}};
    bool ok = true;
    // Tested before the line is looked at, so a comment line that is too long fails the file as
    // well.
    if (std::strlen(buf) > size_t(kMaxLine)) {
      l.say("Line longer than %d characters\n", kMaxLine);
      ok = false;
    } else {
      char work[512];
      // strtok_r writes terminators into what it splits, so it works on a copy; the untouched line
      // is still needed for the error message and the log.
      std::memcpy(work, buf, sizeof work);
      const char* key = strtok_r(work, " \t\r\n", &l.save);
      if (!key || key[0] == '#') continue;
      const Keyword* hit = nullptr;
      for (const Keyword& k : kKeywords)
        if (strxcmp(key, k.key) == 0) {
          hit = &k;
          break;
        }
      // In the non-strict mode an unknown keyword is no error: the word after it is tried as a
      // type name, so an unmatched keyword followed by "fine" sets type 1. A qsize line goes the
      // same way and leaves the queue size alone.
      if (!strict && (!hit || std::strcmp(hit->key, "fdatype") == 0 || std::strcmp(hit->key, "qsize") == 0)) {
        ok = set_fda_type(l);
      } else if (!hit) {
        l.say("Unrecognized token \"%.40s\"\n", key);
        ok = false;
      } else {
        ok = hit->fn(l);
      }
    }
    // The lines before the failing one remain applied to rec. A caller that needs all or nothing
    // has to parse into a copy, as ProcessOverrideFile does.
    if (!ok) {
      std::string text = "Error reading parm file \"" + std::string(path) + "\"\n" + l.detail;
      char tail[600];
      if (std::strlen(buf) > size_t(kMaxLine))
        std::snprintf(tail, sizeof tail, "Error in line %d\n", line_no);
      else
        std::snprintf(tail, sizeof tail, "Error in line %d: '%s'\n", line_no, buf);
      put(msg, msg_size, text + tail);
      return ERR_INVALID_PARAM;
    }
    if (log) tb_printf("%s line %d: %s%s", path, line_no, buf, std::strchr(buf, '\n') ? "" : "\n");
  }
  return 0;
}

int read_parm(const char* path, swliLoadParms* rec, bool strict, char* msg, size_t msg_size) {
  // Cleared first, so a refusal for a missing path or record leaves an empty message and not an
  // old one.
  put(msg, msg_size, "");
  if (!path || !*path || !rec) return ERR_INVALID_PARAM;
  std::string bytes;
  if (!read_parm_bytes(path, &bytes, msg, msg_size)) return ERR_CANT_OPEN_FILE;
  return parse_parm(path, std::move(bytes), rec, strict, msg, msg_size, false);
}
}  // namespace

int fda_read_parm_file(const char* path, swliLoadParms* rec, bool strict, char* msg, size_t msg_size) {
  return read_parm(path, rec, strict, msg, msg_size);
}

// A null path restores the default name and an empty one turns the override off. Resetting both
// flags makes the next run look for the file again even if an earlier look found none.
void fda_set_override_file(const char* path) {
  g_override_path = path ? path : kOverrideFileName;
  g_override_looked = g_override_seen = false;
}
shortmat* fda_override_region_map() { return &g_override_map; }
void fda_set_mm_running(bool running) { g_mm_running = running; }
datamat* fda_pixel_stats() { return g_stats; }
bool fda_pixel_stats_allocated() { return g_stats_allocated; }

void ProcessOverrideFile(fdaParms* p) {
  // The last run's map is released even when the override is then skipped, so its points must not
  // be used after the next call.
  dm_free_short(&g_override_map);
  dm_init_short(&g_override_map);
  if (g_mm_running || g_override_path.empty()) return;
  if (g_override_looked && !g_override_seen && !p->saveState) return;
  g_override_looked = true;
  const char* path = g_override_path.c_str();
  // Read once, without waiting on what the name holds: a FIFO or a device there is refused at once
  // and the run goes on as without the file, as it does for a file that cannot be applied.
  std::string bytes;
  char msg[kFdaParmMsgBytes];
  const bool read = read_parm_bytes(path, &bytes, msg, sizeof msg);
  struct stat st;
  // A name that exists but cannot be read counts as seen, including a link that leads nowhere.
  // Such a file is logged and tried again at the next run, while a missing one passes without a
  // log line.
  g_override_seen = read || lstat(path, &st) == 0;
  if (!read) {
    if (g_override_seen) tb_printf("ProcessOverrideFile Error:  %s\n%s", tb_err_name(ERR_CANT_OPEN_FILE), msg);
    return;
  }
  tb_printf("opened fda.txt file\n");
  // Taken before the record is overwritten below, because the check after it compares the new type
  // with the group the run started in.
  const bool was_phase = phase_group(p->fdaType);
  // The copy has to start zeroed: parse_parm reads its extra lines, and a filled disp_rgn_map_file
  // is later taken as a map to load.
  auto* copy = static_cast<swliLoadParms*>(dm_calloc(1, sizeof(swliLoadParms)));
  if (!copy) {
    tb_printf("ProcessOverrideFile Error:  %s\n", tb_err_name(ERR_NO_MEM));
    return;
  }
  // Starting from the run's own values means that settings the file does not mention stay as they
  // are, and a file that fails leaves the run's record unchanged.
  copy->fda = *p;
  tb_printf("Processing fda.txt file\n");
  int e = parse_parm(path, std::move(bytes), copy, false, msg, sizeof msg, true);
  if (e) {
    tb_printf("ProcessOverrideFile Error:  %s\n", tb_err_name(e));
    tb_printf("%s", msg);
    dm_free(copy);
    return;
  }
  tb_printf("gen_phase_correction=%lf\n", copy->fda.phase_correction_threshold);
  const int32_t old_type = p->fdaType;
  *p = copy->fda;
  // Only the type is put back when the groups differ; the other settings from the file remain in
  // force.
  if (phase_group(p->fdaType) != was_phase) {
    tb_printf("ERROR trying to override the FDA Type input was %d New is (%d)\n", old_type, p->fdaType);
    p->fdaType = old_type;
  } else if (p->fdaType != old_type) {
    tb_printf("Override file: fdaType %d -> %d\n", old_type, p->fdaType);
  }
  // Loaded after the record is taken over, since the ids are checked against the num_disper now in
  // force and the pointer to the map must go into the run's record, not the copy.
  if (copy->disp_rgn_map_file[0] && p->num_disper > 0) load_region_map(p, copy->disp_rgn_map_file);
  dm_free(copy);
}

const char* fda_pixel_stat_name(int k) { return k >= 0 && k < kFdaPixelStats ? kPixelStatNames[k] : ""; }

// Without an output map the override file is not consulted, no statistics files are removed, and
// statistics maps left from an earlier run are freed.
void fda_prepare_run(fdaParms* p, const datamat* out) {
  if (out) {
    // A run without diagnostics must not leave an earlier run's statistics looking like its own.
    const std::string dir = fda_diag_dir();
    for (const char* name : kPixelStatNames) std::remove((dir.empty() ? std::string(name) : dir + "/" + name).c_str());
    ProcessOverrideFile(p);
  }
  // Tested after the override, which can itself switch saveState on or off for this run.
  if (out && p->saveState) {
    for (datamat& m : g_stats) {
      // Initialised only while no maps are held, because on later runs dm_resize_data must find
      // the memory they already have. A map that cannot be resized is passed over and the others
      // are still prepared.
      if (!g_stats_allocated) dm_init_data(&m);
      if (dm_resize_data(&m, &out->window, 0) != 0) continue;
      for (int64_t i = 0, n = wn_area(out->window); i < n; ++i) m.matrix[i] = kNoData;
    }
    // Set whether or not each resize worked: it says that the maps are initialised, not that each
    // one has its memory.
    g_stats_allocated = true;
  } else if (g_stats_allocated) {
    for (datamat& m : g_stats) dm_free_data(&m);
    g_stats_allocated = false;
  }
}
