#include "hardware/light_keys.h"

#include "instrument/light_level_control.h"

int llc_light_key(sysInfo* si, int32_t code) {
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
