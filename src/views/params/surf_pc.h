// The surface-removal cell of the interferometer families: a bit set of surface types (PST 0x1,
// TLT 0x2, PWR 0x4, AST 0x8, CMA 0x10, SA3 0x20, PWX 0x40, PWY 0x80, TWS 0x100, FRS 0x200,
// VRS 0x400) read in one of four modes (1 Normal, 2 Zernike, 3 Cylinder, 4 Sphere). The control
// byte keeps the current mode in its low four bits and the modes the owner enables in its high four
// (0x10 Normal, 0x20 Zernike, 0x40 Cylinder, 0x80 Sphere).
#pragma once
#include <cstdint>
#include <vector>

#include "model/cells/param_cell.h"

class SurfPC : public ParamCell {
  TS_OBJECT(SurfPC)
 public:
  enum Mode : int32_t { kNormal = 1, kZernike = 2, kCylinder = 3, kSphere = 4 };
  struct SurfType {
    const char* name;
    int32_t bit;
  };
  SurfPC() = default;
  explicit SurfPC(rt::ArchiveInit a) : ParamCell(a) {}
  SurfPC(const SurfPC&) = default;
  // Class "new": labelled "Remove:" with ident "P_REM_SURF_TYPE", control byte 0x11 (Normal
  // enabled and current), key 0, not valid.
  static SurfPC* newCell(const rt::Class* cls);
  // Every surface type in text order.
  static const std::vector<SurfType>& surfTypes();
  // The types of a mode in button order (Normal's for a mode outside 2-4).
  static const std::vector<SurfType>& surfInfoTab(int32_t mode);
  const std::vector<SurfType>& surfInfoTab() const { return surfInfoTab(currentMode()); }

  // Sets the key under the current mode's rule (a read-only cell takes it as it is).
  SurfPC* selectionKey(int32_t bits);
  int32_t selectionKey() const { return bits_; }
  int32_t controlBits() const { return mode_ & 0xFF; }
  int32_t enabledModes() const { return mode_ & 0xF0; }
  // Replaces the enabled modes; also the revert point of the control byte. No notification.
  SurfPC* enabledModes(int32_t bits);
  int32_t currentMode() const { return mode_ & 0x0F; }
  // Another mode clears the key and notifies.
  SurfPC* currentMode(int32_t mode);
  int32_t maxValueDescrLen() const;
  int32_t mode() const { return mode_; }

  const rt::Class* configClass() override;
  ParamCell* revert() override;
  // "?" while not valid, "None" for no removal, else the names of the key's types.
  rt::CharString* valueDescr() override;
  // Names (or a number, or "None"); picks the first enabled mode, from the current one on, that
  // takes the key.
  rt::CharString* valueDescr(const char* text) override;
  ParamCell* copyContentsFrom(ParamCell* other) override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  // A current mode outside 1-4 in a file is brought into range.
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;

 private:
  bool modeTakes(int32_t mode, int32_t bits) const;

  int32_t bits_ = 0;
  int32_t revertBits_ = 0;
  int32_t mode_ = 0x11;
  int32_t revertMode_ = 0x11;
};
