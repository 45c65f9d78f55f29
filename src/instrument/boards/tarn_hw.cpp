/*
 * Drives the Tarn board through byte registers of one rtio unit: zoom motor and shutter, PZT
 * supply and DAC, ramp memory, light level and status bits. All functions share the one Board
 * object g, which holds the handle and copies of what was last written, since many offsets read
 * back something other than what was written to them. tarnHwInit must succeed before the other
 * operations, which otherwise answer kTarnNotOpen, and tarnHwDone ends the session. A ramp is
 * loaded into its slot word by word through a paged window and can then be started by slot number.
 */
#include "instrument/boards/tarn_hw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "instrument/board_link.h"
#include "instrument/boards/register_access.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level_control.h"

namespace tarn_hw_local {

// Register offsets of unit 0.
enum : uint32_t {
  // Offsets 0, 1, 12 and 14 mean one thing when written and another when read. A control register
  // therefore cannot be updated by reading it first; the copies in Board are used instead.
  kMotorReg = 0,      // written: motor control; read: status
  kRampReg = 1,       // written: ramp control; read: ramp status
  kRampStartReg = 2,  // 2, 3
  kRampAddrReg = 4,   // 4, 5 (read)
  kRampEndReg = 6,    // 6, 7
  kRampRateReg = 8,   // 8, 9
  kPageLowReg = 10,
  kPageHighReg = 11,
  kLlcReg = 12,       // 12, 13 written; 12 versions, 13 board type read
  kPztReg = 14,       // 14, 15 written; 14 switches B and C read
  // A window of eight words: word 0 lies at offsets 16 and 17, word 7 at 30 and 31. The page
  // registers choose which eight words of ramp memory it shows.
  kWordReg = 16,      // 16 + 2i, 17 + 2i
};

// Motor-control bits.
constexpr uint8_t kZoomMotorMask = 0x03, kZoomToLow = 1, kZoomToHigh = 2, kClearZoomOc = 0x08, kShutterOpen = 0x10;
// Ramp-control bits; 0, 3 and 5 are pulses, sent once.
constexpr uint8_t kRampGo = 0x01, kSwitchA = 0x04, kClearStack = 0x08, kSwitchB = 0x10, kClearGround = 0x20,
                  kHvEnable = 0x40, kLlcRange = 0x80, kPulses = kRampGo | kClearStack | kClearGround;
// Status bits (register 0 read).
constexpr uint8_t kAtLow = 0x04, kAtHigh = 0x08, kZoomOc = 0x10, kSwitchAIn = 0x20, kCtrlrGood = 0x40,
                  kInstGood = 0x80;
// Ramp status bits (register 1 read).
constexpr uint8_t kRunning = 0x02, kStack = 0x04, kGround = 0x10, kHvOff = 0x40;

// Together these limit a zoom move to about 20 x 250 ms, or five seconds.
constexpr int kZoomPolls = 20, kZoomPollMs = 250;
// The zoom state before any move since opening: no position is known, so the first move drives.
constexpr int kZoomUnknown = -1;

// A ramp's place in the board's memory. start and end are word addresses, and end is the last word
// itself, not the one after it.
struct Slot {
  uint32_t start = 0, end = 0;
  uint16_t rate = 0;
  bool loaded = false;
};

// The state behind all functions here. It has to follow each register write, because later writes
// are built from it.
struct Board {
  int32_t handle = -1;
  bool open = false;
  // Last control bytes of the motor and ramp registers. Each byte carries several unrelated
  // functions, so one of them can be changed only by sending the others again as they stand.
  uint8_t motor = 0, ramp = 0;
  Slot slots[kTarnRampSlots];
  uint8_t status = 0;
  // Compared with the wanted position to skip needless moves. Only 0 and 1 are positions; the
  // values for unknown, stopped, timed out and over current match no target, so the next command
  // drives the motor.
  int zoom = kZoomUnknown;
  uint16_t pzt = 0;
  // False while pzt may differ from the real output, which is the case after opening and after a
  // ramp start.
  bool pzt_valid = false;
  uint32_t page = 4095;
  uint16_t llc = 0;
};
Board g;

// Empties the slots, so ramps must be loaded again after each opening. The control bytes and the
// handle are not touched here.
void forget() {
  for (Slot& s : g.slots) s = Slot{};
  g.zoom = kZoomUnknown;
  g.status = 0;
}

int out(uint32_t offset, uint32_t value) { return rtio_out_byte(g.handle, offset, value) ? kTarnRegisterFailed : 0; }
int in(uint32_t offset, uint8_t* value) { return rtio_in_byte(g.handle, offset, value) ? kTarnRegisterFailed : 0; }
int out16(uint32_t offset, uint32_t value) {
  // Low byte first, then high: 0x1234 sends 0x34 to offset and 0x12 to offset + 1. If the first
  // write fails, the second is not sent.
  if (int e = out(offset, value & 0xFF)) return e;
  return out(offset + 1, (value >> 8) & 0xFF);
}

int motor(uint8_t mask, uint8_t bits) {
  // Replaces the masked bits and keeps the others. With the shutter open (0x10), moving the zoom
  // to high sends 0x12, so the shutter stays open.
  g.motor = uint8_t((g.motor & ~mask) | bits);
  return out(kMotorReg, g.motor);
}

int ramp_control(uint8_t mask, uint8_t bits) {
  const uint8_t v = uint8_t((g.ramp & ~mask) | bits);
  const int e = out(kRampReg, v);
  // The pulse bits are sent but not remembered; otherwise the next unrelated write would fire them
  // again. With high voltage and both switches on the copy is 0x54: a start sends 0x55 and keeps
  // 0x54.
  g.ramp = uint8_t(v & ~kPulses);
  return e;
}

// Reads one bit of a register into *set.
int read_bit(uint32_t offset, uint8_t bit, int* set) {
  // This test also covers the status readers below that consist only of a call to this function.
  // *set is written only when the read succeeds.
  if (!g.open) return kTarnNotOpen;
  uint8_t v = 0;
  if (int e = in(offset, &v)) return e;
  *set = (v & bit) ? 1 : 0;
  return 0;
}

}  // namespace tarn_hw_local

