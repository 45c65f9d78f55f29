/*
 * Makes the two profile cells of a spectrum map: one shows the Radon projection of a single
 * texture direction with its rms, the other the ordinary profile of the spectrum. The Radon cell
 * computes nothing itself. It keeps the client and slot given to clientSelect() and later asks the
 * client by selector for the rms, the validity and the slices. Slots count from 1 here while the
 * client's indexes count from 0, so these requests pass slot_ - 1.
 */
#include "cells/spectrum/radon_profile_cell.h"

#include <cstdio>

#include "cells/cell_makers.h"
#include "cells/profiles/profile_result_cells.h"
#include "cells/profiles/slice_plot_cells.h"
#include "plot_cells/other_plot_cells.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "results/unit_converters/unit_codes.h"


TS_CLASS(RadonSlcDC, SlcDC, TS_SLCDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("client:select:", clientSelect), TS_OP("sliceInfoValid", sliceInfoValid),
         TS_OP("sliceCltn", radonSliceCltn), TS_OP("configClass", configClass));
TS_CLASS(SpectSlcDC, SlcDC, TS_SLCDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", make),
         TS_OP("configClass", configClass));

namespace {
}  // namespace

int32_t spectrum_slot_number(int32_t slot) { return slot == 5 ? 0 : slot == 6 ? 90 : slot; }

RadonSlcDC* RadonSlcDC::clientSelect(const rt::Class* cls, rt::Object* client, int32_t slot) {
  // A null client, or one without masterModel, leaves the model null, and the cell is still
  // requested with it.
  rt::Object* model = client && client->respondsTo(rt::sel<"masterModel">) ? client->perform(rt::sel<"masterModel">).obj()
                                                                          : nullptr;
  auto* c = static_cast<RadonSlcDC*>(SlcDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  // Slot 6 gives the label "Radon Profile 90" and the ident D_RADON_SLC_90, while its rms child is
  // D_RADON_RMS_6.
  const int32_t n = spectrum_slot_number(slot);
  char text[48];
  std::snprintf(text, sizeof text, "Radon Profile %d", n);
  c->labelSTR(text);
  std::snprintf(text, sizeof text, "D_RADON_SLC_%d", n);
  c->identSTR(text)->menuKey(3);
  c->rms_ = kNoValue;
  c->client_ = client;
  c->slot_ = slot;
  c->height_ = model_converter(model, rt::sel<"heightUnitsConverter">);
  c->lateral_ = model_converter(model, rt::sel<"lateralUnitsConverter">);
  if (NumDC* r = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, kCounts, c->height_)) {
    // The rms takes the slot number itself, not the number of the label.
    std::snprintf(text, sizeof text, "D_RADON_RMS_%d", slot);
    r->labelSTR("rms")->identSTR(text)->menuKey(3);
    r->dataType('d');
    r->defaultWidth(7)->defaultPrec(2);
    // The child gets the address of rms_, so process() and reset() only have to write that field.
    r->dataPtr(&c->rms_);
    c->addChild(r);
  }
  if (D2PlotDC* plot =
          D2PlotDC::masterModelUnits(RadonSlicePlotDC::staticClass(), model, kPixels, c->lateral_, kCounts, c->height_)) {
    plot->canLevel(1);
    c->addChild(plot);
  }
  return c;
}

DataCell* RadonSlcDC::process() {
  // An rms the client cannot supply becomes kNoValue, and the cell is still marked valid; whether
  // there are slices to draw is asked separately through sliceInfoValid().
  rms_ = client_ && client_->respondsTo(rt::sel<"radonPlotRMS:">)
             ? client_->perform(rt::sel<"radonPlotRMS:">, slot_ - 1).dbl()
             : kNoValue;
  setDataValid(1);
  dataNeeded(0);
  setDataStale(0);
  return this;
}

DataCell* RadonSlcDC::reset(int32_t flags) {
  SlcDC::reset(flags);
  rms_ = kNoValue;
  return this;
}

int32_t RadonSlcDC::sliceInfoValid() {
  return client_ && client_->respondsTo(rt::sel<"radonInfoValid:">)
             ? int32_t(client_->perform(rt::sel<"radonInfoValid:">, slot_ - 1).integer())
             : 0;
}

// Hands on the client's own pointer without copying, or null when the client does not answer
// radonCltn:.
void* RadonSlcDC::radonSliceCltn() {
  return client_ && client_->respondsTo(rt::sel<"radonCltn:">) ? client_->perform(rt::sel<"radonCltn:">, slot_ - 1).ptr()
                                                                : nullptr;
}

const rt::Class* RadonSlcDC::configClass() { return rt::class_named("DataVwCfg"); }

SpectSlcDC* SpectSlcDC::make(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<SpectSlcDC*>(SlcDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->labelSTR("Spectrum Profile")->identSTR("D_SPECT_SLC");
  if (ProfilePlotDC* plot = ProfilePlotDC::made(SlcPlotDC::staticClass(), model, 0, nullptr, 0, nullptr)) {
    plot->canLevel(0);
    c->addChild(plot);
  }
  return c;
}

const rt::Class* SpectSlcDC::configClass() { return rt::class_named("DataVwCfg"); }
