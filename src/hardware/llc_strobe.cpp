/*
 * Reads and changes the strobed light through two devices: the waveform generator, reached by its
 * function table, and the LED node on the CAN bus. Reading combines both, since duty cycle needs
 * the generator's frequency and the node's pulse width. Changing the rate goes to the generator
 * first and the node last.
 */
#include "hardware/llc_strobe.h"

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/board_link.h"
#include "instrument/can/can_nodes.h"
#include "instrument/gpib/wave_gen.h"

namespace {

constexpr int kSettleMs = 250;

// A generator entry that was never mapped answers as the unmapped stubs do.
template <typename Fn, typename... Args>
int generator(Fn dynWaveGenFuncs::*op, Args... args) {
  Fn f = dwg_function_table.*op;
  return f ? f(args...) : ERR_GPIB_WVFM_FUNCTIONS_NOT_MAPPED;
}

}  // namespace

bool llc_strobe_driver(const sysInfo* si) {
  return si && si->board_type == kBoardCan && can_is_llc_driver_node(si->can);
}

float llc_strobe_frequency(sysInfo* si) {
  float hz = 0;
  if (!si || generator(&dynWaveGenFuncs::get_frequency, si, &hz)) return 0;
  return hz;
}

llcStrobeState llc_strobe_read(sysInfo* si) {
  llcStrobeState s;
  if (!si) return s;
  const float hz = llc_strobe_frequency(si);
  uint16_t phase = 0;
  if (can_read_llc_phase(si, &phase) == 0) s.havePhase = true, s.phase = phase;
  float width = 0;
  // At 50 Hz and a width of 0.004 s the duty is 20 percent. An unreadable frequency counts as 0,
  // so the duty is then 0 with haveDuty still set.
  if (can_read_llc_plswidth(si, &width) == 0) s.haveDuty = true, s.duty = hz * width * 100;
  return s;
}

int llc_strobe_set_frequency(sysInfo* si, float hz) {
  if (!si) return ERR_INVALID_PARAM;
  (void)generator(&dynWaveGenFuncs::set_frequency, si, hz);
  inst_sleep_ms(kSettleMs);
  for (int reads = 0;; ++reads) {
    // Reaching the limit only logs; the node is still rewritten below.
    if (reads == kLlcStrobeMaxQueueReads) {
      tb_printf("Waveform Error - the error queue did not empty after %d reads\n", kLlcStrobeMaxQueueReads);
      break;
    }
    int code = 0;
    char text[512] = "";
    // An unmapped generator returns its error here, before the node is touched.
    if (int e = generator(&dynWaveGenFuncs::get_error, si, &code, text, sizeof text)) return e;
    if (code == 0) break;
    tb_printf("Waveform Error - %d, %s\n", code, text);
  }
  uint8_t setup = 0;
  if (int e = can_read_led_setup(si, &setup)) return e;
  if (int e = can_write_led_setup(si, setup)) return e;
  inst_sleep_ms(kSettleMs);
  return can_write_led_setup(si, setup);
}
