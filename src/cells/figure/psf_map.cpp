/*
 * Computes the point-spread function of a measured wavefront into the cell's own square map and
 * offers it as plots, statistics, a Strehl ratio and a data file. process() fetches the source,
 * sizes the map from the chosen entry, runs ps_psf() and then replaces the map by its square root.
 * The peak found after that is what saveDataTo() later uses for its scale, so saving needs a valid
 * run. A changed size entry marks the cell stale through updateBecause().
 */
#include "cells/figure/psf_map.h"

#include <cstdlib>
#include <string_view>

#include "cells/cell_makers.h"
#include "cells/figure/figure_sources.h"
#include "cells/figure/optical_maps.h"
#include "analysis/kernels/map_curve_ops.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "model/startup/error_text.h"
#include "plot_cells/plot_data_cells.h"
#include "plot_cells/spectrum_plot_cells.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "views/params/bool_pc.h"
#include "views/params/sel_pc.h"


TS_CLASS(PsfMatDC, MatDC, TS_MATDC_DESC "*d", rt::Archivable::yes, TS_FIELDS(windowSel_, numAperture_),
         TS_FACTORY("masterModel:", make), TS_OP("configClass", configClass),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("windowInfoSelector:", windowInfoSelector),
         TS_OP("psfInfoPtr", psfInfoPtr), TS_OP("strehlPtr", strehlPtr), TS_OP("saveData", saveData),
         TS_OP("saveDataTo:", saveDataTo));

namespace {

constexpr int32_t kPsfFile = 11, kNoDataToSave = 794;
// The key carries two facts: its absolute value is the side of the map, and a negative sign asks
// for the high-resolution computation. A new entry must keep to this, since process() takes the
// key apart that way.
constexpr SelPC::Entries kSizes = {{64, "64"}, {128, "128"}, {256, "256"}, {-64, "HiRes"}};

}  // namespace

PsfMatDC* PsfMatDC::make(const rt::Class* cls, rt::Object* model) {
  MatDC* m = MatDC::masterModelNew(cls ? cls : staticClass(), model);
  if (!m || !m->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<PsfMatDC*>(m);
  c->labelSTR("PSF Map")->identSTR("D_PSF_MAT");
  add_save_data_button(c);
  SelPC* size = SelPC::withEntries("P_PSF_SIZE", "PSF Size:", kSizes);
  size->selectionKey(64);
  // Lets a new size reach updateBecause(). The read-only cell below gets no such registration, so
  // process() can write it without making the map stale.
  size->rt::Object::addDependent(c);
  c->addParam(size);
  SelPC* used = SelPC::withEntries("A_PSF_SIZE", "PSF Size:", kSizes);
  used->selectionKey(64);
  used->readOnly(1);
  c->addAttrib(used);
  if (PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
          PvDC::staticClass(), model, 0, nullptr, 0, nullptr)) {
    pv->menuKey(0);
    c->peakvalDC(pv);
    c->addChild(pv);
  }
  if (NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, 0, nullptr)) {
    n->labelSTR("Strehl")->identSTR("D_STREHL")->menuKey(3);
    n->dataType('d');
    // The Strehl ratio is fetched by selector from its data source, not bound to an address here.
    n->dataSelector(rt::sel<"strehlPtr">);
    c->addChild(n);
  }
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  figure::add_optical_map_plots(c, model, 1);
  c->addChild(D2PlotDC::masterModelUnits(EncEnergyPlotDC::staticClass(), model, 0, nullptr, 0, nullptr));
  return c;
}

SelPC* PsfMatDC::sizeCell(const char* ident) const { return figure::own_param<SelPC>(this, ident); }

PsfMatDC* PsfMatDC::windowInfoSelector(rt::Sel s) {
  windowSel_ = s;
  return this;
}

DataCell* PsfMatDC::process() {
  setDataValid(0);
  const windowInfo* window = nullptr;
  const datamat* in = figure::source_map(this, windowSel_, &window);
  if (!in) return this;
  SelPC* size = sizeCell("P_PSF_SIZE");
  const int32_t key = size ? size->selectionKey() : 64;
  // Key -64 gives a 64 x 64 map with the high-resolution flag set; key 256 gives 256 x 256 without
  // it.
  const int32_t n = std::abs(key);
  if (!figure::size_own_map(this, 0, 0, n, n)) return this;
  rt::Object* model = masterModel();
  // Kept in a member, which is also among the archived fields, and passed on to the computation
  // below.
  numAperture_ = figure::number(model, rt::sel<"numericAperture">, 0);
  const figure::Optics optics = figure::model_optics(model);
  if (int err = ps_psf(in, window, ownMap(), &psf_, optics.wavelength, optics.scale, numAperture_, key < 0,
                       optics.phaseRes)) {
    report_library_error(model, err);
    return this;
  }
  // The square root lifts faint rings: a value at 0.01 of the peak shows at 0.1 of it. It must
  // precede the peak search, so that the peak and valley belong to the map as displayed.
  mt_sqrt(ownMap());
  if (int err = pv_peakval(ownMap(), nullptr, peakvalInfoPtr())) return report_library_error(model, err), this;
  // Records the size of the map now held, and is reached only when every step before it succeeded.
  if (SelPC* used = sizeCell("A_PSF_SIZE")) used->selectionKey(key);
  setDataValid(1);
  setDataStale(0);
  return this;
}

PsfMatDC* PsfMatDC::saveData() {
  saveDataOfType(kPsfFile, rt::sel<"saveDataTo:">);
  return this;
}

// Answers null on success and the text of the failure otherwise.
rt::CharString* PsfMatDC::saveDataTo(const char* path) {
  // A map without a peak has no scale to the Strehl ratio.
  if (!dataValid() || peakvalInfoPtr()->peak <= 0) return rt::make<rt::CharString>(messageText(kNoDataToSave));
  // The factor relates the map's peak to the Strehl ratio: a ratio of 0.8 with a peak of 0.5 gives
  // 1.6. The test above has ruled out a division by zero.
  if (int err = ps_save_psf(path, ownMap(), psf_.strehl / peakvalInfoPtr()->peak))
    return rt::make<rt::CharString>(errorNumToText(err));
  // Remembered after a successful write only, so a failed save keeps the earlier path.
  setLastDataFilePathSTR(path);
  return nullptr;
}

void PsfMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  // The null test matters when the size parameter is absent, as a null sender would then match it.
  if (sender && aspect == rt::sel<"changed"> && sender == sizeCell("P_PSF_SIZE")) dataStale(1);
}

void PsfMatDC::terminate() {
  // The parameter must still be in the cell's list to be found, so this comes before the base's
  // terminate().
  if (SelPC* size = sizeCell("P_PSF_SIZE")) size->rt::Object::removeDependent(this);
  MatDC::terminate();
}

const rt::Class* PsfMatDC::configClass() { return rt::class_named("DataVwCfg"); }

// Packs the width above the height, 16 bits each: a 256 x 256 map gives 0x01000100.
uint32_t PsfMatDC::worldCoordExtent() { return (uint32_t(width()) << 16) | uint32_t(uint16_t(height())); }
