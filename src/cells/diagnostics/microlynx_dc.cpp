/*
 * Runs a Micro LYNX motion axis from a cell: homing, resetting, reading, live tracking, and five
 * positions that can be stored and driven to. The button actions lean on the exec methods, which
 * answer 0 or a message number, and report shows it. controllerCheck stands in front of the
 * hardware work and connects on first use or after a failed connection; needsInit_ and controller_
 * carry that state. lastReading_ holds the latest position in micrometres, or kNoValue, and the
 * result cell reads it in place. Homing and moves take the joystick away and give it back through
 * finish.
 */
#include "cells/diagnostics/microlynx_dc.h"

#include <cmath>
#include <cstdio>

#include "core/errors.h"
#include "core/hooks.h"
#include "hardware/desktop_readouts.h"
#include "hardware/interf_hw.h"
#include "instrument/board_link.h"
#include "instrument/motion/drivers/microlynx.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/dialogs/prompter.h"
#include "toolkit/display/cursor.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/resources/bit_map.h"
#include "views/monitor/vid_mon_vw.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "cells/message_codes.h"


// The type string follows the field list: five position cells, the double reading, four text
// layers, the flag and the controller pointer. A change to one needs the same change to the other.
TS_CLASS(MicroLynxDC, DataSet, TS_DATASET_DESC "[5@]d@@@@i$", rt::Archivable::yes,
         TS_FIELDS(positions_, lastReading_, posText_, monitorText_, limitNotice_, zstopNotice_, needsInit_,
                   controller_),
         TS_FACTORY("masterModel:linearUnitsConverter:", make), TS_OP("configClass", configClass),
         TS_OP("sysInfoPtr", sysInfoPtr), TS_OP("lastReading", lastReading),
         TS_OP("homeMicrolynx", homeMicrolynx), TS_OP("readMicrolynx", readMicrolynx),
         TS_OP("resetMicrolynx", resetMicrolynx), TS_OP("trackMicrolynx", trackMicrolynx),
         TS_OP("setPos1", setPos1), TS_OP("setPos2", setPos2), TS_OP("setPos3", setPos3), TS_OP("setPos4", setPos4),
         TS_OP("setPos5", setPos5), TS_OP("gotoPos1", gotoPos1), TS_OP("gotoPos2", gotoPos2),
         TS_OP("gotoPos3", gotoPos3), TS_OP("gotoPos4", gotoPos4), TS_OP("gotoPos5", gotoPos5));


namespace {

constexpr int32_t kMsgNoMicrolynx = 783;        // " There is no active Micro LYNX for this instrument. "
constexpr int32_t kMsgCannotAccess = 138;       // " Cannot access Micro LYNX. "
constexpr int32_t kMsgNotHomed = 729;           // " Micro LYNX has not been homed. "
constexpr int32_t kMsgPositionNotSet = 904;     // " Position has not been set. "
constexpr int32_t kMsgInLimit = 724;            // " Micro LYNX is in a limit. "
constexpr int32_t kMsgAtZstop = 725;            // " Micro LYNX is at the Z-Stop limit. "
constexpr int32_t kMsgTouchToStop = 1124;       // " Touch the screen to stop. "
constexpr int32_t kMsgReadout = 731;            // "%12.5f mm  %12.7f in"
constexpr int32_t kAbortPauseMs = 250;

ActPC* button(const char* ident, const char* label, rt::Object* client, rt::Sel action) {
  auto* b = rt::make<ActPC>();
  b->labelSTR(label)->identSTR(ident);
  b->client(client)->actionSelector(action);
  return b;
}

// The read-out text for a position in micrometres.
void readout_text(char* out, size_t size, double micrometres) {
  // For example, 25400 micrometres become 25.4 mm and 1 in.
  const double mm = micrometres / 1000;
  std::snprintf(out, size, messageText(kMsgReadout), mm, mm / 25.4);
}

bool is_microlynx(const sysInfo* si) { return si && si->posInstrType == kMicrolynxKind; }

}  // namespace

