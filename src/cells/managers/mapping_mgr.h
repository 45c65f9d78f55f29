// Managers a numeric result passes its value through before it is shown: a linear mapping
// (value x scale + offset) and a normalisation of a source interval onto a destination interval.
// Values are doubles; infinity means none. Settings files and scripts read and write the linear
// mapping as "[scale,offset] unit", "*" standing for none.
#pragma once
#include <cstdint>

#include "runtime/char_string.h"
#include "runtime/object.h"

class UnCvtr;

class MappingMgr : public rt::Object {
  TS_OBJECT(MappingMgr)
 public:
  MappingMgr() = default;
  explicit MappingMgr(rt::ArchiveInit) {}
  bool sharable() const override { return true; }

  static MappingMgr* internalUnitsUnitsConverterNew(const rt::Class* cls, int32_t unit, rt::Object* converter);
  // A unit without a converter, or a converter without a unit, is a programming error (fatal).
  MappingMgr* internalUnitsUnitsConverter(int32_t unit, rt::Object* converter);
  int32_t internalUnits() const { return unit_; }
  virtual MappingMgr* enable() { return this; }
  MappingMgr* disable();
  int32_t isActive() const { return active_; }
  int32_t isAdjustable() const { return adjustable_; }
  MappingMgr* isAdjustable(int32_t flag);
  virtual MappingMgr* copyContentsFrom(MappingMgr* other);
  void disownLinks() override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;

 protected:
  // x from the unit into the internal unit (none stays none; no converter: unchanged), and back.
  double toInternal(double x, int32_t unit);
  double fromInternal(double x, int32_t unit);
  // A fatal programming error unless the condition holds.
  bool require(bool ok, rt::Sel op, const char* text);
  UnCvtr* converter_ = nullptr;
  int32_t unit_ = 0;
  int32_t active_ = 0;
  int32_t adjustable_ = 1;
};

class ScalarLinMapMgr : public MappingMgr {
  TS_OBJECT(ScalarLinMapMgr)
 public:
  ScalarLinMapMgr();
  explicit ScalarLinMapMgr(rt::ArchiveInit a) : MappingMgr(a) {}
  ScalarLinMapMgr* enable() override;
  ScalarLinMapMgr* dblScale(double x);
  ScalarLinMapMgr* dblOffset(double x);
  ScalarLinMapMgr* dblOffsetInUnits(double x, int32_t unit);
  double dblScale() const { return scale_; }
  double dblOffset() const { return offset_; }
  double dblOffsetInUnits(int32_t unit);
  double dblMap(double x);
  double dblMapInputUnits(double x, int32_t unit);
  ScalarLinMapMgr* copyContentsFrom(MappingMgr* other) override;
  rt::CharString* valueDescr();
  // nil on success, else a new text with the message; the manager is unchanged on failure.
  rt::CharString* valueDescr(const char* text);

 private:
  double scale_;
  double offset_;
};

class ScalarNormalMgr : public MappingMgr {
  TS_OBJECT(ScalarNormalMgr)
 public:
  ScalarNormalMgr();
  explicit ScalarNormalMgr(rt::ArchiveInit a) : MappingMgr(a) {}
  ScalarNormalMgr* enable() override;
  ScalarNormalMgr* dblSrcMin(double x);
  ScalarNormalMgr* dblSrcMax(double x);
  ScalarNormalMgr* dblDstMin(double x);
  ScalarNormalMgr* dblDstMax(double x);
  ScalarNormalMgr* dblSrcMinInUnits(double x, int32_t unit);
  ScalarNormalMgr* dblSrcMaxInUnits(double x, int32_t unit);
  double dblSrcMin() const { return srcMin_; }
  double dblSrcMax() const { return srcMax_; }
  double dblDstMin() const { return dstMin_; }
  double dblDstMax() const { return dstMax_; }
  double dblSrcMinInUnits(int32_t unit) { return fromInternal(srcMin_, unit); }
  double dblSrcMaxInUnits(int32_t unit) { return fromInternal(srcMax_, unit); }
  // An empty source interval maps to none: there is no scale to apply.
  double dblNormalize(double x);
  double dblNormalizeInputUnits(double x, int32_t unit);
  ScalarNormalMgr* copyContentsFrom(MappingMgr* other) override;

 private:
  ScalarNormalMgr* set(double* slot, double x);
  double srcMin_, srcMax_, dstMin_, dstMax_;
};
