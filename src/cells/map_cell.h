// The base of every map cell: a data set that owns one map (a datamat held by value, with its
// window and value buffer) and the map's peak-to-valley record, and offers the map through
// datamatPtr to the plot, result and child cells that take it as their data source.
//
// Sizing a map can fail for want of memory when a window comes from a file or a camera setting:
// that is reported to the master model (" Out of memory. ") and answered, never the end of the
// program.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/records.h"
#include "core/result_records.h"
#include "model/cells/data_set.h"

// The field descriptor of a map cell; a subclass appends its own fields' codes.
#define TS_MATDC_DESC TS_DATASET_DESC "@"

class MatDC : public DataSet {
  TS_OBJECT(MatDC)
 public:
  MatDC();
  explicit MatDC(rt::ArchiveInit a);
  // A copy shares nothing of the map: its window is kept and its buffer is empty.
  MatDC(const MatDC& other);
  MatDC& operator=(const MatDC&) = delete;

  // ---- class operations
  // "masterModel:": the data-set factory, with datamatPtr as data operation.
  static MatDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  static MatDC* masterModelWindow(const rt::Class* cls, rt::Object* model, int32_t x, int32_t y, int32_t w, int32_t h);
  static MatDC* masterModelWidthHeight(const rt::Class* cls, rt::Object* model, int32_t w, int32_t h);
  static MatDC* masterModelWindowPtr(const rt::Class* cls, rt::Object* model, void* window);
  // Adopts the record by value: the cell owns its buffer from then on.
  static MatDC* masterModelDatamatPtr(const rt::Class* cls, rt::Object* model, void* map);

  // ---- the map
  // Gives the map a window by the library's resize rule (a larger buffer is kept when the window
  // shrinks; values are not preserved). 0, or ERR_NO_MEM reported to the master model as 809.
  int sizeTo(int32_t x, int32_t y, int32_t w, int32_t h);
  MatDC* orgXOrgYWidthHeight(int32_t x, int32_t y, int32_t w, int32_t h);
  // Frees the current buffer and takes over the record's.
  virtual MatDC* datamatPtr(datamat* record);
  virtual datamat* datamatPtr() { return &map_; }
  datamat* ownMap() { return &map_; }
  MatDC* orgX(int32_t x);
  MatDC* orgY(int32_t y);
  int32_t orgX() const { return map_.window.x; }
  int32_t orgY() const { return map_.window.y; }
  int32_t endX() const { return map_.window.x + map_.window.width - 1; }
  int32_t endY() const { return map_.window.y + map_.window.height - 1; }
  int32_t width() const { return map_.window.width; }
  int32_t height() const { return map_.window.height; }
  windowInfo* windowPtr() { return &map_.window; }
  int32_t* matrixPtr() { return map_.matrix; }
  virtual peakvalInfo* peakvalInfoPtr() { return &pv_; }
  DataCell* peakvalDC() const { return peakvalDC_; }
  MatDC* peakvalDC(DataCell* c);
  // The value at (x, y); a point outside the window is a programming error (fatal).
  int32_t dataAt(int32_t x, int32_t y);
  // Stores v and answers the value it replaced.
  int32_t dataAtPut(int32_t x, int32_t y, int32_t v);
  MatDC* xCoordOutOfRange(int32_t c);
  MatDC* yCoordOutOfRange(int32_t c);

  // The class name, then one "(%4d, %4d) %10d" line per point in storage order.
  MatDC* printOn(FILE* f);
  MatDC* printContentsOn(FILE* f);

  // By-name forms answering plain record pointers.
  void* datamatRecord() { return datamatPtr(); }
  void* windowRecord() { return windowPtr(); }
  void* peakvalRecord() { return peakvalInfoPtr(); }

  // The data-cell copy with an empty map (no buffer, the window kept); "shallowCopy" by name.
  MatDC* copyWithoutValues();
  // The data-cell copy with a buffer of its own holding the same values.
  rt::Object* copy() override;
  DataCell* clear() override;
  void terminate() override;

 protected:
  int32_t allocatedCount() const { return map_.size; }
  datamat map_{};
  peakvalInfo pv_{};

 private:
  DataCell* peakvalDC_ = nullptr;
};
