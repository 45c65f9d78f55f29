/*
 * Converts values between units through one table of factors indexed by unit code, and turns
 * values into display text and back. The table is filled once, on the first factor lookup, and
 * only read after that. The pixel and phase conversions first answer the codes that need no factor
 * and only then check resolution, scale or wavelength, so an unknown one spoils only the results
 * that depend on it.
 */
#include "units/unit_functions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <mutex>
#include <numbers>


#include "core/text/read_decimal.h"

namespace {

constexpr int32_t kMaxCode = 1300;
std::array<double, kMaxCode> g_factor;
std::once_flag g_once;

// Metres of each length unit 11..22, from the definitions (1 in = 0.0254 m exactly).
constexpr double kMetresPer[12] = {1e-10, 1e-2, 0.3048, 0.0254, 1.0, 0.0254e-6, 1e-6, 1e-6, 1e-3, 0.0254e-3,
                                   0.0254e-9, 1e-9};
// Radians of each angle unit 31..36.
constexpr double kRadiansPer[6] = {std::numbers::pi / 10800, std::numbers::pi / 648000, std::numbers::pi / 180,
                                   1e-6, 1e-3, 1.0};
constexpr double kDmiWavelength[2] = {632.991528e-9, 632.991501e-9};

void fill() {
  // Entries not set below stay no value, among them 23 and 101 to 103, which the pixel and phase
  // functions treat themselves.
  g_factor.fill(kNoValue);
  for (int i = 0; i < 12; ++i) {
    // For millimetres (i = 8) per_m is 1000, so code 19 gets 1e3, 49 gets 1e6, 69 gets 1e9 and the
    // reciprocal code 119 gets 1e-3.
    double per_m = 1.0 / kMetresPer[i];
    g_factor[11 + i] = per_m;                               // length
    g_factor[41 + i] = per_m * per_m;                       // area
    g_factor[61 + i] = per_m * per_m * per_m;               // volume
    g_factor[111 + i] = kMetresPer[i];                      // 1/length
    g_factor[131 + i] = per_m;                              // length per second
    g_factor[151 + i] = per_m;                              // length per second squared
    g_factor[171 + i] = kMetresPer[i] * kMetresPer[i];      // 1/area
  }
  for (int i = 0; i < 6; ++i) {
    g_factor[31 + i] = 1.0 / kRadiansPer[i];
    g_factor[191 + i] = kRadiansPer[i];
  }
  const double hertz[5] = {1.0, 1e-3, 1e-6, 1e-9, 1e-12};
  for (int i = 0; i < 5; ++i) g_factor[1101 + i] = hertz[i];
  g_factor[1201] = 1.0;
  g_factor[1202] = 1e3;
  const double ratio[4] = {1.0, 1e2, 1e6, 1e9};
  for (int i = 0; i < 4; ++i) g_factor[1001 + i] = ratio[i];
  g_factor[303] = 1.0;
}

bool in(int32_t code, int32_t lo, int32_t hi) { return code >= lo && code <= hi; }

double convert_in_range(double value, int32_t from, int32_t to, int32_t lo, int32_t hi) {
  // Tested before the equal-code shortcut, so the largest double comes back as infinity even when
  // nothing is converted.
  if (is_no_value(value)) return kNoValue;
  if (from == to) return value;
  if (!in(from, lo, hi) || !in(to, lo, hi)) return kNoValue;
  // 2 inches in millimetres: 2 * 1000 / (1 / 0.0254) = 50.8.
  return value * unit_factor(to) / unit_factor(from);
}

// NaN fails too, because NaN > 0.0 is false.
bool usable(double x) { return !is_no_value(x) && x > 0.0; }

double dmi_counts(double count, double index_of_air, int32_t slot, int32_t code, double divisor) {
  if (is_no_value(count) || !usable(index_of_air) || (slot != 24 && slot != 25) || !is_length_unit(code))
    return kNoValue;
  // 256 counts at an index of air of 1, with slot 24 and divisor 256, give one wavelength:
  // 632.991528 in nanometres (code 22).
  return count * kDmiWavelength[slot - 24] / (index_of_air * divisor) * unit_factor(code);
}

}  // namespace

// fill must write g_factor directly: calling unit_factor from it would enter call_once again on
// the same flag and could hang.
void init_unit_factors() { std::call_once(g_once, fill); }

double unit_factor(int32_t code) {
  init_unit_factors();
  return code > 0 && code < kMaxCode ? g_factor[static_cast<size_t>(code)] : kNoValue;
}

double counts_per_fringe(int32_t resolution_index) {
  constexpr double kCounts[3] = {4096, 32768, 131072};
  // 0.0 marks an unknown index; the phase conversions test for it before they use the count.
  return in(resolution_index, 0, 2) ? kCounts[resolution_index] : 0.0;
}

