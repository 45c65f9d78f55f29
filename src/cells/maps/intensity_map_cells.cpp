/*
 * Builds and processes the intensity cells: the map of one camera bucket, its part inside the test
 * mask, a log-scale picture of its spectrum, and the matching profiles. The factories create a
 * cell through the base class and then add parameters, results and plots. Each process() lowers
 * the valid flag, reads its source, fills map_, takes peak and valley and raises the flag on
 * success. Parameter changes arrive in updateBecause(), which marks a map stale, and terminate()
 * undoes those registrations. In the bucket map, updatesEnabled_ mutes the notices while the code
 * itself corrects the bucket.
 */
#include "cells/maps/intensity_map_cells.h"

#include <cmath>
#include <cstring>
#include <string>

#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/frames/intensity_image.h"
#include "analysis/texture/spectra/spectrum_texture.h"
#include "analysis/texture/spectra/spectrum_view.h"
#include "cells/cell_makers.h"
#include "cells/profiles/profile_result_cells.h"
#include "cells/profiles/slice_plot_cells.h"
#include "core/errors.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/map/data_extent.h"
#include "core/numeric/fft.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/window.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/map_results.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"

// The letters after the base descriptor follow the field list one for one: two doubles, seven
// objects, two integers, three objects and an integer. A field that is added, removed or moved
// must change in both places.
TS_CLASS(IyMatDC, MatDC, TS_MATDC_DESC "dd@@@@@@@ii@@@i", rt::Archivable::yes,
         TS_FIELDS(fringeContrastRef_, fringeContrastTest_, fringeRefDC_, fringeTestDC_, bucket_, bucketA_, bucketsA_,
                   scaleRange_, scaleRangeA_, shownBucket_, updatesEnabled_, autoRun_, recursion_, scriptFile_,
                   scriptRunning_),
         TS_FACTORY("masterModel:lateralUnitsConverter:", masterModelLateralUnitsConverter),
         TS_OP("userNextBucket", userNextBucket), TS_OP("userPrevBucket", userPrevBucket),
         TS_OP("userAutoSeqBuckets", userAutoSeqBuckets), TS_OP("fringeContrastNeeded", fringeContrastNeeded),
         TS_OP("autoRunScript", autoRunScript), TS_OP("addCustomControl:", addCustomControl),
         TS_OP("freeCustomControls", freeCustomControls), TS_OP("worldCoordExtent", worldCoordExtent));
TS_CLASS(IyTstMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:lateralUnitsConverter:", masterModelLateralUnitsConverter),
         TS_OP("worldCoordExtent", worldCoordExtent));
