// The keys that move the instrument's light wherever live frames are shown: the numeric keypad's
// operators step the level (* and / by the coarse step, + and - by the fine step), Tab sets the
// light-level mode's default level, and a typed digit sets 10 x the digit percent (0 for 100).
#pragma once
#include <cstdint>

struct sysInfo;

// Key codes of the keyboard events.
enum : int32_t { kKeyPadMultiply = 285, kKeyPadAdd = 286, kKeyPadSubtract = 288, kKeyPadDivide = 290, kKeyTab = 9 };

// -1 when the key code is not a light key, else the change's error number (0 done).
int llc_light_key(sysInfo* si, int32_t key_code);
// The percentage a typed character asks for, or -1 when it is no digit.
float llc_digit_percent(int32_t character);
// A typed digit: -1 when the character is no digit, else the change's error number (0 done). Like
// the keys, it takes the light over from the gain control before it sets the level.
int llc_light_digit(sysInfo* si, int32_t character);
