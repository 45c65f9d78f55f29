// The gauge's own parameters and attributes: its setup type with the measurement number that
// follows it, the stage positions, the settings files of its two positions and zero gage, and the
// DMI averages.
#include <iterator>
#include <string>

#include "applications/gauge/ftp_app.h"
#include "model/startup/startup_options.h"
#include "units/no_value.h"
#include "results/numeric/num_dc.h"
#include "runtime/ord_cltn.h"
#include "views/params/fname_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

namespace {

// These unit numbers must agree with kPosInches and kPosDegrees in ftp_positions.cpp, which reads
// and writes the same position cells.
constexpr int32_t kParamsInches = 14, kParamsDegrees = 33;
// Bit 8 of a key marks a two-measurement setup: 9 & 8 and 10 & 8 give 8, while 5, 6, 21 and 22
// give 0. The order counts too, because setupSelection() takes entries from the front: the
// parameter offers the first four, the attribute also the two zero gage setups.
constexpr std::pair<int32_t, const char*> kSetups[] = {{5, "Right Side  One Meas"}, {9, "Right Side  Two Meas"},
                                                       {6, "Both Sides  One Meas"}, {10, "Both Sides  Two Meas"},
                                                       {21, "Right Side Zero Gage"}, {22, "Both Sides Zero Gage"}};

// count must not exceed the six entries of kSetups, since the loop has no check of its own.
SelPC* setupSelection(const char* ident, const char* label, int count) {
  auto* s = rt::make<SelPC>();
  s->identSTR(ident);
  s->labelSTR(label);
  for (int i = 0; i < count; ++i) s->addKeyLabelSTR(kSetups[i].first, kSetups[i].second);
  return s;
}

// Gives null when the path finds no cell or a cell of another type, so callers test the result
// before adding to it.
MnuPC* params_group(App* app, const char* path) { return dynamic_cast<MnuPC*>(app->lookupCell(path)); }

template <class T>
T* named(T* cell, const char* ident, const char* label) {
  cell->identSTR(ident);
  cell->labelSTR(label);
  return cell;
}

}  // namespace

// Adds to groups looked up by path after App2 has run, so the base call comes first. A missing
// group ends the method early and still answers this; what was added before stays in place.
App* FTPApp::createParameters() {
  App2::createParameters();
  MnuPC* intf = params_group(this, "APP/P_INTF");
  if (!intf) return this;
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  SelPC* setup = setupSelection("P_SETUP_TYPE", "Setup Type:", 4);
  // The default is chosen before the gauge becomes a dependent of the cell, so setting it sends
  // this object no change.
  setup->selectionKey(kFtpBothOne);
  intf->addChild(setup);
  setup->addDependent(this);
  auto position = [&](const char* ident, const char* label, int32_t units, rt::Object* converter, bool reset) {
    NumPC* n = named(NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), units, converter), ident, label);
    n->hugeAllowed(1);
    // The two zero points take this branch: they start without a value, are invalid when filed in,
    // leave the menus without diagnostics and report their changes to the gauge. The measure
    // positions are plain entries.
    if (reset) {
      n->number(kNoValue);
      n->dataInvalidWhenFiledIn(1);
      if (!diag) n->menuKey(0);
      n->addDependent(this);
    }
    n->defaultWidth(9)->defaultPrec(4);
    intf->addChild(n);
  };
  position("P_LEFT_ZERO_POINT_POS", "Left Zero Point Pos:", kParamsInches, units().linearUnitsConverter(), true);
  position("P_RIGHT_ZERO_POINT_POS", "Right Zero Point Pos:", kParamsInches, units().linearUnitsConverter(), true);
  position("P_LEFT_MEAS_POS", "Left Measure Pos:", kParamsInches, units().linearUnitsConverter(), false);
  position("P_RIGHT_MEAS_POS_1", "Right Measure Pos 1:", kParamsInches, units().linearUnitsConverter(), false);
  position("P_RIGHT_MEAS_POS_2", "Right Measure Pos 2:", kParamsInches, units().linearUnitsConverter(), false);
  position("P_PITCH_MEAS_POS", "Pitch Measure Pos:", kParamsDegrees, units().angleUnitsConverter(), false);
  position("P_ROLL_MEAS_POS", "Roll Measure Pos:", kParamsDegrees, units().angleUnitsConverter(), false);

  MnuPC* misc = params_group(this, "APP/P_MISC");
  if (!misc) return this;
  for (auto [ident, label] : {std::pair{"P_POS_1_SETTINGS_FILE", "Pos 1 Settings File:"},
                              {"P_POS_2_SETTINGS_FILE", "Pos 2 Settings File:"}}) {
    StrPC* s = named(StrPC::newCapacity(StrPC::staticClass(), 20), ident, label);
    s->defaultWidth(20);
    s->string("");
    misc->addChild(s);
  }
  // newCapacity() is called on StrPC but is handed the FNamePC class, which is what makes the
  // downcast valid.
  auto* zero = static_cast<FNamePC*>(StrPC::newCapacity(FNamePC::staticClass(), 20));
  named(zero, "P_SYS_INIT_SETTINGS_FILE", "Zero Gage Settings File:");
  zero->string("ZeroGage.set");
  zero->defaultWidth(20);
  misc->addChild(zero);
  SelPC* meas = named(rt::make<SelPC>(), "P_MEAS_NUMBER", "Measure Number:");
  misc->addChild(meas);
  // Must follow both addChild() calls: the method finds the measure number and the setup type by
  // path, and returns without filling the list when the first isn't in the tree yet.
  setMeasNumberSelections();
  NumPC* dmi = named(rt::make<NumPC>(), "P_DMI_AVG", "DMI Averages:");
  dmi->minNumber(1)->maxNumber(50);
  dmi->number(1);
  dmi->defaultWidth(3)->defaultPrec(0);
  misc->addChild(dmi);
  return this;
}

