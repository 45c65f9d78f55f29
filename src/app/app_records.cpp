// The application's records: its ten data slots and their valid flags, the further maps, the
// camera's extent, loading a data file into slot 0 and the cells found by identifier.
#include "app/app.h"

#include <cmath>
#include <unordered_set>

#include "app/app_cell_search.h"
#include "app/app_cell_values.h"
#include "app/application_file.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"


namespace {

bool valid_slot(int32_t slot) { return slot >= 0 && slot < App::kSlots; }

}  // namespace

App* App::acDataValid(int32_t v) {
  meas_.acValid[0] = v;
  return this;
}

datamat* App::cnmatPtr(int32_t slot) { return valid_slot(slot) ? &meas_.cn[slot] : nullptr; }
acmat* App::acmatPtr(int32_t slot) { return valid_slot(slot) ? &meas_.ac[slot] : nullptr; }

int32_t App::cnMatValid(int32_t slot) {
  if (!valid_slot(slot)) return 0;
  return slot == 0 ? dataValid() : meas_.cnValid[slot];
}

App* App::setCnMatValidIndex(int32_t flag, int32_t slot) {
  if (!valid_slot(slot)) return this;
  if (slot == 0)
    setDataValid(flag);
  else
    meas_.cnValid[slot] = flag;
  return this;
}

App* App::getCnMatValidArray(void* array) {
  auto* out = static_cast<int32_t*>(array);
  for (int i = 0; out && i < kSlots; ++i) out[i] = cnMatValid(i);
  return this;
}

int32_t App::getNumValidCnMats() {
  int32_t n = 0;
  for (int i = 0; i < kSlots; ++i) n += cnMatValid(i) != 0;
  return n;
}

App* App::mapValid(Map m, int32_t v) {
  if (m >= 0 && m < kMapCount) meas_.mapValid[m] = v;
  return this;
}

namespace {

// The cells of an attribute: a menu with every cell in it, the result cells that attribute menus
// hold among them too (which a menu's own gathering leaves out), with their children.
void gatherAttribute(rt::Object* a, rt::OrdCltn* into) {
  if (a->isKindOf(DataCell::staticClass())) {
    static_cast<DataCell*>(a)->addAllToCltn(into);
    return;
  }
  if (!a->isKindOf(ParamCell::staticClass())) return;
  into->add(a);
  rt::OrdCltn* kids = static_cast<ParamCell*>(a)->children();
  for (uint32_t i = 0; kids && i < kids->size(); ++i) gatherAttribute(kids->at(int(i)), into);
}

}  // namespace

App* App::createResultsCltn() {
  if (!resultsCltn_) resultsCltn_ = rt::make<rt::OrdCltn>();
  while (!resultsCltn_->isEmpty()) resultsCltn_->remove(resultsCltn_->firstElement());
  auto* cells = rt::make<rt::OrdCltn>();
  addAllToCltn(cells);
  auto* attributes = rt::make<rt::OrdCltn>();
  for (uint32_t i = 0; i < cells->size(); ++i)
    if (cells->at(int(i))->isKindOf(DataCell::staticClass()))
      if (rt::OrdCltn* attrs = static_cast<DataCell*>(cells->at(int(i)))->attributes())
        for (uint32_t k = 0; k < attrs->size(); ++k) gatherAttribute(attrs->at(int(k)), attributes);
  // Those that keep statistics are the results, each once, the tree's first (a set of those
  // taken: an application holds thousands of cells).
  std::unordered_set<rt::Object*> taken;
  for (rt::OrdCltn* from : {cells, attributes})
    for (uint32_t i = 0; i < from->size(); ++i)
      if (rt::Object* c = from->at(int(i)); c->respondsTo(rt::sel<"accumulate::">) && taken.insert(c).second)
        resultsCltn_->add(c);
  cells->free();
  attributes->free();
  return this;
}

