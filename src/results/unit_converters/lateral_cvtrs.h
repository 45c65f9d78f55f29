// Converters whose pixel units go through a lateral resolution: a numeric cell answering metres
// per pixel by "number" (the application's "Camera Res:" attribute). Without a known positive
// resolution the pixel conversions answer no value; the conversions among length-based units do not
// need it.
#pragma once
#include "results/unit_converters/un_cvtr.h"

class LateralBase : public UnCvtr {
  TS_OBJECT(LateralBase)
 public:
  // "lateralResCell:" (class): a converter reading that cell, and its dependent.
  static UnCvtr* lateralResCell(const rt::Class* cls, rt::Object* cell);
  rt::Object* resCell() const { return resCell_; }
  bool allConversionsOk() override;
  double convertFromTo(double value, int32_t from, int32_t to) override;

 protected:
  // The pixel code, the first and last code of the length-based range and the power of a length in
  // the quantity (1 length, 2 area, -1 and -2 their inverses).
  virtual int32_t pixelCode() const = 0;
  virtual int32_t firstCode() const = 0;
  virtual int power() const = 0;
  bool isValidUnit(int32_t code) const override;
  int inputCount() const override { return 1; }
  Input* input(int) override { return &resCell_; }
  double resolution() const;

 private:
  Input resCell_;
};

#define TS_LATERAL_CVTR(C, pix, first, pw)                  \
  class C : public LateralBase {                             \
    TS_OBJECT(C)                                             \
   protected:                                                \
    int32_t pixelCode() const override { return pix; }      \
    int32_t firstCode() const override { return first; }     \
    int power() const override { return pw; }               \
  }

TS_LATERAL_CVTR(LtUnCvtr, 101, 11, 1);
TS_LATERAL_CVTR(LtSfUnCvtr, 106, 111, -1);
TS_LATERAL_CVTR(AreaUnCvtr, 107, 41, 2);
TS_LATERAL_CVTR(InvAreaUnCvtr, 108, 171, -2);
