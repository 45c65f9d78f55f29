// What the dynamic manager does with the LED node of a CAN instrument and the waveform generator
// on GPIB: the selections the hardware found allows, the light-level modes and sub-modes, the
// waveform, frequency, amplitude, offset and output, the phase delay, and the values read back.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "hardware/dynamic/dynamic_mgr.h"
#include "hardware/dynamic/dynamic_mgr_cells.h"
#include "hardware/interf_hw.h"
#include "instrument/board_link.h"
#include "instrument/can/can_nodes.h"
#include "instrument/gpib/wave_gen.h"
#include "instrument/light_level_control.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

using namespace dyn_cells;

namespace dynamic_mgr_device_local {

constexpr const char* kGeneratorError = " The waveform generator reported an error. %s";
constexpr const char* kZeroDrive =
    " The waveform generator output was disabled because of a zero \n frequency or amplitude. The control values "
    "remain unchanged. ";
// LED product ids that setLLCModeSelections compares with the node's own: the first gets the
// light-level sub-modes from LED version 4.1 on, the second with any version.
constexpr uint32_t kDriverNodeA = 0x2672150D;
constexpr uint32_t kDriverNodeB = 0x26722381;

NumPC* num(ParamCell* c) { return static_cast<NumPC*>(c); }
SelPC* sel(ParamCell* c) { return static_cast<SelPC*>(c); }

// The board type is tested first, so the CAN record is looked at only on a CAN instrument.
bool driver_node(const sysInfo* si) { return si->board_type == kBoardCan && can_is_llc_driver_node(si->can); }

}  // namespace dynamic_mgr_device_local

// Null when no hardware is set or when it is not an InterfHw, so a caller tests the result unless
// generatorGate() has already passed.
sysInfo* DynamicMgr::hwRecord() const {
  if (!hw_ || !hw_->isKindOf(InterfHw::staticClass())) return nullptr;
  return static_cast<InterfHw*>(hw_)->sysInfoPtr();
}

// True only with a hardware record, a GPIB device and a descriptor other than -1. Methods that
// return early on a false gate then use hwRecord() without testing it again.
bool DynamicMgr::generatorGate() const {
  const sysInfo* si = hwRecord();
  return si && si->gpibDev && si->gpibDev->descriptor != -1;
}

// The error number is turned into a message number for the client. The abort flag goes up even
// when there is no client to tell.
void DynamicMgr::reportError(int err) {
  if (client_ && client_->respondsTo(rt::sel<"errorNum:">))
    client_->perform(rt::sel<"errorNum:">, int32_t(errorNumToMessage(err)));
  userAbortFlag = 1;
}

// Takes ownership of the text and frees it whether or not the client could show it, so the caller
// must not touch it afterwards.
void DynamicMgr::reportText(rt::CharString* text) {
  if (client_ && client_->respondsTo(rt::sel<"errorMessage:">)) client_->perform(rt::sel<"errorMessage:">, text);
  text->free();
  userAbortFlag = 1;
}

// Reads the generator's error queue after a command that answered e. An instrument that keeps
// answering entries is read at most kMaxQueueReads times, and the report says the queue did not
// empty.
int DynamicMgr::drain(int e, rt::CharString** t) {
  // The command's own result e comes back unchanged; whatever the queue held is reported only
  // through *t. A command that answered 0 can therefore still leave a text, which is why callers
  // test both.
  sysInfo* si = hwRecord();
  for (int reads = 0;; ++reads) {
    if (reads == kMaxQueueReads) {
      tb_printf("Waveform Error - the error queue did not empty after %d reads\n", kMaxQueueReads);
      if (!*t) *t = rt::CharString::sprintf(dynamic_mgr_device_local::kGeneratorError, "\n     The error queue did not empty. ");
      else (*t)->concatSTR("\n     The error queue did not empty. ");
      return e;
    }
    int code = 0;
    char text[512] = "";
    const int r = dwg_function_table.get_error(si, &code, text, sizeof text);
    // When the queue itself cannot be read, text already collected is kept. Otherwise the report
    // names the command's error, or the read's error if the command had none.
    if (r) {
      if (!*t) *t = rt::CharString::sprintf(dynamic_mgr_device_local::kGeneratorError, tb_err_name(e ? e : r));
      return e;
    }
    if (code == 0) return e;
    tb_printf("Waveform Error - %d, %s\n", code, text);
    rt::CharString* line = rt::CharString::sprintf("\n     %s ", text);
    // The first entry is set into the error sentence and later ones are appended, so two entries
    // give one sentence followed by two indented lines.
    if (!*t) *t = rt::CharString::sprintf(dynamic_mgr_device_local::kGeneratorError, line->str());
    else (*t)->concatSTR(line->str());
    line->free();
  }
}

