// Unit converters: one object per quantity, shared by the cells of an application. A converter
// tells its dependents "changed" when its scale changes (one of the cells it reads changed) and
// "free" when it goes. The plain converters (length, angle, inverse angle, spatial frequency,
// power density, volume, frequency, voltage) convert by the unit factors alone; the others read
// the cells they were made with (lateral_cvtrs.h, height_cvtrs.h).
#pragma once
#include <cstdint>
#include <string>

#include "runtime/object.h"
#include "runtime/owners.h"

class UnCvtr : public rt::Object {
  TS_OBJECT(UnCvtr)
 public:
  bool sharable() const override { return true; }

  // "isValidUnit:": whether the code belongs to the converter's quantity. None in the base.
  virtual bool isValidUnit(int32_t code) const;
  // "canConvertFrom:to:": both codes are the converter's.
  bool canConvertFromTo(int32_t from, int32_t to) const { return isValidUnit(from) && isValidUnit(to); }
  // "convert:from:to:": the value in the other unit; no value when a code is not the converter's or
  // the conversion needs an input that is unknown. The base converts nothing.
  virtual double convertFromTo(double value, int32_t from, int32_t to);
  // "convertPrec:from:to:": the decimal places that keep 0.5 * 10^-places of the first unit in the
  // second: -floor(log10(converted)) - 1 (negative for tens, hundreds, ...). The places unchanged
  // when the conversion is not possible.
  int32_t convertPrecFromTo(int32_t places, int32_t from, int32_t to);
  // "convFactorFrom:to:": the factor of a linear conversion; no value when it is not a plain factor.
  virtual double convFactorFromTo(int32_t from, int32_t to);
  // "allConversionsOk": every pair of the converter's units converts without further context.
  virtual bool allConversionsOk() { return true; }

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void terminate() override;

 protected:
  // Equal codes: the value; a no-value input stays no value; otherwise both codes must be valid
  // and the value scales by the unit factors.
  double convertByFactors(double value, int32_t from, int32_t to) const;
  // The cells and contexts the converter reads; it is their dependent. Their owners are the
  // application's: a converter read from a file or copied takes no share of them.
  using Input = rt::Watch<rt::Object>;
  virtual int inputCount() const { return 0; }
  virtual Input* input(int) { return nullptr; }
  void watch(Input* slot, rt::Object* o);
  // The number a cell answers by name ("number"), no value without one.
  static double numberOf(rt::Object* cell);
};

#define TS_FACTOR_CVTR(C, lo, hi)                                                     \
  class C : public UnCvtr {                                                          \
    TS_OBJECT(C)                                                                     \
   public:                                                                           \
    bool isValidUnit(int32_t code) const override { return code >= lo && code <= hi; } \
    double convertFromTo(double value, int32_t from, int32_t to) override {          \
      return convertByFactors(value, from, to);                                      \
    }                                                                                \
  }

// Lengths 11-22 (15 metres), with a class-side "convert:from:to:" that needs no instance.
class LnUnCvtr : public UnCvtr {
  TS_OBJECT(LnUnCvtr)
 public:
  bool isValidUnit(int32_t code) const override;
  double convertFromTo(double value, int32_t from, int32_t to) override;
  static double classConvert(double value, int32_t from, int32_t to);
};
// Angles 31-36 (36 radians), also convertible without an instance.
class AnUnCvtr : public UnCvtr {
  TS_OBJECT(AnUnCvtr)
 public:
  bool isValidUnit(int32_t code) const override;
  double convertFromTo(double value, int32_t from, int32_t to) override;
  static double classConvert(double value, int32_t from, int32_t to);
};
TS_FACTOR_CVTR(InvAngUnCvtr, 191, 196);
TS_FACTOR_CVTR(SfUnCvtr, 111, 122);
TS_FACTOR_CVTR(PwrDensUnCvtr, 303, 303);
TS_FACTOR_CVTR(VoUnCvtr, 61, 72);
TS_FACTOR_CVTR(FreqUnCvtr, 1101, 1105);
TS_FACTOR_CVTR(VoltageUnCvtr, 1201, 1202);

// The log's words for an axis that keeps its unit because a conversion the converter takes gives
// no value (an input it needs, such as the camera resolution or a wavelength, is not known yet).
std::string unconverted_axis_text(const char* view, const char* axis, int32_t from, int32_t to);
// Logs that text once in the program's run: every drawing of the plot would say it again, and the
// axis label shows the unit kept.
void note_unconverted_axis(const char* view, const char* axis, int32_t from, int32_t to);
// Once an axis so noted converts (the value it needed came), logs the unit it shows now, so that
// the log's last word on the axis is what the plot shows.
void note_converted_axis(const char* view, const char* axis, int32_t to);
