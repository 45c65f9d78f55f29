// The BRDF of the measured surface: from the processed test-surface map, for the wavelength,
// refractive index, angle of incidence and scatter azimuth the user sets, the bidirectional
// reflectance distribution function over the polar scatter angle beyond the specular direction,
// plotted against the scatter angle minus the incident angle.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "model/cells/data_set.h"

class NumPC;

class BrdfDC : public DataSet {
  TS_OBJECT(BrdfDC)
 public:
  BrdfDC() = default;
  explicit BrdfDC(rt::ArchiveInit a) : DataSet(a) {}
  ~BrdfDC() override;
  // "masterModel:"
  static BrdfDC* masterModelNew(const rt::Class* cls, rt::Object* model);

  const rt::Class* configClass() override;
  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  DataCell* clear() override;
  void terminate() override;
  // The curve: (scatter angle - incident angle in degrees, BRDF) pairs.
  flt_pnt2_ary* brdfVectorPtr() { return &vector_; }
  void* brdfVectorRecord() { return &vector_; }

  // The number of pairs br_brdf is asked for.
  static constexpr int32_t kSamples = 400;

 private:
  NumPC* wavelength_ = nullptr;
  NumPC* index_ = nullptr;
  NumPC* incident_ = nullptr;
  NumPC* scatter_ = nullptr;
  NumPC* wavelengthA_ = nullptr;
  NumPC* indexA_ = nullptr;
  NumPC* incidentA_ = nullptr;
  NumPC* scatterA_ = nullptr;
  flt_pnt2_ary vector_{};
};
