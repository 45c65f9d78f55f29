// The "Phase Map" of the polished-homogeneity applications: the application's homogeneity map,
// masked by its default mask, with the index variation over the part's thickness ("Homogeneity",
// "Homogeneity RMS") beside the map's peak/valley, power and astigmatism; and its profiles.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "cells/profiles/profile_cell.h"
#include "core/result_records.h"
#include "units/no_value.h"

class PHomMatDC : public MatDC {
  TS_OBJECT(PHomMatDC)
 public:
  PHomMatDC() = default;
  explicit PHomMatDC(rt::ArchiveInit a) : MatDC(a) {}
  PHomMatDC(const PHomMatDC&) = default;
  // "masterModel:": label "Phase Map", ident "D_MAT", its results and plots, a dependent of the
  // application (a new mask makes it stale).
  static PHomMatDC* make(const rt::Class* cls, rt::Object* model);
  PHomMatDC* createResults();
  PHomMatDC* createPlots();
  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent();
  void* phomPV() { return &phomPV_; }
  void* phomRMS() { return &phomRMS_; }
  void* sphSurfInfoPtr() { return &sph_; }
  void* cylSurfInfoPtr() { return &cyl_; }
  void* allSurfInfoPtr() { return &all_; }
  void* dataWindowPtr() { return &window_; }
  double radius() const { return radius_; }

 private:
  // A library error goes to the application, with the abort flag; the cell stays not valid.
  DataCell* fail(int err);
  double phomPV_ = kNoValue, phomRMS_ = kNoValue, radius_ = kNoValue;
  windowInfo window_{};
  surfInfo sph_{}, cyl_{};
  allSurfInfo all_{};
};


// The "Phase Profile" ("D_PH_SLC") of the homogeneity map: profiles of the map with their
// peak/valley, rms, point count, length, radius and size, and a profile plot that levels. Each
// definition is one profile; definitions given as lists of segments and the averaged-radius mode
// give no profiles. Made by "masterModel:".
class PHomSlcDC : public SlcDC {
  TS_OBJECT(PHomSlcDC)
 public:
  PHomSlcDC() = default;
  explicit PHomSlcDC(rt::ArchiveInit a) : SlcDC(a) {}
  static PHomSlcDC* make(const rt::Class* cls, rt::Object* model);
  PHomSlcDC* createResults();
  PHomSlcDC* createPlots();
  DataCell* process() override;
  const rt::Class* configClass() override;

 protected:
  // A profile without room ends the run: the application shows the message, the update stops.
  bool goOnWithoutProfile(int32_t i) override;

 private:
  rt::Object* heightConverter_ = nullptr;
  rt::Object* lateralConverter_ = nullptr;
};
