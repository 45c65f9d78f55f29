// The board link and register functions against the simulated boards on pseudo terminals, on a
// virtual clock: each row names the bytes the board must receive (length, code, data; the
// checksum is added here as the plain sum of code and data) and what the call gives back.
#include "instrument/board_link.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/sys_info.h"
#include "core/system/serial_port.h"
#include "instrument/board_registers.h"
#include "platform/win/dev_event.h"
#include "sim/sim_board.h"
#include "support/capture_printf.h"
#include "board_fixture.h"
#include "test_data.h"

namespace board_link_test {

namespace {

using Bytes = std::vector<uint8_t>;

// The first byte of a frame counts everything after it, the checksum included, so a row writes
// that length before the checksum exists and the sum skips index 0. {4, 5, 0x0F, 0xFF} sums to 5 +
// 15 + 255 = 275, which the cast cuts to 0x13. The frame comes in by value, so the row's own bytes
// stay as they are.
Bytes with_sum(Bytes b) {
  unsigned s = 0;
  for (size_t i = 1; i < b.size(); ++i) s += b[i];
  b.push_back(uint8_t(s));
  return b;
}

// A register row: the call (its output in *got), the frame the board must receive (empty: none
// sent), the result, the output.
struct Row {
  const char* what;
  // Runs after the link has opened and filled the record, so it can override the version 14,
  // camera type 20 and ring/spot flag 1 that the fixture sets, as well as the simulated board's
  // registers. Null keeps those defaults.
  std::function<void(SimBoardState&, sysInfo*)> setup;
  std::function<int(sysInfo*, int64_t* got)> call;
  Bytes sent;  // without checksum; raw frames (ramp data) are given whole with raw = true
  int result;
  // -7 stands for an output the call left alone; any other number must have been written by the
  // call. A refused read therefore expects -7 here beside its error.
  int64_t got;
  // A further look at the board's registers after the call, for writes whose effect the frame
  // alone does not prove; null skips it.
  std::function<bool(const SimBoardState&)> state = nullptr;
  bool raw = false;
};

// Each row gets a freshly opened board, so registers, record changes and queued frames of one row
// cannot leak into the next. The order is fixed: open, set up, note the frame count, call, then
// compare frame, output and state.
void RunRows(int board, int system, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Link link(board, system);
    if (r.setup) r.setup(link.board().state, link.si());
    int64_t got = -7;
    // Counting from here makes the check independent of anything received earlier, and shows a
    // refused call as an unchanged count.
    const size_t before = link.board().received.size();
    EXPECT_EQ(r.call(link.si(), &got), r.result);
    const auto& rec = link.board().received;
    if (r.sent.empty()) {
      EXPECT_EQ(rec.size(), before);
    } else {
      // Exactly one frame may go out, so a hidden retry or a second command fails here. The
      // assertion leaves the function, which keeps back() off an empty list but also drops the
      // remaining rows of this call.
      ASSERT_EQ(rec.size(), before + 1);
      EXPECT_EQ(rec.back(), r.raw ? r.sent : with_sum(r.sent));
    }
    EXPECT_EQ(got, r.got);
    if (r.state) {
      EXPECT_TRUE(r.state(link.board().state));
    }
  }
}

// Fits a register reader with a 32-bit output to the row's 64-bit one. The value starts at the
// same -7 as in RunRows, so a reader that writes nothing still shows as -7, and widening keeps the
// sign: -2 stays -2. The reader is captured by value, so plain functions and lambdas both work.
template <typename F>
std::function<int(sysInfo*, int64_t*)> Read(F f) {
  return [f](sysInfo* si, int64_t* got) {
    int32_t v = -7;
    int e = f(si, &v);
    *got = v;
    return e;
  };
}

// The level runs backwards on this board: the wire carries 4095 minus the level, high byte first,
// so level 0 sends 0x0F 0xFF and a stored 3095 reads as 1000. A value outside a range must be
// refused before anything is sent, which is why those rows have an empty frame.
TEST(BoardRegisters, VktrBoard) {
  // Different byte values throughout, so that a swapped field or byte order shows in the frame.
  // The load sends slot 2, then 7 and 1, then the five words high byte first as 1 to 10; with code
  // and checksum that makes the length 15.
  uzRampHeader h{7, 1, 0x0102, 0x0304, 0x0506, 0x0708, 0x090A};
  // Io addresses run from 4096 to 6143 and land on io[0] to io[2047]: address 4097 goes out as
  // 0x10 0x01 and reads io[1]. Rows on both sides of each end pin the range for reading and
  // writing separately, since the two calls could check it differently.
  std::vector<Row> rows = {
      {"llc 4095 sends 0", nullptr, [](sysInfo* si, int64_t*) { return uz_write_llc(si, 4095); }, {4, 5, 0, 0}, 0, -7,
       [](const SimBoardState& s) { return s.llc == 0; }},
      {"llc 0 sends 4095", nullptr, [](sysInfo* si, int64_t*) { return uz_write_llc(si, 0); }, {4, 5, 0x0F, 0xFF}, 0, -7},
      {"llc 4096 refused", nullptr, [](sysInfo* si, int64_t*) { return uz_write_llc(si, 4096); }, {}, ERR_PARAM_OUT_OF_RANGE, -7},
      {"llc read", [](SimBoardState& s, sysInfo*) { s.llc = 4095 - 1000; }, Read(uz_read_llc), {2, 6}, 0, 1000},
      {"llc mode", nullptr, [](sysInfo* si, int64_t*) { return uz_write_llcMode(si, 2, 0x1234); }, {5, 7, 2, 0x12, 0x34}, 0, -7,
       [](const SimBoardState& s) { return s.llc_mode == 2 && s.llc_mode_value == 0x1234; }},
      {"serial read", [](SimBoardState& s, sysInfo*) { s.ee_serial = 0x01020304; }, Read(uz_read_ee_serial), {2, 11}, 0, 0x01020304},
      {"serial write", nullptr, [](sysInfo* si, int64_t*) { return uz_write_ee_serial(si, 123456); }, {6, 10, 0, 1, 0xE2, 0x40}, 0, -7,
       [](const SimBoardState& s) { return s.ee_serial == 123456; }},
      {"date write", nullptr, [](sysInfo* si, int64_t*) { return uz_write_ee_sysdate(si, 2612); }, {4, 18, 0x0A, 0x34}, 0, -7},
      {"date read", [](SimBoardState& s, sysInfo*) { s.ee_date = 2401; }, Read(uz_read_ee_sysdate), {2, 19}, 0, 2401},
      {"system read", [](SimBoardState& s, sysInfo*) { s.ee_system = 12; }, Read(uz_read_ee_system), {2, 17}, 0, 12},
      {"camera write refused for the custom camera", [](SimBoardState&, sysInfo* si) { si->cameraType = 12; },
       [](sysInfo* si, int64_t*) { return uz_write_ee_camera(si, 5); }, {}, ERR_INVALID_PARAM, -7},
      {"version", [](SimBoardState& s, sysInfo*) { s.version = 15; }, Read(uz_read_sw_version), {2, 31}, 0, 15},
      {"syserr", [](SimBoardState& s, sysInfo*) { s.syserr = 2; }, Read(uz_read_syserr), {2, 26}, 0, 2},
      {"power check", [](SimBoardState& s, sysInfo*) { s.power_chk = 4; }, Read(uz_read_ps_test), {2, 41}, 0, 4},
      {"pzt check", [](SimBoardState& s, sysInfo*) { s.pzt_chk = 3; }, Read(uz_read_pzt_check), {2, 27}, 0, 3},
      {"+200 V", [](SimBoardState& s, sysInfo*) { s.adc_p200 = 140; }, Read(uz_read_adc_p200), {2, 25}, 0, 140},
      {"-15 V", [](SimBoardState& s, sysInfo*) { s.adc_n15 = 30; }, Read(uz_read_adc_n15), {2, 23}, 0, 30},
      {"io read", [](SimBoardState& s, sysInfo*) { s.io[1] = 0x5A; },
       Read([](sysInfo* si, int32_t* v) { return uz_read_io(si, 4097, v); }), {4, 29, 0x10, 0x01}, 0, 0x5A},
      {"io write", nullptr, [](sysInfo* si, int64_t*) { return uz_write_io(si, 6143, 7); }, {5, 30, 0x17, 0xFF, 7}, 0, -7,
       [](const SimBoardState& s) { return s.io[2047] == 7; }},
      {"io 4095 refused", nullptr, Read([](sysInfo* si, int32_t* v) { return uz_read_io(si, 4095, v); }), {}, ERR_PARAM_OUT_OF_RANGE, -7},
      {"io 6144 refused", nullptr, [](sysInfo* si, int64_t*) { return uz_write_io(si, 6144, 1); }, {}, ERR_PARAM_OUT_OF_RANGE, -7},
      {"io read 4096, the first address", [](SimBoardState& s, sysInfo*) { s.io[0] = 0x33; },
       Read([](sysInfo* si, int32_t* v) { return uz_read_io(si, 4096, v); }), {4, 29, 0x10, 0x00}, 0, 0x33},
      {"io read 6143, the last address", [](SimBoardState& s, sysInfo*) { s.io[2047] = 0x44; },
       Read([](sysInfo* si, int32_t* v) { return uz_read_io(si, 6143, v); }), {4, 29, 0x17, 0xFF}, 0, 0x44},
      {"io read 6144 refused", nullptr, Read([](sysInfo* si, int32_t* v) { return uz_read_io(si, 6144, v); }), {}, ERR_PARAM_OUT_OF_RANGE, -7},
      {"io write 4096", nullptr, [](sysInfo* si, int64_t*) { return uz_write_io(si, 4096, 9); }, {5, 30, 0x10, 0x00, 9}, 0, -7,
       [](const SimBoardState& s) { return s.io[0] == 9; }},
      {"io write 4095 refused", nullptr, [](sysInfo* si, int64_t*) { return uz_write_io(si, 4095, 1); }, {}, ERR_PARAM_OUT_OF_RANGE, -7},
      {"camera resolution", nullptr, [](sysInfo* si, int64_t*) { return uz_write_camera_res(si, 2); }, {3, 44, 2}, 0, -7,
       [](const SimBoardState& s) { return s.camera_res == 2; }},
      {"camera resolution refused for the custom camera", [](SimBoardState&, sysInfo* si) { si->cameraType = 12; },
       [](sysInfo* si, int64_t*) { return uz_write_camera_res(si, 2); }, {}, ERR_INVALID_PARAM, -7},
      {"custom camera refused for another camera", [](SimBoardState&, sysInfo* si) { si->cameraType = 11; },
       [](sysInfo* si, int64_t*) { return uz_write_custom_camera(si); }, {}, ERR_INVALID_PARAM, -7},
      {"pzt", nullptr, [](sysInfo* si, int64_t*) { return uz_write_pzt(si, 1, 0x200, 0xFFFF); }, {8, 3, 0, 1, 2, 0, 0xFF, 0xFF}, 0, -7,
       [](const SimBoardState& s) { return s.pzt[2] == 0xFFFF; }},
      {"custom camera", [](SimBoardState&, sysInfo* si) {
         // This board takes eight of the ten values, from index 2 on; the two leading 9s must not
         // appear in the frame. The RQI board takes the first two instead. The camera type has to
         // be 12, or the call is refused with nothing sent.
         si->cameraType = 12;
         const uint8_t v[10] = {9, 9, 1, 0, 3, 1, 0, 1, 1, 1};
         memcpy(si->cameraCustom, v, 10);
       },
       [](sysInfo* si, int64_t*) { return uz_write_custom_camera(si); }, {10, 54, 1, 0, 3, 1, 0, 1, 1, 1}, 0, -7},
      {"ramp load", nullptr, [h](sysInfo* si, int64_t*) { return uz_ramp_load(si, 2, &h); },
       {15, 32, 2, 7, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, -7,
       [](const SimBoardState& s) { return s.slots[2].loaded && s.slots[2].n_points == 0x0102 && s.slots[2].update_rate == 0x090A; }},
      {"ramp data: own checksums", nullptr,
       Read([](sysInfo* si, int32_t* v) {
         // Two blocks go out in one piece: the header with its checksum 34 + 0 + 2 = 36, then the
         // points high byte first with their own checksum 1 + 2 + 3 + 4 = 10 and no length byte.
         // The frame is therefore given raw, as with_sum would add one more byte.
         const uint16_t p[2] = {0x0102, 0x0304};
         return uz_ramp_data(si, 2, p, v);
       }),
       {4, 34, 0, 2, 36, 1, 2, 3, 4, 10}, 0, 0, nullptr, true},
      {"update rate, invalid index", [](SimBoardState& s, sysInfo*) { s.update_rate_status = 23; },
       [](sysInfo* si, int64_t*) { return uz_ramp_update_rate(si, 1, 500); }, {5, 53, 1, 1, 0xF4}, ERR_INVALID_RAMP_INDEX, -7},
      {"update rate: the other board's invalid index is no fault here", [](SimBoardState& s, sysInfo*) { s.update_rate_status = 19; },
       [](sysInfo* si, int64_t*) { return uz_ramp_update_rate(si, 1, 500); }, {5, 53, 1, 1, 0xF4}, 0, -7,
       [](const SimBoardState& s) { return s.slots[1].update_rate == 500; }},
      {"ramp abort", nullptr, [](sysInfo* si, int64_t*) { return uz_ramp_abort(si); }, {2, 36}, 0, -7},
      {"adc channel 1, shift 2", [](SimBoardState& s, sysInfo*) {
         // At shift 2 the result is four times the raw value, 0x100 to 0x400. At shift 4, as the
         // leakage and ramp measurement tests use it, the raw value comes back unchanged, so the
         // number is not a plain left shift by that many bits.
         s.adc_value[1] = 0x100;
         s.adc_shift = 2;
       },
       Read([](sysInfo* si, int32_t* v) { return uz_pifoc_adcRead(si, 1, v); }), {3, 48, 1}, 0, 0x400},
      {"adc channel 0 passes the out-of-range code", [](SimBoardState& s, sysInfo*) { s.adc_value[0] = 0x7FFFFF; },
       Read([](sysInfo* si, int32_t* v) { return uz_pifoc_adcRead(si, 0, v); }), {3, 48, 0}, 0, 0x7FFFFF},
      {"adc channel 1 refuses it", [](SimBoardState& s, sysInfo*) { s.adc_value[1] = 0x7FFFFF; },
       Read([](sysInfo* si, int32_t* v) { return uz_pifoc_adcRead(si, 1, v); }), {3, 48, 1}, ERR_PIFOC_COMP, -7},
      {"adc set channel 3 refused", nullptr, [](sysInfo* si, int64_t*) { return uz_pifoc_adcSet(si, 3, 0, 1, 625); }, {},
       ERR_PARAM_OUT_OF_RANGE, -7},
      {"adc set", nullptr, [](sysInfo* si, int64_t*) { return uz_pifoc_adcSet(si, 5, 3, 1, 625); }, {7, 47, 5, 3, 1, 2, 0x71}, 0, -7},
      {"adc set range 4 refused", nullptr, [](sysInfo* si, int64_t*) { return uz_pifoc_adcSet(si, 1, 4, 1, 625); }, {},
       ERR_PARAM_OUT_OF_RANGE, -7},
      {"adc set enable 2 refused", nullptr, [](sysInfo* si, int64_t*) { return uz_pifoc_adcSet(si, 1, 0, 2, 625); }, {},
       ERR_PARAM_OUT_OF_RANGE, -7},
      {"adc set channel 4 refused", nullptr, [](sysInfo* si, int64_t*) { return uz_pifoc_adcSet(si, 4, 0, 1, 625); }, {},
       ERR_PARAM_OUT_OF_RANGE, -7},
      {"adc set channel 7", nullptr, [](sysInfo* si, int64_t*) { return uz_pifoc_adcSet(si, 7, 0, 0, 625); },
       {7, 47, 7, 0, 0, 2, 0x71}, 0, -7},
      {"adc read channel 2 refused", nullptr, Read([](sysInfo* si, int32_t* v) { return uz_pifoc_adcRead(si, 2, v); }), {},
       ERR_PARAM_OUT_OF_RANGE, -7},
      {"adc channel 1 refuses 0x80000000", [](SimBoardState& s, sysInfo*) { s.adc_value[1] = int32_t(0x80000000u); },
       Read([](sysInfo* si, int32_t* v) { return uz_pifoc_adcRead(si, 1, v); }), {3, 48, 1}, ERR_PIFOC_COMP, -7},
      {"adc channel 1 refuses 0xFF800000", [](SimBoardState& s, sysInfo*) { s.adc_value[1] = int32_t(0xFF800000u); },
       Read([](sysInfo* si, int32_t* v) { return uz_pifoc_adcRead(si, 1, v); }), {3, 48, 1}, ERR_PIFOC_COMP, -7},
      {"pifoc level by system type", nullptr, [](sysInfo* si, int64_t*) { return uz_pifoc_level(si, 300); }, {4, 42, 1, 0x2C}, 0, -7},
      // slot, gain, interlace, the record's grab skip, then the filter and the bucket count in 16 bits.
      {"ramp compensation load", [](SimBoardState&, sysInfo* si) { si->grab_skip = 3; },
       [](sysInfo* si, int64_t*) {
         const uzCompValues c{2, 1, 1000, 13};
         return uz_ramp_comp_load(si, 4, &c);
       },
       {10, 49, 4, 2, 1, 3, 0x03, 0xE8, 0x00, 0x0D}, 0, -7},
      {"ramp compensation done", nullptr, [](sysInfo* si, int64_t*) { return uz_pc_ramp_done(si); }, {2, 50}, 0, -7},
  };
  // System type 7 matters as well as board 1: the pifoc rows send their commands by system type,
  // and on system 4, for one, the level call would send nothing.
  RunRows(1, 7, rows);
}

// The same calls on three other boards, each with its own command codes, ranges and gaps. A
// missing command answers in one of two ways that callers can tell apart: ERR_WRONG_INSTR_BOARD,
// as for the pzt on the FTP board, or success with nothing sent, as for its llc stable. Each row
// fixes which one applies.
TEST(BoardRegisters, RqiAndHlfBoards) {
  // On this board the level is a single byte from 0 to 159, sent as it is and not reversed, and
  // the llc mode value loses its high byte: 0x1234 goes out as 0x34.
  std::vector<Row> rqi = {
      {"llc 159", nullptr, [](sysInfo* si, int64_t*) { return uz_write_llc(si, 159); }, {3, 3, 159}, 0, -7},
      {"llc 160 refused", nullptr, [](sysInfo* si, int64_t*) { return uz_write_llc(si, 160); }, {}, ERR_PARAM_OUT_OF_RANGE, -7},
      {"llc mode: low byte", nullptr, [](sysInfo* si, int64_t*) { return uz_write_llcMode(si, 1, 0x1234); }, {4, 5, 1, 0x34}, 0, -7},
      {"align/view mode", [](SimBoardState& s, sysInfo*) { s.av_mode = 1; }, Read(uz_av_mode), {2, 39}, 0, 1},
      {"align/view mode 2 refused", nullptr, [](sysInfo* si, int64_t*) { return uz_set_av_mode(si, 2, 0); }, {}, ERR_INVALID_PARAM, -7},
      {"align/view needs version 13", [](SimBoardState&, sysInfo* si) { si->boardVersion = 12; },
       [](sysInfo* si, int64_t*) { return uz_set_av_mode(si, 1, 0); }, {}, ERR_NOT_IMPLEMENTED, -7},
      {"ring/spot without the changer", [](SimBoardState&, sysInfo* si) { si->ringSpot = 0; },
       [](sysInfo* si, int64_t*) { return uz_set_rs_mode(si, 1, 1); }, {}, 0, -7},
      {"ring/spot change", nullptr, [](sysInfo* si, int64_t*) { return uz_set_rs_mode(si, 1, 0); }, {3, 58, 1}, 0, -7,
       [](const SimBoardState& s) { return s.rs_mode == 1; }},
      {"pelta position", [](SimBoardState& s, sysInfo*) {
         // A negative position shows that the sign survives the trip. The 9 is looked for in the
         // last output of the read.
         s.pelta_pos = -2;
         s.pelta_status[1] = 9;
       },
       Read([](sysInfo* si, int32_t* v) {
         // A row compares one output, so the last status is folded into it: if b is not 9, the
         // position turns into 0 and the expected -2 fails.
         int32_t a = 0, b = 0;
         int e = uz_read_pelta_pos(si, v, &a, &b);
         if (b != 9) *v = 0;
         return e;
       }),
       {2, 33}, 0, -2},
      {"pelta init fault", [](SimBoardState& s, sysInfo*) { s.pelta_init_reply = 1; }, [](sysInfo* si, int64_t*) { return uz_pelta_init(si); },
       {2, 32}, ERR_PELTA_INIT, -7},
      {"pzt3 ramp", nullptr, [](sysInfo* si, int64_t*) { return uz_pzt3_ramp(si, 1, 2, 3); }, {8, 44, 0, 1, 0, 2, 0, 3}, 0, -7},
      {"diffuser disc on system 18: nothing", nullptr, Read(uz_read_dd_voltchk), {}, 0, -7},
      {"custom camera: two values", [](SimBoardState&, sysInfo* si) {
         // Two values are sent here, from index 0 on, where the VKTR board sends the eight from
         // index 2.
         si->cameraType = 12;
         si->cameraCustom[0] = 1;
         si->cameraCustom[1] = 5;
       },
       [](sysInfo* si, int64_t*) { return uz_write_custom_camera(si); }, {4, 56, 1, 5}, 0, -7},
      {"ramp slots: four, the rest 255", [](SimBoardState& s, sysInfo*) {
         // One finished slot among the board's four. The others must come back as 255, the same
         // mark that fills the entries beyond the board's slots.
         s.slots[1].complete = true;
         s.slots[1].ramp_id = 33;
       },
       [](sysInfo* si, int64_t* got) {
         uint8_t t[12];
         int e = uz_ramp_request(si, t);
         *got = 0;
         // Packs the twelve entries into one number, entry 0 in the highest bit, with a 1 for each
         // 255. Entry 1 alone holds an id, so the expected pattern is 1, 0 and then ten 1s.
         for (int i = 0; i < 12; ++i) *got = *got * 2 + (t[i] == 255);
         // Gives the expected 0 when the request succeeded and slot 1 also returned its id 33; the
         // bit pattern alone would accept any id other than 255.
         return e || t[1] != 33;
       },
       {2, 27}, 0, 0b101111111111},
      {"ramp abort: none on this board", nullptr, [](sysInfo* si, int64_t*) { return uz_ramp_abort(si); }, {}, 0, -7},
      {"pzt check", [](SimBoardState& s, sysInfo*) { s.pzt_chk = 1; }, Read(uz_read_pzt_check), {2, 24}, 0, 1},
      {"camera resolution: RQI code", nullptr, [](sysInfo* si, int64_t*) { return uz_write_camera_res(si, 1); }, {3, 54, 1}, 0, -7},
  };
  // System 18 is what makes the diffuser disc row send nothing; on system 4 the same board is
  // asked with code 51, as the edge test shows.
  RunRows(3, 18, rqi);
  // The level is one unreversed byte here too, but over the full 0 to 255, and the pzt call sends
  // the first of its three values and drops the other two.
  std::vector<Row> hlf = {
      {"align/view mode: HLF code", nullptr, Read(uz_av_mode), {2, 33}, 0, 0},
      {"ring/spot moving: 0, nothing sent", nullptr, Read(uz_rs_moving), {}, 0, 0},
      {"pzt: first value only", nullptr, [](sysInfo* si, int64_t*) { return uz_write_pzt(si, 0x1234, 5, 6); }, {4, 1, 0x12, 0x34}, 0, -7},
      {"shutter output", nullptr, [](sysInfo* si, int64_t*) { return uz_hlf_shutter_output(si, 1); }, {3, 42, 1}, 0, -7,
       [](const SimBoardState& s) { return s.shutter_output == 1; }},
      {"llc 255", nullptr, [](sysInfo* si, int64_t*) { return uz_write_llc(si, 255); }, {3, 3, 255}, 0, -7},
      {"llc stable", [](SimBoardState& s, sysInfo*) { s.llc_stable = 0; }, Read(uz_llc_stable), {2, 28}, 0, 0},
      {"pzt power: none", nullptr, [](sysInfo* si, int64_t*) { return uz_write_pzt_power(si, 1); }, {}, ERR_WRONG_INSTR_BOARD, -7},
      {"custom camera: none", nullptr, [](sysInfo* si, int64_t*) { return uz_write_custom_camera(si); }, {}, ERR_WRONG_INSTR_BOARD, -7},
      {"llc 256 refused", nullptr, [](sysInfo* si, int64_t*) { return uz_write_llc(si, 256); }, {}, ERR_PARAM_OUT_OF_RANGE, -7},
      {"camera resolution: none", nullptr, [](sysInfo* si, int64_t*) { return uz_write_camera_res(si, 1); }, {}, ERR_WRONG_INSTR_BOARD, -7},
      {"llc mode: none", nullptr, [](sysInfo* si, int64_t*) { return uz_write_llcMode(si, 1, 2); }, {}, ERR_WRONG_INSTR_BOARD, -7},
      {"pzt check: none", nullptr, Read(uz_read_pzt_check), {}, ERR_WRONG_INSTR_BOARD, -7},
      {"update rate: none", nullptr, [](sysInfo* si, int64_t*) { return uz_ramp_update_rate(si, 1, 500); }, {}, ERR_WRONG_INSTR_BOARD, -7},
  };
  RunRows(6, 15, hlf);
  // The level is reversed again, now from 3685: raw 0 reads as 3685 and level 3685 sends 0. The
  // status for an invalid ramp index is 19 on this board and 23 on the VKTR, so each is tried on
  // both: a reader with a single shared number would fail one of the rows.
  std::vector<Row> ftp = {
      {"llc read 0 gives 3685", nullptr, Read(uz_read_llc), {2, 4}, 0, 3685},
      {"llc 3685 sends 0", nullptr, [](sysInfo* si, int64_t*) { return uz_write_llc(si, 3685); }, {4, 3, 0, 0}, 0, -7},
      {"pifoc level on the gauge", nullptr, [](sysInfo* si, int64_t*) { return uz_pifoc_level(si, 2); }, {4, 37, 0, 2}, 0, -7},
      {"pzt: none", nullptr, [](sysInfo* si, int64_t*) { return uz_write_pzt(si, 1, 2, 3); }, {}, ERR_WRONG_INSTR_BOARD, -7},
      {"llc stable: none, nothing sent", nullptr, Read(uz_llc_stable), {}, 0, -7},
      {"ramp abort", nullptr, [](sysInfo* si, int64_t*) { return uz_ramp_abort(si); }, {2, 32}, 0, -7},
      {"+200 V: none", nullptr, Read(uz_read_adc_p200), {}, ERR_WRONG_INSTR_BOARD, -7},
      {"llc 3686 refused", nullptr, [](sysInfo* si, int64_t*) { return uz_write_llc(si, 3686); }, {}, ERR_PARAM_OUT_OF_RANGE, -7},
      {"update rate, invalid index: FTP status", [](SimBoardState& s, sysInfo*) { s.update_rate_status = 19; },
       [](sysInfo* si, int64_t*) { return uz_ramp_update_rate(si, 1, 500); }, {5, 40, 1, 1, 0xF4}, ERR_INVALID_RAMP_INDEX, -7},
      {"update rate: the VKTR's invalid index is no fault here", [](SimBoardState& s, sysInfo*) { s.update_rate_status = 23; },
       [](sysInfo* si, int64_t*) { return uz_ramp_update_rate(si, 1, 500); }, {5, 40, 1, 1, 0xF4}, 0, -7},
      {"camera resolution: none", nullptr, [](sysInfo* si, int64_t*) { return uz_write_camera_res(si, 1); }, {}, ERR_WRONG_INSTR_BOARD, -7},
      {"pzt power: none", nullptr, [](sysInfo* si, int64_t*) { return uz_write_pzt_power(si, 1); }, {}, ERR_WRONG_INSTR_BOARD, -7},
      {"pifoc adc: VKTR only", nullptr, Read([](sysInfo* si, int32_t* v) { return uz_pifoc_adcRead(si, 1, v); }), {},
       ERR_WRONG_INSTR_BOARD, -7},
  };
  RunRows(7, 16, ftp);
}

// The RQI and HLF registers at the edges of their tests: software version 12 against 13, modes
// just outside 0 and 1, the ring/spot flag, system 18's diffuser disc; and on every board that
// lacks a command, nothing sent, success and the output left alone.
TEST(BoardRegisters, RqiAndHlfVersionModeAndBoardEdges) {
  // The fixture opens with version 14 and the changer present, so a row without a setup is already
  // past both tests. Versions 12 and 13 are set explicitly because the limit lies between them.
  auto version = [](int v) { return [v](SimBoardState&, sysInfo* si) { si->boardVersion = uint8_t(v); }; };
  auto no_changer = [](SimBoardState&, sysInfo* si) { si->ringSpot = 0; };
  // The last argument 0 returns once the command is acknowledged. With 1 the call goes on to poll
  // the moving register, and those extra frames would break the one frame a row allows.
  auto set_av = [](int mode) { return [mode](sysInfo* si, int64_t*) { return uz_set_av_mode(si, mode, 0); }; };
  auto set_rs = [](int mode) { return [mode](sysInfo* si, int64_t*) { return uz_set_rs_mode(si, mode, 0); }; };
  // The neighbouring calls differ in what they leave behind when they refuse or skip. At version
  // 12 ring/spot moving writes 0 before it fails, while align/view moving leaves -7; without the
  // changer, moving gives 0 but the mode call writes nothing.
  RunRows(3, 4, {
      {"align/view 0 at version 13", version(13), set_av(0), {3, 59, 0}, 0, -7},
      {"align/view -1 refused", nullptr, set_av(-1), {}, ERR_INVALID_PARAM, -7},
      {"align/view moving at version 13", version(13), Read(uz_av_moving), {2, 61}, 0, 0},
      {"align/view moving at version 12", version(12), Read(uz_av_moving), {}, ERR_NOT_IMPLEMENTED, -7},
      {"ring/spot 1 at version 13", version(13), set_rs(1), {3, 58, 1}, 0, -7},
      {"ring/spot at version 12", version(12), set_rs(1), {}, ERR_NOT_IMPLEMENTED, -7},
      {"ring/spot 2 refused", nullptr, set_rs(2), {}, ERR_INVALID_PARAM, -7},
      {"ring/spot -1 refused", nullptr, set_rs(-1), {}, ERR_INVALID_PARAM, -7},
      {"ring/spot moving", version(13), Read(uz_rs_moving), {2, 62}, 0, 0},
      {"ring/spot moving at version 12: 0 first", version(12), Read(uz_rs_moving), {}, ERR_NOT_IMPLEMENTED, 0},
      {"ring/spot moving without the changer", no_changer, Read(uz_rs_moving), {}, 0, 0},
      {"ring/spot mode", [](SimBoardState& s, sysInfo*) { s.rs_mode = 1; }, Read(uz_rs_mode), {2, 60}, 0, 1},
      {"ring/spot mode without the changer", no_changer, Read(uz_rs_mode), {}, 0, -7},
      {"diffuser disc on system 4", [](SimBoardState& s, sysInfo*) { s.dd_voltchk = 5; }, Read(uz_read_dd_voltchk), {2, 51}, 0, 5},
      {"shutter state: HLF only", nullptr, [](sysInfo* si, int64_t*) { return uz_hlf_shutter_state(si, 1); }, {}, 0, -7},
      {"shutter output: HLF only", nullptr, [](sysInfo* si, int64_t*) { return uz_hlf_shutter_output(si, 1); }, {}, 0, -7},
  });
  // Label and call are enough here, since on the boards below each of these must send nothing,
  // succeed and leave -7. The pelta position gets the same variable for all three outputs, so a
  // write to any of them is noticed.
  const std::vector<std::pair<const char*, std::function<int(sysInfo*, int64_t*)>>> rqi_only = {
      {"set align/view", set_av(1)},
      {"align/view moving", Read(uz_av_moving)},
      {"ring/spot mode", Read(uz_rs_mode)},
      {"set ring/spot", set_rs(1)},
      {"pelta init", [](sysInfo* si, int64_t*) { return uz_pelta_init(si); }},
      {"pelta position", Read([](sysInfo* si, int32_t* v) { return uz_read_pelta_pos(si, v, v, v); })},
      {"pelta", Read(uz_read_pelta)},
      {"pzt3", Read(uz_read_pzt3)},
      {"pzt3 reset", [](sysInfo* si, int64_t*) { return uz_pzt3_reset(si); }},
      {"pzt3 power check", Read(uz_read_pzt3_pwrchk)},
      {"pzt3 status", Read(uz_read_pzt3_status)},
      {"pzt3 ramp", [](sysInfo* si, int64_t*) { return uz_pzt3_ramp(si, 1, 2, 3); }},
      {"diffuser disc", Read(uz_read_dd_voltchk)},
  };
  // Kept apart from the list above because the HLF board does answer these, so they can be
  // expected to do nothing on the VKTR and FTP boards but not on board 6.
  const std::vector<std::pair<const char*, std::function<int(sysInfo*, int64_t*)>>> rqi_and_hlf = {
      {"align/view mode", Read(uz_av_mode)},
      {"wand", [](sysInfo* si, int64_t*) { return uz_write_wand(si, 3); }},
      {"wand motion", Read(uz_read_wand_motion)},
      {"focus lock", [](sysInfo* si, int64_t*) { return uz_set_focus_lock(si, 1); }},
      {"video print", [](sysInfo* si, int64_t*) { return uz_video_print(si); }},
      {"shutter output", [](sysInfo* si, int64_t*) { return uz_hlf_shutter_output(si, 1); }},
      {"shutter state", [](sysInfo* si, int64_t*) { return uz_hlf_shutter_state(si, 1); }},
  };
  // Each board is paired with a system type it is tested with elsewhere. The board number goes
  // into the trace, because the row labels repeat from one board to the next.
  for (auto [board, system] : {std::pair{1, 7}, std::pair{7, 16}, std::pair{6, 15}}) {
    SCOPED_TRACE("board " + std::to_string(board));
    std::vector<Row> rows;
    for (const auto& [what, call] : rqi_only) rows.push_back({what, nullptr, call, {}, 0, -7});
    // Board 6 is left out of the second list; the rows after the loop check the frames it sends
    // for most of those commands.
    if (board != 6)
      for (const auto& [what, call] : rqi_and_hlf) rows.push_back({what, nullptr, call, {}, 0, -7});
    RunRows(board, system, rows);
  }
  RunRows(6, 15, {
      {"wand", nullptr, [](sysInfo* si, int64_t*) { return uz_write_wand(si, 3); }, {3, 27, 3}, 0, -7},
      {"wand motion", nullptr, Read(uz_read_wand_motion), {2, 32}, 0, 0},
      {"focus lock", nullptr, [](sysInfo* si, int64_t*) { return uz_set_focus_lock(si, 1); }, {3, 31, 1}, 0, -7},
      {"video print", nullptr, [](sysInfo* si, int64_t*) { return uz_video_print(si); }, {2, 30}, 0, -7},
      {"shutter state", nullptr, [](sysInfo* si, int64_t*) { return uz_hlf_shutter_state(si, 1); }, {3, 2, 1}, 0, -7},
  });
}

// The PIFOC commands follow the system type: the VKTR code on the PIFOC profilers, the FTP code
// (level only) on the gauge, nothing on any other system, whatever the board.
TEST(BoardRegisters, PifocCommandsBySystemType) {
  // Expected command codes for one system type; -1 turns into an empty frame, with success and an
  // untouched output. System 16 has a level code but no reset.
  struct Case {
    int system;
    int levelCode;  // -1: nothing sent
    int resetCode;
  } cases[] = {
      {4, -1, -1}, {5, 42, 43},  {6, -1, -1},  {7, 42, 43},  {10, -1, -1}, {11, 42, 43}, {12, -1, -1},
      {13, 42, 43}, {14, -1, -1}, {15, -1, -1}, {16, 37, -1}, {17, -1, -1}, {19, -1, -1}, {20, 42, 43},
      {21, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    const int board = c.system == 16 ? 7 : 1;
    // The level 300 is 0x012C and so goes out as 1, 0x2C under either code. The rows hold a
    // reference to c, which is fine because RunRows finishes with them inside the same turn of the
    // loop.
    RunRows(board, c.system,
            {{"pifoc level", nullptr, [](sysInfo* si, int64_t*) { return uz_pifoc_level(si, 300); },
              c.levelCode < 0 ? Bytes{} : Bytes{4, uint8_t(c.levelCode), 1, 0x2C}, 0, -7},
             {"pifoc reset", nullptr, [](sysInfo* si, int64_t*) { return uz_pifoc_reset(si, 0x0102, 3); },
              c.resetCode < 0 ? Bytes{} : Bytes{5, uint8_t(c.resetCode), 1, 2, 3}, 0, -7,
              [&c](const SimBoardState& s) {
                // With no reset code there is nothing to compare and the row passes; otherwise the
                // board must have split the data into the word 0x0102 and the byte 3.
                return c.resetCode < 0 || (s.pifoc_reset_value == 0x0102 && s.pifoc_reset_byte == 3);
              }}});
  }
}

// Each block has its own braces so that one link closes before the next opens: every Link uses the
// first record and swaps the global sleep and time functions, which its destructor puts back. Time
// advances by simulated sleeps, so minutes of waiting cost next to nothing.
TEST(BoardRegisters, WaitsAndMeasurementsOnTheVirtualClock) {
  {
    // The changer keeps moving: the 501st read ends the wait after about 125 s.
    Link link(3, 4);
    // The number of moving reads the board answers with "still moving" before it comes to rest;
    // 100000 is far beyond the 501 reads after which the wait gives up.
    link.board().state.av_moving_reads = 100000;
    EXPECT_EQ(uz_set_av_mode(link.si(), 1, 1), ERR_AV_TIMEOUT);
    // One set command and 501 reads. The time below is 501 pauses of 250 ms, 125.25 s, with
    // nothing added for the frames themselves.
    EXPECT_EQ(link.board().received.size(), 502u);
    EXPECT_NEAR(link.clock().now(), 501 * 0.25, 1e-9);
  }
  {
    // Moving for 500 reads, still at rest on the 501st: that read ends the wait all the same;
    // at rest on the 500th is in time.
    for (auto [moving, result] : {std::pair{500, int(ERR_AV_TIMEOUT)}, std::pair{499, 0}}) {
      Link link(3, 4);
      link.board().state.av_moving_reads = moving;
      EXPECT_EQ(uz_set_av_mode(link.si(), 1, 1), result) << moving;
      // The set command, one read for each moving answer and the read that finds the changer at
      // rest: 502 frames for 500 and 501 for 499. Both cases see it at rest in the end, so it is
      // the count of reads that decides the result.
      EXPECT_EQ(link.board().received.size(), 1u + unsigned(moving) + 1u) << moving;
    }
    Link link(3, 4);
    link.board().state.rs_moving_reads = 100000;
    EXPECT_EQ(uz_set_rs_mode(link.si(), 1, 1), ERR_RS_TIMEOUT);
    EXPECT_EQ(link.board().received.size(), 502u);
  }
  {
    Link link(3, 4);
    link.board().state.av_moving_reads = 3;
    // Three moving answers and a fourth read at rest end the wait early, which gives five frames
    // with the set command.
    EXPECT_EQ(uz_set_av_mode(link.si(), 1, 1), 0);
    EXPECT_EQ(link.board().state.av_mode, 1);
    EXPECT_EQ(link.board().received.size(), 1u + 4u);
  }
  {
    // Leakage: 360 ms after the first set-up without compensation values, the mean of ten reads.
    Link link(1, 7);
    // A negative value at shift 4, which leaves it unscaled. Ten equal reads have the mean -13, so
    // a lost sign or a wrong divisor shows.
    link.board().state.adc_value[1] = -13;
    link.board().state.adc_shift = 4;
    int32_t v = 0;
    EXPECT_EQ(uz_pifoc_leakage(link.si(), nullptr, &v), 0);
    EXPECT_EQ(v, -13);
    EXPECT_NEAR(link.clock().now(), 0.360, 1e-9);
    // Two channel set-ups with one frame between them, then the ten reads. Opening the link sends
    // the board nothing, which is why the indices below can start at 0.
    EXPECT_EQ(link.board().received.size(), 1u + 1u + 1u + 10u);
    // Channel 1 enabled at range 2 and filter 625, then channel 0 with the same range and filter.
    EXPECT_EQ(link.board().received[0], with_sum({7, 47, 1, 2, 1, 0x02, 0x71}));
    EXPECT_EQ(link.board().received[2], with_sum({7, 47, 0, 2, 1, 0x02, 0x71}));
    // Now with compensation values: gain 1 and filter 1000 replace the range 2 and filter 625 used
    // when the pointer is null. The frame carries 1000 as 0x03, 0xE8.
    uzCompValues c{1, 0, 1000, 5};
    // Clock and frame count carry on from the first measurement, so the second one is judged by
    // differences.
    double t0 = link.clock().now();
    const size_t sent = link.board().received.size();
    EXPECT_EQ(uz_pifoc_leakage(link.si(), &c, &v), 0);
    // The settling time follows the filter: 360 ms at 625 becomes 360 * 1000 / 625 = 576 ms at
    // 1000.
    EXPECT_NEAR(link.clock().now() - t0, 0.576, 1e-9);
    EXPECT_EQ(link.board().received[sent], with_sum({7, 47, 1, 1, 1, 0x03, 0xE8})) << "the ramp's gain and filter";
  }
  {
    // The ramp measurement: the first bad value in the order min, max, first, mid, last.
    Link link(1, 7);
    SimBoardState& s = link.board().state;
    const int32_t good[5] = {-100, 200, 3, 4, 5};
    memcpy(s.pc_values, good, sizeof good);
    s.pc_shift = 4;
    s.pc_words[0] = 0x1234;
    s.pc_words[1] = 0x5678;
    int32_t v[5], w[2];
    ASSERT_EQ(uz_pifoc_comp(link.si(), v, w), 0);
    EXPECT_EQ(std::vector<int32_t>(v, v + 5), std::vector<int32_t>(good, good + 5));
    EXPECT_EQ(w[0], 0x1234);
    EXPECT_EQ(w[1], 0x5678);
    // The same raw values at shift 2 come back four times as large, -100 as -400; at shift 4 above
    // they were unchanged.
    s.pc_shift = 2;
    ASSERT_EQ(uz_pifoc_comp(link.si(), v, w), 0);
    EXPECT_EQ(v[0], -400);
    // Two bad values at once: the mid one comes before the last in the checking order, so it alone
    // is logged. The log shows the raw code even though shift 2 would scale a good value.
    s.pc_values[3] = 0x7FFFFF;
    s.pc_values[4] = int32_t(0xFF800000);
    CapturePrintf log;
    EXPECT_EQ(uz_pifoc_comp(link.si(), v, w), ERR_PIFOC_COMP);
    EXPECT_EQ(log.text(), "### uz_pifoc_comp: bad mid value 0x007fffff\n");
    // With the mid value good again, the check reaches the last one and names that instead.
    s.pc_values[3] = 4;
    log.clear();
    EXPECT_EQ(uz_pifoc_comp(link.si(), v, w), ERR_PIFOC_COMP);
    EXPECT_EQ(log.text(), "### uz_pifoc_comp: bad last value 0xff800000\n");
    s.adc_value[1] = 0x7FFFFF;
    log.clear();
    int32_t adc = 0;
    EXPECT_EQ(uz_pifoc_adcRead(link.si(), 1, &adc), ERR_PIFOC_COMP);
    EXPECT_EQ(log.text(), "### uz_pifoc_adcRead: invalid ADC value = 0x007fffff\n");
  }
}

// Board fault codes through the lookup, as the callers hand them on.
TEST(BoardLink, FaultCodesAndCommandNames) {
  struct F {
    int code, board, err;
    const char* line;
  };
  // The same code means different things on different boards: 2 is the PZT stack on the VKTR, the
  // PZT ground on the RQI, over voltage on the FTP and under voltage on the HLF. Code 0 is no
  // fault and prints nothing. Board 5 has no table, so even code 1 is unrecognised there.
  const F faults[] = {{0, 1, 0, ""},
                      {24, 1, ERR_UNKNOWN, "Error: Unrecognized instrument board error 24\n"},
                      {2, 1, ERR_PZT_STACK_FAULT, "Error: PZT stack fault\n"},
                      {2, 3, ERR_PZT_GROUND_FAULT, "Error: PZT ground fault\n"},
                      {2, 7, ERR_INST_POWER, "Error: Over voltage +12 volt power supply\n"},
                      {2, 6, ERR_INST_POWER, "Error: Under voltage +12 volt power supply\n"},
                      {20, 7, ERR_INVALID_PARAM, "Error:  Invalid motor position\n"},
                      {12, 6, ERR_HW_FAIL, "Error: LCA no done\n"},
                      {13, 6, ERR_UNKNOWN, "Error: Unrecognized instrument board error 13\n"},
                      {1, 5, ERR_UNKNOWN, "Error: Unrecognized instrument board error 1\n"},
                      // each table's first and last entries, and the code after the last
                      {1, 1, ERR_TURRET_TIMEOUT, "Error: Motor movement has timed out\n"},
                      {23, 1, ERR_INVALID_PARAM, "Error: Invalid ramp index\n"},
                      {1, 3, ERR_PZT_STACK_FAULT, "Error: PZT stack fault\n"},
                      {20, 3, ERR_HW_FAIL, "Error: Attenuator in out position\n"},
                      {21, 3, ERR_UNKNOWN, "Error: Unrecognized instrument board error 21\n"},
                      {1, 7, ERR_TURRET_TIMEOUT, "Error: Motor movement has timed out\n"},
                      {21, 7, ERR_UNKNOWN, "Error: Unrecognized instrument board error 21\n"},
                      {1, 6, ERR_INST_POWER, "Error: Over voltage +12 volt power supply\n"}};
  for (const F& f : faults) {
    SCOPED_TRACE(f.line);
    CapturePrintf log;
    // The last argument turns the printed line on or off and must not change the returned error,
    // so each fault is looked up both ways.
    EXPECT_EQ(uz_report_board_error(uint8_t(f.code), f.board, 1), f.err);
    EXPECT_EQ(log.text(), f.line);
    CapturePrintf quiet;
    EXPECT_EQ(uz_report_board_error(uint8_t(f.code), f.board, 0), f.err);
    EXPECT_EQ(quiet.text(), "");
  }
  struct N {
    int board, code;
    const char* name;
  };
  const N names[] = {{6, 42, "HLF_SHUTTER_OUTPUT_CMD"}, {6, 0, "HLF_PZT_SET_CMD"},     {3, 200, "UZ2_INVALID_CMD"},
                     {3, 26, "UZ2_RAMP_START_CMD"},     {1, 58, "UZ1_TURRETPOS_REPORT_CMD"}, {1, 59, "UZ1_INVALID_CMD"},
                     {7, 41, "FTP_CUSTOM_CAMERA_CMD"},  {7, 5, "FTP_READ_QDX_LOCKEDP_CMD"}};
  for (const N& n : names) {
    // No link is opened: the lookup needs a record whose port handle matches the number it is
    // given, and takes the board type from that record. 77 is just a number put there to be found.
    sysInfo& si = sysInfoTable[1];
    si.board_type = n.board;
    si.handles[kSiInstrCommPort] = 77;
    EXPECT_STREQ(ur_cmd_str(77, n.code), n.name);
    // Taken out again, so that a later lookup by number does not hit this record.
    si.handles[kSiInstrCommPort] = kClosedHandle;
  }
  // No record holds 78, so there is no board to choose a name table by, and the fixed text comes
  // back.
  EXPECT_STREQ(ur_cmd_str(78, 1), "INVALID_PARAM");
}

// Every board's fault table whole: each text with its code on the VKTR, RQI, FTP and HLF boards
// (0: the board has none) and its error; a code no entry holds is unrecognised.
TEST(BoardLink, EachBoardsFaultTableWhole) {
  struct Row {
    const char* text;
    int vktr, rqi, ftp, hlf;
    int err;
  };
  // The texts are compared letter by letter, so "stuck hi" beside "stuck high" and the space
  // before the FTP's motor position text are part of what is expected. Tidying one here means
  // changing the board's table too.
  const Row rows[] = {
      {"Motor movement has timed out", 1, 0, 1, 0, ERR_TURRET_TIMEOUT},
      {"PZT stack fault", 2, 1, 0, 0, ERR_PZT_STACK_FAULT},
      {"PZT ground fault", 3, 2, 0, 0, ERR_PZT_GROUND_FAULT},
      {"Over voltage +12 volt power supply", 4, 3, 2, 1, ERR_INST_POWER},
      {"Under voltage +12 volt power supply", 5, 4, 3, 2, ERR_INST_POWER},
      {"Over voltage +15 volt power supply", 6, 5, 4, 3, ERR_INST_POWER},
      {"Under voltage +15 volt power supply", 7, 6, 5, 4, ERR_INST_POWER},
      {"Over voltage -15 volt power supply", 8, 7, 6, 5, ERR_INST_POWER},
      {"Under voltage -15 volt power supply", 9, 8, 7, 6, ERR_INST_POWER},
      {"Over voltage +200 volt power supply", 10, 9, 0, 0, ERR_INST_POWER},
      {"Under voltage +200 volt power supply", 11, 10, 0, 0, ERR_INST_POWER},
      {"No LCA installed", 12, 11, 8, 0, ERR_HW_FAIL},
      {"LCA INIT* stuck hi", 13, 0, 9, 0, ERR_HW_FAIL},
      {"LCA INIT* stuck high", 0, 12, 0, 7, ERR_HW_FAIL},
      {"LCA INIT* stuck lo", 14, 0, 10, 0, ERR_HW_FAIL},
      {"LCA INIT* stuck low", 0, 13, 0, 8, ERR_HW_FAIL},
      {"LCA READY* stuck low", 15, 14, 11, 9, ERR_HW_FAIL},
      {"LCA READY* stuck high", 16, 15, 12, 10, ERR_HW_FAIL},
      {"LCA early done", 17, 16, 13, 11, ERR_HW_FAIL},
      {"LCA no done", 18, 17, 14, 12, ERR_HW_FAIL},
      {"Fatal turret hardware problem", 19, 0, 15, 0, ERR_HW_FAIL},
      {"Invalid ramp type", 20, 0, 16, 0, ERR_INVALID_PARAM},
      {"Invalid motor type", 21, 0, 17, 0, ERR_INVALID_PARAM},
      {"Motor already moving", 22, 0, 18, 0, ERR_HW_FAIL},
      {"Invalid ramp index", 23, 0, 19, 0, ERR_INVALID_PARAM},
      {" Invalid motor position", 0, 0, 20, 0, ERR_INVALID_PARAM},
      {"Diffuser disc error voltage too high", 0, 18, 0, 0, ERR_HW_FAIL},
      {"Ramp DAC output voltage incorrect", 0, 19, 0, 0, ERR_HW_FAIL},
      {"Attenuator in out position", 0, 20, 0, 0, ERR_HW_FAIL},
  };
  // The order must match the columns collected in c below; swapping two boards in one place alone
  // would compare each with the other's codes.
  const int boards[4] = {1, 3, 7, 6};  // VKTR, RQI, FTP, HLF
  for (int b = 0; b < 4; ++b) {
    // Starts at 1 because a 0 in the table means the board lacks that fault, and ends at 255
    // because a fault code is one byte. Walking all of them also shows that no code beyond a
    // table's end is taken for a known fault.
    for (int code = 1; code <= 255; ++code) {
      const Row* hit = nullptr;
      for (const Row& r : rows) {
        const int c[4] = {r.vktr, r.rqi, r.ftp, r.hlf};
        // The row found last wins, so a code entered twice in one column would hide the earlier
        // row without complaint.
        if (c[b] == code) hit = &r;
      }
      SCOPED_TRACE("board " + std::to_string(boards[b]) + " code " + std::to_string(code));
      CapturePrintf log;
      EXPECT_EQ(uz_report_board_error(uint8_t(code), boards[b], 1), hit ? hit->err : int(ERR_UNKNOWN));
      EXPECT_EQ(log.text(), hit ? "Error: " + std::string(hit->text) + "\n"
                                : "Error: Unrecognized instrument board error " + std::to_string(code) + "\n");
    }
  }
}

// The fault knobs of the simulated board: (knob, command, error, log lines).
TEST(BoardLink, FaultKnobs) {
  struct K {
    const char* knob;
    // Turns the knob on a board that is already open, so opening itself is never disturbed.
    std::function<void(SimBoardFaults&, SimBoardState&)> set;
    int result;
    std::string log;
    size_t frames_sent;
  };
  // The line that closes each failed exchange, whatever the cause. The command name in it depends
  // on the board, which is why the table is tied to board 1.
  const std::string failed = "ur_writeUZ failed: cmd=UZ1_SYSERR_CMD\n";
  // The answer is the code 26 with a value of 0, so the right sum is 26 and the damaged one
  // arrives as 27. Another fault value in the board's state would change both numbers.
  const std::string bad_sum = "ur_readUZ: checksum err recv 27 calc 26\n";
  // Two kinds of trouble are told apart by the frame count. A refusal or a damaged checksum makes
  // the writer send again, up to three times in all. Too many reports, a wrong echo, an empty
  // frame and silence end the exchange after a single send.
  const K knobs[] = {
      {"two refusals, then the answer", [](SimBoardFaults& f, SimBoardState&) { f.nak = 2; }, 0, "", 3},
      {"three refusals", [](SimBoardFaults& f, SimBoardState&) { f.nak = 3; }, ERR_UZ_RECV_FAILED, failed, 3},
      {"three damaged answers", [](SimBoardFaults& f, SimBoardState&) { f.bad_checksum = 3; }, ERR_UZ_RECV_FAILED,
       bad_sum + bad_sum + bad_sum + failed, 3},
      {"two reports before the answer", [](SimBoardFaults& f, SimBoardState&) {
         // Two reports ahead of the answer are skipped without a word; the next case adds a third,
         // which makes the reader give up although the answer would follow.
         f.reports_before = 1;
         f.reports_each = 2;
       },
       0, "", 1},
      {"three reports before the answer", [](SimBoardFaults& f, SimBoardState&) {
         f.reports_before = 1;
         f.reports_each = 3;
       },
       ERR_UZ_RECV_FAILED, "ur_readUZ: received unsolicited info\n" + failed, 1},
      {"a wrong echo", [](SimBoardFaults& f, SimBoardState&) { f.wrong_echo = true; }, ERR_UZ_RECV_FAILED,
       "ur_writeUZ: recvd invalid resp  wanted 26  got 27\n" + failed, 1},
      {"an empty frame", [](SimBoardFaults& f, SimBoardState&) { f.empty_frame = true; }, ERR_UZ_RECV_FAILED, failed, 1},
      {"silence", [](SimBoardFaults& f, SimBoardState&) { f.silent = true; }, ERR_UZ_RECV_TIMEOUT,
       "ur_readUZ: timed out on first byte, respType=2\n" + failed, 1},
  };
  for (const K& k : knobs) {
    SCOPED_TRACE(k.knob);
    Link link(1);
    // Keeps the answer's checksum at the 26 that the expected log line names.
    link.board().state.syserr = 0;
    k.set(link.board().faults, link.board().state);
    int32_t code = -1;
    CapturePrintf log;
    EXPECT_EQ(uz_read_syserr(link.si(), &code), k.result);
    EXPECT_EQ(log.text(), k.log);
    EXPECT_EQ(link.board().received.size(), k.frames_sent);
    // The output is written on success alone: after a failure it still holds the -1 from before.
    EXPECT_EQ(code, k.result ? -1 : 0);
    if (k.result == ERR_UZ_RECV_TIMEOUT) {
      // The wait for a first byte lasts at least ten seconds, measured on the board's virtual
      // clock.
      EXPECT_GE(link.clock().now(), 10.0);
    }
  }
  {
    // An empty frame is no acknowledgement either.
    Link link(1);
    link.board().faults.empty_frame = true;
    EXPECT_EQ(uz_reset_uart(link.si()), ERR_UZ_RECV_FAILED);
  }
  {
    Link link(1);
    uint8_t buf[128];
    int n = -1;
    // One refusal is enough here: the retry belongs to the writer, which this block goes around by
    // sending the bytes itself.
    link.board().faults.nak = 1;
    // A refusal read directly: the link failure, never the reader's internal 255.
    uint8_t m[128] = {2, 28};
    // The checksum by hand: with no data the sum is just the code, 28. The length 2 counts the
    // code and this byte, so three bytes go out.
    m[2] = 28;
    size_t w = 0;
    int32_t fd = int32_t(*si_comm_port(link.si()));
    ASSERT_EQ(sio_send_data(fd, m, 3, &w), 0);
    EXPECT_EQ(ur_readUZ(si_comm_port(link.si()), buf, 1, &n), ERR_UZ_RECV_FAILED);
  }
}

// Frames written raw to the board's end of a pseudo-terminal: which first bytes each response
// kind takes, skips or refuses on the VKTR board and on the others, and the empty frame.
TEST(BoardLink, ResponseKindsByBoardAtTheFrameLevel) {
  // Builds a frame from its body, working out the length as well as the checksum: {0x81, 5}
  // becomes 3, 0x81, 5, 0x86.
  auto frame = [](std::vector<uint8_t> body) {
    std::vector<uint8_t> f{uint8_t(body.size() + 1)};
    uint8_t sum = 0;
    for (uint8_t b : body) f.push_back(b), sum = uint8_t(sum + b);
    f.push_back(sum);
    return f;
  };
  struct Case {
    const char* what;
    // The kind says what the reader waits for: 1 an acknowledgement, 2 an answer with data, 3 an
    // event. Which first bytes count as events depends on the board, so a case needs both.
    int board, kind;
    std::vector<std::vector<uint8_t>> frames;  // each a frame's body; {0x80} alone: a bare length byte
    // The count is the length byte of the frame taken, checksum included: 2 for a bare 0xFF, 4 for
    // a body of three. A length of 0x80 or more gives success with a count of 0 at this level; it
    // is the calls above that turn an empty frame into a failure, as the fault knobs show.
    int result, count;
    const char* line;
  } const cases[] = {
      {"VKTR: two events, then the acknowledgement", 1, 1, {{0x9B}, {0x9C}, {0xFF}}, 0, 2, ""},
      {"VKTR: 0x87 is no event there", 1, 1, {{0x87}, {0xFF}}, ERR_UZ_RECV_FAILED, 0, ""},
      {"RQI: its events 0x87 and 0x9D skipped", 3, 1, {{0x87}, {0x9D}, {0xFF}}, 0, 2, ""},
      {"RQI: 0x9C is no event there", 3, 1, {{0x9C}, {0xFF}}, ERR_UZ_RECV_FAILED, 0, ""},
      {"three events", 3, 1, {{0x9B}, {0x9B}, {0x9B}, {0xFF}}, ERR_UZ_RECV_FAILED, 0,
       "ur_readUZ: received unsolicited info\n"},
      {"data after an event", 7, 2, {{0x9D}, {0x21, 0xFF, 0xFF}}, 0, 4, ""},
      {"RQI waits for 0x81 as an event", 3, 3, {{0x81, 5}}, 0, 3, ""},
      {"HLF takes 0x8B as an event", 6, 3, {{0x8B}}, 0, 2, ""},
      {"VKTR skips 0x81 when waiting for an event", 1, 3, {{0x81}, {0x9C}}, 0, 2, ""},
      {"no event in three frames", 1, 3, {{0x81}, {0x21}, {0xFF}, {0x9C}}, ERR_UZ_RECV_FAILED, 0, ""},
      {"a length of 0x80 or more is an empty frame", 3, 2, {{0x80}}, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int master = -1, slave = -1;
    // The roles are the reverse of the fixture's: the program reads the master end and the test
    // writes the board's bytes into the slave.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    // Without raw mode the terminal would work on the bytes, for instance by adding a carriage
    // return before a byte that equals a line feed, and so break lengths and checksums.
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
    // A read with nothing waiting then returns at once instead of blocking the test.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    ASSERT_EQ(sio_configure(master, "38400,8,0,1"), 0);
    sysInfo* si = &sysInfoTable[3];
    si->board_type = c.board;
    si->handles[kSiInstrCommPort] = uint64_t(uint32_t(master));
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& body : c.frames) {
      // The bare length byte must bypass frame(), which would wrap it as a proper frame of 2,
      // 0x80, 0x80.
      const std::vector<uint8_t> f = body == std::vector<uint8_t>{0x80} ? body : frame(body);
      bytes.insert(bytes.end(), f.begin(), f.end());
    }
    // Refusals behind the case's frames, never read when the frames are judged right: a reader
    // that wrongly reads on meets them at once instead of waiting ten seconds for a frame.
    for (int k = 0; k < 3; ++k) {
      const std::vector<uint8_t> f = frame({0xFE});
      bytes.insert(bytes.end(), f.begin(), f.end());
    }
    // Everything is written before the reader starts, so one thread can play both sides.
    ASSERT_EQ(write(slave, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    uint8_t buf[128] = {};
    int n = -1;
    CapturePrintf log;
    EXPECT_EQ(ur_readUZ(si_comm_port(si), buf, c.kind, &n), c.result);
    // The count is compared on success alone; the 0 in the failing cases is a filler.
    if (c.result == 0) { EXPECT_EQ(n, c.count); }
    EXPECT_EQ(log.text(), c.line);
    // The record lets go of the descriptor before it is closed, so no lookup finds a number the
    // system may hand out again.
    si->handles[kSiInstrCommPort] = kClosedHandle;
    si->board_type = 0;
    close(slave);
    close(master);
  }
  // The checksum wraps in eight bits; an empty run is 0.
  const uint8_t run[] = {0xFF, 0x02, 0x80, 0x80};
  // 0xFF + 0x02 + 0x80 + 0x80 is 0x201, of which the low byte 0x01 remains.
  EXPECT_EQ(ur_checksum(run, 4), 0x01);
  EXPECT_EQ(ur_checksum(run, 0), 0);
}

// Unasked reports become device events of type 2, in order, and the readers decode them.
TEST(BoardLink, ReportsAreDeviceEventsInOrder) {
  {
    Link link(1);
    // Both reports are sent before anything is read, so the order seen below is the order in which
    // the link keeps them.
    link.port().send_report(155, 2);
    link.port().send_report(156, 3);
    int kind = -1, value = -1;
    devInfo info{};
    // Seeing the event does not use up the report: the first read below still returns the 155. The
    // event's context names the record, which tells a caller with several boards which one to
    // read.
    ASSERT_EQ(dev_data_read(DEV_BOARD, &info, 1), DEV_BOARD);
    EXPECT_EQ(info.context, link.si());
    ASSERT_EQ(uz_read_vk_event(link.si(), &kind, &value), 0);
    EXPECT_EQ(kind, 0);
    // This reader gives the board's value less one, so 2 comes out as 1 and the 3 after it as 2.
    EXPECT_EQ(value, 1);
    ASSERT_EQ(uz_read_vk_event(link.si(), &kind, &value), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(value, 2);
  }
  {
    Link link(3, 4);
    struct E {
      uint8_t code, value;
      int result, kind;
    };
    // Each code has its own permitted values: 135 takes 2, 8, 9 and 12 here but not their
    // neighbours 1, 3, 5, 10 and 13. Unlike on the VKTR board, the value is passed on unchanged.
    const E events[] = {{135, 8, 0, 0},  {155, 1, 0, 1},  {157, 0, 0, 2},  {135, 5, ERR_UZ_RECV_FAILED, 0},
                        {155, 2, ERR_UZ_RECV_FAILED, 1},  {135, 2, 0, 0}, {135, 9, 0, 0}, {135, 12, 0, 0},
                        {135, 1, ERR_UZ_RECV_FAILED, 0},  {135, 3, ERR_UZ_RECV_FAILED, 0},
                        {135, 10, ERR_UZ_RECV_FAILED, 0}, {135, 13, ERR_UZ_RECV_FAILED, 0}, {157, 1, 0, 2},
                        {157, 2, ERR_UZ_RECV_FAILED, 2}};
    // Queued all together, so that a refused report must use up exactly its own frame; otherwise
    // every later row would be out of step.
    for (const E& e : events) link.port().send_report(e.code, e.value);
    for (const E& e : events) {
      int kind = -1, value = -1;
      EXPECT_EQ(uz_read_rqi_event(link.si(), &kind, &value), e.result);
      // Kind and value are filled in even when the value is refused, so a caller can still say
      // what arrived.
      EXPECT_EQ(kind, e.kind);
      EXPECT_EQ(value, e.value);
    }
    // The board type is tested before the outputs are used, so null pointers do no harm on the
    // wrong board.
    EXPECT_EQ(uz_read_vk_event(link.si(), nullptr, nullptr), ERR_WRONG_INSTR_BOARD);
  }
  {
    Link link(6, 15);
    const struct {
      uint8_t code, value;
      int result, kind;
    } keys[] = {{129, 108, 0, 10}, {129, 102, 0, 10}, {129, 109, 0, 10}, {129, 112, 0, 10},
                {129, 101, ERR_UZ_RECV_FAILED, 10}, {129, 110, ERR_UZ_RECV_FAILED, 10},
                {129, 113, ERR_UZ_RECV_FAILED, 10}, {139, 0, 0, 11}, {139, 2, ERR_UZ_RECV_FAILED, 11}};
    for (const auto& k : keys) link.port().send_report(k.code, k.value);
    // One report more than the loop reads, kept for uz_read_event, which returns the value without
    // a kind.
    link.port().send_report(139, 1);
    int kind = -1, value = -1;
    for (const auto& k : keys) {
      EXPECT_EQ(uz_read_hlf_event(link.si(), &kind, &value), k.result) << int(k.value);
      EXPECT_EQ(kind, k.kind);
      EXPECT_EQ(value, k.value);
    }
    EXPECT_EQ(uz_read_event(link.si(), &value), 0);
    EXPECT_EQ(value, 1);
  }
}

TEST(BoardLink, OpeningAndClosing) {
  sysInfo& si = sysInfoTable[2];
  // Board 8 is not driven over this link, so the failure comes from the board type and the port
  // name serves the message alone.
  si.board_type = 8;
  si.instrComm = si_strdup("COM4");
  CapturePrintf log;
  // Every failed opening here returns ERR_UZ_COMM; the actual cause is found in the log line.
  EXPECT_EQ(ur_initUZ(&si), ERR_UZ_COMM);
  EXPECT_EQ(log.text(), "ur_initUZ: error initializing COM4: ERR_WRONG_INSTR_BOARD\n");
  si.board_type = 1;
  // The record owns its copy of the port name, so the old one is freed before a new one takes its
  // place.
  si_free_text(&si.instrComm);
  si.instrComm = si_strdup("/nonexistent/pts");
  log.clear();
  EXPECT_EQ(ur_initUZ(&si), ERR_UZ_COMM);
  EXPECT_EQ(log.text(), "ur_initUZ: error initializing /nonexistent/pts: ERR_CANT_OPEN_SERIAL: Cannot open serial port "
                        "/nonexistent/pts: No such file or directory\n");
  // A failed opening leaves the handle closed, and closing that is refused as an invalid parameter
  // rather than passed over as success.
  EXPECT_EQ(si.handles[kSiInstrCommPort], kClosedHandle);
  EXPECT_EQ(ur_closeUZ(&si.handles[kSiInstrCommPort]), ERR_INVALID_PARAM);
  EXPECT_EQ(ur_closeUZ(nullptr), ERR_INVALID_PARAM);
  si_free_text(&si.instrComm);
  si.board_type = 0;
  // A Tarn or CAN board is not link-driven.
  for (int b : {0, 2, 5, 8, 9}) {
    si.board_type = b;
    EXPECT_FALSE(uz_board_present(&si));
    int32_t v = 0;
    EXPECT_EQ(uz_read_syserr(&si, &v), ERR_WRONG_INSTR_BOARD);
    // The two styles of refusal side by side: the fault register reports the wrong board, while
    // the align/view mode succeeds and does nothing.
    EXPECT_EQ(uz_av_mode(&si, &v), 0);
  }
  EXPECT_FALSE(uz_board_present(nullptr));
  si.board_type = 0;
  {
    // Opened and closed as a switch-on and -off would: the port leaves the multiplexer.
    Link link(7, 16);
    // Copied before the close, which overwrites the handle in the record; the number is still
    // needed to ask whether the device has gone. The fixture's destructor sees the closed handle
    // and does not close again.
    int32_t fd = int32_t(*si_comm_port(link.si()));
    EXPECT_TRUE(dev_device_present(fd));
    EXPECT_EQ(ur_flushUZ(si_comm_port(link.si())), 0);
    EXPECT_EQ(ur_closeUZ(si_comm_port(link.si())), 0);
    EXPECT_FALSE(dev_device_present(fd));
    EXPECT_EQ(*si_comm_port(link.si()), kClosedHandle);
  }
}

// The link against an outside peer: pyserial plays a VKTR board on the far end of a pseudo
// terminal, with its own framing and checksums.
TEST(BoardLink, AgainstAPyserialPeer) {
  // The command's exit status tells whether the import worked; if not, the test is skipped instead
  // of failed.
  if (std::system("/usr/bin/python3 -c 'import serial' 2>/dev/null") != 0)
    GTEST_SKIP() << "pyserial is not installed (python3-serial); the outside peer is skipped";
  int master = -1, slave = -1;
  char name[256] = {};
  // The slave stays open here too, so that the master never reads a hang-up before the peer is in.
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  // The ampersand leaves the peer running beside the test. The shell then returns 0 at once,
  // whether or not the peer comes up, so that result proves nothing about the peer.
  std::string cmd = std::string("/usr/bin/python3 ") + TS_UZ_PEER + " " + name + " &";
  // The program's end is the master; the peer opens the slave by name as a serial port.
  sysInfo* si = &sysInfoTable[3];
  si->board_type = 1;
  si->handles[kSiInstrCommPort] = uint64_t(uint32_t(master));
  ASSERT_EQ(sio_configure(master, "38400,8,0,1"), 0);
  ASSERT_EQ(sio_set_xon_xoff(master), 0);
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The peer says it is listening with a turret report.
  int kind = -1, position = -1;
  // This read is what lines the two processes up: a command sent before the peer had its port open
  // could be lost.
  ASSERT_EQ(uz_read_vk_event(si, &kind, &position), 0);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(position, 0);
  int32_t version = 0;
  EXPECT_EQ(uz_read_sw_version(si, &version), 0);
  EXPECT_EQ(version, 14);
  int32_t serial = 0;
  // Captured from before the refused read onwards: the empty text expected below shows that one
  // refusal and a skipped report are both dealt with silently.
  CapturePrintf log;
  EXPECT_EQ(uz_read_ee_serial(si, &serial), 0);  // refused once, then answered
  EXPECT_EQ(serial, 654321);
  EXPECT_EQ(uz_write_llc(si, 1000), 0);  // acknowledged behind a zoom report
  int32_t level = 0;
  EXPECT_EQ(uz_read_llc(si, &level), 0);
  EXPECT_EQ(level, 1000);
  EXPECT_EQ(log.text(), "");
  // The same buffer carries the question and the answer. Before the call m[0] is the length 2;
  // afterwards the answer starts at its code, without the length byte.
  uint8_t m[128] = {2, 0xEE};  // ends the peer
  EXPECT_EQ(uz_query(si, 0xEE, m, 2), 0);
  EXPECT_EQ(m[0], 0xEE);
  si->handles[kSiInstrCommPort] = kClosedHandle;
  close(slave);
  close(master);
}

}  // namespace

namespace {

// A board served by its own thread in real time, as beside a running program.
TEST(BoardLink, BoardServedInRealTime) {
  // Needed here because no Link is built, whose constructor would otherwise do it. The global
  // sleep and time functions also stay the real ones.
  ASSERT_EQ(dev_init_cntrl(0), 0);
  SimBoard board(6);
  // Set before the port exists, so nothing else is using the board yet and no lock is needed.
  board.state.version = 21;
  SimBoardPort port(&board, nullptr);
  sysInfo* si = &sysInfoTable[1];
  si->board_type = 6;
  si->instrComm = si_strdup(port.slave_path().c_str());
  ASSERT_EQ(ur_initUZ(si), 0);
  int32_t version = 0;
  EXPECT_EQ(uz_read_sw_version(si, &version), 0);
  EXPECT_EQ(version, 21);
  EXPECT_EQ(uz_hlf_shutter_state(si, 1), 0);
  {
    // The port's thread may be changing the board's state, so it is read under the port's lock.
    // The braces release it before the link is closed, so that the thread is not held up
    // meanwhile.
    std::lock_guard<std::mutex> g(port.lock());
    EXPECT_EQ(board.state.shutter_state, 1);
  }
  // The link is closed while the port is still there; the port goes at the end of the test, after
  // the record has let go of its descriptor and name.
  EXPECT_EQ(ur_closeUZ(si_comm_port(si)), 0);
  si_free_text(&si->instrComm);
  si->board_type = 0;
}

}  // namespace

}  // namespace board_link_test
