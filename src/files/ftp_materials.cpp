/*
 * Reads the materials text into a heap table and writes such a table back as text, and finds which
 * dispersion column belongs to each magnification of a system. The reader splits the file into
 * lines, hands each material line to the parser, collects the entries in a vector and copies them
 * to a new table once the whole file has been judged. User comment lines travel in the table as
 * entries of their own, so that the writer can put them back in place. The value order N, K, PCOR,
 * Disper[0..3] is shared by the limits, the field names and the column widths.
 */
#include "files/ftp_materials.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/fs/replacing_file.h"
#include "files/text_io.h"

namespace {

// Phases are in radians, so PCOR and the dispersions may reach one full turn either way.
constexpr double kTwoPi = 2 * std::numbers::pi;
// The eleventh line error ends the reading; up to ten bad lines are reported and skipped.
constexpr int kMaxErrors = 11;
// A materials file is read whole to at most this size: some thousands of lines of at most 200
// characters, far more materials than a gauge offers. A larger file is refused unread.
constexpr size_t kFtpMaterialsMaxBytes = size_t(1) << 20;
// One entry longer than the limits below, since the name comes first: value i has the label i + 1
// and is field i + 2 in the messages.
const char* const kFieldNames[8] = {"Name",      "N",         "K",         "PCOR",
                                    "Disper[0]", "Disper[1]", "Disper[2]", "Disper[3]"};
// Lower limits by value index, inclusive, in the order value_slot uses; kHigh holds the upper
// ones.
const double kLow[7] = {0, 0, -kTwoPi, -kTwoPi, -kTwoPi, -kTwoPi, -kTwoPi};
const double kHigh[7] = {100, 100, kTwoPi, kTwoPi, kTwoPi, kTwoPi, kTwoPi};
// Begins with "##", so the reader drops it and a saved file does not gather a second copy at its
// next save.
const char* const kColumns =
    "## Name                   N           K          PCOR       Disper[0]  Disper[1]  "
    "Disper[2]  Disper[3] # Comment";
const char* const kSample =
    "\"Aluminum\"              023.000000  085.000000  00.035766  00.000000  00.000000  "
    "00.000000  00.000000  # 606\n";

// Empty until the description is first formatted; after that it is not changed again.
std::string g_description;

}  // namespace

double (*ftp_pcor_normal)(double n, double k) = nullptr;

