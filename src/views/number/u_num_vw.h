// The view of a number item whose cell has a units converter: every number it shows or takes is in
// its display unit, the unit its configuration's unit system gives it, and a units text stands
// beside or below the value. A change of the unit system (the application's master, or the user's
// own choice) converts what the item shows without changing its size: every units text is as wide
// as the longest abbreviation. The "Units" submenu offers the family's systems, each with its
// units, and the master.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "views/number/num_vw.h"

class UNumVwCfg;

class UNumVw : public NumVw {
  TS_OBJECT(UNumVw)
 public:
  UNumVw() = default;
  explicit UNumVw(rt::ArchiveInit a) : NumVw(a) {}

  UNumVwCfg* unitConfig() const;
  int32_t displayUnits() const { return displayUnits_; }
  // The abbreviation centred in the width of the longest one.
  static std::string unitsSTR(int32_t code);
  using NumVw::unitsSTR;

  NumVw* selectUnits() override;
  NumVw* updateNumber() override;
  NumVw* updateNumbers() override;
  NumVw* updateLimits() override;
  std::string minNumberSTR() const override;
  std::string maxNumberSTR() const override;
  std::vector<num_layout_row> layoutTable() override;
  NumVw* formatSingle() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

  // ---- the Units submenu
  rt::OrdCltn* unitsMenuCltn();
  // A system entry: follow the master no more and show that system.
  UNumVw* selectSystem(int32_t key);
  // A unit entry of a system's submenu (the chosen widget or entry).
  UNumVw* selectSystemUnits(int32_t key, rt::Object* chosen);
  UNumVw* selectMaster();
  UNumVw* selectCamera() { return selectSystem(6); }
#define TS_U_SYSTEM(name, key)                                       \
  UNumVw* select##name() { return selectSystem(key); }               \
  UNumVw* select##name##Units(rt::Object* chosen) { return selectSystemUnits(key, chosen); }
  TS_U_SYSTEM(English, 1)
  TS_U_SYSTEM(Metric, 2)
  TS_U_SYSTEM(Optical, 3)
  TS_U_SYSTEM(Degree, 4)
  TS_U_SYSTEM(Radian, 5)
  TS_U_SYSTEM(HtRatio, 7)
  TS_U_SYSTEM(Frequency, 8)
  TS_U_SYSTEM(Voltage, 9)
#undef TS_U_SYSTEM

 protected:
  // The text of a system entry and of the master entry (first character: the indicator).
  virtual const char* systemText(int32_t key) const;
  virtual const char* masterText() const { return " Master "; }
  // Whether the menu offers a system of the family.
  virtual bool offersSystem(int32_t) const { return true; }
  // The operation of a system's unit entries.
  virtual rt::Sel unitEntrySel(int32_t key) const;
  // The display unit for a system the family does not have: unchanged here.
  virtual int32_t otherSystemUnits() const { return displayUnits_; }

  std::string passFailLayerText() const override;
  bool showsUnits() const override { return true; }
  std::string unitsLayerText() const override { return unitsSTR(displayUnits_); }
  std::string multipleUnitsText() const override { return unitsLayerText(); }
  std::string entryUnitsText() const override { return " " + unitsSTR(displayUnits_); }
  void addLeadingEntries(Menu1* root) override;
  const char* deleteEntryText() const override { return "Delete ..."; }
  bool offersAdjustment() const override;
  bool offersQDas() const override;
  double managerNumber(rt::Object* m, rt::Sel plain, rt::Sel inUnits) const override;
  void managerSet(rt::Object* m, rt::Sel plain, rt::Sel inUnits, double v) override;
  double boundShown(double v) const override;
  void numberToClient(double v) override;

  int32_t displayUnits_ = 0;
};

#define TS_U_FAMILY_VW(C, Base, ...) \
  class C : public Base {            \
    TS_OBJECT(C)                     \
   public:                           \
    C() = default;                   \
                                     \
   protected:                        \
    __VA_ARGS__                      \
  }

TS_U_FAMILY_VW(LnNumVw, UNumVw);
TS_U_FAMILY_VW(LtNumVw, LnNumVw, const char* systemText(int32_t key) const override;);
TS_U_FAMILY_VW(HtNumVw, LnNumVw);
TS_U_FAMILY_VW(HtRatioNumVw, HtNumVw);
TS_U_FAMILY_VW(VoNumVw, UNumVw);
TS_U_FAMILY_VW(VelNumVw, UNumVw);
TS_U_FAMILY_VW(SfNumVw, UNumVw);
TS_U_FAMILY_VW(AccNumVw, UNumVw);
TS_U_FAMILY_VW(InvAreaNumVw, UNumVw, int32_t otherSystemUnits() const override { return 108; });
TS_U_FAMILY_VW(AreaNumVw, UNumVw, int32_t otherSystemUnits() const override { return 107; }
               bool offersSystem(int32_t key) const override;);
TS_U_FAMILY_VW(AnNumVw, UNumVw, const char* systemText(int32_t key) const override;
               const char* masterText() const override { return " Master"; });
TS_U_FAMILY_VW(InvAngNumVw, UNumVw, const char* systemText(int32_t key) const override;
               const char* masterText() const override { return " Master"; }
               rt::Sel unitEntrySel(int32_t key) const override;);
TS_U_FAMILY_VW(SlNumVw, UNumVw, const char* systemText(int32_t key) const override;);
TS_U_FAMILY_VW(VoltageNumVw, UNumVw);
TS_U_FAMILY_VW(FreqNumVw, UNumVw);
