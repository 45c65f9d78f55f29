// The unit tables of the stage pattern file.
#pragma once
#include <cstdint>

// Length units 11..22 and angle units 31..36 of the stage pattern file. The abbreviations (or
// "unknown") are copied into the two texts, which hold at least 8 characters.
void u_unit_abbrevs(int32_t length_code, int32_t angle_code, char* length, char* angle);
// The code of the first row whose name or abbreviation begins with the text (case-blind); 0 for
// none or a null text.
int32_t u_length_unit_code(const char* text);
int32_t u_angle_unit_code(const char* text);