TS_CLASS(IySlcDC, SlcDC, TS_SLCDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:lateralUnitsConverter:heightUnitsConverter:", masterModelConverters));
TS_CLASS(IyPsdMatDC, MatDC, TS_MATDC_DESC "@@@", rt::Archivable::yes, TS_FIELDS(intensity_, lateral_, viewArea_),
         TS_FACTORY("masterModel:intensData:lateralUnitsConverter:", masterModelIntensData),
         TS_OP("createParams", createParams), TS_OP("createPlots", createPlots),
         TS_OP("worldCoordExtent", worldCoordExtent));
TS_CLASS(IyPsdSlcDC, SlcDC, TS_SLCDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", masterModelNew));

namespace {

constexpr int32_t kMsgEmptyMask = 365;
constexpr int32_t kMsgNoPointsInMask = 840;
constexpr int32_t kScriptFileType = 12;
// The slicing abilities of the intensity map's filled plot where films, anti-vibration or
// diagnostics need the extra mode.
constexpr int32_t kExtendedSlicing = 0x43E;
// Places of filmsFeature and antiVibrationFeature in the application's features record (40
// switches of 32 bits).
constexpr int kFilmsFeature = 33;
constexpr int kAntiVibrationFeature = 34;

bool intensity_diagnostic_mode() { return startupSettings.diagnosticsEnabled != 0; }

// Makes a number cell without units, shown without decimals. The parameters use the editable form
// and the attributes the read-only one.
NumPC* new_count(const char* ident, const char* label, int32_t width, bool readOnly) {
  auto* n = NumPC::internalUnitsUnitsConverterNew(nullptr, 0, nullptr);
  n->identSTR(ident)->labelSTR(label);
  n->defaultWidth(width)->defaultPrec(0);
  if (readOnly) n->readOnly(1);
  return n;
}

// The result reads its number through a pointer into the owning cell, and 'd' tells it that a
// double is there. The field must therefore stay in place for as long as the result can be read.
NumDC* new_field_result(rt::Object* model, const char* ident, const char* label, double* field) {
  NumDC* r = NumDC::masterModelNew(nullptr, model);
  r->identSTR(ident)->labelSTR(label)->menuKey(3);
  r->dataPtr(field);
  r->dataType('d');
  return r;
}

// The default name of script files, as the program's file manager offers it.
const char* script_default_name() {
  // The file manager is looked up by name at run time. If the class is not found or lacks the
  // operation, the script file cell gets a null default.
  const rt::Class* fm = rt::class_named("FileManager");
  return fm && fm->respondsTo(rt::sel<"defaultName:">) ? fm->perform(rt::sel<"defaultName:">, kScriptFileType).str()
                                                      : nullptr;
}

// No value is a state of its own, different from 0. For the bucket it means that process() picks
// the first one with data.
bool intensity_map_cells_has_value(const NumPC* p) { return p && !is_no_value(p->number()); }

// A missing source, an unset selector and an operation the source lacks all count as not valid, so
// callers may use the source after a true answer without checking it for null.
bool source_valid(DataCell* c) {
  rt::Object* source = c->dataSource();
  return source && c->dataValidSelector() && source->respondsTo(c->dataValidSelector()) &&
         source->perform(c->dataValidSelector()).integer() != 0;
}

// A cell registered here goes on notifying the listener until removeDependent is called, which the
// terminate() methods below do.
void intensity_map_cells_watch(ParamCell* p, rt::Object* listener) { p->rt::Object::addDependent(listener); }

// The map plots every intensity map carries: filled, oblique, 3-D, solid model and solid.
void intensity_map_cells_add_map_plots(DataCell* c, rt::Object* model, rt::Object* lateral, FcPlotDC* filled) {
  // The filled plot is made by the caller, since the bucket map may have to change its slicing
  // ability first.
  c->addChild(filled);
  c->addChild(ObPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, 0, nullptr));
  c->addChild(D3PlotDC::masterModelUnits(nullptr, model, kPixels, lateral, 0, nullptr));
  c->addChild(D3SModelPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, 0, nullptr));
  c->addChild(SdPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, 0, nullptr));
  c->addChild(HistPlotDC::masterModelUnits(nullptr, model, 0, nullptr));
}

PvDC* new_pixel_pv(rt::Object* model, rt::Object* lateral) {
  return PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(nullptr, model, kPixels,
                                                                                          lateral, 0, nullptr);
}

}  // namespace

// ---- the intensity map

