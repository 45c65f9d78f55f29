// The motion configuration file reader: a header skipped up to the first AXIS line, then keyword
// lines per axis section, ending at the first blank line; each value range-checked as read, the
// sections closed out with the calibration's PID sets and compensation names, and the whole
// record validated at the end. Every fault stops the reading with its line number.
#include "instrument/motion/motion_config.h"

#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "files/syscal/syscal.h"

namespace {

// The length is measured after the newline and one carriage return before it are taken off, so a
// line of exactly 511 characters is still read.
constexpr size_t kMaxLine = 511;
constexpr size_t kMaxConfigName = 15;
// Each mark is one above the largest value its keyword accepts (16777215 and 65535), so no file
// value can be mistaken for it. MOTOR_NUM fills an address only while the mark stands: motor 3
// gives 0xC014 and 0xC011, and an address given by its own keyword wins whichever line comes
// first.
constexpr uint32_t kAddressNotSet = 16777216, kCommutationNotSet = 65536;

enum class Form { Integer, Unsigned, Signed, Float, Bool };  // Bool: an integer kept as 0 or 1

using Setter = void (*)(mcConfig& c, int axis, int64_t v, double f);

// One row ties a word to its reading form, its range and the place it is stored. The setter does
// no checking of its own, so it may only be called after the range test has passed. PID rows use
// the setter's arguments differently: the set index travels in the upper half of v and the value
// in f.
struct Keyword {
  const char* text;
  Form form;
  double lo, hi;  // accepted range of the value read; lo > hi: any
  Setter set;
};

// Replaces one field of a packed word and leaves its neighbours alone. LIMIT_DELAY 5 has shift 3
// and width 3: the mask is 0x38 and the bits written are 0x28. Bits of v beyond the width are
// dropped, so the range in the table has to fit the width.
template <class T>
void set_bits(T& word, int shift, int width, int64_t v) {
  const T mask = T(((1u << width) - 1u) << shift);
  word = T((word & ~mask) | ((T(v) << shift) & mask));
}

// A 16-bit register that holds 0 when the value exceeds its field; the full value is kept apart.
uint16_t reg16(int64_t v, int64_t max) { return v > max ? 0 : uint16_t(v); }

// These shorthands expand to the names c and axis, the parameter names of the lambda that KW
// builds, so they work only inside a KW body.
#define A(field) c.axis[axis].field
#define S(field) c.servo[axis].field
// The lambda captures nothing, which lets it convert to the plain function pointer in Keyword. A
// body with several assignments needs its own parentheses, since the preprocessor would otherwise
// split it at the commas.
#define KW(text, form, lo, hi, body) Keyword{text, Form::form, lo, hi, [](mcConfig& c, int axis, int64_t v, double f) { \
    (void)c, (void)axis, (void)v, (void)f; body; }}
constexpr double kAny = 1, kNone = 0;  // lo = 1 > hi = 0: no range

