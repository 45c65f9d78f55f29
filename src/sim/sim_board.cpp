/*
 * Emulates instrument boards at the far end of a pseudo terminal: bytes the program writes are cut
 * into frames, checked, carried out on a state record and answered. A port's serve drives that
 * path through its device's frame_size, handle and tick. Ports given a clock join a shared list
 * and are served from inside the program's waits and sleeps, which then move virtual time on;
 * ports without one are served by a thread of their own. One mutex guards the list and its clock,
 * and another in each port guards its buffers.
 */
#include "sim/sim_board.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "core/system/serial_port.h"

namespace {

constexpr uint8_t kKnob = 3;  // the light mode in which the instrument's knob sets the light

// The board firmware's commands. Codes per board in the order VKTR, RQI, FTP, HLF; -1: the
// board has no such command.
enum Op {
  MOTOR_MOVE, MOTOR_READ, PZT_SET, PZT_POWER, LLC_SET, LLC_READ, LLC_MODE_SET, LLC_MODE_READ,
  RAMP_REQUEST, EE_SERIAL_SET, EE_SERIAL_READ, EE_CAMERA_SET, EE_CAMERA_READ, EE_LIGHT_SET,
  EE_LIGHT_READ, EE_SYSTEM_SET, EE_SYSTEM_READ, EE_SYSDATE_SET, EE_SYSDATE_READ, EE_INSTRBD_SET,
  EE_INSTRBD_READ, ADC_P12, ADC_N15, ADC_P15, ADC_P200, SYSERR, PZT_CHK, RESET_UART, READ_IO,
  WRITE_IO, SW_VERSION, RAMP_LOAD, RAMP_DAC, RAMP_DATA, RAMP_COMPLETE, RAMP_ABORT, RAMP_DELETE,
  RAMP_IDLE, RAMP_START, PZT3_DISCONNECT, POWER_CHK, PIFOC_LEVEL, PIFOC_RESET, CAMERA_RES,
  PZT_TYPE, PC_READ, PC_ADC_SET, PC_ADC_READ, RAMP_COMP_LOAD, PC_RAMP_DONE, EXPANSION_BD,
  LCZDRIVE, RAMP_UPDATERATE, CUSTOM_CAMERA, ZOOMPOS_REPORT, TURRETPOS_REPORT, WAND, PELTA_INIT,
  PELTA_POS, LLC_STABLE, VIDEO_PR, LOCK_POS, WAND_MOTION, WAND_MODE, PZT3, PZT3_RESET,
  PZT3_STATUS, PZT3_PWRCHK, PZT3_RAMP, PELTA, DD_VOLTCHK, CHANGE_RINGSPOT, CHANGE_ALIGNVIEW,
  WAND_MODE2, AV_MOVING, RS_MOVING, QDX_LOCKEDP, QDX_MEASERR, RESET_QDX, SHUTTER_STATE,
  SHUTTER_OUTPUT, OP_COUNT
};

// One command with its wire code on each board. The same code means different things: 3 is PZT_SET
// on board 1 but LLC_SET on boards 3, 7 and 6.
struct Row {
  Op op;
  int8_t code[4];
};

// Lookup takes the first row that matches, so a code entered twice in one column would hide the
// later row.
constexpr Row kTable[] = {
    {MOTOR_MOVE, {1, -1, 1, -1}},        {MOTOR_READ, {2, -1, 2, -1}},
    {PZT_SET, {3, 1, -1, 1}},            {PZT_POWER, {4, 2, -1, -1}},
    {LLC_SET, {5, 3, 3, 3}},             {LLC_READ, {6, 4, 4, 4}},
    {LLC_MODE_SET, {7, 5, -1, -1}},      {LLC_MODE_READ, {8, 6, -1, -1}},
    {RAMP_REQUEST, {9, 27, 7, 23}},      {EE_SERIAL_SET, {10, 7, 8, 5}},
    {EE_SERIAL_READ, {11, 8, 9, 6}},     {EE_CAMERA_SET, {12, 9, 10, 7}},
    {EE_CAMERA_READ, {13, 10, 11, 8}},   {EE_LIGHT_SET, {14, 11, 12, 9}},
    {EE_LIGHT_READ, {15, 12, 13, 10}},   {EE_SYSTEM_SET, {16, 13, 14, 11}},
    {EE_SYSTEM_READ, {17, 14, 15, 12}},  {EE_SYSDATE_SET, {18, 15, 16, 13}},
    {EE_SYSDATE_READ, {19, 16, 17, 14}}, {EE_INSTRBD_SET, {20, 17, 18, 15}},
    {EE_INSTRBD_READ, {21, 18, 19, 16}}, {ADC_P12, {22, 19, 20, 17}},
    {ADC_N15, {23, 20, 21, 18}},         {ADC_P15, {24, 21, 22, 19}},
    {ADC_P200, {25, 22, -1, -1}},        {SYSERR, {26, 23, 23, 20}},
    {PZT_CHK, {27, 24, -1, -1}},         {RESET_UART, {28, 25, 24, 21}},
    {READ_IO, {29, 52, 25, 40}},         {WRITE_IO, {30, 53, 26, 41}},
    {SW_VERSION, {31, 28, 27, 24}},      {RAMP_LOAD, {32, 29, 28, 25}},
    {RAMP_DAC, {33, 30, 29, 26}},        {RAMP_DATA, {34, 45, 30, 34}},
    {RAMP_COMPLETE, {35, 46, 31, 35}},   {RAMP_ABORT, {36, -1, 32, -1}},
    {RAMP_DELETE, {37, 47, 33, 36}},     {RAMP_IDLE, {38, 48, 34, 37}},
    {RAMP_START, {39, 26, 35, 22}},      {PZT3_DISCONNECT, {40, -1, -1, -1}},
    {POWER_CHK, {41, 49, 36, 38}},       {PIFOC_LEVEL, {42, -1, 37, -1}},
    {PIFOC_RESET, {43, -1, 38, -1}},     {CAMERA_RES, {44, 54, -1, -1}},
    {PZT_TYPE, {45, -1, -1, -1}},        {PC_READ, {46, -1, -1, -1}},
    {PC_ADC_SET, {47, -1, -1, -1}},      {PC_ADC_READ, {48, -1, -1, -1}},
    {RAMP_COMP_LOAD, {49, -1, -1, -1}},  {PC_RAMP_DONE, {50, -1, -1, -1}},
    {EXPANSION_BD, {51, -1, -1, -1}},    {LCZDRIVE, {52, -1, -1, -1}},
    {RAMP_UPDATERATE, {53, -1, 40, -1}}, {CUSTOM_CAMERA, {54, 56, 41, -1}},
    {ZOOMPOS_REPORT, {57, -1, -1, -1}},  {TURRETPOS_REPORT, {58, -1, -1, -1}},
    {WAND, {-1, 31, -1, 27}},            {PELTA_INIT, {-1, 32, -1, -1}},
    {PELTA_POS, {-1, 33, -1, -1}},       {LLC_STABLE, {-1, 34, -1, 28}},
    {VIDEO_PR, {-1, 36, -1, 30}},        {LOCK_POS, {-1, 37, -1, 31}},
    {WAND_MOTION, {-1, 38, -1, 32}},     {WAND_MODE, {-1, 39, -1, 33}},
    {PZT3, {-1, 40, -1, -1}},            {PZT3_RESET, {-1, 41, -1, -1}},
    {PZT3_STATUS, {-1, 42, -1, -1}},     {PZT3_PWRCHK, {-1, 43, -1, -1}},
    {PZT3_RAMP, {-1, 44, -1, -1}},       {PELTA, {-1, 50, -1, -1}},
    {DD_VOLTCHK, {-1, 51, -1, -1}},      {CHANGE_RINGSPOT, {-1, 58, -1, -1}},
    {CHANGE_ALIGNVIEW, {-1, 59, -1, -1}}, {WAND_MODE2, {-1, 60, -1, -1}},
    {AV_MOVING, {-1, 61, -1, -1}},       {RS_MOVING, {-1, 62, -1, -1}},
    {QDX_LOCKEDP, {-1, -1, 5, -1}},      {QDX_MEASERR, {-1, -1, 6, -1}},
    {RESET_QDX, {-1, -1, 39, -1}},       {SHUTTER_STATE, {-1, -1, -1, 2}},
    {SHUTTER_OUTPUT, {-1, -1, -1, 42}},
};

// Boards 1, 3 and 7 have columns of their own; any other number, 6 included, reads the last one.
int column(int board) { return board == 1 ? 0 : board == 3 ? 1 : board == 7 ? 2 : 3; }

// The callers pass a received byte, 0 to 255, so a lookup can't match the -1 entries. A result of
// -1 means the board doesn't know the code.
int op_of(int board, int code) {
  for (const Row& r : kTable)
    if (r.code[column(board)] == code) return r.op;
  return -1;
}

// The checksum keeps the low eight bits: 200 and 100 add up to 300 and give 44.
uint8_t sum(const uint8_t* p, size_t n) {
  unsigned s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  return uint8_t(s);
}

// The length byte counts the body and the checksum but not itself: the body {255} goes out as 2,
// 255, 255. It is a single byte, so a body may have at most 254 bytes.
void frame(std::vector<uint8_t>* out, const std::vector<uint8_t>& body) {
  out->push_back(uint8_t(body.size() + 1));
  out->insert(out->end(), body.begin(), body.end());
  out->push_back(sum(body.data(), body.size()));
}

// Words travel high byte first: 1, 2 is 258. put16 and put32 write in the same order.
uint16_t word(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
void put16(std::vector<uint8_t>* v, uint32_t x) {
  v->push_back(uint8_t(x >> 8));
  v->push_back(uint8_t(x));
}
void put32(std::vector<uint8_t>* v, uint32_t x) {
  put16(v, x >> 16);
  put16(v, x & 0xFFFF);
}

// The report codes a board sends unasked, first the one the fault knob uses.
uint8_t first_report(int board) { return board == 1 ? 155 : board == 6 ? 139 : 155; }

// Guards the two variables below. Code that serves the ports copies the list and lets go of this
// lock first, so it isn't held while a device answers.
std::mutex g_ports_lock;
std::vector<SimBoardPort*> g_virtual_ports;
// Taken from the port registered last, so virtual ports that run together need to share one clock.
// Null while no virtual port exists.
SimClock* g_virtual_clock = nullptr;

}  // namespace

// The slot count matches the number of ids that RAMP_REQUEST returns: twelve on boards 1 and 7,
// four on the others.
SimBoard::SimBoard(int board) {
  state.board = board;
  state.ee_board = uint8_t(board);
  state.slots.resize(board == 1 || board == 7 ? 12 : 4);
}

// A 4 MHz clock divided by the counts left up to 65536: a rate word of 61536 leaves 4000 counts
// and gives 1000 points a second. The word is at most 65535, so the divisor never reaches zero.
double SimBoard::ramp_clock_hz(uint16_t update_rate) {
  return 4000e3 / (65536.0 - update_rate);
}

// On boards 1 and 7 the light rises with the register. On the others it falls: 159 and above is
// dark, 10 and below is full light, and 100 gives 59/149, about 0.4.
double SimBoard::light_fraction(uint16_t reg) const {
  switch (state.board) {
    case 1: return std::min(1.0, reg / 4095.0);
    case 7: return std::min(1.0, reg / 3685.0);
    default: return std::clamp((159.0 - reg) / (159.0 - 10.0), 0.0, 1.0);
  }
}

// A report has the shape of a data answer, with its code where the echoed command would be: code
// 155 with value 1 becomes 3, 155, 1, 156.
std::vector<uint8_t> SimBoard::report(uint8_t code, uint8_t value) {
  std::vector<uint8_t> out;
  frame(&out, {code, value});
  return out;
}

// Returns 0 until a whole frame has arrived, so the caller keeps the bytes and asks again. A
// length byte of 0 makes a one-byte frame, which handle refuses.
size_t SimBoard::frame_size(const uint8_t* d, size_t n) const {
  if (n < 1) return 0;
  size_t size = size_t(d[0]) + 1;
  // Ramp data: a header of its own, then the block of points with its checksum.
  if (n >= 2 && d[0] == 4 && op_of(state.board, d[1]) == RAMP_DATA) {
    // The length byte covers only the header here, so the real size is unknown until the point
    // count has come in. A count of 100 gives 5 + 200 + 1 = 206 bytes.
    if (n < 5) return 0;
    size = 5 + 2 * size_t(word(d + 2)) + 1;
  }
  return n >= size ? size : 0;
}

// Takes one whole frame, as measured by frame_size, through the injected faults, the checksum test
// and answer, then wraps the result. The frame is recorded first, so even a silent board shows
// what it was sent.
void SimBoard::handle(const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
  received.push_back(in);
  SimBoardFaults& f = faults;
  if (f.silent) return;
  // The reports go out ahead of the reply, so the program meets them where it expects its answer.
  if (f.reports_before > 0) {
    --f.reports_before;
    for (int i = 0; i < f.reports_each; ++i) frame(out, {first_report(state.board), 1});
  }
  // nak_after lets commands through before the refusals begin, and counts down only while nak is
  // set: with nak_after 2 and nak 1, two commands are answered and the third is refused.
  if (f.nak > 0 && f.nak_after > 0) {
    --f.nak_after;
  } else if (f.nak > 0) {
    // Returning here leaves the board's state untouched by the refused command.
    --f.nak;
    frame(out, {254});
    return;
  }
  // The frame's own checksums: a damaged command is refused.
  const int op = in.size() >= 2 ? op_of(state.board, in[1]) : -1;
  bool intact;
  if (op == RAMP_DATA) {
    size_t n = word(&in[2]);
    // Two checksums: the byte at index 4 covers the code and the count, the last byte covers only
    // the points. frame_size has already made sure that all these bytes are present.
    intact = sum(&in[1], 3) == in[4] && sum(&in[5], 2 * n) == in.back();
  } else {
    // The shortest valid frame is length, code and checksum. The length byte itself is not part of
    // the sum.
    intact = in.size() >= 3 && sum(&in[1], in.size() - 2) == in.back();
  }
  // A damaged frame and an unknown code get the same refusal, 254.
  if (!intact || op < 0) {
    frame(out, {254});
    return;
  }
  std::vector<uint8_t> reply;
  // Stays true unless answer has data to return, so a command that only sets something is
  // acknowledged with a bare 255.
  bool ack = true;
  if (op == RAMP_DATA) {
    size_t n = word(&in[2]);
    // The data passed on begins with the count and the header checksum, three bytes in all, so the
    // first point lies at offset 3.
    answer(op, &in[2], int(3 + 2 * n), &reply, &ack);
  } else {
    // Drops the length, the code and the checksum, which leaves only the command's data.
    answer(op, in.data() + 2, int(in.size()) - 3, &reply, &ack);
  }
  // The command has already been carried out at this point; only its reply is replaced, by a
  // single zero byte.
  if (f.empty_frame) {
    f.empty_frame = false;
    out->push_back(0);
    return;
  }
  std::vector<uint8_t> body;
  if (ack) {
    body = {255};
  } else {
    // The fault stays armed through plain acknowledgements, since they carry no echo, and is spent
    // on the first reply with data.
    body.push_back(f.wrong_echo ? uint8_t(in[1] + 1) : in[1]);
    f.wrong_echo = false;
    body.insert(body.end(), reply.begin(), reply.end());
  }
  frame(out, body);
  // Done after framing, so only the checksum is off and the length and body stay as they were.
  if (f.bad_checksum > 0) {
    --f.bad_checksum;
    out->back() = uint8_t(out->back() + 1);
  }
}

// Carries out one command on the state, and on the simulated world and clock where they are set.
// Reply bytes go to r; a case that returns data must also clear ack, either through the data
// helpers or by itself, or the bytes are dropped for a plain 255.
void SimBoard::answer(int op, const uint8_t* d, int n, std::vector<uint8_t>* r, bool* ack) {
  SimBoardState& s = state;
  // Bytes past the end of the data read as 0, so a short command acts as if padded with zeros and
  // can't read beyond its frame.
  auto byte = [&](int i) -> uint8_t { return i < n ? d[i] : 0; };
  auto w16 = [&](int i) -> uint16_t { return uint16_t(byte(i) << 8 | byte(i + 1)); };
  auto data = [&](std::initializer_list<uint8_t> v) {
    *ack = false;
    r->insert(r->end(), v.begin(), v.end());
  };
  auto data16 = [&](uint32_t v) {
    *ack = false;
    put16(r, v);
  };
  // These boards carry the light level as a two-byte word, the others as a single byte.
  const bool wide_llc = s.board == 1 || s.board == 7;
  switch (op) {
    case MOTOR_MOVE:
      // The VKTR board names the motor and its position; the others have one motor.
      if (s.motors_stuck) break;
      // The mask keeps the motor index within 0 to 3 whatever the program sends.
      if (s.board == 1) s.motor_position[byte(0) & 3] = byte(2);
      else s.motor_position[0] = byte(0);
      break;
    case MOTOR_READ: data({s.motor_position[byte(0) & 3]}); break;
    case PZT_SET:
      for (int i = 0; i < (s.board == 6 ? 1 : 3); ++i) s.pzt[i] = w16(2 * i);
      // Only the first channel reaches the world: 4095 is a gain of 1, and 2048 about one half.
      if (world) world->pzt_gain = s.pzt[0] / 4095.0;
      break;
    case PZT_POWER: s.pzt_power = byte(0); break;
    case LLC_SET:
      // While the knob sets the light, a level from the program is ignored but still acknowledged.
      if (s.llc_mode == kKnob) break;
      s.llc = wide_llc ? w16(0) : byte(0);
      if (world && clock) world->set_light(light_fraction(s.llc), clock->now());
      break;
    case LLC_READ:
      // The drift is added on each read, before the answer: with a drift of 2, a level of 100
      // reads as 102, then 104. The light in the world doesn't follow.
      s.llc = uint16_t(s.llc + s.llc_drift);
      if (wide_llc) data16(s.llc);
      else data({uint8_t(s.llc)});
      break;
    case LLC_MODE_SET:
      s.llc_mode = byte(0);
      s.llc_mode_value = s.board == 1 ? w16(1) : byte(1);
      // Entering knob mode takes over the knob's level at once, without waiting for another
      // command.
      if (s.llc_mode == kKnob) {
        s.llc = s.knob;
        if (world && clock) world->set_light(light_fraction(s.llc), clock->now());
      }
      break;
    case LLC_MODE_READ: data({s.llc_mode}); break;
    case RAMP_REQUEST: {
      *ack = false;
      size_t k = s.board == 1 || s.board == 7 ? 12 : 4;
      // An id is listed only once its ramp is complete; an empty or half-loaded slot reads as
      // 0xFF.
      for (size_t i = 0; i < k; ++i)
        r->push_back(i < s.slots.size() && s.slots[i].complete ? s.slots[i].ramp_id : 0xFF);
      break;
    }
    case EE_SERIAL_SET: s.ee_serial = uint32_t(w16(0)) << 16 | w16(2); break;
    case EE_SERIAL_READ:
      *ack = false;
      put32(r, s.ee_serial);
      break;
    case EE_CAMERA_SET: s.ee_camera = byte(0); break;
    case EE_CAMERA_READ: data({s.ee_camera}); break;
    case EE_LIGHT_SET: s.ee_light = byte(0); break;
    case EE_LIGHT_READ: data({s.ee_light}); break;
    case EE_SYSTEM_SET: s.ee_system = byte(0); break;
    case EE_SYSTEM_READ: data({s.ee_system}); break;
    case EE_SYSDATE_SET: s.ee_date = w16(0); break;
    case EE_SYSDATE_READ: data16(s.ee_date); break;
    case EE_INSTRBD_SET: s.ee_board = byte(0); break;
    case EE_INSTRBD_READ: data({s.ee_board}); break;
    case ADC_P12: data({s.adc_p12}); break;
    case ADC_N15: data({s.adc_n15}); break;
    case ADC_P15: data({s.adc_p15}); break;
    case ADC_P200: data({s.adc_p200}); break;
    case SYSERR: data({s.syserr}); break;
    case PZT_CHK: data({s.pzt_chk}); break;
    case POWER_CHK: data({s.power_chk}); break;
    case DD_VOLTCHK: data({s.dd_voltchk}); break;
    case RESET_UART: ++s.uart_resets; break;
    case READ_IO: {
      // Addresses 4096 to 6143 map to io[0] to io[2047], so 4100 is io[4]. The reply repeats the
      // address before the value, and an address outside the range reads as 0.
      uint16_t a = w16(0);
      data({byte(0), byte(1), a >= 4096 && a < 6144 ? s.io[a - 4096] : uint8_t(0)});
      break;
    }
    case WRITE_IO: {
      uint16_t a = w16(0);
      if (a >= 4096 && a < 6144) s.io[a - 4096] = byte(2);
      break;
    }
    case SW_VERSION: data({s.version}); break;
    case RAMP_LOAD: {
      size_t slot = byte(0);
      if (slot < s.slots.size()) {
        SimBoardState::Slot& sl = s.slots[slot];
        // Clearing the slot first drops the points of an earlier load and its complete mark. The
        // expected order is RAMP_LOAD, one or more RAMP_DATA, RAMP_COMPLETE and then RAMP_START.
        sl = SimBoardState::Slot{};
        sl.loaded = true;
        sl.ramp_id = byte(1);
        sl.polar = byte(2);
        sl.n_points = w16(3);
        sl.offset = w16(5);
        sl.trig_start = w16(7);
        sl.trig_end = w16(9);
        sl.update_rate = w16(11);
        s.loading_slot = int(slot);
      }
      break;
    }
    case RAMP_DATA: {
      uint16_t count = w16(0);
      // Points are appended, so a long ramp may come in several blocks, in order. Without an open
      // slot the points are dropped, though the status is still returned.
      if (s.loading_slot >= 0)
        for (int i = 0; i < count; ++i) s.slots[size_t(s.loading_slot)].points.push_back(w16(3 + 2 * i));  // after the count and its checksum
      data({s.ramp_data_status});
      break;
    }
    case RAMP_COMPLETE:
      // Only from here on can RAMP_START play the slot.
      if (s.loading_slot >= 0) s.slots[size_t(s.loading_slot)].complete = true;
      s.loading_slot = -1;
      break;
    case RAMP_DELETE:
      if (byte(0) < s.slots.size()) s.slots[byte(0)] = SimBoardState::Slot{};
      break;
    case RAMP_START:
      s.running_slot = byte(0);
      if (clock && byte(0) < s.slots.size() && s.slots[byte(0)].complete) {
        const SimBoardState::Slot& sl = s.slots[byte(0)];
        const double hz = ramp_clock_hz(sl.update_rate);
        // One tick value serves both the end time and the world's ramp, so the two agree on the
        // start. 500 points at 1000 a second end half a second later.
        const int64_t t0 = clock->ticks();
        s.ramp_end = SimClock::seconds_of(t0) + double(sl.points.size()) / hz;
        if (world) world->ramp = {sl.points, t0, hz, double(sl.offset), true, double(sl.trig_start)};
        // The gauge's board drives no phase shifter, only its PIFOC: its ramps scan the focus.
        if (world && s.board == 7) world->ramp_drives_focus = true;
      }
      break;
    case RAMP_IDLE: {
      // Counts down before the test, so a value of 3 gives two busy answers and then, if the ramp
      // has played out, an idle one.
      if (s.idle_after_reads > 0) --s.idle_after_reads;
      const bool playing = clock && s.running_slot >= 0 && clock->now() < s.ramp_end;
      const bool idle = s.idle_after_reads == 0 && !playing;
      data({uint8_t(idle ? 1 : 0)});
      // Forgetting the slot keeps later reads idle without looking at the clock again.
      if (idle) s.running_slot = -1;
      break;
    }
    case RAMP_ABORT: s.running_slot = -1; break;
    case RAMP_DAC: s.ramp_dac = w16(0); break;
    case RAMP_UPDATERATE:
      // Changes the stored slot only. A ramp already playing keeps the rate worked out when it
      // started.
      if (byte(0) < s.slots.size()) s.slots[byte(0)].update_rate = w16(1);
      data({s.update_rate_status});
      break;
    case PZT3_DISCONNECT: s.pzt3_disconnect = byte(0); break;
    case PIFOC_LEVEL:
      s.pifoc_level = w16(0);
      if (world) {
        world->pifoc_level = s.pifoc_level;
        if (world->ramp_drives_focus) world->ramp.started = false;  // parked: no longer played
      }
      break;
    case PIFOC_RESET:
      s.pifoc_reset_value = w16(0);
      s.pifoc_reset_byte = byte(2);
      break;
    case CAMERA_RES: s.camera_res = byte(0); break;
    case PZT_TYPE:
      s.pzt_type = byte(0);
      if (world) world->ramp_drives_focus = s.pzt_type == 1;
      break;
    case PC_READ:
      *ack = false;
      put16(r, s.pc_words[0]);
      put16(r, s.pc_words[1]);
      for (int32_t v : s.pc_values) put32(r, uint32_t(v));
      r->push_back(s.pc_shift);
      break;
    case PC_ADC_SET:
      s.adc_channel = byte(0);
      s.adc_range = byte(1);
      s.adc_enable = byte(2);
      s.adc_setup = w16(3);
      break;
    case PC_ADC_READ:
      *ack = false;
      r->push_back(s.adc_shift);
      put32(r, uint32_t(s.adc_value[byte(0) & 7]));
      break;
    case RAMP_COMP_LOAD:
      for (int i = 0; i < 7; ++i) s.comp_load[i] = byte(i);
      break;
    case PC_RAMP_DONE: ++s.pc_ramp_done; break;
    case EXPANSION_BD: data({s.expansion}); break;
    case LCZDRIVE: s.lczdrive = byte(0); break;
    case CUSTOM_CAMERA: s.custom_camera.assign(d, d + std::max(n, 0)); break;
    case ZOOMPOS_REPORT: s.zoompos_report = byte(0); break;
    case TURRETPOS_REPORT: s.turretpos_report = byte(0); break;
    case WAND: s.wand = byte(0); break;
    case PELTA_INIT:
      // The counter counts from 0 where the stage stands.
      if (world) pelta_offset = -sim_dmi_counts(world, pelta_gauge.metres(world, clock ? clock->now() : 0.0), pelta_mode, 254);
      data({s.pelta_init_reply});
      break;
    case PELTA_POS:
      *ack = false;
      if (world) {
        const double t = clock ? clock->now() : 0.0;
        // The unsigned casts keep the low 32 bits, so the position wraps round as a 32-bit counter
        // does. Without a world, the position held in the state is returned as it is.
        s.pelta_pos = int32_t(uint32_t(uint64_t(pelta_offset + sim_dmi_counts(world, pelta_gauge.metres(world, t), pelta_mode, 254))));
      }
      put32(r, uint32_t(s.pelta_pos));
      r->push_back(s.pelta_status[0]);
      r->push_back(s.pelta_status[1]);
      break;
    case LLC_STABLE: data({s.llc_stable}); break;
    case VIDEO_PR: ++s.video_prints; break;
    case LOCK_POS: s.focus_lock = byte(0); break;
    case WAND_MOTION: data({s.wand_motion}); break;
    case WAND_MODE: data({s.av_mode}); break;
    case WAND_MODE2: data({s.rs_mode}); break;
    case PZT3: data({s.pzt3}); break;
    case PZT3_RESET: ++s.pzt3_resets; break;
    case PZT3_STATUS: data({s.pzt3_status}); break;
    case PZT3_PWRCHK: data({s.pzt3_pwrchk}); break;
    case PZT3_RAMP:
      for (int i = 0; i < 3; ++i) s.pzt3_ramp[i] = w16(2 * i);
      break;
    case PELTA: data({s.pelta}); break;
    case CHANGE_ALIGNVIEW: s.av_mode = byte(0); break;
    case CHANGE_RINGSPOT: s.rs_mode = byte(0); break;
    case AV_MOVING:
      // Answers first and counts down afterwards: a value of 2 reads as 1, 1, then 0. RS_MOVING
      // works the same way.
      data({uint8_t(s.av_moving_reads > 0 ? 1 : 0)});
      if (s.av_moving_reads > 0) --s.av_moving_reads;
      break;
    case RS_MOVING:
      data({uint8_t(s.rs_moving_reads > 0 ? 1 : 0)});
      if (s.rs_moving_reads > 0) --s.rs_moving_reads;
      break;
    case QDX_LOCKEDP: data({s.qdx_locked}); break;
    case QDX_MEASERR: data({s.qdx_measerr}); break;
    case RESET_QDX: ++s.qdx_resets; break;
    case SHUTTER_STATE: s.shutter_state = byte(0); break;
    case SHUTTER_OUTPUT: s.shutter_output = byte(0); break;
    default: break;
  }
}

// Reads key=value lines into the board's state. The first line it can't take ends the call with
// false, and the settings from the lines before it stay applied.
bool sim_board_settings(const char* path, SimBoard* board, std::string* port) {
  std::ifstream in(path);
  if (!in) return false;
  SimBoardState& s = board->state;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    // Nothing is trimmed: "version = 3" yields the key "version " with its space, which is turned
    // away as unknown.
    const std::string key = line.substr(0, eq), text = line.substr(eq + 1);
    // Handled before the number is parsed, because this value is text.
    if (key == "port") {
      *port = text;
      continue;
    }
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The whole value must be a decimal number; "12x" stops the reading.
    if (text.empty() || *end) return false;
    struct Field {
      const char* key;
      uint8_t* byte;
    };
    // Each entry points into this board's own state, so a further one-byte setting needs only one
    // more row.
    const Field bytes[] = {{"ee_system", &s.ee_system}, {"ee_camera", &s.ee_camera}, {"ee_light", &s.ee_light},
                           {"ee_board", &s.ee_board},   {"version", &s.version},     {"syserr", &s.syserr},
                           {"power_chk", &s.power_chk}, {"pzt_chk", &s.pzt_chk},     {"adc_p12", &s.adc_p12},
                           {"adc_n15", &s.adc_n15},     {"adc_p15", &s.adc_p15},     {"adc_p200", &s.adc_p200},
                           {"dd_voltchk", &s.dd_voltchk}, {"pzt3", &s.pzt3},         {"pzt3_pwrchk", &s.pzt3_pwrchk},
                           {"pzt3_status", &s.pzt3_status}};
    bool known = false;
    for (const Field& f : bytes)
      if (key == f.key) {
        *f.byte = uint8_t(v);
        known = true;
      }
    if (key == "board") {
      s.board = int(v);
      // Clearing before resizing drops any ramps held for the previous board type. ee_board is a
      // separate setting and doesn't follow.
      s.slots.clear();
      s.slots.resize(v == 1 || v == 7 ? 12 : 4);
    } else if (key == "ee_serial") {
      s.ee_serial = uint32_t(v);
    } else if (key == "ee_date") {
      s.ee_date = uint16_t(v);
    } else if (!known) {
      return false;
    }
  }
  return true;
}