MicroLynxDC* MicroLynxDC::make(const rt::Class* cls, rt::Object* model, rt::Object* linear) {
  DataCell* d = DataSet::masterModelNew(cls ? cls : staticClass(), model);
  if (!d || !d->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<MicroLynxDC*>(d);
  c->controller_ = nullptr;
  c->labelSTR("Micro LYNX")->identSTR("D_MICRO_LYNX");
  char zero[64];
  readout_text(zero, sizeof zero, 0);
  c->posText_ = desktop_readouts::readout_layer(zero);
  c->monitorText_ = VidMonVw::createReadoutDispText(zero);
  c->limitNotice_ = desktop_readouts::readout_layer(messageText(kMsgInLimit));
  c->zstopNotice_ = desktop_readouts::readout_layer(messageText(kMsgAtZstop));
  c->createCells(linear);
  // Construction does not touch the hardware; the first command that calls controllerCheck opens
  // the controller.
  c->needsInit_ = 1;
  c->lastReading_ = kNoValue;
  return c;
}

void MicroLynxDC::createCells(rt::Object* linear) {
  addActuator(button("B_HOME_MICROLYNX", "Home", this, rt::sel<"homeMicrolynx">));
  addActuator(button("B_READ_MICROLYNX", "Read", this, rt::sel<"readMicrolynx">));
  addActuator(button("B_RESET_MICROLYNX", "Reset", this, rt::sel<"resetMicrolynx">));
  addActuator(button("B_TRACK_MICROLYNX", "Track", this, rt::sel<"trackMicrolynx">));
  static const rt::Sel sets[kPositions] = {rt::sel<"setPos1">, rt::sel<"setPos2">, rt::sel<"setPos3">,
                                           rt::sel<"setPos4">, rt::sel<"setPos5">};
  static const rt::Sel gotos[kPositions] = {rt::sel<"gotoPos1">, rt::sel<"gotoPos2">, rt::sel<"gotoPos3">,
                                            rt::sel<"gotoPos4">, rt::sel<"gotoPos5">};
  struct Menu {
    const char* ident;
    const char* label;
    const char* childIdent;
    const char* childLabel;
    const rt::Sel* actions;
  };
  const Menu menus[] = {{"B_SET_POS", "Set Position", "B_SET_POS_%d", "Set Pos %d", sets},
                        {"B_GOTO_POS", "Goto Position", "B_GOTO_POS_%d", "Goto Pos %d", gotos}};
  for (const Menu& m : menus) {
    auto* menu = rt::make<MnuPC>();
    menu->identSTR(m.ident)->labelSTR(m.label);
    for (int n = 1; n <= kPositions; ++n) {
      char ident[32], label[32];
      std::snprintf(ident, sizeof ident, m.childIdent, n);
      std::snprintf(label, sizeof label, m.childLabel, n);
      menu->addChild(button(ident, label, this, m.actions[n - 1]));
    }
    addActuator(menu);
  }
  for (int n = 1; n <= kPositions; ++n) {
    NumPC* p = NumPC::internalUnitsUnitsConverterNew(nullptr, kMicrometres, linear);
    char ident[32], label[32];
    std::snprintf(ident, sizeof ident, "P_POS_%d", n);
    std::snprintf(label, sizeof label, "Position %d:", n);
    p->labelSTR(label)->identSTR(ident);
    p->defaultWidth(5);
    p->defaultPrec(2);
    p->hugeAllowed(1);
    // Marks the position as not set, which gotoIndexPosition checks before it moves anything.
    p->number(kNoValue);
    addParam(p);
    positions_[n - 1] = p;
  }
  if (NumDC* r = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), masterModel(), kMicrometres,
                                                               linear)) {
    r->labelSTR("Last Reading:")->identSTR("D_LAST_READING")->menuKey(3);
    r->dataType('d');
    // The result cell reads lastReading_ through this pointer, so after a change of the value
    // updateResults has to be called to show it.
    r->dataPtr(&lastReading_);
    r->dataSource(this);
    addChild(r);
  }
}

const rt::Class* MicroLynxDC::configClass() { return rt::class_named("DataVwCfg"); }

rt::Object* MicroLynxDC::hardware() {
  rt::Object* app = masterModel();
  if (!app || !app->respondsTo(rt::sel<"assumeControlOfInstrHardware">)) return nullptr;
  return app->perform(rt::sel<"assumeControlOfInstrHardware">).obj();
}

void MicroLynxDC::report(int32_t message) {
  if (message && masterModel()) masterModel()->perform(rt::sel<"errorNum:">, message);
}

void MicroLynxDC::updateResults() {
  if (rt::OrdCltn* kids = children())
    for (uint32_t i = 0; i < kids->size(); ++i)
      if (rt::Object* k = kids->at(int(i)); k && k->isKindOf(DataCell::staticClass()))
        static_cast<DataCell*>(k)->updateAll();
}