bool tarnHwIsOpen() { return tarn_hw_local::g.open; }

int tarnHwInit() {
  tarn_hw_local::forget();
  // Set before anything has been opened, because the start-up steps below refuse to run on a
  // closed layer. A failure takes it back.
  tarn_hw_local::g.open = true;
  tarn_hw_local::g.page = 4095;
  tarn_hw_local::g.pzt_valid = false;
  const char* failed = nullptr;
  // The chain stops at the first step that fails and keeps its name for the message. The control
  // copies are set to 0 together with their registers, so both agree before the later steps build
  // on them; the DAC write also makes the PZT copy valid.
  if (rtio_open(0, &tarn_hw_local::g.handle)) failed = "rtio_open";
  else if ((tarn_hw_local::g.motor = 0, out(tarn_hw_local::kMotorReg, 0))) failed = "motorControl init";
  else if ((tarn_hw_local::g.ramp = 0, out(tarn_hw_local::kRampReg, 0))) failed = "rampControl init";
  else if (tarnClearStackFault()) failed = "tarnClearStackFault";
  else if (tarnClearGroundFault()) failed = "tarnClearGroundFault";
  else if (tarnZoomClearOC()) failed = "tarnZoomClearOC";
  else if (tarnWritePztDac(uint16_t(kTarnPztOff))) failed = "tarnWritePztDac";
  else if (tarnWriteLLC(0)) failed = "tarnWriteLLC";
  if (!failed) return 0;
  tb_printf("tarnHwInit: %s failed\n", failed);
  tarn_hw_local::g.open = false;
  // A unit that opened is not left open behind a failed start.
  if (tarn_hw_local::g.handle != -1) (void)rtio_close(&tarn_hw_local::g.handle);
  // Every start-up failure gives this one code; only the printed line tells which step it was.
  return kTarnNotOpen;
}

