/*
 * Answers the position of the align/view switch through one of two readers, chosen by board type
 * and held in file-level pointers that all callers share; inst_is_in_align_mode checks that the
 * switch exists before it asks.
 */
#include "instrument/align_view.h"

#include "core/errors.h"
#include "core/instrument_types.h"
#include "core/system/timer.h"
#include "instrument/board_registers.h"

namespace {
// The board's own register until the start-up plugs in another.
AvModeReader g_board = &uz_av_mode;
AvModeReader g_can = nullptr;
}  // namespace

void inst_set_av_mode_readers(AvModeReader board, AvModeReader can) {
  g_board = board;
  g_can = can;
}

bool inst_has_align_view(const sysInfo* si) {
  if (!si) return false;
  const int32_t s = si->system_type;
  if (si->board_type == kBoardRqi) return s == 4 || s == 8 || s == 18 || s == 19 || s == 27;
  if (si->board_type == kBoardCan) return s == 23 || s == 25 || s == 26 || s == 30 || s == 32 || s == 33;
  return false;
}

int inst_get_av_mode(sysInfo* si, int* err) {
  *err = 0;
  AvModeReader reader = nullptr;
  const char* name = nullptr;
  if (si->board_type == kBoardRqi) {
    reader = g_board;
    name = "uz_av_mode";
  } else if (si->board_type == kBoardCan) {
    reader = g_can;
    name = "can_get_av_mode";
  } else {
    *err = ERR_BAD_PARAM;
    return 255;
  }
  // A missing reader is not an error: *err stays 0 and the position is 255, which
  // inst_is_in_align_mode answers as 0.
  if (!reader) return 255;
  int32_t mode = 255;
  if (int e = reader(si, &mode)) {
    tb_printf_ts("%s failed: %s\n", name, tb_err_name(e));
    *err = e;
    return 255;
  }
  // The low byte alone is kept: a reading of 0x101 answers 1.
  return mode & 0xFF;
}

int inst_is_in_align_mode(sysInfo* si, int* err) {
  *err = 0;
  // A null si also ends here, before inst_get_av_mode would read its board type.
  if (!inst_has_align_view(si)) return 0;
  int e = 0;
  const int mode = inst_get_av_mode(si, &e);
  *err = e;
  return !e && mode == 1;
}
