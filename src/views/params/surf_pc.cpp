/*
 * Keeps a set of surface types as bits, together with a byte holding the enabled modes and the
 * current one. selectionKey bends a requested set to the rules of the current mode, while the
 * valueDescr that reads text looks for an enabled mode that accepts the set as typed and switches
 * to it. Both, like currentMode, make the cell valid and report the change. Saving moves the
 * revert values up to the current ones, and awakeFrom brings mode bytes read from a file back into
 * range.
 */
#include "views/params/surf_pc.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(SurfPC, ParamCell, TS_PARAMCELL_DESC "iiii", rt::Archivable::yes,
         TS_FIELDS(bits_, revertBits_, mode_, revertMode_), TS_FACTORY("new", newCell),
         TS_OP("selectionKey", selectionKey), TS_OP("selectionKey:", selectionKey), TS_OP("currentMode", currentMode),
         TS_OP("currentMode:", currentMode), TS_OP("enabledModes", enabledModes),
         TS_OP("enabledModes:", enabledModes), TS_OP("controlBits", controlBits), TS_OP("configClass", configClass));

namespace {
constexpr int32_t PST = 0x1, TLT = 0x2, PWR = 0x4, AST = 0x8, CMA = 0x10, SA3 = 0x20, PWX = 0x40, PWY = 0x80,
                  TWS = 0x100, FRS = 0x200, VRS = 0x400;
// Four adjacent bits starting at bit 0, 0xF together; the d - 1 and high - 1 masks further down
// depend on that.
constexpr int32_t kNormalBits = PST | TLT | PWR | AST;

// Mode 1 gives 0x10 and mode 4 gives 0x80, the high half of mode_.
int32_t enable_bit(int32_t mode) { return 0x10 << (mode - 1); }
int32_t next_mode(int32_t mode) { return mode % 4 + 1; }
}  // namespace

const std::vector<SurfPC::SurfType>& SurfPC::surfTypes() {
  // Names have to be upper case, because typed words are converted to upper case before they are
  // compared. The order here is the order in which valueDescr lists them.
  static const std::vector<SurfType> all = {{"PST", PST}, {"TLT", TLT}, {"PWR", PWR}, {"AST", AST},
                                            {"CMA", CMA}, {"SA3", SA3}, {"PWX", PWX}, {"PWY", PWY},
                                            {"TWS", TWS}, {"FRS", FRS}, {"VRS", VRS}};
  return all;
}

const std::vector<SurfPC::SurfType>& SurfPC::surfInfoTab(int32_t mode) {
  static const std::vector<SurfType> normal = {{"PST", PST}, {"TLT", TLT}, {"PWR", PWR}, {"AST", AST}};
  static const std::vector<SurfType> zernike = {{"PST", PST}, {"TLT", TLT}, {"PWR", PWR},
                                                {"AST", AST}, {"CMA", CMA}, {"SA3", SA3}};
  static const std::vector<SurfType> cylinder = {{"PST", PST}, {"TLT", TLT}, {"PWX", PWX}, {"PWY", PWY}, {"TWS", TWS}};
  static const std::vector<SurfType> sphere = {{"FRS", FRS}};
  switch (mode) {
    case kZernike:
      return zernike;
    case kCylinder:
      return cylinder;
    case kSphere:
      return sphere;
    default:
      return normal;
  }
}

SurfPC* SurfPC::newCell(const rt::Class* cls) {
  auto* c = static_cast<SurfPC*>((cls ? cls : staticClass())->create());
  c->identSTR("P_REM_SURF_TYPE")->labelSTR("Remove:");
  return c;
}

SurfPC* SurfPC::selectionKey(int32_t k) {
  if (dataValid() && k == bits_) return this;
  // A read-only cell takes the bits as given, and so do the Zernike and cylinder modes; the other
  // modes adjust them first.
  if (!readOnly()) {
    if (currentMode() == kSphere) {
      k &= FRS | VRS;
      // The type just switched on replaces the other: with 0x200 set, a request for 0x600 becomes
      // 0x400. Starting from 0, 0x600 becomes 0x200, because FRS is looked at first.
      if ((k ^ bits_) & FRS)
        k = k & FRS ? FRS : k;
      else if ((k ^ bits_) & VRS)
        k = k & VRS ? VRS : k;
      // Both bits survive to this point only when bits_ already held both, since then neither
      // counts as changed.
      if (k == (FRS | VRS)) k = 0;
    } else if (currentMode() != kZernike && currentMode() != kCylinder) {
      // Normal keys are cumulative: switching a type on switches on the ones before it, switching
      // one off switches off the ones after it.
      k &= kNormalBits;
      if (const int32_t diff = (k ^ bits_) & kNormalBits) {
        // d ends as the highest changed bit, and that bit alone decides. From 0x1, a request for
        // 0x5 becomes 0x7; from 0xF, a request for 0xD becomes 0x1.
        int32_t d = 0x8;
        while (!(diff & d)) d >>= 1;
        k = k & d ? k | (d - 1) : k & ~(kNormalBits & ~(d - 1) & ~d);
      }
    }
  }
  if (!dataValid()) revertBits_ = k;
  bits_ = k;
  setValid(1);
  changed();
  return this;
}

SurfPC* SurfPC::enabledModes(int32_t bits) {
  // A byte of 0x11 given 0x70 becomes 0x71; the low half of the argument is ignored.
  mode_ = (mode_ & 0x0F) | (bits & 0xF0);
  // The whole byte is copied, so a later revert keeps the new enabled modes and returns to the
  // mode current at this call.
  revertMode_ = mode_;
  return this;
}