int tarnHwDone() {
  // Closing a closed layer is a success and touches no register.
  if (!tarn_hw_local::g.open) return 0;
  int result = 0;
  // The PZT is brought down first, then the light output, then the unit is closed. A failure skips
  // the remaining steps of this chain but not the clean-up after it.
  if (tarnPztPower(0)) {
    tb_printf("tarnHwDone: tarnPztPower(0) failed\n");
    result = kTarnNotOpen;
  } else if (tarnWriteLLC(0)) {
    tb_printf("tarnHwDone: tarnWriteLLC(0) failed\n");
    result = kTarnNotOpen;
  } else if (rtio_close(&tarn_hw_local::g.handle)) {
    tb_printf("tarnHwDone: rtio_close failed\n");
    result = kTarnNotOpen;
  }
  // Reached after a failed step too, so the unit is not kept open because the PZT or the light did
  // not answer. The layer then counts as closed whatever the result.
  if (tarn_hw_local::g.handle != -1) (void)rtio_close(&tarn_hw_local::g.handle);
  tarn_hw_local::forget();
  tarn_hw_local::g.open = false;
  return result;
}

// ---- zoom and shutter ----------------------------------------------------------------------

int tarnZoomCtrl(int target) {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  target = target ? 1 : 0;
  // A zoom known to be at the target is left alone, without a register access.
  if (target == tarn_hw_local::g.zoom) return 0;
  tarn_hw_local::g.zoom = 0;
  if (int e = tarn_hw_local::motor(tarn_hw_local::kZoomMotorMask, target ? tarn_hw_local::kZoomToHigh : tarn_hw_local::kZoomToLow)) return e;
  tarn_hw_local::g.zoom = 1;
  // Only the switch at the end being driven to finishes the move, so the switch of the end just
  // left cannot end it early.
  const uint8_t end = target ? tarn_hw_local::kAtHigh : tarn_hw_local::kAtLow;
  for (int poll = 0; poll < tarn_hw_local::kZoomPolls; ++poll) {
    uint8_t s = 0;
    if (int e = in(tarn_hw_local::kMotorReg, &s)) return e;
    // Over current is looked at before the end switch: if both bits are set in one reading, the
    // move counts as failed.
    if (s & tarn_hw_local::kZoomOc) return tarn_hw_local::g.zoom = 5, kTarnZoomOverCurrent;
    if (s & end) return tarn_hw_local::g.zoom = target, 0;
    inst_sleep_ms(tarn_hw_local::kZoomPollMs);
  }
  // No end was reached in the allowed time, so the motor is switched off. The timeout state is
  // stored afterwards because tarnZoomStop writes its own.
  if (int e = tarnZoomStop()) return e;
  tarn_hw_local::g.zoom = 4;
  return kTarnZoomTimeout;
}

int tarnZoomStop() {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  // Clears both direction bits and leaves shutter and clear bit as they are.
  const int e = tarn_hw_local::motor(tarn_hw_local::kZoomMotorMask, 0);
  tarn_hw_local::g.zoom = 3;
  return e;
}

int tarnReadZoomLow(int* at) { return read_bit(tarn_hw_local::kMotorReg, tarn_hw_local::kAtLow, at); }
int tarnReadZoomHigh(int* at) { return read_bit(tarn_hw_local::kMotorReg, tarn_hw_local::kAtHigh, at); }
int tarnReadZoomOC(int* tripped) { return read_bit(tarn_hw_local::kMotorReg, tarn_hw_local::kZoomOc, tripped); }

int tarnZoomClearOC() {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  // The clear bit is a level on the motor register: raised and dropped again, so that it acts once.
  if (int e = tarn_hw_local::motor(tarn_hw_local::kClearZoomOc, tarn_hw_local::kClearZoomOc)) return e;
  return tarn_hw_local::motor(tarn_hw_local::kClearZoomOc, 0);
}

int tarnShutter(int open) {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  // Shares its register with the zoom motor, so the mask keeps a zoom command in force.
  return tarn_hw_local::motor(tarn_hw_local::kShutterOpen, open ? tarn_hw_local::kShutterOpen : 0);
}

// ---- PZT supply and DAC --------------------------------------------------------------------

int tarnPztSwitchA(int on) {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  return tarn_hw_local::ramp_control(tarn_hw_local::kSwitchA, on ? tarn_hw_local::kSwitchA : 0);
}

int tarnPztSwitchB(int on) {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  return tarn_hw_local::ramp_control(tarn_hw_local::kSwitchB, on ? tarn_hw_local::kSwitchB : 0);
}