// The keywords read by value, by table. The words needing their own parsing come after.
const Keyword kValueKeywords[] = {
    KW("GOT_AXIS", Integer, 0, 1, set_bits(A(flags), 0, 1, v)),
    KW("GOT_ENCODER", Integer, 0, 1, set_bits(A(flags), 1, 1, v)),
    KW("GOT_LIMITS", Integer, 0, 1, set_bits(A(flags), 2, 1, v)),
    KW("LIMIT_DELAY", Integer, 0, 7, set_bits(A(flags), 3, 3, v)),
    KW("LIMIT_POL", Integer, 0, 1, set_bits(A(flags), 6, 1, v)),
    KW("HOME_DIR", Integer, 0, 1, set_bits(A(flags), 7, 1, v)),
    KW("DRIVE_VCC", Integer, 0, 1, set_bits(A(dir_flags), 0, 1, v)),
    KW("DRIVE_REV", Integer, 0, 1, set_bits(A(dir_flags), 1, 1, v)),
    KW("PROG_REV", Integer, 0, 1, set_bits(A(dir_flags), 2, 1, v)),
    KW("MAN_REV", Integer, 0, 1, set_bits(A(dir_flags), 3, 1, v)),
    KW("ENC_REV", Integer, 0, 1, set_bits(A(dir_flags), 4, 1, v)),
    KW("HOME_TYPE", Integer, 0, 6, A(home_type) = uint8_t(v)),
    KW("DRIVE_ON", Integer, 0, 3, A(drive_on) = uint8_t(v)),
    KW("DRIVE_LOW", Integer, 0, 3, A(drive_low) = uint8_t(v)),
    KW("DRIVE_OFF", Integer, 0, 3, A(drive_off) = uint8_t(v)),
    KW("STICK_DEAD", Integer, 0, 31, A(stick_dead) = uint8_t(v)),
    KW("STICK_CROSS", Integer, 0, 127, A(stick_cross) = uint8_t(v)),
    KW("STICK_K", Integer, 1, 3, A(stick_k) = uint8_t(v)),
    KW("MAN_SS_RATE", Integer, 1, 5000, A(man_ss_rate) = uint16_t(v)),
    KW("MAN_ACCEL", Unsigned, 1, 16777215, (A(man_accel) = reg16(v, 32767), S(man_accel_full) = uint32_t(v))),
    KW("AVOID_LO", Integer, 1, 16383, A(avoid_lo) = uint16_t(v)),
    KW("AVOID_HI", Integer, 1, 16383, A(avoid_hi) = uint16_t(v)),
    KW("PROG_SS_RATE", Integer, 1, 5000, A(prog_ss_rate) = uint16_t(v)),
    KW("PROG_RATE", Unsigned, 1, 16777215, (A(prog_rate) = reg16(v, 16383), S(prog_rate_full) = uint32_t(v))),
    KW("PROG_ACCEL", Unsigned, 1, 16777215, (A(prog_accel) = reg16(v, 32767), S(prog_accel_full) = uint32_t(v))),
    KW("FINE_RATE", Integer, 1, 1600, A(fine_rate) = uint16_t(v)),
    KW("STOP_ACCEL", Unsigned, 1, 16777215, (A(stop_accel) = reg16(v, 32767), S(stop_accel_full) = uint32_t(v))),
    KW("MULT", Integer, 2, 16383, A(mult) = uint16_t(v)),
    KW("HOME_LOC", Unsigned, 0, 16777215, A(home_loc) = uint32_t(v)),
    KW("BACKLASH", Unsigned, 0, 1677721, A(backlash) = uint32_t(v)),
    KW("PD_TIME", Integer, 0, 255, A(pd_time) = uint8_t(v)),
    KW("VERSION", Signed, -32768, 32767, A(version) = int16_t(v)),
    KW("LIMIT_LOC", Unsigned, 100, 50000, A(limit_loc) = uint32_t(v)),
    KW("STEPS_PER_REV", Integer, 200, 50000, c.steps_per_rev[axis] = uint16_t(v)),
    KW("CAN_CLOSED_LOOP", Unsigned, kAny, kNone, c.can_closed_loop[axis] = uint8_t(v & 0xFF)),
    KW("HOME_LIMIT_POS", Float, kAny, kNone, c.home_limit_pos[axis] = float(f)),
    KW("Z_RANGE", Integer, 0, 4, c.z_range = uint16_t(v)),
    KW("ZT8_DISABLE", Bool, kAny, kNone, c.zt8_disable = uint8_t(v)),
    KW("SCLK_TYPE", Integer, 0, 7, c.sclk_type = uint8_t(v)),
    KW("Z_ENC_TYPE", Integer, 0, 3, c.z_enc_type = uint8_t(v)),
    KW("EIB_DISABLE", Bool, kAny, kNone, c.eib_disable = uint8_t(v)),
    KW("ZSTOP_DIR", Signed, kAny, kNone, c.zstop_dir = int16_t(v)),
    KW("AVG_CURR", Float, kAny, kNone, S(avg_curr) = float(f)),
    KW("PEAK_CURR", Float, kAny, kNone, S(peak_curr) = float(f)),
    KW("MICROSTEP", Integer, kAny, kNone, S(microstep) = uint16_t(v)),
    KW("MAN_RATE", Unsigned, 1, 16777215, (S(man_rate) = reg16(v, 16383), S(man_rate_full) = uint32_t(v))),
    KW("MOTOR_MODE", Bool, kAny, kNone, set_bits(S(motor_flags), 0, 1, v)),
    KW("MOTOR_TYPE", Bool, kAny, kNone, set_bits(S(motor_flags), 1, 1, v)),
    KW("AXIS_GROUP", Integer, 1, 8, S(axis_group) = int16_t(v)),
    KW("HOME_ZERO", Signed, kAny, kNone, S(home_zero) = int32_t(v)),
    KW("MOTOR_NUM", Integer, 1, 8,
       (S(motor_num) = uint16_t(v),
        S(command_output_address) = S(command_output_address) == kAddressNotSet ? uint32_t(0xC004 + 8 * (v - 1))
                                                                               : S(command_output_address),
        S(commutation_pos_addr) = S(commutation_pos_addr) == kCommutationNotSet ? uint32_t(0xC001 + 8 * (v - 1))
                                                                               : S(commutation_pos_addr))),
    KW("PMAC_BOARD", Integer, kAny, kNone, S(pmac_board) = uint16_t(v)),
    KW("ROTARY_STAGE", Bool, kAny, kNone, set_bits(S(stage_flags), 0, 1, v)),
    KW("ANGLE_STAGE", Bool, kAny, kNone, set_bits(S(stage_flags), 1, 1, v)),
    KW("FOLLOW_WARN", Unsigned, kAny, kNone, S(follow_warn) = uint32_t(v)),
    KW("FOLLOW_ERROR", Unsigned, kAny, kNone, S(follow_error) = uint32_t(v)),
    KW("ENC_DECODE", Unsigned, 0, 8, S(enc_decode) = uint8_t(v)),
    KW("ENC_AXIS_NUM", Unsigned, 0, 7, S(enc_axis_num) = uint8_t(v)),
    KW("GOT_DRIVER", Integer, 0, 1, S(got_driver) = uint8_t(v)),
    KW("HOME_RATE", Unsigned, 1, 16777215, (S(home_rate) = reg16(v, 16383), S(home_rate_full) = uint32_t(v))),
    KW("HOME_ACCEL", Unsigned, 1, 16777215, (S(home_accel) = reg16(v, 32767), S(home_accel_full) = uint32_t(v))),
    KW("PD_PERCENT", Integer, 0, 100, S(pd_percent) = uint8_t(v)),
    KW("ENC_GATED_INDEX_SELECT", Integer, 0, 1, set_bits(S(output_ctrl), 0, 1, v)),
    KW("ENC_INDEX_GATE_STATE", Integer, 0, 1, set_bits(S(output_ctrl), 1, 1, v)),
    KW("OUTPUT_MODE_SELECT", Integer, 0, 3, set_bits(S(output_ctrl), 2, 3, v)),
    KW("OUTPUT_INVERT_CTRL", Integer, 0, 3, set_bits(S(output_ctrl), 5, 3, v)),
    KW("COMMUTATION_ENABLE", Integer, 0, 1, set_bits(S(output_ctrl), 8, 1, v)),
    KW("POWER_UP_MODE", Integer, 0, 3, set_bits(S(output_ctrl), 9, 3, v)),
    KW("DEADBAND_GAIN_FACTOR", Signed, -32768, 32767, S(deadband_gain) = int16_t(v)),
    KW("DEADBAND_SIZE", Float, 0, 2047.9375, S(deadband_size) = uint16_t(f * 16)),
    KW("COMMAND_OUTPUT_ADDRESS", Signed, 0, 16777215, S(command_output_address) = uint32_t(v)),
    KW("FIRST_PHASE_OFFSET", Signed, -32768, 32767, S(first_phase_offset) = int16_t(v)),
    KW("SECOND_PHASE_OFFSET", Signed, -32768, 32767, S(second_phase_offset) = int16_t(v)),
    KW("NUM_COMMUTATION_CYCLES", Integer, 0, 255, S(num_commutation_cycles) = uint8_t(v)),
    KW("ENC_CTS_PER_COMMUTATION_CYCLES", Unsigned, 0, 8388607, S(enc_cts_per_commutation_cycle) = uint32_t(v)),
    KW("COMMUTATION_PHASE_ANGLE", Integer, 0, 359, S(commutation_phase_angle) = uint16_t(v)),
    KW("POWER_ON_PHASE_POS_ADDR", Signed, 0, 16777215, S(power_on_phase_pos_addr) = uint32_t(v)),
    KW("COMMUTATION_POS_ADDR", Signed, 0, 65535, S(commutation_pos_addr) = uint32_t(v)),
    KW("PARK_AIR_STAGE", Bool, kAny, kNone, S(park_air_stage) = uint8_t(v)),
    KW("MAX_PHASE_FREQ", Signed, 0, 65535, c.max_phase_freq = uint16_t(v)),
    KW("PHASE_CLOCK_FREQ", Integer, 0, 15, set_bits(c.clock, 0, 4, v)),
    KW("SERVO_CLOCK_FREQ", Integer, 0, 15, set_bits(c.clock, 4, 4, v)),
    KW("HW_CLOCK_CTRL_1_4", Integer, 0, 4095, c.hw_clock_ctrl_1_4 = uint16_t(v)),
    KW("HW_CLOCK_CTRL_5_8", Integer, 0, 4095, c.hw_clock_ctrl_5_8 = uint16_t(v)),
    KW("DAC_STROBE_WORD_1_4", Unsigned, 0, 16777215, c.dac_strobe_word_1_4 = uint32_t(v)),
    KW("DAC_STROBE_WORD_5_8", Unsigned, 0, 16777215, c.dac_strobe_word_5_8 = uint32_t(v)),
    KW("IN_POS_COUNT", Integer, 1, 1000, c.in_pos_count = uint16_t(v)),
    KW("TQS_ENABLED", Bool, kAny, kNone, set_bits(c.option_flags, 0, 1, v)),
    KW("TQS_AUTOSTART", Bool, kAny, kNone, set_bits(c.option_flags, 1, 1, v)),
    KW("AF_ALLOWABLE_ERROR", Integer, kAny, kNone, c.af_allowable_error = uint16_t(v)),
    KW("PARK_STAGE_ENABLED", Bool, kAny, kNone, c.park_stage_enabled = uint8_t(v)),
    KW("AF_ENABLED", Bool, kAny, kNone, c.af_enabled = uint8_t(v)),
    KW("AF_AVERAGES", Integer, 1, 1000, c.af_averages = uint16_t(v)),
    KW("AF_MAXDELTA", Integer, 0, 4095, c.af_maxdelta = uint16_t(v)),
};