App* FTPApp::createAttributes() {
  App2::createAttributes();
  MnuPC* intf = params_group(this, "APP/A_INTF");
  if (!intf) return this;
  SelPC* setup = setupSelection("A_SETUP_TYPE", "Setup Type:", 6);
  setup->readOnly(1);
  intf->addChild(setup);
  MnuPC* misc = params_group(this, "APP/A_MISC");
  if (!misc) return this;
  createDiagnosticAttributes(misc);
  for (auto [ident, label] : {std::pair{"A_POS_1_SETTINGS_FILE", "Pos 1 Settings File:"},
                              {"A_POS_2_SETTINGS_FILE", "Pos 2 Settings File:"},
                              {"A_SYS_INIT_SETTINGS_FILE", "Zero Gage Settings File:"}}) {
    StrPC* s = named(StrPC::newCapacity(FNamePC::staticClass(), 20), ident, label);
    s->readOnly(1);
    s->defaultWidth(20);
    misc->addChild(s);
  }
  SelPC* meas = named(rt::make<SelPC>(), "A_MEAS_NUMBER", "Meas Number:");
  // The same keys as in setMeasNumberSelections(), but all three are listed whatever the setup, so
  // a recorded 1 or 2 has a label even while the parameter offers Auto alone.
  meas->addKeyLabelSTR(3, "  Auto  ")->addKeyLabelSTR(1, " 1 of 2 ")->addKeyLabelSTR(2, " 2 of 2 ");
  meas->readOnly(1);
  misc->addChild(meas);
  return this;
}

