/*
 * Guides the operator through aligning a pattern to the real stage and computes its new origin,
 * rotation or spacing from the positions reached. Both alignments talk to the operator and the
 * stage through ScAlignHost and fill a ScAlignResult. The rectangular one measures from the origin
 * to the last column, the last row or both; the generic one visits the nominal points, refining
 * its prediction of the next from those already measured. An early exit leaves complete unset,
 * with any error text in the result. The geometry functions keep no state and can be used alone.
 */
#include "instrument/motion/pattern_align.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "units/unit_functions.h"

namespace {

// The angle constants the stored rotations were always computed with.
constexpr double kPi = 3.141592;
// Must stay exactly twice kPi, so that one wrap brings an angle difference back into the range
// from -kPi to kPi.
constexpr double kTwoPi = 6.283184;
constexpr float kPiF = 3.141592f;
constexpr int32_t kRadians = 36;

double to_disp_lin(double v, const ScAlignUnits& u) {
  return u.stageLin == u.dispLin ? v : convert_length_units(v, u.stageLin, u.dispLin);
}

// Tells whether the align operation's outcome ends the alignment.
bool operation_ends(ScAlignHost& host, ScAlignResult& r) {
  bool aborted = false;
  std::string err = host.operate(&aborted);
  if (!err.empty()) {
    r.error = err;
    return true;
  }
  // An abort ends the alignment without an error text, which lets the caller tell it from a
  // failure.
  return aborted;
}

}  // namespace

double sc_align_direction(ScAlignPt a, ScAlignPt b) {
  if (a.x == b.x && a.y == b.y) return 0;
  return std::atan2(b.y - a.y, b.x - a.x);
}

// Averages the turn of the line between each pair of points, from nominal to measured. Fewer than
// two points define no line and give 0. Long and short pairs weigh the same.
double sc_align_mean_rotation(const ScAlignPt* nominal, const ScAlignPt* measured, size_t m) {
  if (m < 2) return 0;
  double sum = 0;
  for (size_t j = 0; j < m; ++j) {
    for (size_t k = j + 1; k < m; ++k) {
      double d = sc_align_direction(measured[j], measured[k]) - sc_align_direction(nominal[j], nominal[k]);
      // Both directions lie within half a turn of zero, so their difference can be off by a full
      // turn: 3.1 against -3.1 gives 6.2, which becomes -0.083.
      if (d > kPi) d -= kTwoPi;
      if (d < -kPi) d += kTwoPi;
      sum += d;
    }
  }
  return sum / (double(m) * double(m - 1) / 2);
}

// Lets each measured point vote for the origin: the vector from its nominal position to the old
// origin is turned by theta and added to the measured position, and the votes are averaged. With
// nominal (0, 0), origin (10, 0), theta 0 and measured (1, 2), the vote is (11, 2).
ScAlignPt sc_align_mean_origin(const ScAlignPt* nominal, const ScAlignPt* measured, size_t m, double theta, ScAlignPt o) {
  ScAlignPt sum;
  if (m == 0) return o;
  for (size_t k = 0; k < m; ++k) {
    const double d = std::hypot(o.x - nominal[k].x, o.y - nominal[k].y);
    const double phi = sc_align_direction(nominal[k], o);
    sum.x += measured[k].x + d * std::cos(theta + phi);
    sum.y += measured[k].y + d * std::sin(theta + phi);
  }
  return ScAlignPt{sum.x / double(m), sum.y / double(m)};
}

ScAlignPt sc_align_turn(ScAlignPt p, ScAlignPt o, double theta) {
  if (theta == 0) return p;
  const double c = std::cos(theta), s = std::sin(theta);
  return ScAlignPt{o.x + c * (p.x - o.x) - s * (p.y - o.y), o.y + s * (p.x - o.x) + c * (p.y - o.y)};
}

std::string sc_align_script_result_text(double result) {
  // The fraction is dropped toward zero, so 0.9 counts as success and -1.5 as a cancel.
  const long v = long(result);
  if (v == -1) return " Pattern alignment cancelled. ";
  if (v == 0) return "";
  return " Pattern align script returned an error. ";
}

