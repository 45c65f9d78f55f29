// Exports the map of a data cell, or one profile through the map's world centre, as an XYZ text
// file with world coordinates (relative to the world centre) in chosen units. The exporter reaches
// the map only through operations of its data source named by selectors, so it serves any cell
// that answers them.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "runtime/char_string.h"
#include "runtime/object.h"

class DatamatExporter : public rt::Object {
  TS_OBJECT(DatamatExporter)
 public:
  DatamatExporter();
  DatamatExporter(const DatamatExporter&) = delete;
  ~DatamatExporter() override;

  DatamatExporter* masterModel(rt::Object* m);
  DatamatExporter* dataSource(rt::Object* s);
  DatamatExporter* dataValidSelector(rt::Sel s);
  DatamatExporter* dataSelector(rt::Sel s);
  DatamatExporter* worldCoordExtentSelector(rt::Sel s);
  DatamatExporter* xyUnitsConverter(rt::Object* c);
  DatamatExporter* zUnitsConverter(rt::Object* c);
  DatamatExporter* xyUnitIn(int32_t u);
  DatamatExporter* xyUnitOut(int32_t u);
  DatamatExporter* zUnitIn(int32_t u);
  DatamatExporter* zUnitOut(int32_t u);

  // Packed point ((extent x - 1) / 2, (extent y - 1) / 2).
  uint32_t worldCoordCenter();
  DatamatExporter* getOffsetsAndScalersForOriginAtCenter(double* x0, double* y0, double* z0, double* xs, double* ys,
                                                         double* zs, const char** xyAbbrev, const char** zAbbrev);
  // 0, a message number, or -1 after an allocation error already reported to the application.
  int32_t createSlice(int32_t direction);
  rt::CharString* saveDatamatToXyzFile(const char* path);
  rt::CharString* saveSliceToXyzFile(const char* path);
  DatamatExporter* saveDataUsingSelector(rt::Sel op);
  DatamatExporter* userExportMap();
  DatamatExporter* exportProfile(int32_t direction);
  DatamatExporter* userExportProfileX() { return exportProfile(0); }
  DatamatExporter* userExportProfileY() { return exportProfile(1); }

  const slice& profile() const { return slice_; }

 private:
  datamat* map();
  bool mapValid();
  void notify(int32_t message);

  rt::Object* masterModel_ = nullptr;
  rt::Object* dataSource_ = nullptr;
  rt::Sel dataValidSel_;
  rt::Sel dataSel_;
  rt::Sel worldExtentSel_;
  rt::Object* xyConverter_ = nullptr;
  rt::Object* zConverter_ = nullptr;
  int32_t xyUnitIn_ = 0;
  int32_t xyUnitOut_ = 0;
  int32_t zUnitIn_ = 0;
  int32_t zUnitOut_ = 0;
  slice slice_{};
};
