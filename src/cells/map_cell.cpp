/*
 * Owns one map of 32-bit integers, a window plus a value buffer, and gives access to it by record
 * pointer or by absolute coordinates. The factories create a cell and then either size it, which
 * always ends in sizeTo, or take over a given datamat. Points are addressed within the window,
 * whose origin is subtracted to find the place in a row-by-row buffer. The buffer belongs to one
 * cell: copying allocates another, while clearing, terminating or replacing the map frees it.
 */
#include "cells/map_cell.h"

#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(MatDC, DataSet, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(peakvalDC_),
         TS_FACTORY("masterModel:", masterModelNew),
         ::rt::class_op<"masterModel:orgX:orgY:width:height:", &MatDC::masterModelWindow>(),
         TS_FACTORY("masterModel:width:height:", masterModelWidthHeight),
         TS_FACTORY("masterModel:windowPtr:", masterModelWindowPtr),
         TS_FACTORY("masterModel:datamatPtr:", masterModelDatamatPtr),
         TS_OP("orgX:orgY:width:height:", orgXOrgYWidthHeight), TS_OP("datamatPtr", datamatRecord),
         TS_OP("windowPtr", windowRecord), TS_OP("peakvalInfoPtr", peakvalRecord), TS_OP("peakvalDC", peakvalDC),
         TS_OP("orgX:", orgX), TS_OP("orgY:", orgY), TS_OP("orgX", orgX), TS_OP("orgY", orgY), TS_OP("endX", endX),
         TS_OP("endY", endY), TS_OP("width", width), TS_OP("height", height), TS_OP("dataAt::", dataAt),
         TS_OP("dataAt::put:", dataAtPut), TS_OP("xCoordOutOfRange:", xCoordOutOfRange),
         TS_OP("yCoordOutOfRange:", yCoordOutOfRange), TS_OP("shallowCopy", copyWithoutValues));

namespace {
constexpr int32_t kOutOfMemoryMessage = 809;
}

MatDC::MatDC() { dm_init_data(&map_); }
MatDC::MatDC(rt::ArchiveInit a) : DataSet(a) { dm_init_data(&map_); }
MatDC::MatDC(const MatDC& other) : DataSet(other), pv_(other.pv_), peakvalDC_(other.peakvalDC_) {
  // Starts from an empty record and takes only the window. Copying the whole datamat would give
  // two cells the same matrix, and both would free it.
  dm_init_data(&map_);
  map_.window = other.map_.window;
}

MatDC* MatDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  DataCell* c = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!c) return nullptr;
  c->dataSelector(rt::sel<"datamatPtr">);
  return static_cast<MatDC*>(c);
}

MatDC* MatDC::masterModelWindow(const rt::Class* cls, rt::Object* model, int32_t x, int32_t y, int32_t w,
                                int32_t h) {
  // The receiving class's own "masterModel:" runs, so a subclass builds its cells first.
  auto* c = (cls ? cls : staticClass())->perform(rt::sel<"masterModel:">, model).as<MatDC>();
  if (c) c->orgXOrgYWidthHeight(x, y, w, h);
  return c;
}
MatDC* MatDC::masterModelWidthHeight(const rt::Class* cls, rt::Object* model, int32_t w, int32_t h) {
  return masterModelWindow(cls, model, 0, 0, w, h);
}
MatDC* MatDC::masterModelWindowPtr(const rt::Class* cls, rt::Object* model, void* window) {
  const auto* w = static_cast<const windowInfo*>(window);
  // No window record means an empty window at the origin.
  if (!w) return masterModelWindow(cls, model, 0, 0, 0, 0);
  return masterModelWindow(cls, model, w->x, w->y, w->width, w->height);
}
MatDC* MatDC::masterModelDatamatPtr(const rt::Class* cls, rt::Object* model, void* map) {
  auto* record = static_cast<datamat*>(map);
  DataCell* c = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!c) return nullptr;
  auto* m = static_cast<MatDC*>(c);
  // The caller's record still points at the same matrix afterwards, so the caller must neither
  // free it nor give it to a second cell.
  if (record) m->map_ = *record;
  return m;
}

int MatDC::sizeTo(int32_t x, int32_t y, int32_t w, int32_t h) {
  // The window fields are 16-bit, so origin and size must each lie within -32768 to 32767.
  windowInfo win{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w), static_cast<int16_t>(h)};
  int err = dm_resize_data(&map_, &win, 1);
  // An empty window keeps its origin, so its end lies one before it.
  if (!err) map_.window = win;
  if (err) {
    // Reported and answered rather than raised as an error, so the caller can go on; without a
    // master model only the log line remains.
    if (masterModel()) masterModel()->perform(rt::sel<"errorNum:">, kOutOfMemoryMessage);
    tb_printf("MatDC: no memory for a %d x %d map\n", w, h);
  }
  return err;
}