// At most one report is made: a text wins over the number and is freed by reportText. With
// neither, the abort flag is left alone.
void DynamicMgr::finalReport(int e, rt::CharString* t) {
  if (t) reportText(t);
  else if (e) reportError(e);
}

// Writes the setup code the node already holds, waits 250 ms and writes it again, so the mode
// stays the same. The first failing step ends the sequence and its error is returned.
int DynamicMgr::rearmLed() {
  sysInfo* si = hwRecord();
  uint8_t code = 0;
  if (int e = can_read_led_setup(si, &code)) return e;
  if (int e = can_write_led_setup(si, code)) return e;
  inst_sleep_ms(250);
  return can_write_led_setup(si, code);
}

// The driver cells show what the generator holds; a value outside a cell's limits leaves it.
void DynamicMgr::readBackDriver() {
  sysInfo* si = hwRecord();
  // The variables start from the cells' present values, which gives each write below a defined
  // value to use if its read fails.
  float f = float(dynamic_mgr_device_local::num(p_[kDriverFrequency])->numberInUnits(kHertz));
  float a = float(dynamic_mgr_device_local::num(p_[kAmplitude])->number()), z = float(dynamic_mgr_device_local::num(p_[kOffset])->number());
  (void)dwg_function_table.get_frequency(si, &f);
  (void)dwg_function_table.get_amplitude(si, &a);
  (void)dwg_function_table.get_offset(si, &z);
  // The flag is down while the cells are written, the same bracket reselect uses to change a cell
  // without programming the hardware.
  updatesEnabled_ = 0;
  dynamic_mgr_device_local::num(p_[kDriverFrequency])->numberInUnits(f, kHertz);
  dynamic_mgr_device_local::num(p_[kAmplitude])->number(a);
  dynamic_mgr_device_local::num(p_[kOffset])->number(z);
  updatesEnabled_ = 1;
}

DynamicMgr* DynamicMgr::setInstrHardware(rt::Object* hw) {
  // The record must be stored first, because every call below reaches the instrument through
  // hwRecord().
  hw_ = hw;
  setDynamicLLCMode()->updateDynamicWaveform()->setLLCModeSelections()->setGeneratorOutputSelections();
  // With diagnostics enabled the amplitude cell keeps the lower limit it already had.
  if (!startupSettings.diagnosticsEnabled) setDriverAmplitudeMinimum();
  return this;
}

// Answers 0 when the instrument is not a CAN one, 2 in Dynamic mode and 1 in any other mode.
int32_t DynamicMgr::getLLCFormat() const {
  const sysInfo* si = hwRecord();
  if (!si || si->board_type != kBoardCan) return 0;
  return getLLCMode() == 1 ? 2 : 1;
}

// Before the cells exist the answer is 0, the same as the Static key.
int32_t DynamicMgr::getLLCMode() const { return p_[kLlcMode] ? dynamic_mgr_device_local::sel(p_[kLlcMode])->selectionKey() : 0; }

namespace dynamic_mgr_device_local {
// Selects the key, or the first key when it is gone, without programming anything.
void reselect(SelPC* c, int32_t key, int32_t* updates) {
  // Example: key 1 (Dynamic) was selected and the rebuilt list holds only key 0, so Static becomes
  // the selection. With an empty list the old key is passed on as it is.
  if (!c->hasKey(key) && c->size()) key = c->keyAt(0);
  *updates = 0;
  c->selectionKey(key);
  *updates = 1;
}
}  // namespace dynamic_mgr_device_local

