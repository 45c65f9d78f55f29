/*
 * Formats the gauge's numbers into two text outputs: a diagnostics file with one block of geometry
 * values per measurement, and a log table with one line per zero gage. The caller supplies
 * finished results; the code here converts units, takes the sine and cosine of the image rotation
 * and lays out text. Each output keeps one variable between calls, which decides whether the file
 * starts afresh or a header is due, and a small restart function resets it. Write failures of the
 * diagnostics file are reported to the program's log and do not reach the caller.
 */
#include "applications/gauge/ftp_diagnostics.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <time.h>

#include <string>

#include "core/fs/whole_file.h"
#include "app/gauge_acquire.h"
#include "core/fs/file_util.h"
#include "core/hooks.h"

namespace {

constexpr const char* kDiagFile = "FtpDiag.txt";
// Set only once an open has succeeded, so after a failed open the next record still tries to start
// the file.
bool g_diagStarted = false;

// The comparison is strict: the largest double itself counts as not set, and so do infinity and
// NaN.
bool is_set(double position) { return position < DBL_MAX; }

// Once one write fails, ok stays false and the remaining prints are skipped; the caller learns
// only that the record is incomplete.
bool write_record(std::FILE* fp, const ftpDiagValues& v) {
  const time_t t = time_t(v.time);
  struct tm local {};
  // asctime_r needs at least 26 characters and ends its text with a newline, so a blank line
  // follows the time. If the conversion fails the text stays empty.
  char when[32] = "";
  // The English names whatever the locale, as the file's readers expect.
  if (localtime_r(&t, &local)) asctime_r(&local, when);
  bool ok = std::fprintf(fp, v.mode == 1 ? "\n\nZERO GAGE\n%s\n" : "\n\nACQUIRE\n%s\n", when) >= 0;
  ok = ok && std::fprintf(fp, " Mag = %4.2f X\n", v.mag) >= 0;
  if (v.mode == 1) ok = ok && std::fprintf(fp, "\n ImageRot = %7.4f  mrad\n", v.imageRot * 1000) >= 0;
  if (v.mode == 2) ok = ok && std::fprintf(fp, "\n DmiCenter = [%7.3f,%7.3f]  mm\n", v.dmiCenterX, v.dmiCenterY) >= 0;
  // An unset position prints as all nines that just fill the nine-character field. It is tested
  // before the conversion because the largest double times 25.4 would overflow to infinity.
  const double lmm = is_set(v.leftPos) ? v.leftPos * 25.4 : 9999.9999, rmm = is_set(v.rightPos) ? v.rightPos * 25.4 : 9999.9999;
  const double lin = is_set(v.leftPos) ? v.leftPos : 99.999999, rin = is_set(v.rightPos) ? v.rightPos : 99.999999;
  ok = ok && std::fprintf(fp, "\n LeftPos       RightPos\n %9.4f     %9.4f    mm\n   %9.6f     %9.6f  in\n", lmm, rmm, lin,
                          rin) >= 0;
  ok = ok && std::fprintf(fp, "\n LeftMeasDmi   RightMeasDmi\n %9.4f     %9.4f    mm\n   %9.6f     %9.6f  in\n",
                          v.leftMeasDmi * 25.4, v.rightMeasDmi * 25.4, v.leftMeasDmi, v.rightMeasDmi) >= 0;
  ok = ok && std::fputs("\n", fp) >= 0;
  // Only acquire records go on to the tilt and distance formulas.
  if (v.mode != 2) return ok;
  // The result and its operands are all printed as the caller gave them; the quotient is not
  // evaluated again here.
  ok = ok && std::fprintf(fp,
                          " TanDmiTiltAng  = (LeftDeltaDmi - RightDeltaDmi) / DmiBeamSep\n"
                          "   %9.6f    = ( %9.6f  -  %9.6f  ) / %9.6f   (in/in)\n\n",
                          v.tanDmiTiltAng, v.leftDeltaDmi, v.rightDeltaDmi, v.dmiBeamSep) >= 0;
  ok = ok && std::fprintf(fp,
                          " AlphaMeasDmi   = atan( TanDmiTiltAng * cos(ImageRot) )\n"
                          "  %8.4f      = atan(   %9.6f   *  %9.6f    )      mrad\n\n",
                          v.alpha * 1000, v.tanDmiTiltAng, std::cos(v.imageRot)) >= 0;
  ok = ok && std::fprintf(fp,
                          " BetaMeasDmi    = atan( TanDmiTiltAng * sin(ImageRot) )\n"
                          "  %8.4f      = atan(   %9.6f   *  %9.6f    )      mrad\n\n",
                          v.beta * 1000, v.tanDmiTiltAng, std::sin(v.imageRot)) >= 0;
  // Inches become millimetres by 25.4: deltas of 0.1 and 0.3 in with a mean of 0.2 in show as
  // 2.54, 7.62 and 5.08 mm.
  ok = ok && std::fprintf(fp,
                          " DistMeasDmi    = (LeftDeltaDmi + RightDeltaDmi) / 2\n"
                          " %9.4f      = (%9.4f   +  %9.4f  ) / 2           mm\n"
                          "   %9.6f    = (  %9.6f +    %9.6f) / 2           in\n\n",
                          v.distMeasDmi * 25.4, v.leftDeltaDmi * 25.4, v.rightDeltaDmi * 25.4, v.distMeasDmi,
                          v.leftDeltaDmi, v.rightDeltaDmi) >= 0;
  ok = ok && std::fprintf(fp,
                          " DistPart       = DistMeasDmi   +  DistSys\n"
                          " %9.4f      = %9.4f     + %9.4f                  mm\n"
                          "   %9.6f    =   %9.6f   +   %9.6f                in\n",
                          v.distPart * 25.4, v.distMeasDmi * 25.4, v.distSys * 25.4, v.distPart, v.distMeasDmi,
                          v.distSys) >= 0;
  return ok;
}

}  // namespace

