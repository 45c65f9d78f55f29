#include "app/masks/kvl_mask_editor.h"

#include <cmath>

#include "app/file_manager/file_manager.h"
#include "app/masks/kvl_mask_ed_cntrlr.h"
#include "core/fs/dir_util.h"
#include "core/record_alloc.h"
#include "masks/mask_files.h"
#include "plots/gkernel/gpick.h"
#include "plots/gkernel/gprimitives.h"
#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/owners.h"

TS_CLASS(KVLMaskEditor, MaskEditor, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("newFrom:", newFrom), TS_OP("tstCalMarkerDefined", tstCalMarkerDefined),
         TS_OP("refCalMarkerDefined", refCalMarkerDefined), TS_OP("delTstCalMarkers", delTstCalMarkers),
         TS_OP("delRefCalMarkers", delRefCalMarkers), TS_OP("saveCalMarkersTo:", saveCalMarkersTo),
         TS_OP("loadCalMarkersFrom:", loadCalMarkersFrom), TS_OP("saveCalMarkers", saveCalMarkers),
         TS_OP("loadCalMarkers", loadCalMarkers));

namespace {
constexpr int32_t kKvlCalMarkersFileType = 30;
constexpr const char* kKvlNotAFidsFile = " Not a fiducials file, \n requires conversion, \n or is corrupted. ";

rt::Object* kvl_message(const char* text) { return rt::CharString::sprintf("%s", text); }
const char* kvl_text_of(rt::Object* o) {
  return o && o->is<rt::CharString>() ? static_cast<rt::CharString*>(o)->str() : nullptr;
}
std::string namePart(const std::string& p) {
  const size_t at = p.find_last_of("/\\");
  return at == std::string::npos ? p : p.substr(at + 1);
}
FileManager* manager_of(rt::Object* client) {
  rt::Object* fm = rt::ask_obj(client, rt::sel<"fileManager">);
  return fm && fm->is<FileManager>() ? static_cast<FileManager*>(fm) : nullptr;
}
void free_array(flt_pnt2_ary* a) {
  if (!a) return;
  dm_free_flt_pnt2_ary(a);
  delete a;
}
}  // namespace

KVLMaskEditor* KVLMaskEditor::newFrom(const rt::Class* cls, rt::Object* client) {
  auto* e = static_cast<KVLMaskEditor*>(MaskEditor::newFrom(cls ? cls : staticClass(), client));
  e->calMarkers_ = rt::make<FidsGroup>();
  e->calMarkerFileName_ = FileManager::dfltFilenameFor(kKvlCalMarkersFileType);
  return e;
}

Fiducial* KVLMaskEditor::makeCrossCalMarkerOf(float size, realPoint at) { return makeCrossFiducialOf(size, at); }

KVLMaskEditor* KVLMaskEditor::addCalMarker(Fiducial* m, int32_t n) {
  if (!m) return this;
  calMarkers_->theSelectionList()->freeContents();
  calMarkers_->theSelectionList()->add(m);
  calMarkers_->theMasterList()->add(m->shared());
  calMarkers_->theDrawList()->add(m->shared());
  m->number(n);
  redrawAndTell();
  return this;
}

KVLMaskEditor* KVLMaskEditor::deleteCalMarker(Fiducial* m) {
  if (!m) return this;
  // Each list that lets it go gives back its share; the emptied selection the last one.
  if (calMarkers_->theDrawList()->remove(m)) m->free();
  if (calMarkers_->theMasterList()->remove(m)) m->free();
  calMarkers_->theSelectionList()->freeContents();
  redrawAndTell();
  return this;
}

Fiducial* KVLMaskEditor::markerNumbered(int32_t n) const {
  rt::OrdCltn* l = calMarkers_ ? calMarkers_->theMasterList() : nullptr;
  for (uint32_t i = 0; l && i < l->size(); ++i) {
    auto* f = static_cast<Fiducial*>(l->at(int(i)));
    if (f->number() == n) return f;
  }
  return nullptr;
}

