// The camera's exposure: a list of shutter speeds or a manual shutter time, the user's value kept
// apart for ordinary acquisitions and for sub-Nyquist scans (in the camera component's two slots),
// and the sub-Nyquist rule that the exposure be shorter than a frame period by the scan's
// undersampling factor. The exposure is made for one operation over the application's camera and
// asks the application, through its host, for the cells and the instrument's record as it goes.
#pragma once
#include <cstdint>
#include <string>

struct AppCamera;
class NumPC;
class SelPC;
struct sysInfo;
namespace rt {
class CharString;
}

// What the exposure asks of its application.
class AppExposureHost {
 public:
  virtual ~AppExposureHost() = default;
  // The instrument's system record, null without an interferometer.
  virtual sysInfo* systemRecord() = 0;
  // "P_SHUTTER_SPEED" and "P_MANUAL_SHUTTER", null when the application has none of the kind.
  virtual SelPC* shutterSpeedCell() = 0;
  virtual NumPC* manualShutterCell() = 0;
  // Whether the application has a "P_SCAN_TYPE" value cell, and the key it holds.
  virtual bool hasScanType() = 0;
  virtual int32_t scanTypeKey() = 0;
  // The camera mode's frame rate and frame undersample.
  virtual double cameraFrameRate() = 0;
  virtual int32_t cameraFrameUndersample() = 0;
  // Whether the application reacts to changes of its cells (off while the exposure refills them).
  virtual int32_t cellUpdatesEnabled() = 0;
  virtual void cellUpdatesEnabled(int32_t on) = 0;
};

class AppExposure {
 public:
  AppExposure(AppCamera& camera, AppExposureHost& host) : camera_(camera), host_(host) {}

  void saveShutterSpeed();
  double savedShutterSpeed() { return slot(); }
  void restoreSavedShutterSpeed();
  void setShutterSpeedSelections();
  void setManualShutterRange();
  void setShutterSpeed();
  void setManualShutter();
  // The sub-Nyquist scan's shutter-speed label and manual shutter time, and the exposure set to
  // them.
  rt::CharString* subNyquistShutterSpeedSTR();
  double subNyquistManualShutter();
  void setSubNyquistShutter();
  // Null, or a new text saying how the exposure must be set for the sub-Nyquist scan.
  rt::CharString* checkSubNyquistSettings();

 private:
  int32_t subNyquistFactor();
  double& slot();
  std::string subNyquistShutterLabel();

  AppCamera& camera_;
  AppExposureHost& host_;
};
