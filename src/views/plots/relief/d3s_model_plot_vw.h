// The 3-D model plot: a height map rendered as a lit, shaded surface by the 3-D plot library into
// a native child window. The configuration keeps the camera, seven lights, the surface material,
// the display switches and the z full-scale record; the view samples the map, hands the library
// the model, its palette, colour bar, axes and normals, and applies the camera and the lights
// before each render. The mouse inside the window moves the library's camera.
#pragma once
#include <cstdint>

#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/plot_vw.h"
#include "views/plots/plot_vw_cfg.h"
#include "views/plots/relief/map_plot_units.h"

class MatPlotDC;
class MSWinLayer;
struct VqPlot;

class D3SModelPlotVwCfg : public MatPlotVwCfg {
  TS_OBJECT(D3SModelPlotVwCfg)
 public:
  static constexpr int32_t kLights = 7;
  D3SModelPlotVwCfg() = default;
  D3SModelPlotVwCfg(const D3SModelPlotVwCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;

  void* datamatPtr();
  rt::Object* matPvDC();
#define TS_D3S_FIELD(type, name, store) \
  type name() const { return name##_; } \
  D3SModelPlotVwCfg* name(type v) { return name##_ = store(v), this; }
  TS_D3S_FIELD(double, xRotation, double)
  TS_D3S_FIELD(double, yRotation, double)
  TS_D3S_FIELD(double, zRotation, double)
  TS_D3S_FIELD(double, xFocalPoint, double)
  TS_D3S_FIELD(double, yFocalPoint, double)
  TS_D3S_FIELD(double, zFocalPoint, double)
  TS_D3S_FIELD(double, rollPosition, double)
  TS_D3S_FIELD(double, ambient, double)
  TS_D3S_FIELD(double, diffuse, double)
  TS_D3S_FIELD(double, specular, double)
  TS_D3S_FIELD(double, specularPower, double)
  TS_D3S_FIELD(int32_t, plotType, int8_t)
  TS_D3S_FIELD(int32_t, colorSetIndex, int32_t)
  TS_D3S_FIELD(double, verticalMag, double)
  TS_D3S_FIELD(int32_t, stepSize, int32_t)
  TS_D3S_FIELD(int32_t, axesMode, int8_t)
  TS_D3S_FIELD(int32_t, limitMode, int8_t)
  TS_D3S_FIELD(int32_t, scalesShown, int32_t)
  TS_D3S_FIELD(int32_t, autoSize, int32_t)
  TS_D3S_FIELD(int32_t, colorFit, int32_t)
  TS_D3S_FIELD(int32_t, autoLight, int32_t)
  TS_D3S_FIELD(int32_t, compassOn, int32_t)
  TS_D3S_FIELD(int32_t, followCamera, int32_t)
#undef TS_D3S_FIELD
  // The seven values of each light array; the setters copy seven from the address.
  double* lightAzimuth() { return lightAzimuth_; }
  double* lightElevation() { return lightElevation_; }
  double* lightIntensity() { return lightIntensity_; }
  double* lightRed() { return lightRed_; }
  double* lightGreen() { return lightGreen_; }
  double* lightBlue() { return lightBlue_; }
  int32_t* switchOnOff() { return switchOnOff_; }
  D3SModelPlotVwCfg* lightAzimuth(const double* v) { return copy7(lightAzimuth_, v); }
  D3SModelPlotVwCfg* lightElevation(const double* v) { return copy7(lightElevation_, v); }
  D3SModelPlotVwCfg* lightIntensity(const double* v) { return copy7(lightIntensity_, v); }
  D3SModelPlotVwCfg* lightRed(const double* v) { return copy7(lightRed_, v); }
  D3SModelPlotVwCfg* lightGreen(const double* v) { return copy7(lightGreen_, v); }
  D3SModelPlotVwCfg* lightBlue(const double* v) { return copy7(lightBlue_, v); }
  D3SModelPlotVwCfg* switchOnOff(const int32_t* v) { return copy7(switchOnOff_, v); }
  // The stored normals step 0..8 (0 none).
  double surfaceNorm() const { return surfaceNorm_; }
  D3SModelPlotVwCfg* surfaceNorm(double v);
  fsValsInfo* zFsVals() { return &zFsVals_; }
  D3SModelPlotVwCfg* zFsVals(const fsValsInfo* v) { return v ? (zFsVals_ = *v, this) : this; }
  // Applies a z full-scale record to the range (internal z units): 0 when neither limit is set
  // or a value could not be converted (the range stays), else 1.
  int32_t setMinMax(int32_t unused, const fsValsInfo* fs, double* min, double* max);

 private:
  template <class T>
  D3SModelPlotVwCfg* copy7(T* to, const T* from) {
    if (from)
      for (int i = 0; i < kLights; ++i) to[i] = from[i];
    return this;
  }
  // By-name forms of the array operations.
  void* lightAzimuthAddr() { return lightAzimuth_; }
  void* lightElevationAddr() { return lightElevation_; }
  void* lightIntensityAddr() { return lightIntensity_; }
  void* lightRedAddr() { return lightRed_; }
  void* lightGreenAddr() { return lightGreen_; }
  void* lightBlueAddr() { return lightBlue_; }
  void* switchOnOffAddr() { return switchOnOff_; }
  void* zFsValsAddr() { return &zFsVals_; }
  D3SModelPlotVwCfg* lightAzimuthFrom(void* v) { return lightAzimuth(static_cast<const double*>(v)); }
  D3SModelPlotVwCfg* lightElevationFrom(void* v) { return lightElevation(static_cast<const double*>(v)); }
  D3SModelPlotVwCfg* lightIntensityFrom(void* v) { return lightIntensity(static_cast<const double*>(v)); }
  D3SModelPlotVwCfg* lightRedFrom(void* v) { return lightRed(static_cast<const double*>(v)); }
  D3SModelPlotVwCfg* lightGreenFrom(void* v) { return lightGreen(static_cast<const double*>(v)); }
  D3SModelPlotVwCfg* lightBlueFrom(void* v) { return lightBlue(static_cast<const double*>(v)); }
  D3SModelPlotVwCfg* switchOnOffFrom(void* v) { return switchOnOff(static_cast<const int32_t*>(v)); }
  D3SModelPlotVwCfg* zFsValsFrom(void* v) { return zFsVals(static_cast<const fsValsInfo*>(v)); }

  double xRotation_ = -40, yRotation_ = -120, zRotation_ = 145;
  double xFocalPoint_ = 70, yFocalPoint_ = 90, zFocalPoint_ = 22.5;
  double rollPosition_ = 45;
  double lightAzimuth_[kLights] = {270, 315, 0, 45, 90, 135, 180};
  double lightElevation_[kLights] = {90, 90, 90, 90, 90, 90, 90};
  double lightIntensity_[kLights] = {100, 100, 100, 100, 100, 100, 100};
  double ambient_ = 0, diffuse_ = 0, specular_ = 0, specularPower_ = 0;
  int8_t plotType_ = 2;
  int32_t colorSetIndex_ = 4;
  double verticalMag_ = 0.5;
  int32_t stepSize_ = 0;
  int8_t axesMode_ = 0;
  int8_t limitMode_ = 0;
  int32_t scalesShown_ = 0;
  int32_t autoSize_ = 1;
  int32_t colorFit_ = 1;
  int32_t autoLight_ = 1;
  int32_t compassOn_ = 0;
  int32_t followCamera_ = 1;
  double lightRed_[kLights] = {1, 1, 1, 1, 1, 1, 1};
  double lightGreen_[kLights] = {1, 1, 1, 1, 1, 1, 1};
  double lightBlue_[kLights] = {1, 1, 1, 1, 1, 1, 1};
  int32_t switchOnOff_[kLights] = {1, 0, 0, 0, 0, 0, 0};
  int32_t surfaceNorm_ = 0;
  fsValsInfo zFsVals_{};
  int32_t reserved_[6] = {};
};

class D3SModelCntrlPnlCfg : public StdVwCfg {
  TS_OBJECT(D3SModelCntrlPnlCfg)
 public:
  D3SModelCntrlPnlCfg() = default;
  D3SModelCntrlPnlCfg(const D3SModelCntrlPnlCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  const rt::Class* iconViewClass() override { return nullptr; }
};

// A plot window whose plot lives in a native child window: the plot window's controller, menu
// and parameter object, with the frame of a native-window view (StdMsWinVw) and the child
// window's messages handed to the view. The middle button
// on the window opens the controller (the child window takes its own clicks), a window locked
// against closing still opens it, and the child window stays awake while the application is
// inactive.
class MSWinPlotVw : public PlotVw {
  TS_OBJECT(MSWinPlotVw)
 public:
  MSWinPlotVw() = default;
  explicit MSWinPlotVw(rt::ArchiveInit a) : PlotVw(a) {}
  Layer* defaultApplicationLayer() override;
  MSWinLayer* nativeLayer() const;
  virtual int isMsWinMessage() { return 0; }
  // -1: the message is not handled here and the default handling runs.
  virtual int64_t processWndMsg(void*) { return -1; }
  virtual int printMSWindowAtxAty(void*, int32_t, int32_t) { return 0; }
  int middleButtonDown() override;
  int leftButtonDown() override;
  Layer* paintBackground() override;

 protected:
  bool panelLockedWithWindow() const override { return false; }
  bool layerSleepsWhenInactive() const override { return false; }
};

class D3SModelPlotVw : public MSWinPlotVw {
  TS_OBJECT(D3SModelPlotVw)
 public:
  static constexpr int32_t kAutoSamples = 76800;
  static constexpr int32_t kMaxStep = 12;
  // The step the automatic setting takes for a map window: about 76 800 samples, 1 to 12.
  static int32_t autoStep(int32_t width, int32_t height);
  // Glyph rows and columns for a normals spacing (a fraction of the smaller side) on a sampled
  // map; false when the spacing comes to less than a sample.
  static bool normalsGrid(double fraction, int32_t width, int32_t height, int32_t* rows, int32_t* columns);
  // The normals spacing of a stored normals step 0..8, 0 for none.
  static double normalsFraction(int32_t step);

  D3SModelPlotVw() = default;
  explicit D3SModelPlotVw(rt::ArchiveInit a) : MSWinPlotVw(a) {}
  PlotVw* initPlotView() override;
  Menu1* defaultMenu() override;
  PT defaultExtent() const override { return pt_make(300, 300); }
  int32_t modelAvail() const { return modelAvailable_; }
  VqPlot* plot() const { return plot_; }

  PlotVw* draw() override;
  int displayMSWindow();
  int render();
  int setPlotData();
  int getPlotParams();
  D3SModelPlotVw* setUnitsStuff();
  PlotVw* setControlPanel() override;
  D3SModelPlotVw* CreatePlot();
  D3SModelPlotVw* DeletePlot();
  Layer* setVisible(int flag) override;
  StdVw* close() override;
  StdVw* deleteWindow() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  double ViewXPosition() { return camera(0, 0); }
  double ViewYPosition() { return camera(0, 1); }
  double ViewZPosition() { return camera(0, 2); }
  double FocalXPosition() { return camera(1, 0); }
  double FocalYPosition() { return camera(1, 1); }
  double FocalZPosition() { return camera(1, 2); }
  double RollPosition();
  void* MsWinDC();
  D3SModelPlotVw* MsWinReleaseDC(void*) { return this; }
  int isClientMessage() { return isMsWinMessage(); }
  int isMsWinMessage() override;
  int64_t processWndMsg(void* record) override;
  int printMSWindowAtxAty(void* dc, int32_t x, int32_t y) override;

  int32_t dataMax() const { return dataMax_; }
  int32_t dataMin() const { return dataMin_; }
  const char* zLabel() const { return units_.zLabel; }

 private:
  MatPlotDC* cell() const;
  D3SModelPlotVwCfg* modelConfig() const;
  void SetPlotBkColor(rt::Object* colour);
  void SetPlotTextColor(const float rgb[3]);
  void UpdateColorSet(const datamat* sampled);
  void SetLighting(int32_t automatic);
  void SetPlotRotation();
  void SetScalarBarVisibility(int32_t flag);
  void LabelScalarBar();
  void SetAxisVisibility(int32_t flag);
  void LabelAxes(const datamat* map, int32_t step);
  void showNoModel();
  // A coordinate (0 x, 1 y, 2 z) of the camera's position (which 0) or focal point (1); 0 without
  // a plot.
  double camera(int which, int axis);

  VqPlot* plot_ = nullptr;
  void* window_ = nullptr;
  uint8_t* palette_ = nullptr;
  int32_t scalarBarShown_ = 0, axesShown_ = 0;
  int32_t scalarBarState_ = -1, axesState_ = -1;
  int32_t dataPending_ = 1;
  int32_t limitValid_ = 0;
  int32_t cameraPending_ = 1, cameraResetPending_ = 1;
  MapPlotUnits units_;
  int32_t dataMax_ = 0, dataMin_ = 0, upperLimit_ = 0;
  int32_t pvUnit_ = 0;
  uint8_t background_[3] = {};
  float initialLights_[3][7] = {};
  int32_t modelAvailable_ = 0;
};
