// The dispersion phase of each side's material for the objective in use, and the materials an
// acquisition takes: the user's choices, or the fixed dielectrics of the zero gage.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "applications/gauge/ftp_app.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "model/startup/program_entry.h"
#include "units/no_value.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

constexpr int32_t kDispRadians = 36;
// Phases that differ by no more than this count as equal, so 0.5 against 0.5000005 does not mark
// the table as changed.
constexpr double kDisperThreshold = 1e-6;

// The limit is the largest float, stricter than ftp_parts::known: both the largest float and the
// largest double count as missing.
bool knownDisper(double v) { return v < double(FLT_MAX); }

}  // namespace

// A refusal is freed here and its text dropped; callers only have to test the result for null.
ftpInfo* FTPApp::ftpRecord() {
  void* record = nullptr;
  if (rt::CharString* refusal = getFtpInfoPtr(&record)) refusal->free();
  return static_cast<ftpInfo*>(record);
}

// The dispersion column of the objective in use, -1 without one.
int FTPApp::disperColumn() {
  const ftpInfo* f = ftpRecord();
  // The objective index is checked before it is used as a subscript. A column outside 0 to 3 also
  // gives -1, since a material has four dispersions.
  if (!f || f->objIndex < 0 || f->objIndex >= kSysMags) return -1;
  const int c = f->disperIndex[f->objIndex];
  return c >= 0 && c < 4 ? c : -1;
}

App* FTPApp::setMaterialDisper(SelPC* selection) {
  ftpAppData* d = ftpData();
  ftpMaterial* table = materialsTable();
  const int c = disperColumn();
  for (ftpMaterialCells& side : d->materials) {
    // A null selection fills both sides, otherwise only the side whose selection it is; a side
    // without its cells is passed over.
    if (!side.material || !side.disper || (selection && selection != side.material)) continue;
    const ftpMaterial* m = ftp_material_of_key(table, side.material->selectionKey());
    withoutCellReactions([&] {
      // "None", an objective without a column and an unknown table entry all clear the cell, so
      // the previous material's phase does not stay on show. Cell reactions are off because this
      // is a display of the table, not an edit of it.
      if (m && c >= 0 && ftp_parts::known(m->disper[c])) side.disper->numberInUnits(m->disper[c], kDispRadians);
      else side.disper->number(kNoValue);
    });
  }
  return this;
}

// An edited dispersion goes into the table; a side sharing the material follows.
App* FTPApp::updateMaterialDisperFromControl(NumPC* cell) {
  ftpAppData* d = ftpData();
  // The side is found by comparing cell pointers; a cell that is neither side's dispersion changes
  // nothing.
  const int side = cell == d->materials[0].disper ? 0 : cell == d->materials[1].disper ? 1 : -1;
  const int c = disperColumn();
  if (side < 0 || c < 0) return this;
  ftpMaterialCells& own = d->materials[side];
  ftpMaterial* m = ftp_material_of_key(materialsTable(), own.material->selectionKey());
  if (!m) return this;
  const double v = cell->numberInUnits(kDispRadians);
  // Clearing the cell does not erase the table's entry. An unknown entry takes the first known
  // value, a known one only a value that differs by more than the threshold.
  if (!ftp_parts::known(v) || (ftp_parts::known(m->disper[c]) && std::fabs(v - m->disper[c]) <= kDisperThreshold)) return this;
  m->disper[c] = v;
  // The record needs no null test here: disperColumn gave a column, which it does only when there
  // is a record.
  ftpRecord()->materialsChanged = 1;
  ftpMaterialCells& other = d->materials[1 - side];
  if (other.material->selectionKey() == own.material->selectionKey())
    withoutCellReactions([&] { other.disper->numberInUnits(v, kDispRadians); });
  return this;
}

// Dispersions the analysis calculated become the table's; one material on both sides takes their
// circular mean (3.1 and -3.1 rad give pi, not 0).
App* FTPApp::updateMaterialDisperFromAcquire() {
  ftpInfo* f = ftpRecord();
  const int c = disperColumn();
  ftpAppData* d = ftpData();
  if (!f || c < 0 || !d->materials[0].material || !d->materials[1].material) return this;
  const double dA = f->materialSlots[0].disper, dB = f->materialSlots[1].disper;
  ftpMaterial* table = materialsTable();
  ftpMaterial* mA = ftp_material_of_key(table, d->materials[0].material->selectionKey());
  ftpMaterial* mB = ftp_material_of_key(table, d->materials[1].material->selectionKey());
  const bool kA = knownDisper(dA), kB = knownDisper(dB);
  // Tested before anything is stored, so a missing selection on one side leaves the table and the
  // cells of both sides as they were.
  if ((kA && !mA) || (kB && !mB)) {
    tb_printf("%s |%s|\nDispersion calculated for material %c, but no material %c selected\n", "FTPApp",
              "updateMaterial_Disper_fromAcquire", kA && !mA ? 'A' : 'B', kA && !mA ? 'A' : 'B');
    return this;
  }
  // Stores one phase, marks the table as changed and shows the value on the listed sides; a value
  // within the threshold of the entry does none of this.
  auto store = [&](ftpMaterial* m, double v, std::initializer_list<int> sides) {
    if (ftp_parts::known(m->disper[c]) && std::fabs(v - m->disper[c]) <= kDisperThreshold) return;
    m->disper[c] = v;
    f->materialsChanged = 1;
    withoutCellReactions([&] {
      for (int s : sides) d->materials[s].disper->numberInUnits(v, kDispRadians);
    });
  };
  // Equal pointers mean that both sides chose the same table entry. Stored one after the other,
  // B's phase would simply replace A's.
  if (kA && kB && mA == mB) {
    // Sines and cosines are averaged separately and atan2 turns them back into an angle between
    // -pi and pi: 0.2 and 0.4 give 0.3.
    store(mA, std::atan2((std::sin(dA) + std::sin(dB)) / 2, (std::cos(dA) + std::cos(dB)) / 2), {0, 1});
    return this;
  }
  if (kA) store(mA, dA, {0});
  if (kB) store(mB, dB, {1});
  return this;
}