// PID keywords: a set word, then the value, into FAST or SLOW.
const Keyword kPidKeywords[] = {
    KW("PID_PROP_GAIN", Signed, -8388608, 8388607, c.pid[axis][v >> 32].prop = int32_t(f)),
    KW("PID_DER_GAIN", Signed, -8388608, 8388607, c.pid[axis][v >> 32].der = int32_t(f)),
    KW("PID_VEL_FF_GAIN", Signed, 0, 8388607, c.pid[axis][v >> 32].vel_ff = int32_t(f)),
    KW("PID_INT_GAIN", Signed, 0, 8388607, c.pid[axis][v >> 32].integ = int32_t(f)),
    KW("PID_INT_MODE", Bool, kAny, kNone, c.pid[axis][v >> 32].int_mode = uint8_t(f != 0)),
    KW("PID_ACCEL_FF_GAIN", Signed, 0, 8388607, c.pid[axis][v >> 32].accel_ff = int32_t(f)),
    KW("PID_N1", Float, -2, 2, c.pid[axis][v >> 32].n1 = float(f)),
    KW("PID_N2", Float, -2, 2, c.pid[axis][v >> 32].n2 = float(f)),
    KW("PID_D1", Float, -2, 2, c.pid[axis][v >> 32].d1 = float(f)),
    KW("PID_D2", Float, -2, 2, c.pid[axis][v >> 32].d2 = float(f)),
};
#undef KW
#undef A
#undef S

// Words with their own parsing, and the words accepted and ignored when they stand first.
constexpr const char* kSpecialWords[] = {"AXIS", "COPY", "NAME", "JOYSTICK", "PITCH_GEARRATIO", "ENC_STEPS",
                                         "TRAVEL", "HJOYSTICK", "VJOYSTICK", "LJOYSTICK", "RJOYSTICK", "CONFIG",
                                         "DIVISORS", "QEDMI", "AF_SCALAR", "PARK_DELAY", "AXIS_COMP", "ENC_TABLE"};
// The rest of such a line is neither read nor checked. The list covers only these words, so a
// misspelt keyword still stops the reading.
constexpr const char* kIgnoredWords[] = {"LEFT_H", "LEFT_V", "RIGHT_H", "RIGHT_V", "RIGHT_R", "1/T",
                                         "PARALLEL_BIT", "INCREMENTAL", "ADC_REGISTER", "INTEGRATED_ANALOG",
                                         "PARALLEL_POS", "FILTERED_PARALLEL_POS", "TIME_BASED", "EXPONENTIAL",
                                         "ADDR", "SUM", "SIGNED", "SHIFT", "BIAS", "SIZE", "SCALE",
                                         "MAX_CHANGE", "FILTER"};
// The position in this list is the number stored in the axis's joystick field, so the order is
// part of the data: RIGHT_H is stored as 2.
constexpr const char* kJoystickWords[] = {"LEFT_H", "LEFT_V", "RIGHT_H", "RIGHT_V", "RIGHT_R"};

// The cast matters because toupper is undefined for negative values, which a plain char can hold
// for characters above 127.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& ch : u) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return u;
}

// A cursor over one line's value text.
struct Values {
  // Points into text owned by someone else, which must be zero-terminated and outlive the cursor.
  const char* p;
  // Returns an empty string at the end of the text. Callers rely on that to tell a missing value
  // from a wrong one.
  std::string word() {
    while (*p == ' ' || *p == '\t') ++p;
    const char* b = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
    return std::string(b, p);
  }
  // Reads one number of the form; false when none can be read.
  bool number(Form form, int64_t* v, double* f) {
    // Receives the count of characters consumed through %n, which is what moves the cursor past
    // the number.
    int n = 0;
    // Each form is read as the width it is kept in: an unsigned 16-bit "-3" wraps, a float beyond
    // its range becomes infinite.
    auto scan = [&](const char* fmt, auto value) {
      // The type of value selects the width written through the format, so the two must match in
      // each call below. The result is compared with 1 because %n does not count as a conversion.
      if (std::sscanf(p, fmt, &value, &n) != 1) return false;
      *f = double(value);
      *v = form == Form::Float ? 0 : int64_t(value);
      return true;
    };
    bool read = false;
    switch (form) {
      // AXIS -3 reads as 65533 here, so a test of the upper bound alone is enough to refuse
      // negative input.
      case Form::Integer: case Form::Bool: read = scan("%hu%n", (unsigned short)0); break;
      case Form::Unsigned: read = scan("%u%n", 0u); break;
      case Form::Signed: read = scan("%d%n", 0); break;
      case Form::Float: read = scan("%f%n", 0.0f); break;
    }
    // A failed read leaves the cursor and both results as they were.
    if (!read) return false;
    // Scanning stops at the first character that does not belong to the number, so 1.5 read as an
    // Integer gives 1 and leaves the cursor at the point.
    p += n;
    return true;
  }
};

// Float ranges are written as two accepting comparisons, so a value that is not a number fails
// them and is refused. The integer forms are at most 32 bits wide, which a double holds exactly.
bool in_range(const Keyword& k, int64_t v, double f) {
  if (k.lo > k.hi) return true;
  return k.form == Form::Float ? f >= k.lo && f <= k.hi : double(v) >= k.lo && double(v) <= k.hi;
}

// Finds the calibration entry for an axis letter, or -1 when the axis takes nothing from the
// calibration.
int sys_letter_index(char letter) {
  if (letter == 'r') letter = 'X';  // a lower-case r axis takes the X entries
  // The zero of a nameless axis has to be caught here: strchr would match the string's terminator
  // and yield an index one past the last letter.
  if (letter == 'a' || letter == 'b' || letter == 0) return -1;
  const char* at = std::strchr(kSysAxisLetters, letter);
  return at ? int(at - kSysAxisLetters) : -1;
}