// Switching on clears old faults, enables the high voltage and walks the DAC to its zero value
// before the two switches close. Switching off goes the other way: the DAC is walked to its off
// value, the switches open, and the high voltage goes last. A failed step returns at once and
// leaves the earlier ones in force.
int tarnPztPower(int on) {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  if (on) {
    if (int e = tarnClearStackFault()) return e;
    if (int e = tarnClearGroundFault()) return e;
    if (int e = tarn_hw_local::ramp_control(tarn_hw_local::kHvEnable, tarn_hw_local::kHvEnable)) return e;
    if (int e = tarnSlewPztDac(kTarnPztZero)) return e;
    if (int e = tarnPztSwitchA(1)) return e;
    return tarnPztSwitchB(1);
  }
  if (int e = tarnSlewPztDac(kTarnPztOff)) return e;
  if (int e = tarnPztSwitchA(0)) return e;
  if (int e = tarnPztSwitchB(0)) return e;
  return tarn_hw_local::ramp_control(tarn_hw_local::kHvEnable, 0);
}

int tarnWritePztDac(uint16_t value) {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  if (int e = out16(tarn_hw_local::kPztReg, value)) return e;
  // Remembered only after both bytes are out, since tarnSlewPztDac starts its walk from this
  // value.
  tarn_hw_local::g.pzt = value;
  tarn_hw_local::g.pzt_valid = true;
  return 0;
}

int tarnReadPztDac(uint16_t* value) {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  if (tarn_hw_local::g.pzt_valid) return *value = tarn_hw_local::g.pzt, 0;
  uint8_t low = 0, high = 0;
  // The copy is stale after a ramp, so the value is looked up instead: the address registers give
  // the word the ramp stands at, with high 0x12 and low 0x34 making address 0x1234, and that word
  // holds the DAC value. Its upper bits are masked off because tarnRampLoad can store a flag in
  // bit 15.
  if (int e = tarn_hw_local::in(tarn_hw_local::kRampAddrReg + 1, &high)) return e;
  if (int e = in(tarn_hw_local::kRampAddrReg, &low)) return e;
  uint16_t word = 0;
  if (int e = tarnReadRampWord(uint32_t(high) << 8 | low, &word)) return e;
  *value = word & 0x3FFF;
  return 0;
}

int tarnReadPztDacSet(uint16_t* value) {
  // Unlike tarnReadPztDac this ignores pzt_valid, so after a ramp it still gives the last value
  // written directly.
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  *value = tarn_hw_local::g.pzt;
  return 0;
}

int tarnSlewPztDac(int16_t target) {
  uint16_t present = 0;
  if (int e = tarnReadPztDac(&present)) return e;
  const int c = int16_t(present);
  const int step = target - c > 0 ? 1 : -1;
  // The extra one counts the starting value, which is written again. From 100 to 103 the writes
  // are 100, 101, 102 and 103; with the target already reached there is a single write. Moving one
  // count at a time avoids a jump at the output.
  const int count = std::abs(int(target) - c) + 1;
  int v = c & 0x3FFF;
  for (int k = 0; k < count; ++k, v += step)
    if (int e = tarnWritePztDac(uint16_t(v))) return e;
  return 0;
}

// ---- faults and status ---------------------------------------------------------------------

int tarnClearStackFault() {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  // The mask is 0 because the copy never holds a pulse bit: the clear bit is added for this one
  // write and dropped again. The ground fault is cleared the same way.
  return tarn_hw_local::ramp_control(0, tarn_hw_local::kClearStack);
}

int tarnClearGroundFault() {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  return tarn_hw_local::ramp_control(0, tarn_hw_local::kClearGround);
}

int tarnReadStackFault(int* set) { return read_bit(tarn_hw_local::kRampReg, tarn_hw_local::kStack, set); }
int tarnReadGroundFault(int* set) { return read_bit(tarn_hw_local::kRampReg, tarn_hw_local::kGround, set); }
int tarnReadRampBusy(int* set) { return read_bit(tarn_hw_local::kRampReg, tarn_hw_local::kRunning, set); }
int tarnReadRampHv(int* off) { return read_bit(tarn_hw_local::kRampReg, tarn_hw_local::kHvOff, off); }

