/*
 * Runs the modal light-level dialog: it repeatedly grabs a frame, measures peak and saturation in
 * 8-bit terms, and shows them as readouts, a meter and an image or histogram. The class operation
 * builds the dialog, starts it, runs it, puts the hardware state back and deletes it before
 * returning. Every grab goes through acquireAndAnalyzeIntensityData, which fills the buffers,
 * counts and sample list that the plot cells then fetch by selector. Slider panels call the update
 * and change operations by selector as well, and hwWritesOn_ decides whether these reach the
 * hardware. A null sysInfo_ marks a start that failed, so the loop and the hardware writes test it
 * first.
 */
#include "hardware/llc_dialog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/map/data_window.h"
#include "core/row_access.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "hardware/light_keys.h"
#include "hardware/llc_strobe.h"
#include "instrument/can/can_nodes.h"
#include "instrument/board_link.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/frame_grabber.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "model/cells/config.h"
#include "model/startup/error_text.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/bar_meter.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/slider_panel.h"
#include "toolkit/controls/string_edit.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/layers/layer_group.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_event.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/fc_uc_plot_vw.h"
#include "views/plots/profile_plot_vw.h"
#include "views/plots/profile_plot_vw_cfg.h"

// The strings here are the names by which the plot cells and slider panels reach the dialog
// through rt::sel, so a name changed here must also change in createCommonObjects and
// createFormatObjects.
TS_CLASS(LLCDialog, Dialog, TS_BORDER_LAYER_DESC "@@@s@@@@ii", rt::Archivable::no, TS_FIELDS(),
         ::rt::class_op<"newFrom:llcFormat:", &LLCDialog::newFromLlcFormat>(),
         ::rt::class_op<"plotType:", static_cast<void (*)(const rt::Class*, int32_t)>(&LLCDialog::plotType)>(),
         ::rt::class_op<"plotType", static_cast<int32_t (*)(const rt::Class*)>(&LLCDialog::plotType)>(),
         TS_OP("dataValid", dataValid), TS_OP("arrayPtr", arrayRecord), TS_OP("matrixPtr", matrixRecord),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("updateLightLevel", updateLightLevel),
         TS_OP("updateDutyCycle", updateDutyCycle), TS_OP("updatePhase", updatePhase),
         TS_OP("changeLightLevel", changeLightLevel), TS_OP("changeDutyCycle", changeDutyCycle),
         TS_OP("changePhase", changePhase), TS_OP("changeLoopLightLevel", changeLoopLightLevel),
         TS_OP("changeLoopDutyCycle", changeLoopDutyCycle), TS_OP("changeLoopPhase", changeLoopPhase));