IyMatDC* IyMatDC::masterModelLateralUnitsConverter(const rt::Class* cls, rt::Object* model, rt::Object* lateral) {
  // A subclass can pass its own class and reuse this factory; null means the class itself.
  auto* c = static_cast<IyMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_IY_MAT");
  struct Button {
    const char* ident;
    const char* label;
    rt::Sel action;
  } const buttons[] = {{"B_NEXT_BUCKET", "Next Bucket", rt::sel<"userNextBucket">},
                       {"B_PREV_BUCKET", "Prev Bucket", rt::sel<"userPrevBucket">},
                       {"B_AUTO_SEQ_BUCKETS", "Auto Seq Buckets", rt::sel<"userAutoSeqBuckets">}};
  // The buttons send their selectors to the cell, and the operations in the class table above lead
  // from there to the methods. Renaming one of these methods means changing both.
  for (const Button& b : buttons) {
    auto* a = rt::make<ActPC>();
    a->labelSTR(b.label)->identSTR(b.ident);
    a->client(c)->actionSelector(b.action);
    c->addActuator(a);
  }

  c->bucket_ = new_count("P_BUCKET", "Bucket:", 4, false);
  // The limit of 9999 is just what can be typed; process() compares the bucket with the real
  // number of frames.
  c->bucket_->minNumber(1)->maxNumber(9999);
  c->bucket_->hugeAllowed(1);
  c->bucket_->number(1.0);
  // Watching begins after the starting value is set, so that first assignment does not notify the
  // cell.
  intensity_map_cells_watch(c->bucket_, c);
  c->addParam(c->bucket_);
  c->scaleRange_ = SelPC::withEntries("P_SCALE_RANGE", "Scale Range:", {{0, "Off"}, {1, "1023"}});
  c->scaleRange_->selectionKey(0);
  c->scaleRange_->dropDownMenu(0);
  intensity_map_cells_watch(c->scaleRange_, c);
  c->addParam(c->scaleRange_);
  auto* custom = rt::make<MnuPC>();
  custom->labelSTR("Custom")->identSTR("P_CUSTOM");
  auto* create = rt::make<ParamCell>();
  create->labelSTR("Create New")->identSTR("P_CREATE_NEW");
  create->menuKey(2);
  custom->addChild(create);
  c->addParam(custom);
  auto* script = rt::make<MnuPC>();
  script->labelSTR("Script")->identSTR("P_SCRIPT");
  c->autoRun_ = new_bool("P_AUTO_RUN_SCRIPT", "Auto Run Script:");
  c->autoRun_->state(0);
  intensity_map_cells_watch(c->autoRun_, c);
  script->addChild(c->autoRun_);
  c->recursion_ = SelPC::withEntries("P_AUTO_RUN_SCRIPT_RECURSION", "Script Recursion:", {{0, "Disallowed"}, {1, "Allowed"}});
  c->recursion_->selectionKey(0);
  c->recursion_->dropDownMenu(0);
  // Outside diagnostics mode the choice gets menu key 0, but the cell must still exist because
  // autoRunScript() reads its selection.
  if (!intensity_diagnostic_mode()) c->recursion_->menuKey(0);
  intensity_map_cells_watch(c->recursion_, c);
  script->addChild(c->recursion_);
  c->scriptFile_ = static_cast<FNamePC*>(
      new_text_cell(FNamePC::staticClass(), "P_SCRIPT_FILE", "Script File:", 20, 20, script_default_name()));
  intensity_map_cells_watch(c->scriptFile_, c);
  script->addChild(c->scriptFile_);
  c->addParam(script);

  // The attributes record what the last successful process() showed, while the parameters hold
  // what was asked for. With no bucket asked for and the third one shown, A_BUCKET reads 3.
  c->bucketA_ = new_count("A_BUCKET", "Bucket:", 3, true);
  c->addAttrib(c->bucketA_);
  c->bucketsA_ = new_count("A_BUCKETS", "Buckets:", 3, true);
  c->addAttrib(c->bucketsA_);
  c->scaleRangeA_ = SelPC::withEntries("A_SCALE_RANGE", "Scale Range:", {{0, "Off"}, {1, "1023"}});
  c->scaleRangeA_->readOnly(1);
  c->addAttrib(c->scaleRangeA_);

  PvDC* pv = new_pixel_pv(model, lateral);
  c->peakvalDC(pv);
  c->addChild(pv);
  c->addChild(NpDC::masterModelNew(nullptr, model));
  // Both contrast results point straight at fields of this cell, which process() refreshes from
  // the source.
  c->fringeRefDC_ = new_field_result(model, "D_FRINGE_CONTRAST", "Fringe Contrast (Ref)", &c->fringeContrastRef_);
  c->addChild(c->fringeRefDC_);
  c->fringeTestDC_ =
      new_field_result(model, "D_FRINGE_CONTRAST_TEST", "Fringe Contrast (Test)", &c->fringeContrastTest_);
  c->addChild(c->fringeTestDC_);
  ChecksumDC* checksum = ChecksumDC::masterModelNew(nullptr, model);
  if (!intensity_diagnostic_mode()) checksum->menuKey(0);
  c->addChild(checksum);
  auto* customDC = static_cast<MnuDC*>(DataCell::masterModelNew(MnuDC::staticClass(), model));
  customDC->identSTR("D_CUSTOM")->labelSTR("Custom")->menuKey(3);
  customDC->dataSource(c);
  DataCell* createDC = DataCell::masterModelNew(DataCell::staticClass(), model);
  createDC->identSTR("D_CREATE_NEW")->labelSTR("Create New")->menuKey(3);
  customDC->addChild(createDC);
  c->addChild(customDC);
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  FcPlotDC* filled = FcPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, 0, nullptr);
  // The features record is optional. Without it, the extra slicing mode depends on diagnostics
  // mode alone.
  const auto* f = model && model->respondsTo(rt::sel<"appFeaturesPtr">)
                      ? static_cast<const int32_t*>(model->perform(rt::sel<"appFeaturesPtr">).ptr())
                      : nullptr;
  if (intensity_diagnostic_mode() || (f && (f[kFilmsFeature] || f[kAntiVibrationFeature]))) filled->sliceAbility(kExtendedSlicing);
  intensity_map_cells_add_map_plots(c, model, lateral, filled);
  // While this is 0, updateBecause() ignores whatever it is told, so a finished cell needs it at
  // 1.
  c->updatesEnabled_ = 1;
  return c;
}

const rt::Class* IyMatDC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t IyMatDC::worldCoordExtent() const { return camera_extent(masterModel()); }