int tarnReadCtrlrFault(int* fault) {
  // The board signals "good", so the bit is inverted. A failed read returns before that and leaves
  // *fault unwritten.
  int good = 0;
  if (int e = read_bit(tarn_hw_local::kMotorReg, tarn_hw_local::kCtrlrGood, &good)) return e;
  *fault = !good;
  return 0;
}

int tarnReadInstFault(int* fault) {
  int good = 0;
  if (int e = read_bit(tarn_hw_local::kMotorReg, tarn_hw_local::kInstGood, &good)) return e;
  *fault = !good;
  return 0;
}

// Gathers both status registers into one set of flags. Zero means no ramp is running, high voltage
// is on and neither a PZT nor a supply fault is present, which is what tarnRampStart demands.
int tarnReadRampStatus(uint8_t* flags) {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  uint8_t r = 0, s = 0;
  if (int e = in(tarn_hw_local::kRampReg, &r)) return e;
  if (int e = in(tarn_hw_local::kMotorReg, &s)) return e;
  uint8_t f = 0;
  if (r & tarn_hw_local::kRunning) f |= kTarnRampRunning;
  if (r & tarn_hw_local::kStack) f |= kTarnStackFault;
  if (r & tarn_hw_local::kGround) f |= kTarnGroundFault;
  if (r & tarn_hw_local::kHvOff) f |= kTarnRampHvOff;
  if (!(s & tarn_hw_local::kInstGood)) f |= kTarnInstSupplyFault;
  if (!(s & tarn_hw_local::kCtrlrGood)) f |= kTarnCtrlrSupplyFault;
  tarn_hw_local::g.status = f;
  *flags = f;
  return 0;
}

// ---- ramp memory ---------------------------------------------------------------------------

int tarnSelectRampPage(uint32_t address) {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  // A page is eight words, so the low three address bits are dropped. Address 0x1234 is page
  // 0x246, sent as 0x02 to the high register and 0x46 to the low one.
  const uint32_t page = (address >> 3) & 0xFFFF;
  // Neighbouring words mostly share a page, so a load in address order sends the page registers
  // once per eight words.
  if (page == tarn_hw_local::g.page) return 0;
  if (int e = out(tarn_hw_local::kPageHighReg, (address >> 11) & 0xFF)) return e;
  if (int e = out(tarn_hw_local::kPageLowReg, page & 0xFF)) return e;
  // Remembered once the board holds it, so that a failed selection is sent again.
  tarn_hw_local::g.page = page;
  return 0;
}

int tarnWriteRampWord(uint32_t address, uint16_t word) {
  if (int e = tarnSelectRampPage(address)) return e;
  // The low three address bits pick the word in the window: for 0x1234 that is word 4, at offsets
  // 24 and 25.
  return tarn_hw_local::out16(tarn_hw_local::kWordReg + 2 * (address & 7), word);
}

int tarnReadRampWord(uint32_t address, uint16_t* word) {
  if (int e = tarnSelectRampPage(address)) return e;
  const uint32_t reg = tarn_hw_local::kWordReg + 2 * (address & 7);
  uint8_t low = 0, high = 0;
  if (int e = tarn_hw_local::in(reg, &low)) return e;
  if (int e = tarn_hw_local::in(reg + 1, &high)) return e;
  *word = uint16_t(high << 8 | low);
  return 0;
}

int tarnRampLoad(int slot, double scale, int count, uint16_t rate, const uint16_t* values) {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  if (count > kTarnSlotWords || count < 0) return kTarnRampLoadError;
  if (slot < 0 || slot >= kTarnRampSlots) return kTarnBadSlot;
  tarn_hw_local::Slot& s = tarn_hw_local::g.slots[slot];
  // Each slot owns a fixed stretch of kTarnSlotWords words, so loading one leaves the others
  // intact. The count check above keeps a ramp from running into the next stretch.
  s.start = uint32_t(slot) * kTarnSlotWords;
  s.end = s.start + uint32_t(count) - 1;
  s.rate = rate;
  // The slot counts as loaded only once every word is in: a load that stops part-way leaves a
  // slot that cannot be started.
  s.loaded = false;
  for (int k = 0; k < count; ++k) {
    // Only the low 14 bits are a level. Adding 0.5 before the cut rounds to nearest: level 1001 at
    // scale 0.5 is 500.5 and becomes 501.
    const int16_t scaled = int16_t(int(scale * (values[k] & 0x3FFF) + 0.5));
    if (scaled < 0 || scaled > kTarnScaledMax) {
      tb_printf("tarnRampLoad: scaledValue = %d out of range [0,%d]\n", int(scaled), kTarnScaledMax);
      return kTarnRampLoadError;
    }
    // The scaled level is moved up by the DAC's zero value and kept to 14 bits, while bit 15 of
    // the caller's value passes through unscaled.
    const uint16_t word = uint16_t(((scaled + kTarnPztZero) & 0x3FFF) | (values[k] & 0x8000));
    if (int e = tarnWriteRampWord(s.start + uint32_t(k), word)) return e;
  }
  s.loaded = true;
  return 0;
}