KVLMaskEditor* KVLMaskEditor::deleteNumbered(int32_t n) {
  while (Fiducial* f = markerNumbered(n)) deleteCalMarker(f);
  return this;
}

int32_t KVLMaskEditor::coords(int32_t n, int16_t* out) {
  Fiducial* f = markerNumbered(n);
  if (!f || !out) return kNoMarker;
  const realPoint p = cameraRealToCameraPixelCoord({f->theCenterX(), f->theCenterY()});
  out[0] = int16_t(std::trunc(p.x));
  out[1] = int16_t(std::trunc(p.y));
  return 0;
}

void KVLMaskEditor::addFrom(flt_pnt2_ary* a, int32_t n) {
  if (!a) return;
  const float s = viewPixelToCameraRealWidth(getDefaultFiducialSize());
  for (int32_t i = 0; i < a->count; ++i)
    addCalMarker(makeCrossCalMarkerOf(s, cameraPixelToCameraRealCoord({a->items[i].x, a->items[i].y})), n);
  free_array(a);
}

KVLMaskEditor* KVLMaskEditor::settledAfterSetting() {
  calMarkers_->theSelectionList()->freeContents();
  if (basicMode() == 2) {
    if (MaskEdCntrlr* p = panel()) p->reset();
    updateView();
    updateVideoMonitor();
  }
  changed();
  return this;
}

KVLMaskEditor* KVLMaskEditor::newTstCalMarkerCoords(flt_pnt2_ary* a) {
  if (!a) return this;
  delTstCalMarkers();
  addFrom(a, kTestMarker);
  return settledAfterSetting();
}

KVLMaskEditor* KVLMaskEditor::newRefCalMarkerCoords(flt_pnt2_ary* a) {
  if (!a) return this;
  delRefCalMarkers();
  addFrom(a, kRefMarker);
  return settledAfterSetting();
}

KVLMaskEditor* KVLMaskEditor::newCalMarkerCoords(flt_pnt2_ary* test, flt_pnt2_ary* reference) {
  if (!test && !reference) return this;
  // Markers of both kinds go, also when one array is nil.
  calMarkers_->freeContents();
  addFrom(test, kTestMarker);
  addFrom(reference, kRefMarker);
  return settledAfterSetting();
}

rt::Object* KVLMaskEditor::saveCalMarkersTo(rt::Object* path) {
  const char* p = kvl_text_of(path);
  if (!p || !store_mask_file(calMarkers_, p)) return kvl_message(" Cannot write file. ");
  calMarkerFileName_ = namePart(p);
  return nullptr;
}

rt::Object* KVLMaskEditor::loadCalMarkersFrom(rt::Object* path) {
  const char* p = kvl_text_of(path);
  if (!p || !u_file_status(p)) return kvl_message(" Cannot open file. ");
  rt::Owned<rt::Object> root(read_mask_file(p, MaskFileKind::markers).root);
  if (!root || !root->isMemberOf(FidsGroup::staticClass())) return kvl_message(kKvlNotAFidsFile);
  calMarkerFileName_ = namePart(p);
  calMarkers_->free();
  calMarkers_ = static_cast<FidsGroup*>(root.release());
  // The working lists of mode 2 were the old group's.
  setLists();
  updateView();
  updateVideoMonitor();
  if (MaskEdCntrlr* p = panel()) p->reset();
  changed();
  return nullptr;
}

MaskEditor* KVLMaskEditor::saveCalMarkers() {
  if (FileManager* fm = manager_of(client())) {
    fm->setup()->confirmOverwrite(1)->notify(1)->verbose(1);
    rt::Object* dflt = kvl_message(calMarkerFileName_.c_str());
    fm->saveForUsing(kKvlCalMarkersFileType, this, rt::sel<"saveCalMarkersTo:">, dflt, 1);
    dflt->free();
  }
  return this;
}

MaskEditor* KVLMaskEditor::loadCalMarkers() {
  if (FileManager* fm = manager_of(client())) {
    fm->setup()->notify(1)->verbose(1);
    rt::Object* dflt = kvl_message(calMarkerFileName_.c_str());
    fm->loadForUsing(kKvlCalMarkersFileType, this, rt::sel<"loadCalMarkersFrom:">, dflt, 1);
    dflt->free();
  }
  return this;
}