// Opens the pseudo terminal and then picks one of two ways of being served: with a clock the port
// joins the shared list, without one it starts a thread. The device must outlive the port, which
// keeps only a pointer to it.
SimBoardPort::SimBoardPort(SimSerialDevice* board, SimClock* clock) : board_(board), clock_(clock) {
  if (!board_->clock) board_->clock = clock;
  char name[256] = {};
  int slave = -1;
  // On failure the port is neither listed nor given a thread, and master_ stays at -1 so that the
  // destructor closes nothing.
  if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
    master_ = -1;
    return;
  }
  termios t{};
  tcgetattr(master_, &t);
  cfmakeraw(&t);
  tcsetattr(master_, TCSANOW, &t);
  // The slave stays raw until the program opens it; the board's end never blocks.
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  close(slave);
  // serve reads until nothing is left while it holds the port's lock; a blocking read there would
  // never let go of it.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  slave_ = name;
  if (clock_) {
    std::lock_guard<std::mutex> g(g_ports_lock);
    g_virtual_ports.push_back(this);
    g_virtual_clock = clock_;
    // From now on the program's serial waits pass through sim_board_wait, which is what serves the
    // virtual ports.
    sio_wait = &sim_board_wait;
  } else {
    thread_ = std::thread([this] {
      pollfd p{master_, POLLIN, 0};
      for (;;) {
        {
          std::lock_guard<std::mutex> g(lock_);
          if (stop_) return;
        }
        // Served at every input and at least every 20 ms: a device's own lines (a home search
        // that ends) go out while the program only waits to read.
        (void)poll(&p, 1, 20);
        serve();
      }
    });
  }
}