// The values are matched by position, not by name, so reordering the members of mcPidSet would
// silently exchange gains.
void pid_from_calibration(mcPidSet& to, const sysPidHalf& from) {
  to = mcPidSet{from.p1, from.p2, from.p3, from.p4, uint8_t(from.p5), from.p6,
                from.r[0], from.r[1], from.r[2], from.r[3]};
}

// The copy belongs to whoever receives it and is released with dm_free; null means the allocation
// failed.
char* copy_text(const char* s) {
  const size_t n = std::strlen(s) + 1;
  auto* t = static_cast<char*>(dm_alloc(n));
  if (t) std::memcpy(t, s, n);
  return t;
}

// Works as a two-state reader: it skips the header until the first AXIS line, then applies each
// line to the open section. Lines are fed in order through line(), and finish() is called once
// after the last one. Nothing is undone on an error, so the record may then be partly filled.
class Reader {
 public:
  // The record is written in place. A keyword absent from the file leaves the value already there,
  // so defaults have to be filled in before reading.
  explicit Reader(mcConfig& c) : c_(c) {}
  // One line; true when the axis data have ended.
  int line(std::string_view text, bool* ended);
  int finish();
  // Advanced by the caller before each line, so it counts from 1 and header lines are included.
  int line_no = 0;

 private:
  int keyword(const std::string& key, Values& v);
  int value_keyword(const Keyword& k, Values& v);
  int pid_keyword(const Keyword& k, Values& v);
  int special(const std::string& key, Values& v);
  int open_axis(Values& v);
  void close_out(int axis);
  int validate();

  mcConfig& c_;
  bool in_data_ = false;
  // Stays -1 until the first AXIS line is accepted. Keywords are looked at only after that, so
  // their setters can use it as an index unchecked.
  int axis_ = -1;
  // Set by an AXIS_COMP line so that closing the section does not replace the name with the
  // calibration's. COPY leaves it alone, so a copied axis still takes the compensation name of its
  // own letter.
  bool comp_given_[kMcConfigAxes] = {};
  // Counts ENC_TABLE lines over the whole file, not per axis: the third such line fills the third
  // entry whichever section it stands in.
  int enc_lines_ = 0;
};

int Reader::line(std::string_view text, bool* ended) {
  *ended = false;
  // This comes before the header test, so an overlong header line also stops the reading.
  if (text.size() > kMaxLine) return ERR_CORRUPT_DATA_FILE;
  const size_t first = text.find_first_not_of(" \t\r");
  Values v{nullptr};
  // The view is not zero-terminated, while the cursor and sscanf need a terminator, hence the
  // copy.
  std::string storage(text);
  v.p = storage.c_str();
  if (!in_data_) {
    // The comparison ignores case, and word() skips leading blanks, so an indented AXIS line is
    // recognised here and then refused rather than passed over as header text.
    const std::string w = upper(v.word());
    if (w != "AXIS") return 0;
    // Keywords begin in the first column; one further in was misread by position before.
    if (first != 0) return ERR_CORRUPT_DATA_FILE;
    // Never cleared again, so a later AXIS line goes through the keyword path instead.
    in_data_ = true;
    return open_axis(v);
  }
  // Spaces and tabs alone also make a blank line. Whatever follows it in the file is not read, so
  // sections must not be separated by empty lines; a line starting with # can be used instead.
  if (first == std::string_view::npos) {
    *ended = true;
    return 0;
  }
  // Indented comment lines are refused too, because this test comes before the one for #.
  if (first != 0) return ERR_CORRUPT_DATA_FILE;
  // The cursor is passed by reference and word() has already moved it, so the handler starts at
  // the value after the keyword.
  return keyword(upper(v.word()), v);
}

int Reader::keyword(const std::string& key, Values& v) {
  // Only the first character is tested, so #MULT 16 is a comment as well.
  if (key[0] == '#') return 0;
  for (const Keyword& k : kValueKeywords)
    if (key == k.text) return value_keyword(k, v);
  for (const Keyword& k : kPidKeywords)
    if (key == k.text) return pid_keyword(k, v);
  for (const char* w : kSpecialWords)
    if (key == w) return special(key, v);
  for (const char* w : kIgnoredWords)
    if (key == w) return 0;
  // An unknown word is an error rather than a warning, so a typing mistake cannot leave a default
  // in force unnoticed.
  return ERR_CORRUPT_DATA_FILE;
}

// Keeps two failures apart: a value that cannot be read is a corrupt file, a readable one outside
// its limits is out of range. Text after the number is not looked at.
int Reader::value_keyword(const Keyword& k, Values& v) {
  int64_t n = 0;
  double f = 0;
  if (!v.number(k.form, &n, &f)) return ERR_CORRUPT_DATA_FILE;
  if (!in_range(k, n, f)) return ERR_PARAM_OUT_OF_RANGE;
  // Needed before the setter runs, because many of these values go into a one-bit field: a 2 would
  // lose its only set bit and be stored as 0.
  if (k.form == Form::Bool) n = n != 0;
  k.set(c_, axis_, n, f);
  return 0;
}

int Reader::pid_keyword(const Keyword& k, Values& v) {
  // The set word stands between the keyword and the number, as in PID_PROP_GAIN SLOW 900.
  const std::string set = upper(v.word());
  if (set != "FAST" && set != "SLOW") return ERR_CORRUPT_DATA_FILE;
  int64_t n = 0;
  double f = 0;
  // PID_INT_MODE is read unsigned; the gains signed; the filters as floats.
  const Form form = k.form == Form::Bool ? Form::Unsigned : k.form;
  if (!v.number(form, &n, &f)) return ERR_CORRUPT_DATA_FILE;
  if (!in_range(k, n, f)) return ERR_PARAM_OUT_OF_RANGE;
  // One mark covers both sets. A single FAST line therefore also keeps the calibration from
  // filling SLOW, which stays at what the record already held.
  c_.pid_from_file[axis_] = 1;
  // SLOW becomes 1 in the upper 32 bits, which the setters shift back down to index the set. The
  // value travels as a double, which holds these integers exactly.
  k.set(c_, axis_, int64_t(set == "SLOW") << 32, k.form == Form::Float ? f : double(n));
  return 0;
}

int Reader::open_axis(Values& v) {
  int64_t n = 0;
  double f = 0;
  if (!v.number(Form::Integer, &n, &f)) return ERR_CORRUPT_DATA_FILE;
  if (n > 7) return ERR_PARAM_OUT_OF_RANGE;
  // The previous section is closed before the duplicate test, so a second AXIS 2 directly after
  // the first is caught too.
  if (axis_ >= 0) close_out(axis_);
  // The marks live in the record, not in the reader, so reading a second file into the same record
  // fails at the first axis number that repeats.
  if (c_.sectioned[n]) return ERR_CORRUPT_DATA_FILE;
  axis_ = int(n);
  return 0;
}