void ftp_diagnostics_new_file() { g_diagStarted = false; }

void ftp_write_diagnostics(const ftpDiagValues& v) {
  const bool first = !g_diagStarted;
  // A run's first record starts the file afresh (emptied, never removed: what stands at the name
  // and is no regular file is refused, not deleted or waited on); the others are appended.
  std::FILE* fp = u_fopen_writing(kDiagFile, first ? "w" : "a");
  if (!fp) {
    tb_printf("Cannot open %s\n", kDiagFile);
    return;
  }
  // Set before anything is written, so a failed write does not make the next record empty the
  // file.
  g_diagStarted = true;
  bool ok = !first || std::fputs("FTP Diagnostics\n", fp) >= 0;
  // The call stands left of && so that it runs even when the title failed; flush and close below
  // do the same, and the close must run to release the file.
  ok = write_record(fp, v) && ok;
  ok = std::fflush(fp) == 0 && ok;
  ok = std::fclose(fp) == 0 && ok;
  if (!ok) tb_printf("Cannot write %s\n", kDiagFile);
}

namespace {

// Both formats of a column must give the same width, or lines and header drift apart: "%11s"
// matches "  %8.4f " because 2 + 8 + 1 = 11.
struct LogColumn {
  const char *name, *headerFormat, *lineFormat;
};
// The position in this table is the number passed to add below, so inserting or moving a column
// means renumbering those calls.
constexpr LogColumn kLogColumns[16] = {
    {"#Operation", "%10s", " %8s "},        {"Index", "%5s", "%5d"},
    {"FOV", "%3s", " %2.0f"},               {"ScanLen", "%7s", "  %3d  "},
    {"    Date   ", "%11s", "%11s"},        {"  Time  ", "%8s", "%8s"},
    {"SecsSinceT0", "%11s", "  %8d "},      {"Temperature", "%11s", "   %5.2f   "},
    {"PistonA(mm)", "%11s", "  %8.4f "},    {"TiltXA(mrad)", "%12s", "  %8.4f  "},
    {"TiltYA(mrad)", "%12s", "  %8.4f  "},  {"PistonB(mm)", "%11s", "  %8.4f "},
    {"TiltXB(mrad)", "%12s", "  %8.4f  "},  {"TiltYB(mrad)", "%12s", "  %8.4f  "},
    {"SysDisper1(rad)", "%15s", "   %9.6f   "}, {"SysDisper2(rad)", "%15s", "   %9.6f   "},
};
int g_zeroGageCount = 0;

std::string column_header() {
  std::string h;
  char part[64];
  for (const LogColumn& c : kLogColumns) {
    std::snprintf(part, sizeof part, c.headerFormat, c.name);
    h += part;
    h += ' ';
  }
  return h + "\n";
}

}  // namespace

void ftp_zero_gage_log_restart() { g_zeroGageCount = 0; }

void ftp_log_zero_gage_line(const char* logFile, int32_t limit, int32_t keep, const ftpZeroGageLogValues& v) {
  if (!logFile || !logFile[0]) return;
  if (g_zeroGageCount % 50 == 0) (void)u_log_to_file(logFile, column_header().c_str(), limit, keep);
  ++g_zeroGageCount;
  char date[20] = "", time[20] = "";
  int64_t since = 0;
  formatLogTime(time_t(v.time), date, time, &since);
  tb_printf("%s %s : ZEROGAGE\n", date, time);
  // Each column's own format, one blank after each, as the header lays them out.
  std::string line;
  char part[96];
  // The value goes through a variable argument list, where its type must match the column's
  // conversion: int for %d, double for %f, text for %s. Hence the int casts below, needed above
  // all for the 64-bit seconds.
  auto add = [&](int n, auto value) {
    std::snprintf(part, sizeof part, kLogColumns[n].lineFormat, value);
    line += part;
    line += ' ';
  };
  add(0, "ZEROGAGE");
  add(1, g_zeroGageCount);
  add(2, v.fov);
  add(3, int(v.scanLen));
  add(4, date);
  add(5, time);
  add(6, int(since));
  add(7, v.temperature);
  add(8, v.pistonA);
  add(9, v.tiltXA);
  add(10, v.tiltYA);
  add(11, v.pistonB);
  add(12, v.tiltXB);
  add(13, v.tiltYB);
  add(14, v.disper1);
  add(15, v.disper2);
  line += "\n";
  (void)u_log_to_file(logFile, line.c_str(), limit, keep);
}