bool is_length_unit(int32_t code) { return in(code, 11, 22); }

double convert_length_units(double value, int32_t from, int32_t to) {
  return convert_in_range(value, from, to, 11, 22);
}
double convert_angle_units(double value, int32_t from, int32_t to) {
  return convert_in_range(value, from, to, 31, 36);
}
double convert_frequency_units(double value, int32_t from, int32_t to) {
  return convert_in_range(value, from, to, 1101, 1105);
}

double pixels_to_length(double value, double res, int32_t code) {
  if (is_no_value(value)) return kNoValue;
  if (code == 101) return value;
  if (!is_length_unit(code) || !usable(res)) return kNoValue;
  // 100 pixels of 2e-6 metres each are 100 * 2e-6 * 1e6 = 200 micrometres (code 17).
  return value * res * unit_factor(code);
}

double length_to_pixels(double value, double res, int32_t code) {
  if (is_no_value(value)) return kNoValue;
  if (code == 101) return value;
  if (!is_length_unit(code) || !usable(res)) return kNoValue;
  return value / (res * unit_factor(code));
}

double phase_counts_to_height(int32_t resolution_index, double value, double scale, double wavelength_in,
                              double wavelength_out, int32_t code) {
  if (is_no_value(value)) return kNoValue;
  if (code == 102) return value;
  double cpf = counts_per_fringe(resolution_index);
  if (cpf == 0.0) return kNoValue;
  if (code == 103) return value / cpf;
  if (!usable(scale) || !usable(wavelength_in)) return kNoValue;
  // With resolution index 0, scale 0.5 and equal wavelengths, 2048 counts are 2048 * 0.5 / 4096 =
  // 0.25 waves.
  if (code == 23) return usable(wavelength_out) ? value * scale * wavelength_in / cpf / wavelength_out : kNoValue;
  if (!is_length_unit(code)) return kNoValue;
  return value * scale * wavelength_in * unit_factor(code) / cpf;
}

// Undoes phase_counts_to_height case by case, so the two must change together: 0.25 waves in the
// same example give 4096 * 0.25 / 0.5 = 2048 counts.
double height_to_phase_counts(int32_t resolution_index, double value, double scale, double wavelength_in,
                              double wavelength_out, int32_t code) {
  if (is_no_value(value)) return kNoValue;
  if (code == 102) return value;
  double cpf = counts_per_fringe(resolution_index);
  if (cpf == 0.0) return kNoValue;
  if (code == 103) return value * cpf;
  if (!usable(scale) || !usable(wavelength_in)) return kNoValue;
  if (code == 23)
    return usable(wavelength_out) ? cpf * value * wavelength_out / (scale * wavelength_in) : kNoValue;
  if (!is_length_unit(code)) return kNoValue;
  return cpf * (value / unit_factor(code)) / (scale * wavelength_in);
}

double dmi_counts_to_length_254(double count, double index_of_air, int32_t slot, int32_t code) {
  return dmi_counts(count, index_of_air, slot, code, 254.0);
}
double dmi_counts_to_length_256(double count, double index_of_air, int32_t slot, int32_t code) {
  return dmi_counts(count, index_of_air, slot, code, 256.0);
}

int unit_value_text(double value, int32_t places, char* buf, int32_t size) {
  if (!buf || size <= 0) return 0;
  // NaN and the negative end of the range are shown as unknown too, though is_no_value accepts
  // neither.
  if (is_no_value(value) || std::isnan(value) || value <= -DBL_MAX) return std::snprintf(buf, size, "?");
  if (places < 0) {
    // For places = -2 the step is 100, so 1250 becomes round(12.5) * 100 = 1300; halves round away
    // from zero.
    double step = std::pow(10.0, -places);
    return std::snprintf(buf, size, "%.0f", std::round(value / step) * step);
  }
  return std::snprintf(buf, size, "%.*f", std::min<int32_t>(places, 15), value);
}

bool unit_value_parse(const char* text, double* value) {
  if (!text || !value) return false;
  std::string_view t(text);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  // Only t is folded to upper case, so w must be given in capitals.
  auto equals_blind = [&](std::string_view w) {
    if (t.size() != w.size()) return false;
    for (size_t i = 0; i < w.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(t[i])) != w[i]) return false;
    return true;
  };
  if (equals_blind("?") || equals_blind("UNKNOWN")) {
    *value = kNoValue;
    return true;
  }
  // Without this test an empty text could pass below, where a count of 0 characters read would
  // equal its size.
  if (t.empty()) return false;
  // Decimal only: "inf", "nan" and hexadecimal are not values a user types.
  std::string s(t);
  double v = 0;
  // A text with anything left after the number is refused, and *value stays as it was.
  if (u_read_decimal_double(s.c_str(), &v) != s.size()) return false;
  *value = is_no_value(v) ? kNoValue : v;
  return true;
}