DynamicMgr* DynamicMgr::setLLCModeSelections() {
  sysInfo* si = hwRecord();
  if (!si || !p_[kLlcMode]) return this;
  SelPC* c = dynamic_mgr_device_local::sel(p_[kLlcMode]);
  // The key is taken before the list is cleared, so that reselect can restore the user's choice if
  // it is still offered.
  const int32_t key = c->selectionKey();
  c->clear();
  c->addKeyLabelSTR(0, "Static");
  if (dynamic_mgr_device_local::driver_node(si)) {
    if (generatorGate()) c->addKeyLabelSTR(1, "Dynamic");
    uint16_t major = 0, minor = 0;
    // A version that cannot be read counts as 0.0, which is too old for the sub-modes on the first
    // product id.
    if (can_read_led_version(si, &major, &minor)) major = minor = 0;
    const uint32_t id = uint32_t(si->can->ledProductId);
    // Version 4.0 gives 0, while 4.1 and 5.0 give 1.
    if (id == dynamic_mgr_device_local::kDriverNodeA) llcModesSupported_ = major > 4 || (major == 4 && minor >= 1);
    else if (id == dynamic_mgr_device_local::kDriverNodeB) llcModesSupported_ = 1;
  }
  dynamic_mgr_device_local::reselect(c, key, &updatesEnabled_);
  return this;
}

DynamicMgr* DynamicMgr::setGeneratorOutputSelections() {
  sysInfo* si = hwRecord();
  if (!si || !p_[kGeneratorOutput]) return this;
  SelPC* c = dynamic_mgr_device_local::sel(p_[kGeneratorOutput]);
  const int32_t key = c->selectionKey();
  c->clear();
  // An unmapped generator answers that its output can be switched.
  if (dwg_function_table.has_output_switch(si)) c->addKeyLabelSTR(0, "Disabled");
  if (dynamic_mgr_device_local::driver_node(si) && generatorGate()) c->addKeyLabelSTR(1, "Enabled");
  // The placeholder keeps the list from being empty, so reselect has a key to fall back on.
  if (!c->size()) c->addKeyLabelSTR(-1, "None");
  dynamic_mgr_device_local::reselect(c, key, &updatesEnabled_);
  return this;
}

DynamicMgr* DynamicMgr::setDriverAmplitudeMinimum() {
  sysInfo* si = hwRecord();
  if (!si || !si->gpibDev || !p_[kAmplitude]) return this;
  float minimum = 0;
  if (int e = dwg_function_table.get_min_amplitude(si, &minimum)) {
    reportError(e);
    return this;
  }
  NumPC* c = dynamic_mgr_device_local::num(p_[kAmplitude]);
  updatesEnabled_ = 0;
  // The limit goes in before the value is checked: with a minimum of 0.5, a cell at 0.2 becomes
  // 0.5 and one at 2 stays.
  c->minNumber(minimum);
  if (c->number() < minimum) c->number(minimum);
  updatesEnabled_ = 1;
  return this;
}