// Stops whatever could still use the port, first the thread and then the shared list, and closes
// the descriptor last.
SimBoardPort::~SimBoardPort() {
  if (thread_.joinable()) {
    {
      // The lock must be released before the join: the thread needs it to see stop_, and holding
      // it would leave both waiting for each other.
      std::lock_guard<std::mutex> g(lock_);
      stop_ = true;
    }
    thread_.join();
  }
  if (clock_) {
    std::lock_guard<std::mutex> g(g_ports_lock);
    g_virtual_ports.erase(std::remove(g_virtual_ports.begin(), g_virtual_ports.end(), this),
                          g_virtual_ports.end());
    // The last virtual port to go puts the plain poll wait back and drops the clock.
    if (g_virtual_ports.empty()) {
      sio_wait = &sio_wait_poll;
      g_virtual_clock = nullptr;
    }
  }
  if (master_ >= 0) close(master_);
}

// Makes one pass for the device: takes in what has arrived, answers every complete frame and adds
// what the device sends unasked. Returns true if there was anything to send. The lock keeps the
// port's thread and other callers from mixing their bytes.
bool SimBoardPort::serve() {
  std::lock_guard<std::mutex> g(lock_);
  uint8_t buf[4096];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    // Ends the loop both when nothing more is waiting and when the program's end is closed.
    if (n <= 0) break;
    pending_.insert(pending_.end(), buf, buf + n);
  }
  std::vector<uint8_t> out;
  // One read may hold several commands or part of one; an unfinished tail stays in pending_ for
  // the next pass.
  for (size_t size; (size = board_->frame_size(pending_.data(), pending_.size())) > 0;) {
    std::vector<uint8_t> f(pending_.begin(), pending_.begin() + long(size));
    pending_.erase(pending_.begin(), pending_.begin() + long(size));
    board_->handle(f, &out);
  }
  // Runs even when no command came, so a device can send lines of its own.
  board_->tick(&out);
  if (out.empty()) return false;
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = write(master_, out.data() + done, out.size() - done);
    // The master doesn't block, so a full terminal buffer gives EAGAIN and the write is tried
    // again; other errors give up the rest.
    if (n > 0) done += size_t(n);
    else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
  }
  // Marks new output: sim_board_wait compares this count with seen_seq_, and serve_until compares
  // it before and after its wait.
  ++out_seq_;
  return true;
}

