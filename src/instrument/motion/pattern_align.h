// Aligning a stage pattern to a part: the user drives the stage to known points of the part and
// the pattern's origin, rotation and (for a rectangular grid) spacings are worked out from the
// stage positions read there.
//
// The rectangular alignment measures the origin and the far ends of the first row and column of a
// grid; the generic one visits the pattern's alignment positions and fits a rigid motion to them
// (offset from one position, offset and rotation from two on). Both run their dialogs, moves and
// reads through a host, so the editor supplies the real ones and a test a simulated stage. Every
// point is in the stage's linear unit; results are converted to the display units only at the end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ScAlignPt {
  double x = 0, y = 0;
};

// The direction from a to b (0 when they are equal).
double sc_align_direction(ScAlignPt a, ScAlignPt b);
// The mean over all index pairs j < k of the measured direction minus the nominal one.
double sc_align_mean_rotation(const ScAlignPt* nominal, const ScAlignPt* measured, size_t m);
// The mean of the origins each pair predicts: measured k plus the vector from nominal k to the old
// origin, turned by theta.
ScAlignPt sc_align_mean_origin(const ScAlignPt* nominal, const ScAlignPt* measured, size_t m, double theta, ScAlignPt o);
// p turned counter-clockwise about o by theta.
ScAlignPt sc_align_turn(ScAlignPt p, ScAlignPt o, double theta);

// What an align script's numeric result means: none, or the text that ends the alignment.
std::string sc_align_script_result_text(double result);

// What the alignments need from the editor and the stage. Error texts are empty for success.
class ScAlignHost {
 public:
  virtual ~ScAlignHost() = default;
  // A message box with up to three buttons (an empty label is not shown); 1, 2 or 3.
  virtual int query(const std::string& text, const std::string& b1, const std::string& b2, const std::string& b3) = 0;
  // A notice with one button (b1) and, when b2 is not empty, another; 1 or 2. Escape answers the
  // first: declining a notice never presses the other button.
  virtual int notice(const std::string& text, const std::string& b1, const std::string& b2) { return query(text, b1, b2, ""); }
  // A yes/no question; true for yes.
  virtual bool yesNo(const std::string& text) = 0;
  // The align operation at the current stage position; *aborted when the user stopped it.
  virtual std::string operate(bool* aborted) = 0;
  virtual std::string moveTo(ScAlignPt p) = 0;
  virtual std::string read(ScAlignPt* p) = 0;
  // Rectangular alignment only: the stage to the pattern's origin, the current stage position
  // made the origin.
  virtual void gotoOrigin() {}
  virtual std::string setOrigin() { return ""; }
  // Opens the pattern editor window (an intro's " Edit Pattern " button).
  virtual void openEditor() {}
};

struct ScAlignUnits {
  int32_t stageLin = 14;  // the stage's linear unit
  int32_t dispLin = 14;   // the display units the editor's items hold
  int32_t dispAng = 33;
};

// Only the values that were worked out are set.
struct ScAlignResult {
  bool complete = false;
  std::string error;  // shown as an error box; empty when cancelled silently or complete
  bool hasRotation = false, hasOrigin = false, hasRowSpace = false, hasColSpace = false;
  double rotation = 0;         // display angle unit
  ScAlignPt origin;            // display linear unit
  double rowSpace = 0, colSpace = 0;  // display linear unit
};

struct ScRectAlignInput {
  uint32_t rows = 0, cols = 0;
  int8_t originLoc = 0;
  bool editorVisible = true;
};

// The guided alignment of a rectangular grid (the pattern type and the stage's presence and
// coordinate system are checked by the caller).
ScAlignResult sc_rect_align(const ScRectAlignInput& in, const ScAlignUnits& u, ScAlignHost& host);

// The rotation (degrees) and spacings (stage unit) from the measured points; measuring only the
// last row takes P1 as P0.
struct ScRectAlignPoints {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool lastCol = false, lastRow = false;
};
double sc_rect_align_rotation_deg(const ScRectAlignPoints& p, int8_t originLoc);
double sc_rect_align_col_space(const ScRectAlignPoints& p, uint32_t cols);
double sc_rect_align_row_space(const ScRectAlignPoints& p, uint32_t rows);

// The generic alignment over the nominal alignment positions (final stage coordinates) with the
// pattern's origin, both in the stage's unit, and its current rotation in degrees.
ScAlignResult sc_generic_align(const std::vector<ScAlignPt>& nominal, ScAlignPt origin, double currentRotationDeg,
                               bool editorVisible, const ScAlignUnits& u, ScAlignHost& host);
