// The controller program's variable map, family by family, and the checked accesses.
#include "instrument/motion/drivers/pmac_vars.h"

#include <cstring>
#include <iterator>

#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/motion/drivers/pmac_link.h"
#include "instrument/motion/motion.h"

namespace {

// The program versions in which a variable exists: [from, before), each a major and minor; a
// bound of 0.0 leaves that side open.
struct Span {
  // Four zeros, the default, admit every version; a one-sided span leaves its other pair at 0.0.
  uint8_t from_major = 0, from_minor = 0, before_major = 0, before_minor = 0;
};
constexpr Span from(int a, int b) { return Span{uint8_t(a), uint8_t(b), 0, 0}; }
constexpr Span before(int a, int b) { return Span{0, 0, uint8_t(a), uint8_t(b)}; }
constexpr Span between(int a, int b, int c, int d) { return Span{uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)}; }

// Versions compare by major first and by minor only when the majors are equal: 3.0 is at least
// 2.4, because 3 > 2 settles it before the minors 0 and 4 are looked at.
bool at_least(int major, int minor, int a, int b) { return major > a || (major == a && minor >= b); }
bool exists(const Span& s, int major, int minor) {
  if ((s.from_major || s.from_minor) && !at_least(major, minor, s.from_major, s.from_minor)) return false;
  if ((s.before_major || s.before_minor) && at_least(major, minor, s.before_major, s.before_minor)) return false;
  return true;
}

// A variable: letter and number; in the per-motor families the number is mul x motor + n, mul
// 100 unless the row gives another.
struct Row {
  // The position of a row in its table is its code, so rows must not be inserted, removed or
  // reordered; a new one goes at the end.
  char letter;
  uint16_t n;
  // L for a long, D for a double, S for four characters packed in a long; resolve refuses an
  // access whose type differs from the row's.
  char type = 'L';
  Span span{};
  // 0 stands for 100, not for no factor; map_row uses the field in the per-motor families only.
  uint8_t mul = 0;
};
constexpr char D = 'D', S = 'S', L = 'L';

constexpr Row kAction[] = {{'P', 30}, {'P', 31}, {'P', 32}, {'P', 950}, {'P', 951},
                           {'P', 952}, {'P', 953}, {'P', 954}, {'P', 955}};

// One controller variable can stand under two codes whose spans do not meet: P87 is code 10 before
// 2.0 and code 58 from 3.0, and between those versions neither code has it.
constexpr Row kGeneral[] = {
    {'P', 938}, {'P', 27}, {'P', 12}, {'P', 38}, {'P', 39}, {'P', 965}, {'P', 966}, {'Q', 107}, {'P', 89},
    {'P', 88},
    {'P', 87, L, before(2, 0)}, {'P', 86, L, before(2, 0)}, {'P', 85}, {'P', 77}, {'P', 80, L, before(2, 0)},
    {'P', 79}, {'P', 78}, {'P', 67}, {'P', 56, L, before(2, 0)}, {'P', 21},
    {'P', 22}, {'P', 23}, {'P', 24}, {'P', 25}, {'P', 26}, {'P', 28}, {'P', 29}, {'P', 912}, {'P', 913},
    {'P', 914},
    {'P', 915}, {'P', 946}, {'P', 947}, {'P', 1}, {'P', 2}, {'P', 90}, {'P', 91}, {'P', 92}, {'I', 51},
    {'P', 958},
    {'P', 962}, {'P', 963}, {'P', 964}, {'M', 999}, {'M', 1010, L, from(0, 7)}, {'M', 1011, L, from(0, 7)},
    {'M', 1012, L, from(0, 7)}, {'M', 1013, L, from(0, 7)}, {'I', 64}, {'I', 900},
    {'I', 901}, {'I', 902}, {'I', 903}, {'I', 907}, {'I', 905}, {'I', 909}, {'P', 73, L, from(2, 2)},
    {'P', 74, L, from(2, 2)}, {'P', 87, L, from(3, 0)}, {'P', 93, L, from(3, 0)},
    {'P', 86, L, from(3, 0)}, {'M', 1009, L, from(3, 1)}, {'M', 986, L, from(3, 2)}, {'M', 987, L, from(3, 2)},
};
// Catches a row dropped or added by accident, which could shift the codes after it; two rows
// swapped would still pass.
static_assert(std::size(kGeneral) == 64);