// Programs the LED node for the selected mode. Static sends the PWM frequency and the current
// light-level setup; Dynamic sends the waveform, then switches the sub-mode while carrying the
// light level across. A failed phase, frequency or setup write is reported and ends the method
// before the client is told to match its controls.
DynamicMgr* DynamicMgr::setDynamicLLCMode() {
  if (!generatorGate()) return this;
  sysInfo* si = hwRecord();
  const int32_t mode = getLLCMode();
  const bool can = si->board_type == kBoardCan;
  if (can) {
    if (int e = can_write_llc_phase(si, uint16_t(dynamic_mgr_device_local::num(p_[kPhaseDelay])->numberInUnits(kDegrees)))) {
      reportError(e);
      return this;
    }
  }
  if (mode == 0 && can) {
    int e = can_write_llc_pwmfreq(si, uint32_t(dynamic_mgr_device_local::num(p_[kLedFrequency])->numberInUnits(kHertz)));
    if (!e) e = can_write_led_setup(si, inst_current_llc(si)->config);
    if (e) {
      reportError(e);
      return this;
    }
  } else if (mode == 1) {
    updateDynamicWaveform();
    if (can) {
      const double hz = dynamic_mgr_device_local::num(p_[kDriverFrequency])->numberInUnits(kHertz);
      // Without sub-mode support this setup is the one written, and no level is read or carried
      // over.
      uint8_t next = 'M';
      uint16_t level = 0;
      float width = 0;
      bool haveLevel = false, haveWidth = false;
      if (llcModesSupported_) {
        uint8_t now = 0;
        // The setup and level must be read before the new setup is written, since the conversion
        // depends on the sub-mode the node is leaving.
        if (!can_read_led_setup(si, &now)) {
          if (now == 'm') {
            haveLevel = !can_read_llc(si, &level, 0);
            haveWidth = haveLevel && !can_read_llc_plswidth(si, &width);
            // Level and width are used as a pair, so if either read fails neither is carried over.
            haveLevel = haveWidth;
          } else if (now == '-' && !can_read_llc(si, &level, 0)) {
            // In this sub-mode the level is a duty cycle, so it is turned into a pulse width in
            // seconds at full level. Level 32768 at 1000 Hz is about half of a 1 ms period, or
            // 0.0005 s.
            width = float((level / 65535.0) / hz);
            level = 65535;
            haveLevel = haveWidth = true;
          }
        }
        next = dynamic_mgr_device_local::sel(p_[kDynamicLlcMode])->selectionKey() == 1 ? 'm' : '-';
      }
      if (int e = can_write_led_setup(si, next)) {
        reportError(e);
        return this;
      }
      if (haveLevel && haveWidth) {
        if (next == 'm') {
          (void)can_write_llc_plswidth(si, width);
          if (!can_write_llc(si, level, 0) && client_ && client_->respondsTo(rt::sel<"lightLevelPct:">))
            client_->perform(rt::sel<"lightLevelPct:">, level / 65535.0 * 100);
        } else if (next == '-') {
          // A pulse longer than the period would be a duty cycle above 100 %: the count stops at
          // full level.
          const double duty = std::fmin(double(width) * hz, 1.0);
          // The reverse conversion: 0.0005 s at 1000 Hz is a duty of 0.5, which truncates to
          // 32767, and the client is sent just under 50 %.
          const uint16_t count = uint16_t(duty * 65535);
          if (!can_write_llc(si, count, 0) && client_ && client_->respondsTo(rt::sel<"lightLevelPct:">))
            client_->perform(rt::sel<"lightLevelPct:">, count / 65535.0 * 100);
        }
      }
      // The same write, wait and write again as in rearmLed, done only for nodes with sub-modes.
      if (llcModesSupported_) {
        inst_sleep_ms(250);
        if (int e = can_write_led_setup(si, next)) {
          reportError(e);
          return this;
        }
      }
    }
  }
  if (client_ && client_->respondsTo(rt::sel<"setLightLevelToMatchCtrls">))
    client_->perform(rt::sel<"setLightLevelToMatchCtrls">);
  return this;
}