namespace {

// Maps a value index to its field: 0 is N, 1 is K, 2 is PCOR, and 3 to 6 are disper[0] to
// disper[3]. The index is not checked.
double* value_slot(ftpMaterial& m, int i) {
  return i == 0 ? &m.n : i == 1 ? &m.k : i == 2 ? &m.pcor : &m.disper[i - 3];
}

// Both texts must be empty: a comment entry has no name either, and testing the name alone would
// end the table at the first comment.
bool table_end(const ftpMaterial& m) { return m.name[0] == 0 && m.comment[0] == 0; }

// The reading's error report: a heading before the first, then the message, the line and the
// explanation.
struct Report {
  int errors = 0;
  void error(const char* message, int number, const char* line, const std::string& why) {
    if (errors++ == 0) tb_printf("Error(s) reading FTP materials file:\n");
    tb_printf("\t%s\n", message);
    // A number of 0 leaves the line out; a null line prints the number alone, as for a line too
    // long to show.
    if (number > 0) {
      if (line) tb_printf("\tError in line %d:\n  %s\n", number, line);
      else tb_printf("\tError in line %d\n", number);
    }
    // The explanation brings its own line end, unlike the message.
    if (!why.empty()) tb_printf("\t%s", why.c_str());
  }
};

std::vector<std::string> words(const char* text) {
  std::vector<std::string> out;
  const char* p = text;
  for (;;) {
    p += std::strspn(p, " \t");
    if (!*p) break;
    size_t n = std::strcspn(p, " \t");
    out.emplace_back(p, n);
    p += n;
  }
  return out;
}

// Parses a material line; false with the message and explanation of its first error.
bool parse_material(const char* line, ftpMaterial* m, std::string* message, std::string* why) {
  char buf[256];
  const char* p = line + std::strspn(line, " \t");
  // Either quote character may open the name, but the same one has to close it, so "5' plate" in
  // double quotes keeps its apostrophe.
  const char* close = (*p == '"' || *p == '\'') ? std::strchr(p + 1, *p) : nullptr;
  if (!close || close - p - 1 > kFtpNameMax) {
    std::string word(p, std::strcspn(p, " \t"));
    std::snprintf(buf, sizeof buf, "Invalid %s value \"%s\" (field %d)", "Name", word.c_str(), 1);
    *message = buf;
    std::snprintf(buf, sizeof buf, "The %s must be quoted text up to %d characters long\n", "Name",
                  kFtpNameMax);
    *why = buf;
    return false;
  }
  // Clearing first supplies the zero after the copied name, which memcpy does not write, and
  // leaves the comment empty when the line has none.
  std::memset(m, 0, sizeof *m);
  std::memcpy(m->name, p + 1, size_t(close - p - 1));
  const char* rest = close + 1;
  std::vector<std::string> w = words(rest);
  for (int i = 0; i < 7; ++i) {
    const char* field = kFieldNames[i + 1];
    // A "#" before all seven values starts the comment early, so the value counts as missing. With
    // N and K alone, i is 2 and the message names PCOR, field 4.
    if (size_t(i) >= w.size() || w[i][0] == '#') {
      std::snprintf(buf, sizeof buf, "Missing %s value (field %d)", field, i + 2);
      *message = buf;
      return false;
    }
    const std::string& t = w[i];
    // A word beginning with "*" or "?" marks an unknown value, held as DBL_MAX; it has to be
    // caught before the range test, which would refuse it.
    if (t[0] == '*' || t[0] == '?') {
      *value_slot(*m, i) = DBL_MAX;
      continue;
    }
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    // The word must be used up entirely, so "1.5x" fails. Writing the range test as a negation
    // also refuses NaN, for which both comparisons are false.
    if (end == t.c_str() || *end || !(v >= kLow[i] && v <= kHigh[i])) {
      std::snprintf(buf, sizeof buf, "Invalid %s value \"%s\" (field %d)", field, t.c_str(), i + 2);
      *message = buf;
      std::snprintf(buf, sizeof buf,
                    "\tThe %s value must be a number\n\tgreater than or equal to %g and\n\tless "
                    "than or equal to %g\n",
                    field, kLow[i], kHigh[i]);
      *why = buf;
      return false;
    }
    *value_slot(*m, i) = v;
  }
  if (w.size() > 7) {
    // After the name and seven values, the ninth field can only be a comment.
    if (w[7][0] != '#') {
      std::snprintf(buf, sizeof buf, "Unexpected token \"%s\" (field %d)", w[7].c_str(), 9);
      *message = buf;
      return false;
    }
    // the comment is the rest of the line from the word that begins it
    std::snprintf(m->comment, sizeof m->comment, "%.100s", std::strchr(rest, '#'));
  }
  return true;
}

}  // namespace

int ftp_materials_format_text() {
  if (!g_description.empty()) return 0;
  char buf[2048];
  std::snprintf(
      buf, sizeof buf,
      "##\n## Name      = Material name in quotes (up to %d chars)\n## N         = N [%g,%g]\n"
      "## K         = K [%g,%g]\n## PCOR      = Phase Change On Reflection [%g,%g] rad \n"
      "## Disper[0] = Dispersion for 0.8X mag (75mm FOV) [%g,%g] rad \n"
      "## Disper[1] = Dispersion for 1.0X mag (65mm FOV) [%g,%g] rad \n"
      "## Disper[2] = Dispersion for 1.7X mag (35mm FOV) [%g,%g] rad \n"
      "## Disper[3] = Dispersion for 4.0X mag (15mm FOV) [%g,%g] rad \n"
      "## Comment   = Optional comment beginning with '#' (up to %d chars)\n##",
      kFtpNameMax, 0.0, 100.0, 0.0, 100.0, -kTwoPi, kTwoPi, -kTwoPi, kTwoPi, -kTwoPi, kTwoPi,
      -kTwoPi, kTwoPi, -kTwoPi, kTwoPi, kFtpCommentMax);
  g_description = buf;
  return 0;
}

// The pointer stays valid between calls because the text is built just once.
const char* ftp_materials_description() {
  ftp_materials_format_text();
  return g_description.c_str();
}

