#include "hardware/light_keys.h"

#include "instrument/can/can_agc.h"
#include "instrument/light_level_control.h"

namespace {

// The user takes the light over: the gain control stops, and stays off (an application switch
// re-applying its mode included) until the user asks for it again.
int take_light_over(sysInfo* si) { return can_agc_applicable(si) ? can_agc_user_override(si, 1) : 0; }

}  // namespace

int llc_light_key(sysInfo* si, int32_t code) {
  if (code != kKeyPadMultiply && code != kKeyPadAdd && code != kKeyPadSubtract && code != kKeyPadDivide &&
      code != kKeyTab)
    return -1;
  if (int err = take_light_over(si)) return err;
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

int llc_light_digit(sysInfo* si, int32_t c) {
  const float pct = llc_digit_percent(c);
  if (pct < 0) return -1;
  if (int err = take_light_over(si)) return err;
  return ac_llc_set_level_pct(si, pct, 1);
}
