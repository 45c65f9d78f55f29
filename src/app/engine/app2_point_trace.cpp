// The application as the data source of its point-trace cell: the intensity of one camera pixel
// over the frames of an acquisition slot.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/wavelength_tuning/point_extraction.h"
#include "app/engine/app2.h"
#include "core/record_alloc.h"
#include "core/records.h"
#include "masks/point_f.h"

namespace {

constexpr int32_t kSourceFrames = 1, kSourceFramesWindow = 4;
constexpr int16_t kMinTraceFrames = 8;

int32_t intOf(rt::Object* o, rt::Sel s, int32_t dflt) {
  return o && o->respondsTo(s) ? int32_t(o->perform(s).integer()) : dflt;
}

// The slot the client traces, or -1 when it does not trace acquisition frames of a slot.
int32_t slotOf(rt::Object* client, bool windowQuery) {
  const int32_t src = intOf(client, rt::sel<"ptTraceDataSrc">, 0);
  if (src != kSourceFrames && !(windowQuery && src == kSourceFramesWindow)) return -1;
  const int32_t i = intOf(client, rt::sel<"acSrcIndex">, -1);
  return i >= 0 && i < App::kSlots ? i : -1;
}

// The intensity of the pixel at camera point (x, y) in each of the record's frames, into out;
// false for a point outside the record's window.
bool tracePixel(const acmat* ac, int32_t x, int32_t y, double* out) {
  if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return false;
  const int32_t packed = int32_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
  double mean = 0;
  return mt_pt_trace_ac(ac, packed, 0, ac->n_frames, out, &mean, 0) == 0;
}

}  // namespace

int32_t App2::ptTraceDataSrcInfoValidFor(rt::Object* client) {
  const int32_t i = slotOf(client, false);
  return i >= 0 && measurement().acMatValid(i) && acmatPtr(i)->n_frames >= kMinTraceFrames ? 1 : 0;
}

namespace {

// The point-trace cell of the tree below `parent` (it hangs under the intensity map), or null.
DataCell* traceCellBelow(rt::Object* parent) {
  rt::OrdCltn* kids = parent && parent->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(parent)->children()
                                                                          : nullptr;
  for (uint32_t i = 0; kids && i < kids->size(); ++i) {
    rt::Object* c = kids->at(int(i));
    if (!c->isKindOf(DataCell::staticClass())) continue;
    auto* cell = static_cast<DataCell*>(c);
    if (std::string(cell->identSTR()) == "D_PT_HIST_TRACE") return cell;
    if (DataCell* below = traceCellBelow(cell)) return below;
  }
  return nullptr;
}

}  // namespace

int32_t App2::ptTraceDataSrcInfoValid() {
  DataCell* trace = traceCellBelow(this);
  // By name: a multi-surface application answers for its own trace sources.
  return trace ? int32_t(perform(rt::sel<"ptTraceDataSrcInfoValid:">, static_cast<rt::Object*>(trace)).integer()) : 0;
}

void* App2::ptTraceWindowInfoPtr(rt::Object* client) {
  const int32_t i = slotOf(client, true);
  return i >= 0 && measurement().acMatValid(i) ? &acmatPtr(i)->window : nullptr;
}

App2* App2::getPtTraceAtForClient(int32_t index, rt::Object* client) {
  const int32_t i = slotOf(client, false);
  if (i < 0 || !client->respondsTo(rt::sel<"getTraceInfoAt:">) || !client->respondsTo(rt::sel<"getTraceCoordAt:">))
    return this;
  const acmat* ac = acmatPtr(i);
  auto* list = static_cast<flt_pnt2_ary*>(client->perform(rt::sel<"getTraceInfoAt:">, index).ptr());
  auto* point = client->perform(rt::sel<"getTraceCoordAt:">, index).as<PointF>();
  const int16_t n = ac->n_frames;
  if (!list || !point || n <= 0 || dm_resize_flt_pnt2_ary(list, n, 0) != 0) return this;
  std::vector<double> values(static_cast<size_t>(n));
  const bool ok = tracePixel(ac, int32_t(point->x()), int32_t(point->y()), values.data());
  for (int16_t j = 0; j < n; ++j) list->items[j] = {float(j), ok ? float(values[size_t(j)]) : 65535.f};
  return this;
}
