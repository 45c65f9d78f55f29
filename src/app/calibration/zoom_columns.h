// What the zoom microscope's columns show: a magnification as a short label ("10X", "2.5X",
// "0.75X"), and the text and colour of one objective's calibration or reference-coordinate cell
// at the zoom of one column.
#pragma once
#include <string>

namespace app {

std::string format_mag_label(float x);

enum class CellColour { white, green, yellow };
struct ZoomCell {
  std::string text;
  CellColour colour;
};

// The zoom magnification a column's choice names (its text, blanks trimmed, read up to its first
// letter); 0 when the text is empty or begins with a letter (a free or empty zoom).
float zoom_of_choice(const std::string& choice);
// A reference cell: "yes" (green) when the zoom is known and a coordinate is set at it, else "no"
// (white); " - " (white) for an empty position or a zoom the choice does not name.
ZoomCell zoom_trc_cell(const std::string& choice, float nomMag, bool anySetAtZoom);
// A calibration cell: the calibrated magnification times the zoom (green, "%6.2fX ", without the
// blank from a nominal of 100; a provisional one "*%5.2fX" of its size), else the nominal times
// the zoom (yellow, "%6.2fX"), " - " (white) when that is 0 or the column names no zoom.
ZoomCell zoom_cal_cell(const std::string& choice, float nomMag, bool calibratedAtZoom, float calMagAtZoom);

}  // namespace app
