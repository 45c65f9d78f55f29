// The multi-surface family's procedure applications: series of two-surface measurements filed
// under their modes and combined on "Calculate".
#pragma once

#include "applications/app_families.h"
#include "applications/interferometer/procedure_apps.h"

// The option bits of the procedures' test calibration pixel trace, those of the two-surface
// application's own fixed trace.
constexpr int32_t kProcTstTraceOptions = 0x1F00;

// The homogeneity of a polished plate from its empty cavity, the plate in transmission and its two
// surfaces, each measured by wavelength tuning.
TS_LEAST_APP(KVLOrvanePHomApp, KVLTwoSurfApp, TS_PROCEDURE_DECL(4) static App* newKvlPHom(const rt::Class* cls);
             int32_t phomValid() const { return phomValid_; }
             private: int32_t phomValid_ = 0, measuring_ = 0; DataCell* iy_ = nullptr; DataCell* homMatDC_ = nullptr;
             DataCell* homSlcDC_ = nullptr;);

// The absolute test of a sphere: the cat's eye and four confocal positions turned 90 degrees
// apart, separated into the part and the transmission sphere about the fiducial.
TS_LEAST_APP(KVLOrvaneTwoSphereApp, KVLTwoSurfApp, TS_PROCEDURE_DECL(5) static App* newKvlTwoSphere(const rt::Class* cls);
             App* resetSeries() { series.resetSeries(); return this; }
             int32_t testValid() const { return testValid_; } DataCell* pvDC() const { return cells_.pv; }
             void updateBecause(rt::Object* sender, rt::Sel aspect) override;
             private: int32_t testValid_ = 0; procedure::TwoSphereCells cells_; DataCell* iy_ = nullptr;);

// The absolute test of three flats from their pairs, with one turned: the chosen flat's vertical
// and horizontal profiles.
TS_LEAST_APP(KVLOrvaneThreeFlatApp, KVLTwoSurfApp, TS_PROCEDURE_DECL(4) static App* newKvlThreeFlat(const rt::Class* cls);
             App* resetSeries(); void updateBecause(rt::Object* sender, rt::Sel aspect) override;
             void* vMatPtr() { return &cells_.vMat; } void* hMatPtr() { return &cells_.hMat; }
             int32_t vSlcValid() const { return cells_.vValid; } int32_t hSlcValid() const { return cells_.hValid; }
             DataCell* pvDC() const { return cells_.pv; } void terminate() override;
             private: procedure::ThreeFlatCells cells_; DataCell* iy_ = nullptr;);