// Takes the angle of the column line against the x axis and of the row line against the y axis,
// and averages them when both were measured. At least one of lastCol and lastRow must be set, as
// FLT_MAX otherwise goes into the result. The row line starts at point 1, so that point must be
// filled even for a row-only alignment.
double sc_rect_align_rotation_deg(const ScRectAlignPoints& p, int8_t loc) {
  float a = FLT_MAX, b = FLT_MAX;
  if (p.lastCol) {
    a = std::atan2(std::fabs(p.y1 - p.y0), std::fabs(p.x1 - p.x0));
    // loc tells which way the pattern runs. For 0 and 1 the columns go toward smaller x, for 2 and
    // 3 toward larger x; a line the other way is turned past a quarter. With loc 2, going from (0,
    // 0) to (10, 1) gives about +5.7 degrees.
    if (loc == 0 || loc == 1) {
      if (p.x1 > p.x0) a = kPiF - a;
      if (p.y1 > p.y0) a = -a;
    } else if (loc == 2 || loc == 3) {
      if (p.x0 > p.x1) a = kPiF - a;
      if (p.y0 > p.y1) a = -a;
    }
  }
  if (p.lastRow) {
    b = std::atan2(std::fabs(p.x2 - p.x1), std::fabs(p.y2 - p.y1));
    // For 0 and 2 the rows go toward larger y, for 1 and 3 toward smaller y. The sign tests keep
    // counterclockwise positive, as for the columns.
    if (loc == 0 || loc == 2) {
      if (p.y1 > p.y2) b = kPiF - b;
      if (p.x2 > p.x1) b = -b;
    } else if (loc == 1 || loc == 3) {
      if (p.y2 > p.y1) b = kPiF - b;
      if (p.x1 > p.x2) b = -b;
    }
  }
  double rad = 0;
  if (a == FLT_MAX) rad = b;
  else if (b == FLT_MAX) rad = a;
  else rad = (double(a) + double(b)) / 2;
  return rad * 360 / (2 * kPi);
}

double sc_rect_align_col_space(const ScRectAlignPoints& p, uint32_t cols) {
  const float dx = p.x1 - p.x0, dy = p.y1 - p.y0;
  // There is one gap fewer than columns: 11 columns over a distance of 50 are 5 apart. A single
  // column has no gap and gives 0.
  return cols > 1 ? std::sqrt(double(dx * dx + dy * dy)) / double(cols - 1) : 0;
}

double sc_rect_align_row_space(const ScRectAlignPoints& p, uint32_t rows) {
  const float dx = p.x2 - p.x1, dy = p.y2 - p.y1;
  return rows > 1 ? std::sqrt(double(dx * dx + dy * dy)) / double(rows - 1) : 0;
}

ScAlignResult sc_rect_align(const ScRectAlignInput& in, const ScAlignUnits& u, ScAlignHost& host) {
  ScAlignResult r;
  const std::string edit = in.editorVisible ? "" : " Edit Pattern ";
  const int intro = host.query(
      " The following dialogs will guide you through \n the process of aligning the current Rect pattern. \n\n"
      " Click Cancel if the pattern has not been \n edited to specify at least the following values: \n"
      "    NumRows \n    NumCols \n    Origin Loc \n\n Click OK to continue.",
      " OK ", " Cancel ", edit);
  // Opening the editor also ends this run, because just button 1 goes on.
  if (intro == 3) host.openEditor();
  if (intro != 1) return r;
  if (in.rows == 1 && in.cols == 1) {
    r.error = " Alignment cannot be performed \n on one row and one column. ";
    return r;
  }
  const int atOrigin = host.query(
      " Use the X/Y joystick to move to the origin. The \n origin will be reset to this new position.\n\n"
      " Goto Origin moves the stage to the current origin. \n\n Click OK to continue. ",
      " OK ", " Cancel ", " Goto Origin ");
  if (atOrigin != 1 && atOrigin != 3) return r;
  if (atOrigin == 3) host.gotoOrigin();
  if (operation_ends(host, r)) return r;
  // Button 1 makes the new position the origin at once through the host, whereas button 3 keeps
  // the origin and simply drives to it. Rotation and spacings are handed back in the result
  // instead.
  if (atOrigin == 1) {
    r.error = host.setOrigin();
    if (!r.error.empty()) return r;
  }
  ScRectAlignPoints p;
  ScAlignPt pt;
  if (!host.read(&pt).empty()) return r;
  p.x0 = float(pt.x);
  p.y0 = float(pt.y);
  if (in.rows == 1) {
    p.lastCol = true;
  } else if (in.cols == 1) {
    p.lastRow = true;
  } else {
    const int what = host.query("    Select alignment type    ", " Column ", " Row ", " Both ");
    // Button 1 measures the column alone, button 2 the row alone, and button 3 passes both tests.
    p.lastCol = what != 2;
    p.lastRow = what != 1;
  }
  // The column comes first because its end point is the start of the row line.
  for (const bool col : {true, false}) {
    if (col ? !p.lastCol : !p.lastRow) continue;
    const std::string text = std::string(" Use the X/Y joystick to move to the last ") + (col ? "column" : "row") +
                             ". \n\n Click OK to continue. ";
    if (host.query(text, " OK ", " Cancel ", "") != 1) return r;
    if (operation_ends(host, r)) return r;
    if (!host.read(&pt).empty()) return r;
    (col ? p.x1 : p.x2) = float(pt.x);
    (col ? p.y1 : p.y2) = float(pt.y);
  }
  // Without a column measurement the row line starts at the origin.
  if (!p.lastCol) {
    p.x1 = p.x0;
    p.y1 = p.y0;
  }
  r.hasRotation = true;
  r.rotation = sc_rect_align_rotation_deg(p, in.originLoc);
  if (u.dispAng != 33) r.rotation = convert_angle_units(r.rotation, 33, u.dispAng);
  if (p.lastCol && host.yesNo(" Calculate column spacing? ")) {
    r.hasColSpace = true;
    r.colSpace = to_disp_lin(sc_rect_align_col_space(p, in.cols), u);
  }
  if (p.lastRow && host.yesNo(" Calculate row spacing? ")) {
    r.hasRowSpace = true;
    r.rowSpace = to_disp_lin(sc_rect_align_row_space(p, in.rows), u);
  }
  r.complete = true;
  return r;
}

