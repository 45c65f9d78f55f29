// The calibration markers of a wavelength-tuning application: the mask editor that keeps them,
// loaded with the masks and fiducials when it is made, the check before a scan that the markers
// the application needs exist, and the square camera window around each marker whose pixels the
// analysis gathers. The editor counts rows from the other edge of the camera.
#include <algorithm>
#include <cstdio>
#include <new>

#include "app/app_cell_values.h"
#include "app/masks/kvl_mask_editor.h"
#include "applications/app_families.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file_header.h"
#include "instrument/acquisition/acq_parms.h"
#include "runtime/char_string.h"

namespace {

constexpr int32_t kMarkerMsgNoTest = 547, kMarkerMsgNoRef = 543, kMarkerMsgInvalid = 650, kMarkerMsgNoMemory = 809;

}  // namespace

rt::Object* KVLApp::newMaskEditor() { return KVLMaskEditor::newFrom(KVLMaskEditor::staticClass(), this); }

App* KVLApp::autoLoadMaskEditorFiles() {
  // Masks, fiducials, then markers, each only while the ones before it loaded.
  static constexpr struct {
    const char* cell;
    int32_t kind;
  } kLoads[] = {{"P_AUTO_LOAD_MASKS", 3}, {"P_AUTO_LOAD_FIDUCIALS", 7}, {"P_AUTO_LOAD_CAL_MARKERS", 30}};
  for (const auto& l : kLoads) {
    if (!app_cells::stateOf(this, l.cell)) continue;
    if (rt::CharString* m = autoLoadMaskEditorFile(l.kind)) {
      errorNum(-1);
      errorMessage(m);
      m->free();
      break;
    }
  }
  return this;
}

int32_t KVLApp::checkCalMarkers() {
  const auto* ap = static_cast<const acqParms*>(acqParmsPtr());
  const int32_t mode = ap && ap->valid ? ap->acq_mode : app_cells::keyOf(this, "P_ACQUISITION_MODE");
  if (mode != 7) return 0;
  // The first scan is the editor's first need: made now, it loads the markers the application
  // names, so that a fresh application measures on the markers it was saved with.
  if (!windows().maskEditor) createMaskEditor();
  auto* editor = dynamic_cast<KVLMaskEditor*>(windows().maskEditor);
  if (!(editor && editor->tstCalMarkerDefined()) && tstCalMarkerRequired()) return kMarkerMsgNoTest;
  if (!(editor && editor->refCalMarkerDefined()) && refCalMarkerRequired()) return kMarkerMsgNoRef;
  return 0;
}

App* KVLApp::setCalMarkersAtRefCoord(void* test, void* reference) {
  if ((test || reference) && !windows().maskEditor) createMaskEditor();
  auto* editor = dynamic_cast<KVLMaskEditor*>(windows().maskEditor);
  auto* t = static_cast<flt_pnt2_ary*>(test);
  auto* r = static_cast<flt_pnt2_ary*>(reference);
  const float top = float(camera().height - 1);
  for (flt_pnt2_ary* list : {t, r})
    for (int32_t i = 0; list && i < list->count; ++i) list->items[i].y = top - list->items[i].y;
  if (editor && (t || r)) editor->newCalMarkerCoords(t, r);
  return this;
}

App* KVLApp::copyEditorFidsToAttr(void* record) {
  App2::copyEditorFidsToAttr(record);
  return copyEditorCGToAttr(record);
}

App2* KVLApp::copyAttrFidsToEditor(void* record) {
  App2::copyAttrFidsToEditor(record);
  copyAttrCGToEditor(record);
  return this;
}

