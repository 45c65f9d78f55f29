// The two region cells a filled plot reads regions from, in the least form the plots need until
// the region map editor and the region model are built: each holds its region-id map and answers
// it by name, with the region map cell's region numbers and records besides, and the class's name
// table of the air-bearing-surface regions.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"
#include "model/cells/data_set.h"

class RegionMapInfo;

// The region map editor's cell: its region state lives in a RegionMapInfo (none before first use).
class RegionMapDC : public DataSet {
  TS_OBJECT(RegionMapDC)
 public:
  RegionMapDC() = default;
  explicit RegionMapDC(rt::ArchiveInit a) : DataSet(a) {}
  static RegionMapDC* make(const rt::Class* cls, rt::Object* model);
  // The first row of the name table; the rows end with one whose name is empty.
  static const regionIdent* absGeomRegionIdentTable();
  static void* absGeomRegionIdentTableRecord() { return const_cast<regionIdent*>(absGeomRegionIdentTable()); }

  // Forwarded to the current region information; none without one.
  datamat* regionMatPtr();
  shortmat* regionMapPtr();
  regionInfo* regionInfoPtr(int32_t index);
  void* regionMatRecord() { return regionMatPtr(); }
  void* regionMapRecord() { return regionMapPtr(); }
  void* regionInfoRecord(int32_t index) { return regionInfoPtr(index); }
  RegionMapInfo* regionMapInfo() const { return info_; }
  // Takes the information (freeing the one held before).
  RegionMapDC* regionMapInfo(RegionMapInfo* info);
  void terminate() override;

 private:
  RegionMapInfo* info_ = nullptr;
};

// The region model: a reference slider's region-id map (empty until a model is loaded).
class RegionModelDC : public DataSet {
  TS_OBJECT(RegionModelDC)
 public:
  RegionModelDC();
  explicit RegionModelDC(rt::ArchiveInit a);
  static RegionModelDC* make(const rt::Class* cls, rt::Object* model);
  datamat* regionMatPtr() { return &regionMat_; }
  void* regionMatRecord() { return &regionMat_; }
  void terminate() override;

 private:
  datamat regionMat_{};
};
