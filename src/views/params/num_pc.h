// The numeric parameter cell, as far as the map cells need it yet: a double in internal units
// (infinity: no value) with bounds, display width and precision. The number items that parse and
// show it with units come with the item layer.
#pragma once
#include <cstdint>

#include "model/cells/param_cell.h"
#include "results/units/no_value.h"

class NumPC : public ParamCell {
  TS_OBJECT(NumPC)
 public:
  NumPC() = default;
  explicit NumPC(rt::ArchiveInit a) : ParamCell(a) {}
  NumPC(const NumPC&) = default;

  static NumPC* internalUnitsUnitsConverterNew(const rt::Class* cls, int32_t units, rt::Object* converter);
  // Sets the value: one outside [minimum, maximum] is ignored unless it is the no value; the same
  // value while valid does nothing; otherwise the cell becomes valid and tells "changed".
  NumPC* number(double v);
  double number() const { return value_; }
  NumPC* minNumber(double v);
  NumPC* maxNumber(double v);
  double minNumber() const { return min_; }
  double maxNumber() const { return max_; }
  NumPC* defaultWidth(int32_t w);
  NumPC* defaultPrec(int32_t p);
  int32_t defaultWidth() const { return width_; }
  int32_t defaultPrec() const { return prec_; }
  int32_t internalUnits() const { return units_; }
  rt::Object* unitsConverter() const { return converter_; }
  NumPC* internalUnitsUnitsConverter(int32_t units, rt::Object* converter);
  // Whether "?" (no value) may be entered.
  NumPC* hugeAllowed(int32_t flag);
  int32_t hugeAllowed() const { return hugeAllowed_; }

  rt::CharString* valueDescr() override;
  rt::CharString* valueDescr(const char* text) override;
  ParamCell* copyContentsFrom(ParamCell* other) override;
  // The converter belongs to the application and is not saved with the cell; a cell read with
  // one is refused, since nothing in the file would own it.
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  const char* checkArchived() override;

 private:
  double value_ = kNoValue;
  double min_ = -kNoValue;
  double max_ = kNoValue;
  int32_t width_ = 10;
  int32_t prec_ = 2;
  int32_t units_ = 0;
  rt::Object* converter_ = nullptr;
  int32_t hugeAllowed_ = 0;
};
