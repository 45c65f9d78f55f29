#include "applications/gauge/ftp_diagnostics.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <time.h>

#include "core/hooks.h"

namespace {

constexpr const char* kDiagFile = "FtpDiag.txt";
bool g_diagStarted = false;

bool is_set(double position) { return position < DBL_MAX; }

bool write_record(std::FILE* fp, const ftpDiagValues& v) {
  const time_t t = time_t(v.time);
  struct tm local {};
  char when[32] = "";
  // The English names whatever the locale, as the file's readers expect.
  if (localtime_r(&t, &local)) asctime_r(&local, when);
  bool ok = std::fprintf(fp, v.mode == 1 ? "\n\nZERO GAGE\n%s\n" : "\n\nACQUIRE\n%s\n", when) >= 0;
  ok = ok && std::fprintf(fp, " Mag = %4.2f X\n", v.mag) >= 0;
  if (v.mode == 1) ok = ok && std::fprintf(fp, "\n ImageRot = %7.4f  mrad\n", v.imageRot * 1000) >= 0;
  if (v.mode == 2) ok = ok && std::fprintf(fp, "\n DmiCenter = [%7.3f,%7.3f]  mm\n", v.dmiCenterX, v.dmiCenterY) >= 0;
  const double lmm = is_set(v.leftPos) ? v.leftPos * 25.4 : 9999.9999, rmm = is_set(v.rightPos) ? v.rightPos * 25.4 : 9999.9999;
  const double lin = is_set(v.leftPos) ? v.leftPos : 99.999999, rin = is_set(v.rightPos) ? v.rightPos : 99.999999;
  ok = ok && std::fprintf(fp, "\n LeftPos       RightPos\n %9.4f     %9.4f    mm\n   %9.6f     %9.6f  in\n", lmm, rmm, lin,
                          rin) >= 0;
  ok = ok && std::fprintf(fp, "\n LeftMeasDmi   RightMeasDmi\n %9.4f     %9.4f    mm\n   %9.6f     %9.6f  in\n",
                          v.leftMeasDmi * 25.4, v.rightMeasDmi * 25.4, v.leftMeasDmi, v.rightMeasDmi) >= 0;
  ok = ok && std::fputs("\n", fp) >= 0;
  if (v.mode != 2) return ok;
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
  if (first) std::remove(kDiagFile);
  std::FILE* fp = std::fopen(kDiagFile, "a");
  if (!fp) {
    tb_printf("Cannot open %s\n", kDiagFile);
    return;
  }
  g_diagStarted = true;
  bool ok = !first || std::fputs("FTP Diagnostics\n", fp) >= 0;
  ok = write_record(fp, v) && ok;
  ok = std::fflush(fp) == 0 && ok;
  ok = std::fclose(fp) == 0 && ok;
  if (!ok) tb_printf("Cannot write %s\n", kDiagFile);
}