// Code 8, the host-interrupt flag, moves with the version: see interrupt_flag.
constexpr Row kInterrupt[] = {{'M', 112}, {'M', 111}, {'P', 995}, {'P', 996}, {'P', 997},
                              {'P', 987}, {'P', 975}, {'P', 976}, {'M', 113, L, from(2, 0)},
                              {'M', 1002, L, from(2, 0)}};

// Some numbers closed here at 2.0 come back in another family under another code: P73 is joystick
// code 2 before 2.0 and general code 56 from 2.2.
constexpr Span kOld = before(2, 0);
// Codes 12, 13 and 16 to 19 are doubles, and the joystick write takes longs only: before 2.0 they
// answer ERR_PMAC_WRONG_VAR_TYPE, from 2.0 on ERR_MC_WRONG_VERSION, since the version is tested
// first.
constexpr Row kJoystick[] = {
    {'P', 71}, {'P', 72}, {'P', 73, L, kOld}, {'P', 74, L, kOld}, {'P', 75}, {'P', 76, L, kOld},
    {'P', 68, L, kOld}, {'P', 69, L, kOld}, {'P', 60, L, kOld}, {'P', 59, L, kOld}, {'P', 58, L, kOld},
    {'P', 57, L, kOld}, {'P', 949, D, kOld}, {'P', 956, D, kOld}, {'P', 70, L, kOld}, {'P', 65, L, kOld},
    {'P', 929, D, kOld}, {'P', 930, D, kOld}, {'P', 931, D, kOld}, {'P', 932, D, kOld}, {'P', 62, L, kOld},
    {'P', 52},
};
static_assert(std::size(kJoystick) == 22);

constexpr Row kPendant[] = {
    {'P', 989}, {'P', 990}, {'P', 991}, {'P', 992}, {'P', 993}, {'P', 994}, {'P', 988},
    {'P', 84, L, kOld}, {'P', 83, L, kOld}, {'P', 82}, {'P', 81}, {'P', 63}, {'P', 64}, {'P', 61},
    {'P', 916}, {'P', 919}, {'P', 960}, {'P', 961},
};
static_assert(std::size(kPendant) == 18);

// Codes 0 to 3 are the string variables, read by mc_pmac_get_config_var_string; the long read
// refuses them. Codes 13 to 15 need version 3.0, where P62 and P80 no longer answer to the
// joystick and general codes they have before 2.0.
constexpr Row kConfig[] = {
    {'P', 3, S}, {'P', 4, S}, {'P', 5, S}, {'P', 6, S}, {'P', 7}, {'P', 8}, {'P', 9}, {'P', 10},
    {'P', 33}, {'P', 34}, {'P', 35}, {'P', 36}, {'P', 37}, {'P', 62, L, from(3, 0)}, {'P', 80, L, from(3, 0)},
    {'M', 1008, L, from(3, 0)},
};
static_assert(std::size(kConfig) == 16);