void Reader::close_out(int axis) {
  // Set before the early return below, so that an axis without a calibration letter still counts
  // as present for COPY and for the final checks.
  c_.sectioned[axis] = 1;
  // The letter is looked up only now, so the NAME line may stand anywhere in the section.
  const int s = sys_letter_index(c_.axis[axis].name);
  const sysInfo& si = sysInfoTable[0];
  if (s < 0) return;
  // Calibration gains are used only when the file gave none for this axis; they then replace the
  // defaults of both sets.
  if (!c_.pid_from_file[axis] && si.pid[s]) {
    pid_from_calibration(c_.pid[axis][0], si.pid[s]->fast);
    pid_from_calibration(c_.pid[axis][1], si.pid[s]->slow);
  }
  if (!comp_given_[axis] && si.axisCompFiles[s]) {
    dm_free(c_.axis_comp[axis]);
    c_.axis_comp[axis] = copy_text(si.axisCompFiles[s]);
  }
}

int Reader::special(const std::string& key, Values& v) {
  int64_t n = 0;
  double f = 0;
  // Reads a fixed count of small integers. The limits passed in must fit eight bits, since the
  // value is narrowed after the test.
  auto integers = [&](int8_t* out, int count, int lo, int hi) -> int {
    for (int i = 0; i < count; ++i) {
      if (!v.number(Form::Signed, &n, &f)) return ERR_CORRUPT_DATA_FILE;
      if (n < lo || n > hi) return ERR_PARAM_OUT_OF_RANGE;
      out[i] = int8_t(n);
    }
    return 0;
  };
  if (key == "AXIS") return open_axis(v);
  if (key == "COPY") {
    if (!v.number(Form::Integer, &n, &f)) return ERR_CORRUPT_DATA_FILE;
    if (n > 7) return ERR_PARAM_OUT_OF_RANGE;
    // The source must be a section already closed, so an axis can copy only from one that stands
    // earlier in the file.
    if (!c_.sectioned[n] || int(n) == axis_) return ERR_CORRUPT_DATA_FILE;
    const int from = int(n), to = axis_;
    // The whole axis is overwritten, its letter and joystick included. COPY therefore belongs
    // first in a section, with NAME and the differing values after it; lines before it would be
    // lost.
    c_.axis[to] = c_.axis[from];
    c_.steps_per_rev[to] = c_.steps_per_rev[from];
    c_.gear_ratio[to] = c_.gear_ratio[from];
    c_.enc_steps[to] = c_.enc_steps[from];
    std::memcpy(c_.travel[to], c_.travel[from], sizeof c_.travel[to]);
    c_.can_closed_loop[to] = c_.can_closed_loop[from];
    c_.home_limit_pos[to] = c_.home_limit_pos[from];
    c_.gear_unit[to] = c_.gear_unit[from];
    c_.enc_unit[to] = c_.enc_unit[from];
    // The target keeps its own two addresses. If axis 0 has motor 1 (0xC004) and axis 1 copies it
    // and then gives MOTOR_NUM 2, the address must become 0xC00C; a copied 0xC004 would no longer
    // look unset and would stay.
    const uint32_t command = c_.servo[to].command_output_address, commutation = c_.servo[to].commutation_pos_addr;
    c_.servo[to] = c_.servo[from];
    c_.servo[to].command_output_address = command;
    c_.servo[to].commutation_pos_addr = commutation;
    std::memcpy(c_.pid[to], c_.pid[from], sizeof c_.pid[to]);
    // Carries the mark along with the gains, so gains copied from a file-given set are not
    // replaced by the calibration when this section closes.
    c_.pid_from_file[to] = c_.pid_from_file[from];
    return 0;
  }
  if (key == "NAME") {
    std::string w = v.word();
    // Only the first character counts. A missing word gives zero, which the letter test refuses.
    char letter = w.empty() ? 0 : w[0];
    if (!mc_valid_axis_letter(&letter)) return ERR_INVALID_PARAM;
    c_.axis[axis_].name = letter;
    return 0;
  }
  if (key == "JOYSTICK") {
    const std::string w = upper(v.word());
    if (w.empty()) return ERR_CORRUPT_DATA_FILE;  // a value missing, not a wrong word
    for (uint8_t i = 0; i < 5; ++i)
      if (w == kJoystickWords[i]) {
        c_.axis[axis_].joystick = i;
        return 0;
      }
    return ERR_INVALID_PARAM;
  }
  if (key == "PITCH_GEARRATIO" || key == "ENC_STEPS") {
    if (!v.number(Form::Float, &n, &f)) return ERR_CORRUPT_DATA_FILE;
    const std::string unit = upper(v.word());
    if (unit.empty()) return ERR_CORRUPT_DATA_FILE;
    const bool pitch = key == "PITCH_GEARRATIO";
    static constexpr const char* kPitchUnits[] = {"REVS_PER_IN", "REVS_PER_MM", "RATIO"};
    static constexpr const char* kEncUnits[] = {"MICRONS", "MICROINCHES", "RATIO"};
    // The first two limits are the same length in different units: 0.05 micron is 1.9685
    // microinches.
    static constexpr double kEncLeast[] = {0.05, 1.9685, 0};
    // The index of the matching word is what the record stores as the unit, so the order of the
    // unit lists must not change: the final check looks for 1 to find REVS_PER_MM.
    for (uint8_t i = 0; i < 3; ++i) {
      if (unit != (pitch ? kPitchUnits[i] : kEncUnits[i])) continue;
      if (pitch) {
        c_.gear_ratio[axis_] = float(f), c_.gear_unit[axis_] = i;
      } else {
        if (f < kEncLeast[i]) return ERR_PARAM_OUT_OF_RANGE;
        c_.enc_steps[axis_] = float(f), c_.enc_unit[axis_] = i;
      }
      return 0;
    }
    return ERR_INVALID_PARAM;
  }
  if (key == "TRAVEL") {
    double t[3];
    for (double& x : t)
      if (!v.number(Form::Float, &n, &x)) return ERR_CORRUPT_DATA_FILE;
    // Only the second and third values are compared, and equal ones are accepted. Nothing is
    // stored until all three have been read.
    if (t[1] > t[2]) return ERR_INVALID_PARAM;
    for (int i = 0; i < 3; ++i) c_.travel[axis_][i] = float(t[i]);
    return 0;
  }
  if (key == "HJOYSTICK") return integers(c_.hjoystick, 3, -1, 7);
  if (key == "VJOYSTICK") return integers(c_.vjoystick, 3, -1, 7);
  if (key == "RJOYSTICK") return integers(c_.rjoystick, 3, -1, 7);
  if (key == "LJOYSTICK") return integers(c_.ljoystick, 2, -2, 7);
  if (key == "CONFIG") {
    const std::string name = v.word();
    int64_t major = 0, minor = 0;
    if (name.empty() || !v.number(Form::Integer, &major, &f) || !v.number(Form::Integer, &minor, &f))
      return ERR_CORRUPT_DATA_FILE;
    // The name field holds fifteen characters; a longer name was cut or overran before.
    if (name.size() > kMaxConfigName) return ERR_PARAM_OUT_OF_RANGE;
    // Clearing the field first removes the rest of a longer earlier name, such as the default one,
    // and leaves the terminator in place.
    std::memset(c_.config_name, 0, sizeof c_.config_name);
    std::memcpy(c_.config_name, name.data(), name.size());
    c_.config_major = uint16_t(major), c_.config_minor = uint16_t(minor);
    return 0;
  }
  if (key == "DIVISORS") {
    for (uint16_t& d : c_.divisors) {
      if (!v.number(Form::Integer, &n, &f)) return ERR_CORRUPT_DATA_FILE;
      if (n < 1 || n > 4000) return ERR_PARAM_OUT_OF_RANGE;
      d = uint16_t(n);
    }
    return 0;
  }
  if (key == "QEDMI") {
    const std::string w = upper(v.word());
    if (w != "X" && w != "Y") return ERR_CORRUPT_DATA_FILE;
    if (!v.number(Form::Integer, &n, &f)) return ERR_CORRUPT_DATA_FILE;
    (w == "X" ? c_.qedmi_x : c_.qedmi_y) = n != 0;
    return 0;
  }
  if (key == "AF_SCALAR") {
    if (!v.number(Form::Signed, &n, &f)) return ERR_CORRUPT_DATA_FILE;
    if (n == 0) return ERR_PARAM_OUT_OF_RANGE;
    c_.af_scalar = int32_t(n);
    return 0;
  }
  if (key == "PARK_DELAY") {
    if (!v.number(Form::Float, &n, &f)) return ERR_CORRUPT_DATA_FILE;
    if (f < 0 || f > 5000) return ERR_PARAM_OUT_OF_RANGE;
    c_.servo[axis_].park_delay = float(f);
    return 0;
  }
  if (key == "AXIS_COMP") {
    // Unlike the other words this one is not put in upper case, so the name is kept as written. It
    // ends at the first blank.
    const std::string w = v.word();
    if (w.empty()) return ERR_CORRUPT_DATA_FILE;
    dm_free(c_.axis_comp[axis_]);
    c_.axis_comp[axis_] = copy_text(w.c_str());
    if (!c_.axis_comp[axis_]) return ERR_NO_MEM;
    comp_given_[axis_] = true;
    return 0;
  }
  // ENC_TABLE
  if (++enc_lines_ > kMcEncEntries - 1) {
    tb_printf("Too many encoder table entries.\n");
    return ERR_CORRUPT_DATA_FILE;
  }
  // The entry's own number must already be in place, because the parser derives the register
  // address from it.
  mcEncEntry& e = c_.enc[enc_lines_ - 1];
  if (int err = mc_parse_enc_entry(&e, v.p)) return err;
  // Clears the method of the entry behind the last one read, so that the file's entries are not
  // followed directly by a preset one. The next ENC_TABLE line fills that entry in its turn.
  if (enc_lines_ < kMcEncEntries - 1) c_.enc[enc_lines_].method = 0;
  return 0;
}