int ftp_read_materials_file(const char* path, ftpMaterial** table) {
  if (int e = ftp_materials_format_text()) return e;
  if (!path || !*path || !table) return ERR_INVALID_PARAM;
  // Lasts until the return, because strtod takes its decimal separator from the locale.
  CNumericLocale c_locale;
  std::string bytes;
  WholeFile read;
  FILE* f = u_open_whole_file(path, kFtpMaterialsMaxBytes, &bytes, &read);
  if (!f && (read.status == WholeFile::kNotRegular || read.status == WholeFile::kTooLarge))
    return tb_printf("Cannot read FTP materials file \"%s\": %s\n", path, read.why().c_str()), ERR_CANT_READ_FILE;
  if (!f) return tb_printf("Cannot open FTP materials file \"%s\"\n", path), ERR_CANT_OPEN_FILE;
  tb_printf("Reading FTP materials file \"%s\"\n", path);
  std::vector<ftpMaterial> out;
  Report report;
  bool heading = false, fatal = false, too_many = false;
  int specs = 0, accepted = 0, number = 0;
  char line[1000];
  while (!fatal && !too_many && std::fgets(line, 999, f)) {
    ++number;
    if (char* cr = std::strchr(line, '\r')) *cr = 0;
    if (char* lf = std::strchr(line, '\n')) *lf = 0;
    // A fatal error stops the reading at once; any other is counted, and the count decides when to
    // give up.
    auto fail = [&](const char* message, const char* shown, const std::string& why, bool is_fatal) {
      report.error(message, number, shown, why);
      fatal = is_fatal;
      if (!fatal && report.errors >= kMaxErrors) {
        tb_printf("Too many errors reading FTP materials file\n");
        too_many = true;
      }
    };
    // Measured after the line end is cut off, so 200 characters plus CR LF still pass. Since a
    // longer line is fatal, the rest of a line that overfills the buffer is never taken for a new
    // one.
    if (std::strlen(line) > size_t(kFtpLineMax)) {
      char m[64];
      std::snprintf(m, sizeof m, "Line longer than %d characters", kFtpLineMax);
      fail(m, nullptr, "", true);
      break;
    }
    std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    if (w[0][0] == '#') {
      if (std::strstr(line, kFtpMaterialsHeading)) {
        const char* fmt = std::strstr(line, "Format");
        // Takes the word after "Format": "Format 1" gives 1, while "Format 1a" leaves text at end
        // and is refused like a heading without a number.
        std::vector<std::string> after = words(fmt ? fmt + 6 : "");
        char* end = nullptr;
        long v = after.empty() ? 0 : std::strtol(after[0].c_str(), &end, 10);
        if (after.empty() || *end) {
          fail("Heading is missing a file format specification", line, "", true);
        } else if (v != 1) {
          char m[64];
          std::snprintf(m, sizeof m, "File format %d is not supported", int(v));
          fail(m, line, "", true);
        } else {
          heading = true;
        }
      } else if (w[0].compare(0, 2, "##") != 0) {
        // A line with a single "#" is the user's own and is kept as an entry with index -1. Lines
        // with "##" are dropped, as the writer produces those afresh.
        ftpMaterial c{};
        c.index = -1;
        std::snprintf(c.comment, sizeof c.comment, "%.100s", line);
        out.push_back(c);
      }
      continue;
    }
    // Blank and "#" lines may come before the heading, a material may not.
    if (!heading) {
      fail("Missing heading", line, "", true);
      break;
    }
    ++specs;
    ftpMaterial m;
    std::string message, why;
    if (!parse_material(line, &m, &message, &why)) {
      fail(message.c_str(), line, why, false);
      continue;
    }
    // Just the accepted materials are numbered: comment, material, bad line, material give the
    // indices -1, 0, none, 1.
    m.index = int16_t(accepted++);
    out.push_back(m);
  }
  std::fclose(f);
  // With nothing accepted, the user is shown what a proper file looks like. A fatal error skips
  // this, having been reported with its own line.
  if (accepted == 0 && !fatal) {
    tb_printf("No acceptable material specs found\n");
    tb_printf("File heading (required):\n\n## %s - %s %d\n", kFtpMaterialsHeading, "Format", 1);
    tb_printf("Line format description:\n\n%s\n", g_description.c_str());
    tb_printf("Sample line:\n\n%s\n", kSample);
    return ERR_FTP_CORRUPT_MATLS_FILE;
  }
  // Giving up discards the materials already accepted; with fewer errors the good lines are
  // returned and the call succeeds.
  if (fatal || too_many) return ERR_FTP_CORRUPT_MATLS_FILE;
  if (accepted < specs) tb_printf("Accepted %d of %d material specs\n", accepted, specs);
  // the table grows five entries at a time and always ends in an all-zero entry
  size_t capacity = (out.size() / 5 + 1) * 5;
  // The rounding leaves at least one spare slot for the end entry: 4 entries take 5 slots, 5
  // entries take 10.
  auto* t = static_cast<ftpMaterial*>(dm_calloc(capacity, sizeof(ftpMaterial)));
  if (!t) return ERR_NO_MEM;
  std::memcpy(t, out.data(), out.size() * sizeof(ftpMaterial));
  // The old table goes last, when nothing can fail any more. The caller must therefore pass a null
  // *table or one that dm_free can release.
  if (*table) dm_free(*table);
  *table = t;
  return 0;
}

