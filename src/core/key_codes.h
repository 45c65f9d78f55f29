// The key codes that keyboard events carry, from the window layer's translation up to the dialogs,
// the event queue and the script channels: characters keep their ASCII codes, the function and
// cursor keys take codes of their own from 256 on.
#pragma once
#include <cstdint>

enum : int32_t {
  kKeyLineFeed = 10,   // Return as some senders post it
  kKeyReturn = 13,
  kKeyEscape = 27,
  kKeyComma = 44,      // no key of ours makes it; the dialogs take it as No when other code posts it
  kKeyPrintScreen = 97,
  kKeyPageUp = 260,
  kKeyPageDown = 261,
  kKeyEnd = 262,
  kKeyHome = 263,
  kKeyLeft = 264,
  kKeyUp = 265,
  kKeyRight = 266,
  kKeyDown = 267,
  kKeyInsert = 268,
  kKeyDelete = 269,
  kKeyF1 = 270,
};

// Return in either form.
constexpr bool is_return_key(int32_t code) { return code == kKeyLineFeed || code == kKeyReturn; }
