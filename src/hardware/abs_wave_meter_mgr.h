// The application's manager of the absolute wavelength meter: a choice of manual or automatic
// acquisition, seven attribute cells recording the meter's readings with each data set, and the
// buttons that acquire now and show the meter's last error. Meter errors are shown at once in an
// error box with the meter's own text and are not passed on. The meter's requests to tell or ask
// the user reach the program's message boxes through the hooks the manager installs.
#pragma once
#include <cstdint>

#include "hardware/instrument_managers.h"

class ActPC;
class NumDC;
class SelPC;

class AbsWaveMeterMgr : public InstrumentMgr {
  TS_OBJECT(AbsWaveMeterMgr)
 public:
  AbsWaveMeterMgr() = default;
  // "masterModel:": the manager of the application; installs the meter's message hooks.
  static AbsWaveMeterMgr* newForApp(const rt::Class* cls, rt::Object* app);
  AbsWaveMeterMgr* addParametersToMasterModel();
  AbsWaveMeterMgr* addAttributesToMasterModel();
  AbsWaveMeterMgr* addActuatorsToMasterModel();
  // The acquisition mode is "Auto".
  int32_t autoAcquisitionEnabled() const;
  AbsWaveMeterMgr* AWM_initialize();
  AbsWaveMeterMgr* AWM_shutdown();
  AbsWaveMeterMgr* AWM_acquire();
  AbsWaveMeterMgr* AWM_showLastError();
  // Seven doubles in the meter's order (vacuum, air, power, temperature, pressure, humidity,
  // quality).
  AbsWaveMeterMgr* AWM_setAttrCellsFromAwmResults(void* results);
  // The data-file attribute record; without a valid meter block all seven cells are emptied.
  AbsWaveMeterMgr* AWM_setAttrCellsFromDfAttr(void* attr);
  AbsWaveMeterMgr* AWM_resetAttrCells();

  SelPC* acquisitionModePC() const { return acquisitionModePC_; }
  // The attribute cells in the meter's order.
  NumDC* attrCell(int reading) const { return reading >= 0 && reading < 7 ? cells_[reading] : nullptr; }

  // The meter's requests: a message shown for its time, and a question answered by a dialog
  // (2 when the dialog was left with Escape).
  static int messageForMeter(const char* text, int kind, float seconds);
  static int decisionForMeter(const char* text, int kind);

 private:
  void* sysInfoOfApp() const;
  void showMeterError(int err) const;

  SelPC* acquisitionModePC_ = nullptr;
  NumDC* cells_[7] = {};
};