int ftp_write_materials_file(const char* path, ftpMaterial* table) {
  if (int e = ftp_materials_format_text()) return e;
  if (!path || !*path || !table) return ERR_INVALID_PARAM;
  CNumericLocale c_locale;
  ReplacingFile file;
  if (file.open(path)) return ERR_CANT_OPEN_FILE;
  FILE* f = file.file();
  std::fprintf(f, "## %s - %s %d\n", kFtpMaterialsHeading, "Format", 1);
  std::fprintf(f, "\n%s\n", g_description.c_str());
  std::fprintf(f, "\n%s\n", kColumns);
  static const int kWidths[7] = {10, 10, 9, 9, 9, 9, 9};
  bool previous_comment = false;
  for (ftpMaterial* m = table; !table_end(*m); ++m) {
    if (m->index >= 0) {
      bool nk = m->n != DBL_MAX && m->k != DBL_MAX;
      // An unknown N or K makes PCOR unknown too, replacing whatever phase the entry held.
      if (ftp_pcor_normal) m->pcor = nk ? ftp_pcor_normal(m->n, m->k) : DBL_MAX;
      std::string quoted = std::string("\"") + m->name + "\"";
      // 22 is the longest name of 20 characters plus its two quotes.
      std::fprintf(f, "%-*.*s", 22, 22, quoted.c_str());
      for (int i = 0; i < 7; ++i) {
        double v = *value_slot(*m, i);
        // The star is what the parser turns back into DBL_MAX. Six decimals also keep the limits
        // readable: a full turn is written as 6.283185, just below kTwoPi.
        if (v == DBL_MAX) std::fprintf(f, "  %-*s", kWidths[i], "   *");
        else std::fprintf(f, "  %*.*f", kWidths[i], 6, v);
      }
      std::fprintf(f, "  ");
      previous_comment = false;
    } else {
      // One blank line sets off a run of comments from the material above it; the reader skips
      // blank lines.
      if (!previous_comment) std::fprintf(f, "\n");
      previous_comment = true;
    }
    std::fprintf(f, "%s\n", m->comment);
  }
  // The order matters: after a stream error the commit is not attempted.
  if (std::ferror(f) || file.commit(true)) return ERR_CANT_WRITE_FILE;
  return 0;
}

// Fills disperIndex[i] with the column of magnification i. If mags holds 0.8, 1.0, 1.7 and 4.0, a
// nominal 1.7 gives 2. Unused positions stay -1, and on an unknown magnification the positions
// before it remain filled.
int ftp_check_magnifications(const sysInfo* si, ftpInfo* ftp) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  if (!ftp) return ERR_FTP_NO_FTP_INFO;
  for (int32_t& d : ftp->disperIndex) d = -1;
  for (int i = 0; i < si->magCount && i < kSysMags; ++i) {
    // An empty slot: the calibration writer gives a gauge two magnifications, the second 0 when
    // it has one.
    if (si->nomMags[i] == 0) continue;
    int found = -1;
    for (int j = 0; j < 4 && found < 0; ++j)
      if (std::fabs(ftp->mags[j] - si->nomMags[i]) < 0.001) found = j;
    if (found < 0) {
      tb_printf("Magnification %3.1f is not allowed on an FTP system\n", si->nomMags[i]);
      return ERR_FTP_INVALID_MAGNIFICATION;
    }
    ftp->disperIndex[i] = found;
  }
  return 0;
}