ScAlignResult sc_generic_align(const std::vector<ScAlignPt>& nominal, ScAlignPt o, double currentRotationDeg,
                               bool editorVisible, const ScAlignUnits& u, ScAlignHost& host) {
  ScAlignResult r;
  const size_t n = nominal.size();
  const std::string edit = editorVisible ? "" : " Edit Pattern ";
  int intro = 0;
  if (n == 0) {
    intro = host.notice(
        " There are no alignment positions specified. \n\n Specify 1 alignment position to adjust offset only. \n"
        " Specify 2 or more alignment positions to adjust offset and rotation. ",
        " OK ", edit);
    if (intro == 2 && !edit.empty()) host.openEditor();
    return r;
  }
  intro = host.query(n == 1 ? " The following dialogs will guide you through the process \n of adjusting ONLY THE ORIGIN "
                              "of the current pattern. \n\n Click OK to continue.\n Click Cancel to abort. "
                            : " The following dialogs will guide you through the process of \n adjusting the ORIGIN AND "
                              "ROTATION of the current pattern. \n\n Click OK to continue.\n Click Cancel to abort. ",
                     " OK ", " Cancel ", edit);
  if (intro == 3) host.openEditor();
  if (intro != 1) return r;
  std::vector<ScAlignPt> measured(n);
  double theta = 0;
  ScAlignPt off;
  for (size_t i = 0; i < n; ++i) {
    ScAlignPt p = nominal[i];
    // The rotation is known from two measured points on, so point 0 is approached at its nominal
    // place, point 1 with the offset alone, and later ones turned about the origin and then
    // shifted.
    if (i >= 2) p = sc_align_turn(p, o, theta);
    if (i >= 1) {
      p.x += off.x;
      p.y += off.y;
    }
    r.error = host.moveTo(ScAlignPt{double(float(p.x)), double(float(p.y))});
    if (!r.error.empty()) return r;
    const std::string ask =
        n == 1 ? std::string(" Use the X/Y joystick to move \n to the alignment position. \n\n Click OK to continue.\n Click Cancel to abort.")
               : " Use the X/Y joystick to move \n to the alignment position " + std::to_string(i + 1) + " of " +
                     std::to_string(n) + ". \n\n Click OK to continue.\n Click Cancel to abort.";
    if (host.query(ask, " OK ", " Cancel ", "") != 1) return r;
    if (operation_ends(host, r)) return r;
    r.error = host.read(&measured[i]);
    if (!r.error.empty()) return r;
    if (i == 0) {
      off = ScAlignPt{measured[0].x - nominal[0].x, measured[0].y - nominal[0].y};
    } else {
      // Every point measured so far is used again, so the estimate for the next move improves with
      // each step.
      theta = sc_align_mean_rotation(nominal.data(), measured.data(), i + 1);
      const ScAlignPt m = sc_align_mean_origin(nominal.data(), measured.data(), i + 1, theta, o);
      off = ScAlignPt{m.x - o.x, m.y - o.y};
    }
  }
  // A single point yields a pure shift; the rotation is then left out of the result.
  ScAlignPt neu{o.x + off.x, o.y + off.y};
  if (n >= 2) {
    theta = sc_align_mean_rotation(nominal.data(), measured.data(), n);
    neu = sc_align_mean_origin(nominal.data(), measured.data(), n, theta, o);
    // The measured turn is relative to the nominal points, so the pattern's current rotation is
    // added, converted from degrees to radians. A current 170 degrees and a turn of 20 make 190,
    // which wraps to about -170.
    theta += currentRotationDeg / 57.2957795131;
    while (theta > kPi) theta -= kTwoPi;
    while (theta < -kPi) theta += kTwoPi;
    r.hasRotation = true;
    r.rotation = u.dispAng == kRadians ? theta : convert_angle_units(theta, kRadians, u.dispAng);
  }
  r.hasOrigin = true;
  r.origin = ScAlignPt{to_disp_lin(neu.x, u), to_disp_lin(neu.y, u)};
  r.complete = true;
  return r;
}