// With the usual factor 100, code 0 of motor 3 is I307. The rows of factor 10 step by ten, so code
// 28 of motor 2 is I922, and code 96 with factor 1 runs from P967 for motor 1 to P974 for motor 8.
// Codes 99 and 100 are the same variable, P107 for motor 1, split at 1.4: version 1.3 has to be
// asked with 99, version 1.4 with 100.
constexpr Row kMotor[] = {
    {'I', 7}, {'I', 8}, {'I', 9}, {'M', 1}, {'M', 20}, {'M', 21}, {'M', 22}, {'M', 30}, {'M', 31}, {'M', 32},
    {'M', 33}, {'M', 35}, {'M', 40}, {'M', 42}, {'M', 45}, {'M', 62}, {'M', 64}, {'M', 66}, {'M', 69},
    {'M', 67}, {'M', 75}, {'M', 72, D},
    {'I', 13}, {'I', 14}, {'I', 22, D}, {'I', 25}, {'I', 26}, {'I', 23, D}, {'I', 902, L, {}, 10},
    {'I', 903, L, {}, 10}, {'I', 908, L, {}, 10},
    {'I', 30}, {'I', 31}, {'I', 32}, {'I', 33}, {'I', 34}, {'I', 35}, {'I', 38, D}, {'I', 39, D},
    {'I', 36, D}, {'I', 37, D}, {'I', 0}, {'I', 16, D}, {'I', 17, D}, {'I', 15, D}, {'I', 19, D},
    {'I', 86}, {'I', 3}, {'I', 4}, {'I', 900, L, {}, 10},
    {'P', 50, D}, {'P', 51}, {'P', 52}, {'P', 53, D}, {'P', 54, D}, {'P', 55, D}, {'P', 56}, {'P', 57},
    {'P', 58}, {'P', 59}, {'P', 60, D}, {'P', 61}, {'P', 62}, {'P', 63}, {'P', 64}, {'P', 65}, {'P', 66},
    {'P', 67, D}, {'P', 68}, {'P', 69},
    {'P', 28, D}, {'P', 29, D}, {'P', 30}, {'P', 31}, {'P', 32}, {'P', 40}, {'P', 41}, {'P', 42},
    {'P', 70}, {'P', 71}, {'P', 33}, {'P', 34}, {'P', 35}, {'P', 36, D}, {'P', 37, D}, {'P', 38, D},
    {'P', 39, D}, {'P', 43}, {'P', 44}, {'P', 45}, {'P', 46, D}, {'P', 47, D}, {'P', 48, D}, {'P', 49, D},
    {'I', 11}, {'I', 12}, {'P', 966, L, {}, 1}, {'I', 65}, {'M', 37, L, from(1, 4)},
    {'P', 7, L, between(1, 0, 1, 4)}, {'P', 7, L, from(1, 4)}, {'P', 12, L, from(1, 4)},
    {'I', 69}, {'I', 904, L, {}, 10}, {'I', 905, L, {}, 10}, {'I', 906, L, {}, 10}, {'I', 907, L, {}, 10},
    {'I', 64}, {'I', 1}, {'I', 2}, {'I', 29}, {'I', 79}, {'I', 70}, {'I', 71}, {'I', 72}, {'I', 80},
    {'I', 81}, {'I', 83}, {'M', 97, L, from(2, 2)},
};
static_assert(std::size(kMotor) == 119);

constexpr Span kBefore1 = before(1, 0);
// A number can change its type as well as its code between versions: for motor 1, P106 is a long
// under code 6 before 1.0 and a double under code 48 from 1.0. The long read of this family
// refuses the double rows.
constexpr Row kMotorConfig[] = {
    {'P', 0}, {'P', 1}, {'P', 2}, {'P', 3, D}, {'P', 4, D}, {'P', 5}, {'P', 6, L, kBefore1},
    {'P', 7, L, kBefore1}, {'P', 8}, {'P', 9}, {'P', 10}, {'P', 11}, {'P', 12, L, kBefore1},
    {'P', 13, L, kBefore1},
    {'P', 16}, {'P', 17}, {'P', 18}, {'P', 19}, {'P', 20}, {'P', 21}, {'P', 22, D}, {'P', 23, D},
    {'P', 24, D}, {'P', 25, D}, {'P', 26, D}, {'P', 14, L, kBefore1}, {'P', 15, D}, {'P', 27},
    {'P', 77, L, kBefore1}, {'P', 78, L, kBefore1}, {'P', 79, L, kBefore1}, {'P', 80, L, kBefore1},
    {'P', 81}, {'P', 82, L, kBefore1}, {'P', 83}, {'P', 84, L, before(3, 0)}, {'P', 85, D}, {'P', 86},
    {'P', 87}, {'P', 88}, {'P', 89}, {'P', 90}, {'P', 91, D}, {'P', 92, D}, {'P', 93},
    {'P', 73, D}, {'P', 74, D}, {'P', 72, D}, {'P', 6, D, from(1, 0)}, {'P', 82, L, from(1, 0)},
    {'P', 14, D, from(2, 1)},
};
static_assert(std::size(kMotorConfig) == 51);

