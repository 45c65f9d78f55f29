/*
 * Filters a spectrum down to one texture direction and presents the result as a height map that
 * can be plotted and saved. The factory binds a cell to a client and a slot, and each run asks
 * that client by selector for its transform, source map and the slot's angle, width and bin. The
 * filtered map has its own validity flag, which the child cells read through this cell, while the
 * cell's general flag decides whether saving is allowed. Failures in a run are reported to the
 * master model by number and raise the shared abort flag.
 */
#include "cells/spectrum/texture_angle_cell.h"

#include <algorithm>
#include <cstdio>

#include "analysis/texture/spectra/spectrum_texture.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/spectrum/radon_profile_cell.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "files/data_file/raw_save.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "results/unit_converters/unit_codes.h"


// The children and the file manager reach this cell through these names: clientSelect hands out
// srcMatPtr, srcDataValid, srcPvInfoPtr and srcPvDC, and saveTextureData hands out saveDataTo:. A
// name changed here must change there too.
TS_CLASS(TextureAngleDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("client:select:", clientSelect), TS_OP("configClass", configClass),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("saveTextureData", saveTextureData),
         TS_OP("saveDataTo:", saveTextureTo), TS_OP("srcMatPtr", srcMatRecord), TS_OP("srcDataValid", srcDataValid),
         TS_OP("srcPvInfoPtr", srcPvInfoRecord), TS_OP("srcPvDC", srcPvDC));

namespace {


// A null object or one that does not know the selector gives no value, so process needs no
// separate check for each question.
double ask_double(rt::Object* o, rt::Sel s, int32_t index) {
  return o && o->respondsTo(s) ? o->perform(s, index).dbl() : kNoValue;
}
void* ask_record(rt::Object* o, rt::Sel s) { return o && o->respondsTo(s) ? o->perform(s).ptr() : nullptr; }

}  // namespace

// Both constructors initialise the record, because the destructor frees it even if the cell never
// ran.
TextureAngleDC::TextureAngleDC() { dm_init_data(&filtered_); }
TextureAngleDC::TextureAngleDC(rt::ArchiveInit a) : MatDC(a) { dm_init_data(&filtered_); }
TextureAngleDC::~TextureAngleDC() { dm_free_data(&filtered_); }

