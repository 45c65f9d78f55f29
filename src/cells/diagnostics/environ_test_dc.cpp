/*
 * Measures how far vibration moves the fringes, on live camera frames or on the frames of a stored
 * scan. Both routes end in environTest: measEnviron reaches it through measure and grabFrames,
 * while userAnalyzeSwli has the file manager call analyzeSwli with a path. environTest turns a
 * strip of frames into a height curve and its spectrum, keeps both in the cell, and raises the two
 * validity flags only when all its steps succeeded. tell_children then lets the plots look at the
 * data again. Failures travel as message numbers, and measEnviron hands them to fail, which
 * reports them and resets the plots.
 */
#include "cells/diagnostics/environ_test_dc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/wavelength_tuning/fb_copies.h"
#include "analysis/white_light/swl_file.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/result_records.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "instrument/phase_acquisition/gain_control.h"
#include "instrument/video_overlay.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "phase/environment_test.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/display/cursor.h"
#include "toolkit/layers/modal_wait.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "cells/message_codes.h"

TS_CLASS(EnvironTestDC, DataSet, TS_DATASET_DESC "@@@@@@ii", rt::Archivable::yes,
         TS_FIELDS(noisePlot_, ampPlot_, duration_, removeLine_, swliStatic_, swliRate_, ampValid_, noiseValid_),
         TS_FACTORY("masterModel:", withMasterModel), TS_OP("measEnviron", measEnviron),
         TS_OP("userAnalyzeSwli", userAnalyzeSwli), TS_OP("analyzeSwli:", analyzeSwli),
         TS_OP("envirNoiseInfoValid", envirNoiseInfoValid), TS_OP("envirNoiseCltn", envirNoiseCltn),
         TS_OP("ampFreqInfoValid", ampFreqInfoValid), TS_OP("ampFreqCltn", ampFreqCltn));

namespace {

constexpr int32_t kMsgNotEnoughData = 774, kMsgHardware = 570, kMsgInvalidParam = 650, kMsgInternal = 614;
constexpr int32_t kFileTypeSwli = 24;
constexpr int32_t kShortFrames = 512, kLongFrames = 1024;
constexpr int32_t kStripRows = 10, kStripMaxColumns = 1024;
constexpr int32_t kOverlayColour = 255;
constexpr int kFrameTimeoutS = 5;
// The gain control leaves the brightest 10 pixels above 80 % of full scale.
constexpr double kAgcFraction = 0.2;
constexpr int32_t kAgcPixels = 10;
constexpr const char* kSetUp = " Set up with 5 to 20 vertical fringes. ";
constexpr const char* kGrabbing = " GRABBING %d CAMERA FRAMES (%.1f sec) - DO NOT TOUCH INSTRUMENT ";

EnvironTestUser g_screen;
EnvironTestUser* g_user = &g_screen;

rt::CharString* message_string(int32_t message) { return rt::make<rt::CharString>(messageText(message)); }

int32_t as_message(int err) { return err ? errorNumToMessage(err) : 0; }

// The children told that their data may be new, or reset after a failure.
void tell_children(DataCell* cell, bool failed) {
  rt::OrdCltn* kids = cell->children();
  for (uint32_t i = 0; kids && i < kids->size(); ++i) {
    auto* c = static_cast<DataCell*>(kids->at(int(i)));
    if (failed) c->resetAll();
    else c->checkDataNeededAll();
  }
  if (failed) return;
  // Updating waits for a second pass, so that each child has checked its data before the first one
  // is updated.
  for (uint32_t i = 0; kids && i < kids->size(); ++i) static_cast<DataCell*>(kids->at(int(i)))->updateAll();
}

// The camera's full size in the acquisition mode: its mode's size, else the delivered size.
void camera_size(const sysInfo* si, int32_t* width, int32_t* height) {
  // A slot outside 0 to 5 would index past the tables, so slot 0 stands in for it. Width and
  // height fall back separately, each when its own entry is not positive.
  const int slot = si->acqModeSlot >= 0 && si->acqModeSlot < 6 ? si->acqModeSlot : 0;
  *width = si->modeSizes[slot][0] > 0 ? si->modeSizes[slot][0] : si->acqWidth;
  *height = si->modeSizes[slot][1] > 0 ? si->modeSizes[slot][1] : si->acqHeight;
}

// What the test changes in the system record besides the light and the live video, put back at
// its end.
struct SavedRecord {
  int32_t rampIndex;
  int8_t acqSubsample, liveSubsample;
  explicit SavedRecord(const sysInfo* si)
      : rampIndex(si->rampIndex), acqSubsample(si->acqSubsample), liveSubsample(si->liveSubsample) {}
  void restore(sysInfo* si) const {
    si->rampIndex = rampIndex;
    si->acqSubsample = acqSubsample;
    si->liveSubsample = liveSubsample;
  }
};

// The curve copied into the cell's own, which becomes the collection's one entry.
int keep_curve(const flt_pnt2_ary& from, flt_pnt2_ary* to, CurveCltn* cltn) {
  // The old entry goes first because its record refers to storage that the resize may move. If the
  // resize fails, the collection is left empty. The new entry is pushed last, when the points and
  // the count it shares are in place.
  cltn->clear();
  if (int err = dm_resize_flt_pnt2_ary(to, from.count, 0)) return err;
  std::memcpy(to->items, from.items, size_t(from.count) * sizeof(flt_pnt2));
  to->count = from.count;
  cltn->push_back(*to);
  return 0;
}

}  // namespace