int Reader::finish() {
  // The header was skipped to the end without an AXIS line being found, so there is no section to
  // close.
  if (!in_data_) return ERR_PREMATURE_EOF;
  // The last section has no following AXIS line to close it. This must come before validation,
  // which looks only at closed sections.
  close_out(axis_);
  return validate();
}

// Checks rules that span several keywords or axes. It waits until the end because keywords may
// come in any order and one axis may refer to a later one.
int Reader::validate() {
  for (int i = 0; i < kMcConfigAxes; ++i) {
    if (!c_.sectioned[i]) continue;
    const mcAxisConfig& a = c_.axis[i];
    const bool pr = a.name == 'P' || a.name == 'R';
    const bool got_axis = a.flags & 1, got_encoder = a.flags & 2, got_limits = a.flags & 4;
    if (pr && got_axis && got_encoder) return ERR_CORRUPT_DATA_FILE;
    if (a.home_type == 3 && pr) return ERR_CORRUPT_DATA_FILE;
    if ((a.home_type == 1 || a.home_type == 2) && !got_limits) return ERR_CORRUPT_DATA_FILE;
    // Home type 3 without limits passes only when GOT_DRIVER was set to 0; the default is 1.
    if (a.home_type == 3 && !got_limits && c_.servo[i].got_driver != 0) return ERR_CORRUPT_DATA_FILE;
    if (a.home_type == 4 && got_limits) return ERR_CORRUPT_DATA_FILE;
    // Turns revolutions per millimetre into revolutions per inch: 2 becomes 50.8. The unit mark
    // stays at 1, so this must run once per reading. Done earlier, at the close of a section, it
    // would be applied again to an axis that copied the converted ratio.
    if (c_.gear_unit[i] == 1) c_.gear_ratio[i] *= 25.4f;
    // 255 is the default and means that no other axis is named. Otherwise the named axis must have
    // its own section and a home type other than 0 and 5.
    const uint8_t e = c_.servo[i].enc_axis_num;
    if (e != 255 && (e >= kMcConfigAxes || !c_.sectioned[e] || c_.axis[e].home_type == 0 || c_.axis[e].home_type == 5))
      return ERR_CORRUPT_DATA_FILE;
  }
  return 0;
}

// The calibration of system 1 supplies PID sets and compensation names; it is read when missing,
// before the configuration itself, and a failure is the reading's failure at line 0.
int ensure_calibration() {
  // A calibration path already set counts as loaded, so repeated readings do not read the
  // calibration again.
  if (sysInfoTable[0].calFilePath) return 0;
  const int err = syscal_read_file(0, nullptr);
  if (err) tb_printf("-***- %s in Line %d of configuration file -***-\n", tb_err_name(err), 0);
  return err;
}

int read_lines(std::string_view text, mcConfig* cfg) {
  Reader r(*cfg);
  int err = 0;
  // The reader's own joystick presets.
  for (int8_t& j : cfg->hjoystick) j = -1;
  for (int8_t& j : cfg->vjoystick) j = -1;
  for (int8_t& j : cfg->rjoystick) j = -1;
  cfg->ljoystick[0] = -1, cfg->ljoystick[1] = 2;
  bool ended = false;
  size_t at = 0;
  // Text ending in a newline yields no extra empty line, and a last line without one is still
  // read, because the end of the text then serves as its end.
  while (!err && !ended && at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = end + 1;
    ++r.line_no;
    // A zero byte would end the C string early and hide the rest of the line, so it is refused
    // instead.
    if (line.find('\0') != std::string_view::npos) err = ERR_CORRUPT_DATA_FILE;
    else err = r.line(line, &ended);
  }
  // Reached both after a blank line and at the end of the text. A fault found here is reported
  // with the number of the last line read, not of the line that caused it.
  if (!err) err = r.finish();
  if (err) tb_printf("-***- %s in Line %d of configuration file -***-\n", tb_err_name(err), r.line_no);
  return err;
}