// A null client leads to a null model, and the answer is null if the base factory makes no cell.
// The client is kept as a plain pointer and asked again on every run.
TextureAngleDC* TextureAngleDC::clientSelect(const rt::Class* cls, rt::Object* client, int32_t slot) {
  rt::Object* model = client && client->respondsTo(rt::sel<"masterModel">) ? client->perform(rt::sel<"masterModel">).obj()
                                                                          : nullptr;
  auto* c = static_cast<TextureAngleDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  const int32_t n = spectrum_slot_number(slot);
  char text[48];
  std::snprintf(text, sizeof text, "Texture Angle %d", n);
  c->labelSTR(text);
  std::snprintf(text, sizeof text, "D_TEXTURE_ANGLE_%d", n);
  c->identSTR(text)->menuKey(3);
  c->lateral_ = model_converter(model, rt::sel<"lateralUnitsConverter">);
  c->angle_ = model_converter(model, rt::sel<"angleUnitsConverter">);
  c->height_ = model_converter(model, rt::sel<"heightUnitsConverter">);
  c->linear_ = model_converter(model, rt::sel<"linearUnitsConverter">);
  c->directionAngle_ = kNoValue;
  c->client_ = client;
  c->slot_ = slot;
  c->filteredValid_ = 0;
  c->save_ = rt::make<ActPC>();
  c->save_->labelSTR("Save Data")->identSTR("B_SAVE_TEXTURE_DATA");
  c->save_->client(c)->actionSelector(rt::sel<"saveTextureData">);
  c->addActuator(c->save_);
  auto angle = [&](const char* ident, const char* label) {
    auto* p = rt::make<NumPC>();
    p->identSTR(ident)->labelSTR(label);
    p->defaultWidth(7)->defaultPrec(2);
    return p;
  };
  c->minAngle_ = angle("P_TEXTURE_MIN_ANGLE", "Min Angle: ");
  c->maxAngle_ = angle("P_TEXTURE_MAX_ANGLE", "Max Angle: ");
  // Both limits start without a value and accept 0 to 180. Registering the cell as a dependent is
  // what brings their changes to updateBecause; terminate undoes it.
  for (NumPC* p : {c->minAngle_, c->maxAngle_}) {
    p->number(kNoValue);
    p->minNumber(0)->maxNumber(180);
    p->rt::Object::addDependent(c);
    c->addParam(p);
  }
  c->minAngleA_ = angle("A_TEXTURE_MIN_ANGLE", "Min Angle: ");
  c->maxAngleA_ = angle("A_TEXTURE_MAX_ANGLE", "Max Angle: ");
  for (NumPC* a : {c->minAngleA_, c->maxAngleA_}) {
    a->readOnly(1);
    c->addAttrib(a);
  }
  // The peak and valley cell takes its figures from this cell by selector. It is stored in
  // pvGroup_ because the plot below looks it up through srcPvDC.
  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      nullptr, model, kPixels, c->lateral_, kCounts, c->height_);
  pv->dataSelector(rt::sel<"srcPvInfoPtr">)->dataValidSelector(rt::sel<"srcDataValid">)->dataSource(c);
  pv->menuKey(3);
  c->pvGroup_ = pv;
  c->addChild(pv);
  if (NumDC* d = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, kDegrees, c->angle_)) {
    d->labelSTR("Texture Direction Angle")->identSTR("D_TEXTURE_DIR_ANGLE")->menuKey(3);
    d->dataType('d');
    // The child reads the member directly, so it follows each run without being told, and the
    // member must stay in place as long as the child uses it.
    d->dataPtr(&c->directionAngle_);
    c->addChild(d);
  }
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  if (FcPlotDC* plot = FcPlotDC::masterModelUnits(nullptr, model, kPixels, c->lateral_, kCounts, c->height_)) {
    plot->labelSTR("Texture Angle Plot")->identSTR("D_TXTR_ANGLE_PLOT");
    plot->peakvalDCSelector(rt::sel<"srcPvDC">);
    plot->dataValidSelector(rt::sel<"srcDataValid">)->dataSelector(rt::sel<"srcMatPtr">)->dataSource(c);
    plot->defaultColorSetIndex(4);
    c->addChild(plot);
  }
  return c;
}

// The outputs are cleared first, so a return for lack of data leaves no angle and no valid map
// from the run before. Such returns raise no message.
DataCell* TextureAngleDC::process() {
  setDataValid(0);
  filteredValid_ = 0;
  directionAngle_ = kNoValue;
  rt::Object* s = client_;
  if (!s || !s->respondsTo(rt::sel<"srcDataValid">) || !s->perform(rt::sel<"srcDataValid">).integer()) return this;
  const auto* re = static_cast<const floatmat*>(ask_record(s, rt::sel<"realData">));
  const auto* im = static_cast<const floatmat*>(ask_record(s, rt::sel<"imagData">));
  const auto* src = static_cast<const datamat*>(ask_record(s, rt::sel<"srcMatPtr">));
  if (!re || !im || !src || !re->matrix || !im->matrix) return this;
  const windowInfo w{0, 0, src->window.width, src->window.height};
  int err = dm_resize_data(&filtered_, &w, 0);
  // Slots count from 1 and the client's indexes from 0, so slot 5 asks for index 4, the 0-degree
  // direction.
  const int32_t index = slot_ - 1;
  const double angle = ask_double(s, rt::sel<"textureAngle:">, index);
  // Two angles are needed: the texture angle is the one displayed, while this one steers the
  // filter. If either is missing the slot has no direction and the run stops quietly.
  const double raw = ask_double(s, rt::sel<"anglesDgr:">, index);
  if (!err && (is_no_value(angle) || is_no_value(raw))) return this;
  if (!err) {
    directionAngle_ = angle;
    const double width = ask_double(s, rt::sel<"peakWidthDgr:">, index);
    const double bin = ask_double(s, rt::sel<"spaceFrequencyBin:">, index);
    // Initialised before the filter call because it is freed below on the error path as well. In
    // the copy, a 300 by 200 source with a 256 by 256 band gets no-data in columns 256 to 299, and
    // the band's rows from 200 on are dropped.
    datamat band;
    dm_init_data(&band);
    err = mt_directional_filter(&band, re, im, raw, is_no_value(width) ? 0 : width, is_no_value(bin) ? 0 : bin, -1.0,
                                1.0f);
    // The band comes back on the transform's square; the map keeps the source's extent.
    for (int32_t y = 0; !err && y < w.height; ++y)
      for (int32_t x = 0; x < w.width; ++x)
        filtered_.matrix[size_t(y) * w.width + x] =
            y < band.window.height && x < band.window.width ? band.matrix[size_t(y) * band.window.width + x] : kNoData;
    dm_free_data(&band);
  }
  if (!err) {
    filteredValid_ = 1;
    err = pv_peakval(&filtered_, &filtered_.window, &filteredPv_);
  }
  // Collects the errors of the resize, the filter and the peak search. The abort flag is raised
  // even when there is no message or no model to tell.
  if (err) {
    const int message = errorNumToMessage(err);
    if (message && masterModel()) masterModel()->perform(rt::sel<"errorNum:">, message);
    userAbortFlag = 1;
    return this;
  }
  setDataValid(1);
  dataNeeded(0);
  setDataStale(0);
  return this;
}

