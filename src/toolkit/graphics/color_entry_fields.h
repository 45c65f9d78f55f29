// The archive's member list of a colour entry, for the classes whose elements are colour entries.
#pragma once
#include "runtime/class_def.h"
#include "toolkit/graphics/color_array.h"

TS_STRUCT(colorEntry, index, red, green, blue);
