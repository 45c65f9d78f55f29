// The runout maps of a disk: map 1 cuts the measured surface to its valid data, trims, filters and
// removes a surface from it and reports its total indicated runout; the masked map (below map 1)
// restricts that to the mask editor's default mask.
#pragma once
#include <cstdint>

#include "cells/managers/map_filter_step.h"
#include "cells/map_cell.h"
#include "core/records.h"
#include "core/result_records.h"
#include "analysis/texture/statistics/material_ratio.h"

class NumPC;
class SelPC;
class BoolPC;
class ParamCell;
namespace rt {
class OrdCltn;
}

namespace disk_flat {
// What a runout map's trim and filter steps used, for its attributes.
struct TrimFilter {
  int32_t count = 0, mode = 0, filter = 0;
  MapFilterApplied applied;
};
}  // namespace disk_flat

class DiskFlatMat1DC : public MatDC {
  TS_OBJECT(DiskFlatMat1DC)
 public:
  DiskFlatMat1DC() = default;
  explicit DiskFlatMat1DC(rt::ArchiveInit a) : MatDC(a) {}
  static DiskFlatMat1DC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                               rt::Object* height);
  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  void* windowInfoPtr() { return &window_; }
  // The plane fitted to the processed map (y upward); null when the last fit failed, so that the
  // tilt shows no value rather than an old or half-made plane.
  void* plnSurfInfoPtr() { return planeValid_ ? &plane_ : nullptr; }

 private:
  windowInfo window_{};
  surfInfo plane_{};
  int32_t planeValid_ = 0;
};

// The masked runout map: map 1's map restricted to the mask editor's default mask (made, on
// request, as the ring between the two flyable radii), trimmed, filtered and fitted, with the
// radius, sags and tilt of its fits and its material-ratio curve.
class DiskFlatMat2DC : public MatDC {
  TS_OBJECT(DiskFlatMat2DC)
 public:
  DiskFlatMat2DC();
  explicit DiskFlatMat2DC(rt::ArchiveInit a);
  // A copy keeps the settings and fits; its material-ratio curve starts empty.
  DiskFlatMat2DC(const DiskFlatMat2DC& o);
  DiskFlatMat2DC& operator=(const DiskFlatMat2DC&) = delete;
  ~DiskFlatMat2DC() override;
  static DiskFlatMat2DC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                               rt::Object* linear, rt::Object* height);
  DataCell* process() override;
  // The masked, trimmed and filtered map: 0, a message number, or -1 when the map could not be
  // sized (its message already shown).
  int32_t preProcess();
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  DiskFlatMat2DC* windowInfoSelector(rt::Sel s) { return windowSelector_ = s, this; }
  void* windowInfoPtr() { return &window_; }
  double radius() const { return radius_; }
  void* plnSurfInfoPtr() { return &plane_; }
  void* sphSurfInfoPtr() { return &sphere_; }
  void* cylSurfInfoPtr() { return &cylinder_; }
  void* afcInfoPtr() { return &afc_; }
  int32_t afcInfoValid() const { return afcValid_; }
  DiskFlatMat2DC* calcAfcInfo();
  DiskFlatMat2DC* requestAfcInfo();
  DataCell* clear() override;
  DataCell* reset(int32_t flags) override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  int32_t autoMaskApplied() const { return autoMaskApplied_; }

 private:
  // 0, or the message number that stopped the automatic mask.
  int32_t makeAutoMask(float inner, float outer, int16_t yLimit);
  void autoMaskSwitchedOff();

  rt::Object* lateral_ = nullptr;
  rt::Sel windowSelector_;
  disk_flat::TrimFilter used_;
  windowInfo window_{};
  double radius_ = 0;
  surfInfo plane_{}, sphere_{}, cylinder_{};
  int32_t afcValid_ = 0;
  afcInfo afc_{};
  int32_t autoMaskApplied_ = 0;
};

namespace disk_flat {
// The yes/no question asked when the auto mask is switched off; tests answer it themselves.
using DecideFn = int (*)(const char* text);
extern DecideFn decide;
}  // namespace disk_flat
