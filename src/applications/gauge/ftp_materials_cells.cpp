// The gauge's material cells: the user chooses the material of each side from the instrument's
// materials table; its n, k, phase change on reflection and dispersion are shown, and edits of
// n and k go back into the table.
#include <cfloat>
#include <cmath>
#include <string>
#include <utility>

#include "analysis/phase_change.h"
#include "applications/gauge/ftp_app.h"
#include "instrument/boards/ftp_board.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "units/no_value.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

namespace {

constexpr int32_t kMicroradians = 34, kRadians = 36;
constexpr double kEditThreshold = 1e-4;


}  // namespace

// The selected label is copied before the list is cleared and chosen again after the refill, so
// the choice follows the material's name even when its index differs in a reloaded table. With
// nothing selected before, the entry at index 0, "None", stands.
void ftp_fill_material_choices(SelPC* selection, const ftpMaterial* table) {
  if (!selection) return;
  const std::string previous = selection->selectionSTR();
  selection->clear();
  selection->addKeyLabelSTR(-1, "None");
  // The table has no count: it ends at the entry whose name and comment are both empty. An entry
  // with only a comment is passed over without ending the list, and a null table leaves just
  // "None".
  for (const ftpMaterial* m = table; m && (m->name[0] || m->comment[0]); ++m)
    if (m->name[0]) selection->addKeyLabelSTR(m->index, m->name);
  selection->selectionIndex(0);
  if (!previous.empty()) selection->selectionSTR(previous.c_str());
}

// The answer points into the table itself, so a write through it changes the table, and it must
// not be kept across a reload, which replaces the table. The key -1 of "None" gives null.
ftpMaterial* ftp_material_of_key(ftpMaterial* table, int32_t key) {
  if (key < 0) return nullptr;
  for (ftpMaterial* m = table; m && (m->name[0] || m->comment[0]); ++m)
    if (m->name[0] && m->index == key) return m;
  return nullptr;
}

App* FTPApp::addMaterialParameters() {
  ftpAppData* d = ftpData();
  auto* group = rt::make<MnuPC>();
  group->labelSTR("Materials")->identSTR("P_MATERIALS");
  addParam(group);
  for (int side = 0; side < 2; ++side) {
    const char letter = side ? 'B' : 'A';
    ftpMaterialCells& c = d->materials[side];
    // Besides naming the cell, this makes the application its dependent, which is how a change of
    // it arrives in updateBecause. That method recognises the cells by comparing pointers with
    // those kept in d->materials.
    auto named = [&](ParamCell* cell, const char* what, const char* label) {
      const std::string ident = std::string("P_MATERIAL_") + letter + what;
      const std::string text = std::string("Material ") + letter + label;
      cell->identSTR(ident.c_str());
      cell->labelSTR(text.c_str());
      group->addChild(cell);
      cell->addDependent(this);
    };
    c.material = rt::make<SelPC>();
    c.material->addKeyLabelSTR(-1, "None");
    named(c.material, "", ":");
    auto ratio = [&](const char* what, const char* label) {
      NumPC* n = rt::make<NumPC>();
      n->minNumber(0)->maxNumber(100);
      // Both ratios start without a value; showMaterial fills them in from the chosen material.
      n->number(kNoValue);
      n->defaultWidth(10)->defaultPrec(6);
      n->dataInvalidWhenFiledIn(1);
      named(n, what, label);
      return n;
    };
    c.n = ratio("_N", " n:");
    c.k = ratio("_K", " k:");
    // The cell counts in microradians inside, so showMaterial hands over its radians through
    // numberInUnits: a phase change of 0.5 rad is 500000 here.
    c.pcor = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), kMicroradians, units().angleUnitsConverter());
    c.pcor->defaultWidth(9)->defaultPrec(6);
    c.pcor->dataInvalidWhenFiledIn(1);
    named(c.pcor, "_PCOR", " PCOR:");
    c.disper = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), kMicroradians, units().angleUnitsConverter());
    c.disper->hugeAllowed(1);
    c.disper->dataInvalidWhenFiledIn(1);
    // In the cell's microradians the limits are 2 pi radians, one full turn, either way.
    c.disper->minNumber(-2e6 * M_PI)->maxNumber(2e6 * M_PI);
    c.disper->number(0);
    c.disper->defaultWidth(9)->defaultPrec(6);
    named(c.disper, "_DISPER", " Disper:");
  }
  return this;
}

App* FTPApp::addMaterialAttributes() {
  ftpAppData* d = ftpData();
  auto* group = rt::make<MnuPC>();
  group->labelSTR("Materials")->identSTR("A_MATERIALS");
  addAttrib(group);
  for (int side = 0; side < 2; ++side) {
    // The 20 characters equal what ftp_fill_header_gauge_fields keeps of a material's name in its
    // 21 bytes.
    StrPC* s = StrPC::newCapacity(StrPC::staticClass(), 20);
    s->maxLen(20);
    s->defaultWidth(20);
    s->readOnly(1);
    s->identSTR(side ? "A_MATERIAL_B" : "A_MATERIAL_A");
    s->labelSTR(side ? "Material B:" : "Material A:");
    group->addChild(s);
    d->materials[side].attribute = s;
  }
  return this;
}

// A refusal is released without being shown, so callers cannot tell a missing record from a
// missing table; both give null, which the two functions above accept.
ftpMaterial* FTPApp::materialsTable() {
  void* record = nullptr;
  if (rt::CharString* refusal = getFtpInfoPtr(&record)) refusal->free();
  return record ? static_cast<ftpInfo*>(record)->materials : nullptr;
}