// Gives the source's acquisition record, or null when the source reports no valid data. The
// validity test comes first because it also covers a null source. The record is read here but not
// freed.
const acmat* IyMatDC::frames() {
  rt::Object* source = dataSource();
  if (!source_valid(this) || !dataSelector() || !source->respondsTo(dataSelector())) return nullptr;
  return static_cast<const acmat*>(source->perform(dataSelector()).ptr());
}

// Corrects the bucket without a stale mark: updateBecause() returns at once while the flag is 0.
// The flag must be back at 1 afterwards, or later changes by the user would go unnoticed.
void IyMatDC::quietBucket(double value) {
  updatesEnabled_ = 0;
  bucket_->number(value);
  updatesEnabled_ = 1;
}

// Picks a frame, clips and scales it, takes peak and valley, then runs the script. Library errors
// collect in err and message numbers in message, and both are sorted out and reported at the end.
DataCell* IyMatDC::process() {
  setDataValid(0);
  int32_t message = 0;
  int err = 0;
  std::string text;
  // If no frame gets shown this time, -1 keeps stepBucket() from stepping on from an old one.
  shownBucket_ = -1;
  // Custom results are reset before the frames are looked up, so this happens even when there is
  // nothing to show.
  if (rt::OrdCltn* custom = customChildren())
    for (uint32_t i = 0; i < custom->size(); ++i)
      if (rt::Object* o = custom->at(static_cast<int>(i)); o->isKindOf(DataCell::staticClass()))
        static_cast<DataCell*>(o)->customReset();
  const acmat* ac = frames();
  // A record without frames has nothing to show: the map would be read before anything filled it.
  if (!ac || ac->n_frames <= 0 || !ac->matrix) return this;
  err = sizeTo(ac->window.x, ac->window.y, ac->window.width, ac->window.height);
  if (err) return this;  // reported by sizeTo
  const int32_t n = ac->n_frames;
  const uint16_t range = ac->range;
  int32_t b = 0;
  if (intensity_map_cells_has_value(bucket_)) {
    b = static_cast<int32_t>(bucket_->number());
    // Buckets count from 1 and frames from 0, so bucket 3 is frame 2. With 5 frames, bucket 9 is
    // replaced by no value and the search below chooses instead.
    if (b <= 0 || b > n) {
      quietBucket(kNoValue);
      b = 0;
    } else {
      err = mt_copy_ac_frame_to_data(ac, b - 1, 0, &map_);
    }
  }
  if (b == 0 && !err) {
    // The first bucket holding a valid point; past the last, the last frame stays in the map.
    for (b = 1; b <= n; ++b) {
      err = mt_copy_ac_frame_to_data(ac, b - 1, 0, &map_);
      if (!err) err = pv_peakval(&map_, &map_.window, &pv_);
      // During the search a frame without valid points is no error; it just moves the loop on to
      // the next one.
      if (err == ERR_ALL_BAD_DATA) err = 0;
      if (err || pv_.npoints > 0) break;
    }
  }
  // A range of 0 or 0xFFFF skips both steps. Otherwise clipping comes first and the factor is 1023
  // / range: with a range of 255 it is about 4.01, so an intensity of 100 becomes about 401.
  if (!err && range != 0 && range != 0xFFFF) {
    err = mt_clip_above(&map_, &map_.window, range);
    if (!err && scaleRange_->selectionKey() == 1) err = mt_multiply(&map_, double(1023.0f / float(range)), 0, 1023);
  }
  // Taken again because clipping and scaling have changed the values, and because a bucket chosen
  // by number has no peak and valley yet.
  if (!err) err = pv_peakval(&map_, &map_.window, &pv_);
  if (!err) {
    rt::Object* source = dataSource();
    // A source without the operation leaves the contrast at its former value.
    if (source->respondsTo(rt::sel<"fringeContrastRef">))
      fringeContrastRef_ = source->perform(rt::sel<"fringeContrastRef">).dbl();
    if (source->respondsTo(rt::sel<"fringeContrastTest">))
      fringeContrastTest_ = source->perform(rt::sel<"fringeContrastTest">).dbl();
    bucketA_->number(b);
    bucketsA_->number(n);
    shownBucket_ = b;
    scaleRangeA_->selectionKey(scaleRange_->selectionKey());
    // The map counts as valid and up to date before the script starts, so a script that reads it
    // finds it finished. If the script returns a reason, the valid flag is taken back below.
    setDataValid(1);
    setDataStale(0);
    if (rt::CharString* why = autoRunScript()) {
      // The text is copied, up to 511 characters, before the string object is freed;
      // autoRunScript() leaves that object to its caller. The number -1 marks a message that has
      // its own text.
      text = std::string(why->str()).substr(0, 511);
      why->free();
      message = -1;
      setDataValid(0);
    }
  }
  // A bucket without valid points ends quietly: the map stays invalid, but nothing is reported and
  // the abort flag is left alone.
  if (err == ERR_ALL_BAD_DATA) err = 0;
  if (!message && err) message = errorNumToMessage(err);
  if (message) {
    if (rt::Object* app = masterModel()) {
      app->perform(rt::sel<"errorNum:">, message);
      if (!text.empty()) app->perform(rt::sel<"errorMessageSTR:">, text.c_str());
    }
    userAbortFlag = 1;
  }
  return this;
}

