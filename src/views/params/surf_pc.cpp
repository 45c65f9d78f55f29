#include "views/params/surf_pc.h"

#include <cstdlib>

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(SurfPC, ParamCell, "#SS@@@@@iiiciiii", rt::Archivable::yes,
         TS_FIELDS(bits_, revertBits_, mode_, revertMode_), TS_FACTORY("new", newCell),
         TS_OP("selectionKey", selectionKey), TS_OP("selectionKey:", selectionKey),
         TS_OP("enabledModes:", enabledModes), TS_OP("currentMode:", currentMode),
         TS_OP("enabledModes", enabledModes), TS_OP("currentMode", currentMode));

SurfPC* SurfPC::newCell(const rt::Class* cls) {
  auto* c = static_cast<SurfPC*>((cls ? cls : staticClass())->create());
  c->identSTR("P_REM_SURF_TYPE")->labelSTR("Remove:");
  return c;
}

SurfPC* SurfPC::selectionKey(int32_t bits) {
  if (dataValid() && bits == bits_) return this;
  if (revertBits_ < 0) revertBits_ = bits;
  bits_ = bits;
  setValid(1);
  changed();
  return this;
}

// The first mode byte set is also the one revert restores.
SurfPC* SurfPC::enabledModes(int32_t bits) {
  mode_ = (mode_ & 0x0F) | (bits & 0xF0);
  if (!dataValid()) revertMode_ = mode_;
  return this;
}

SurfPC* SurfPC::currentMode(int32_t mode) {
  mode_ = (mode_ & 0xF0) | (mode & 0x0F);
  if (!dataValid()) revertMode_ = mode_;
  return this;
}

ParamCell* SurfPC::revert() {
  mode_ = revertMode_;
  if (revertBits_ >= 0) selectionKey(revertBits_);
  return this;
}

rt::CharString* SurfPC::valueDescr() { return dataValid() ? rt::CharString::sprintf("%d", bits_) : nullptr; }

rt::CharString* SurfPC::valueDescr(const char* text) {
  const char* t = text ? text : "";
  char* end = nullptr;
  long v = std::strtol(t, &end, 0);
  if (end == t || v < 0 || v > 0xFFFF) return rt::CharString::sprintf(" Invalid number \"%s\". ", t);
  selectionKey(static_cast<int32_t>(v));
  return nullptr;
}

ParamCell* SurfPC::copyContentsFrom(ParamCell* other) {
  if (other && other->isKindOf(staticClass()) && other->dataValid()) {
    mode_ = static_cast<SurfPC*>(other)->mode_;
    selectionKey(static_cast<SurfPC*>(other)->bits_);
  }
  return this;
}
