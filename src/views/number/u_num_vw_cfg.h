// The configuration of a number item whose cell has a units converter: it adds the unit system in
// which the item shows its value. By default the item follows the application's master unit-system
// cell of its quantity (switching the application to English units switches the item); the user
// may fix it to a system of its own. Each quantity family keeps the unit it uses in each of its
// systems, takes their defaults from the application and finds its master cell, all from the
// family's row of the unit-family table.
#pragma once
#include <cstdint>

#include "runtime/owners.h"
#include "views/number/num_vw_cfg.h"

struct unit_family;

#define TS_U_NUM_VW_CFG_DESC TS_NUM_VW_CFG_DESC "@ic"

class UNumVwCfg : public NumVwCfg {
  TS_OBJECT(UNumVwCfg)
 public:
  // Unit-system keys; 7 to 9 are the number items' own.
  static constexpr int32_t kEnglish = 1, kMetric = 2, kOptical = 3, kDegree = 4, kRadian = 5, kCamera = 6,
                           kRatio = 7, kFrequency = 8, kVoltage = 9;
  UNumVwCfg() = default;
  UNumVwCfg(const UNumVwCfg&) = default;

  Config* initInterface() override;
  const rt::Class* viewClass() override;
  // Finds the family's master cell in the application and becomes its dependent.
  virtual UNumVwCfg* accessMasterUnitSystemPC();
  rt::Object* masterUnitSystemPC() const { return masterUnitSystemPC_; }
  int32_t useMasterUnitSystem() const { return useMasterUnitSystem_; }
  UNumVwCfg* useMasterUnitSystem(int32_t flag);
  int32_t unitSystem() const { return unitSystem_; }
  UNumVwCfg* unitSystem(int32_t key);
  double numberInUnits(int32_t units);
  UNumVwCfg* numberInUnits(double v, int32_t units);

  // The family's systems and units; none in this abstract class.
  virtual const unit_family& family() const;
  // The unit stored for a system (0 when the family stores none there).
  int32_t unitsOfSystem(int32_t key);
  bool storesSystem(int32_t key) { return unitSlot(key) != nullptr; }
  // Stores the unit of a system and makes that system current, telling "selectUnits" unless both
  // were so already.
  UNumVwCfg* storeUnits(int32_t key, int32_t code);

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  int32_t engageClients() override;
  Config* disengageClients() override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  rt::Object* copy() override;
  void terminate() override;

 protected:
  // The field holding the unit of a system; null when the family stores none there.
  virtual int32_t* unitSlot(int32_t) { return nullptr; }
  // The application: the client of the master configuration.
  rt::Object* application() const;
  void setDirect(int32_t key) { unitSystem_ = int8_t(key); }
  void releaseMaster();

 private:
  int32_t masterKey() const;

  // The application's cell, which the application frees. An older file held a copy of it, which
  // nothing else in the file owns: read, the copy keeps only the share it was made with, freed by
  // the first configuration that read it to let it go.
  rt::Watch<rt::Object> masterUnitSystemPC_;
  bool masterRead_ = false;  // the master is such a copy
  int32_t useMasterUnitSystem_ = 1;
  int8_t unitSystem_ = 0;
};

// A getter and setter of the unit of one system.
#define TS_U_UNITS(name, field, key)                  \
  int32_t name() const { return field; }              \
  UNumVwCfg* name(int32_t code) { return storeUnits(key, code); }

// A family configuration: its table row, view class and unit fields.
#define TS_U_FAMILY_CFG(C, Base, ...)                 \
  class C : public Base {                             \
    TS_OBJECT(C)                                      \
   public:                                            \
    C() = default;                                    \
    C(const C&) = default;                            \
    const unit_family& family() const override;       \
    const rt::Class* viewClass() override;            \
    __VA_ARGS__                                       \
  }

#define TS_U_SLOTS2(n1, f1, k1, n2, f2, k2)                               \
  TS_U_UNITS(n1, f1, k1) TS_U_UNITS(n2, f2, k2)                           \
 protected:                                                               \
  int32_t* unitSlot(int32_t key) override {                               \
    return key == k1 ? &f1 : key == k2 ? &f2 : nullptr;                   \
  }                                                                       \
  int32_t f1 = 0, f2 = 0;

