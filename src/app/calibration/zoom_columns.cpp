/*
 * Turns magnifications into short labels and decides the text and colour of a column's cells. Both
 * cell functions read the zoom from the column's choice text through zoom_of_choice, then test for
 * an empty position before they use it.
 */
#include "app/calibration/zoom_columns.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace app {

// 2.5 gives 250 hundredths, so whole is 2, h is 50 and shrinks to 5: "2.5X". 1.05 gives h 5, which
// is no full tenth, so %02d keeps the zero: "1.05X".
std::string format_mag_label(float x) {
  // In hundredths rounded, so that a float just below its decimal (1.05f) keeps its last digit.
  const long hundredths = std::lround(double(x) * 100);
  const int whole = int(hundredths / 100);
  int h = int(hundredths % 100);
  const bool tenths = h % 10 == 0;
  if (tenths) h /= 10;
  char text[32];
  if (h != 0) std::snprintf(text, sizeof text, tenths ? "%d%c%dX" : "%d%c%02dX", whole, '.', h);
  else std::snprintf(text, sizeof text, "%dX", whole);
  return text;
}

namespace {
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}
}  // namespace

float zoom_of_choice(const std::string& choice) {
  const std::string t = trimmed(choice);
  if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) return 0;
  // The number ends at the first letter, so "20X" is read as 20.
  size_t end = 0;
  while (end < t.size() && !std::isalpha(static_cast<unsigned char>(t[end]))) ++end;
  return float(std::atof(t.substr(0, end).c_str()));
}

ZoomCell zoom_trc_cell(const std::string& choice, float nomMag, bool anySetAtZoom) {
  const float z = zoom_of_choice(choice);
  // For an empty choice c_str()[0] is the terminating zero, which is no digit, so the cell shows "
  // - ".
  if (nomMag == 0 || !std::isdigit(static_cast<unsigned char>(trimmed(choice).c_str()[0])))
    return {" - ", CellColour::white};
  return z != 0 && anySetAtZoom ? ZoomCell{"yes", CellColour::green} : ZoomCell{"no", CellColour::white};
}

ZoomCell zoom_cal_cell(const std::string& choice, float nomMag, bool calibratedAtZoom, float calMagAtZoom) {
  const float z = zoom_of_choice(choice);
  if (nomMag == 0 || !std::isdigit(static_cast<unsigned char>(trimmed(choice).c_str()[0])))
    return {" - ", CellColour::white};
  char text[32];
  if (z != 0 && calibratedAtZoom) {
    // The sign only marks a provisional calibration: -10 at zoom 2 shows "*20.00X".
    const float v = calMagAtZoom * z;
    if (v < 0) std::snprintf(text, sizeof text, "%c%5.2fX", '*', double(std::fabs(v)));
    else std::snprintf(text, sizeof text, nomMag < 100 ? "%6.2fX " : "%6.2fX", double(v));
    return {text, CellColour::green};
  }
  const float v = nomMag * z;
  if (v == 0) return {" - ", CellColour::white};
  std::snprintf(text, sizeof text, "%6.2fX", double(v));
  return {text, CellColour::yellow};
}

}  // namespace app