// Returns null when there is nothing to report, else a text the caller must free. A script can
// process this map again and so come back in here; scriptRunning_ tells that nested call from the
// first one.
rt::CharString* IyMatDC::autoRunScript() {
  if (!autoRun_->state()) return nullptr;
  if (!scriptRunning_) {
    scriptRunning_ = 1;
    rt::CharString* why = nullptr;
    // A source that cannot run scripts is passed over without a message, as why stays null.
    if (rt::Object* source = dataSource(); source && source->respondsTo(rt::sel<"runScript:">))
      why = source->perform(rt::sel<"runScript:">, scriptFile_->string()).as<rt::CharString>();
    scriptRunning_ = 0;
    return why;
  }
  // The script analysed this map again: its own run must not run it once more.
  if (recursion_->selectionKey() == 0) {
    scriptRunning_ = 0;
    return rt::make<rt::CharString>(messageText(kMsgScriptRecursion));
  }
  // With recursion allowed, the nested analysis goes through without starting the script a second
  // time.
  return nullptr;
}

void IyMatDC::stepBucket(int32_t step) {
  const acmat* ac = frames();
  if (!ac || ac->n_frames <= 1) return;
  int32_t next;
  // Steps from the bucket asked for or, if there is none, from the one last shown: with an empty
  // bucket and 3 on display, Next asks for 4. If neither exists, nothing happens.
  if (intensity_map_cells_has_value(bucket_))
    next = static_cast<int32_t>(bucket_->number()) + step;
  else if (shownBucket_ > 0)
    next = shownBucket_ + step;
  else
    return;
  // Stepping does not wrap around: Prev at bucket 1 and Next at the last bucket do nothing.
  if (next < 1 || (step > 0 && next > ac->n_frames)) return;
  // Set with updates switched on, so the map turns stale before the data check that follows.
  bucket_->number(next);
  checkDataNeededAll();
  refreshAll();
}

IyMatDC* IyMatDC::userNextBucket() {
  stepBucket(1);
  return this;
}

IyMatDC* IyMatDC::userPrevBucket() {
  stepBucket(-1);
  return this;
}

// Walks through the buckets from 1 to the last one. With a single frame there is nothing to
// sequence, so it returns at once.
IyMatDC* IyMatDC::userAutoSeqBuckets() {
  const acmat* ac = frames();
  if (!ac || ac->n_frames <= 1) return this;
  const bool hadValue = intensity_map_cells_has_value(bucket_);
  const int32_t n = ac->n_frames;
  for (int32_t b = 1; b <= n; ++b) {
    bucket_->number(b);
    checkDataNeededAll();
    refreshAll();
    // Abort is tested after the refresh, so at least the first bucket is displayed.
    if (checkAbort(nullptr)) break;
  }
  // An empty bucket becomes empty again without a stale mark, so the last bucket shown stays on
  // display. A bucket that held a number keeps the last one of the sequence.
  if (!hadValue) quietBucket(kNoValue);
  return this;
}

// Answers 1 as soon as one of the two contrast results needs data. It is registered as an
// operation, so another object can ask by selector before it computes the contrasts.
int32_t IyMatDC::fringeContrastNeeded() {
  return (fringeRefDC_ && fringeRefDC_->dataNeeded()) || (fringeTestDC_ && fringeTestDC_->dataNeeded()) ? 1 : 0;
}

// A custom control is watched like the built-in parameters, so changing it marks the map stale.
IyMatDC* IyMatDC::addCustomControl(ParamCell* cell) {
  DataCell::addCustomControl(cell);
  if (cell) intensity_map_cells_watch(cell, this);
  return this;
}

IyMatDC* IyMatDC::freeCustomControls() {
  // This cell leaves the controls' dependents before the base call, while the list still holds
  // them.
  if (rt::OrdCltn* list = customControls())
    for (uint32_t i = 0; i < list->size(); ++i) list->at(static_cast<int>(i))->removeDependent(this);
  DataCell::freeCustomControls();
  return this;
}

