// Checks of printf formats typed by users before they reach the C library's printf.
#pragma once

// True when format holds exactly one conversion besides any "%%": flags from "-+ #0", a width
// and a precision of at most three digits each, then each character of modifiers in turn where
// present (e.g. "hh" allows none, "h" or "hh"), then one letter of letters. The conversion's
// letter goes to *conv when conv is not null.
bool u_check_single_conversion(const char* format, const char* modifiers, const char* letters, char* conv);
