// Ready-made numeric results of a map cell: each reads its parent's map (the data operation,
// "datamatPtr" at creation) and computes one figure over the valid values of the map's window, in
// the map's own height units (phase counts) or pixels. Per-profile results read the array their
// data operation answers.
#pragma once
#include "core/records.h"
#include "results/numeric/num1_dc.h"
#include "results/numeric/num_dc.h"

// The map the data operation of a cell answers, or null.
const datamat* result_map(DataCell* cell);

// "rms", "D_RMS": root mean square about zero, or about the mean with removePiston: 1.
class RmsDC : public NumDC {
  TS_OBJECT(RmsDC)
 public:
  RmsDC() = default;
  explicit RmsDC(rt::ArchiveInit a) : NumDC(a) {}
  static RmsDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  RmsDC* removePiston(int32_t on);
  int32_t removePiston() const { return removePiston_; }
  int32_t calc() override;

 protected:
  int32_t removePiston_ = 0;
};

// "AvgHgt", "D_AVG_HT": the mean of the valid values.
class AvgHtDC : public NumDC {
  TS_OBJECT(AvgHtDC)
 public:
  AvgHtDC() = default;
  explicit AvgHtDC(rt::ArchiveInit a) : NumDC(a) {}
  static AvgHtDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  int32_t calc() override;
};

// "Points", "D_NP": the number of valid values.
class NpDC : public NumDC {
  TS_OBJECT(NpDC)
 public:
  NpDC() = default;
  explicit NpDC(rt::ArchiveInit a) : NumDC(a) {}
  static NpDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  int32_t calc() override;
};

// "Checksum", "D_CHECKSUM": the CRC of the map's values as stored, a plain number.
class ChecksumDC : public NumDC {
  TS_OBJECT(ChecksumDC)
 public:
  ChecksumDC() = default;
  explicit ChecksumDC(rt::ArchiveInit a) : NumDC(a) {}
  static ChecksumDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  int32_t calc() override;
};

// "Diam", "D_DIAM": the larger of the width and height of the window holding valid values, in
// pixels (internal unit 101).
class DiamDC : public NumDC {
  TS_OBJECT(DiamDC)
 public:
  DiamDC() = default;
  explicit DiamDC(rt::ArchiveInit a) : NumDC(a) {}
  static DiamDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  static DiamDC* masterModelLateralUnitsConverter(const rt::Class* cls, rt::Object* model, rt::Object* converter);
  int32_t calc() override;
};

// "rms Residuals", "D_RMS_RESIDUALS": the rms of what the source's map leaves about its fitted form,
// read from the combined fit record ("allSurfInfoPtr"): the residual rms of the full quadratic
// (cylinder) fit, so tilt, power and astigmatism are out whatever the map cell removes. Made by
// "masterModel:heightUnits:heightUnitsConverter:".
class RmsResidDC : public NumDC {
  TS_OBJECT(RmsResidDC)
 public:
  RmsResidDC() = default;
  explicit RmsResidDC(rt::ArchiveInit a) : NumDC(a) {}
  static RmsResidDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  static RmsResidDC* masterModelHeight(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter);
  int32_t calc() override;
};

// A result in phase counts with the application's height converter and no mapping manager, read
// through its data address or data operation.
class IsoNumDC : public NumDC {
  TS_OBJECT(IsoNumDC)
 public:
  IsoNumDC() = default;
  explicit IsoNumDC(rt::ArchiveInit a) : NumDC(a) {}
  static IsoNumDC* masterModelNew(const rt::Class* cls, rt::Object* model);
};

// Per-profile rms about zero, count of valid points and average height, one value for each
// profile of the profile cell ("sliceCltn").
class Rms1DC : public Num1DC {
  TS_OBJECT(Rms1DC)
 public:
  Rms1DC() = default;
  explicit Rms1DC(rt::ArchiveInit a) : Num1DC(a) {}
  static Rms1DC* masterModelNew(const rt::Class* cls, rt::Object* model);
  int32_t calc() override;
};
class Np1DC : public Num1DC {
  TS_OBJECT(Np1DC)
 public:
  Np1DC() = default;
  explicit Np1DC(rt::ArchiveInit a) : Num1DC(a) {}
  static Np1DC* masterModelNew(const rt::Class* cls, rt::Object* model);
  int32_t calc() override;
};
class AvgHt1DC : public Num1DC {
  TS_OBJECT(AvgHt1DC)
 public:
  AvgHt1DC() = default;
  explicit AvgHt1DC(rt::ArchiveInit a) : Num1DC(a) {}
  static AvgHt1DC* masterModelNew(const rt::Class* cls, rt::Object* model);
  int32_t calc() override;
};