bool IyMatDC::isWatched(rt::Object* sender) const {
  // Null is turned away first, because it would match a member that has not been set.
  if (!sender) return false;
  if (sender == autoRun_ || sender == recursion_ || sender == bucket_ || sender == scaleRange_ ||
      sender == scriptFile_)
    return true;
  if (rt::OrdCltn* list = customControls())
    for (uint32_t i = 0; i < list->size(); ++i)
      if (list->at(static_cast<int>(i)) == sender) return true;
  return false;
}

void IyMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  // While updates are off the base class is not told either, so the notice has no effect at all.
  if (!updatesEnabled_) return;
  MatDC::updateBecause(sender, aspect);
  if (aspect == rt::sel<"changed"> && isWatched(sender)) setDataStale(1);
}

// Undoes the registrations of the factory and of addCustomControl() before the base class shuts
// down. The null test covers parameters that were not created.
void IyMatDC::terminate() {
  for (ParamCell* p : {static_cast<ParamCell*>(autoRun_), static_cast<ParamCell*>(recursion_),
                       static_cast<ParamCell*>(bucket_), static_cast<ParamCell*>(scaleRange_),
                       static_cast<ParamCell*>(scriptFile_)})
    if (p) p->removeDependent(this);
  freeCustomControls();
  MatDC::terminate();
}

// ---- the test-area intensity map

IyTstMatDC* IyTstMatDC::masterModelLateralUnitsConverter(const rt::Class* cls, rt::Object* model,
                                                         rt::Object* lateral) {
  auto* c = static_cast<IyTstMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_IY_TST_MAT");
  PvDC* pv = new_pixel_pv(model, lateral);
  c->peakvalDC(pv);
  c->addChild(pv);
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  // The filled plot is passed on as made, without the extended slicing the bucket map may set.
  intensity_map_cells_add_map_plots(c, model, lateral, FcPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, 0, nullptr));
  return c;
}

const rt::Class* IyTstMatDC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t IyTstMatDC::worldCoordExtent() const { return camera_extent(masterModel()); }

void IyTstMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  rt::Object* app = masterModel();
  // The editor is asked for at each notice instead of being stored, so a replaced one is
  // recognised too. The test for a null sender keeps it from matching an application that has no
  // editor to give.
  if (sender && app && app->respondsTo(rt::sel<"maskEditor">) && sender == app->perform(rt::sel<"maskEditor">).obj() &&
      aspect == rt::sel<"changed">)
    setDataStale(1);
}

DataCell* IyTstMatDC::process() {
  setDataValid(0);
  rt::Object* parent = dataSource();
  if (!parent) return this;
  // The request goes out before validity is checked, which gives the source a chance to bring its
  // data up to date first.
  if (dataRequestSelector() && parent->respondsTo(dataRequestSelector())) parent->perform(dataRequestSelector());
  if (!source_valid(this) || !dataSelector() || !parent->respondsTo(dataSelector())) return this;
  const auto* source = static_cast<const datamat*>(parent->perform(dataSelector()).ptr());
  if (!source) return this;
  // Without a mask, or with a full one, this stays the whole source window.
  windowInfo result = source->window;
  const mask* mk = nullptr;
  bool applyMask = false;
  int32_t message = 0;
  int err = 0;
  rt::Object* app = masterModel();
  rt::Object* editor = app && app->respondsTo(rt::sel<"maskEditor">) ? app->perform(rt::sel<"maskEditor">).obj() : nullptr;
  if (editor) {
    // The test mask has priority; the default mask is fetched just when there is no test mask.
    if (editor->respondsTo(rt::sel<"testMask">)) mk = static_cast<const mask*>(editor->perform(rt::sel<"testMask">).ptr());
    if (!mk && editor->respondsTo(rt::sel<"defaultMask">))
      mk = static_cast<const mask*>(editor->perform(rt::sel<"defaultMask">).ptr());
  }
  if (mk) {
    dataExtent extent{};
    uint8_t empty = 0, full = 0, rectangular = 0;
    mt_mask_status(mk, &extent, &empty, &full, &rectangular);
    // An empty mask stops here with a message, and a full one changes nothing.
    if (empty) {
      message = kMsgEmptyMask;
    } else if (!full) {
      const windowInfo bounds{extent.x, extent.y, extent.width, extent.height};
      // The map shrinks to the overlap of mask and source: a source 100 wide from 0 and a mask 30
      // wide from 20 give a window 30 wide from 20. No overlap at all is reported as no points in
      // the mask.
      if (wn_intersect(&source->window, &bounds, &result)) message = kMsgNoPointsInMask;
      // For a rectangle, cropping to its bounds is enough; other shapes need their points masked
      // one by one as well.
      applyMask = !rectangular;
    }
  }
  if (!message) {
    err = sizeTo(result.x, result.y, result.width, result.height);
    if (err) return this;  // reported by sizeTo
    // Extraction needs the window that sizeTo has just set. The mask is then applied to the
    // extracted copy, so the source matrix stays as it was.
    err = mt_extract(source, &map_);
    if (!err && applyMask) err = mt_mask_data(mk, &map_);
    if (!err) err = pv_peakval(&map_, &map_.window, &pv_);
    if (!err) {
      setDataValid(1);
      setDataStale(0);
      return this;
    }
  }
  // The two numbers come from different sets: message numbers go through errorNum: and library
  // codes through tberrNum:. Only one can be set here, as the library steps are skipped once there
  // is a message. All-bad data is reported as well.
  if (app) app->perform(message ? rt::Sel(rt::sel<"errorNum:">) : rt::Sel(rt::sel<"tberrNum:">), message ? message : err);
  userAbortFlag = 1;
  return this;
}

