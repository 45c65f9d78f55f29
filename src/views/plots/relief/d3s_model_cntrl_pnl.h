// The 3-D model plot's control panel: a working copy of the plot's settings that the plot reads
// while the panel is open. Z limits, the surface material (sliders with their number fields),
// the command buttons in two columns and, below them when the compass is shown, the seven lights:
// intensity, azimuth and elevation of the edited light, the compass with a numbered marker for
// each light that is on and the light switches. "Update" redraws the plot with the working copy,
// "Reset" reloads it, "Set" writes it and the camera the plot has reached into the configuration.
#pragma once
#include <array>
#include <cstdint>

#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/plot_vw.h"

class Button;
class Compass;
class LabelValue;
class LabelValueLabel;
class Slider;
class Timer;

class D3SModelCntrlPnl : public PCntrlPnl {
  TS_OBJECT(D3SModelCntrlPnl)
 public:
  static constexpr int kButtons = 14;
  static constexpr int32_t kCompassHeight = 343;
  enum : int8_t { kUpdate, kReset, kSet, kStep, kColors, kLimits, kNorm, kAutoSize, kColorFit, kAxes, kLegend,
                  kAutoLight, kFixedLight, kCompass };
  enum : int8_t { kIntensity, kElevation, kAmbient, kDiffuse, kReflect, kSpecular };  // sliders
  enum : int8_t { kIntensityF, kAzimuthF, kElevationF, kAmbientF, kDiffuseF, kReflectF, kSpecularF };  // fields

  D3SModelCntrlPnl() = default;
  explicit D3SModelCntrlPnl(rt::ArchiveInit a) : PCntrlPnl(a) {}
  StdVw* createLayers() override;
  D3SModelCntrlPnl* initLayers();
  PCntrlPnl* reset() override;

  // ---- the working copy, as the plot reads it
  double xRotation() const { return camera_[0]; }
  double yRotation() const { return camera_[1]; }
  double zRotation() const { return camera_[2]; }
  double xFocalPoint() const { return camera_[3]; }
  double yFocalPoint() const { return camera_[4]; }
  double zFocalPoint() const { return camera_[5]; }
  double rollPosition() const { return camera_[6]; }
  double verticalMag() const { return verticalMag_; }
  double ambient() const { return ambient_; }
  double diffuse() const { return diffuse_; }
  double specular() const { return specular_; }
  double specularPower() const { return specularPower_; }
  int32_t plotType() const { return plotType_; }
  int32_t limitMode() const { return limitMode_; }
  int32_t axesMode() const { return axesMode_; }
  int32_t colorSetIndex() const { return colorSetIndex_; }
  int32_t stepSize() const { return stepSize_; }
  int32_t scalesShown() const { return scalesShown_; }
  int32_t autoSize() const { return autoSize_; }
  int32_t colorFit() const { return colorFit_; }
  int32_t autoLight() const { return autoLight_; }
  int32_t followCamera() const { return followCamera_; }
  int32_t compassCtl() const { return compassCtl_; }
  int32_t normalsIndex() const { return normalsIndex_; }
  int32_t editedLight() const { return editedLight_; }
  int32_t lightsOn() const { return lightsOn_; }
  const double* lightIntensity() const { return intensity_.data(); }
  const double* lightAzimuth() const { return azimuth_.data(); }
  const double* lightElevation() const { return elevation_.data(); }
  const int32_t* switchOnOff() const { return on_.data(); }
  // The normals spacing as a fraction of the smaller data side, 0 for none.
  double surfaceNorm() const;
  fsValsInfo* zFsVals() { return &zFs_; }
  static const char* stepSizeSTR(int32_t step);
  static const char* normalsSizeName(int32_t index);
  static const char* limitModeName(int32_t mode);

  // ---- from the view
  D3SModelCntrlPnl* zUnit(int32_t u) { return zUnit_ = u, this; }
  D3SModelCntrlPnl* zUnitSTR(const char* text);
  D3SModelCntrlPnl* zDecPlaces(int32_t n) { return zDecPlaces_ = n < 0 ? 0 : n, this; }
  D3SModelCntrlPnl* updateZFsCntrls();
  // The z full-scale record of the panel applied to a range by the configuration's rule: 1 when
  // it set the range, 0 otherwise (the range stays). The flag is handed on unread.
  int32_t setMinMax(int32_t flag, double* min, double* max);
  // The panel keeps no range of its own to refresh.
  D3SModelCntrlPnl* updateMinMax() { return this; }
  D3SModelCntrlPnl* getZInputUpper();
  D3SModelCntrlPnl* getZInputLower();
  // The next pair of z limits (a right click in either z field): both limits unset.
  D3SModelCntrlPnl* changeZFSPair();
  // The limits stay in the plot's z display unit (the panel has no converter): always 1.
  int32_t zCnvrt(double* v, int32_t toStandard);