// Works down a chain in which the first failing step sets the answer: hardware present, right
// class, right controller kind, link open, controller initialised. Only the last branch counts as
// connected.
int32_t MicroLynxDC::initMicrolynx() {
  int32_t answer = 0;
  rt::Object* hw = hardware();
  if (!hw) {
    answer = kMsgNoInstrument;
  } else if (!hw->isKindOf(InterfHw::staticClass())) {
    answer = kMsgNotInterferometer;
  } else {
    controller_ = static_cast<InterfHw*>(hw)->sysInfoPtr();
    if (!is_microlynx(controller_)) {
      answer = kMsgNoMicrolynx;
    } else if (controller_->posInstrHandle == -1 && pi_microlynx_open(controller_) != 0) {
      // A handle of -1 means that the link is not open yet. A link already open is kept, and the
      // controller is only initialised again.
      answer = kMsgCannotAccess;
    } else if (int e = pi_microlynx_init(controller_)) {
      answer = errorNumToMessage(e);
    } else {
      // Cleared before the read below, because execReadMicrolynx calls controllerCheck, which
      // would start this method again without end while the flag is set.
      needsInit_ = 0;
      uint32_t status = 0;
      if (int e2 = pi_microlynx_status(controller_, &status, ML_HOMED)) {
        answer = errorNumToMessage(e2);
      } else if (status & ML_HOMED) {
        answer = execReadMicrolynx();
      } else {
        // A controller that has not been homed is connected all the same: the answer stays 0 and
        // the reading is shown as no value.
        lastReading_ = kNoValue;
        updateResults();
      }
    }
  }
  // A failure at any step, even in the first read, drops the connection state, so the next command
  // starts again from the beginning.
  if (answer) needsInit_ = 1, controller_ = nullptr;
  return answer;
}

int32_t MicroLynxDC::controllerCheck() {
  if (needsInit_)
    if (int32_t m = initMicrolynx()) return m;
  return is_microlynx(controller_) ? 0 : kMsgNoMicrolynx;
}

// The first problem wins: an existing message is kept over err, and both over a failure to give
// the joystick back. The joystick is switched on again after a failed motion too, but only if it
// had been taken.
int32_t MicroLynxDC::finish(int32_t message, int err, bool joystickTaken) {
  if (!message && err) message = errorNumToMessage(err);
  if (joystickTaken)
    if (int e = pi_microlynx_joyon(controller_); e && !message) message = errorNumToMessage(e);
  return message;
}

// Asks for the mask bits every kPollMs until all the done bits are set. polls limits the number of
// tries; 0 or less waits without limit, as a move does, while homing passes kHomePolls.
int MicroLynxDC::waitForMotion(uint32_t mask, uint32_t done, int polls) {
  for (int poll = 0; polls <= 0 || poll < polls; ++poll) {
    uint32_t status = 0;
    if (int e = pi_microlynx_status(controller_, &status, mask)) return e;
    // Completion is tested before the abort, so a motion that has just finished is not reported as
    // aborted. Homing passes two bits, and one of them alone does not end its wait.
    if ((status & done) == done) return 0;
    if (tb_check_abort(nullptr)) {
      (void)pi_microlynx_abort(controller_);
      // The pause gives the abort time to take effect before the caller goes on to switch the
      // joystick back on.
      inst_sleep_ms(kAbortPauseMs);
      return ERR_TIDEBASE_ABORTED;
    }
    inst_sleep_ms(kPollMs);
  }
  return 0;
}

int32_t MicroLynxDC::execReadMicrolynx() {
  // Cleared first, so that a failed read shows no value instead of an old position. On first use
  // controllerCheck may already read the axis through initMicrolynx; it is then read a second time
  // here.
  lastReading_ = kNoValue;
  int32_t message = controllerCheck();
  if (!message) {
    int32_t pos = 0;
    if (int e = pi_microlynx_pos(controller_, &pos)) {
      message = errorNumToMessage(e);
    } else {
      lastReading_ = pos;
      setDataValid(1);
    }
  }
  updateResults();
  return message;
}

int32_t MicroLynxDC::execResetMicrolynx() {
  if (int32_t m = controllerCheck()) return m;
  if (int e = pi_microlynx_reset(controller_)) return errorNumToMessage(e);
  lastReading_ = kNoValue;
  updateResults();
  return 0;
}

int32_t MicroLynxDC::execHomeMicrolynx() {
  if (int32_t m = controllerCheck()) return m;
  int e = pi_microlynx_joyoff(controller_);
  const bool taken = e == 0;
  if (!e) e = pi_microlynx_home(controller_);
  if (!e) e = waitForMotion(ML_IDLE | ML_HOMED, ML_IDLE | ML_HOMED, kHomePolls);
  return finish(0, e, taken);
}