bool EnvironTestUser::confirmSetup(const char* text) {
  Dialog::confirmSTR(nullptr, text);
  return !Dialog::wasEscaped();
}

void* EnvironTestUser::showWarning(const char* text) {
  if (modalBackground()) return nullptr;
  MsgBox* box = MsgBox::newWarningMessageSTR(nullptr, text);
  box->setVisible(1);
  box->repaint();
  return box;
}

void EnvironTestUser::removeWarning(void* warning) {
  auto* box = static_cast<MsgBox*>(warning);
  if (!box) return;
  box->erase();
  box->deleteLayer();
}

// The answer can be handed straight back later to restore the earlier user: null stands for the
// screen in both directions. g_user itself is never null, so measure calls through it without a
// check.
EnvironTestUser* set_environ_test_user(EnvironTestUser* user) {
  EnvironTestUser* old = g_user;
  g_user = user ? user : &g_screen;
  return old == &g_screen ? nullptr : old;
}

// ---- construction

EnvironTestDC* EnvironTestDC::withMasterModel(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<EnvironTestDC*>(masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->labelSTR("Environment Test")->identSTR("D_ENVIRON_TEST");
  // The scan-file analysis and its settings are service tools: offered only with diagnostics.
  const bool diagnostics = startupSettings.diagnosticsEnabled != 0;
  // A hidden parameter is still created and still read: setEnvTestParmsFromSwli takes its values
  // whether or not the user can see the cells.
  auto hidden = [diagnostics](ParamCell* p) {
    if (!diagnostics) p->menuKey(0);
  };
  auto button = [c](const char* label, const char* ident, rt::Sel action) {
    auto* b = rt::make<ActPC>();
    b->labelSTR(label)->identSTR(ident);
    b->client(c)->actionSelector(action);
    c->addActuator(b);
    return b;
  };
  button("Measure Environment", "B_ENVIRON_MEAS", rt::sel<"measEnviron">);
  hidden(button("Analyze SWLI", "B_ANALYZE_SWLI", rt::sel<"userAnalyzeSwli">));
  c->duration_ = SelPC::withEntries("P_ENVIRON_DURATION", "Measure Duration:", {{0, "Short"}, {1, "Long"}});
  c->duration_->selectionKey(0);
  c->duration_->dropDownMenu(0);
  c->addParam(c->duration_);
  auto flag = [&hidden](const char* label, const char* ident) {
    auto* b = rt::make<BoolPC>();
    b->identSTR(ident)->labelSTR(label);
    b->state(1);
    hidden(b);
    return b;
  };
  c->swliStatic_ = flag("SWLI Static:", "P_ENVIRON_SWLI_STATIC");
  c->addParam(c->swliStatic_);
  c->swliRate_ = rt::make<NumPC>();
  c->swliRate_->identSTR("P_ENVIRON_SWLI_RATE")->labelSTR("SWLI Sample Rate:");
  c->swliRate_->minNumber(0)->number(210.8);
  c->swliRate_->defaultWidth(6)->defaultPrec(1);
  hidden(c->swliRate_);
  c->addParam(c->swliRate_);
  c->removeLine_ = flag("Remove Line:", "P_ENVIRON_REM_LINE");
  c->addParam(c->removeLine_);
  // The plot classes are looked up by name at run time. When one is not found, or its object is
  // not a D2PlotDC, the pointer stays null and no child is added, so tell_children simply has one
  // child fewer.
  auto plot = [c, model](const char* cls, const char* label) -> DataCell* {
    const rt::Class* k = rt::class_named(cls);
    rt::Object* o = k ? k->perform(rt::sel<"masterModel:">, model).obj() : nullptr;
    if (!o || !o->isKindOf(D2PlotDC::staticClass())) return nullptr;
    auto* p = static_cast<D2PlotDC*>(o);
    p->canLevel(0);
    p->labelSTR(label);
    c->addChild(p);
    return p;
  };
  c->noisePlot_ = plot("EnvirNoisePlotDC", "Environmental Noise");
  c->ampPlot_ = plot("AmpFreqPlotDC", "Amplitude vs Frequency");
  c->ampValid_ = c->noiseValid_ = 0;
  return c;
}

const rt::Class* EnvironTestDC::configClass() { return rt::class_named("DataVwCfg"); }

DataCell* EnvironTestDC::reset(int32_t) {
  // Only the flags fall; the curves keep their points until another analysis replaces them or
  // terminate frees them.
  ampValid_ = noiseValid_ = 0;
  return this;
}

void EnvironTestDC::terminate() {
  // The collections hold records of the same points as noise_ and spectrum_, so they are emptied
  // before those points are freed.
  ampCltn_.clear();
  noiseCltn_.clear();
  dm_free_flt_pnt2_ary(&noise_);
  dm_free_flt_pnt2_ary(&spectrum_);
  freeChildren();
  DataSet::terminate();
}

// ---- geometry and parameters

windowInfo EnvironTestDC::cameraStrip(int32_t width, int32_t height) {
  windowInfo w{};
  // A camera up to 1024 columns wide is used in full from column 0. A 1392 x 1040 camera gives x =
  // (1392 - 1024) / 2 = 184, width 1024 and y = (1040 - 10) / 2 = 515.
  w.x = int16_t(width <= kStripMaxColumns ? 0 : (width - kStripMaxColumns) / 2);
  w.width = int16_t(width <= kStripMaxColumns ? width : kStripMaxColumns);
  w.y = int16_t((height - kStripRows) / 2);
  w.height = kStripRows;
  return w;
}

windowInfo EnvironTestDC::scanStrip(const windowInfo& frames) {
  // The frames' own origin is added, so the strip lies in their coordinates: with y = 100 and
  // height 200 it starts at row 100 + 95 = 195. The height must be at least 10, which analyzeSwli
  // checks first.
  return windowInfo{frames.x, int16_t(frames.y + (frames.height - kStripRows) / 2), frames.width, kStripRows};
}

void EnvironTestDC::setAcParamDefault(acParms* ac) {
  *ac = acParms{};
  ac->target_range = kAgcFraction;
  ac->n_bright_skip = kAgcPixels;
  ac->llc_settle_time = 0;
}

int32_t EnvironTestDC::setAcParam(sysInfo* si, acParms* ac, int32_t) {
  rt::Object* app = masterModel();
  // An application that cannot tell its light level counts as 0 percent. The scale is reversed for
  // the conversion: 0 percent gives 255, 40 percent gives 255 - 102 = 153 and 100 percent gives 0.
  const double pct =
      app && app->respondsTo(rt::sel<"lightLevelPct">) ? app->perform(rt::sel<"lightLevelPct">).dbl() : 0;
  int counts = 0;
  (void)ac_llc_value_to_counts(si, 255 - 2.55 * pct, 0, 255, &counts);
  ac->light_level = counts;
  return 0;
}

int32_t EnvironTestDC::setEnvTestParms(const sysInfo* si, int8_t removeLine, envTestParms* p) {
  p->wavelength = si->wavelengths[0].wavelength;
  // Skipped frames lower the rate: a 60 Hz camera with grab_skip 1 gives 30 samples a second. The
  // phase series and the spectrum both use this rate, so it has to match the spacing of the
  // grabbed frames.
  p->sampleRate = si->camera_rate / (1 + si->grab_skip);
  // A live run has no scan ramp; 0 makes environTest leave out the modulation search and the
  // trimming.
  p->fringesPerFrame = 0;
  p->refFrame = 0;
  p->removeLine = removeLine;
  return 0;
}

int32_t EnvironTestDC::setEnvTestParmsFromSwli(const swliInfo* info, const datamat* pfn, envTestParms* p) {
  p->wavelength = info->wavelength_mean;
  p->sampleRate = swliRate_->number();
  p->removeLine = int8_t(removeLine_->state());
  p->fringesPerFrame = 0;
  p->refFrame = 0;
  // For a scan marked static the ramp stays 0, the reference frame is the first one, and pfn is
  // not looked at.
  if (swliStatic_->state()) return 0;
  p->fringesPerFrame = info->fringes_per_frame;
  peakvalInfo pv{};
  if (int err = pv_peakval(pfn, &pfn->window, &pv)) return as_message(err);
  // The reference frame is the mean of the pfn data with its fraction dropped, so 41.8 gives frame
  // 41. environTest raises a negative result to 0.
  p->refFrame = int32_t(pv.mean);
  return 0;
}

// ---- measurement

int32_t EnvironTestDC::grabFrames(sysInfo* si, const windowInfo* strip, int32_t count, fbmat* fb) {
  const int slot = si->acqModeSlot >= 0 && si->acqModeSlot < 6 ? si->acqModeSlot : 0;
  fb->elem_size = si->modeParams[6 + slot];
  fb->elem_res = si->modeParams[12 + slot];
  if (fb->elem_size != 1 && fb->elem_size != 2) return kMsgInvalidParam;
  int err = dm_resize_fbmat(fb, strip, count, 0);
  if (!err) err = fg_set_trig(si, 2);
  // The grab stops the grabber on its every way out; without a grab it is stopped here.
  if (!err) err = fg_grab_buckets(si, fb, count, kFrameTimeoutS);
  else pl_stop(si);
  return as_message(err);
}

EnvironTestDC* EnvironTestDC::measEnviron() {
  ampValid_ = noiseValid_ = 0;
  int32_t message = 0;
  {
    // The grab and the analysis hold the program for seconds.
    BusyCursor busy;
    message = measure();
  }
  if (message) {
    fail(message);
    return this;
  }
  tell_children(this, false);
  return this;
}

int32_t EnvironTestDC::fail(int32_t message) {
  if (rt::Object* app = masterModel()) app->perform(rt::sel<"errorNum:">, message);
  tell_children(this, true);
  userAbortFlag = 1;
  return message;
}

int32_t EnvironTestDC::measure() {
  rt::Object* app = masterModel();
  rt::Object* hw = app && app->respondsTo(rt::sel<"assumeControlOfInstrHardware">)
                       ? app->perform(rt::sel<"assumeControlOfInstrHardware">).obj()
                       : nullptr;
  if (!hw) return kMsgNoInstrument;
  if (!hw->isKindOf(InterfHw::staticClass())) return kMsgHardware;
  sysInfo* si = static_cast<InterfHw*>(hw)->sysInfoPtr();
  if (!si || !si->instOn) return kMsgNoInstrument;
  mcInfo* mc = si->motionCtrlInfo;

  // The returns above come before the system record is changed. From here on a failure is only
  // carried in message, and control runs down to the common clean-up at the end. An early return
  // in between would leave the light, the subsampling or the joystick as the test set them.
  const SavedRecord saved(si);
  si->rampIndex = -1;
  envTestParms parms{};
  setEnvTestParms(si, int8_t(removeLine_->state()), &parms);
  const int32_t count = duration_->selectionKey() == 1 ? kLongFrames : kShortFrames;
  const double seconds = si->camera_rate > 0 ? count / si->camera_rate : 0;
  (void)fg_set_live(si, 1);
  acParms ac{};
  setAcParamDefault(&ac);
  setAcParam(si, &ac, 0);
  int changed = 0, previousMode = 0, previousLevel = 0xFFFF, changed2 = 0;
  int32_t message = as_message(setTemporaryLightLevel(si, ac.light_level, ac.llc_settle_time, &changed,
                                                      &previousMode, &previousLevel, &changed2));
  // Scripts run unattended: the light stays as the script set it and nobody answers a message.
  const bool attended = interactiveMode != 0;
  const double target = 100 * (1 - ac.target_range);
  bool joystickOff = false;
  void* warning = nullptr;
  fbmat fb;
  dm_init_fbmat(&fb);
  windowInfo strip{};
  if (!message && attended) {
    (void)ag_static_agc(si, int8_t(!si->acqRunning), nullptr, target, ac.n_bright_skip);
    if (!g_user->confirmSetup(kSetUp)) {
      userAbortFlag = 1;
      message = kMsgAborted;
    }
  }
  if (!message) {
    // True only when the joystick was really switched off, so that the pop at the end answers a
    // push that took place. An instrument without motion control has a null mc and skips both.
    if (mc) joystickOff = mc_push_joystick(mc, 0) == 0;
    if (attended) (void)ag_static_agc(si, int8_t(!si->acqRunning), nullptr, target, ac.n_bright_skip);
    (void)fg_set_live(si, 0);
    // The strip is laid out in full-size camera pixels, so both subsamplings are set to 1 before
    // the grab.
    si->acqSubsample = si->liveSubsample = 1;
    int32_t width = 0, height = 0;
    camera_size(si, &width, &height);
    strip = cameraStrip(width, height);
    (void)fg_draw_overlay_window(si, &strip, 1, kOverlayColour);
    char text[160];
    std::snprintf(text, sizeof text, kGrabbing, count, seconds);
    warning = g_user->showWarning(text);
    message = grabFrames(si, &strip, count, &fb);
    // The warning comes down before the result is looked at, so a failed grab does not leave it on
    // the screen.
    g_user->removeWarning(warning);
    warning = nullptr;
    if (!message) message = environTest(&parms, &fb);
  }
  // This runs after a failure or a refused set-up too. The record is restored before live video is
  // switched on again, so that the picture runs with its earlier subsampling.
  restoreLightLevel(si, changed, previousMode, previousLevel);
  saved.restore(si);
  (void)fg_set_live(si, 1);
  // The outline is drawn again only after a success; after a failure strip may still be all zero.
  if (!message) (void)fg_draw_overlay_window(si, &strip, 1, kOverlayColour);
  dm_free_fbmat(&fb);
  if (joystickOff) (void)mc_pop_joystick(mc);
  return message;
}

// ---- analysis

int32_t EnvironTestDC::environTest(const envTestParms* p, const fbmat* fb) {
  ampValid_ = noiseValid_ = 0;
  const int32_t n = fb->n_buckets;
  if (n < kEtMinFrames) return kMsgNotEnoughData;
  // A strip wider than the column sums hold is refused rather than overrun them.
  if (fb->window.width > kEtMaxColumns) return kMsgInvalidParam;
  // Light travels to the surface and back, so 360 degrees of phase are half a wavelength of
  // height. At 600 nm this is 600 / 720 = 0.833 nm per degree, or 300 nm for 360 degrees.
  const double nmPerDegree = p->wavelength * 1e9 / 720;
  // P becomes the smallest power of two, from 2 up, that is not below the strip width: 1000
  // columns give 1024. The work buffer has P entries but at least 512.
  int32_t P = 2;
  while (P < fb->window.width) P *= 2;
  std::vector<flt_pnt2> series(static_cast<size_t>(n));
  std::vector<int32_t> sums(static_cast<size_t>(kEtMaxColumns));
  std::vector<float> work(static_cast<size_t>(std::max<int32_t>(P, 512)));
  float fringes = 0;
  flt_pnt2_ary trace{};
  flt_pnt2_ary spectrum{};
  // From here a step runs only while err is 0, and each builds on the ones before: fringe count,
  // phase of each frame, height, trimming, trend removal, spectrum. The order cannot be changed.
  int err = et_fringe_count(fb, sums.data(), work.data(), p->refFrame < 0 ? 0 : p->refFrame, &fringes);
  if (!err) err = et_phase_series(fb, sums.data(), series.data(), p->sampleRate, fringes);
  if (!err) err = et_phase_to_height(series.data(), &trace, n, nmPerDegree, p->fringesPerFrame);
  // With a scan ramp only the stretch found by et_find_modulation is kept. The trend is removed
  // after that, over trace.count points, so that the discarded ends do not affect it.
  if (!err && p->fringesPerFrame != 0) {
    int32_t first = 0, last = 0;
    err = et_find_modulation(fb, n, &first, &last);
    if (!err) err = et_trim_curve(&trace, first, last);
  }
  if (!err) err = et_remove_trend(series.data(), &trace, trace.count, p->removeLine);
  if (!err) err = keep_curve(trace, &noise_, &noiseCltn_);
  if (!err) err = et_noise_spectrum(&spectrum, noise_.items, p->sampleRate, noise_.count);
  if (!err) err = keep_curve(spectrum, &spectrum_, &ampCltn_);
  // Freed on success and failure alike; after a success spectrum_ already has its own copy of the
  // points.
  dm_free_flt_pnt2_ary(&spectrum);
  if (!err) err = et_write_error_file(&noise_);
  if (!err) err = et_write_vibes_file(&spectrum_);
  // A failure to write either text file also leaves both flags at 0, even though the kept curves
  // have been replaced by then.
  if (!err) ampValid_ = noiseValid_ = 1;
  return as_message(err);
}

// ---- scan files

EnvironTestDC* EnvironTestDC::userAnalyzeSwli() {
  rt::Object* app = masterModel();
  rt::Object* fm = app && app->respondsTo(rt::sel<"fileManager">) ? app->perform(rt::sel<"fileManager">).obj() : nullptr;
  if (!fm) return this;
  fm->perform(rt::sel<"setup">);
  fm->perform(rt::sel<"notify:">, int32_t{1});
  fm->perform(rt::sel<"verbose:">, int32_t{1});
  // The cell and the selector are handed over together, so the analysis runs as a callback of the
  // file manager once there is a path. The selector has to agree with the TS_OP entry of
  // analyzeSwli.
  fm->perform(rt::sel<"load:for:using:dfltName:dirs:">, kFileTypeSwli, static_cast<rt::Object*>(this),
              rt::sel<"analyzeSwli:">, static_cast<rt::Object*>(nullptr), int32_t{1});
  return this;
}

rt::CharString* EnvironTestDC::analyzeSwli(const char* path) {
  if (!path || !*path) return message_string(kMsgInternal);
  swliHeader header{};
  swinfo sw{};
  swliInfo info{};
  fbmat frames, strip;
  // The buffers are initialised before the first step that can fail, because the frees at the end
  // run whatever that step answers.
  dm_init_fbmat(&frames);
  dm_init_fbmat(&strip);
  datamat pfn{};
  dm_init_data(&pfn);
  int32_t message = as_message(ac_swli_read_data_file(path, &header, &sw, &info, &frames, &pfn, nullptr, nullptr, nullptr));
  // The column sums hold 2048 columns, and the strip needs its 10 rows: a scan outside either
  // is refused.
  if (!message && (frames.window.width > kEtMaxColumns || frames.window.height < kStripRows))
    message = kMsgInvalidParam;
  if (!message) {
    const windowInfo w = scanStrip(frames.window);
    strip.elem_size = frames.elem_size;
    strip.elem_res = frames.elem_res;
    message = as_message(dm_resize_fbmat(&strip, &w, frames.n_buckets, 0));
    if (!message) message = as_message(mt_copy_fb_subwindow(&frames, &strip));
  }
  envTestParms parms{};
  if (!message) message = setEnvTestParmsFromSwli(&info, &pfn, &parms);
  if (!message) message = environTest(&parms, &strip);
  tell_children(this, false);
  dm_free_fbmat(&frames);
  dm_free_fbmat(&strip);
  dm_free_data(&pfn);
  return message ? message_string(message) : nullptr;
}