namespace {

// 2 shows the image, 1 the histogram and any other value no plot. Being static, the choice made
// with the Plots button carries over to the next dialog.
int32_t g_plotType = 2;

constexpr const char* kMessage = " Adjust light level until \n all outputs are green ";

// The words are what a user may type, the label is what stands beside the field, and perSecond is
// how many of the unit make one second.
struct PulseUnit {
  const char* words[2];
  const char* label;
  double perSecond;
};
// llc_pulse_width_text picks entries by index, so the order from seconds down to nanoseconds must
// stay. The words must be lower case, because same_word lowers just the typed side.
constexpr PulseUnit kPulseUnits[] = {{{"s", "sec"}, " sec ", 1},
                                     {{"ms", "msec"}, " ms  ", 1e3},
                                     {{"us", "usec"}, " us  ", 1e6},
                                     {{"ns", "nsec"}, " ns  ", 1e9}};

// The typed word is a slice of a longer string without its own terminator, so the length is
// compared before the characters.
bool same_word(const char* a, size_t n, const char* b) {
  if (std::strlen(b) != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// Whole words alone match: "MSEC" finds milliseconds, while "m" or an empty word gives null.
const PulseUnit* unit_named(const char* word, size_t n) {
  for (const PulseUnit& u : kPulseUnits)
    for (const char* w : u.words)
      if (same_word(word, n, w)) return &u;
  return nullptr;
}

// A null object, or one that does not know the operation, yields a default Value instead of a
// failed send.
rt::Value call(rt::Object* o, rt::Sel s) { return o && o->respondsTo(s) ? o->perform(s) : rt::Value(); }

// The stage's, zoom's and turret's position reports stay off while the dialog runs; those that
// were switched off are switched on again afterwards.
struct PositionReports {
  // Each flag records that switching off returned 0, so restore does not turn on a report that
  // this struct did not turn off. With a null si all flags stay false and restore does nothing.
  sysInfo* si = nullptr;
  bool motion = false, zoom = false, turret = false;
  static PositionReports switchOff(sysInfo* si) {
    PositionReports r{si};
    if (!si) return r;
    if (si->motionCtrlInfo) r.motion = mc_push_pos_report(si->motionCtrlInfo, false) == 0;
    if (si->zoom != 0 && uz_board_present(si)) r.zoom = vk_enable_zoom_pos_reports(si, 0) == 0;
    if (si->turret == 2 && uz_board_present(si)) r.turret = vk_enable_turret_pos_reports(si, 0) == 0;
    return r;
  }
  void restore() const {
    if (motion) (void)mc_pop_pos_report(si->motionCtrlInfo);
    if (zoom) (void)vk_enable_zoom_pos_reports(si, 1);
    if (turret) (void)vk_enable_turret_pos_reports(si, 1);
  }
};

// Passes a nonzero error number to the application; 0 means success and is dropped.
void tberr(rt::Object* app, int e) {
  if (e && app && app->respondsTo(rt::sel<"tberrNum:">)) app->perform(rt::sel<"tberrNum:">, e);
}

}  // namespace

// ---- the pulse width and the frame counts

double llc_pulse_width_seconds(const char* text, const char* unitLabel) {
  // Null text counts as empty. An empty entry then reads as the value 0 in the label's unit. As an
  // example, "250 ns" splits into the number 250 and the word "ns", giving 250 / 1e9 = 2.5e-7 s.
  const char* p = text ? text : "";
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* number = p;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  // A fraction is optional, but signs and exponents are not accepted: "-5" and "1e3" both stop at
  // a character that the next test rejects.
  if (*p == '.') {
    ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  }
  // The number must end at a blank or at the end of the text, so "5ns" gives -1 while "5 ns" is
  // read.
  if (*p && !std::isspace(static_cast<unsigned char>(*p))) return -1;
  // The digits are copied out so that atof sees exactly the part that was checked.
  const double value = std::atof(std::string(number, p).c_str());
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  // Just the first word after the number is looked at; text behind it is ignored.
  const char* word = p;
  while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
  const PulseUnit* unit = nullptr;
  if (p > word) {
    unit = unit_named(word, size_t(p - word));
    if (!unit) return -2;
  } else {
    // The label shown beside the field, its blanks aside.
    const char* l = unitLabel ? unitLabel : "";
    while (std::isspace(static_cast<unsigned char>(*l))) ++l;
    // The labels are padded, so " ns  " is cut down to "ns" before the lookup.
    size_t n = 0;
    while (l[n] && !std::isspace(static_cast<unsigned char>(l[n]))) ++n;
    unit = unit_named(l, n);
    if (!unit) return -2;
  }
  return value / unit->perSecond;
}

// Picks the largest unit in which the value is about 1 or more. The 0.001 slack keeps values a
// hair below a unit in that unit: 0.0009995 s gives 0.9995 + 0.001, so it is shown in ms and not
// as 999.5 us. Zero is shown in seconds.
llcPulseText llc_pulse_width_text(double p) {
  if (p == 0 || p >= 1) return {p, kPulseUnits[0].label};
  if (p * 1000 + 0.001 >= 1) return {p * 1e3, kPulseUnits[1].label};
  if (p * 1000000 + 0.001 >= 1) return {p * 1e6, kPulseUnits[2].label};
  return {p * 1e9, kPulseUnits[3].label};
}

// Counts one frame in a single sweep and changes it on the way, since pixels outside the mask are
// set to 0. Samples thin out by histStep: on an unmasked 4 by 4 frame, step 1 takes 16 pixels,
// step 2 takes 8 (even rows) and step 4 takes 4 (even rows and columns).
llcFrameCounts llc_count_frame(uint8_t* const* rows, int width, int height, const uint8_t* const* maskRows,
                               uint8_t maskBits, int histStep, std::vector<uint8_t>* samples) {
  llcFrameCounts c{0, 0};
  if (samples) samples->clear();
  for (int y = 0; y < height; ++y) {
    uint8_t* row = rows[y];
    const uint8_t* m = maskRows ? maskRows[y] : nullptr;
    const bool sampleRow = samples && (histStep == 1 || y % 2 == 0);
    const int columnStep = histStep == 4 ? 2 : 1;
    for (int x = 0; x < width; ++x) {
      if (m && !(m[x] & maskBits)) {
        // Zeroing the row also blanks the pixel in the displayed image, which reads the same
        // buffer.
        row[x] = 0;
        continue;
      }
      const uint8_t v = row[x];
      // Saturated pixels are counted apart and left out of the peak, so peak is at most 254. The
      // caller decides whether the saturated count makes the peak 255.
      if (v == 255)
        ++c.saturated;
      else
        c.peak = std::max(c.peak, v);
      if (sampleRow && x % columnStep == 0) samples->push_back(v);
    }
  }
  return c;
}

// ---- the class

void LLCDialog::plotType(const rt::Class*, int32_t type) { g_plotType = type; }
int32_t LLCDialog::plotType(const rt::Class*) { return g_plotType; }

// The plot cells ask their data source for this; the answer is the application's own, or 0 when it
// has none.
uint32_t LLCDialog::worldCoordExtent() const {
  if (application_ && application_->respondsTo(rt::sel<"cameraCoordExtent">))
    return uint32_t(application_->perform(rt::sel<"cameraCoordExtent">).integer());
  return 0;
}

// The whole life of the dialog lies in this call, and the result is null in every case. A format
// outside 0 to 2 is treated as 0, and format 2 alone gets the strobe controls.
rt::Object* LLCDialog::newFromLlcFormat(const rt::Class* cls, rt::Object* app, int32_t format) {
  auto* d = static_cast<LLCDialog*>(MsgBox::newMessageSTR(cls ? cls : staticClass(), kMessage));
  d->application_ = app;
  d->llcFormat_ = format >= 0 && format <= 2 ? format : 0;
  d->addButtons();
  d->createCommonObjects(app);
  d->createFormatObjects();
  if (d->init()) {
    // The reports go off after init has succeeded, so the branch for a failed start has nothing to
    // switch back on.
    const PositionReports off = PositionReports::switchOff(d->sysInfo_);
    // The strobe's controls start where the LED node stands, without writing it back.
    if (d->llcFormat_ == 2 && llc_strobe_driver(d->sysInfo_)) {
      const llcStrobeState st = llc_strobe_read(d->sysInfo_);
      if (st.havePhase) d->setSliderQuietly(d->phaseSlider_, st.phase);
      if (st.haveDuty) d->setSliderQuietly(d->dutyCycleSlider_, st.duty);
    }
    d->run();
    // Events still queued from the session are dropped here, before control goes back to the
    // caller.
    EventQ::flush();
    d->cleanUp();
    off.restore();
  } else {
    // The first grab failed after live video left its mode: it goes back all the same.
    (void)d->giveBackGrabMode();
    d->gatherViews();
  }
  // The text is owned by the dialog and freed in terminate, so it has to be reported before
  // deleteLayer.
  if (d->errorText_ && app) {
    char text[1024];
    std::snprintf(text, sizeof text, " Error in Light Level dialog: \n %s ", d->errorText_->c_str());
    if (app->respondsTo(rt::sel<"errorNum:">)) app->perform(rt::sel<"errorNum:">, -1);
    if (app->respondsTo(rt::sel<"errorMessageSTR:">)) app->perform(rt::sel<"errorMessageSTR:">, text);
  }
  d->releasePanels();
  d->deleteLayer();
  return nullptr;
}

// Set and Cancel reuse the message box's yes and no buttons, which is why run compares the answer
// with yesButton_.
void LLCDialog::addButtons() {
  addNoButton();
  yesSTR("Set");
  noSTR("Cancel");
  plotsButton_ = newDialogButton("Plots", this);
  plotsButton_->useDelay(1);
  // The row reads Set, Plots, Cancel.
  buttonGroup_->removeFrontLayer(noButton_);
  // Buttons stand in the order they are added, so Cancel is taken out and added again behind
  // Plots.
  buttonGroup_->addFrontLayer(plotsButton_);
  buttonGroup_->addFrontLayer(noButton_);
}

// Takes control of the hardware and builds the controls that all formats share. Nothing is placed
// here; layout and showPlot add the parts to the dialog later.
void LLCDialog::createCommonObjects(rt::Object* app) {
  hardware_ = call(app, rt::sel<"assumeControlOfInstrHardware">).obj();
  // The cast is made after the class check. Any other object leaves sysInfo_ unset, and initGrab
  // turns that into an error message.
  if (hardware_ && hardware_->isKindOf(InterfHw::staticClass()))
    sysInfo_ = static_cast<sysInfo*>(static_cast<InterfHw*>(hardware_)->sysInfoPtr());
  fineStep_ = ac_llc_pct_step(sysInfo_, 0);
  peakMeter_ = BarMeter::create(nullptr);
  auto readout = [](const char* text, SolidColor* fill, const char* l1, const char* l2) {
    StringLayer* v = StringLayer::str(nullptr, text);
    if (stdBlack) v->color(stdBlack);
    if (fill) v->insideColor(fill);
    return LabelValueLabel::createInterfaceForLabel1Label2(v, l1, l2);
  };
  saturationItem_ = readout("  0.00", stdGreen, " Saturation:     ", " % ");
  // satGreen_ and peakGreen_ mirror the colours drawn now, because updateNumbers recolours a
  // readout when its state changes and not on each pass. They must agree with the fills given
  // here.
  satGreen_ = 1;
  peakItem_ = readout("     0", stdYellow, " Peak Intensity: ", " % ");
  peakGreen_ = 0;
  // The image: the 8-bit frame over colour set 0, level 255 in the high-clip colour.
  imageCell_ = UCFcPlotDC::masterModelUnits(nullptr, app, 0, nullptr, 0, nullptr);
  // The cell holds no frame of its own: it asks this dialog through dataValid and matrixPtr
  // whenever it is processed.
  imageCell_->dataValidSelector(rt::sel<"dataValid">)->dataSelector(rt::sel<"matrixPtr">);
  imageCell_->dataRequestSelector(rt::Sel{});
  imageCell_->peakvalDCSelector(rt::Sel{});
  imageCell_->dataSource(this);
  // A low limit of -1 lies below every byte value, so no pixel is drawn as clipped low.
  imageCell_->zAxisMin(0)->zAxisMax(255)->hiLimit(255)->loLimit(-1);
  imageCell_->sliceAbility(1);  // the live frame is not sliced
  imageConfig_ = static_cast<FcPlotVwCfg*>(Config::createInterfaceFor(FcPlotVwCfg::staticClass(), imageCell_, nullptr));
  imageConfig_->colorSetIndex(0)->limitMode(2)->colorFit(0)->showScales(0);
  imageView_ = static_cast<UCFcPlotVw*>(PlotVw::createTransientViewOf(UCFcPlotVw::staticClass(), imageConfig_));
  // The histogram of the sampled pixels.
  histCell_ = static_cast<MultiHistPlotDC*>(
      D2PlotDC::masterModelUnits(MultiHistPlotDC::staticClass(), app, 0, nullptr, 0, nullptr));
  // Works like the image cell, but fetches the sampled pixels through arrayPtr.
  histCell_->dataValidSelector(rt::sel<"dataValid">)->dataSelector(rt::sel<"arrayPtr">);
  histCell_->dataSource(this);
  histCell_->overlayValid(0);
  histCell_->xLabel("Intensity (raw)")->yLabel("Number of Pixels");
  histCell_->xAxisMin(-1)->xAxisMax(255);
  histConfig_ = static_cast<D2PlotVwCfg*>(Config::createInterfaceFor(D2PlotVwCfg::staticClass(), histCell_, nullptr));
  histConfig_->axisTickType(1, 2)->axisTickType(2, 2);
  histView_ = static_cast<D2PlotVw*>(PlotVw::createTransientViewOf(D2PlotVw::staticClass(), histConfig_));
  lightLevelSlider_ = SliderPanel::create(nullptr);
  lightLevelSlider_->setTitleSTR("Light Level")->setValueFormatSTR("%5.2f");
  // The fine step of the light level doubles as the slider's resolution; when it is not positive,
  // 1 is used.
  lightLevelSlider_->minValue(0)->maxValue(100)->resolution(fineStep_ > 0 ? fineStep_ : 1);
  lightLevelSlider_->setUnitSTR(" %");
  // The update operation writes the level to the hardware, the change operation writes it and then
  // runs one pass of the loop, and the loop operation runs a pass without writing.
  lightLevelSlider_->updateSelectorFor(rt::sel<"updateLightLevel">, this);
  lightLevelSlider_->changeSelectorFor(rt::sel<"changeLightLevel">, this);
  lightLevelSlider_->changeLoopSelectorFor(rt::sel<"changeLoopLightLevel">, this);
  lightLevelSlider_->borderWidth(0);
}

// Makes the duty cycle, phase, frequency and pulse width controls. In the other formats they do
// not exist, which is why later methods test these pointers for null.
void LLCDialog::createFormatObjects() {
  if (llcFormat_ != 2) return;
  auto slider = [this](const char* title, const char* format, float hi, float res, const char* unit, rt::Sel up,
                       rt::Sel change, rt::Sel loop) {
    SliderPanel* s = SliderPanel::create(nullptr);
    s->setTitleSTR(title)->setValueFormatSTR(format);
    s->minValue(0)->maxValue(hi)->resolution(res);
    s->setUnitSTR(unit);
    s->updateSelectorFor(up, this)->changeSelectorFor(change, this)->changeLoopSelectorFor(loop, this);
    s->borderWidth(0);
    return s;
  };
  dutyCycleSlider_ = slider("Duty Cycle", "%5.2f", 100, 0.01f, " %", rt::sel<"updateDutyCycle">,
                            rt::sel<"changeDutyCycle">, rt::sel<"changeLoopDutyCycle">);
  phaseSlider_ = slider("  Phase  ", "%3.0f", 360, 1, "\xBA", rt::sel<"updatePhase">, rt::sel<"changePhase">,
                        rt::sel<"changeLoopPhase">);
  NumEdit* f = NumEdit::numberFormatSTRMaxValueSize(nullptr, 0, "%6.2f", 8);
  // The field is in kHz while the strobe calls work in Hz, so reading multiplies by 1000 and
  // writing divides by 1000.
  frequencyItem_ = LabelValueLabel::createInterfaceForLabel1Label2(f, " Frequency:   ", " kHz ");
  // This is a text field so that a unit can be typed with the number. It stays empty until
  // updateDynamicNumbers fills it in.
  StringEdit* w = StringEdit::strMaxValueSize(nullptr, "", 10);
  pulseWidthItem_ = LabelValueLabel::createInterfaceForLabel1Label2(w, " Pulse Width: ", " ns  ");
}

// Keeps one message, the latest. A later successful grab deletes it, so what is reported at the
// end is a failure that still stands.
void LLCDialog::fail(const char* text) {
  if (!errorText_) errorText_ = new std::string;
  *errorText_ = text;
}
void LLCDialog::failWith(int err) { fail(errorNumToText(err)); }

// Checks the instrument, fixes the window and mask, allocates the frames and switches live video.
// On failure it stores a message, clears sysInfo_ so that later steps leave the hardware alone,
// and returns 0.
int32_t LLCDialog::initGrab() {
  wide_ = false;
  sysInfo* si = sysInfo_;
  const char* problem = nullptr;
  // The tests run from the most basic to the most specific, and each relies on those before it: si
  // is not read until it is known to be set.
  if (!hardware_)
    problem = ::messageText(781);
  else if (!hardware_->isKindOf(InterfHw::staticClass()))
    problem = ::messageText(610);
  else if (!si)
    problem = ::messageText(781);
  else if (si->frameGrabberType == kGrabberNone)
    problem = ::messageText(798);
  else if (!inst_has_llc_dialog(si))
    problem = ::messageText(696);
  if (problem) {
    fail(problem);
    sysInfo_ = nullptr;
    return 0;
  }
  // True when live video and acquisition share one mode slot and the lowest option bit is set. It
  // selects the dialog's title and makes Set keep the level instead of putting the starting one
  // back.
  singleLevel_ = si->liveModeSlot == si->acqModeSlot && (si->llcOptions & 1) ? 1 : 0;
  // The frames are the acquisition mode's: live video is brought to it below.
  const int sub = std::max<int>(1, si->acqSubsample), slot = std::clamp<int>(si->acqModeSlot, 0, 5);
  // The window is counted in subsampled pixels: a width of 1024 with a subsample of 2 gives 512.
  // The slot is held to 0 through 5 because it indexes modeParams below.
  grabWindow_ = {0, 0, int16_t(si->acqWidth / sub), int16_t(si->acqHeight / sub)};
  pixelCount_ = uint32_t(grabWindow_.width) * uint32_t(grabWindow_.height);
  // With the mask editor's acquisition mask only the pixels inside it count, over its bounding window.
  maskRows_.clear();
  rt::Object* editor = call(application_, rt::sel<"maskEditor">).obj();
  if (const auto* m = static_cast<const mask*>(call(editor, rt::sel<"acquisitionMask">).ptr())) {
    windowInfo inside{};
    if (mt_find_mask_window(m, &m->window, &inside)) {
      fail(::messageText(363));
      sysInfo_ = nullptr;
      return 0;
    }
    // From here on the frames cover just the mask's bounding window, and its position matters when
    // row starts are worked out.
    grabWindow_ = inside;
    maskBits_ = m->bits;
    std::vector<uint8_t*> rows(size_t(inside.height));
    mt_get_mask_rows(m, &inside, rows.data());
    // These are row pointers and not copies of the mask bytes, so the memory they point to must
    // stay in place while the dialog grabs.
    maskRows_.assign(rows.begin(), rows.end());
    // With a mask the count is taken again from its bits, so that the saturation percentage
    // relates to the pixels that can be counted.
    pixelCount_ = 0;
    for (const uint8_t* r : maskRows_)
      for (int x = 0; x < inside.width; ++x) pixelCount_ += (r[x] & maskBits_) != 0;
  }
  // Keeps the histogram's sample list moderate: 100000 pixels use step 2 and give about 50000
  // samples, 300000 use step 4 and give about 75000.
  histStep_ = pixelCount_ > 250000 ? 4 : pixelCount_ > 65000 ? 2 : 1;
  dm_init_fbmat(&frame8_);
  frame8_.window = grabWindow_;
  frame8_.n_buckets = 1;
  frame8_.elem_size = 1;
  frame8_.elem_res = 8;
  int e = dm_alloc_fbmat(&frame8_);
  const int bytes = si->modeParams[6 + slot], bits = si->modeParams[12 + slot];
  // Pixels of more than one byte are grabbed into a second frame and reduced to the 8-bit one on
  // each pass, so the analysis and the plots deal with bytes alone.
  if (!e && bytes > 1) {
    dm_init_fbmat(&frameWide_);
    frameWide_.window = grabWindow_;
    frameWide_.n_buckets = 1;
    frameWide_.elem_size = bytes;
    frameWide_.elem_res = bits;
    e = dm_alloc_fbmat(&frameWide_);
    // wide_ says that frameWide_ is allocated. The grab and both places that free the frame go by
    // it.
    wide_ = e == 0;
  }
  if (e) {
    failWith(e);
    sysInfo_ = nullptr;
    return 0;
  }
  // Row pointers start at the window's top-left pixel within the stored window.
  const size_t stride = size_t(frame8_.stored.width);
  // For a stored window starting at (0, 0) with a width of 512 and a grab window at (16, 8), the
  // first pixel is at 8 * 512 + 16 = 4112.
  const size_t first = size_t(grabWindow_.y - frame8_.stored.y) * stride + size_t(grabWindow_.x - frame8_.stored.x);
  frameRows_.resize(size_t(grabWindow_.height));
  for (int i = 0; i < grabWindow_.height; ++i)
    frameRows_[size_t(i)] = static_cast<uint8_t*>(frame8_.matrix) + first + size_t(i) * stride;
  // The samples cannot outnumber the counted pixels, so after this reserve push_back does not move
  // the storage that histVec_ points to.
  histSamples_.reserve(pixelCount_);
  histVec_ = typed_vec{histSamples_.data(), 1, int64_t(histSamples_.capacity()), nullptr, 0, 0, 1};
  // The image refers to the row pointers of the 8-bit frame, so a new grab shows up without
  // copying; frameRows_ must not be resized after this.
  imageMatrix_ = tg_byte_image{frameRows_.data(), 0, grabWindow_, int64_t(pixelCount_), nullptr, 0};
  // Live video runs in the acquisition mode (or stops, on a camera that cannot switch) while the
  // dialog grabs; the live mode kept here is given back when the dialog ends.
  liveGrabState_[0] = liveGrabState_[1] = -1;
  if ((e = fg_set_live_grab_mode(si, 1, &liveGrabState_[0], &liveGrabState_[1]))) {
    // The mode is given back before sysInfo_ is cleared, because giveBackGrabMode does nothing
    // without it.
    failWith(e);
    (void)giveBackGrabMode();
    sysInfo_ = nullptr;
    return 0;
  }
  return 1;
}

// Gives live video its kept mode back, once, and only after a start that kept one: without it the
// end would start live video that was never running.
int LLCDialog::giveBackGrabMode() {
  // A negative first entry means that nothing is kept. It covers both a start that never switched
  // and a second call.
  if (!sysInfo_ || liveGrabState_[0] < 0) return 0;
  const int e = fg_set_live_grab_mode(sysInfo_, 0, &liveGrabState_[0], &liveGrabState_[1]);
  // Cleared even when the call failed, so the mode is not given back twice.
  liveGrabState_[0] = liveGrabState_[1] = -1;
  return e;
}

// Goes from the checks to the first drawn plot. The layout comes before the first grab, so the
// dialog is already on screen while it waits for the frame.
int32_t LLCDialog::init() {
  if (!initGrab()) return 0;
  const double range = appNumber("targetRange", 0.2);
  // The peak turns green within this share of full scale: the fallback 0.2 gives 0.8 * 255 = 204.
  targetLevel_ = uint8_t(std::clamp((1 - range) * 255, 0.0, 255.0));
  // A negative setting would wrap to a huge unsigned limit, so it is raised to 0 first.
  maxSatPoints_ = uint32_t(std::max(0.0, appNumber("maxSatPnts", 0)));
  shown_ = g_plotType == 2 ? Shown::kImage : g_plotType == 1 ? Shown::kHistogram : Shown::kNone;
  shownView_ = shown_ == Shown::kImage ? static_cast<PlotVw*>(imageView_)
               : shown_ == Shown::kHistogram ? static_cast<PlotVw*>(histView_)
                                             : nullptr;
  shownCell_ = shown_ == Shown::kImage ? static_cast<DataCell*>(imageCell_)
               : shown_ == Shown::kHistogram ? static_cast<DataCell*>(histCell_)
                                             : nullptr;
  layout();
  refreshCount_ = 0;
  dataValid_ = 0;
  (void)ac_llc_get_level_pct(sysInfo_, &startLevel_);
  // The measuring level may differ from the level found at the start. That one stays in
  // startLevel_ for run to put back.
  measureLevel_ = float(appNumber("lightLevelPct", startLevel_));
  (void)ac_llc_set_level_pct(sysInfo_, measureLevel_, 1);
  // The axis tops out at a quarter of the expected samples: 100000 pixels at step 2 give 50000 / 4
  // = 12500.
  histCell_->yAxisMin(0)->yAxisMax(double((pixelCount_ / uint32_t(histStep_)) / 4));
  if (!acquireAndAnalyzeIntensityData()) return 0;
  float now = 0;
  // The slider takes the level read back from the instrument, without sending it out again.
  if (!ac_llc_get_level_pct(sysInfo_, &now)) setSliderQuietly(lightLevelSlider_, now);
  updateNumbers();
  updateDynamicNumbers();
  if (shownView_) {
    showPlot();
    // The plot has just been drawn, so the counter starts past 0 and the next pass does not draw
    // it again.
    refreshCount_ = 1;
  }
  return 1;
}

// Places the controls at fixed points, titles the dialog and shows it. The plot views get their
// size here but are added by showPlot.
void LLCDialog::layout() {
  add(saturationItem_, pt_make(10, 80));
  saturationItem_->borderWidth(3);
  add(peakItem_, pt_make(10, 120));
  peakItem_->borderWidth(3);
  peakMeter_->borderWidth(3);
  peakMeter_->extent(pt_make(20, 280));
  peakMeter_->verticalLayout(1)->peakHold(1)->dblMin(0)->dblMax(255)->dblHiAlarm(255);
  // The meter's low alarm equals the limit for a green peak readout, so the two change at the same
  // level.
  peakMeter_->dblLoAlarm(targetLevel_);
  if (stdYellow) peakMeter_->loAlarmColor(stdYellow);
  add(peakMeter_, pt_make(400, 160));
  for (PlotVw* v : {static_cast<PlotVw*>(histView_), static_cast<PlotVw*>(imageView_)}) {
    v->borderWidth(3);
    v->extent(pt_make(kPlotWidth, kPlotHeight));
  }
  histView_->useBackingStore(1);
  // Places are counted from the dialog's inside corner; the layers' own are the screen's.
  int x = peakMeter_->outsideRight() - left() + 10;
  for (SliderPanel* s : {lightLevelSlider_, dutyCycleSlider_, phaseSlider_}) {
    if (!s) continue;
    s->slider()->borderWidth(3);
    s->slider()->extent(pt_make(20, 400));
    s->format();
    add(s, pt_make(x, 0));
    // Lines up the bottoms of the sliders with the bottom of the peak meter, whatever the height
    // of their titles and values.
    s->sliderOutsideBottom(int16_t(peakMeter_->outsideBottom()));
    x = s->outsideRight() - left() + 10;
  }
  // setSelf reads contentRight_ and contentBottom_ to size the dialog, so both must be final
  // before format is called.
  contentRight_ = x;
  contentBottom_ = peakMeter_->outsideBottom() - top() + 10;
  if (frequencyItem_) add(frequencyItem_, pt_make(10, 460));
  if (pulseWidthItem_) {
    add(pulseWidthItem_, pt_make(10, 500));
    contentBottom_ = std::max(contentBottom_, pulseWidthItem_->outsideBottom() - top() + 10);
  }
  titleSTR(singleLevel_ ? ::messageText(690) : ::messageText(691));
  format();
  centreOnDesktop();
  show();
}

MsgBox* LLCDialog::setSelf() {
  Dialog::setSelf();
  // The controls stand at fixed places: the dialog grows to hold them above its button row.
  const int buttons = buttonGroup_ ? buttonGroup_->outsideHeight() : 0;
  // The last term is the plot view with its 3-pixel borders and a 10-pixel margin on each side, so
  // there is room for it even while no plot is shown.
  const int w = std::max<int>({width(), contentRight_, 10 + kPlotWidth + 2 * 3 + 10});
  const int h = std::max<int>(height(), contentBottom_ + buttons);
  extent(pt_make(w, h));
  return this;
}

// Waits for an answer and returns 1 for Set, 0 otherwise. Plots changes the view and waits again,
// unless its grab fails, which ends the dialog.
int LLCDialog::run() {
  titleSTR(singleLevel_ ? ::messageText(690) : ::messageText(691));
  for (;;) {
    DialogButton* answer = forceResponse();
    if (answer == plotsButton_) {
      if (switchPlots()) continue;
      return 0;
    }
    // Leaving by escape counts as Cancel even when the answer is the Set button.
    if (answer == yesButton_ && !wasEscaped()) {
      if (sysInfo_) {
        // The application has to match its controls while the light still stands at the chosen
        // level, so this comes before the starting level is put back.
        appSend("setCtrlsToMatchLightLevel");
        if (!singleLevel_) (void)ac_llc_set_level_pct(sysInfo_, startLevel_, 1);
      }
      return 1;
    }
    if (sysInfo_) (void)ac_llc_set_level_pct(sysInfo_, startLevel_, 1);
    return 0;
  }
}

// Views and controls out of the dialog (the view not shown; everything when the dialog never
// showed) join it, so that deleting the dialog frees them.
void LLCDialog::gatherViews() {
  for (Layer* l : {static_cast<Layer*>(imageView_), static_cast<Layer*>(histView_), static_cast<Layer*>(peakMeter_),
                   static_cast<Layer*>(saturationItem_), static_cast<Layer*>(peakItem_),
                   static_cast<Layer*>(frequencyItem_), static_cast<Layer*>(pulseWidthItem_)})
    if (l && !l->backLayer()) add(l, pt_make(10, 160));
}

// Ends a session that ran: live mode back, loose views gathered, wide frame freed. An earlier
// error message is kept in preference to a failure here.
void LLCDialog::cleanUp() {
  // Live video that cannot be given back is reported with the dialog's other failures.
  if (const int e = giveBackGrabMode(); e && !errorText_) failWith(e);
  gatherViews();
  if (wide_) dm_free_fbmat(&frameWide_);
  // Clearing the flag keeps terminate from freeing the same frame a second time.
  wide_ = false;
}

// Steps from no plot to image to histogram and back to none, and records the choice for the next
// dialog. Returns 0 if the grab for the histogram fails.
int32_t LLCDialog::switchPlots() {
  // Must be 0 before the grab below, since the histogram is sampled just on passes where the
  // counter is 0.
  refreshCount_ = 0;
  // The view leaves the dialog but is not freed. It can be shown again, or gatherViews takes it
  // back in at the end.
  auto takeOut = [](PlotVw* v) {
    v->erase();
    if (Layer* back = v->backLayer()) back->removeFrontLayer(v);
  };
  switch (shown_) {
    case Shown::kNone:
      g_plotType = 2;
      shown_ = Shown::kImage;
      shownView_ = imageView_;
      shownCell_ = imageCell_;
      break;
    case Shown::kImage:
      g_plotType = 1;
      takeOut(imageView_);
      shown_ = Shown::kHistogram;
      shownView_ = histView_;
      shownCell_ = histCell_;
      // The sample list is filled only while the histogram is shown, so a fresh grab is needed
      // after shown_ has changed and before the plot is drawn.
      if (sysInfo_ && !acquireAndAnalyzeIntensityData()) return 0;
      break;
    case Shown::kHistogram:
      g_plotType = 0;
      takeOut(histView_);
      shown_ = Shown::kNone;
      shownView_ = nullptr;
      shownCell_ = nullptr;
      return 1;
  }
  showPlot();
  refreshCount_ = 1;
  return 1;
}

// ---- the loop

int LLCDialog::doLoopEvent(int32_t* pending) {
  if (!sysInfo_) return 0;
  bool consumed = false;
  if (pending && *pending == 1) {
    const gpEvent& e = gp_currentEvent;
    if (e.type == kEvKeyboard) {
      if (!handleKey(pending)) return 0;
    } else if (!handlePress(pending)) {
      return 0;
    }
    consumed = *pending == 0;
  }
  // Repeated keys or clicks that piled up during the change are dropped, so the light does not go
  // on moving after the user stops.
  if (consumed) EventQ::flush();
  if (acquireAndAnalyzeIntensityData()) {
    updateNumbers();
    if (shown_ != Shown::kNone) {
      if (refreshCount_ == 0) drawPlot();
      ++refreshCount_;
      // The image is redrawn on each pass, the histogram on one pass in three: the counter goes 0
      // (draw), 1, 2 and then back to 0. Sampling in the grab follows the same counter.
      if ((shown_ == Shown::kHistogram && refreshCount_ >= 3) || shown_ == Shown::kImage) refreshCount_ = 0;
    }
  }
  // A scripted source gives its next input between passes, as the user would.
  modalFeed();
  return 0;
}

// A light key or a digit; false when the change failed, which ends the pass before the grab.
bool LLCDialog::handleKey(int32_t* pending) {
  const gpEvent& e = gp_currentEvent;
  const int k = llc_light_key(sysInfo_, e.key_code);
  if (k > 0) return false;
  // 0 means that a light key was handled. The slider then follows the level read back, since the
  // keys change it by steps or to a default.
  if (k == 0) {
    float now = 0;
    if (!ac_llc_get_level_pct(sysInfo_, &now)) lightLevelSlider_->setValue(now);
    *pending = 0;
    return true;
  }
  // A digit sets an absolute level, so '7' puts the slider at 70 without reading back. Any other
  // character stays pending.
  if (const float pct = llc_digit_percent(e.character); pct >= 0) {
    if (llc_light_digit(sysInfo_, e.character)) return false;
    lightLevelSlider_->setValue(pct);
    *pending = 0;
  }
  return true;
}

// Offers the press to the sliders first and then to the two fields. A press elsewhere stays
// pending for the caller, and the result is still true so that the pass goes on to its grab.
bool LLCDialog::handlePress(int32_t* pending) {
  const PT p = gp_currentEvent.position;
  for (SliderPanel* s : {lightLevelSlider_, dutyCycleSlider_, phaseSlider_}) {
    if (!s || !s->slider()->containsPt(p)) continue;
    if (s->leftButtonDown()) {
      float v = s->getValue();
      // Dragging can end between steps: duty is rounded to 0.001, so 33.33349 becomes 33.333, and
      // phase to whole numbers, so 12.6 becomes 13.
      if (s == dutyCycleSlider_) v = std::round(v * 1000.0f) / 1000.0f;
      if (s == phaseSlider_) v = std::round(v);
      s->setValue(v);
    }
    *pending = 0;
    return true;
  }
  if (frequencyItem_ && frequencyItem_->containsPt(p)) {
    *pending = 0;
    return editFrequency();
  }
  if (pulseWidthItem_ && pulseWidthItem_->containsPt(p)) {
    editPulseWidth();
    *pending = 0;
    return true;
  }
  return true;
}

// False when the generator's error queue or the LED node failed, which ends the pass.
bool LLCDialog::editFrequency() {
  // A copy is needed because the field's own text changes during the edit. If both texts are equal
  // afterwards, nothing is sent.
  const std::string before = frequencyItem_->valueAsStr();
  frequencyItem_->edit();
  const double hz = frequencyItem_->valueAsDouble() * 1000;
  // Written as a negated test so that a value that is not a number is turned away along with zero
  // and negative ones.
  if (before == frequencyItem_->valueAsStr() || !(hz > 0)) return true;
  if (llc_strobe_set_frequency(sysInfo_, float(hz))) return false;
  // The duty cycle is kept, so a new frequency means a new pulse width to show.
  updateDynamicNumbers();
  return true;
}

// Turns a typed width into a duty cycle and sets the slider with it. Bad entries are reported and
// edited again; escape restores the earlier text.
void LLCDialog::editPulseWidth() {
  auto* field = static_cast<StringEdit*>(pulseWidthItem_->value());
  const std::string kept = pulseWidthItem_->valueAsStr();
  for (;;) {
    pulseWidthItem_->edit();
    if (field->wasEscaped()) {
      field->perform(rt::sel<"assignSTR:">, kept.c_str());
      pulseWidthItem_->repaint();
      return;
    }
    const double p = getPulseWidthValue();
    // -1 stands for a malformed number and -2 for an unknown unit, and each has its own message.
    // Exact comparison works because the parser returns these very constants.
    if (p == -1 || p == -2) {
      appError(::messageText(p == -1 ? 645 : 656));
      // With nobody there to correct the text, the loop would otherwise go round on the same entry
      // for ever.
      if (modalBackground() || modalNobodyToAnswer()) return;
      continue;
    }
    const double khz = frequencyItem_ ? frequencyItem_->valueAsDouble() : 0;
    // Duty is frequency times width: 2 kHz and 100 us give 2000 * 0.0001 * 100 = 20 %. A width
    // longer than the period is held at 100 %.
    const double duty = std::clamp(khz * 1000 * p * 100, 0.0, 100.0);
    dutyCycleSlider_->setValue(float(std::round(duty * 100) / 100));
    updateDynamicNumbers();
    return;
  }
}

// A number typed without a unit takes the one shown behind the field. Without a field the width is
// 0.
double LLCDialog::getPulseWidthValue() const {
  if (!pulseWidthItem_) return 0;
  return llc_pulse_width_seconds(pulseWidthItem_->valueAsStr(), pulseWidthItem_->getLabel2STR());
}

// Grabs one frame, brings it to 8 bits and counts it. Returns 1 with dataValid_ set, or 0 with an
// error text and dataValid_ still 0, so the plot cells do not take a failed frame for a good one.
int32_t LLCDialog::acquireAndAnalyzeIntensityData() {
  dataValid_ = 0;
  satCount_ = 0;
  sysInfo* si = sysInfo_;
  fbmat* target = wide_ ? &frameWide_ : &frame8_;
  int e = 0;
  if (!si)
    e = ERR_INVALID_PARAM;
  else if (si->acqRunning)
    e = pl_copy_fb(si, target);
  else if (!(e = pl_grab_frames(si, 1, 0)))
    e = pl_copy_frame(si, target, 0, 0);
  if (e) {
    failWith(e);
    return 0;
  }
  if (wide_) {
    // Drops the lowest bits: 12-bit pixels shift by 4, so 4095 becomes 255 and 2048 becomes 128.
    const int shift = std::max(0, frameWide_.elem_res - 8);
    const size_t stride = size_t(frameWide_.stored.width);
    // The wide frame's stored window may differ from the 8-bit one's, so its offset and stride are
    // worked out from its own fields.
    const size_t first =
        size_t(grabWindow_.y - frameWide_.stored.y) * stride + size_t(grabWindow_.x - frameWide_.stored.x);
    for (int y = 0; y < grabWindow_.height; ++y) {
      const auto* src = static_cast<const uint16_t*>(frameWide_.matrix) + first + size_t(y) * stride;
      uint8_t* dst = frameRows_[size_t(y)];
      // The min catches values above the stated depth: 5000 in a 12-bit frame shifts to 312 and
      // would wrap to 56 as a byte.
      for (int x = 0; x < grabWindow_.width; ++x) dst[x] = uint8_t(std::min(255, src[x] >> shift));
    }
  }
  const bool sample = shown_ == Shown::kHistogram && refreshCount_ == 0;
  const llcFrameCounts c = llc_count_frame(frameRows_.data(), grabWindow_.width, grabWindow_.height,
                                           maskRows_.empty() ? nullptr : maskRows_.data(), maskBits_, histStep_,
                                           sample ? &histSamples_ : nullptr);
  histVec_.data = histSamples_.data();
  // The length changes just when new samples were taken, so the histogram keeps its last set in
  // between.
  if (sample) histVec_.elem_count = int64_t(histSamples_.size());
  satCount_ = c.saturated;
  // A few saturated pixels are tolerated: with a limit of 10, a frame with 4 of them and a next
  // brightest value of 230 reports 230, and one with 11 reports 255.
  peakLevel_ = satCount_ > maxSatPoints_ ? 255 : c.peak;
  // A good frame makes earlier failures moot, so their text is not reported when the dialog ends.
  delete errorText_;
  errorText_ = nullptr;
  dataValid_ = 1;
  return 1;
}

// Red takes precedence over green; with neither set the readout turns yellow.
void LLCDialog::setReadoutColours(StringLayer* value, bool green, bool red) {
  if (red) {
    if (stdText) value->color(stdText);
    if (stdRed) value->insideColor(stdRed);
  } else {
    if (stdBlack) value->color(stdBlack);
    value->insideColor(green ? stdGreen : stdYellow);
  }
}

LLCDialog* LLCDialog::updateNumbers() {
  char text[40];
  // The divisor is at least 1, so an empty mask does not divide by zero. 50 saturated pixels out
  // of 10000 show as 0.50.
  const float sat = std::min(100.0f, float(satCount_) / float(std::max<uint32_t>(1, pixelCount_)) * 100.0f);
  auto* satValue = static_cast<StringLayer*>(saturationItem_->value());
  std::snprintf(text, sizeof text, "%6.2f", sat);
  satValue->perform(rt::sel<"assignSTR:">, text);
  const bool tooMany = satCount_ > maxSatPoints_;
  // Colours are set just when the state flips, and the flag must change together with them.
  if (tooMany && satGreen_) {
    setReadoutColours(satValue, false, true);
    satGreen_ = 0;
  } else if (!tooMany && !satGreen_) {
    setReadoutColours(satValue, true, false);
    satGreen_ = 1;
  }
  satValue->display();
  auto* peakValue = static_cast<StringLayer*>(peakItem_->value());
  std::snprintf(text, sizeof text, "%6.0f ", float(peakLevel_) / 255.0f * 100.0f);
  peakValue->perform(rt::sel<"assignSTR:">, text);
  // Shares its limit with the meter's alarm: at the fallback range a peak of 204 shows 80 % and
  // turns green.
  const bool green = peakLevel_ >= targetLevel_;
  if (green != (peakGreen_ != 0)) {
    setReadoutColours(peakValue, green, false);
    peakGreen_ = green ? 1 : 0;
  }
  peakValue->display();
  peakMeter_->dblValue(peakLevel_);
  return this;
}

// Refreshes the pulse width and frequency fields from the strobe's frequency and the duty slider.
// It does nothing in formats without these fields.
LLCDialog* LLCDialog::updateDynamicNumbers() {
  if (!frequencyItem_ && !pulseWidthItem_) return this;
  const double hz = llc_strobe_frequency(sysInfo_);
  if (pulseWidthItem_) {
    const double duty = dutyCycleSlider_ ? dutyCycleSlider_->getValue() / 100.0 : 0;
    // Width is duty divided by frequency: 20 % at 2000 Hz gives 0.0001 s, shown as 100.000 with
    // the label us. Without a positive frequency the width is 0.
    const llcPulseText t = llc_pulse_width_text(hz > 0 ? duty / hz : 0);
    char text[40];
    std::snprintf(text, sizeof text, "%5.3f", t.value);
    pulseWidthItem_->value()->perform(rt::sel<"assignSTR:">, text);
    // The label must change along with the number, because getPulseWidthValue reads the field in
    // the unit it names.
    pulseWidthItem_->setLabel2STR(t.unitLabel);
  }
  if (frequencyItem_) frequencyItem_->value()->perform(rt::sel<"number:">, hz / 1000);
  return this;
}

// ---- the plot

// The shown view joins the dialog at its place and is drawn from its freshly processed cell.
void LLCDialog::showPlot() {
  if (!shownView_) return;
  shownCell_->process();
  // A view still in the dialog is not added twice; one that switchPlots took out is.
  if (!shownView_->backLayer()) add(shownView_, pt_make(10, 160));
  shownView_->show();
  shownView_->draw();
}

void LLCDialog::drawPlot() {
  if (!shownView_) return;
  // The cell must fetch the new frame or samples before its view is redrawn from it.
  shownCell_->process();
  if (shownView_ == imageView_)
    imageView_->drawAgain(1);
  else
    histView_->drawAgain(1);
}

// ---- the sliders' operations

void LLCDialog::setSliderQuietly(SliderPanel* s, float v) {
  if (!s) return;
  // Setting a slider can trigger its update operation; with the flag down that operation leaves
  // the hardware alone. The flag must go up again, or later drags would have no effect on the
  // light.
  hwWritesOn_ = 0;
  s->setValue(v);
  hwWritesOn_ = 1;
}

LLCDialog* LLCDialog::updateLightLevel() {
  if (hwWritesOn_ && sysInfo_) tberr(application_, ac_llc_set_level_pct(sysInfo_, lightLevelSlider_->getValue(), 1));
  return this;
}

LLCDialog* LLCDialog::updateDutyCycle() {
  if (!hwWritesOn_ || !sysInfo_ || !dutyCycleSlider_) return this;
  double p = getPulseWidthValue();
  // The field shows a dragged slider's value only after this write: where the field's width and
  // the slider's duty cycle disagree (to the slider's 0.01 %), the slider's is the one meant.
  const double hz = llc_strobe_frequency(sysInfo_), duty = dutyCycleSlider_->getValue();
  // Both sides are duty in hundredths of a percent: 2000 Hz and 0.0001 s give 2000, equal to a
  // slider at 20.00, so the field's exact width is sent. After a drag to 25 the sides differ and
  // the width becomes 0.25 / 2000 = 0.000125 s.
  if (hz > 0 && std::lround(hz * p * 1e4) != std::lround(duty * 100)) p = duty / 100 / hz;
  // An unreadable field gives a negative width, which is not written when there is no frequency to
  // work out another one from.
  if (p >= 0) tberr(application_, can_write_llc_plswidth(sysInfo_, float(p)));
  return this;
}

LLCDialog* LLCDialog::updatePhase() {
  if (!hwWritesOn_ || !phaseSlider_ || !sysInfo_) return this;
  // The conversion drops any fraction; handlePress rounds a dragged phase to a whole number
  // beforehand.
  tberr(application_, can_write_llc_phase(sysInfo_, uint32_t(phaseSlider_->getValue())));
  return this;
}

// Writes the level, then runs one pass with no event pending, so the readouts and the plot show
// the light as it is after the change.
LLCDialog* LLCDialog::changeLightLevel() {
  updateLightLevel();
  int32_t none = 0;
  doLoopEvent(&none);
  return updateDynamicNumbers();
}
LLCDialog* LLCDialog::changeDutyCycle() {
  updateDutyCycle();
  int32_t none = 0;
  doLoopEvent(&none);
  return updateDynamicNumbers();
}
LLCDialog* LLCDialog::changePhase() {
  updatePhase();
  int32_t none = 0;
  doLoopEvent(&none);
  return updateDynamicNumbers();
}
// Runs a pass without writing, which keeps the measurement live; the duty cycle and phase versions
// share it.
LLCDialog* LLCDialog::changeLoopLightLevel() {
  int32_t none = 0;
  doLoopEvent(&none);
  return this;
}
LLCDialog* LLCDialog::changeLoopDutyCycle() { return changeLoopLightLevel(); }
LLCDialog* LLCDialog::changeLoopPhase() { return changeLoopLightLevel(); }

// ---- the application

double LLCDialog::appNumber(const char* op, double fallback) const {
  // The name is known just at run time, so it is interned here instead of going through rt::sel.
  // An application without the operation gives the fallback.
  const rt::Sel s = rt::intern(op);
  if (!application_ || !application_->respondsTo(s)) return fallback;
  return application_->perform(s).dbl();
}

void LLCDialog::appSend(const char* op) const { (void)call(application_, rt::intern(op)); }

// Reports at once, while the dialog is still open; fail keeps its text until the dialog ends.
void LLCDialog::appError(const char* text) const {
  if (application_ && application_->respondsTo(rt::sel<"errorNum:">)) application_->perform(rt::sel<"errorNum:">, -1);
  if (application_ && application_->respondsTo(rt::sel<"errorMessageSTR:">))
    application_->perform(rt::sel<"errorMessageSTR:">, text);
}

// A panel lets go of its slider as it ends, and deleting the dialog would free the slider first:
// each panel goes before the dialog's layers.
void LLCDialog::releasePanels() {
  // Pointers to the members are walked so that each can be cleared. That lets terminate call this
  // again without freeing a panel twice.
  for (SliderPanel** s : {&lightLevelSlider_, &dutyCycleSlider_, &phaseSlider_}) {
    if (!*s) continue;
    // Taken out of the dialog before it is freed, so the dialog does not keep a layer that is
    // gone.
    if ((*s)->backLayer() == this) removeFrontLayer(*s);
    (*s)->free();
    *s = nullptr;
  }
}

void LLCDialog::terminate() {
  releasePanels();
  // Deleting the dialog freed the views with its other layers, before their configurations and cells.
  imageView_ = nullptr;
  histView_ = nullptr;
  auto freeObject = [](auto*& o) {
    if (o) o->free();
    o = nullptr;
  };
  // Configurations go before the cells they were created for.
  freeObject(imageConfig_);
  freeObject(histConfig_);
  freeObject(imageCell_);
  freeObject(histCell_);
  shownView_ = nullptr;
  shownCell_ = nullptr;
  dm_free_fbmat(&frame8_);
  // True here only when cleanUp did not run, as after a failed first grab.
  if (wide_) dm_free_fbmat(&frameWide_);
  delete errorText_;
  errorText_ = nullptr;
  Dialog::terminate();
}