int32_t MicroLynxDC::execGotoPosition(int32_t micrometres) {
  if (int32_t m = controllerCheck()) return m;
  int e = pi_microlynx_joyoff(controller_);
  const bool taken = e == 0;
  if (!e) e = pi_microlynx_move(controller_, micrometres);
  if (!e) e = waitForMotion(ML_MOVING, ML_IDLE, 0);
  int32_t message = 0;
  if (!e) {
    uint32_t status = 0;
    e = pi_microlynx_status(controller_, &status, ML_IN_LIMIT | ML_AT_ZSTOP);
    // The limits are asked for only after the motion has ended without an error. If both bits are
    // set, the Z-stop message is the one given.
    if (!e) message = status & ML_AT_ZSTOP ? kMsgAtZstop : status & ML_IN_LIMIT ? kMsgInLimit : 0;
  }
  return finish(message, e, taken);
}

MicroLynxDC* MicroLynxDC::homeMicrolynx() {
  int32_t m;
  {
    // The busy cursor and the box live only in this block, so both are gone when report shows a
    // message.
    BusyCursor busy;
    MsgBox* box = MsgBox::newMessageSTR(nullptr, " Finding Micro LYNX home position. ");
    box->show();
    m = execHomeMicrolynx();
    box->erase();
    box->deleteLayer();
  }
  report(m);
  return this;
}

MicroLynxDC* MicroLynxDC::resetMicrolynx() {
  int32_t m;
  {
    BusyCursor busy;
    MsgBox* box = MsgBox::newMessageSTR(nullptr, " Resetting Micro LYNX. ");
    box->show();
    m = execResetMicrolynx();
    box->erase();
    box->deleteLayer();
  }
  report(m);
  return this;
}

MicroLynxDC* MicroLynxDC::readMicrolynx() {
  report(execReadMicrolynx());
  return this;
}

MicroLynxDC* MicroLynxDC::setIndexPosition(int32_t index) {
  if (index < 0 || index >= kPositions) return this;
  // The axis is read afresh, so what gets stored is where it stands now and not the last value
  // shown. If the read fails, the stored position stays as it was.
  if (int32_t m = execReadMicrolynx()) {
    report(m);
    return this;
  }
  positions_[index]->numberInUnits(lastReading_, kMicrometres);
  return this;
}

MicroLynxDC* MicroLynxDC::gotoIndexPosition(int32_t index) {
  if (index < 0 || index >= kPositions) return this;
  int32_t m = 0;
  {
    BusyCursor busy;
    NumPC* cell = positions_[index];
    const double v = cell->numberInUnits(kMicrometres);
    if (is_no_value(v)) {
      m = kMsgPositionNotSet;
    } else {
      MsgBox* box = MsgBox::newMessageSprintf(nullptr, " Moving Micro LYNX to %s. ", cell->labelSTR());
      box->show();
      // Whole micrometres toward zero, kept inside what the controller's integer can hold.
      const double t = std::trunc(std::fmax(std::fmin(v, 2147483647.0), -2147483648.0));
      // For instance, 1234.9 goes out as 1234, -1234.9 as -1234 and 3000000000 as 2147483647.
      // Without the limits the conversion of so large a value to int32_t would be undefined.
      m = execGotoPosition(int32_t(t));
      box->erase();
      box->deleteLayer();
    }
  }
  // A move that ended at a limit, or did not happen, still shows where the axis is.
  const int32_t read = execReadMicrolynx();
  if (!m) m = read;
  report(m);
  return this;
}

MicroLynxDC* MicroLynxDC::trackMicrolynx() {
  Cursor::push(Cursor::builtin(Cursor::kCross));
  int32_t m = controllerCheck();
  if (!m) {
    Prompter* prompt = Prompter::showStr(messageText(startupSettings.touchScreen ? kMsgTouchToStop : kMsgPressToStop));
    if (baseLayer) prompt->attachTo(baseLayer);
    prompt->outsideCenter(desktop_readouts::desktop_centre());
    m = trackMotion(prompt);
    if (masterModel() && masterModel()->respondsTo(rt::sel<"resetVideoMonitor">))
      masterModel()->perform(rt::sel<"resetVideoMonitor">);
    // The prompt belongs to this method: trackMotion only shows and erases it, so it is taken off
    // its layer and freed here once tracking has ended.
    prompt->removeFromBackLayer();
    prompt->free();
  }
  Cursor::pop();
  report(m);
  return this;
}