int tarnRampStart(int slot) {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  if (slot < 0 || slot >= kTarnRampSlots) return kTarnBadSlot;
  const tarn_hw_local::Slot& s = tarn_hw_local::g.slots[slot];
  if (!s.loaded) return kTarnSlotNotLoaded;
  // Start, end and rate must be on the board before the go pulse, which is sent last.
  if (int e = out16(tarn_hw_local::kRampStartReg, s.start)) return e;
  if (int e = out16(tarn_hw_local::kRampEndReg, s.end)) return e;
  if (int e = out16(tarn_hw_local::kRampRateReg, s.rate)) return e;
  uint8_t flags = 0;
  if (int e = tarnReadRampStatus(&flags)) return e;
  // Any flag stops the start, high voltage off included, so the PZT has to be powered first.
  if (flags) return kTarnRampStatusNotClear;
  tarn_hw_local::g.status = kTarnRampRunning;
  if (int e = tarn_hw_local::ramp_control(tarn_hw_local::kRampGo, tarn_hw_local::kRampGo)) return e;
  // The ramp now moves the output, so the remembered DAC value no longer holds; the next
  // tarnReadPztDac asks the board.
  tarn_hw_local::g.pzt_valid = false;
  return 0;
}

// ---- light level, identity, switches -------------------------------------------------------

int tarnWriteLLC(uint16_t value) {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  if (int e = out16(tarn_hw_local::kLlcReg, value)) return e;
  // Kept because reading this register gives the versions and board type, not the light level.
  tarn_hw_local::g.llc = value;
  return 0;
}

int tarnReadLLC(uint16_t* value) {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  *value = tarn_hw_local::g.llc;
  return 0;
}

// Changes only the remembered word: nothing is sent, and the layer need not be open.
void tarnSetLastLLC(uint16_t value) { tarn_hw_local::g.llc = value; }

int tarnLlcRange(int range) {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  // The range bit lives in the ramp register, next to the high voltage and the switches, which the
  // mask leaves as they are.
  return tarn_hw_local::ramp_control(tarn_hw_local::kLlcRange, range == 1 ? tarn_hw_local::kLlcRange : 0);
}

int tarnReadBoardType(uint8_t* type) {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  return tarn_hw_local::in(tarn_hw_local::kLlcReg + 1, type);
}

int tarnReadVersions(int* first, int* second) {
  if (!tarn_hw_local::g.open) return kTarnNotOpen;
  uint8_t v = 0;
  // One byte holds both versions, the first in the low half: 0x52 gives first 2 and second 5.
  if (int e = in(tarn_hw_local::kLlcReg, &v)) return e;
  *first = v & 0x0F;
  *second = v >> 4;
  return 0;
}

int tarnReadSwitchA(int* set) { return read_bit(tarn_hw_local::kMotorReg, tarn_hw_local::kSwitchAIn, set); }
// Switches B and C are read from offset 14, while switch A sits in the motor status register.
int tarnReadSwitchB(int* set) { return read_bit(tarn_hw_local::kPztReg, 0x02, set); }
int tarnReadSwitchC(int* set) { return read_bit(tarn_hw_local::kPztReg, 0x04, set); }

// ---- the shutter light level of system type 21 ---------------------------------------------

// One rule for the RWX's light wherever its board is counted: the light-level control's.
int llc_shutter_set_level(sysInfo* si, int level) { return rwx_set_llc(si, level); }

int llc_shutter_get_level(sysInfo* si, int* level) { return rwx_read_llc(si, level); }
