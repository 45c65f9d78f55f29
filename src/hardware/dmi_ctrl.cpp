/*
 * Opens the position instrument of the model's hardware, reads it and turns raw positions into
 * lengths. initDmi() must succeed first: it stores the hardware's system record in sysInfo_ and
 * posState_, and a null sysInfo_ afterwards means that no instrument is open. Readings land in the
 * record's lastPos, from which the sums, the conversions and the tracking loop take them.
 * closeDmi() clears both pointers, after which reads answer a message number instead of touching
 * the record.
 */
#include "hardware/dmi_ctrl.h"

#include <cstdio>

#include "hardware/desktop_readouts.h"
#include "hardware/interf_hw.h"
#include "instrument/motion/motion.h"
#include "instrument/posinstr/pos_instr_ctrl.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "units/no_value.h"
#include "units/unit_functions.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/dialogs/prompter.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/resources/bit_map.h"
#include "views/monitor/vid_mon_vw.h"

// Lives with its application and is never archived.
TS_CLASS(DmiCtrl, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("masterModel:", newForModel));

namespace {

constexpr int32_t kMsgNoActiveDmi = 780;      // " There is no active DMI for this instrument. "
constexpr int32_t kMsgNoInstrument = 781;     // " There is no active instrument. "
constexpr int32_t kMsgNotInterferometer = 610;  // " Active instrument is not an interferometer. "
constexpr int32_t kMsgAborted = 916;          // " Processing aborted. "
constexpr int32_t kMillimetres = 19;
// The fixed widths keep the text at one length for ordinary readings, so the numbers do not shift
// while the stage moves; 25.4 mm shows as 25.40000 mm and 1.0000000 in.
constexpr const char* kPosFormat = "%12.5f mm  %12.7f in";

// The read-out of a position not yet read.
void zero_text(char (&text)[64]) { std::snprintf(text, sizeof text, kPosFormat, 0.0, 0.0); }

// A flag of the record, 1 when there is no record to ask.
int32_t flag_or_one(const sysInfo* state, uint8_t sysInfo::*flag) { return state ? state->*flag : 1; }

}  // namespace

using namespace desktop_readouts;

DmiCtrl* DmiCtrl::newForModel(const rt::Class* cls, rt::Object* model) {
  auto* d = static_cast<DmiCtrl*>((cls ? cls : staticClass())->create());
  d->masterModel_ = model;
  return d;
}

void DmiCtrl::makeReadouts() {
  // The position layer stands for all four objects: they are made together here and released
  // together in terminate().
  if (posTextLayer_) return;
  char zero[64];
  zero_text(zero);
  posTextLayer_ = readout_layer(zero);
  vidMonText_ = VidMonVw::createReadoutDispText(zero);
  errorDetectLayer_ = readout_layer(" Warning: Cannot detect DMI errors. ");
  laserStableLayer_ = readout_layer(" Warning: DMI laser not yet stable. ");
}

DmiCtrl* DmiCtrl::dmiMode(int8_t mode) {
  // The mode is stored as well as sent, because convert() uses the stored one for kinds 1 and 2.
  // The controller's answer is dropped, so the stored mode changes either way.
  dmiMode_ = mode;
  (void)pi_dmiCtrl_set_dmiMode(sysInfo_, mode);
  return this;
}

DmiCtrl* DmiCtrl::indexAir(double index) {
  indexAir_ = index;
  (void)pi_dmiCtrl_set_indexAir(sysInfo_, index);
  return this;
}

DmiCtrl* DmiCtrl::forceReset(int32_t flag) {
  // Nothing is sent now; the next initDmi() or closeDmi() passes the flag on as 0 or 1.
  forceReset_ = flag;
  return this;
}

bool DmiCtrl::isInitialized() const { return posState_ && posState_->dmiInitialized; }

rt::Object* DmiCtrl::hardware() const {
  // The hardware is asked for by message name, so the model can be of any class; one that does not
  // know the message counts as having no hardware.
  if (!masterModel_ || !masterModel_->respondsTo(rt::sel<"assumeControlOfInstrHardware">)) return nullptr;
  return masterModel_->perform(rt::sel<"assumeControlOfInstrHardware">).obj();
}