App* FTPApp::setMaterialSelections() {
  ftpAppData* d = ftpData();
  // Does nothing until the parameter cells of both sides exist.
  if (!d->materials[0].material || !d->materials[1].material) return this;
  ftpMaterial* table = materialsTable();
  for (auto& c : d->materials) ftp_fill_material_choices(c.material, table);
  return this;
}

// n, k and the phase change derived from them, of the material the side has chosen.
App* FTPApp::showMaterial(int side) {
  ftpMaterialCells& c = ftpData()->materials[side];
  const ftpMaterial* m = ftp_material_of_key(materialsTable(), c.material->selectionKey());
  const bool nk = m && ftp_parts::known(m->n) && ftp_parts::known(m->k);
  // The application depends on these cells, so without the guard its own writes could come back
  // through updateBecause as edits by the user. A material with n but no k shows its n and leaves
  // k and the phase change without a value.
  withoutCellReactions([&] {
    c.n->number(m && ftp_parts::known(m->n) ? m->n : kNoValue);
    c.k->number(m && ftp_parts::known(m->k) ? m->k : kNoValue);
    if (nk)
      c.pcor->numberInUnits(pcor_normal(m->n, m->k), kRadians);
    else
      c.pcor->number(kNoValue);
  });
  return this;
}

// An edit of n or k beyond the table's precision goes into the table; a side sharing the
// material follows.
App* FTPApp::materialEdited(int side, NumPC* cell) {
  ftpAppData* d = ftpData();
  ftpMaterialCells& c = d->materials[side];
  ftpMaterial* m = ftp_material_of_key(materialsTable(), c.material->selectionKey());
  // With no material chosen there is nowhere to store the number, and the redisplay takes it out
  // of the cell again.
  if (!m) return showMaterial(side);
  // A reference, so that the assignment below lands in the table.
  double& stored = cell == c.n ? m->n : m->k;
  // With 1.5168 stored, a typed 1.51685 differs by 0.00005 and is dropped, while 1.517 differs by
  // 0.0002 and is stored.
  if (std::fabs(stored - cell->number()) <= kEditThreshold) return this;
  stored = cell->number();
  void* record = nullptr;
  if (rt::CharString* refusal = getFtpInfoPtr(&record)) refusal->free();
  // Marks the table as differing from its file; a successful reload clears the mark.
  if (record) static_cast<ftpInfo*>(record)->materialsChanged = 1;
  showMaterial(side);
  ftpMaterialCells& other = d->materials[1 - side];
  if (other.material->selectionKey() == c.material->selectionKey()) showMaterial(1 - side);
  return this;
}

void FTPApp::updateBecause(rt::Object* sender, rt::Sel aspect) {
  App2::updateBecause(sender, aspect);
  if (!cellUpdatesEnabled() || !ftp_) return;
  if (aspect == rt::sel<"dataStale:">) surfaceMapStale(sender);
  if (sender && sender == lookupCell("APP/P_INTF/P_SETUP_TYPE")) setMeasNumberSelections();
  const char* zeroPoints[2] = {"APP/P_INTF/P_LEFT_ZERO_POINT_POS", "APP/P_INTF/P_RIGHT_ZERO_POINT_POS"};
  // A stale notice from a zero point cell brings no new position, so it must not lead to a write
  // of the calibration file.
  for (int side = 0; side < 2; ++side)
    if (sender && sender == lookupCell(zeroPoints[side]) && aspect != rt::sel<"dataStale:">)
      storeZeroPoint(side, static_cast<NumPC*>(sender));
  for (int side = 0; side < 2; ++side) {
    ftpMaterialCells& c = ftp_->materials[side];
    if (!c.material) continue;
    // A new choice refreshes n, k and the phase change, then the dispersion. The phase change is
    // derived, so a number typed into its cell is overwritten by showMaterial.
    if (sender == c.material) showMaterial(side), setMaterialDisper(c.material);
    else if (sender == c.pcor) showMaterial(side);
    else if (sender == c.n || sender == c.k) materialEdited(side, static_cast<NumPC*>(sender));
    else if (sender == c.disper) updateMaterialDisperFromControl(c.disper);
  }
}

// A zero point typed into its cell goes into the gauge record and the calibration file; nothing is
// shown when the records cannot be had or the file not written.
App* FTPApp::storeZeroPoint(int side, NumPC* cell) {
  void* si = nullptr;
  void* mc = nullptr;
  void* f = nullptr;
  rt::CharString* refusal = getSysInfoPtr(&si);
  // Each record is asked for only when the one before was granted, which leaves at most one
  // refusal to release.
  if (!refusal) refusal = getMcInfoPtr(&mc);
  if (!refusal) refusal = getFtpInfoPtr(&f);
  if (refusal) {
    refusal->free();
    return this;
  }
  constexpr int32_t kInches = 14;
  const double v = cell->numberInUnits(kInches);
  // Written as a negated comparison so that NaN is turned away along with values at or above the
  // limit.
  if (!(v < DBL_MAX)) return this;
  // The record takes the position before the stage step; an error in that step returns before the
  // calibration file is written.
  static_cast<ftpInfo*>(f)->zeroPtPos[side] = v;
  // The axes' origins follow, so that the zero point is where the stage shows its coordinate.
  if (int e = ftp_read_stage_pos(static_cast<ftpInfo*>(f), static_cast<mcInfo*>(mc), 0, nullptr, nullptr, nullptr,
                                 nullptr)) {
    tb_printf("The zero point was not applied to the stage: %s\n", errorNumToText(e));
    return this;
  }
  if (int e = updateSysCalFile(si)) tb_printf("The zero point was not written to the calibration file: %s\n", errorNumToText(e));
  return this;
}