MatDC* MatDC::orgXOrgYWidthHeight(int32_t x, int32_t y, int32_t w, int32_t h) {
  (void)sizeTo(x, y, w, h);  // reported to the master model
  return this;
}

MatDC* MatDC::datamatPtr(datamat* record) {
  // The old buffer goes first, since the assignment overwrites the only pointer to it. A null
  // record just leaves the cell without its old map.
  dm_free_data(&map_);
  if (record) map_ = *record;
  return this;
}

MatDC* MatDC::orgX(int32_t x) {
  // Moves the window over an unchanged buffer: after orgX(10) on a window starting at 0, the value
  // once at x = 0 is found at x = 10.
  map_.window.x = static_cast<int16_t>(x);
  return this;
}
MatDC* MatDC::orgY(int32_t y) {
  map_.window.y = static_cast<int16_t>(y);
  return this;
}
MatDC* MatDC::peakvalDC(DataCell* c) {
  peakvalDC_ = c;
  return this;
}

int32_t MatDC::dataAt(int32_t x, int32_t y) {
  const int16_t sx = static_cast<int16_t>(x), sy = static_cast<int16_t>(y);
  // The comma expression reports the coordinate and then answers 0, so the matrix is not read
  // should error() return.
  if (sx < orgX() || sx > endX()) return xCoordOutOfRange(sx), 0;
  if (sy < orgY() || sy > endY()) return yCoordOutOfRange(sy), 0;
  // With origin (10, 20) and width 5, point (12, 21) is at index 2 + 5 * 1 = 7. The product is
  // formed in 64 bits so that a large map does not overflow it.
  return map_.matrix[(sx - orgX()) + static_cast<int64_t>(width()) * (sy - orgY())];
}

int32_t MatDC::dataAtPut(int32_t x, int32_t y, int32_t v) {
  const int16_t sx = static_cast<int16_t>(x), sy = static_cast<int16_t>(y);
  if (sx < orgX() || sx > endX()) return xCoordOutOfRange(sx), 0;
  if (sy < orgY() || sy > endY()) return yCoordOutOfRange(sy), 0;
  int32_t& cell = map_.matrix[(sx - orgX()) + static_cast<int64_t>(width()) * (sy - orgY())];
  int32_t old = cell;
  cell = v;
  return old;
}

MatDC* MatDC::xCoordOutOfRange(int32_t c) {
  error("%s coordinate = %d out of range %d to %d", "X", c, orgX(), endX());
  return this;
}
MatDC* MatDC::yCoordOutOfRange(int32_t c) {
  error("%s coordinate = %d out of range %d to %d", "Y", c, orgY(), endY());
  return this;
}

MatDC* MatDC::printOn(FILE* f) {
  std::fprintf(f, "%s\n", name());
  return printContentsOn(f);
}

MatDC* MatDC::printContentsOn(FILE* f) {
  // In an empty window the end lies before the origin, so nothing is printed and dataAt is not
  // reached.
  for (int32_t y = orgY(); y <= endY(); ++y)
    for (int32_t x = orgX(); x <= endX(); ++x) std::fprintf(f, "(%4d, %4d) %10d\n", x, y, dataAt(x, y));
  return this;
}

MatDC* MatDC::copyWithoutValues() { return static_cast<MatDC*>(DataSet::copy()); }

rt::Object* MatDC::copy() {
  auto* c = copyWithoutValues();
  // With no values to duplicate, the copy with an empty map is already complete.
  if (!c || map_.window.width <= 0 || map_.window.height <= 0 || !map_.matrix) return c;
  // The order matters: values are copied only once the new buffer has been allocated, and a
  // failure of either step discards the copy.
  if (dm_alloc_data(&c->map_) || mt_copy(&map_, &c->map_)) {
    // A copy without its values is no copy: the program's own memory is exhausted.
    c->free();
    error(" Out of memory. ");
    return nullptr;
  }
  return c;
}

DataCell* MatDC::clear() {
  DataSet::clear();
  dm_free_data(&map_);
  return this;
}

void MatDC::terminate() {
  // The buffer is released while the cell is still intact, before the base class ends it.
  dm_free_data(&map_);
  DataSet::terminate();
}