// Describes how one encoder word is turned into an entry: the starting register word, how many
// words the entry takes and which options cannot be left out. Unused places in the required list
// are null and are skipped.
struct EncMethod {
  const char* word;
  int method, words;
  uint32_t base;  // the first word before the entry's own part
  const char* required[3];  // after ADDR: the value option, then FILTER
  bool xy;
};
constexpr EncMethod kEncMethods[] = {
    {"1/T", 1, 1, 0x00BFF8, {}, false},
    {"PARALLEL_BIT", 2, 1, 0x80BFF8, {}, false},
    {"INCREMENTAL", 3, 1, 0xC0BFF8, {}, false},
    {"ADC_REGISTER", 4, 1, 0x10C006, {}, false},
    {"INTEGRATED_ANALOG", 5, 2, 0x50C006, {"BIAS"}, false},
    {"PARALLEL_POS", 6, 2, 0, {"ADDR", "SIZE"}, true},
    {"FILTERED_PARALLEL_POS", 7, 3, 0, {"ADDR", "SIZE", "FILTER"}, true},
    {"TIME_BASED", 8, 2, 0x400000, {"ADDR", "SCALE"}, false},
    {"EXPONENTIAL", 9, 3, 0xD00000, {"ADDR", "MAX_CHANGE", "FILTER"}, false},
};

// Options that do not belong to the method, and words that are no option at all, give false; the
// caller then skips them together with their value.
bool applies(const std::string& option, int m) {
  if (option == "ADDR") return true;
  if (option == "SUM") return (m >= 1 && m <= 4) || (m >= 6 && m <= 8);
  if (option == "SIGNED") return m == 4 || m == 5;
  if (option == "SHIFT" || option == "SIZE") return m == 6 || m == 7;
  if (option == "BIAS") return m == 5;
  if (option == "SCALE") return m == 8;
  if (option == "MAX_CHANGE") return m == 9;
  if (option == "FILTER") return m == 7 || m == 9;
  return false;
}

}  // namespace

// May rewrite the caller's letter to upper case. The lower-case a, b and r are letters in their
// own right and are kept, so x becomes X but r does not become R.
bool mc_valid_axis_letter(char* letter) {
  if (*letter == 'a' || *letter == 'b' || *letter == 'r') return true;
  *letter = char(std::toupper(static_cast<unsigned char>(*letter)));
  // The zero test comes first because strchr would find the string's own terminator.
  return *letter && std::strchr("ABPRTXYZ", *letter);
}

// Reads e->entry and writes the other fields only after every check has passed, so a refused line
// leaves the entry unchanged.
int mc_parse_enc_entry(mcEncEntry* e, const char* text) {
  std::string line = text;
  line = line.substr(0, line.find('#'));
  Values v{line.c_str()};
  const std::string word = upper(v.word());
  const EncMethod* m = nullptr;
  for (const EncMethod& row : kEncMethods)
    if (word == row.word) m = &row;
  if (!m) {
    tb_printf("Invalid encoder type: %s\n", word.c_str());
    return ERR_INVALID_PARAM;
  }
  // Entries are numbered from 1, as the defaults fill them in, and the address arithmetic below
  // depends on it.
  const uint32_t n = e->entry;
  uint32_t first = m->base;
  // Entry 1 of INCREMENTAL gives 0xC0BFF8 + 8 = 0xC0C000, the same word as its default.
  if (m->method <= 3) first += 8 * n;
  // Two neighbouring entries share a block of eight addresses, the even one taking the next
  // address: for ADC_REGISTER entries 1 to 4 give 0x10C006, 0x10C007, 0x10C00E and 0x10C00F.
  if (m->method == 4 || m->method == 5) first += 8 * ((n - 1) / 2) + (n % 2 == 0 ? 1 : 0);
  if (m->method == 2 && n % 2 == 0) {
    tb_printf("%s must be on an ODD encoder.\n", m->word);
    return ERR_CORRUPT_DATA_FILE;
  }
  if (m->xy) {
    const std::string xy = upper(v.word());
    if (xy != "X" && xy != "Y") {
      tb_printf("Expected an X or Y after %s.\n", m->word);
      return ERR_CORRUPT_DATA_FILE;
    }
    // Replaces the zero base of these two methods. The low 16 bits stay empty for ADDR, which both
    // require.
    first = xy == "X" ? (m->method == 6 ? 0x600000 : 0x700000) : (m->method == 6 ? 0x200000 : 0x300000);
  }
  int32_t second = 0;
  uint32_t third = 0;
  bool seen[3] = {};
  // Options come as word and value pairs in any order. When one is repeated, the later value wins.
  for (std::string opt = upper(v.word()); !opt.empty(); opt = upper(v.word())) {
    const std::string value = v.word();
    if (value.empty()) {
      tb_printf("Expected a value for %s.\n", opt.c_str());
      return ERR_CORRUPT_DATA_FILE;
    }
    if (!applies(opt, m->method)) continue;
    // Base 0 lets the notation decide: 0x10 is 16 and 010 is 8. A value that does not start with a
    // digit or sign counts as 0.
    const long long x = std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-' || value[0] == '+'
                            ? std::strtoll(value.c_str(), nullptr, 0) : 0;
    for (int i = 0; i < 3; ++i)
      if (m->required[i] && opt == m->required[i]) seen[i] = true;
    if (opt == "ADDR") {
      if (x < 0 || x > 65535) {
        tb_printf("Expected an Unsigned 16-Bit integer value for %s\n", opt.c_str());
        return ERR_CORRUPT_DATA_FILE;
      }
      // Only the low 16 bits are replaced, so the method bits survive: TIME_BASED with ADDR 0x1234
      // gives 0x401234.
      first = (first & ~0xFFFFu) | uint32_t(x);
    } else if (opt == "SUM") {
      first = x ? first | (1u << 16) : first & ~(1u << 16);
    } else if (opt == "SIGNED" || opt == "SHIFT") {
      // Both options can share bit 19 because no method accepts both.
      first = x ? first | (1u << 19) : first & ~(1u << 19);
    } else if (opt == "BIAS") {
      // The bias is stored with eight bits below it: 3 becomes 768.
      second = int32_t(x * 256);
    } else if (opt == "SIZE") {
      if (x < 1 || x > 24) {
        tb_printf("Invalid size value.\n");
        return ERR_PARAM_OUT_OF_RANGE;
      }
      // Builds a mask of that many low bits: SIZE 12 gives 0xFFF. The limit of 24 also keeps the
      // shift within the word.
      second = int32_t((1u << x) - 1);
    } else if (opt == "SCALE" || opt == "MAX_CHANGE") {
      second = int32_t(x);
    } else if (opt == "FILTER") {
      third = uint32_t(x);
    }
  }
  // Gathers every absent option, so that one message names them all.
  std::string missing;
  for (int i = 0; i < 3; ++i)
    if (m->required[i] && !seen[i]) missing += (missing.empty() ? "" : ", ") + std::string(m->required[i]);
  if (!missing.empty()) {
    tb_printf("Missing required information for %s: %s\n", m->word, missing.c_str());
    return ERR_CORRUPT_DATA_FILE;
  }
  // Without SHIFT the mask is cut to 19 bits, so SIZE 24 ends as 0x7FFFF. This waits until all
  // options are read, since SHIFT may come after SIZE.
  if ((m->method == 6 || m->method == 7) && !(first & (1u << 19))) second &= 0x7FFFF;
  e->method = m->method;
  e->words = uint32_t(m->words);
  e->word1 = first;
  e->word2 = second;
  e->word3 = third;
  return 0;
}