void SimBoardPort::send_report(uint8_t code, uint8_t value) { send_bytes(SimBoard::report(code, value)); }

void SimBoardPort::send_bytes(const std::vector<uint8_t>& out) {
  std::lock_guard<std::mutex> g(lock_);
  (void)!write(master_, out.data(), out.size());
  ++out_seq_;
}

// Stands in for the program's serial wait while virtual ports exist. Returns 0 once fd can be
// read; otherwise it moves the virtual clock on by the full ms and returns -1.
int sim_board_wait(int fd, short events, int ms) {
  if (!(events & POLLIN)) return sio_wait_poll(fd, events, ms);
  std::vector<SimBoardPort*> ports;
  SimClock* clock;
  {
    std::lock_guard<std::mutex> g(g_ports_lock);
    ports = g_virtual_ports;
    clock = g_virtual_clock;
  }
  // Something the board wrote that the program has not waited for yet is on its way: wait for
  // it in real time. Otherwise give the program's last bytes a moment to reach the board: only
  // a board that stays silent costs the virtual clock the whole wait.
  for (int round = 0; round < 2; ++round) {
    bool fresh = false;
    for (SimBoardPort* p : ports) {
      // serve takes the port's lock itself, so the lock below may only be taken after it returns.
      p->serve();
      std::lock_guard<std::mutex> g(p->lock());
      if (p->out_seq_ != p->seen_seq_) fresh = true;
    }
    if (fresh) {
      // Bounded: bytes the program took without waiting leave the mark stale.
      int spent = sio_wait_poll(fd, events, std::min(ms, 2000));
      // All ports are marked as seen whether or not bytes came, so a stale mark costs only one
      // bounded wait.
      for (SimBoardPort* p : ports) {
        std::lock_guard<std::mutex> g(p->lock());
        p->seen_seq_ = p->out_seq_;
      }
      if (spent >= 0) return 0;
      break;
    }
    if (sio_wait_poll(fd, events, 0) >= 0) return 0;
    if (round == 0) {
      // The program's own port is watched too: a device served in real time on its own thread
      // answers there while the virtual boards stay silent, and its answer ends the wait.
      std::vector<pollfd> masters{pollfd{fd, POLLIN, 0}};
      for (SimBoardPort* p : ports) masters.push_back(pollfd{p->master_, POLLIN, 0});
      // Input at a board's end also wakes this poll; the second round then serves it and looks for
      // the answer.
      if (poll(masters.data(), masters.size(), 200) > 0 && (masters[0].revents & POLLIN)) return 0;
    }
  }
  if (clock) clock->advance(ms / 1000.0);
  return -1;
}

