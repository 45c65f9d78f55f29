// The map cells of the trim application: the trimmed pole tip's processed height map cut into its
// five regions (ABS reference band, unetched glass, unetched pole, etched glass, etched pole),
// levelled to the ABS band and measured (roughness, pole heights against the two glasses, wall
// angle, recession), with the derived maps of the poles; and the two cells that measure those
// pole maps (the poles' relative geometry, the write gap of the unetched pole).
#pragma once
#include <cstdint>

#include "cells/phase/phase_map_cell.h"

class NumPC;
class SelPC;

class TrimPtrMatDC : public PhMatDC {
  TS_OBJECT(TrimPtrMatDC)
 public:
  TrimPtrMatDC();
  explicit TrimPtrMatDC(rt::ArchiveInit a);
  TrimPtrMatDC(const TrimPtrMatDC& other);
  ~TrimPtrMatDC() override;
  PhMatDC* createParameters() override;
  PhMatDC* createAttributes() override;
  PhMatDC* createResults() override;
  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  DataCell* clear() override;
  void terminate() override;

  void* intensMatPtr() { return intensity_; }
  void* polesAllMatPtr() { return &polesAll_; }
  void* polesTbyMatPtr() { return &polesTby_; }
  void* polesTbyIntensMatPtr() { return &polesTbyIntens_; }
  void* regionMap() { return &regions_; }
  SelPC* trimPtrTypePC() const { return type_; }

  // Parameters and attributes, in the order of the parameter list.
  NumPC* etchCut = nullptr;
  NumPC* unetchPercent = nullptr;
  NumPC* ptrPercent = nullptr;
  SelPC* type_ = nullptr;
  NumPC* absRef = nullptr;
  NumPC* nomPoleWidth = nullptr;
  NumPC* etchCutA = nullptr;
  NumPC* unetchPercentA = nullptr;
  NumPC* ptrPercentA = nullptr;
  SelPC* typeA = nullptr;
  NumPC* absRefA = nullptr;
  NumPC* nomPoleWidthA = nullptr;

  // Results: phase counts, the wall angle in radians; the largest double is no value.
  double absRough = 0, poleToUnetched = 0, poleToEtched = 0, unetchedToEtched = 0;
  double wallAngle = 0, ptr = 0, ptrPct = 0;

 private:
  int analyse(const char** message, int32_t* messageNum);
  void freeMaps();
  datamat* intensity_ = nullptr;
  datamat polesAll_{}, polesTby_{}, polesTbyIntens_{};
  shortmat regions_{};
};

// "Poles (All) Data": the map of both poles; their offsets, widths, alignment and mill depth.
class TrimPolesAllMatDC : public PhMatDC {
  TS_OBJECT(TrimPolesAllMatDC)
 public:
  TrimPolesAllMatDC() = default;
  explicit TrimPolesAllMatDC(rt::ArchiveInit a) : PhMatDC(a) {}
  TrimPolesAllMatDC(const TrimPolesAllMatDC&) = default;
  PhMatDC* createResults() override;
  DataCell* process() override;

  // Top of poles offset, top and bottom pole widths, alignment x and y (pixels), pole mill depth
  // by the means and by the median (phase counts).
  double values[7] = {};
};

// "Unetched Pole Data": the unetched pole's map; the track width at the write gap, the gap's
// alignment to the pole's centroid and the rms of the band about the gap.
class TrimPoleMatDC : public PhMatDC {
  TS_OBJECT(TrimPoleMatDC)
 public:
  TrimPoleMatDC() = default;
  explicit TrimPoleMatDC(rt::ArchiveInit a) : PhMatDC(a) {}
  TrimPoleMatDC(const TrimPoleMatDC&) = default;
  PhMatDC* createResults() override;
  DataCell* process() override;

  double trackWidth = 0, gapAlign = 0, gapBandRms = 0;
};
