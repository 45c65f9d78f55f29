// The panels of the calibrators whose instrument steps through the magnifications its system
// information lists (a motorised zoom, a magnification changer): "Fringes" and "Data", a
// resolution read-out, and one calibrated magnification per step, kept in the system information
// and written to the system calibration file at once. The resolution is the camera pixel size over
// the current step's calibrated magnification; a step that was never calibrated has none, so no
// result is scaled by another step's calibration. Each instrument's panel reads and drives its
// own hardware and names its steps.
#pragma once
#include <cstdint>
#include <string>

#include "app/calibration/interf_cal.h"

struct sysInfo;
class Button;
class StringLayer;

// The nominal magnifications listed, up to the first 0 (at most 15).
uint32_t listed_magnifications(const sysInfo* si);
// Calibrated magnification m of the step stored and the record's system calibration file written:
// nil, or " Cannot write file. " with the record as it was (memory and file say the same).
rt::Object* store_step_magnification(sysInfo* si, uint32_t step, double m);

class MagStepCalCntrlr : public InterfCalCntrlr {
  TS_OBJECT(MagStepCalCntrlr)
 public:
  MagStepCalCntrlr() = default;
  explicit MagStepCalCntrlr(rt::ArchiveInit a) : InterfCalCntrlr(a) {}

  static MagStepCalCntrlr* newFrom(const rt::Class* cls, InterfVw* view);
  // The application; nil or the panel itself is refused (logged). Reads the steps again.
  MagStepCalCntrlr* masterModel(rt::Object* app);
  rt::Object* masterModel() const { return masterModel_; }
  sysInfo* sysInfoRecord() const { return sysInfo_; }

  uint32_t nSelections() const { return nSelections_; }
  uint32_t selectionIndex() const { return selectionIndex_; }
  float nominalMag() override { return nominalMag_; }
  float magnification() override { return magnification_; }
  float resolution() override;
  // Fourteen blanks before a step with a nominal magnification was selected, else its label.
  std::string selectionSTR() override;
  virtual std::string stepLabel(double nominal);

  // The steps read from the application's system information and the hardware's position, which
  // becomes the current step.
  MagStepCalCntrlr* updateSelections();
  MagStepCalCntrlr* newSelectionIndex(uint32_t i);
  InterfCalCntrlr* nextSelection() override;
  InterfCalCntrlr* previousSelection() override;
  // The first step whose label equals the text (case and blanks aside) becomes current.
  MagStepCalCntrlr* selectSysObjSTR(const char* label);

  // Nil, or a new string with the message for the user.
  rt::Object* magnificationSet(float m) override;
  rt::Object* resolutionSet(float r) override;
  int32_t doCalibration() override;
  int32_t getCalibration() override;
  MagStepCalCntrlr* updateResBox();
  std::string readoutText() const;
  int32_t userRequest() override;
  InterfVwCntrlr* userPushed(rt::Object* button) override;
  // "Lateral Calibrator": "Move", "Close", "To Front" and "To Back", each sent to the panel; a
  // right button press on the panel outside its buttons opens it.
  Menu1* defaultMenu();
  int rightButtonDown() override;
  // The panel lives only inside its calibrator: closing it closes the calibrator's window.
  MagStepCalCntrlr* close();
  Button* fringesButton() const { return fringesButton_; }
  Button* dataButton() const { return dataButton_; }

  void terminate() override;

 protected:
  // What the instrument adds. Without an instrument: the number of steps offered (none here),
  // the first of them selected.
  virtual uint32_t stepsWithoutInstrument() { return 0; }
  // The hardware's step now: 0 and the step, an error, or kNotRead where there is nothing to
  // read; its name for the log lines.
  static constexpr int kNotRead = -1;
  virtual int readStep(int32_t*) { return kNotRead; }
  virtual const char* stepReader() const { return ""; }
  // The hardware driven from one step to another: 0 or an error; its name for the log lines.
  virtual int driveStep(uint32_t, uint32_t) { return 0; }
  virtual const char* stepDriver() const { return ""; }
  // After a step was selected.
  virtual void stepSelected() {}

 private:
  MagStepCalCntrlr* layOut();

  rt::Object* masterModel_ = nullptr;
  Button* fringesButton_ = nullptr;
  Button* dataButton_ = nullptr;
  StringLayer* resolutionLabel_ = nullptr;
  Button* sourceButton_ = nullptr;
  sysInfo* sysInfo_ = nullptr;
  uint32_t nSelections_ = 0;
  uint32_t selectionIndex_ = 0;
  float nominalMag_ = 0;
  float magnification_ = 0;
};

// The calibrator window of these panels: the panel made with the application as its master, and
// the steps read again with every instrument it is given.
class MagStepCal : public InterfCal {
  TS_OBJECT(MagStepCal)
 public:
  MagStepCal() = default;
  explicit MagStepCal(rt::ArchiveInit a) : InterfCal(a) {}

  static MagStepCal* newFrom(const rt::Class* cls, rt::Object* app);
  MagStepCalCntrlr* stepPanel() const;
  MagStepCal* instrumentIdSteps(int32_t id);
  rt::Object* controls() const { return cntrlr(); }
};