// The lookup shared by all families. N comes from the table itself, so the range check follows the
// number of rows.
template <size_t N>
int map_row(const Row (&rows)[N], int code, int motor, bool per_motor, char* letter, uint16_t* number, char* type,
            int major, int minor) {
  // Set first, so that the two early returns below leave these values behind; the version error at
  // the end comes after the real ones are stored.
  if (letter) *letter = 0;
  if (number) *number = 0xFFFF;
  if (type) *type = 0;
  if (code < 0 || code >= int(N)) return ERR_MC_VAR_NOT_DEFINED;
  // Without this check a wrong motor could reach another family's variable: motor 9 with code 50
  // of the motor table would give 9 x 100 + 50, which is P950, code 3 of the action table.
  if (per_motor && (motor < 1 || motor > 8)) return ERR_PARAM_OUT_OF_RANGE;
  const Row& r = rows[code];
  const int mul = per_motor ? (r.mul ? r.mul : 100) : 0;
  if (letter) *letter = r.letter;
  if (number) *number = uint16_t(mul * motor + r.n);
  if (type) *type = r.type;
  return exists(r.span, major, minor) ? 0 : ERR_MC_WRONG_VERSION;
}

}  // namespace

int mc_pmac_action_var_map(int code, char* l, uint16_t* n, char* t, int major, int minor) {
  return map_row(kAction, code, 0, false, l, n, t, major, minor);
}
int mc_pmac_general_var_map(int code, char* l, uint16_t* n, char* t, int major, int minor) {
  return map_row(kGeneral, code, 0, false, l, n, t, major, minor);
}
int mc_pmac_interrupt_var_map(int code, char* l, uint16_t* n, char* t, int major, int minor) {
  // The table supplies the version check and the type; only the number of code 8 is replaced
  // afterwards, even when the version is refused, so 1.9 answers ERR_MC_WRONG_VERSION with 113.
  const int err = map_row(kInterrupt, code, 0, false, l, n, t, major, minor);
  // The host-interrupt flag: M113 up to 2.3, M513 from 2.4 up to 3.0, M813 from 3.0.
  if (code == 8 && n) *n = at_least(major, minor, 3, 0) ? 813 : at_least(major, minor, 2, 4) ? 513 : 113;
  return err;
}
int mc_pmac_joy_var_map(int code, char* l, uint16_t* n, char* t, int major, int minor) {
  return map_row(kJoystick, code, 0, false, l, n, t, major, minor);
}
int mc_pmac_pendant_var_map(int code, char* l, uint16_t* n, char* t, int major, int minor) {
  return map_row(kPendant, code, 0, false, l, n, t, major, minor);
}
int mc_pmac_config_var_map(int code, char* l, uint16_t* n, char* t, int major, int minor) {
  return map_row(kConfig, code, 0, false, l, n, t, major, minor);
}
int mc_pmac_motor_var_map(int code, int motor, char* l, uint16_t* n, char* t, int major, int minor) {
  return map_row(kMotor, code, motor, true, l, n, t, major, minor);
}
int mc_pmac_motor_config_var_map(int code, int motor, char* l, uint16_t* n, char* t, int major, int minor) {
  return map_row(kMotorConfig, code, motor, true, l, n, t, major, minor);
}

