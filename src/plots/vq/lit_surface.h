// The lit surface model behind the 3-D plot library: the state one plot handle holds and the
// software rasteriser that draws it (perspective camera, float depth buffer, Gouraud-shaded
// triangles, depth-tested lines for the normals and axes, the colour bar). Text is left to the
// caller, who draws it with its own fonts at the places layOutText() answers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct VqVec {
  double x = 0, y = 0, z = 0;
};

struct VqLight {
  double elevation = 90, azimuth = 0, intensity = 1;
  double red = 1, green = 1, blue = 1;
  int32_t on = 0;
};

// A text the caller draws: its top-left corner in pixels, or its anchor for a right-aligned one.
struct VqText {
  std::string text;
  int32_t x = 0, y = 0;
  int32_t align = 0;  // 0 left, 1 centred, 2 right of x
};

struct VqPlot {
  void* window = nullptr;
  // The model: heights of a grid of samples (row 0 at the far y end), the range the palette
  // spans and the volume it is drawn in.
  int32_t columns = 0, rows = 0;
  std::vector<int32_t> heights;
  int32_t low = 0, high = 1;
  double bounds[6] = {0, 1, 0, 1, 0, 1};
  double elevationScale = 0.2;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  // Camera.
  VqVec position{0, 0, 1}, focal{0, 0, 0};
  double roll = 0;
  // Surface material and lights.
  double ambient = 0, diffuse = 0, specular = 0, specularPower = 0;
  int32_t smooth = 1;
  int32_t headlight = 1;  // the single light at the camera, else the seven
  double headRed = 1, headGreen = 1, headBlue = 1;
  int32_t follow = 1;
  VqLight lights[7];
  // Glyphs (surface normals) on a grid, none at 0.
  int32_t glyphRows = 0, glyphColumns = 0;
  // Picture.
  uint32_t background = 0;
  double textRgb[3] = {1, 1, 1};
  int32_t barShown = 0;
  double barWidth = 0.06, barHeight = 0.9;
  std::string barTitle, barLow, barHigh;
  int32_t axesShown = 0, xAxis = 1, yAxis = 1, zAxis = 0, axisLabels = 2;
  std::string xLabel, yLabel, axisFormat = "%g";
  double xPerSample = 1, xFirst = 0, yPerSample = 1, yFirst = 0;
  int32_t offScreen = 0;
  // The drawing surface the renderer keeps (a memory device context) and its size.
  void* dc = nullptr;
  void* bitmap = nullptr;
  int32_t width = 0, height = 0;
  // A drag in progress: its button (0 none, 1 left, 2 middle, 3 right, 4 roll) and last point.
  int32_t dragging = 0, lastX = 0, lastY = 0;

  bool hasModel() const { return columns > 1 && rows > 1 && !heights.empty(); }
};

namespace litsurface {

// The camera's axes: right, up and the direction of view, each of unit length.
void cameraAxes(const VqPlot& p, VqVec* right, VqVec* up, VqVec* view);
// A point of the data's space on a picture of w x h pixels: its pixel coordinates (pixel
// centres at half values) and its distance in front of the camera; false behind it.
bool project(const VqPlot& p, int32_t w, int32_t h, VqVec world, double* sx, double* sy, double* depth);
// The data's space coordinates of a sample (column, row) and the unit normal there.
VqVec samplePoint(const VqPlot& p, int32_t column, int32_t row);
VqVec sampleNormal(const VqPlot& p, int32_t column, int32_t row);
// The lit colour of a surface point of palette colour c (0x00RRGGBB) with normal n seen from the
// camera; components 0..1.
VqVec shade(const VqPlot& p, VqVec point, VqVec normal, uint32_t c);
// The palette colour of a height.
uint32_t paletteColour(const VqPlot& p, int32_t height);
// Moves the camera back along its line of sight so that the volume's bounding sphere fills the
// view angle, focal point at its centre.
void resetCamera(VqPlot* p);
// Turns the camera about the focal point: azimuth about the up axis, elevation about the right.
void orbit(VqPlot* p, double azimuthDeg, double elevationDeg);
void dolly(VqPlot* p, double factor);
void pan(VqPlot* p, double dxPixels, double dyPixels, int32_t h);

// Draws the scene into rows of 0x00RRGGBB pixels (stride in pixels) and answers the texts to
// put on it.
std::vector<VqText> draw(const VqPlot& p, uint32_t* pixels, int32_t w, int32_t h, int32_t stride);

}  // namespace litsurface
