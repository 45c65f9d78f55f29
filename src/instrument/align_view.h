// The align/view camera switch of the instruments that have one: whether it exists, its position
// and whether it is in align mode. The position is read from the instrument board or the CAN
// node by readers that those links plug in; without a reader the position is not known.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

// Board 3 with system 4, 8, 18, 19 or 27, or board 8 with system 23, 25, 26, 30, 32 or 33.
bool inst_has_align_view(const sysInfo* si);
// 1 align, 0 view, 255 not known. Boards 3 and 8 ask their reader (a failure is logged and
// answered in *err); other boards answer ERR_BAD_PARAM. *err is 0 otherwise.
int inst_get_av_mode(sysInfo* si, int* err);
// 1 when the switch exists and reads align mode; *err is the reader's error (then 0 is answered).
int inst_is_in_align_mode(sysInfo* si, int* err);

// A reader answers 0 and the position, or a library error.
using AvModeReader = int (*)(sysInfo* si, int32_t* mode);
void inst_set_av_mode_readers(AvModeReader board, AvModeReader can);