App* App::releaseFilmMaps() {
  for (Map m : {kFilmThickness, kFilmBottomSurf}) {
    if (meas_.filmMapsOwned)
      dm_free_data(&meas_.maps[m]);
    else
      meas_.maps[m] = datamat{};
    meas_.mapValid[m] = 0;
  }
  meas_.filmMapsOwned = 0;
  return this;
}

int32_t App::anyHeightOrIntensityDataValid() { return dataValid() || meas_.acValid[0]; }

// The seven further maps: the five diagnostic maps and the two film maps.
int32_t App::anyDataValid() {
  if (anyHeightOrIntensityDataValid()) return 1;
  for (Map m : {kModMap, kStdDevMap, kRampCalMap, kRampSlopeMap, kPeakFrameMap, kFilmThickness, kFilmBottomSurf})
    if (meas_.mapValid[m]) return 1;
  return 0;
}

App* App::fringeContrasts(double ref, double test) {
  fringeContrastRef_ = ref;
  fringeContrastTest_ = test;
  return this;
}

App* App::worldCoordExtent(uint32_t e) {
  worldExtent_ = e;
  camera_.params.width = static_cast<int32_t>(e >> 16);
  camera_.params.height = static_cast<int32_t>(e & 0xFFFF);
  return this;
}

uint32_t App::cameraCoordExtent() const {
  return (static_cast<uint32_t>(camera_.params.width & 0xFFFF) << 16) | static_cast<uint32_t>(camera_.params.height & 0xFFFF);
}

uint32_t App::cameraCoordCenter() const {
  uint32_t e = cameraCoordExtent();
  uint32_t w = e >> 16, h = e & 0xFFFF;
  return (((w - 1) / 2) << 16) | ((h - 1) / 2);
}

App* App::cameraContext(int32_t c) {
  camera_.context = c;
  return this;
}

App* App::copyEditorFidsToAttr(void*) { return this; }

App* App::fileManager(rt::Object* fm) {
  files_.manager = fm;
  return this;
}

rt::CharString* App::loadDataFrom(const char* path) {
  swinfo sw{};
  dm_free_data(&meas_.cn[0]);
  dm_free_ac(&meas_.ac[0]);
  int err = df_read_data_file(path, &sw, &meas_.attr, &meas_.ac[0], &meas_.cn[0]);
  camera_.liveData = 0;
  // A header without a calibration holds 0 or the no-value float.
  const float res = meas_.attr.lateral_res;
  lateralRes_ = err == 0 && std::isfinite(res) && res > 0 && res < kNoFloat ? res : 0;
  meas_.acValid[0] = err == 0 && meas_.ac[0].matrix != nullptr;
  setDataValid(err == 0 && meas_.cn[0].matrix != nullptr);
  return err ? rt::make<rt::CharString>(errorNumToText(err)) : nullptr;
}

DataSet* App::loadData() {
  // A user command, from a button or a menu: what an earlier command left raised must not make
  // the loaded data's cells skip their processing.
  userAbortFlag = 0;
  resetContextAttributes();
  return DataSet::loadData();
}

App* App::markDataValid(int32_t v) {
  setDataValid(v);
  return this;
}

const rt::Class* App::configClass() { return AppVwCfg::staticClass(); }

const app_cells::IdentIndex& App::identIndex() {
  if (!identIndex_) identIndex_ = std::make_shared<app_cells::IdentIndex>();
  return *identIndex_;
}
ParamCell* app_cells::value_cell(App* app, const char* ident) { return app->valueCellWithIdent(ident); }
rt::Object* app_cells::attribute_cell(App* app, const char* ident) { return app->attributeWithIdent(ident); }

ParamCell* App::cellWithIdent(const char* ident) {
  identIndex();
  return identIndex_->param(this, ident);
}
rt::Object* App::attributeWithIdent(const char* ident) {
  identIndex();
  return identIndex_->attribute(this, ident);
}

rt::Object* App::masterLinearUnitSystemPC() { return cellWithIdent("P_LN_UNIT_SYS"); }
rt::Object* App::masterAngleUnitSystemPC() { return cellWithIdent("P_AN_UNIT_SYS"); }