SurfPC* SurfPC::currentMode(int32_t mode) {
  if (dataValid() && mode == currentMode()) return this;
  mode_ = (mode_ & 0xF0) | (mode & 0x0F);
  // The modes have different tables (PWR, for one, is absent from the cylinder table), so the old
  // set is not carried over.
  bits_ = 0;
  // The first value set is the revert point.
  if (!dataValid()) {
    revertMode_ = mode_;
    revertBits_ = 0;
  }
  // A cell whose mode is set first is valid with an empty set from here on, so a later
  // selectionKey no longer sets the revert point.
  setValid(1);
  changed();
  return this;
}

int32_t SurfPC::maxValueDescrLen() const {
  static const int32_t n = [] {
    // Starts at -1 because the last word needs no blank after it: six names of three letters give
    // 23.
    int32_t len = -1;
    for (const SurfType& t : surfInfoTab(kZernike)) len += static_cast<int32_t>(std::string(t.name).size()) + 1;
    return len;
  }();
  return n;
}

const rt::Class* SurfPC::configClass() { return rt::class_named(readOnly() ? "SurfVwCfg" : "SurfCtlCfg"); }

ParamCell* SurfPC::revert() {
  if (!dataValid() || dataInvalidWhenFiledIn()) return this;
  // Mode and bits go back together with a single report; going through currentMode would clear the
  // bits on the way.
  if (mode_ == revertMode_ && bits_ == revertBits_) return this;
  mode_ = revertMode_;
  bits_ = revertBits_;
  changed();
  return this;
}

rt::CharString* SurfPC::valueDescr() {
  if (!dataValid()) return rt::CharString::sprintf("?");
  if (bits_ == 0) return rt::CharString::sprintf("None");
  std::string text;
  // Goes through the full list, not the table of the current mode, so bits from outside the mode
  // are shown too. 0x7 reads "PST TLT PWR".
  for (const SurfType& t : surfTypes())
    if (bits_ & t.bit) text += (text.empty() ? "" : " ") + std::string(t.name);
  return rt::CharString::sprintf("%s", text.c_str());
}

// bits must not be 0, or the search for the highest bit would not end; valueDescr asks only with a
// non-zero key.
bool SurfPC::modeTakes(int32_t mode, int32_t bits) const {
  if (!(enabledModes() & enable_bit(mode))) return false;
  int32_t table = 0;
  for (const SurfType& t : surfInfoTab(mode)) table |= t.bit;
  if (bits & ~table) return false;
  if (mode != kNormal) return true;
  int32_t high = 0x8;
  while (!(bits & high)) high >>= 1;
  // Each type below the highest must be present: 0x7 passes, 0x6 fails for want of PST.
  return (bits & (high - 1)) == high - 1;
}

rt::CharString* SurfPC::valueDescr(const char* text) {
  std::string upper = text ? text : "";
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::istringstream words(upper);
  std::string word;
  int32_t key = 0;
  if (words >> word) {
    if (std::isdigit(static_cast<unsigned char>(word[0]))) {
      // Base 0 accepts 7, 0x7 and octal 07 alike; words after the number are not read.
      key = static_cast<int32_t>(std::strtoul(word.c_str(), nullptr, 0));
    } else if (word != "NONE") {
      do {
        const auto& all = surfTypes();
        auto it = std::find_if(all.begin(), all.end(), [&](const SurfType& t) { return word == t.name; });
        if (it == all.end()) return rt::CharString::sprintf(" Unrecognized surface type '%s'. ", word.c_str());
        key |= it->bit;
      } while (words >> word);
    }
  }
  int32_t mode = currentMode();
  if (key != 0) {
    int32_t m = mode >= kNormal && mode <= kSphere ? mode : kNormal;
    // The current mode is tried first and so kept when it fits, then the others in turn, four in
    // all. With only the normal mode enabled, "PWX" finds no taker and is refused.
    for (int tries = 1; !modeTakes(m, key); ++tries) {
      if (tries == 4) return rt::CharString::sprintf(" Invalid combination of surface types. ");
      m = next_mode(m);
    }
    mode = m;
  }
  if (dataValid() && mode == currentMode() && key == bits_) return nullptr;
  if (!dataValid()) revertBits_ = key;
  // Written directly, since currentMode would clear the bits and report a change of its own.
  mode_ = (mode_ & 0xF0) | mode;
  bits_ = key;
  setValid(1);
  changed();
  return nullptr;
}

ParamCell* SurfPC::copyContentsFrom(ParamCell* other) {
  if (!other || !other->isKindOf(staticClass())) return this;
  auto* o = static_cast<SurfPC*>(other);
  if (o->dataValid()) {
    bits_ = revertBits_ = o->bits_;
    setValid(1);
  }
  if (o->currentMode() != 0) {
    // Only the current mode is taken over; this cell keeps its own enabled modes.
    mode_ = (mode_ & 0xF0) | o->currentMode();
    revertMode_ = (revertMode_ & 0xF0) | o->currentMode();
  }
  return this;
}

rt::Object* SurfPC::fileOutFor(rt::AsciiFiler* filer) {
  if (dataValid()) {
    revertBits_ = bits_;
    revertMode_ = mode_;
  }
  return ParamCell::fileOutFor(filer);
}

rt::Object* SurfPC::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object* answer = ParamCell::awakeFrom(filer);
  auto clamp = [](int32_t& control) {
    control &= 0xFF;
    // A low half of 0 becomes kNormal and one beyond kSphere becomes kSphere, while the enabled
    // modes in the high half stay as read.
    control = (control & 0xF0) | std::clamp(control & 0x0F, int32_t(kNormal), int32_t(kSphere));
  };
  clamp(mode_);
  clamp(revertMode_);
  return answer;
}