namespace {

using MapFn = int (*)(int code, int motor, char*, uint16_t*, char*, int, int);
// Gives a map without a motor the signature of MapFn by dropping the motor. The map is a template
// argument, so each instance is an ordinary function whose address fits in Access.
template <int (*F)(int, char*, uint16_t*, char*, int, int)>
int plain(int code, int, char* l, uint16_t* n, char* t, int major, int minor) {
  return F(code, l, n, t, major, minor);
}

// One access: record checks, the map, the type, then the library.
struct Access {
  MapFn map;
  char type;
  const char* name;
};

// Checks the record first, then its kind, since the XOR yields a device number only from a PMAC
// handle, then the variable for the program version and its type. The library is not called here,
// so a refused access sends nothing to the controller. *device is set only on success.
int resolve(mcInfo* mc, const Access& a, int code, int motor, char* letter, uint16_t* number, uint32_t* device) {
  if (!mc || mc->comm_handle == -1) return ERR_MC_NOT_AVAIL;
  if (mc->kind != MC_KIND_PMAC) return ERR_MC_WRONG_MC;
  char type = 0;
  if (int err = a.map(code, motor, letter, number, &type, mc->rev_major, mc->rev_minor)) return err;
  if (type != a.type) return ERR_PMAC_WRONG_VAR_TYPE;
  *device = uint32_t(uint64_t(mc->comm_handle) ^ kPmacHandleKey);
  return 0;
}

int logged(const Access& a, int err) {
  if (err) tb_printf("%s() failed - %s\n", a.name, tb_err_name(err));
  return err;
}

// *value goes down as the fallback and is replaced by whatever the library read returns; when
// resolve refuses, it is left alone.
int get_long(const Access& a, mcInfo* mc, int code, int motor, int32_t* value) {
  char letter = 0;
  uint16_t number = 0;
  uint32_t device = 0;
  int err = resolve(mc, a, code, motor, &letter, &number, &device);
  if (!err) *value = pmac_get_long(device, letter, number, *value, &mc->state);
  return logged(a, err);
}
// The returned error tells whether the variable could be addressed; the result of the library's
// write is not passed on, and mc->state is the cell handed down for the controller's state.
int put_long(const Access& a, mcInfo* mc, int code, int motor, int32_t value) {
  char letter = 0;
  uint16_t number = 0;
  uint32_t device = 0;
  int err = resolve(mc, a, code, motor, &letter, &number, &device);
  if (!err) (void)pmac_set_long(device, letter, number, value, &mc->state);
  return logged(a, err);
}

constexpr Access kGetAction{plain<mc_pmac_action_var_map>, 'L', "mc_pmac_get_action_var_long"};
constexpr Access kPutAction{plain<mc_pmac_action_var_map>, 'L', "mc_pmac_put_action_var_long"};
constexpr Access kGetGeneral{plain<mc_pmac_general_var_map>, 'L', "mc_pmac_get_general_var_long"};
constexpr Access kPutGeneral{plain<mc_pmac_general_var_map>, 'L', "mc_pmac_put_general_var_long"};
constexpr Access kGetInterrupt{plain<mc_pmac_interrupt_var_map>, 'L', "mc_pmac_get_interrupt_var_long"};
constexpr Access kPutInterrupt{plain<mc_pmac_interrupt_var_map>, 'L', "mc_pmac_put_interrupt_var_long"};
constexpr Access kGetConfig{plain<mc_pmac_config_var_map>, 'L', "mc_pmac_get_config_var_long"};
constexpr Access kGetConfigString{plain<mc_pmac_config_var_map>, 'S', "mc_pmac_get_config_var_string"};
constexpr Access kGetMotorConfig{mc_pmac_motor_config_var_map, 'L', "mc_pmac_get_motor_config_var_long"};
constexpr Access kGetMotor{mc_pmac_motor_var_map, 'L', "mc_pmac_get_motor_var_long"};
constexpr Access kGetMotorDouble{mc_pmac_motor_var_map, 'D', "mc_pmac_get_motor_var_double"};
constexpr Access kPutMotor{mc_pmac_motor_var_map, 'L', "mc_pmac_put_motor_var_long"};
constexpr Access kPutMotorDouble{mc_pmac_motor_var_map, 'D', "mc_pmac_put_motor_var_double"};
constexpr Access kPutJoy{plain<mc_pmac_joy_var_map>, 'L', "mc_pmac_put_joy_var_long"};
constexpr Access kPutPendant{plain<mc_pmac_pendant_var_map>, 'L', "mc_pmac_put_pendent_var_long"};

}  // namespace

