/*
 * Fills two map cells from camera intensities, at different moments. The contrast cell works in
 * process(): it fetches the acquired frames from its data source, computes local contrast, applies
 * the cutoff and takes peak and valley. The camera-frame cell works in datamatPtr(), so asking for
 * its map can take a new frame from the hardware and sets the valid flag afresh. Both size the
 * inherited map_ before writing into it and report errors through the application.
 */
#include "cells/maps/frame_map_cells.h"

#include "cells/cell_makers.h"
#include "analysis/image_contrast.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/frames/intensity_image.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/map/matrix_clip.h"
#include "core/frame_queue.h"
#include "instrument/align_view.h"
#include "instrument/frame_grabber.h"
#include "hardware/interf_hw.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/map_results.h"
#include "results/numeric/result_groups.h"
#include "views/params/num_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"

TS_CLASS(ImageContrMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("worldCoordExtent", worldCoordExtent));
TS_CLASS(FrMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS());

namespace {
constexpr int kFrameTimeoutS = 5;

// Passes a library error code to the application and raises the global abort flag; the flag is set
// even when there is no application to tell.
void frame_map_cells_report(rt::Object* app, int err) {
  if (app) app->perform(rt::sel<"tberrNum:">, err);
  userAbortFlag = 1;
}
}  // namespace

ImageContrMatDC* ImageContrMatDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<ImageContrMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_IMAGE_CONTR_MAT");
  // Its frames are the application's acquired intensities, not a map.
  c->dataSelector(rt::sel<"acmatPtr">);
  // The factory receives no converter, so it asks the model for one; a model without that
  // operation leads to plots with a null converter.
  rt::Object* lateral = model && model->respondsTo(rt::sel<"lateralUnitsConverter">)
                            ? model->perform(rt::sel<"lateralUnitsConverter">).obj()
                            : nullptr;
  c->cutoff_ = NumPC::internalUnitsUnitsConverterNew(nullptr, 0, nullptr);
  c->cutoff_->identSTR("P_CUTOFF")->labelSTR("Cutoff:");
  // The cutoff is on the scale of the map, which is contrast times 1000: a cutoff of 250 stands
  // for a contrast of 0.25, and 0 turns clipping off.
  c->cutoff_->minNumber(0)->maxNumber(1000)->defaultPrec(0);
  c->cutoff_->number(0.0);
  // This registration is what makes updateBecause() hear of a new cutoff; terminate() has to undo
  // it.
  c->cutoff_->rt::Object::addDependent(c);
  c->addParam(c->cutoff_);
  c->cutoffA_ = NumPC::internalUnitsUnitsConverterNew(nullptr, 0, nullptr);
  c->cutoffA_->identSTR("A_CUTOFF")->labelSTR("Cutoff:");
  c->cutoffA_->defaultPrec(0);
  c->cutoffA_->readOnly(1);
  c->addAttrib(c->cutoffA_);
  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      nullptr, model, kPixels, lateral, 0, nullptr);
  c->peakvalDC(pv);
  c->addChild(pv);
  c->addChild(RmsDC::masterModelNew(nullptr, model));
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  c->addChild(FcPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, 0, nullptr));
  c->addChild(ObPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, 0, nullptr));
  c->addChild(D3PlotDC::masterModelUnits(nullptr, model, kPixels, lateral, 0, nullptr));
  c->addChild(D3SModelPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, 0, nullptr));
  c->addChild(SdPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, 0, nullptr));
  c->addChild(HistPlotDC::masterModelUnits(nullptr, model, 0, nullptr));
  return c;
}

const rt::Class* ImageContrMatDC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t ImageContrMatDC::worldCoordExtent() const {
  return camera_extent(masterModel());
}

// A new cutoff just marks the map stale; the contrast is computed again at the next process().
void ImageContrMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (sender == cutoff_ && aspect == rt::sel<"changed">) setDataStale(1);
}

void ImageContrMatDC::terminate() {
  // The cutoff is null in a cell that did not come from the factory.
  if (cutoff_) cutoff_->removeDependent(this);
  MatDC::terminate();
}