// The values of the gauge's calibration, DMIs and scan analysis recorded with a measurement, in a
// group of their own before the family's miscellaneous attributes; out of the menus without
// diagnostics, reachable by path either way.
App* FTPApp::createDiagnosticAttributes(MnuPC* misc) {
  enum Units { kPlain, kAngle, kHeight, kLinear };
  constexpr int32_t kMicroradians = 34, kNanometers = 22;
  static constexpr struct {
    const char *ident, *label;
    Units units;
    int32_t width, prec;
  } kCells[] = {{"A_ALPHA_SYS", "AlphaSys:", kAngle, 7, 4},
                {"A_BETA_SYS", "BetaSys:", kAngle, 7, 4},
                {"A_DIST_SYS", "DistSys:", kHeight, 7, 4},
                {"A_SYS_DISPER_1", "SysDisper 1:", kAngle, 9, 6},
                {"A_SYS_DISPER_2", "SysDisper 2:", kAngle, 9, 6},
                {"A_SYS_AVG_K0_1", "SysAvgK0 1:", kPlain, 7, 4},
                {"A_SYS_AVG_K0_2", "SysAvgK0 2:", kPlain, 7, 4},
                {"A_ALPHA_ZERO_PT_DMI", "AlphaZeroPtDMI: OBSOLETE", kAngle, 7, 4},
                {"A_BETA_ZERO_PT_DMI", "BetaZeroPtDMI: OBSOLETE", kAngle, 7, 4},
                {"A_DIST_ZERO_PT_DMI", "DistZeroPtDMI: OBSOLETE", kHeight, 7, 4},
                {"A_MATERIAL_A_N", "Material A n:", kPlain, 10, 6},
                {"A_MATERIAL_A_K", "Material A k:", kPlain, 10, 6},
                {"A_MATERIAL_A_PCOR", "Material A PCOR:", kAngle, 9, 6},
                {"A_MATERIAL_A_DISPER", "Material A Disper:", kAngle, 9, 6},
                {"A_MATERIAL_B_N", "Material B n:", kPlain, 10, 6},
                {"A_MATERIAL_B_K", "Material B k:", kPlain, 10, 6},
                {"A_MATERIAL_B_PCOR", "Material B PCOR:", kAngle, 9, 6},
                {"A_MATERIAL_B_Disper", "Material B Disper:", kAngle, 9, 6},
                {"A_LEFT_MEAS_DMI", "LeftMeasDMI:", kLinear, 7, 4},
                {"A_RIGHT_MEAS_DMI", "RightMeasDMI:", kLinear, 7, 4},
                {"A_LEFT_ZERO_PT_DMI", "LeftZeroPtDMI:", kLinear, 7, 4},
                {"A_RIGHT_ZERO_PT_DMI", "RightZeroPtDMI:", kLinear, 7, 4},
                {"A_ALPHA_MEAS_DMI", "AlphaMeasDMI: OBSOLETE", kAngle, 7, 4},
                {"A_BETA_MEAS_DMI", "BetaMeasDMI: OBSOLETE", kAngle, 7, 4},
                {"A_DIST_MEAS_DMI", "DistMeasDMI:", kHeight, 7, 4},
                {"A_ALPHA_PART", "AlphaPart:", kAngle, 7, 4},
                {"A_BETA_PART", "BetaPart:", kAngle, 7, 4},
                {"A_DIST_PART", "DistPart:", kHeight, 7, 4}};
  // Row i of kCells fills diagnostics[i], so the order of the rows is part of the contract with
  // the code that sets the values. The assertion catches a row added or dropped, not two rows
  // swapped.
  static_assert(std::size(kCells) == kFtpDiagnostics);
  rt::OrdCltn* list = attributes();
  // Does nothing when the gauge has no attribute list or misc isn't directly in it; the
  // diagnostics slots are then left as they were.
  if (!list || list->offsetOf(misc) < 0) return this;
  auto* diagnostics = named(rt::make<MnuPC>(), "A_DIAGNOSTICS", "Diagnostics");
  if (!startupSettings.diagnosticsEnabled) diagnostics->menuKey(0);
  cells::tree_changed();
  // Inserting at the offset of misc pushes misc one place down: with misc at 3, the new group
  // takes 3 and misc moves to 4. The list is changed directly, not through addChild(), so the
  // parent is set by hand.
  list->atInsert(list->offsetOf(misc), diagnostics);
  diagnostics->parent(this);
  int i = 0;
  for (const auto& c : kCells) {
    NumDC* n = NumDC::masterModelOptions(NumDC::staticClass(), this, 1);
    // kPlain rows match none of the three tests and keep the cell without units. Heights and
    // lengths share nanometres internally and differ in the converter.
    if (c.units == kAngle) n->internalUnitsUnitsConverter(kMicroradians, units().angleUnitsConverter());
    if (c.units == kHeight) n->internalUnitsUnitsConverter(kNanometers, units().heightUnitsConverter());
    if (c.units == kLinear) n->internalUnitsUnitsConverter(kNanometers, units().linearUnitsConverter());
    n->identSTR(c.ident)->labelSTR(c.label);
    n->defaultWidth(c.width)->defaultPrec(c.prec);
    n->updateMode(2);  // gaining a dependent asks for no data: the measurement sets it
    n->menuKey(4);
    diagnostics->addChild(n);
    ftpData()->diagnostics[i++] = n;
  }
  return this;
}

// "  Auto  " always; the two single measurements only for a two-measurement setup.
App* FTPApp::setMeasNumberSelections() {
  auto* meas = dynamic_cast<SelPC*>(lookupCell("APP/P_MISC/P_MEAS_NUMBER"));
  auto* setup = dynamic_cast<SelPC*>(lookupCell("APP/P_INTF/P_SETUP_TYPE"));
  if (!meas) return this;
  withoutCellReactions([&] {
    meas->clear();
    meas->addKeyLabelSTR(3, "  Auto  ");
    // A setup cell that isn't found counts as one measurement, so Auto is then offered alone.
    if (setup && (setup->selectionKey() & 8)) meas->addKeyLabelSTR(1, " 1 of 2 ")->addKeyLabelSTR(2, " 2 of 2 ");
    // The selection goes back to Auto at every call, so an earlier choice of 1 or 2 is lost, even
    // when the new list still offers it.
    meas->selectionKey(3);
  });
  return this;
}
