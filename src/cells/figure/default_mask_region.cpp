/*
 * Narrows a map's analysis window to the mask editor's default mask, and hands automatic figures
 * to that editor. default_mask_region works alone on the mask record, while the other helpers
 * serve a caller that builds shapes, collects them as figures in one list and passes that list to
 * show_auto_mask. The editor and the application are reached by operation name, so optional
 * operations are tested before they are performed.
 */
#include "cells/figure/default_mask_region.h"

#include "cells/figure/figure_sources.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/sys_info.h"
#include "core/window.h"
#include "runtime/class.h"
#include "runtime/owners.h"

namespace figure {

namespace {
bool answers_true(rt::Object* o, rt::Sel op) { return o && o->respondsTo(op) && o->perform(op).integer() != 0; }
}  // namespace

rt::Object* mask_editor(rt::Object* model) {
  return model && model->respondsTo(rt::sel<"maskEditor">) ? model->perform(rt::sel<"maskEditor">).obj() : nullptr;
}

rt::Object* make_by_name(const char* cls, rt::Sel op, rt::Value arg) {
  const rt::Class* c = rt::class_named(cls);
  return c && c->respondsTo(op) ? c->perform(op, arg).obj() : nullptr;
}

rt::Object* camera_real_point(rt::Object* editor, double x, double y) {
  const rt::Class* pf = rt::class_named("PointF");
  rt::Owned<rt::Object> pixel(pf ? pf->perform(rt::sel<"x:y:">, x, y).obj() : nullptr);
  return pixel && editor->respondsTo(rt::sel<"cameraPixelToCameraRealCoord:">)
             ? editor->perform(rt::sel<"cameraPixelToCameraRealCoord:">, pixel.get()).obj()
             : nullptr;
}

bool add_figure(rt::OrdCltn* figures, rt::Object* made, bool filled) {
  // Ownership is taken before anything can fail, so an early return frees the shape.
  rt::Owned<rt::Object> shape(made);
  rt::Object* fig = shape ? make_by_name("Figure", rt::sel<"geometric:">, shape.get()) : nullptr;
  if (!fig) return false;
  shape.release();  // the figure holds it
  fig->perform(rt::sel<"isFilled:">, filled ? 1 : 0);
  figures->add(fig);
  return true;
}

MaskRegion default_mask_region(rt::Object* editor, const datamat* in, DataOwner* masked, const datamat** data,
                               windowInfo* analysis) {
  const auto* mk = record<const mask>(editor, rt::sel<"defaultMask">);
  dataExtent extent{};
  uint8_t empty = 1, full = 0, rectangular = 0;
  if (mk) mt_mask_status(mk, &extent, &empty, &full, &rectangular);
  // A missing mask record is refused with the same message as an empty mask.
  if (!mk || empty) return {364, 0};
  if (full) return {};
  // The copy keeps the source window apart from the output of the intersection. A source at 0, 0
  // sized 100 x 100 and bounds at 20, 30 sized 100 x 40 leave 20, 30 sized 80 x 40.
  const windowInfo source = *analysis;
  const windowInfo bounds{extent.x, extent.y, extent.width, extent.height};
  if (wn_intersect(&source, &bounds, analysis)) return {838, 0};
  // For a rectangle the narrowed window already describes the region, so no map is copied.
  if (rectangular) return {};
  if (int err = masked->alloc(*analysis)) return {0, err};
  if (int err = mt_extract(in, &masked->m)) return {0, err};
  if (int err = mt_mask_data(mk, &masked->m)) return {0, err};
  // The mask may have invalidated whole edge rows or columns, so the window is searched again.
  // *data moves to the copy only after every step has succeeded; on an error it still points at
  // the source, though *analysis may already be narrowed.
  if (int err = mt_find_data_window(&masked->m, &masked->m.window, analysis)) return {0, err};
  *data = &masked->m;
  return {};
}

void show_auto_mask(rt::Object* model, rt::Object* editor, rt::OrdCltn* figures) {
  editor->perform(rt::sel<"dfltCursorExclude">);
  editor->perform(rt::sel<"setDefaultMask:">, figures);
  editor->perform(rt::sel<"updateView">);
  if (!answers_true(model, rt::sel<"videoMonitorContext">) || !answers_true(model, rt::sel<"videoMonitorMasks">))
    return;
  // The overlay bits are read before updateVideoMonitor, because that update removes what they
  // describe.
  int32_t overlay = 0;
  if (rt::Object* hw = model->respondsTo(rt::sel<"instrHardwareIfAny">) ? model->perform(rt::sel<"instrHardwareIfAny">).obj()
                                                                          : nullptr)
    if (const auto* sys = record<const sysInfo>(hw, rt::sel<"sysInfoPtr">)) overlay = sys->videoMonitorUsed;
  // The editor's update leaves only the masks on the monitor; what else it showed comes back.
  editor->perform(rt::sel<"updateVideoMonitor">);
  if (overlay & kOverlayResults) model->perform(rt::sel<"resultsToVideoMonitor">);
  if (overlay & kOverlayCrosses) model->perform(rt::sel<"markersToVideoMonitor">);
}

}  // namespace figure
