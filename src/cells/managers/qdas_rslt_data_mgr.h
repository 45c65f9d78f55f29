// The two values the statistical export needs for a numeric result besides the measured one: the
// standard (nominal) value and the resolution, each with a valid flag, in the result's export unit.
// Settings files and scripts read and write them as "[standard,resolution] unit".
#pragma once
#include <cstdint>

#include "runtime/char_string.h"
#include "runtime/object.h"

class QDasRsltDataMgr : public rt::Object {
  TS_OBJECT(QDasRsltDataMgr)
 public:
  QDasRsltDataMgr() = default;
  explicit QDasRsltDataMgr(rt::ArchiveInit) {}
  bool sharable() const override { return true; }

  static QDasRsltDataMgr* internalUnitsUnitsConverterNew(const rt::Class* cls, int32_t unit, rt::Object* converter);
  QDasRsltDataMgr* internalUnitsUnitsConverter(int32_t unit, rt::Object* converter);
  int32_t internalUnits() const { return unit_; }
  double convertFromInternalToUnits(double v, int32_t unit);
  double convertToInternalFromUnits(double v, int32_t unit);

  QDasRsltDataMgr* standardValue(double v);
  QDasRsltDataMgr* standardValueInUnits(double v, int32_t unit);
  double standardValue() const { return standard_; }
  double standardValueInUnits(int32_t unit) { return convertFromInternalToUnits(standard_, unit); }
  QDasRsltDataMgr* standardValueValid(int32_t flag);
  int32_t standardValueValid() const { return standardValid_; }
  QDasRsltDataMgr* resolution(double v);
  QDasRsltDataMgr* resolutionInUnits(double v, int32_t unit);
  double resolution() const { return resolution_; }
  double resolutionInUnits(int32_t unit) { return convertFromInternalToUnits(resolution_, unit); }
  QDasRsltDataMgr* resolutionValid(int32_t flag);
  int32_t resolutionValid() const { return resolutionValid_; }

  QDasRsltDataMgr* copyContentsFrom(rt::Object* other);
  QDasRsltDataMgr* revert() { return this; }
  rt::CharString* valueDescr();
  rt::CharString* valueDescr(const char* text);
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  void disownLinks() override;

 private:
  static QDasRsltDataMgr* setValue(QDasRsltDataMgr* m, double* slot, int32_t* flag, double v);
  int32_t unit_ = 0;
  rt::Object* converter_ = nullptr;
  double standard_ = 0;
  int32_t standardValid_ = 0;
  double reservedD1_ = 0;
  int32_t reservedI1_ = 0;
  double resolution_ = 0;
  int32_t resolutionValid_ = 0;
  double reservedD2_ = 0;
  int32_t reservedI2_ = 0;
};
