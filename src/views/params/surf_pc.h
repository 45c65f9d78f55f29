// The surface-removal cell of the interferometer families: a bit set of surface types (piston 1,
// tilt 2, power 4, astigmatism 8, ...) with a mode byte that says which bits the user may set. As
// far as the application's construction needs it yet: the consistency rules of its modes and the
// item that edits it come with the item layer.
#pragma once
#include <cstdint>

#include "model/cells/param_cell.h"

class SurfPC : public ParamCell {
  TS_OBJECT(SurfPC)
 public:
  SurfPC() = default;
  explicit SurfPC(rt::ArchiveInit a) : ParamCell(a) {}
  SurfPC(const SurfPC&) = default;
  // Class "new": labelled "Remove:" with ident "P_REM_SURF_TYPE", mode byte 0x11, selection 0
  // (not valid until one is set).
  static SurfPC* newCell(const rt::Class* cls);
  // The same selection while valid does nothing; the first one set is also the revert value.
  SurfPC* selectionKey(int32_t bits);
  int32_t selectionKey() const { return bits_; }
  int32_t mode() const { return mode_; }
  // The mode byte: the modes the user may choose in its high four bits (bit 4 mode 1 ... bit 7
  // mode 4), the current mode in its low four.
  SurfPC* enabledModes(int32_t bits);
  SurfPC* currentMode(int32_t mode);
  int32_t enabledModes() const { return mode_ & 0xF0; }
  int32_t currentMode() const { return mode_ & 0x0F; }
  ParamCell* revert() override;
  rt::CharString* valueDescr() override;
  rt::CharString* valueDescr(const char* text) override;
  ParamCell* copyContentsFrom(ParamCell* other) override;

 private:
  int32_t bits_ = 0;
  int32_t revertBits_ = -1;
  int32_t mode_ = 0x11;
  int32_t revertMode_ = 0x11;
};
