// The base of the lateral calibrators: a camera view of the application's instrument whose panel
// keeps the calibration and answers the calibration contract (nominal and calibrated
// magnification, resolution in millimetres per pixel, obliquity, field of view, the selection's
// name). A press on the picture calibrates; the dependents hear "resolution" when a calibration
// was stored. The base panel answers the contract's neutral values; each family's panel keeps its
// own calibrations.
#pragma once
#include <cstdint>
#include <string>

#include "app/views/interf_vw.h"
#include "app/views/interf_vw_cntrlr.h"
#include "runtime/owners.h"

class InterfCal;

// What the calibrations ask of the user, replaceable for scripted runs. line: the line the user
// drags from the pointer, its ends in view-relative pixels and its length in pixels (false when
// none was drawn). number: a number typed under the caption, starting at dflt shown with format;
// the value is written in any case, false when Escape ended it. error: a refusal shown in a box
// with one button.
struct CalPrompts {
  bool (*line)(InterfCal* cal, PT* from, PT* to, int32_t* pixelLength);
  bool (*number)(InterfCal* cal, const char* caption, double dflt, const char* format, double* out);
  void (*error)(const char* text);
};
// Installs prompts (null: the toolkit's) and answers the ones in force before.
CalPrompts set_cal_prompts(const CalPrompts* prompts);
const CalPrompts& cal_prompts();

// The refusals the calibrations share.
namespace cal_text {
inline constexpr const char* kLineTooShort = " Cannot calibrate. \n Line too short. \n Try again. ";
inline constexpr const char* kAborted = " Calibration aborted. ";
inline constexpr const char* kBadLength = " Cannot calibrate. \n Invalid length entered. \n Try again. ";
inline constexpr const char* kBadResolution = " Cannot calibrate. \n Invalid resolution entered. ";
inline constexpr const char* kCannotWrite = " Cannot write file. ";
}  // namespace cal_text
// The shortest line, in view pixels, a calibration measures.
inline constexpr int32_t kShortestCalLine = 10;
// A typed value that is a length: above 0 and a number at all (the editor's "no value" is +inf).
bool cal_usable_value(double v);

class InterfCalCntrlr : public InterfVwCntrlr {
  TS_OBJECT(InterfCalCntrlr)
 public:
  InterfCalCntrlr() = default;
  explicit InterfCalCntrlr(rt::ArchiveInit a) : InterfVwCntrlr(a) {}

  virtual float nominalMag() { return 0.0f; }
  virtual float magnification() { return 0.0f; }
  virtual float resolution() { return 0.0f; }
  virtual float obliquity() { return 1.0f; }
  virtual float fieldOfView() { return 0.0f; }
  // The selection's name as the panel button shows it; empty when the panel has none.
  virtual std::string selectionSTR() { return ""; }
  InterfCalCntrlr* newData() override { return this; }
  InterfCalCntrlr* newContext() { return this; }
  // A resolution (millimetres per pixel) for display, "0.500 um/pixel" or "undefined"; the
  // decimals become the panel's read-out decimals.
  std::string resToDisplaySTR(float r);

  // Each family's panel has its own; the base reports the missing operation.
  virtual InterfCalCntrlr* nextSelection();
  virtual InterfCalCntrlr* previousSelection();
  // Nil, or a new string with the message for the user.
  virtual rt::Object* magnificationSet(float m);
  virtual rt::Object* resolutionSet(float r);
  virtual int32_t doCalibration();
  virtual int32_t getCalibration();
  // 1 when a calibration may start: an instrument held, the family's own condition met and
  // instrument data shown; otherwise the reason is shown and the answer is 0.
  virtual int32_t okToCal();

 protected:
  InterfCalCntrlr* decimals(int16_t d);
  InterfCal* calibrator() const;
  // The family's own reason to refuse between the instrument and the data checks; null: none.
  virtual const char* selectionRefusal() { return nullptr; }
  // A refusal shown to the user.
  void refuseText(const char* text) const;
  // An answer of magnification: or resolution: that is a message: shown and freed (true).
  bool shownFailure(rt::Object* answer) const;
  // After okToCal: a line of at least kShortestCalLine pixels dragged on the image and the length
  // it spans typed (from start); magnification: with the sensor distance over that length. An
  // Escape ends it with " Calibration aborted. " when escapeAborts, else the value typed counts.
  // 1 when stored; the length used goes to *used.
  int32_t calibrateByLine(double start, bool escapeAborts, double* used);
  // After okToCal: a typed resolution handed to resolution:; an Escape refuses when escapeRefuses.
  int32_t calibrateByTypedResolution(bool escapeRefuses);
};

class InterfCal : public InterfVw {
  TS_OBJECT(InterfCal)
 public:
  InterfCal() = default;
  explicit InterfCal(rt::ArchiveInit a) : InterfVw(a) {}

  static InterfCal* newFrom(const rt::Class* cls, rt::Object* app);
  InterfVwCntrlr* defaultCntrlr() override;
  InterfCalCntrlr* calPanel() const;
  bool hasStretchBox() const override { return false; }
  // "Lateral Calibrator": "Enter Cal" (the typed calibration), "Move", "Close", "To Front" and
  // "To Back", each sent to the calibrator.
  Menu1* defaultMenu() override;

  float nominalMag();
  float magnification();
  float resolution();
  // The scale of a given magnification (the camera's pixels through it) as the calibration of
  // the selection, as the panel takes it; the dependents hear "resolution".
  InterfCal* magnificationSet(float m);
  float obliquity();
  std::string selectionSTR();
  // The selection's name for a caller by name: the text lives until the next such call, null
  // without a panel.
  const char* selectionText();
  std::string resolutionSTR();
  InterfCal* nextSelection();
  InterfCal* previousSelection();

  int32_t instrumentId() const { return instrumentId_; }
  InterfCal* instrumentId(int32_t id);
  virtual int32_t pztDrive() { return 0; }
  int32_t canCalibrate() const { return canCalibrate_; }
  InterfCal* canCalibrate(int32_t on);

  InterfCal* newContext() override;
  // Instrument data only: nothing without an instrument or while the application does not hold it.
  int32_t getPhaseData() override;
  int32_t getIntensityData() override;
  // The picture's press and the menu's "Enter Cal": the panel calibrates; "resolution" follows a
  // stored calibration.
  InterfCal* calibrate();
  InterfCal* calFromUser();
  InterfCal* userPushedCal(rt::Object* button);
  // The application window's panel-button item (not owned): its texts follow the selection.
  InterfCal* panelButton(rt::Object* item);
  rt::Object* panelButton() const { return panelButton_.get(); }
  // The panel button shows the panel's selection now.
  InterfCal* showSelection();

 private:
  // Clears what is shown and forbids calibrating: answers 0.
  int32_t noData();
  // The client's cell of that name drawn, the data type noted when something was.
  int32_t fetch(rt::Sel cell, int32_t type);
  int32_t instrumentId_ = -1;
  int32_t canCalibrate_ = 0;
  rt::Watch<rt::Object> panelButton_;
  std::string selectionText_;
};
