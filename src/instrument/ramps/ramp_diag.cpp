#include "instrument/ramps/ramp_diag.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>

#include "core/errors.h"
#include "core/system/timer.h"
#include "core/text/string_util.h"

uint32_t rr_ramp_points_crc(const rampInfo& e) {
  const int32_t n = e.points ? e.hdr.nPoints : 0;
  return n > 0 ? u_crc32_buffer(2 * n, e.points) : 0;
}

std::string rr_ramp_info_text(const rampInfo& e) {
  const rr_ramp_hdr_t& h = e.hdr;
  const int32_t n = e.points ? h.nPoints : 0;
  int lo = 0, hi = 0;
  if (n > 0) {
    auto [min, max] = std::minmax_element(e.points, e.points + n);
    lo = *min, hi = *max;
  }
  return strprintf(
      " Nom Scan Len      = %.1f um \n Duration          = %.1f sec \n Camera Rate       = %g Hz \n"
      " Ramp Slope        = %.2f nm/frm \n Fringes Per Frame = %.3f \n N Buckets         = %d \n"
      " N Points          = %d \n Sample Freq       = %g KHz \n Trig Start        = %d \n"
      " Trig End          = %d \n Offset            = %d \n Max               = %d \n"
      " Min               = %d \n CRC               = 0x%8.8X ",
      double(h.scanLen), e.durationMs / 1000.0, double(h.cameraRate), double(h.rampSlope),
      double(h.fringesPerFrame), h.nBuckets, h.nPoints, double(h.sampleClkFreq), h.trigStartAddr,
      h.trigEndAddr, h.offset, hi, lo, unsigned(rr_ramp_points_crc(e)));
}

int rr_write_ramp_text(FILE* f, const rampInfo& e) {
  if (!f || !e.points || e.hdr.nPoints < 0) return ERR_INVALID_PARAM;
  rr_dump_ramp_hdr(f, &e.hdr, e.points, 1);
  return std::ferror(f) ? ERR_CANT_WRITE_FILE : 0;
}

int rr_read_ramp_text(FILE* f, int32_t n, uint16_t* out, std::string* why) {
  int32_t count = 0;
  for (int number = 1;; ++number) {
    // One line, read byte by byte so that a stray NUL counts as a character like any other.
    char line[kRampTextLineMax + 1];
    size_t len = 0;
    bool too_long = false;
    int c;
    while ((c = std::getc(f)) != EOF && c != '\n') {
      if (len < size_t(kRampTextLineMax)) line[len++] = char(c == '\0' ? ' ' : c);
      else if (!(c == '\r' && len == size_t(kRampTextLineMax))) too_long = true;
    }
    if (c == EOF && len == 0 && !too_long) break;
    if (len > 0 && line[len - 1] == '\r') --len;
    line[len] = '\0';
    if (too_long) {
      *why = strprintf("Line %d longer than %d characters.", number, kRampTextLineMax);
      return 1;
    }
    char* token = std::strtok(line, " \t");
    if (!token || token[0] == '#') continue;
    char* end;
    errno = 0;
    const long long v = std::strtoll(token, &end, 10);
    const bool numeric = (token[0] >= '0' && token[0] <= '9') ||
                         ((token[0] == '-' || token[0] == '+') && token[1] >= '0' && token[1] <= '9');
    if (!numeric || *end != '\0') {
      *why = strprintf("Syntax error in line %d.", number);
      return 1;
    }
    if (errno == ERANGE || v < 0 || v > 65535) {
      // A value beyond int's range is shown clamped, as far as the message's %d can show it.
      const long long shown = std::clamp<long long>(v, -2147483647LL - 1, 2147483647LL);
      *why = strprintf("In line %d data value %d is out of range [%d,%d].", number, int(shown), 0, 65535);
      return 1;
    }
    if (count < n) out[count] = uint16_t(v);
    if (count < INT32_MAX) ++count;
    if (c == EOF) break;
  }
  if (count != n) {
    *why = strprintf(" Read %d points. \n Expected %d points. ", count, n);
    return 1;
  }
  return 0;
}
