// The corner-cube maps. A corner cube seen face-on is a hexagon of six triangular facets (three in
// the double-pass set-up, where the beam returns through the other half). The first map takes the
// application's connected wavefront, trims it and removes a plane (single pass) or the piston
// (double pass). The second masks that map (optionally drawing the facet triangles into the mask
// editor itself), finds the facets as connected regions, orders them, and gives each one's
// peak/valley, rms and tilt, the largest beam deviation and the cube's three dihedral angle errors.
//
// Sector n (1 .. 6) is element n - 1 of every per-sector array; double pass uses the first three.
// Tilts are radians in world orientation (y up), as the application shows them.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "core/fit/surface_fit.h"
#include "core/records.h"
#include "units/no_value.h"

class ParamCell;

class CornCubeMat1DC : public MatDC {
  TS_OBJECT(CornCubeMat1DC)
 public:
  CornCubeMat1DC() = default;
  explicit CornCubeMat1DC(rt::ArchiveInit a) : MatDC(a) {}

  // "masterModel:lateralUnitsConverter:heightUnitsConverter:": ident "D_CORN_CUBE_MAT_1", the
  // application as data source, then its save button, trim parameters and attributes, results,
  // statistics and plots. The application gives the label and the data operation.
  static CornCubeMat1DC* make(const rt::Class* cls, rt::Object* model, rt::Object* lateralUnitsConverter,
                              rt::Object* heightUnitsConverter);

  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent();
  // The bounding window of the valid data after trimming.
  void* windowInfoPtr() { return &window_; }

 private:
  DataCell* failLibrary(int err);
  windowInfo window_{};
};

class CornCubeMat2DC : public MatDC {
  TS_OBJECT(CornCubeMat2DC)
 public:
  static constexpr int kSectors = 6;
  // The exact constant of the dihedral-error formula.
  static constexpr double kDihedralFactor = 3.27;

  CornCubeMat2DC();
  explicit CornCubeMat2DC(rt::ArchiveInit a);
  CornCubeMat2DC(const CornCubeMat2DC& other);
  ~CornCubeMat2DC() override;

  // "masterModel:lateralUnitsConverter:heightUnitsConverter:": ident "D_CORN_CUBE_MAT_2", its
  // parent (the first map) as data source with windowInfoPtr as window operation, an angle
  // converter of its own, then its cells. The application gives the label.
  static CornCubeMat2DC* make(const rt::Class* cls, rt::Object* model, rt::Object* lateralUnitsConverter,
                              rt::Object* heightUnitsConverter);

  DataCell* process() override;
  DataCell* reset(int32_t flags) override;
  DataCell* clear() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent();
  CornCubeMat2DC* windowInfoSelector(rt::Sel s);

  // The offsets (dx right, dy down the rows) of the three corners of sector k (1 .. 6) of the
  // automatic mask: a hexagon of inscribed radius r, each triangle's edges through the centre
  // moved in by s / 2.
  struct Offset {
    double dx, dy;
  };
  static void maskTriangle(int k, double r, double s, Offset out[3]);
  // The dihedral angle errors A, B, C from the sector tilts (3 or 6) and the refractive index.
  static void dihedralErrors(const tiltInfo* tilts, int sectors, double n, double out[3]);

  template <int k>
  int32_t sectorMatValid() const {
    return sectorMatValid_[k];
  }
  template <int k>
  void* sectorMatPtr() {
    return &sectorMat_[k];
  }
  template <int k>
  void* sectorPvInfoPtr() {
    return &sectorPvInfo_[k];
  }
  template <int k>
  int32_t sectorTiltValid() const {
    return sectorTiltValid_[k];
  }
  template <int k>
  void* sectorTiltInfoPtr() {
    return &sectorTiltInfo_[k];
  }
  const datamat& sectorMat(int k) const { return sectorMat_[k]; }
  const peakvalInfo& sectorPvInfo(int k) const { return sectorPvInfo_[k]; }
  const tiltInfo& sectorTiltInfo(int k) const { return sectorTiltInfo_[k]; }
  int32_t sectorValid(int k) const { return sectorMatValid_[k]; }
  int32_t tiltValid(int k) const { return sectorTiltValid_[k]; }
  int32_t maxBeamDevValid() const { return maxBeamDevValid_; }
  int32_t dihedAngErrValid() const { return dihedAngErrValid_; }
  double maxBeamDev() const { return maxBeamDev_; }
  const double* dihedAngErr() const { return dihedAngErr_; }
  int32_t autoMaskMade() const { return autoMaskMade_; }

 private:
  void createChildren(rt::Object* lateral);
  DataCell* failLibrary(int err);
  DataCell* failMessage(int32_t number);
  void clearFlags();
  void freeSectorMaps();
  // Draws the sector triangles into the editor's default mask and shows them.
  void drawAutoMask(rt::Object* editor, const windowInfo& w, int sectors, double spacing, int16_t yTop);
  // The editor's figures go when the auto mask is switched off, unless the user keeps them.
  void autoMaskSwitched();

  rt::Sel windowInfoSelector_;
  rt::Object* heightUnitsConverter_ = nullptr;
  rt::Object* angleUnitsConverter_ = nullptr;  // owned
  int32_t sectorMatValid_[kSectors] = {};
  datamat sectorMat_[kSectors];
  peakvalInfo sectorPvInfo_[kSectors] = {};
  int32_t sectorTiltValid_[kSectors] = {};
  tiltInfo sectorTiltInfo_[kSectors] = {};
  int32_t maxBeamDevValid_ = 0;
  double maxBeamDev_ = kNoValue;
  int32_t dihedAngErrValid_ = 0;
  double dihedAngErr_[3] = {kNoValue, kNoValue, kNoValue};
  int32_t autoMaskMade_ = 0;
};

namespace corner_cube {
// The yes/no question asked when the auto mask is switched off; tests answer it themselves.
using DecideFn = int (*)(const char* text);
extern DecideFn decide;
}  // namespace corner_cube