  // ---- the buttons
  D3SModelCntrlPnl* update();
  D3SModelCntrlPnl* userReset();
  D3SModelCntrlPnl* saveChanges();
  D3SModelCntrlPnl* changeStepSizeUp() { return changeStepSize(0); }
  D3SModelCntrlPnl* changeStepSizeDown() { return changeStepSize(1); }
  D3SModelCntrlPnl* changeColorSetUp() { return changeColorSet(0); }
  D3SModelCntrlPnl* changeColorSetDown() { return changeColorSet(1); }
  D3SModelCntrlPnl* changeLimitModeUp() { return changeLimitMode(0); }
  D3SModelCntrlPnl* changeLimitModeDown() { return changeLimitMode(1); }
  D3SModelCntrlPnl* changeNormSizeUp() { return changeNormSize(0); }
  D3SModelCntrlPnl* changeNormSizeDown() { return changeNormSize(1); }
  D3SModelCntrlPnl* changeStepSize(int32_t down);
  D3SModelCntrlPnl* changeColorSet(int32_t down);
  D3SModelCntrlPnl* changeLimitMode(int32_t down);
  D3SModelCntrlPnl* changeNormSize(int32_t down);
  D3SModelCntrlPnl* toggleAutoSize() { return autoSize_ = !autoSize_, this; }
  D3SModelCntrlPnl* toggleColorFit() { return colorFit_ = !colorFit_, this; }
  D3SModelCntrlPnl* toggleAxes() { return flip(&axesMode_, rt::sel<"axesMode:">); }
  D3SModelCntrlPnl* toggleScale() { return flip(&scalesShown_, rt::sel<"scalesShown:">); }
  D3SModelCntrlPnl* toggleAutoLight() { return flip(&autoLight_, rt::sel<"autoLight:">); }
  D3SModelCntrlPnl* toggleFollowCamera() { return flip(&followCamera_, rt::sel<"followCamera:">); }
  D3SModelCntrlPnl* toggleCompassCtl();
  // The panel's height for the current compass state (the argument is not read).
  D3SModelCntrlPnl* compassCtl(int32_t);
  D3SModelCntrlPnl* switchLight();
  D3SModelCntrlPnl* userPushed(Button* b);

  // ---- from the compass
  D3SModelCntrlPnl* updateFromCompass(int32_t light);
  D3SModelCntrlPnl* updateColor();

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  Button* button(int i) const { return i >= 0 && i < kButtons ? buttons_[size_t(i)] : nullptr; }
  Button* lightButton(int i) const { return i >= 0 && i < 7 ? lightButtons_[size_t(i)] : nullptr; }
  Slider* slider(int i) const { return sliders_[size_t(i)]; }
  LabelValue* field(int i) const { return fields_[size_t(i)]; }
  LabelValueLabel* upperZField() const { return upperZ_; }
  LabelValueLabel* lowerZField() const { return lowerZ_; }
  Compass* compass() const { return compass_; }
  int32_t heightWithCompass() const { return heightWith_; }
  int32_t heightWithoutCompass() const { return heightWithout_; }

 private:
  // One step of a cycling button (held down: repeated), then the plot hears of it.
  D3SModelCntrlPnl* cycle(int32_t* value, int32_t down, int32_t largest, const char* (*name)(int32_t), rt::Sel aspect);
  D3SModelCntrlPnl* flip(int32_t* v, rt::Sel aspect);
  void* lightAzimuthAddr() { return azimuth_.data(); }
  void* lightElevationAddr() { return elevation_.data(); }
  void* lightIntensityAddr() { return intensity_.data(); }
  void* lightRedAddr() { return red_.data(); }
  void* lightGreenAddr() { return green_.data(); }
  void* lightBlueAddr() { return blue_.data(); }
  void* switchOnOffAddr() { return on_.data(); }
  void* zFsValsAddr() { return &zFs_; }
  ZFsFields zFields() const;
  int32_t setMinMaxAddr(int32_t flag, void* min, void* max) {
    return setMinMax(flag, static_cast<double*>(min), static_cast<double*>(max));
  }
  int32_t zCnvrtAddr(void* v, int32_t toStandard) { return v ? zCnvrt(static_cast<double*>(v), toStandard) : 0; }
  void showLightButton(int i);
  void showMarker(int i);
  void lightingButtons();
  void showValue(LabelValue* f, double v);
  void watch(bool on);

  std::array<Button*, kButtons> buttons_{};
  Button* lightNumber_ = nullptr;
  std::array<Button*, 7> lightButtons_{};
  std::array<Slider*, 6> sliders_{};
  std::array<LabelValue*, 7> fields_{};
  LabelValueLabel* upperZ_ = nullptr;
  LabelValueLabel* lowerZ_ = nullptr;
  Compass* compass_ = nullptr;
  Timer* cycleTimer_ = nullptr;
  Button* lastButton_ = nullptr;

  std::array<double, 7> camera_{};
  double verticalMag_ = 0.5;
  int32_t plotType_ = 2, limitMode_ = 0, axesMode_ = 0, colorSetIndex_ = 0, stepSize_ = 0, scalesShown_ = 0;
  int32_t autoSize_ = 1, colorFit_ = 1, autoLight_ = 1, followCamera_ = 1, compassCtl_ = 0;
  double ambient_ = 0, diffuse_ = 0, specular_ = 0, specularPower_ = 0;
  int32_t normalsIndex_ = 0, maxNormalsIndex_ = 8;
  std::array<double, 7> intensity_{}, azimuth_{}, elevation_{}, red_{}, green_{}, blue_{};
  std::array<int32_t, 7> on_{};
  int32_t editedLight_ = 0, selectedLight_ = 0, lightsOn_ = 0;
  int32_t heightWith_ = 0, heightWithout_ = 0;
  int32_t zUnit_ = 0, zDecPlaces_ = 0;
  char zUnitSTR_[10] = {};
  fsValsInfo zFs_{};
};
