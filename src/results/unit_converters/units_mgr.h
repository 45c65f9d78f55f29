// Units managers: the display unit a window shows for one quantity. A manager keeps one chosen
// unit per unit system of its quantity (1 English, 2 Metric, 3 Optical, 4 Degree, 5 Radian,
// 6 Camera, 7 Ratio, 8 Frequency, 9 Voltage), starting from the application's default-unit
// operations, and follows the application's master unit-system parameter of its quantity while it
// is engaged. It tells its dependents "currentUnits" when the unit shown changes.
#pragma once
#include <cstdint>

#include "runtime/object.h"
#include "runtime/owners.h"

struct unit_family;

class UnitsMgr : public rt::Object {
  TS_OBJECT(UnitsMgr)
 public:
  // "masterConfig:" (class): a manager of the receiving class for the application that is the
  // master configuration's client (or the master configuration itself when it has no client).
  static UnitsMgr* masterConfig(const rt::Class* cls, rt::Object* config);

  int32_t currentUnits() const;
  // "currentUnits:": choose a unit; its system becomes current. Answers 0 for a unit the quantity
  // does not offer.
  int32_t currentUnits(int32_t code);
  int32_t unitSystem() const { return unitSystem_; }
  // "unitSystem:": switch to a system of the quantity (its last chosen unit); 0 when not offered.
  int32_t unitSystem(int32_t key);
  // "unitsMenuCltn": one entry per system, "*" before the current one, with the system's units.
  rt::Object* unitsMenuCltn();
  // "unitsMenuSelection:": the unit of the submenu's entry chosen (the item or the entry) becomes
  // current; 0 for an entry that names none of the quantity's units.
  int32_t unitsMenuSelection(rt::Object* chosen);
  // "engageClients": follows the master cell it was made with (or linked to last) again; 0 without one.
  int32_t engageClients();
  // Links to the master unit-system cell of the master configuration's application first, as a
  // window does once it is read from a file or its application is rebuilt.
  int32_t engageClients(rt::Object* masterConfig);
  void disengageClients();
  rt::Object* masterCell() const { return masterCell_; }

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void terminate() override;

 protected:
  virtual const unit_family& family() const;

 private:
  void followMaster();
  void dropMasterRead();
  // The application's cell, watched even while the manager is disengaged from it. A copy read
  // from an older file keeps only the share it was made with, freed by the first of the managers
  // that read it to let it go.
  rt::Watch<rt::Object> masterCell_;
  bool masterRead_ = false;  // a cell read from a file, the manager's own
  int32_t unitSystem_ = 0;
  int32_t units_[10] = {};
  int32_t engaged_ = 0;
};

#define TS_UNITS_MGR(C)                                  \
  class C : public UnitsMgr {                            \
    TS_OBJECT(C)                                         \
   protected:                                            \
    const unit_family& family() const override;          \
  }

TS_UNITS_MGR(LnUnitsMgr);
TS_UNITS_MGR(LtUnitsMgr);
TS_UNITS_MGR(HtUnitsMgr);
TS_UNITS_MGR(HtRatioUnitsMgr);
TS_UNITS_MGR(AnUnitsMgr);
TS_UNITS_MGR(SlUnitsMgr);
TS_UNITS_MGR(VoUnitsMgr);
TS_UNITS_MGR(AreaUnitsMgr);
TS_UNITS_MGR(InvAreaUnitsMgr);
TS_UNITS_MGR(InvAngUnitsMgr);
TS_UNITS_MGR(SfUnitsMgr);
TS_UNITS_MGR(LtSfUnitsMgr);
TS_UNITS_MGR(FreqUnitsMgr);
TS_UNITS_MGR(VoltageUnitsMgr);
TS_UNITS_MGR(VelUnitsMgr);
TS_UNITS_MGR(AccUnitsMgr);
TS_UNITS_MGR(PwrDensUnitsMgr);
