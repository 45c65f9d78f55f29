// The numeric parameter cell: one number that the user, a settings file or a script sets, kept as
// a double in its internal unit (infinity: no value) within a range, with the converter of its
// quantity, the width and decimal places proposed to its number item, and whether its item may
// set no value. It reads a value typed with a unit ("12.5 um") and writes "%g %s".
//
// The converter is the application's and is never archived: while the cell is written, and after
// it left its tree, the converter field holds a text with the converter's class name instead, and
// whoever reads the archive binds the cell to a live converter again (bindConverterFrom).
#pragma once
#include <cstdint>
#include <string>

#include "model/cells/param_cell.h"
#include "units/no_value.h"

class NumPC : public ParamCell {
  TS_OBJECT(NumPC)
 public:
  NumPC() = default;
  explicit NumPC(rt::ArchiveInit a) : ParamCell(a) {}
  NumPC(const NumPC&) = default;

  // Class "internalUnits:unitsConverter:": a new cell on that unit and converter, enabled.
  static NumPC* internalUnitsUnitsConverterNew(const rt::Class* cls, int32_t units, rt::Object* converter);

  // ---- value and range
  // Ignored when outside [minimum, maximum] (no value always passes); the same value while valid
  // does nothing; otherwise stored (the first after invalid also as the revert value), the cell
  // becomes valid and tells "changed".
  NumPC* number(double v);
  double number() const { return number_; }
  double* numberPtr() { return &number_; }
  double revertNumber() const { return revertNumber_; }
  NumPC* numberInUnits(double v, int32_t units);
  double numberInUnits(int32_t units);
  double convertToInternalFromUnits(double v, int32_t units);
  double convertFromInternalToUnits(double v, int32_t units);
  // A new bound is stored and told as "minNumber:" / "maxNumber:"; the number is not checked.
  NumPC* minNumber(double v);
  NumPC* maxNumber(double v);
  double minNumber() const { return minNumber_; }
  double maxNumber() const { return maxNumber_; }

  // ---- units and item support
  NumPC* internalUnitsUnitsConverter(int32_t units, rt::Object* converter);
  int32_t internalUnits() const { return internalUnits_; }
  // The live converter, nil while the field holds only its class name.
  rt::Object* unitsConverter() const;
  // The class name a written or disconnected cell keeps in place of its converter ("" for none).
  const char* converterClassName() const;
  // Binds a cell read from an archive to the live converter of that class name among the candidates
  // (each an UnCvtr, nil entries skipped). Answers "" when bound or when there is nothing to bind,
  // else the load error of the cell: a class the unit table does not know, or no live converter.
  std::string bindConverterFrom(rt::Object* const* candidates, int count);
  NumPC* hugeAllowed(int32_t flag);
  int32_t hugeAllowed() const { return hugeAllowed_; }
  int32_t isEnabled() const { return enabled_; }
  NumPC* enable();
  NumPC* disable();
  NumPC* defaultWidth(int32_t w);
  NumPC* defaultPrec(int32_t p);
  int32_t defaultWidth() const { return defaultWidth_; }
  int32_t defaultPrec() const { return defaultPrec_; }
  // A parameter has no limits, no user limits and no adjustment.
  rt::Object* limitsMgr() const { return nullptr; }
  int32_t userLimits() const { return 0; }
  int32_t isAdjusted() const { return 0; }
  const rt::Class* configClass() override;

  // ---- text: "%g %s" or "?"; a typed value with its unit, nil when taken, else the message.
  rt::CharString* valueDescr() override;
  rt::CharString* valueDescr(const char* text) override;

  // ---- tree, archive and lifetime
  using ParamCell::parent;
  ParamCell* parent(rt::Object* p) override;
  ParamCell* revert() override;
  ParamCell* copyContentsFrom(ParamCell* other) override;
  ParamCell* disconnectFromTree() override;
  rt::Object* copy() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  void fileComplete(rt::AsciiFiler* filer) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void disownLinks() override;
  void terminate() override;
  // A cell read with a converter object is refused: nothing in the file would own it. The class
  // name that stands in its place is what the saver writes.
  const char* checkArchived() override;

 private:
  // The message for a typed text, or "" with *value set.
  std::string parse(const char* text, double* value);
  void dropConverterField();

  int32_t internalUnits_ = 0;
  rt::Object* converter_ = nullptr;  // an UnCvtr, or the text of its class name
  double number_ = 0.0;
  double revertNumber_ = 0.0;
  int32_t reserved1_ = 0;
  double maxNumber_ = kNoValue;
  double minNumber_ = -kNoValue;
  int32_t defaultWidth_ = 10;
  int32_t defaultPrec_ = 2;
  int32_t hugeAllowed_ = 0;
  int32_t enabled_ = 1;
  int32_t reserved2_ = 0;
  int32_t reserved3_ = 0;
  // Run-time only: the class-name text written in place of the converter, freed when the file is
  // complete (the filer writes it after this record).
  rt::Object* writtenName_ = nullptr;
};
