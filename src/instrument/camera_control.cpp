#include "instrument/camera_control.h"

#include <cmath>

#include "core/errors.h"
#include "core/instrument_types.h"

plBoardLink pl_board_link{};
int32_t pl_last_board_code = -1;

namespace {

// One rate of a camera and how the shutter selection turns into the code at that rate: the CAN
// path takes the selection divided by 4 (an arithmetic shift), the board the selection itself.
struct CodeRow {
  int camera_type;
  plCodePath path;
  double rate;
  int32_t offset;
};
const CodeRow kCodes[] = {
    {6, PL_CODE_CAN, 221.6, 4},   {6, PL_CODE_CAN, 130, 0},     {6, PL_CODE_CAN, 120, 8},
    {6, PL_CODE_CAN, 60, 12},     {8, PL_CODE_CAN, 59.82, 12},  {8, PL_CODE_CAN, 29.97, 4},
    {6, PL_CODE_BOARD, 221.6, 2}, {6, PL_CODE_BOARD, 130, 0},   {6, PL_CODE_BOARD, 120, 1},
    {6, PL_CODE_BOARD, 60, 3},    {8, PL_CODE_BOARD, 59.82, 3}, {8, PL_CODE_BOARD, 29.97, 2},
};

}  // namespace

int pl_camera_code(int camera_type, plCodePath path, int board_type, double rate, int32_t shutter_sel,
                   int32_t* code) {
  // Camera type 8 on the RQI board takes a rate selection instead of a code.
  if (path == PL_CODE_BOARD && camera_type == 8 && board_type == kBoardRqi) return ERR_ACQ_INVALID_MODE;
  for (const CodeRow& r : kCodes) {
    if (r.camera_type != camera_type || r.path != path || std::fabs(rate - r.rate) > 1) continue;
    int32_t base = path == PL_CODE_CAN ? (shutter_sel >> 2) : shutter_sel;
    *code = (base + r.offset) & 0xFF;
    return 0;
  }
  return ERR_ACQ_INVALID_MODE;
}

int32_t pl_integration_code(double t) {
  const double unit = 1.043e-5;
  double e = (std::log10(t) - std::log10(32 * unit)) / std::log10(2.0);
  if (e < 1) e = 0;
  int32_t ei = int32_t(e);
  double m = t / (std::pow(2.0, ei) * unit) - 32;
  return (ei * 32 + int32_t(m + 0.5)) & 0xFF;
}