// ---- the intensity profile

IySlcDC* IySlcDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                        rt::Object* height) {
  // The factory just assembles results and plots; fetching and processing the slice is left to the
  // base class.
  auto* c = static_cast<IySlcDC*>(SlcDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_IY_SLC");
  // The single-profile variant of the peak/valley group is chosen by the class passed in.
  c->addChild(PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      Pv1DC::staticClass(), model, kPixels, lateral, 0, height));
  c->addChild(new_profile_array_result(model, "Length/Circum", "D_LEN", rt::sel<"lengthArray">, kPixels, lateral));
  c->addChild(new_profile_array_result(model, "Radius", "D_RADIUS", rt::sel<"radiusArray">, kPixels, lateral));
  c->addChild(new_profile_array_result(model, "Size", "D_Size", rt::sel<"sizeArray">, kPixels, lateral));
  // These three results share plain height units and the height converter, unlike the lengths
  // above, which are in pixels.
  for (const rt::Class* k : {Ra1DC::staticClass(), AvgHt1DC::staticClass(), Rms1DC::staticClass()})
    c->addChild(new_result(k, model, 0, height));
  c->addChild(Np1DC::masterModelNew(nullptr, model));
  c->addChild(SlcStatsDC::masterModelNew(nullptr, model));
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  c->addChild(ProfilePlotDC::made(SlcPlotDC::staticClass(), model, kPixels, lateral, 0, height));
  c->addChild(D2PlotDC::masterModelUnits(HistPlot1DC::staticClass(), model, 0, nullptr, 0, nullptr));
  return c;
}

const rt::Class* IySlcDC::configClass() { return rt::class_named("DataVwCfg"); }

// ---- the intensity spectrum

IyPsdMatDC* IyPsdMatDC::masterModelIntensData(const rt::Class* cls, rt::Object* model, MatDC* intensity,
                                              rt::Object* lateral) {
  auto* c = static_cast<IyPsdMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->labelSTR("Intensity Spectrum Map")->identSTR("D_INTENS_PSD_MAT");
  // The source map and the converter must be stored before the two steps below, since
  // createPlots() reads lateral_. Both steps run through the operations registered in the class
  // table.
  c->intensity_ = intensity;
  c->lateral_ = lateral;
  c->perform(rt::sel<"createParams">);
  c->perform(rt::sel<"createPlots">);
  // The map starts empty, as its size is known only when process() has the padded transform and
  // the view area.
  dm_free_data(&c->map_);
  return c;
}

// The view area is the percentage kept around the centre of the spectrum. Its starting value of
// 100 is set before the watch begins, so it causes no notice.
IyPsdMatDC* IyPsdMatDC::createParams() {
  viewArea_ = new_count("P_INTENS_PSD_VIEW_AREA", "PSD View Area (%):", 4, false);
  viewArea_->minNumber(1)->maxNumber(100);
  viewArea_->number(100.0);
  intensity_map_cells_watch(viewArea_, this);
  addParam(viewArea_);
  return this;
}