int32_t DmiCtrl::initDmi() {
  // The sums restart with each opening, so a displacement never mixes positions from two openings.
  posSum0_ = posSum1_ = 0;
  posCount0_ = posCount1_ = 0;
  mcRecord_ = nullptr;
  posState_ = nullptr;
  rt::Object* hw = hardware();
  int32_t message = 0;
  if (!hw) {
    message = kMsgNoInstrument;
  } else if (!hw->isKindOf(InterfHw::staticClass())) {
    message = kMsgNotInterferometer;
  } else {
    sysInfo_ = static_cast<InterfHw*>(hw)->sysInfoPtr();
    if (!sysInfo_ || sysInfo_->posInstrType == 0) {
      message = kMsgNoActiveDmi;
    } else {
      mcRecord_ = sysInfo_->motionCtrlInfo;
      posState_ = sysInfo_;
      if (int e = pi_dmiCtrl_initDmi(sysInfo_, uint8_t(forceReset_ != 0))) message = errorNumToMessage(e);
    }
  }
  // Every failure ends here with both pointers null, so the later calls see no instrument rather
  // than a half-opened one.
  if (message) sysInfo_ = nullptr, posState_ = nullptr;
  return message;
}

DmiCtrl* DmiCtrl::closeDmi() {
  // Only what this object opened is closed: the hardware may serve another application's DMI,
  // and an application being freed is not asked to take control of its hardware for nothing.
  rt::Object* hw = sysInfo_ ? hardware() : nullptr;
  if (hw && hw->isKindOf(InterfHw::staticClass())) {
    sysInfo* si = static_cast<InterfHw*>(hw)->sysInfoPtr();
    if (si && si->posInstrType != 0) (void)pi_dmiCtrl_closeDmi(si, uint8_t(forceReset_ != 0));
  }
  sysInfo_ = nullptr;
  posState_ = nullptr;
  return this;
}

int32_t DmiCtrl::readPos() {
  // Kind 0 means no instrument on the record, and it is tested at each read because the record
  // belongs to the hardware, not to this object.
  if (!sysInfo_ || sysInfo_->posInstrType == 0) return kMsgNoActiveDmi;
  const int e = pi_dmiCtrl_readDev(sysInfo_);
  return e ? errorNumToMessage(e) : 0;
}

int32_t DmiCtrl::getPosInUnits(double* out, int32_t unit) {
  *out = kNoValue;
  // On an unopened instrument the opening takes the place of the read, and the position answered
  // is the one the record then holds.
  const int32_t message = isInitialized() ? readPos() : initDmi();
  if (!message) *out = lastPosInUnits(unit);
  return message;
}

int32_t DmiCtrl::readPosAcqArray(double* positions, int32_t length, int32_t unit) {
  if (!sysInfo_ || sysInfo_->posInstrType == 0) return kMsgNoActiveDmi;
  const int e = pi_dmiCtrl_getPosAcqArray(sysInfo_, positions, length, unit);
  return e ? errorNumToMessage(e) : 0;
}

DmiCtrl* DmiCtrl::sumPos0() {
  // Adds the raw position of the latest reading, so readPos() must come before each call; units
  // are applied later, in displacementInUnits().
  if (posState_) posSum0_ += posState_->lastPos;
  ++posCount0_;
  return this;
}

DmiCtrl* DmiCtrl::sumPos1() {
  if (posState_) posSum1_ += posState_->lastPos;
  ++posCount1_;
  return this;
}

// Without samples the average is 0 instead of a division by zero. Sums of 24 over 2 samples and 60
// over 3 give averages 12 and 20, hence a displacement of 8.
double DmiCtrl::avgPos0() const { return posCount0_ ? posSum0_ / posCount0_ : 0.0; }
double DmiCtrl::avgPos1() const { return posCount1_ ? posSum1_ / posCount1_ : 0.0; }

double DmiCtrl::displacement() const { return sysInfo_ ? avgPos1() - avgPos0() : kNoValue; }

double DmiCtrl::convert(double v, int32_t unit) const {
  // Tested before any arithmetic, so that a missing value cannot come out as a believable length.
  if (is_no_value(v) || !sysInfo_) return kNoValue;
  // Kinds 1 and 2 deliver counts, which need the index of air and the mode. Kind 5 and kinds above
  // 12 pass through unchanged whatever unit is asked for; the others up to 12 are taken as
  // millimetres.
  switch (sysInfo_->posInstrType) {
    case 0: return kNoValue;
    case 1: return dmi_counts_to_length_254(v, indexAir_, dmiMode_, unit);
    case 2: return dmi_counts_to_length_256(v, indexAir_, dmiMode_, unit);
    case 5: return v;
    default: return sysInfo_->posInstrType <= 12 ? convert_length_units(v, kMillimetres, unit) : v;
  }
}

double DmiCtrl::displacementInUnits(int32_t unit) const { return convert(displacement(), unit); }

double DmiCtrl::lastPos() const {
  double v = kNoValue;
  return pi_dmiCtrl_get_lastPos(sysInfo_, &v) ? kNoValue : v;
}

double DmiCtrl::lastPosInUnits(int32_t unit) const { return pi_dmiCtrl_lastPosInUnits(sysInfo_, unit); }

