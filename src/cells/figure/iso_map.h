// The ISO 10110-5 map: the form deviation of a measured flat or sphere in the surface form
// tolerance notation "3/A(B/C)" (sagitta error, irregularity, rotationally symmetric irregularity),
// with the total, irregular and non-rotationally-symmetric rms beside it. The values are held in
// phase counts rescaled from the measurement wavelength to the test wavelength, so that they read
// in fringes of the test wavelength.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "units/no_value.h"

class IsoSelPC;
class NumPC;

class IsoMatDC : public MatDC {
  TS_OBJECT(IsoMatDC)
 public:
  // The result selection's bits.
  enum : int32_t { kSag = 0x1, kIrr = 0x2, kRsi = 0x4, kRmsT = 0x8, kRmsI = 0x10, kRmsA = 0x20 };

  IsoMatDC();
  explicit IsoMatDC(rt::ArchiveInit a);
  IsoMatDC(const IsoMatDC& other);
  ~IsoMatDC() override;

  // "masterModel:": label "ISO 10110-5", ident "D_ISO", its results, parameters and attributes; a
  // dependent of the application (a new mask makes it stale).
  static IsoMatDC* make(const rt::Class* cls, rt::Object* model);
  IsoMatDC* createResults();
  IsoMatDC* createParams();
  IsoMatDC* createAttribs();

  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  const rt::Class* configClass() override;

  int32_t sagValid() const { return (key() & kSag) ? 1 : 0; }
  int32_t irregValid() const { return (key() & kIrr) ? 1 : 0; }
  int32_t rsiValid() const { return (key() & kRsi) ? 1 : 0; }
  int32_t rmsTValid() const { return (key() & kRmsT) ? 1 : 0; }
  int32_t rmsIValid() const { return (key() & kRmsI) ? 1 : 0; }
  int32_t rmsAValid() const { return (key() & kRmsA) ? 1 : 0; }
  void* sagPtr() { return &sag_; }
  void* irrPtr() { return &irr_; }
  void* rsiPtr() { return &rsi_; }
  void* rmsTPtr() { return &rmsT_; }
  void* rmsIPtr() { return &rmsI_; }
  void* rmsAPtr() { return &rmsA_; }
  double sag() const { return sag_; }
  double irr() const { return irr_; }
  double rsi() const { return rsi_; }
  double rmsT() const { return rmsT_; }
  double rmsI() const { return rmsI_; }
  double rmsA() const { return rmsA_; }
  const char* isoStr() const { return iso_; }
  IsoMatDC* rsltsToIsoStr();
  void* workMapPtr() { return &work_; }

 private:
  int32_t key() const;
  NumPC* numCell(const char* ident) const;
  double number(const char* ident) const;
  // Fills RSI and RMSa from the sphere-fit residual in the cell's map; 0 or a library error.
  int rotationallySymmetric(int32_t selected, double k);
  // A failure of the cell's own checks goes to the application as a message number, a library
  // error as its error; both stop the update pass.
  DataCell* failMessage(int32_t message);
  DataCell* failLibrary(int err);

  datamat work_{};
  double sag_ = kNoValue, irr_ = kNoValue, rsi_ = kNoValue, rmsT_ = kNoValue, rmsI_ = kNoValue, rmsA_ = kNoValue;
  char iso_[80] = {};
};