DataCell* ImageContrMatDC::process() {
  setDataValid(0);
  rt::Object* source = dataSource();
  if (!source || !dataValidSelector() || !source->respondsTo(dataValidSelector()) ||
      !source->perform(dataValidSelector()).integer() || !source->respondsTo(dataSelector()))
    return this;
  // The fraction is dropped, so a cutoff of 0.9 becomes 0 and clips nothing.
  const auto c = static_cast<int32_t>(cutoff_->number());
  const auto* ac = static_cast<const acmat*>(source->perform(dataSelector()).ptr());
  if (!ac) return this;
  // The map takes the frames' window before the contrast is written into it. From here on, a step
  // runs only while err is 0.
  int err = sizeTo(ac->window.x, ac->window.y, ac->window.width, ac->window.height);
  if (!err) err = mt_ac_local_contrast_map(ac, 1000, &map_);
  if (!err && c > 0) err = mt_clip_below(&map_, &map_.window, c);
  // Peak and valley come last so that they describe the map after clipping.
  if (!err) err = pv_peakval(&map_, &map_.window, &pv_);
  // The valid flag is still 0 here. All-bad data is reported too, unlike in the camera-frame cell
  // below.
  if (err) return frame_map_cells_report(masterModel(), err), this;
  setDataValid(1);
  setDataStale(0);
  return this;
}

const rt::Class* FrMatDC::configClass() { return rt::class_named("DataVwCfg"); }

// The answer points at the cell's own map_, which the next call may overwrite. Without an
// application or hardware object si stays null, and the caller gets null without a message.
datamat* FrMatDC::datamatPtr() {
  setDataValid(0);
  rt::Object* app = masterModel();
  rt::Object* hw = app && app->respondsTo(rt::sel<"assumeControlOfInstrHardware">)
                       ? app->perform(rt::sel<"assumeControlOfInstrHardware">).obj()
                       : nullptr;
  if (hw && !hw->isKindOf(InterfHw::staticClass())) {
    // Not an end of the program: the application says so and the cell answers no frame.
    tb_printf("Invalid instrHardware\n");
    if (app) app->perform(rt::sel<"errorNum:">, kMsgNotInterferometer);
    return nullptr;
  }
  sysInfo* si = hw ? static_cast<InterfHw*>(hw)->sysInfoPtr() : nullptr;
  fbmat fb;
  // Initialised before the branches, because the release near the end runs whether or not a buffer
  // was allocated.
  dm_init_fbmat(&fb);
  int err = 0;
  int alignErr = 0;
  // Align mode gives no frame and no message, whereas an error of the align-mode query itself goes
  // to the else branch and is reported.
  if (si && si->frameGrabberType != kGrabberNone && !inst_is_in_align_mode(si, &alignErr) && !alignErr) {
    // A slot outside 0 to 5 falls back to 0 and a subsample below 1 to 1. An acquisition width of
    // 640 with a subsample of 2 gives a window 320 wide.
    const int slot = si->acqModeSlot >= 0 && si->acqModeSlot < 6 ? si->acqModeSlot : 0;
    const int sub = si->acqSubsample > 0 ? si->acqSubsample : 1;
    const windowInfo w{0, 0, static_cast<int16_t>(si->acqWidth / sub), static_cast<int16_t>(si->acqHeight / sub)};
    // Element sizes start at index 6 and resolutions at 12, so slot 2 reads entries 8 and 14. An
    // unset size becomes 2 bytes, and an unset resolution the full element, 8 * 2 = 16 bits.
    fb.elem_size = si->modeParams[6 + slot] > 0 ? si->modeParams[6 + slot] : 2;
    fb.elem_res = si->modeParams[12 + slot] > 0 ? si->modeParams[12 + slot] : 8 * fb.elem_size;
    err = sizeTo(w.x, w.y, w.width, w.height);
    if (!err) err = dm_resize_fbmat(&fb, &w, 1, 0);
    if (!err) {
      // With matching modes the frame is copied without starting a grab. Otherwise live video goes
      // off, one frame is grabbed and copied, and the grab is stopped even if one of those steps
      // failed.
      if (pl_modes_match(si)) {
        err = pl_copy_fb(si, &fb);
      } else {
        fg_set_live(si, 0);
        err = pl_grab_frames(si, 1, 0);
        if (!err) err = pl_copy_frame(si, &fb, 0, kFrameTimeoutS);
        pl_stop(si);
      }
    }
    if (!err) err = mt_copy_fb_frame_to_data(&fb, 0, 0, &map_);
    if (!err) err = pv_peakval(&map_, &map_.window, &pv_);
    if (!err) setDataValid(1);
  } else {
    err = alignErr;
  }
  // Live video comes back on after a failed grab as well, but not while an acquisition is running.
  if (si && si->frameGrabberType != kGrabberNone && !si->acqRunning) {
    fg_set_live(si, 1);
    if (app && app->respondsTo(rt::sel<"resetVideoMonitor">)) app->perform(rt::sel<"resetVideoMonitor">);
  }
  dm_free_fbmat(&fb);
  // A frame without valid points is not reported; the caller just gets null.
  if (err && err != ERR_ALL_BAD_DATA && app) app->perform(rt::sel<"errorNum:">, errorNumToMessage(err));
  return dataValid() ? &map_ : nullptr;
}