App* KVLApp::copyEditorCGToAttr(void* record) {
  auto* a = static_cast<dfAttr*>(record);
  auto* editor = dynamic_cast<KVLMaskEditor*>(windows().maskEditor);
  if (!a || !editor || (!editor->tstCalMarkerDefined() && !editor->refCalMarkerDefined())) return this;
  const float top = float(a->camera_height - 1);
  int16_t at[2] = {};
  if (editor->tstCalMarkerDefined()) {
    if (editor->tstCalMarkerCoords(at)) return this;
    a->n_tst_cal_markers = 1;
    a->tst_cal_markers[0] = float(at[0]), a->tst_cal_markers[1] = top - float(at[1]);
  }
  if (editor->refCalMarkerDefined()) {
    if (editor->refCalMarkerCoords(at)) return this;
    a->n_ref_cal_markers = 1;
    a->ref_cal_markers[0] = float(at[0]), a->ref_cal_markers[1] = top - float(at[1]);
  }
  return this;
}

App* KVLApp::copyAttrCGToEditor(void* record) {
  auto* a = static_cast<dfAttr*>(record);
  auto* editor = dynamic_cast<KVLMaskEditor*>(windows().maskEditor);
  if (!a || !editor) return this;
  const float top = float(dfattrPtr()->camera_height - 1);
  // The editor takes both lists over; a kind the record has none of leaves it without markers.
  constexpr int32_t kMost = int32_t(sizeof a->tst_cal_markers / sizeof a->tst_cal_markers[0] / 2);
  flt_pnt2_ary* lists[2] = {};
  const struct {
    int16_t count;
    const float* xy;
  } kinds[2] = {{a->n_tst_cal_markers, a->tst_cal_markers}, {a->n_ref_cal_markers, a->ref_cal_markers}};
  auto release = [](flt_pnt2_ary* l) {
    if (!l) return;
    dm_free_flt_pnt2_ary(l);
    delete l;
  };
  for (int k = 0; k < 2; ++k) {
    const int32_t n = std::clamp<int32_t>(kinds[k].count, 0, kMost);
    auto* list = new (std::nothrow) flt_pnt2_ary{};
    if (list) list->count = n;
    if (!list || (n > 0 && dm_alloc_flt_pnt2_ary(list))) {
      release(lists[0]);
      release(list);
      errorNum(kMarkerMsgNoMemory);
      return this;
    }
    list->count = n;
    for (int32_t i = 0; i < n; ++i) list->items[i] = {kinds[k].xy[2 * i], top - kinds[k].xy[2 * i + 1]};
    lists[k] = list;
  }
  editor->newCalMarkerCoords(lists[0], lists[1]);
  return this;
}

int32_t KVLApp::calGroupWindow(windowInfo* w, bool test) {
  w->width = w->height = 0;
  auto* editor = dynamic_cast<KVLMaskEditor*>(windows().maskEditor);
  if (!editor) return 0;
  if (camera().height == 0) {
    tb_printf(test ? " setTstCalGroupWindow: invalid cameraParams.\n" : " setRefCalGroupWindow: invalid cameraParams.\n");
    return kMarkerMsgInvalid;
  }
  const int32_t top = camera().height - 1;
  if (!(test ? editor->tstCalMarkerDefined() : editor->refCalMarkerDefined())) {
    if (test) return tstCalMarkerRequired() ? kMarkerMsgNoTest : 0;
    return refCalMarkerRequired() ? kMarkerMsgNoRef : 0;
  }
  auto* ap = static_cast<acqParms*>(acqParmsPtr());
  const int32_t size = ap && ap->valid ? kvl_acq_fields(ap)->calMarkerWinSize
                                       : app_cells::keyOf(this, "P_FTPSI_CAL_MARKER_WIN_SIZE", 3);
  int16_t at[2] = {};
  if (int32_t m = test ? editor->tstCalMarkerCoords(at) : editor->refCalMarkerCoords(at)) return m;
  const int32_t half = (size - 1) / 2;
  *w = windowInfo{int16_t(at[0] - half), int16_t(top - at[1] - half), int16_t(size), int16_t(size)};
  return 0;
}

int32_t KVLApp::setTstCalGroupWindow(void* window) { return calGroupWindow(static_cast<windowInfo*>(window), true); }
int32_t KVLApp::setRefCalGroupWindow(void* window) { return calGroupWindow(static_cast<windowInfo*>(window), false); }
