// The Zernike and Seidel tables of a map cell's Zernike fit.
//
// "Zernikes" ("D_ZERNIKES") copies the fit record its source answers ("zernikeInfoPtr", after
// "requestZernikeInfo" and "zernikeInfoValid") and shows the fit centre, the normalisation radius,
// the coefficients of the fitted row (37 results in two groups, those beyond the fit's term count
// without a value) and that row's residual rms; its first child "All" holds the whole record for
// the table window and the regression listing. "Seidels" ("D_SEIDELS") copies the Seidel record of
// the same fit ("seidelInfoPtr") and shows its eight values, the magnitudes in the height unit and
// the angles through an angle converter it owns; a fit of fewer than eight terms leaves it invalid.
// Its "All" holds the record in waves and degrees.
#pragma once
#include <cstdint>

#include "analysis/texture/fits/zernike_fit.h"
#include "model/cells/data_cell.h"
#include "results/numeric/result_groups.h"
#include "runtime/owners.h"

// "All" ("D_ZERN_POLY"): the parent group's record, whole.
class ZernDC : public DataCell {
  TS_OBJECT(ZernDC)
 public:
  ZernDC() = default;
  explicit ZernDC(rt::ArchiveInit a) : DataCell(a) {}
  // "masterModel:heightUnits:heightUnitsConverter:".
  static ZernDC* make(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter);
  DataCell* process() override;
  const rt::Class* configClass() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  DataCell* addRegressionTestValuesToCltn(rt::OrdCltn* list, int32_t level) override;
  void terminate() override;
  void* zernikeInfoPtr() { return &info_; }
  int32_t heightUnits() const { return heightUnits_; }
  rt::Object* heightUnitsConverter() const { return heightConverter_; }
  int32_t defaultPrec() const { return 3; }

 private:
  zernikeInfo info_{};
  int32_t heightUnits_ = 0;
  rt::Watch<rt::Object> heightConverter_;  // the application's
};

class ZernikeDC : public MnuDC {
  TS_OBJECT(ZernikeDC)
 public:
  ZernikeDC() = default;
  explicit ZernikeDC(rt::ArchiveInit a) : MnuDC(a) {}
  static ZernikeDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  // "masterModel:heightUnits:heightUnitsConverter:".
  static ZernikeDC* masterModelHeight(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter);
  DataCell* process() override;
  void* zernikeInfoPtr() { return &info_; }
  // The row of the record that holds a fit of n terms; -1 for a count no fit makes.
  static int32_t rowOfTerms(int32_t n);

 private:
  // The results read the group's doubles: their addresses are set anew each time, so a group read
  // from a file reads its own.
  void bindResults();
  zernikeInfo info_{};
  double centreX_ = kNoValue, centreY_ = kNoValue, radius_ = kNoValue;
  double coefs_[kZernikeMaxTerms] = {};
  double rms_ = kNoValue;
};

// "All" ("D_ALL"): the parent group's Seidel record with its magnitudes in waves and its angles
// in degrees.
class SeidDC : public DataCell {
  TS_OBJECT(SeidDC)
 public:
  SeidDC() = default;
  explicit SeidDC(rt::ArchiveInit a) : DataCell(a) {}
  // "masterModel:heightUnits:heightUnitsConverter:".
  static SeidDC* make(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter);
  DataCell* process() override;
  const rt::Class* configClass() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  DataCell* addRegressionTestValuesToCltn(rt::OrdCltn* list, int32_t level) override;
  void terminate() override;
  void* seidelInfoPtr() { return &info_; }
  int32_t defaultPrec() const { return 3; }

 private:
  seidelInfo info_{};
  int32_t heightUnits_ = 0;
  rt::Watch<rt::Object> heightConverter_;  // the application's
};

class SeidelDC : public MnuDC {
  TS_OBJECT(SeidelDC)
 public:
  SeidelDC() = default;
  explicit SeidelDC(rt::ArchiveInit a) : MnuDC(a) {}
  static SeidelDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  // "masterModel:heightUnits:heightUnitsConverter:".
  static SeidelDC* masterModelHeight(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter);
  DataCell* process() override;
  void terminate() override;
  void* seidelInfoPtr() { return &info_; }
  void* tiltMagPtr() { return &info_.tiltMag; }
  void* tiltAngPtr() { return &info_.tiltAng; }
  void* focusMagPtr() { return &info_.focusMag; }
  void* astigMagPtr() { return &info_.astigMag; }
  void* astigAngPtr() { return &info_.astigAng; }
  void* comaMagPtr() { return &info_.comaMag; }
  void* comaAngPtr() { return &info_.comaAng; }
  void* sphAberrPtr() { return &info_.sphAberr; }

 private:
  seidelInfo info_{};
  rt::Object* angleConverter_ = nullptr;  // owned
};
