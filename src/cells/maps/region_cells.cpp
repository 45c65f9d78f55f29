#include "cells/maps/region_cells.h"

#include "cells/maps/region_map_info.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"


TS_CLASS(RegionMapDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", make),
         TS_FACTORY("absGeomRegionIdentTable", absGeomRegionIdentTableRecord), TS_OP("regionMatPtr", regionMatRecord),
         TS_OP("regionMapPtr", regionMapRecord), TS_OP("regionInfoPtr:", regionInfoRecord));
TS_CLASS(RegionModelDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", make), TS_OP("regionMatPtr", regionMatRecord));

namespace {

// Each named id is one area bit (64 lopoff, 128 ABS, 256 taper, 4096 etch, 8192 pad) and one
// position bit (2 left, 8 centre, 16 right); the cross bar is the taper at position 4 and the
// cavity its own bit.
constexpr regionIdent kAbsGeometry[] = {
    {"Left Lopoff", 66},    {"Left ABS", 130},      {"Left Pad", 8194},     {"Left Etch", 4098},
    {"Left Taper", 258},    {"Center Lopoff", 72},  {"Center ABS", 136},    {"Center Pad", 8200},
    {"Center Etch", 4104},  {"Center Taper", 264},  {"Right Lopoff", 80},   {"Right ABS", 144},
    {"Right Pad", 8208},    {"Right Etch", 4112},   {"Right Taper", 272},   {"Cavity", 2048},
    {"Cross Bar", 260},     {"No Name", 0},         {"", 0},
};

template <class C>
C* named_cell(const rt::Class* cls, rt::Object* model, const char* ident, const char* label) {
  auto* c = static_cast<C*>(DataSet::masterModelNew(cls ? cls : C::staticClass(), model));
  if (c) c->identSTR(ident)->labelSTR(label);
  return c;
}

}  // namespace

RegionMapDC* RegionMapDC::make(const rt::Class* cls, rt::Object* model) {
  return named_cell<RegionMapDC>(cls, model, "D_REGION_MAP", "Region Map");
}

const regionIdent* RegionMapDC::absGeomRegionIdentTable() { return kAbsGeometry; }

datamat* RegionMapDC::regionMatPtr() { return info_ ? info_->regionMatPtr() : nullptr; }
shortmat* RegionMapDC::regionMapPtr() { return info_ ? info_->regionMapPtr() : nullptr; }
regionInfo* RegionMapDC::regionInfoPtr(int32_t index) { return info_ ? info_->regionInfoPtr(index) : nullptr; }

RegionMapDC* RegionMapDC::regionMapInfo(RegionMapInfo* info) {
  if (info_ && info_ != info) info_->free();
  info_ = info;
  return this;
}

void RegionMapDC::terminate() {
  regionMapInfo(nullptr);
  DataSet::terminate();
}

RegionModelDC::RegionModelDC() { dm_init_data(&regionMat_); }
RegionModelDC::RegionModelDC(rt::ArchiveInit a) : DataSet(a) { dm_init_data(&regionMat_); }

RegionModelDC* RegionModelDC::make(const rt::Class* cls, rt::Object* model) {
  return named_cell<RegionModelDC>(cls, model, "D_REGION_MODEL", "Region Model");
}

void RegionModelDC::terminate() {
  dm_free_data(&regionMat_);
  DataSet::terminate();
}