int32_t MicroLynxDC::trackMotion(Layer* prompt) {
  uint32_t status = 0;
  // Both checks come before anything is drawn, so their returns need no clean-up. Tracking refuses
  // an axis that has not been homed, while a single read does not ask.
  if (int e = pi_microlynx_status(controller_, &status, ML_HOMED)) return errorNumToMessage(e);
  if (!(status & ML_HOMED)) return kMsgNotHomed;
  if (prompt) {
    // The layers are stacked downwards, each placed against the one above it, so posText_ needs
    // its place before the two notices get theirs.
    desktop_readouts::place_below(posText_, prompt);
  } else {
    posText_->outsideCenter(desktop_readouts::desktop_centre());
  }
  posText_->erase();
  desktop_readouts::place_below(limitNotice_, posText_);
  desktop_readouts::place_below(zstopNotice_, limitNotice_);
  rt::Object* hw = hardware();
  InterfHw* interf = hw && hw->isKindOf(InterfHw::staticClass()) ? static_cast<InterfHw*>(hw) : nullptr;
  if (interf) interf->clearVideoMonitor();
  BitMap* bitmap = VidMonVw::createReadoutBitMap(monitorText_);
  const PT monitor = VidMonVw::getVidMonVwStdCoordExtent(controller_);
  // Centres the read-out across the monitor at y = 10: an extent of 640 and a bitmap 200 wide give
  // x = 220. Without a bitmap its width counts as 0.
  const PT at = pt_make((pt_x(monitor) - (bitmap ? bitmap->width() : 0)) / 2, 10);
  char text[64];
  readout_text(text, sizeof text, 0);
  monitorText_->assignSTR(text);
  VidMonVw::displayReadout(controller_, monitorText_, bitmap, at, monitor);
  // Starting from no value makes the first reading count as new, so it is drawn.
  double shown = kNoValue;
  if (prompt) prompt->show();
  int32_t answer = 0;
  for (;;) {
    if (checkUserInterrupt()) {
      // Stopping is the normal end of tracking and answers 0; only a raised userAbortFlag turns it
      // into an abort.
      answer = userAbortFlag ? kMsgAborted : 0;
      break;
    }
    if ((answer = execReadMicrolynx()) != 0) break;
    // While the axis stands still both the drawing and the limit query are skipped, so the notices
    // change only along with the position.
    if (lastReading_ == shown) continue;
    shown = lastReading_;
    readout_text(text, sizeof text, shown);
    posText_->assignSTR(text);
    desktop_readouts::show_on_desktop(posText_);
    monitorText_->assignSTR(text);
    VidMonVw::displayReadout(controller_, monitorText_, bitmap, at, monitor);
    if (int e = pi_microlynx_status(controller_, &status, ML_IN_LIMIT | ML_AT_ZSTOP)) {
      answer = errorNumToMessage(e);
      break;
    }
    if (status & ML_IN_LIMIT) desktop_readouts::show_on_desktop(limitNotice_);
    else desktop_readouts::take_off_desktop(limitNotice_);
    if (status & ML_AT_ZSTOP) desktop_readouts::show_on_desktop(zstopNotice_);
    else desktop_readouts::take_off_desktop(zstopNotice_);
  }
  // The loop is left only by break, so this clean-up follows a stop, an abort and an error alike.
  // It clears the desktop and the monitor and frees the bitmap made above.
  if (prompt) prompt->erase();
  for (StringLayer* l : {posText_, limitNotice_, zstopNotice_}) desktop_readouts::take_off_desktop(l);
  if (interf) interf->clearVideoMonitor();
  if (bitmap) bitmap->free();
  return answer;
}

MicroLynxDC* MicroLynxDC::closeMicrolynx() {
  // The state is dropped only if the close succeeded; needsInit_ then makes the next command
  // connect again. Without a controller the call does nothing.
  if (controller_ && pi_microlynx_close(controller_) == 0) {
    needsInit_ = 1;
    setDataValid(0);
    controller_ = nullptr;
  }
  return this;
}

void MicroLynxDC::terminate() {
  // The link is closed first, while controller_ is still set; the layers and the children follow,
  // and the base class comes last.
  closeMicrolynx();
  auto release = [](auto*& o) {
    if (o) o->free();
    o = nullptr;
  };
  release(posText_);
  release(monitorText_);
  release(limitNotice_);
  release(zstopNotice_);
  freeChildren();
  DataSet::terminate();
}
