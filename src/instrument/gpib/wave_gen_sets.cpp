// The command sets of the three known generators behind the waveform-generator table. The sets
// differ only in their texts and in a few answers, so one set of operations reads its texts from
// the set that was mapped.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/errors.h"
#include "instrument/gpib/wave_gen.h"

namespace {

// Selects the dialogue get_function holds with the generator; the sets differ there in how many
// queries are sent as well as in their texts.
enum class Function { kMode2416, kFunction33220, kShape33120 };

struct CommandSet {
  // These texts are printf formats. Their conversions have to stay in the order apply passes its
  // values: one %s, then three %g.
  const char* apply;        // shape word, Hz, amplitude, offset
  const char* apply_user;   // the user waveform number, when the set takes one
  // 100 admits the numbers 0 to 99, 1 admits 0 alone. The texts with limit 1 hold no %d; the
  // number still passed to snprintf is then an extra argument, which C ignores.
  int user_limit;           // numbers below it are accepted
  Function function;
  const char* frequency_q;
  const char* voltage_q;
  const char* min_voltage_q;  // none: 0.01 without a query
  const char* offset_q;
  const char* frequency;
  const char* voltage;
  const char* offset;
  const char* output_on;   // none: nothing sent
  const char* output_off;  // none: the output cannot be switched off
};

// The rows stand in the order of dwgSet's enumerators, because dwg_fill_table uses the
// enumerator's value as the index. A new set needs its row at the same place.
constexpr CommandSet kSets[] = {
    {"SOURCE:APPLY:%s %g Hz, %g, %g", "SOURCE:APPLY:USER %d", 100, Function::kMode2416, "SOURCE:FREQUENCY?",
     "SOURCE:VOLTAGE?", nullptr, "SOURCE:VOLTAGE:OFFSET?", "SOURCE:FREQUENCY %g Hz", "SOURCE:VOLTAGE %g",
     "SOURCE:VOLTAGE:OFFSET %g", "OUTPUT:STATE ON", "OUTPUT:STATE OFF"},
    {"APPLY:%s %g Hz, %g, %g", "APPLY:USER", 1, Function::kFunction33220, "FREQUENCY?", "VOLTAGE?",
     "VOLTAGE? MINIMUM", "VOLTAGE:OFFSET?", "FREQUENCY %g Hz", "VOLTAGE %g", "VOLTAGE:OFFSET %g", "OUTPUT ON",
     "OUTPUT OFF"},
    {"APPLY:%s %g Hz, %g, %g", "APPLY:USER", 1, Function::kShape33120, "SOURCE:FREQUENCY?", "SOURCE:VOLTAGE?",
     "SOURCE:VOLTAGE? MINIMUM", "SOURCE:VOLTAGE:OFFSET?", "SOURCE:FREQUENCY %g Hz", "SOURCE:VOLTAGE %g",
     "SOURCE:VOLTAGE:OFFSET %g", nullptr, nullptr},
};
// One selection for the whole process, not one per sysInfo: mapping a set changes the texts for
// each record. It starts at the first row so that it is never null.
const CommandSet* g_set = &kSets[0];

// ask hands this size on together with a bare pointer, so a buffer given to ask must hold at least
// this many characters.
constexpr size_t kAnswer = 128;

// The generator, when there is one on line.
sysGpibDev* device(sysInfo* si) {
  // A null record, a record without a device and a descriptor of -1 all become null here, which
  // send and ask turn into ERR_GPIB_INVALID_HANDLE.
  sysGpibDev* d = si ? si->gpibDev : nullptr;
  return d && d->descriptor != -1 ? d : nullptr;
}

int send(sysInfo* si, const char* command) {
  sysGpibDev* d = device(si);
  return d ? gpib_write_cmd(d, command, nullptr, 0) : ERR_GPIB_INVALID_HANDLE;
}
int ask(sysInfo* si, const char* query, char* answer) {
  sysGpibDev* d = device(si);
  return d ? gpib_write_cmd(d, query, answer, kAnswer) : ERR_GPIB_INVALID_HANDLE;
}
// On an error the caller's value stays as it was. strtof stops at the first character that is not
// part of a number, so "+1.0E+03" followed by a line end reads as 1000.
int ask_float(sysInfo* si, const char* query, float* value) {
  char answer[kAnswer] = {};
  if (int err = ask(si, query, answer)) return err;
  *value = std::strtof(answer, nullptr);
  return 0;
}
// The %g in the formats gives up to six significant digits and may choose an exponent: 1500 goes
// out as 1500, 2000000 as 2e+06.
int set_float(sysInfo* si, const char* format, float value) {
  char command[kAnswer];
  std::snprintf(command, sizeof command, format, double(value));
  return send(si, command);
}
// Compares the whole answer without regard to case, so a short form and its long form each need a
// test of their own.
bool is(const char* answer, const char* word) { return strcasecmp(answer, word) == 0; }

int apply(sysInfo* si, int shape, float hz, float amplitude, float offset) {
  // The empty slot 0 lets the shape number serve as the index; the range check has to stay ahead
  // of the lookup. With the first set, shape 1, 1000 Hz, 0.5 and 0 give "SOURCE:APPLY:SIN 1000 Hz,
  // 0.5, 0".
  static const char* const kWords[] = {nullptr, "SIN", "TRI", "SQU"};
  if (shape < 1 || shape > 3) return ERR_GPIB_INVALID_ARGUMENT;
  char command[kAnswer];
  std::snprintf(command, sizeof command, g_set->apply, kWords[shape], double(hz), double(amplitude), double(offset));
  return send(si, command);
}

int apply_user(sysInfo* si, int number) {
  if (number < 0 || number >= g_set->user_limit) return ERR_GPIB_INVALID_ARGUMENT;
  char command[kAnswer];
  std::snprintf(command, sizeof command, g_set->apply_user, number);
  return send(si, command);
}

int shape_of(const char* answer) {
  if (is(answer, "SIN") || is(answer, "SINUSOID")) return 1;
  if (is(answer, "TRI") || is(answer, "TRIANGLE")) return 2;
  if (is(answer, "SQU") || is(answer, "SQUARE")) return 3;
  return 0;
}

// Shape 0 and user -1 are set first and remain when a query fails or the answer is not recognised;
// the latter still returns 0. Shape 20 stands for a user waveform.
int get_function(sysInfo* si, int* shape, int* user) {
  *shape = 0, *user = -1;
  char a[kAnswer] = {};
  switch (g_set->function) {
    case Function::kMode2416:
      if (int err = ask(si, "FUNCTION:MODE?", a)) return err;
      if (is(a, "FIX") || is(a, "FIXED")) {
        // The buffer is reused: from here on it holds the shape, no longer the mode.
        if (int err = ask(si, "SOURCE:FUNCTION:SHAPE?", a)) return err;
        *shape = shape_of(a);
      } else if (is(a, "USER")) {
        *shape = 20;
        // Should this query fail, the caller already has shape 20 but user is still -1.
        if (int err = ask(si, "SOURCE:FUNCTION:SHAPE:USER?", a)) return err;
        *user = std::atoi(a);
      }
      return 0;
    case Function::kFunction33220:
      if (int err = ask(si, "FUNCTION?", a)) return err;
      // This set's triangle is a ramp of 50 percent symmetry. Any other symmetry leaves shape 0
      // and still counts as success.
      if (is(a, "RAMP")) {
        if (int err = ask(si, "FUNCTION:RAMP:SYMMETRY?", a)) return err;
        if (is(a, "50") || is(a, "50%")) *shape = 2;
        return 0;
      }
      break;
    case Function::kShape33120:
      if (int err = ask(si, "SOURCE:FUNCTION:SHAPE?", a)) return err;
      break;
  }
  // Shared by the two sets that leave the switch with break. User becomes 0, the one number
  // apply_user accepts for them.
  if (is(a, "USER")) *shape = 20, *user = 0;
  else if (is(a, "SIN") || is(a, "SQU") || (g_set->function == Function::kShape33120 && is(a, "TRI")))
    *shape = shape_of(a);
  return 0;
}

int get_frequency(sysInfo* si, float* hz) { return ask_float(si, g_set->frequency_q, hz); }
int get_amplitude(sysInfo* si, float* v) { return ask_float(si, g_set->voltage_q, v); }
int get_min_amplitude(sysInfo* si, float* v) {
  if (!g_set->min_voltage_q) return *v = 0.01f, 0;
  return ask_float(si, g_set->min_voltage_q, v);
}
int get_offset(sysInfo* si, float* v) { return ask_float(si, g_set->offset_q, v); }
int set_frequency(sysInfo* si, float hz) { return set_float(si, g_set->frequency, hz); }
int set_amplitude(sysInfo* si, float v) { return set_float(si, g_set->voltage, v); }
int set_offset(sysInfo* si, float v) { return set_float(si, g_set->offset, v); }
int output_on(sysInfo* si) { return g_set->output_on ? send(si, g_set->output_on) : 0; }
// Where there is no switch, output_on reports success without sending, but output_off must refuse,
// since the output would stay live.
int output_off(sysInfo* si) { return g_set->output_off ? send(si, g_set->output_off) : ERR_GPIB_INCOMPATIBLE_OPERATION; }
bool has_output_switch(sysInfo*) { return g_set->output_off != nullptr; }

// Splits the answer at its first comma: -113,"Undefined header" gives code -113 and the text with
// its quotes. A null text or a size of 0 yields the code alone, and a long text is cut to fit.
int get_error(sysInfo* si, int* code, char* text, size_t size) {
  *code = 0;
  if (text && size) *text = 0;
  char a[kAnswer] = {};
  if (int err = ask(si, "SYSTEM:ERROR?", a)) return err;
  *code = std::atoi(a);
  const char* comma = std::strchr(a, ',');
  if (comma && text && size) {
    const char* t = comma + 1;
    while (*t == ' ') ++t;
    std::snprintf(text, size, "%s", t);
  }
  return 0;
}

}  // namespace

// The same functions serve all sets, so a change of set really happens in g_set. The initialiser
// is positional and has to follow the member order of dynWaveGenFuncs.
void dwg_fill_table(dwgSet set) {
  g_set = &kSets[int(set)];
  dwg_function_table = dynWaveGenFuncs{apply,         apply_user,  get_function, get_frequency, get_amplitude,
                                       get_min_amplitude, get_offset, set_frequency, set_amplitude, set_offset,
                                       output_on,     output_off,  get_error,    has_output_switch};
}