// The peak/valley group has pixel units and the lateral converter, while both plots get unit 0 and
// no converter.
IyPsdMatDC* IyPsdMatDC::createPlots() {
  PvDC* pv = new_pixel_pv(masterModel(), lateral_);
  peakvalDC(pv);
  addChild(pv);
  auto* circle = static_cast<FcCircleDC*>(
      FcPlotDC::masterModelUnits(FcCircleDC::staticClass(), masterModel(), 0, nullptr, 0, nullptr));
  circle->zoom(1)->scale(0);
  addChild(circle);
  addChild(D3SModelPlotDC::masterModelUnits(nullptr, masterModel(), 0, nullptr, 0, nullptr));
  return this;
}

const rt::Class* IyPsdMatDC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t IyPsdMatDC::worldCoordExtent() const {
  // Packs the width into the upper 16 bits and the height into the lower: 512 by 256 gives
  // 0x02000100. The casts to 16 bits keep the sign of one side from spilling into the other. It
  // describes this map's own size, where the other maps answer the camera's.
  return (static_cast<uint32_t>(static_cast<uint16_t>(width())) << 16) | static_cast<uint16_t>(height());
}

void IyPsdMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (sender && sender == viewArea_ && aspect == rt::sel<"changed">) setDataStale(1);
}

void IyPsdMatDC::terminate() {
  if (viewArea_) viewArea_->removeDependent(this);
  MatDC::terminate();
}

DataCell* IyPsdMatDC::process() {
  setDataValid(0);
  if (!intensity_) return this;
  // The intensity map is processed just when it is not valid yet. The second test is needed
  // because that can end without data, for example when there are no frames.
  if (!intensity_->dataValid()) intensity_->process();
  if (!intensity_->dataValid()) return this;
  const datamat* in = intensity_->datamatPtr();
  const int16_t w = in->window.width, h = in->window.height;
  // The transform's sides are even.
  const windowInfo padded{in->window.x, in->window.y, static_cast<int16_t>(w + (w & 1)),
                          static_cast<int16_t>(h + (h & 1))};
  floatmat re, im;
  // Both buffers are initialised before the first allocation, because both are released below
  // whichever step fails.
  dm_init_float(&re);
  dm_init_float(&im);
  re.window = im.window = padded;
  double mean = 0;
  int offset = 0;
  // The zero fill also gives a value to the extra row or column: an odd width of 101 is padded to
  // 102, and the copy loop does not write the last column.
  int err = dm_alloc_float_zero(&re);
  if (!err) err = dm_alloc_float_zero(&im);
  // The mean is subtracted below so that the constant brightness does not dominate the spectrum.
  if (!err) err = mt_mean(in, &in->window, &mean);
  if (!err) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int32_t v = in->matrix[y * w + x];
        // Rows are w long in the source but padded.width long in the transform, so the two indexes
        // differ for odd widths. With a mean of 100, an intensity of 130 becomes 30.5. An invalid
        // point becomes 0, which is close to the mean and adds little to the spectrum.
        re.matrix[y * padded.width + x] = v < kNoDataMin ? static_cast<float>(v - mean + 0.5) : 0.0f;
      }
    // A picture of the spectrum on a log scale: the single-precision transform is ample.
    err = u_fft_real_forward_2d_single(re.matrix, &re, &im, padded.height, padded.width);
  }
  if (!err) {
    // The old matrix is released first, since the last crop may have left it smaller than the new
    // spectrum.
    dm_free_data(&map_);
    err = mt_fft_log_power(&re, &im, &map_, &offset);
  }
  // Cropping comes before peak and valley, so these describe just the part that is shown.
  if (!err) err = mt_crop_center_percent(&map_, viewArea_->number());
  if (!err) err = pv_peakval(&map_, &map_.window, &pv_);
  // Reached after success and failure alike, so the buffers are released before the error is
  // looked at.
  dm_free_float(&re);
  dm_free_float(&im);
  // The valid flag is still 0 at this point, so a failed transform leaves the cell without data.
  if (err) return report_library_error(masterModel(), err), this;
  setDataValid(1);
  setDataStale(0);
  return this;
}

// ---- the intensity spectrum profile

IyPsdSlcDC* IyPsdSlcDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  // This profile carries a single plot and no numeric results, and leaves the slice processing to
  // the base class.
  auto* c = static_cast<IyPsdSlcDC*>(SlcDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->labelSTR("Intensity Spectrum Profile")->identSTR("D_IY_PSD_SLC");
  ProfilePlotDC* plot = ProfilePlotDC::made(SlcPlotDC::staticClass(), model, 0, nullptr, 0, nullptr);
  // Tells the plot that its curve cannot be levelled.
  plot->perform(rt::sel<"canLevel:">, 0);
  c->addChild(plot);
  return c;
}

const rt::Class* IyPsdSlcDC::configClass() { return rt::class_named("DataVwCfg"); }
