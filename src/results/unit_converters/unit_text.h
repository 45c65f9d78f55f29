// The unit part of a value someone typed ("12.5 um", "[1,2] mm"): the text after the number,
// looked up as an abbreviation and then as a full name, checked against the holder of the value.
// Pixels share their abbreviation between lengths and areas (and "1/pix" between inverse lengths
// and inverse areas); an area holder reads them as square pixels.
#pragma once
#include <cstdint>
#include <string>

// The unit a text names: its abbreviation (or alternative one), else its full name, compared
// case-blind with blanks ignored; -1 when it names none.
int32_t lookup_unit_text(const char* text);
// Reads unitText (trailing blanks already removed) for a holder with that internal unit and with or
// without a converter. Answers "" and sets *unit (0 when the text is empty and the holder has no
// converter or no unit), or one of the messages " Missing unit specification; internal unit is %s. ",
// " Unknown unit specification '%s'. ", " Unexpected unit specification '%s'. ".
std::string read_unit_text(const std::string& unitText, int32_t internalUnit, bool hasConverter, int32_t* unit);
// " Incompatible unit specification '%s'; internal unit is %s. ".
std::string incompatible_unit_message(const std::string& unitText, int32_t internalUnit);
// The text after a number: blanks skipped in front and removed at the end.
std::string unit_text_after(const char* rest);
