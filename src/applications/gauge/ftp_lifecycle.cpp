// How the gauge forgets data: before a measurement only that measurement's surfaces, on a reset
// all of them; a stale surface map makes the results that compare it stale; at its end it leaves
// the cells it watched.
#include <cstring>

#include "applications/gauge/ftp_app.h"
#include "model/cells/data_cell.h"
#include "runtime/ord_cltn.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

// The surface (0-3 for A-D) of a (T+R) map "D_PH_REF_TST_X_MAT" or a test area "D_PH_TST_MAT_Xn".
int surface_of(const char* ident) {
  // sizeof counts the terminator, so sizeof - 1 is the index of the surface letter and sizeof the
  // index just behind it. "D_PH_REF_TST_B_MAT" gives 1 and "D_PH_TST_MAT_C2" gives 2; a digit
  // outside 1-4 or a letter outside A-D gives -1.
  static const char kRefTst[] = "D_PH_REF_TST_", kTst[] = "D_PH_TST_MAT_";
  char letter = 0;
  if (std::strncmp(ident, kRefTst, sizeof kRefTst - 1) == 0 && std::strcmp(ident + sizeof kRefTst, "_MAT") == 0)
    letter = ident[sizeof kRefTst - 1];
  else if (std::strncmp(ident, kTst, sizeof kTst - 1) == 0 && std::strlen(ident) == sizeof kTst + 1 &&
           ident[sizeof kTst] >= '1' && ident[sizeof kTst] <= '4')
    letter = ident[sizeof kTst - 1];
  return letter >= 'A' && letter <= 'D' ? letter - 'A' : -1;
}

}  // namespace

App* FTPApp::surfaceMapStale(rt::Object* sender) {
  auto* cell = dynamic_cast<DataCell*>(sender);
  const int s = cell ? surface_of(cell->identSTR()) : -1;
  if (s < 0 || !ftp_) return this;
  // The results AB, CA and DB and the surfaces each compares.
  static const int kPairs[3][2] = {{0, 1}, {2, 0}, {3, 1}};
  // Surface A or B touches two results, C or D one: a stale B (1) marks results 0 and 2.
  for (int r = 0; r < 3; ++r)
    if ((kPairs[r][0] == s || kPairs[r][1] == s) && ftp_->results[r]) ftp_->results[r]->dataStale(1);
  return this;
}

// The answer is nonzero only when a two-measurement setup still holds data of the other
// measurement. Slot 0 and the two scan focus maps are invalidated first, whatever the setup.
int32_t FTPApp::ftpReset() {
  measurement().setAcMatValidIndex(0, 0);
  setCnMatValidIndex(0, 0);
  mapValid(kScanFocusHeight, 0);
  mapValid(kScanFocusInten, 0);
  ftpSurfaces& s = ftpData()->surfaces;
  auto forget = [&](int surface) { s.acValid[surface] = s.heightValid[surface] = 0; };
  auto forgetSlot = [&](int slot) {
    measurement().setAcMatValidIndex(0, slot);
    setCnMatValidIndex(0, slot);
  };
  enum { A, B, C, D };
  const int32_t meas = ftp_->measNumber;
  switch (dataSetupType()) {
    case kFtpRightOne:
    case kFtpRightZero: forget(A); return 0;
    case kFtpBothOne:
    case kFtpBothZero: forget(A), forget(B); return 0;
    case kFtpRightTwo:
      if (meas != 1 && meas != 2) return 0;
      forgetSlot(meas);
      forget(meas == 1 ? A : B);
      return meas == 1 ? (s.acValid[B] || s.heightValid[B]) : (s.acValid[A] || s.heightValid[A]);
    // Measurement 1 owns C and A, measurement 2 owns D and B. Repeating 1 forgets its own two and
    // answers whether acValid of D or heightValid of B is still set.
    case kFtpBothTwo:
      if (meas != 1 && meas != 2) return 0;
      forgetSlot(meas);
      forget(meas == 1 ? C : D), forget(meas == 1 ? A : B);
      s.dcValid = 0;
      return meas == 1 ? (s.acValid[D] || s.heightValid[B]) : (s.acValid[C] || s.heightValid[A]);
    default: return 0;
  }
}

DataCell* FTPApp::reset(int32_t flags) {
  // An inactive application keeps its valid flags, and the base class is not reset either.
  if (!active()) return this;
  App2::reset(flags);
  ftpSurfaces& s = ftpData()->surfaces;
  for (int i = 0; i < 4; ++i) s.acValid[i] = s.heightValid[i] = 0;
  s.dcValid = 0;
  return this;
}

DataCell* FTPApp::clear() {
  App2::clear();
  ftpSurfaces& s = ftpData()->surfaces;
  // Where reset only drops the valid flags, this releases the surfaces and then initialises the
  // structure for further use.
  ftp_surfaces_free(&s);
  ftp_surfaces_init(&s);
  return this;
}

// The cells are left before ftp_ is deleted, because the record lists them and a later notice from
// one would still reach this object. The null pointer afterwards makes a second call skip this
// block and updateBecause stop after its base call.
void FTPApp::terminate() {
  if (ftp_) {
    auto leave = [this](rt::Object* cell) {
      if (cell) cell->removeDependent(this);
    };
    for (const char* path : {"APP/P_INTF/P_SETUP_TYPE", "APP/P_INTF/P_LEFT_ZERO_POINT_POS", "APP/P_INTF/P_RIGHT_ZERO_POINT_POS"})
      leave(lookupCell(path));
    for (ftpMaterialCells& c : ftp_->materials)
      for (rt::Object* cell : {static_cast<rt::Object*>(c.material), static_cast<rt::Object*>(c.n),
                               static_cast<rt::Object*>(c.k), static_cast<rt::Object*>(c.pcor),
                               static_cast<rt::Object*>(c.disper)})
        leave(cell);
    for (DataCell* map : ftp_->heightCells) {
      leave(map);
      // A null map is accepted by leave and ends this loop at once. Of the children, only areas
      // whose ident names a surface are left.
      for (uint32_t i = 0; map && map->children() && i < map->children()->size(); ++i)
        if (auto* area = dynamic_cast<DataCell*>(map->children()->at(int(i))); area && surface_of(area->identSTR()) >= 0)
          leave(area);
    }
    ftp_surfaces_free(&ftp_->surfaces);
    delete ftp_;
    ftp_ = nullptr;
  }
  App2::terminate();
}
