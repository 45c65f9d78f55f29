// The "Wavefront/Surface" map of the angles application: the test area of its angles cell, trimmed,
// with piston, plane, sphere and cylinder fitted and one of them removed as "Remove:" chooses, and
// the surface map's usual results (peak-to-valley, rms, Ra, size, points, power, astigmatism) and
// plots. The fit records describe the map before the removal, in world y orientation.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "core/result_records.h"

class NumPC;
class SelPC;
class SurfPC;

class OrvaneAngSurfDC : public MatDC {
  TS_OBJECT(OrvaneAngSurfDC)
 public:
  OrvaneAngSurfDC() = default;
  explicit OrvaneAngSurfDC(rt::ArchiveInit a) : MatDC(a) {}

  // "masterModel:lateralUnitsConverter:heightUnitsConverter:angleUnitsConverter:": ident
  // "D_PH_TST_MAT", label "Wavefront/Surface"; refused for an application other than the angles
  // application itself.
  static OrvaneAngSurfDC* make(const rt::Class* cls, rt::Object* model, rt::Object* lateral, rt::Object* height,
                               rt::Object* angle);
  OrvaneAngSurfDC* windowInfoSelector(rt::Sel s);
  // The source's test area copied into the cell's own map and trimmed: 0 or a message number.
  int32_t preProcess();
  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  void* windowInfoPtr() { return &window_; }
  double radius() const { return radius_; }
  void* allSurfInfoPtr() { return &all_; }
  void* plnSurfInfoPtr() { return &pln_; }
  void* sphSurfInfoPtr() { return &sph_; }
  void* cylSurfInfoPtr() { return &cyl_; }

 private:
  void createParams();
  void createAttribs();
  void createResults();
  void createPlots();
  // A message number (errorNum:) or a library error (tberrNum:) to the application, which stops
  // the running sequence; the cell stays not valid.
  DataCell* fail(int32_t err, bool library);

  rt::Object* heightUnitsConverter_ = nullptr;
  rt::Object* lateralUnitsConverter_ = nullptr;
  rt::Object* angleUnitsConverter_ = nullptr;
  rt::Sel windowInfoSelector_;
  SurfPC* remSurfTypePC_ = nullptr;
  NumPC* trimCntPC_ = nullptr;
  SelPC* trimModePC_ = nullptr;
  SurfPC* remSurfTypeAttr_ = nullptr;
  NumPC* trimCntAttr_ = nullptr;
  SelPC* trimModeAttr_ = nullptr;
  windowInfo window_{};
  double radius_ = 0;
  allSurfInfo all_{};
  surfInfo pln_{}, sph_{}, cyl_{};
};