// Sets the starting values that a file then overrides. Fields not named here, among them the
// section marks and the compensation names, keep what they held.
void mc_config_defaults(mcConfig* c) {
  // The last two axes have no letter, so they take nothing from the calibration until a NAME line
  // gives them one.
  static constexpr char kNames[kMcConfigAxes] = {'X', 'Y', 'Z', 'P', 'R', 'T', 0, 0};
  for (int i = 0; i < kMcConfigAxes; ++i) {
    mcAxisConfig& a = c->axis[i];
    // Packs LIMIT_DELAY 4, LIMIT_POL 1 and HOME_DIR 1 into 0xE0. The axis, encoder and limit bits
    // start at 0, so the file has to declare each.
    a.flags = uint8_t((4 << 3) | (1 << 6) | (1 << 7));
    a.drive_on = 3, a.drive_low = 1, a.stick_dead = 10, a.stick_cross = 30, a.stick_k = 3;
    a.man_ss_rate = 64, a.man_accel = 10, a.avoid_lo = 1, a.avoid_hi = 1, a.prog_ss_rate = 64;
    a.prog_rate = 8000, a.prog_accel = i == 2 ? 10 : 50, a.fine_rate = 64, a.stop_accel = 4, a.mult = 16;
    // 255 lies outside the five stick numbers 0 to 4, so it cannot be confused with a stick named
    // in the file.
    a.home_loc = 4000, a.backlash = 1000, a.pd_time = 5, a.name = kNames[i], a.joystick = 255;
    c->home_limit_pos[i] = FLT_MAX;
    mcServoConfig& s = c->servo[i];
    s.microstep = 1, s.axis_group = -1, s.follow_warn = 1000, s.follow_error = 2000, s.enc_decode = 8;
    s.enc_axis_num = 255, s.got_driver = 1, s.pd_percent = 100;
    // OUTPUT_MODE_SELECT 2 and OUTPUT_INVERT_CTRL 2 in their fields, together 0x48.
    s.output_ctrl = uint16_t((2 << 2) | (2 << 5));
    // The dead band is kept in sixteenths, so 32 here is what DEADBAND_SIZE 2.0 would store.
    s.deadband_gain = -16, s.deadband_size = 32, s.command_output_address = kAddressNotSet;
    s.enc_cts_per_commutation_cycle = 1000, s.commutation_phase_angle = 120;
    s.commutation_pos_addr = kCommutationNotSet, s.park_delay = 150;
    // These repeat the 16-bit defaults above at full width; a change to one has to be made to the
    // other.
    s.man_accel_full = 10, s.prog_accel_full = i == 2 ? 10 : 50, s.prog_rate_full = 8000, s.stop_accel_full = 4;
    for (mcPidSet& p : c->pid[i]) p = mcPidSet{700, 0, 15050, 0, 0, 0, 0, 0, 0, 0};
  }
  for (int8_t& j : c->hjoystick) j = -1;
  for (int8_t& j : c->vjoystick) j = -1;
  for (int8_t& j : c->rjoystick) j = -1;
  c->ljoystick[0] = -1, c->ljoystick[1] = 2;
  std::strcpy(c->config_name, "default");
  // The last divisor starts at 0, a value the file itself cannot give, since DIVISORS accepts 1 to
  // 4000.
  c->divisors[0] = 167, c->divisors[1] = 12, c->divisors[2] = 1, c->divisors[3] = 0;
  c->z_range = 4;
  c->zstop_dir = 1;
  // The clock word holds SERVO_CLOCK_FREQ 3 in its upper four bits and PHASE_CLOCK_FREQ 0 in the
  // lower.
  c->max_phase_freq = 6527, c->clock = 3 << 4, c->hw_clock_ctrl_1_4 = c->hw_clock_ctrl_5_8 = 2258;
  c->dac_strobe_word_1_4 = c->dac_strobe_word_5_8 = 0x7FFFC0;
  for (int n = 1; n <= kMcEncEntries; ++n) {
    mcEncEntry& e = c->enc[n - 1];
    e = mcEncEntry{uint32_t(n), 0, 1, 0, 0, 0};
    // The first eight entries are preset as incremental encoders eight addresses apart, from
    // 0xC0C000 to 0xC0C038.
    if (n <= 8) e.method = 3, e.word1 = 0xC0C000 + 8 * uint32_t(n - 1);
  }
  // The last entry is zeroed altogether, its number included. ENC_TABLE lines stop one short of
  // it, so it stays that way.
  c->enc[kMcEncEntries - 1] = mcEncEntry{};
  c->in_pos_count = 1, c->af_scalar = 1, c->af_averages = 1, c->af_maxdelta = 820;
}

// The length governs, so the text needs no terminator. After a failure the record may already own
// compensation names, so it still has to go through mc_config_free.
int mc_read_config_text(const char* text, size_t length, mcConfig* cfg) {
  if (int err = ensure_calibration()) return err;
  return read_lines(std::string_view(text, length), cfg);
}

int mc_read_config_file(const char* path, mcConfig* cfg) {
  if (int err = ensure_calibration()) return err;
  // A null path takes the same way out as a file that cannot be opened.
  FILE* f = path ? u_fopen_reading(path, kSettingsFileLimit) : nullptr;
  if (!f) {
    tb_printf("-***- ERROR: Can't open file %s -***-\n", path ? path : "");
    return ERR_CANT_OPEN_FILE;
  }
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  // The file is closed before parsing starts, so no parsing error can leave it open.
  std::fclose(f);
  return read_lines(text, cfg);
}

// Releases only the compensation names, not the record itself. Setting each pointer to null keeps
// a second call, or a later reading into the same record, from freeing the same text twice.
void mc_config_free(mcConfig* cfg) {
  for (char*& s : cfg->axis_comp) {
    dm_free(s);
    s = nullptr;
  }
}