DynamicMgr* DynamicMgr::updateDynamicWaveform() {
  // Outside Dynamic mode nothing is sent to the generator.
  if (!generatorGate() || getLLCMode() != 1) return this;
  sysInfo* si = hwRecord();
  int32_t output = 1;
  int e = 0;
  rt::CharString* t = nullptr;
  const int32_t shape = dynamic_mgr_device_local::sel(p_[kWaveform])->selectionKey();
  const float f = float(dynamic_mgr_device_local::num(p_[kDriverFrequency])->numberInUnits(kHertz));
  const float a = float(dynamic_mgr_device_local::num(p_[kAmplitude])->number()), z = float(dynamic_mgr_device_local::num(p_[kOffset])->number());
  const int32_t custom = int32_t(dynamic_mgr_device_local::num(p_[kCustomWaveform])->number());
  // Shapes 1 to 3 need a frequency and an amplitude above zero. Shape 20 plays the custom waveform
  // by its number, and any other key sends nothing.
  if (shape >= 1 && shape <= 3) {
    if (f > 0 && a > 0) {
      e = dwg_function_table.apply(si, shape, f, a, z);
    } else {
      // No waveform is sent here. The 0 goes to the output cell further down, written with
      // updatesEnabled_ still at 1, unlike the writes in readBackDriver.
      output = 0;
      t = rt::CharString::sprintf("%s", dynamic_mgr_device_local::kZeroDrive);
    }
  } else if (shape == 20) {
    e = dwg_function_table.apply_user(si, custom);
  }
  e = drain(e, &t);
  // After any report the driver cells are set from the generator, so they do not go on showing
  // values it may have refused.
  if (t || e) readBackDriver();
  // Only the command's own error stops this step; queue entries alone do not. The pause comes
  // before the LED setup is written again.
  if (!e) {
    dynamic_mgr_device_local::sel(p_[kGeneratorOutput])->selectionKey(output);
    inst_sleep_ms(250);
    e = rearmLed();
  }
  finalReport(e, t);
  return this;
}

DynamicMgr* DynamicMgr::updateDynamicWaveformOutput(int32_t on) {
  if (!generatorGate()) return this;
  sysInfo* si = hwRecord();
  if (int e = on ? dwg_function_table.output_on(si) : dwg_function_table.output_off(si)) reportError(e);
  return this;
}

DynamicMgr* DynamicMgr::setDriverFrequencyTo(float hz) {
  if (!generatorGate()) return this;
  sysInfo* si = hwRecord();
  rt::CharString* t = nullptr;
  int e = drain(dwg_function_table.set_frequency(si, hz), &t);
  // After a refusal or a queue entry, hz is read back, so the cell below gets the generator's
  // frequency rather than the one asked for.
  if (t || e) (void)dwg_function_table.get_frequency(si, &hz);
  if (!e) {
    inst_sleep_ms(250);
    updatesEnabled_ = 0;
    dynamic_mgr_device_local::num(p_[kDriverFrequency])->numberInUnits(hz, kHertz);
    updatesEnabled_ = 1;
    // The LED setup is written again only in Dynamic mode, after the new frequency has had 250 ms.
    if (getLLCMode() == 1) e = rearmLed();
  }
  finalReport(e, t);
  return this;
}

DynamicMgr* DynamicMgr::setPhaseDelayTo(int32_t degrees) {
  if (!generatorGate()) return this;
  sysInfo* si = hwRecord();
  uint16_t p = uint16_t(degrees);
  if (si->board_type == kBoardCan) {
    // On a CAN instrument the delay wraps to one turn: 360 becomes 0 and 370 becomes 10. The cell
    // then shows the wrapped value, and only once the node has accepted it.
    p = uint16_t(p % 360);
    if (int e = can_write_llc_phase(si, p)) {
      reportError(e);
      return this;
    }
  }
  updatesEnabled_ = 0;
  dynamic_mgr_device_local::num(p_[kPhaseDelay])->numberInUnits(p, kDegrees);
  updatesEnabled_ = 1;
  return this;
}

DynamicMgr* DynamicMgr::updateLLCInfo() {
  sysInfo* si = hwRecord();
  if (!si) return this;
  float hz = 0;
  // Each cell changes only when its read succeeds, and a failed read is passed over without a
  // report.
  if (!dwg_function_table.get_frequency(si, &hz)) dynamic_mgr_device_local::num(p_[kDriverFrequency])->numberInUnits(hz, kHertz);
  uint16_t phase = 0;
  if (!can_read_llc_phase(si, &phase)) dynamic_mgr_device_local::num(p_[kPhaseDelay])->numberInUnits(phase, kDegrees);
  return this;
}
