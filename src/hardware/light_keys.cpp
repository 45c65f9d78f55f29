#include "hardware/light_keys.h"

#include "instrument/can/can_agc.h"
#include "instrument/light_level_control.h"

int llc_light_key(sysInfo* si, int32_t code) {
  if (code != kKeyPadMultiply && code != kKeyPadAdd && code != kKeyPadSubtract && code != kKeyPadDivide &&
      code != kKeyTab)
    return -1;
  // The user takes the light over: the gain control stops, and stays off (an application switch
  // re-applying its mode included) until the user asks for it again.
  if (can_agc_applicable(si))
    if (int err = can_agc_user_override(si, 1)) return err;
  switch (code) {
    case kKeyPadMultiply: return ac_llc_set_level_pct(si, ac_llc_pct_step(si, 1), 0);
    case kKeyPadAdd: return ac_llc_set_level_pct(si, ac_llc_pct_step(si, 0), 0);
    case kKeyPadSubtract: return ac_llc_set_level_pct(si, -ac_llc_pct_step(si, 0), 0);
    case kKeyPadDivide: return ac_llc_set_level_pct(si, -ac_llc_pct_step(si, 1), 0);
    case kKeyTab: return ac_llc_set_default_level(si);
    default: return -1;
  }
}

float llc_digit_percent(int32_t c) {
  if (c < '0' || c > '9') return -1;
  return c == '0' ? 100.0f : 10.0f * float(c - '0');
}
