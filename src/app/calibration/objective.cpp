/*
 * Stores and compares the two kinds of objective record, one with a single calibration and one
 * with a table of zoom slots. Text setters go through set_text, so each record owns its two
 * strings until terminate releases them. In the slot table slotOf turns a zoom into an index,
 * which calMag_, imgZoomMag_ and refCoords_ share. A zoom must be claimed through
 * setImgZoomMagResetCalResetTrc before calMag2 or the copying refCoords2 can store anything for
 * it. For a record read from an archive, checkArchived tests the fields and sysAwake restores the
 * unset marker.
 */
#include "app/calibration/objective.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/hooks.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"

namespace app {

TS_CLASS(Objective, rt::Object, "#SSi@@fff[6f]", rt::Archivable::yes,
         TS_FIELDS(dispPos_, label_, na_, obliquity_, nomMag_, calMag_, refCoords_),
         TS_OP("dispPos", dispPos), TS_OP("dispPos:", dispPos), TS_OP("labelSTR", labelSTR),
         TS_OP("labelSTR:", labelSTR), TS_OP("naSTR", naSTR), TS_OP("naSTR:", naSTR),
         TS_OP("obliquity", obliquity), TS_OP("obliquity:", obliquity), TS_OP("nomMag", nomMag),
         TS_OP("nomMag:", nomMag), TS_OP("calMag", calMag), TS_OP("calMag:", calMag),
         TS_OP("resetRefCoords", resetRefCoords), TS_OP("zoomRequired", zoomRequired),
         TS_OP("refCoords", refCoordsPtr), TS_OP("copyContentsFrom:", copyContentsFrom), TS_OP("hash", hash),
         TS_OP("isEqual:", isEqual));

// The 15, 15 and 90 in the descriptor match calMag_, imgZoomMag_ and refCoords_ (15 slots of 6
// coordinates), so a change of kZoomSlots or kRefCoordCount has to be made here too.
TS_CLASS(Objective2, rt::Object, "#SSii@@ff[15f][15f][90f]", rt::Archivable::yes,
         TS_FIELDS(dispPos_, curZoomIndex_, label_, na_, obliquity_, nomMag_, calMag_, imgZoomMag_, refCoords_),
         TS_OP("dispPos", dispPos), TS_OP("dispPos:", dispPos), TS_OP("labelSTR", labelSTR),
         TS_OP("labelSTR:", labelSTR), TS_OP("naSTR", naSTR), TS_OP("naSTR:", naSTR),
         TS_OP("obliquity", obliquity), TS_OP("obliquity:", obliquity), TS_OP("nomMag", nomMag),
         TS_OP("nomMag:", nomMag), TS_OP("calMag", calMag), TS_OP("calMag:", calMag),
         TS_OP("zoomRequired", zoomRequired), TS_OP("userCal", userCal), TS_OP("userCalAtZoom:", userCalAtZoom),
         TS_OP("calMag2:", calMag2), TS_OP("calMag2::", calMag2), TS_OP("setCurImgZoomMag:", setCurImgZoomMag),
         TS_OP("setImgZoomMag:resetCal:resetTrc:", setImgZoomMagResetCalResetTrc),
         TS_OP("getImgZoomMag:", getImgZoomMag), TS_OP("getCurImgZoomMag", getCurImgZoomMag),
         TS_OP("resetImgZoomMag", resetImgZoomMag), TS_OP("clrRefCoords2:", clrRefCoords2),
         TS_OP("resetAllRefCoords", resetAllRefCoords), TS_OP("clrCalMag2:", clrCalMag2),
         TS_OP("resetCalMag", resetCalMag), TS_OP("resetAll", resetAll),
         TS_OP("copyContentsFrom:", copyContentsFrom), TS_OP("hash", hash), TS_OP("isEqual:", isEqual));

namespace {

rt::CharString* new_text() { return rt::CharString::str(rt::CharString::staticClass(), ""); }

const char* text_of(const rt::CharString* s) { return s ? s->str() : ""; }

// Creates the string on first use, which matters after the archive constructor, where both
// pointers start null. A null text is stored as an empty one.
void set_text(rt::CharString*& s, const char* text) {
  if (!s) s = new_text();
  s->assignSTR(text ? text : "");
}

void release(rt::CharString*& s) {
  if (s) s->free();
  s = nullptr;
}

void fill_not_set(float* c, int n) {
  for (int i = 0; i < n; ++i) c[i] = kCoordNotSet;
}

// Two records describe the same objective: name, aperture, nominal magnification and obliquity.
bool same_objective(const char* l1, const char* n1, float m1, float o1, const char* l2, const char* n2, float m2,
                    float o2) {
  // The numbers are compared exactly and the aperture as text, so "0.5" and "0.50" are different
  // objectives even though they hash alike.
  return std::strcmp(l1, l2) == 0 && std::strcmp(n1, n2) == 0 && m1 == m2 && o1 == o2;
}

// The archive writes the unset marker FLT_MAX as its shortest text, which reads back a hair above
// the largest float and so as an infinity; an infinite coordinate or zoom can only be that marker.
void unset_from_infinity(float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (std::isinf(v[i]) && v[i] > 0) v[i] = kCoordNotSet;
}

// A record read from a file whose texts are missing would answer no name; both texts are part of
// the record's identity.
const char* check_texts(const rt::CharString* label, const rt::CharString* na) {
  return label && na ? nullptr : "an objective without its name or aperture text";
}

}  // namespace

uint32_t objective_hash(const char* label, const char* na, float nomMag, float obliquity) {
  uint32_t h = 0;
  // Bytes are taken as unsigned so that characters above 127 hash the same whether or not char is
  // signed. For "10X" the steps give 49, then 49 * 31 + 48 = 1567, then 1567 * 31 + 88 = 48665.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(label); *p; ++p) h = h * 31u + *p;
  const float n = static_cast<float>(std::atof(na));
  // With aperture 0.5, magnification 10 and obliquity 1 this is 100^1.5 * 10 + 0.5 = 10000.5; its
  // integer part 10000 takes the text hash of "10X" from 48665 to 58665.
  const double v = std::pow(100.0, 2.0 - n) * static_cast<double>(nomMag) * static_cast<double>(obliquity) + 0.5;
  // The sum is a 32-bit integer: the integer part wraps like the C conversion of a representable
  // value, and anything outside the 32-bit range contributes nothing rather than being undefined.
  const int32_t part = std::isfinite(v) && std::fabs(v) < 2147483647.0 ? static_cast<int32_t>(v) : 0;
  return h + static_cast<uint32_t>(part);
}

// ---- Objective

Objective::Objective() : label_(new_text()), na_(new_text()) { resetRefCoords(); }

Objective* Objective::dispPos(int32_t p) {
  dispPos_ = p;
  return this;
}
const char* Objective::labelSTR() const { return text_of(label_); }
Objective* Objective::labelSTR(const char* text) {
  set_text(label_, text);
  return this;
}
const char* Objective::naSTR() const { return text_of(na_); }
Objective* Objective::naSTR(const char* text) {
  set_text(na_, text);
  return this;
}
Objective* Objective::obliquity(float f) {
  obliquity_ = f;
  return this;
}
Objective* Objective::nomMag(float m) {
  nomMag_ = m;
  return this;
}
Objective* Objective::calMag(float m) {
  calMag_ = m;
  return this;
}
// The source must hold six floats and must not be this record's own array, since memcpy does not
// allow overlap.
Objective* Objective::refCoords(const float* six) {
  std::memcpy(refCoords_, six, sizeof refCoords_);
  return this;
}
Objective* Objective::resetRefCoords() {
  fill_not_set(refCoords_, kRefCoordCount);
  return this;
}

Objective* Objective::copyContentsFrom(rt::Object* other) {
  if (!other || !other->isMemberOf(staticClass())) {
    tb_printf("anObj is not member of class Objective\n");
    return nullptr;
  }
  if (other == this) return this;
  auto* r = static_cast<Objective*>(other);
  dispPos_ = r->dispPos_;
  // The texts are copied by content into this record's own strings; with shared pointers both
  // records would free the same string in terminate.
  labelSTR(r->labelSTR());
  naSTR(r->naSTR());
  obliquity_ = r->obliquity_;
  nomMag_ = r->nomMag_;
  calMag_ = r->calMag_;
  refCoords(r->refCoords_);
  return this;
}

// Uses the same four fields as isEqual, so equal records hash alike, as a hashed set needs.
uint32_t Objective::hash() const { return objective_hash(labelSTR(), naSTR(), nomMag_, obliquity_); }

bool Objective::isEqual(rt::Object* other) {
  if (!other || !other->is<Objective>()) return false;
  auto* r = static_cast<Objective*>(other);
  return same_objective(labelSTR(), naSTR(), nomMag_, obliquity_, r->labelSTR(), r->naSTR(), r->nomMag_,
                        r->obliquity_);
}

void Objective::terminate() {
  release(label_);
  release(na_);
  rt::Object::terminate();
}

// The archive constructor leaves both pointers null, so a text the file did not supply is still
// null here.
const char* Objective::checkArchived() { return check_texts(label_, na_); }

void Objective::sysAwake() { unset_from_infinity(refCoords_, kRefCoordCount); }

// ---- Objective2

Objective2::Objective2() : label_(new_text()), na_(new_text()) {
  resetAllRefCoords();
  // Until this runs imgZoomMag_ holds zeros, which slotOf would take for 15 slots owned by zoom 0,
  // with none free.
  resetImgZoomMag();
  resetCalMag();
}

Objective2* Objective2::dispPos(int32_t p) {
  dispPos_ = p;
  return this;
}
const char* Objective2::labelSTR() const { return text_of(label_); }
Objective2* Objective2::labelSTR(const char* text) {
  set_text(label_, text);
  return this;
}
const char* Objective2::naSTR() const { return text_of(na_); }
Objective2* Objective2::naSTR(const char* text) {
  set_text(na_, text);
  return this;
}
Objective2* Objective2::obliquity(float f) {
  obliquity_ = f;
  return this;
}
Objective2* Objective2::nomMag(float m) {
  nomMag_ = m;
  return this;
}
Objective2* Objective2::calMag(float m) {
  // Writes slot 0 whatever curZoomIndex_ is; calMag2 reaches the other slots.
  calMag_[0] = m;
  return this;
}
Objective2* Objective2::refCoords(const float* six) {
  std::memcpy(slotCoords(0), six, sizeof(float) * kRefCoordCount);
  return this;
}

// The match is exact, so a zoom has to be given as the same float it was claimed with. Passing
// kCoordNotSet finds the first free slot, which is how freeSlot works.
int Objective2::slotOf(float z) const {
  for (int i = 0; i < kZoomSlots; ++i)
    if (imgZoomMag_[i] == z) return i;
  return -1;
}

bool Objective2::userCalAtZoom(float z) const {
  for (int i = 0; i < kZoomSlots; ++i)
    if (imgZoomMag_[i] == z && calMag_[i] != 0) return true;
  return false;
}

// Answers 0 for a zoom without a slot, the same value as for a slot not yet calibrated.
float Objective2::calMag2(float z) const {
  const int i = slotOf(z);
  return i < 0 ? 0 : calMag_[i];
}

Objective2* Objective2::calMag2(float z, float m) {
  const int i = slotOf(z);
  if (i >= 0) calMag_[i] = m;
  return this;
}

// The pointer leads into the live array. Falling back on a free slot does not claim it: its zoom
// stays unset, and a later claim fills the six coordinates with kCoordNotSet again.
float* Objective2::refCoords2(float z) {
  int i = slotOf(z);
  if (i < 0) i = freeSlot();
  return slotCoords(i < 0 ? 0 : i);
}

Objective2* Objective2::refCoords2(float z, const float* six) {
  const int i = slotOf(z);
  if (i >= 0) std::memcpy(slotCoords(i), six, sizeof(float) * kRefCoordCount);
  return this;
}

// Makes z the current zoom, claiming a slot if it has none. The flags matter only for a zoom that
// already has a slot; a new one starts cleared either way. With 1.0 and 2.0 in slots 0 and 1, z =
// 0.5 takes slot 2 and curZoomIndex_ becomes 2.
Objective2* Objective2::setImgZoomMagResetCalResetTrc(float z, bool resetCal, bool resetTrc) {
  int i = slotOf(z);
  if (i >= 0) {
    curZoomIndex_ = i;
    if (resetCal) calMag_[i] = 0;
    if (resetTrc) fill_not_set(slotCoords(i), kRefCoordCount);
    return this;
  }
  i = freeSlot();
  // All slots are taken: nothing changes, and the current zoom stays what it was.
  if (i < 0) return this;
  fill_not_set(slotCoords(i), kRefCoordCount);
  imgZoomMag_[i] = z;
  curZoomIndex_ = i;
  calMag_[i] = 0;
  return this;
}

float Objective2::getImgZoomMag(int i) const { return i >= 0 && i < kZoomSlots ? imgZoomMag_[i] : kCoordNotSet; }

Objective2* Objective2::setCurImgZoomMag(float z) {
  const int i = slotOf(z);
  if (i >= 0)
    curZoomIndex_ = i;
  else
    setImgZoomMagResetCalResetTrc(z, false, false);
  return this;
}

// Leaves calMag_ alone; a calibration remaining in a freed slot is zeroed by resetCalMag or when
// the slot is claimed again.
Objective2* Objective2::resetImgZoomMag() {
  for (int i = 0; i < kZoomSlots; ++i) {
    imgZoomMag_[i] = kCoordNotSet;
    clrRefCoords2(i);
  }
  return this;
}

// Goes back to slot 0 as the current one, even when i is out of range and no coordinates are
// cleared.
Objective2* Objective2::clrRefCoords2(int i) {
  if (i >= 0 && i < kZoomSlots) fill_not_set(slotCoords(i), kRefCoordCount);
  curZoomIndex_ = 0;
  return this;
}

Objective2* Objective2::resetAllRefCoords() {
  fill_not_set(refCoords_, kZoomSlots * kRefCoordCount);
  return this;
}

Objective2* Objective2::clrCalMag2(int i) {
  if (i >= 0 && i < kZoomSlots) calMag_[i] = 0;
  return this;
}

Objective2* Objective2::resetCalMag() {
  for (int i = 0; i < kZoomSlots; ++i) clrCalMag2(i);
  curZoomIndex_ = 0;
  return this;
}

// The four identity fields stay, so the record's hash and equality do not change.
Objective2* Objective2::resetAll() {
  resetImgZoomMag();
  resetAllRefCoords();
  resetCalMag();
  return this;
}

Objective2* Objective2::copyContentsFrom(rt::Object* other) {
  if (!other || !other->isMemberOf(staticClass())) {
    tb_printf("anObj is not member of class Objective2\n");
    return nullptr;
  }
  if (other == this) return this;
  auto* r = static_cast<Objective2*>(other);
  dispPos_ = r->dispPos_;
  labelSTR(r->labelSTR());
  naSTR(r->naSTR());
  obliquity_ = r->obliquity_;
  nomMag_ = r->nomMag_;
  for (int i = 0; i < kZoomSlots; ++i) {
    // Contents are fetched by zoom, not by index. A zoom claimed through the setter occurs once,
    // so the lookup leads back to slot i; for free slots it finds the first free one, so with
    // slots 0 and 1 taken, slots 2 to 14 receive slot 2's values.
    const float z = r->getImgZoomMag(i);
    imgZoomMag_[i] = z;
    std::memcpy(slotCoords(i), r->refCoords2(z), sizeof(float) * kRefCoordCount);
    calMag_[i] = r->calMag2(z);
  }
  return this;
}

uint32_t Objective2::hash() const { return objective_hash(labelSTR(), naSTR(), nomMag_, obliquity_); }

bool Objective2::isEqual(rt::Object* other) {
  if (!other || !other->is<Objective2>()) return false;
  auto* r = static_cast<Objective2*>(other);
  return same_objective(labelSTR(), naSTR(), nomMag_, obliquity_, r->labelSTR(), r->naSTR(), r->nomMag_,
                        r->obliquity_);
}

void Objective2::terminate() {
  release(label_);
  release(na_);
  rt::Object::terminate();
}

const char* Objective2::checkArchived() {
  // userCal and getCurImgZoomMag index the arrays with curZoomIndex_ unchecked, so a value outside
  // 0 to 14 must be refused here.
  if (curZoomIndex_ < 0 || curZoomIndex_ >= kZoomSlots) return "an objective's current zoom outside its slots";
  return check_texts(label_, na_);
}

// Free slots must hold exactly kCoordNotSet, since freeSlot compares with == and would not find an
// infinity. calMag_ needs no such step because it marks uncalibrated with 0.
void Objective2::sysAwake() {
  unset_from_infinity(imgZoomMag_, kZoomSlots);
  unset_from_infinity(refCoords_, kZoomSlots * kRefCoordCount);
}

}  // namespace app