// Takes no real time: a pause of 500 ms just puts the virtual clock half a second ahead.
void sim_board_sleep(int32_t ms) {
  std::lock_guard<std::mutex> g(g_ports_lock);
  if (g_virtual_clock) g_virtual_clock->advance(ms / 1000.0);
}

// Serves the port once and, if something was written, waits up to ms of real time until the
// program's side can read it.
void SimBoardPort::serve_delivered(int ms, bool await_input) {
  // A byte the program wrote may still be on its way to the master side.
  pollfd in{master_, POLLIN, 0};
  if (await_input && poll(&in, 1, 0) <= 0) (void)poll(&in, 1, 20);
  if (!serve()) return;
  // The pseudo terminal hands written bytes to the slave's queue a moment later; polling a second
  // descriptor of the slave sees them arrive without taking them.
  const int fd = open(slave_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  pollfd p{fd, POLLIN, 0};
  (void)poll(&p, 1, ms);
  close(fd);
}

// Serves the port in real time until due, then returns once the answers written meanwhile can be
// read on the program's side.
void SimBoardPort::serve_until(std::chrono::steady_clock::time_point due) {
  using clock = std::chrono::steady_clock;
  // Takes the lock because the port's own thread may be raising the count at the same moment.
  const auto written = [this] {
    std::lock_guard<std::mutex> g(lock_);
    return out_seq_;
  };
  // The program waits in this call: what is written meanwhile (here or by the port's thread) is
  // still unread when the call ends.
  const uint64_t before = written();
  // Called late, the program's last bytes get a moment to reach the device's end.
  const bool late = clock::now() >= due;
  for (bool last = false; !last;) {
    const auto now = clock::now();
    last = now >= due;
    // Rounding up turns a remaining 0.4 ms into 1; rounding down would poll with 0 and spin until
    // due.
    const int ms = last ? (late ? 1 : 0)
                        : int(std::ceil(std::chrono::duration<double, std::milli>(due - now).count()));
    pollfd in{master_, POLLIN, 0};
    const int ready = poll(&in, 1, ms);
    // A closed end makes poll return at once without POLLIN, so staying in the loop would spin.
    if (ready > 0 && !(in.revents & POLLIN)) {
      // The program's end closed: nothing more to answer before the frame.
      std::this_thread::sleep_until(due);
      break;
    }
    // Served input earns another pass even after due, so the loop ends only when a final poll
    // finds nothing waiting.
    if (ready > 0) serve(), last = false;
  }
  if (written() == before) return;
  // The pseudo terminal hands written bytes to the slave's queue a moment later; polling a second
  // descriptor of the slave sees them arrive without taking them.
  const int fd = open(slave_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  pollfd p{fd, POLLIN, 0};
  (void)poll(&p, 1, 1000);
  close(fd);
}

void sim_board_sleep_serving(int32_t ms) {
  std::vector<SimBoardPort*> ports;
  SimClock* clock;
  {
    std::lock_guard<std::mutex> g(g_ports_lock);
    ports = g_virtual_ports;
    clock = g_virtual_clock;
  }
  // Served before the clock moves, so a command written ahead of the pause takes effect at its
  // start; a RAMP_START, for one, takes its start tick from then.
  for (SimBoardPort* p : ports) p->serve_delivered(200, true);
  if (clock) clock->advance(ms / 1000.0);
  // What the devices send on their own by the end of the pause.
  for (SimBoardPort* p : ports) p->serve_delivered(200, false);
}

// Reads 0 when no virtual port is registered.
double sim_board_clock_sec() {
  std::lock_guard<std::mutex> g(g_ports_lock);
  return g_virtual_clock ? g_virtual_clock->now() : 0;
}

// Whole seconds only: a clock at 1.9 adds 1 to the epoch.
int64_t sim_board_time_sec() { return sim_board_epoch + int64_t(std::floor(sim_board_clock_sec())); }
