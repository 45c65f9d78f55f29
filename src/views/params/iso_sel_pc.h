// The result selection of the ISO 10110-5 map: one bit per surface-form result (1 SAG, 2 IRR,
// 4 RSI, 8 RMSt, 16 RMSi, 32 RMSa). Not valid until a key is set; the first key set, and the key
// saved with the application, is the one revert goes back to. Scripts read the bit set as its
// number.
#pragma once
#include <cstdint>

#include "model/cells/param_cell.h"

class IsoSelPC : public ParamCell {
  TS_OBJECT(IsoSelPC)
 public:
  static constexpr int kResults = 6;
  // The results' designations, in bit order: the texts of the selection's buttons.
  static constexpr const char* kDesignations[kResults] = {"SAG", "IRR", "RSI", "RMSt", "RMSi", "RMSa"};
  IsoSelPC() = default;
  explicit IsoSelPC(rt::ArchiveInit a) : ParamCell(a) {}
  IsoSelPC(const IsoSelPC&) = default;
  // Class "new": "Select Results" ("P_ISO"), key 0, not valid.
  static IsoSelPC* newCell(const rt::Class* cls);

  // The same key while valid does nothing; otherwise stored (the first after invalid also as the
  // revert key), the cell becomes valid and tells "changed".
  IsoSelPC* selectionKey(int32_t key);
  int32_t selectionKey() const { return selectionKey_; }
  int32_t revertKey() const { return revertKey_; }
  double number() const { return selectionKey_; }
  const rt::Class* configClass() override;
  ParamCell* revert() override;
  ParamCell* copyContentsFrom(ParamCell* other) override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;

 private:
  int32_t selectionKey_ = 0;
  int32_t revertKey_ = 0;
};