int mc_pmac_get_action_var_long(mcInfo* mc, int code, int32_t* v) { return get_long(kGetAction, mc, code, 0, v); }
int mc_pmac_put_action_var_long(mcInfo* mc, int code, int32_t v) { return put_long(kPutAction, mc, code, 0, v); }
int mc_pmac_get_general_var_long(mcInfo* mc, int code, int32_t* v) { return get_long(kGetGeneral, mc, code, 0, v); }
int mc_pmac_put_general_var_long(mcInfo* mc, int code, int32_t v) { return put_long(kPutGeneral, mc, code, 0, v); }
int mc_pmac_get_interrupt_var_long(mcInfo* mc, int code, int32_t* v) {
  return get_long(kGetInterrupt, mc, code, 0, v);
}
int mc_pmac_put_interrupt_var_long(mcInfo* mc, int code, int32_t v) {
  return put_long(kPutInterrupt, mc, code, 0, v);
}
int mc_pmac_get_config_var_long(mcInfo* mc, int code, int32_t* v) { return get_long(kGetConfig, mc, code, 0, v); }
int mc_pmac_get_motor_config_var_long(mcInfo* mc, int code, int motor, int32_t* v) {
  return get_long(kGetMotorConfig, mc, code, motor, v);
}
int mc_pmac_get_motor_var_long(mcInfo* mc, int code, int motor, int32_t* v) {
  return get_long(kGetMotor, mc, code, motor, v);
}
int mc_pmac_put_motor_var_long(mcInfo* mc, int code, int motor, int32_t v) {
  return put_long(kPutMotor, mc, code, motor, v);
}
int mc_pmac_put_joy_var_long(mcInfo* mc, int code, int32_t v) { return put_long(kPutJoy, mc, code, 0, v); }
int mc_pmac_put_pendent_var_long(mcInfo* mc, int code, int32_t v) { return put_long(kPutPendant, mc, code, 0, v); }

// text5 needs room for five chars and is untouched when resolve refuses. The fallback of the read
// is 0, so a failed read gives an empty string.
int mc_pmac_get_config_var_string(mcInfo* mc, int code, char* text5) {
  char letter = 0;
  uint16_t number = 0;
  uint32_t device = 0;
  int err = resolve(mc, kGetConfigString, code, 0, &letter, &number, &device);
  if (!err) {
    const auto v = uint32_t(pmac_get_long(device, letter, number, 0, &mc->state));
    // The shift binds before the mask: 0x44434241 gives 41, 42, 43 and 44 hex in turn, the text
    // ABCD. Being unsigned, v brings in no sign bits.
    for (int i = 0; i < 4; ++i) text5[i] = char(v >> (8 * i) & 0xFF);
    text5[4] = '\0';
  }
  return logged(kGetConfigString, err);
}

// Works as get_long does, for the rows of type D; a long row of the motor table is refused with
// ERR_PMAC_WRONG_VAR_TYPE rather than converted.
int mc_pmac_get_motor_var_double(mcInfo* mc, int code, int motor, double* value) {
  char letter = 0;
  uint16_t number = 0;
  uint32_t device = 0;
  int err = resolve(mc, kGetMotorDouble, code, motor, &letter, &number, &device);
  if (!err) *value = pmac_get_double(device, letter, number, *value, &mc->state);
  return logged(kGetMotorDouble, err);
}

int mc_pmac_put_motor_var_double(mcInfo* mc, int code, int motor, double value) {
  char letter = 0;
  uint16_t number = 0;
  uint32_t device = 0;
  int err = resolve(mc, kPutMotorDouble, code, motor, &letter, &number, &device);
  if (!err) (void)pmac_set_double(device, letter, number, value, &mc->state);
  return logged(kPutMotorDouble, err);
}