// Both fill methods call this first, so a slot they leave out reads as an unused "None" instead of
// keeping the material of an earlier acquisition.
App* FTPApp::resetMaterialInfo(void* record) {
  auto* f = static_cast<ftpInfo*>(record);
  if (!f) return this;
  for (ftpMaterialSlot& s : f->materialSlots) {
    std::snprintf(s.name, sizeof s.name, "%s", "None");
    s.n = s.k = s.pcor = s.disper = DBL_MAX;
    s.used = s.calculateDisper = 0;
  }
  return this;
}

// A record the gauge cannot fill is a program fault: reported, nothing changed, the program goes on.
bool FTPApp::validFtpInfo(const ftpInfo* f, bool needTable, const char* operation) {
  // Two cameras are required because the fill methods write slots 0 and 1. The materials table
  // matters only when the user's choices are taken; the zero gage brings its own constants.
  if (f && f->cameraCount == 2 && (!needTable || f->materials)) return true;
  tb_printf("Class : |FTPApp|\nMethod: |%s|\ninvalid ftp info\n", operation);
  logMessage("FTPApp %s: invalid ftp info\n", operation);
  errorNum(kMsgFtpInternal);
  return false;
}

App* FTPApp::setMaterialInfoForZeroGage(void* record) {
  auto* f = static_cast<ftpInfo*>(record);
  // The check comes before the reset, so an invalid record keeps its slots untouched.
  if (!validFtpInfo(f, false, "setMaterialInfoForZeroGage:")) return this;
  resetMaterialInfo(f);
  const struct {
    const char* name;
    double n, pcor;
  } dielectrics[2] = {{"Dielectric External", 1.5, 0}, {"Dielectric Internal", 0.4, M_PI}};
  for (int i = 0; i < 2; ++i) {
    ftpMaterialSlot& s = f->materialSlots[i];
    std::snprintf(s.name, sizeof s.name, "%s", dielectrics[i].name);
    s.n = dielectrics[i].n;
    s.k = 0;
    s.pcor = dielectrics[i].pcor;
    // Zero is a known dispersion here, not a missing one, so no calculation is asked for.
    s.disper = 0;
    s.used = 1;
    s.calculateDisper = 0;
  }
  return this;
}

App* FTPApp::setMaterialInfoFromControls(void* record) {
  auto* f = static_cast<ftpInfo*>(record);
  if (!validFtpInfo(f, true, "setMaterialInfoFromControls:")) return this;
  resetMaterialInfo(f);
  for (int side = 0; side < 2; ++side) {
    ftpMaterialCells& c = ftpData()->materials[side];
    // A side at "None" has a negative key and keeps the slot as the reset left it, with used at 0.
    if (!c.material || c.material->selectionKey() < 0) continue;
    ftpMaterialSlot& s = f->materialSlots[side];
    std::snprintf(s.name, sizeof s.name, "%s", c.material->selectionSTR());
    s.n = c.n->number();
    s.k = c.k->number();
    s.pcor = c.pcor->numberInUnits(kDispRadians);
    s.disper = c.disper->numberInUnits(kDispRadians);
    s.used = 1;
    // A dispersion without a value asks for one to be calculated: 0.12 rad gives 0, an unknown
    // value gives 1. updateMaterialDisperFromAcquire later reads the phase from this same slot.
    s.calculateDisper = knownDisper(s.disper) ? 0 : 1;
  }
  return this;
}

// The zero-point position cells show the instrument's calibration (none without a gauge record).
App* FTPApp::setFtpControlsToMatchCalFile() {
  constexpr int32_t kInches = 14;
  const ftpInfo* f = ftpRecord();
  const char* paths[2] = {"APP/P_INTF/P_LEFT_ZERO_POINT_POS", "APP/P_INTF/P_RIGHT_ZERO_POINT_POS"};
  withoutCellReactions([&] {
    for (int i = 0; i < 2; ++i) {
      // The cast gives null for a cell that is absent or of another type, and the other position
      // is still filled.
      auto* cell = dynamic_cast<NumPC*>(lookupCell(paths[i]));
      if (!cell) continue;
      const double v = f ? f->zeroPtPos[i] : kNoValue;
      if (ftp_parts::known(v)) cell->numberInUnits(v, kInches);
      else cell->number(kNoValue);
    }
  });
  return this;
}

// Another objective in use: the gauge record follows the calibrator's choice, and both sides show
// the dispersions of that objective.
App* FTPApp::gaugeNewObjective() {
  App::newObjective();
  ftpInfo* f = ftpRecord();
  rt::Object* cal = windows().calibrator;
  // Without a calibrator or a panel that answers, the method leaves early and the record keeps its
  // former indices and the cells their dispersions.
  if (!sysInfoPtr() || !f || !cal || !cal->respondsTo(rt::sel<"cntrlr">)) return this;
  rt::Object* panel = cal->perform(rt::sel<"cntrlr">).obj();
  if (!panel || !panel->respondsTo(rt::sel<"selectionIndex">)) return this;
  const int32_t index = int32_t(panel->perform(rt::sel<"selectionIndex">).integer());
  f->objIndex = index;
  // The acquisition and the zero gage check their magnification against the same choice.
  f->magIndex = index;
  // Must follow the new objIndex: disperColumn reads it, and an earlier call would show the
  // previous objective's phases.
  setMaterialDisper(nullptr);
  return this;
}