#define TS_U_SLOT1(n1, f1, k1, Base)                                      \
  TS_U_UNITS(n1, f1, k1)                                                  \
 protected:                                                               \
  int32_t* unitSlot(int32_t key) override { return key == k1 ? &f1 : Base::unitSlot(key); } \
  int32_t f1 = 0;

#define TS_U_ENGLISH_METRIC TS_U_SLOTS2(englishUnits, englishUnits_, kEnglish, metricUnits, metricUnits_, kMetric)

TS_U_FAMILY_CFG(LnNumVwCfg, UNumVwCfg, TS_U_ENGLISH_METRIC);
TS_U_FAMILY_CFG(LtNumVwCfg, LnNumVwCfg);
TS_U_FAMILY_CFG(HtNumVwCfg, LnNumVwCfg, TS_U_SLOT1(opticalUnits, opticalUnits_, kOptical, LnNumVwCfg));
TS_U_FAMILY_CFG(HtRatioNumVwCfg, HtNumVwCfg, TS_U_SLOT1(htRatioUnits, htRatioUnits_, kRatio, HtNumVwCfg));
TS_U_FAMILY_CFG(VoNumVwCfg, UNumVwCfg, TS_U_ENGLISH_METRIC);
TS_U_FAMILY_CFG(VelNumVwCfg, UNumVwCfg, TS_U_ENGLISH_METRIC);
TS_U_FAMILY_CFG(SfNumVwCfg, UNumVwCfg, TS_U_ENGLISH_METRIC);
TS_U_FAMILY_CFG(InvAreaNumVwCfg, UNumVwCfg, TS_U_ENGLISH_METRIC);
TS_U_FAMILY_CFG(AreaNumVwCfg, UNumVwCfg, TS_U_ENGLISH_METRIC);
TS_U_FAMILY_CFG(AccNumVwCfg, UNumVwCfg, TS_U_ENGLISH_METRIC);
TS_U_FAMILY_CFG(AnNumVwCfg, UNumVwCfg,
                TS_U_SLOTS2(radianUnits, radianUnits_, kRadian, degreeUnits, degreeUnits_, kDegree));
TS_U_FAMILY_CFG(InvAngNumVwCfg, UNumVwCfg,
                TS_U_SLOTS2(invRadianUnits, radianUnits_, kRadian, invDegreeUnits, degreeUnits_, kDegree));
// Slopes: five systems.
class SlNumVwCfg : public UNumVwCfg {
  TS_OBJECT(SlNumVwCfg)
 public:
  SlNumVwCfg() = default;
  SlNumVwCfg(const SlNumVwCfg&) = default;
  const unit_family& family() const override;
  const rt::Class* viewClass() override;
  TS_U_UNITS(radianUnits, radianUnits_, kRadian)
  TS_U_UNITS(degreeUnits, degreeUnits_, kDegree)
  TS_U_UNITS(englishUnits, englishUnits_, kEnglish)
  TS_U_UNITS(metricUnits, metricUnits_, kMetric)
  TS_U_UNITS(opticalUnits, opticalUnits_, kOptical)

 protected:
  int32_t* unitSlot(int32_t key) override;

 private:
  int32_t radianUnits_ = 0, degreeUnits_ = 0, englishUnits_ = 0, metricUnits_ = 0, opticalUnits_ = 0;
};

// The two families without a master: their system is fixed.
TS_U_FAMILY_CFG(VoltageNumVwCfg, UNumVwCfg, Config* initInterface() override;
                UNumVwCfg* accessMasterUnitSystemPC() override; TS_U_SLOT1(voltageUnits, voltageUnits_, kVoltage, UNumVwCfg));
TS_U_FAMILY_CFG(FreqNumVwCfg, UNumVwCfg, Config* initInterface() override;
                UNumVwCfg* accessMasterUnitSystemPC() override;
                TS_U_SLOT1(frequencyUnits, frequencyUnits_, kFrequency, UNumVwCfg));