// ---- calibration-marker mode

MaskEditor* KVLMaskEditor::setTitleForBasicMode() {
  if (basicMode() != 2) return MaskEditor::setTitleForBasicMode();
  assignSTR("Cal Marker Editor");
  return this;
}

Figure* KVLMaskEditor::addCrossOf(float size, realPoint at) {
  if (basicMode() != 2) return MaskEditor::addCrossOf(size, at);
  MaskEdCntrlr* p = panel();
  auto* kvl = p && p->is<KVLMaskEdCntrlr>() ? static_cast<KVLMaskEdCntrlr*>(p) : nullptr;
  // By hand at most one marker of each kind: a second needs the first deleted.
  int32_t n = 0;
  if (kvl && kvl->testBtnPushed() && !tstCalMarkerDefined()) n = kTestMarker;
  else if (kvl && kvl->refBtnPushed() && !refCalMarkerDefined()) n = kRefMarker;
  if (!n) return nullptr;
  Fiducial* m = makeCrossCalMarkerOf(size, at);
  addCalMarker(m, n);
  return m;
}

MaskEditor* KVLMaskEditor::deleteSelectedFigures() {
  if (basicMode() != 2) return MaskEditor::deleteSelectedFigures();
  rt::OrdCltn* sel = calMarkers_->theSelectionList();
  if (sel->size() == calMarkers_->theDrawList()->size()) {
    calMarkers_->freeContents();
  } else {
    for (uint32_t i = 0; i < sel->size(); ++i) {
      rt::Object* m = sel->at(int(i));
      if (calMarkers_->theDrawList()->remove(m)) m->free();
      if (calMarkers_->theMasterList()->remove(m)) m->free();
    }
    sel->freeContents();
  }
  return redrawAndTell();
}

MaskEditor* KVLMaskEditor::drawFiguresSolidOn(int device) {
  MaskEditor::drawFiguresSolidOn(device);
  // The base may draw while it is being made, before the markers' group exists.
  if (basicMode() != 2 || !calMarkers_) return this;
  rt::OrdCltn* l = calMarkers_->theDrawList();
  for (uint32_t i = 0; i < l->size(); ++i) {
    auto* f = static_cast<Figure*>(l->at(int(i)));
    fill_color_index(device, f->isFilled() ? 255 : 0);
    f->drawSolidOn(device);
  }
  return this;
}

MaskEditor* KVLMaskEditor::drawFiguresOutlinedOn(int device) {
  MaskEditor::drawFiguresOutlinedOn(device);
  rt::OrdCltn* l = calMarkers_ ? calMarkers_->theDrawList() : nullptr;
  if (basicMode() != 2 || !l || l->isEmpty()) return this;
  line_color_index(device, 255);
  text_color_index(device, 255);
  text_alignment(device, 6, 2, 0, 0);
  character_height(device, getFiducialCharHeight());
  for (uint32_t i = 0; i < l->size(); ++i) static_cast<Figure*>(l->at(int(i)))->drawOutlinedOn(device);
  return this;
}

MaskEditor* KVLMaskEditor::setLists() {
  MaskEditor::setLists();
  if (basicMode() == 2 && calMarkers_)
    useListsOf(calMarkers_->theMasterList(), calMarkers_->theDrawList(), calMarkers_->theSelectionList());
  return this;
}

MaskEditor* KVLMaskEditor::reset() {
  if (basicMode() == 2 && calMarkers_) calMarkers_->freeContents();
  return MaskEditor::reset();
}

InterfVwCntrlr* KVLMaskEditor::defaultCntrlr() {
  return KVLMaskEdCntrlr::newFrom(KVLMaskEdCntrlr::staticClass(), this);
}

void KVLMaskEditor::terminate() {
  if (calMarkers_) calMarkers_->free();
  calMarkers_ = nullptr;
  MaskEditor::terminate();
}
