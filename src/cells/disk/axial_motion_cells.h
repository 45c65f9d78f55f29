// The axial motion a read head fixed in space sees on a spinning disk, derived from the disk's
// height map about the window centre: the slope along the circumference, the velocity and the
// acceleration, and the magnitudes of the last two, each as a map and a profile of that map;
// beside them the slope along the radius.
// The maps store the motion per revolution per second; the disk speed enters only through the
// velocity and acceleration converters, so a change of speed changes what is shown, never what
// is stored.
#pragma once
#include <cstdint>

#include "cells/map_cell.h"
#include "cells/profiles/profile_cell.h"

// The common map: which derivative, whether it is made a magnitude, and the smoothed variant of
// the acceleration (options nonzero).
class DiskDerivMatDC : public MatDC {
  TS_OBJECT(DiskDerivMatDC)
 public:
  DiskDerivMatDC() = default;
  explicit DiskDerivMatDC(rt::ArchiveInit a) : MatDC(a) {}
  DataCell* process() override;
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent() const;
  int32_t options() const { return options_; }

 protected:
  // Kind: 0 slope, 1 velocity, 2 velocity magnitude, 3 acceleration, 4 acceleration magnitude,
  // 5 radial slope.
  static DiskDerivMatDC* made(const rt::Class* cls, rt::Object* model, int kind, rt::Object* lateral,
                        rt::Object* quantity, int32_t options);
  int32_t kind_ = 0;
  int32_t options_ = 0;
};

#define TS_AXL_MAT(Name)                                  \
  class Name : public DiskDerivMatDC {                          \
    TS_OBJECT(Name)                                       \
   public:                                                \
    Name() = default;                                     \
    explicit Name(rt::ArchiveInit a) : DiskDerivMatDC(a) {}     \
    static Name* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral, \
                                       rt::Object* quantity); \
    static Name* masterModelOptions(const rt::Class* cls, rt::Object* model, int32_t options); \
  };
TS_AXL_MAT(AxlSlpMatDC)
TS_AXL_MAT(AxlVelMatDC)
TS_AXL_MAT(AxlVelMagMatDC)
TS_AXL_MAT(AxlAccMatDC)
TS_AXL_MAT(AxlAccMagMatDC)
TS_AXL_MAT(RdlSlpMatDC)
#undef TS_AXL_MAT

class DiskDerivSlcDC : public SlcDC {
  TS_OBJECT(DiskDerivSlcDC)
 public:
  DiskDerivSlcDC() = default;
  explicit DiskDerivSlcDC(rt::ArchiveInit a) : SlcDC(a) {}
  const rt::Class* configClass() override;

 protected:
  static DiskDerivSlcDC* made(const rt::Class* cls, rt::Object* model, int kind, rt::Object* lateral, rt::Object* quantity);
};

#define TS_AXL_SLC(Name)                                  \
  class Name : public DiskDerivSlcDC {                          \
    TS_OBJECT(Name)                                       \
   public:                                                \
    Name() = default;                                     \
    explicit Name(rt::ArchiveInit a) : DiskDerivSlcDC(a) {}     \
    static Name* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral, \
                                       rt::Object* quantity); \
  };
TS_AXL_SLC(AxlSlpSlcDC)
TS_AXL_SLC(AxlVelSlcDC)
TS_AXL_SLC(AxlVelMagSlcDC)
TS_AXL_SLC(AxlAccSlcDC)
TS_AXL_SLC(AxlAccMagSlcDC)
TS_AXL_SLC(RdlSlpSlcDC)
#undef TS_AXL_SLC