// With no open instrument both flags answer 1, the value at which the tracking shows no warning.
int32_t DmiCtrl::errorDetect() const { return flag_or_one(posState_, &sysInfo::errorDetect); }
int32_t DmiCtrl::laserStable() const { return flag_or_one(posState_, &sysInfo::laserStable); }

int32_t DmiCtrl::trackMotion(Layer* below) {
  if (!sysInfo_ || sysInfo_->posInstrType == 0) return kMsgNoActiveDmi;
  makeReadouts();
  if (below) {
    place_below(posTextLayer_, below);
  } else {
    posTextLayer_->outsideCenter(desktop_centre());
  }
  // The position layer stays hidden until the first reading has been written into it.
  posTextLayer_->erase();
  // Each warning is placed from the layer above it, so the order must stay position, laser, error.
  place_below(laserStableLayer_, posTextLayer_);
  place_below(errorDetectLayer_, laserStableLayer_);
  rt::Object* hw = hardware();
  if (hw && hw->isKindOf(InterfHw::staticClass())) static_cast<InterfHw*>(hw)->clearVideoMonitor();
  // The monitor starts from zeros, not from the reading an earlier tracking left in the text.
  char zero[64];
  zero_text(zero);
  vidMonText_->assignSTR(zero);
  BitMap* bitmap = VidMonVw::createReadoutBitMap(vidMonText_);
  const PT monitor = VidMonVw::getVidMonVwStdCoordExtent(sysInfo_);
  // Centres the bitmap across the monitor, 10 from the edge: a width of 640 with a bitmap of 200
  // gives 220. A missing bitmap counts as width 0.
  const PT at = pt_make((pt_x(monitor) - (bitmap ? bitmap->width() : 0)) / 2, 10);
  VidMonVw::displayReadout(sysInfo_, vidMonText_, bitmap, at, monitor);
  // Starting from no value makes the first real reading count as a change, so it is drawn.
  double shown = kNoValue;
  if (below) below->show();
  int32_t answer = 0;
  for (;;) {
    // Asked before each reading, so the user can also stop the loop while the stage stands still
    // and the pass ends early below.
    if (checkUserInterrupt()) {
      answer = userAbortFlag ? kMsgAborted : 0;
      break;
    }
    if ((answer = readPos()) != 0) break;
    if (sysInfo_->lastPos == shown) continue;
    shown = sysInfo_->lastPos;
    const int32_t kind = sysInfo_->posInstrType;
    // Kinds that convert() passes through raw have no length in millimetres, so the read-out stays
    // at zero for them. For the rest 50.8 mm shows as 2 in.
    const double mm = kind == 5 || kind > 12 ? 0.0 : convert(shown, kMillimetres);
    char text[64];
    std::snprintf(text, sizeof text, kPosFormat, mm, mm / 25.4);
    posTextLayer_->assignSTR(text);
    show_on_desktop(posTextLayer_);
    vidMonText_->assignSTR(text);
    VidMonVw::displayReadout(sysInfo_, vidMonText_, bitmap, at, monitor);
    if (sysInfo_->laserStable) take_off_desktop(laserStableLayer_);
    else show_on_desktop(laserStableLayer_);
    if (sysInfo_->errorDetect) take_off_desktop(errorDetectLayer_);
    else show_on_desktop(errorDetectLayer_);
  }
  if (below) below->erase();
  // The layers are only taken off and serve the next tracking; the bitmap was made for this call
  // and is freed.
  for (StringLayer* l : {posTextLayer_, laserStableLayer_, errorDetectLayer_}) take_off_desktop(l);
  if (hw && hw->isKindOf(InterfHw::staticClass())) static_cast<InterfHw*>(hw)->clearVideoMonitor();
  if (bitmap) bitmap->free();
  return answer;
}

int32_t DmiCtrl::trackMotionPrompted(const char* prompt) {
  // The prompt goes on the desktop, where the tracking shows it over its read-outs: a layer
  // that is only shown, on nothing, is never drawn.
  Prompter* shown = nullptr;
  if (prompt && *prompt) {
    shown = Prompter::showStr(prompt);
    if (baseLayer) shown->attachTo(baseLayer);
    shown->outsideCenter(desktop_centre());
  }
  // The prompt goes in as the layer to sit under, so trackMotion() shows and erases it, while
  // freeing it stays with this method.
  const int32_t answer = trackMotion(shown);
  if (shown) shown->free();  // which takes it off the desktop
  return answer;
}

void DmiCtrl::terminate() {
  // Closing comes first because it still needs the model to reach the hardware.
  closeDmi();
  auto release = [](auto*& o) {
    if (o) o->free();
    o = nullptr;
  };
  release(posTextLayer_);
  release(vidMonText_);
  release(errorDetectLayer_);
  release(laserStableLayer_);
  rt::Object::terminate();
}
