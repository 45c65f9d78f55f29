// Setting a whole map, or one window of it, to a single value.
#pragma once
#include <cstdint>

#include "core/records.h"

// Every element of the record's own window; a record without storage is left alone.
void mt_fill(datamat* m, int32_t value);
void mt_fill_short(shortmat* m, int16_t value);
void mt_fill_float(floatmat* m, float value);
void mt_fill_double(doublemat* m, double value);
// Every value of every frame of an intensity record; one without storage is left alone.
void mt_fill_ac(acmat* m, uint16_t value);

// Every point of the window (null: the record's own), which must lie inside the record's window.
[[nodiscard]] int mt_fill_window(datamat* m, const windowInfo* w, int32_t value);
// Every point of the intersection of a and b, which must lie inside the record's window.
[[nodiscard]] int mt_fill_intersection(datamat* m, const windowInfo* a, const windowInfo* b, int32_t value);
// As mt_fill_window; a null record, a record without storage or a null window is ERR_BAD_PARAM.
[[nodiscard]] int mt_fill_short_window(shortmat* m, const windowInfo* w, int16_t value);