// A changed limit only marks the data stale; nothing is recomputed here.
void TextureAngleDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (sender && (sender == minAngle_ || sender == maxAngle_) && aspect == rt::Sel(rt::sel<"changed">)) setDataStale(1);
}

const rt::Class* TextureAngleDC::configClass() { return rt::class_named("DataVwCfg"); }

// Packs the width into the high 16 bits and the height into the low 16, so 512 by 256 gives
// 0x02000100. A size above 65535 loses its upper bits.
uint32_t TextureAngleDC::worldCoordExtent() const {
  return (uint32_t(uint16_t(filtered_.window.width)) << 16) | uint16_t(filtered_.window.height);
}

// Does not write the file itself: it gives the file manager this cell and the saveDataTo:
// selector, through which saveTextureTo receives the path.
TextureAngleDC* TextureAngleDC::saveTextureData() {
  rt::Object* mm = masterModel();
  if (!dataValid()) {
    if (mm) mm->perform(rt::sel<"errorNum:">, 794);
    userAbortFlag = 1;
    return this;
  }
  rt::Object* fm = mm && mm->respondsTo(rt::sel<"fileManager">) ? mm->perform(rt::sel<"fileManager">).obj() : nullptr;
  fileManager_ = fm;
  if (!fm) return this;
  auto* name = rt::make<rt::CharString>("texture.dat");
  fm->perform(rt::sel<"setup">);
  fm->perform(rt::sel<"confirmOverwrite:">, 1);
  fm->perform(rt::sel<"notify:">, 1);
  fm->perform(rt::sel<"verbose:">, 1);
  fm->perform(rt::sel<"save:for:using:dfltName:dirs:">, 2, this, rt::Sel(rt::sel<"saveDataTo:">), name, 1);
  name->free();
  return this;
}

// Validity is tested again because this can be called by name without saveTextureData. Null means
// success; otherwise the answer is a newly made string.
rt::CharString* TextureAngleDC::saveTextureTo(const char* path) {
  if (!dataValid()) return rt::make<rt::CharString>(messageText(794));
  if (int err = u_save_data(&filtered_, path)) return rt::make<rt::CharString>(messageText(errorNumToMessage(err)));
  return nullptr;
}

// The limits must drop this cell as a dependent before the base class tears it down, or a later
// change would notify a dead object.
void TextureAngleDC::terminate() {
  dm_free_data(&filtered_);
  if (minAngle_) minAngle_->removeDependent(this);
  if (maxAngle_) maxAngle_->removeDependent(this);
  MatDC::terminate();
}
