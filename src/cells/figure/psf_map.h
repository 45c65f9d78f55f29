// The point-spread function map of a measured wavefront: the square root of the intensity an
// ideal lens with the measured phase in its pupil forms in its focal plane, with the Strehl ratio
// and the encircled energy; saved as comma-separated text scaled so that its largest value is the
// Strehl ratio.
#pragma once
#include <cstdint>

#include "analysis/texture/spectra/point_spread_function.h"
#include "cells/map_cell.h"

class SelPC;

class PsfMatDC : public MatDC {
  TS_OBJECT(PsfMatDC)
 public:
  PsfMatDC() = default;
  explicit PsfMatDC(rt::ArchiveInit a) : MatDC(a) {}
  PsfMatDC(const PsfMatDC&) = default;

  // "masterModel:": ident "D_PSF_MAT", its button, size parameter and attribute, results, plots.
  static PsfMatDC* make(const rt::Class* cls, rt::Object* model);
  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent();
  PsfMatDC* windowInfoSelector(rt::Sel s);

  void* psfInfoPtr() { return &psf_; }
  void* strehlPtr() { return &psf_.strehl; }
  const psfInfo& psf() const { return psf_; }
  PsfMatDC* saveData();
  // Nothing on success; else the text of the refusal or of the library error.
  rt::CharString* saveDataTo(const char* path);

 private:
  SelPC* sizeCell(const char* ident) const;

  rt::Sel windowSel_ = rt::sel<"windowInfoPtr">;
  double numAperture_ = 0;
  psfInfo psf_{};
};
