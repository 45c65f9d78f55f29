// The waveform generator against the simulated GPIB library and its SCPI generator: opening and
// identifying, the mapping by make, the command sets, and the GPIB errors as error numbers.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "core/errors.h"
#include "instrument/gpib/wave_gen.h"
#include "support/capture_printf.h"
#include "test_data.h"

namespace wave_gen_test {

namespace {

// Drives the simulated library from both sides. The fixture loads it itself to reach the Sim
// control functions, and hands the same path to the code under test, so that both work on one
// simulated generator.
struct Generator {
  void* handle = dlopen(TS_SIM_GPIB, RTLD_NOW | RTLD_LOCAL);
  void (*reset)(int, const char*) = nullptr;
  void (*no_listeners)(int) = nullptr;
  void (*queue_error)(const char*) = nullptr;
  void (*set_shape)(const char*, int, double) = nullptr;
  void (*state)(char*, double*, double*, double*, int*) = nullptr;
  int (*online)() = nullptr;
  const char* (*log)() = nullptr;
  // make_unique value-initialises the record, so fields a test does not set start as zero.
  std::unique_ptr<sysInfo> si = std::make_unique<sysInfo>();

  explicit Generator(int make, const char* identity = nullptr) {
    auto sym = [&](auto& fn, const char* name) {
      // fn is a reference to one of the pointers above; decay_t strips the reference so that
      // dlsym's void* can be cast to the pointer's own type. A name that is not found leaves a
      // null pointer.
      fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(handle, name));
    };
    sym(reset, "SimGpibReset"), sym(no_listeners, "SimGpibSetNoListeners"), sym(queue_error, "SimGpibQueueError");
    sym(set_shape, "SimGpibSetShape"), sym(state, "SimGpibState"), sym(online, "SimGpibOnline");
    sym(log, "SimGpibLog");
    // The simulated state outlives a single Generator if the library stays loaded, so it is reset
    // before the code under test uses it.
    reset(make, identity);
    gpib_set_library(TS_SIM_GPIB);
    // The device record has to exist before its address fields can be filled in on the next line.
    gpib_alloc_dev(si.get());
    si->gpibDev->board = 0, si->gpibDev->primary = 10, si->gpibDev->secondary = 0;
    // The function table is global. Without this, a mapping made by an earlier test would still be
    // in force and the stubs could not be tested.
    dwg_reset_table(si.get());
  }
  // The order matters: close while the device record exists, then free it, then unbind, and unload
  // last. OpeningFaults already closes or frees by hand in some blocks, so both calls have to
  // stand being repeated.
  ~Generator() {
    gpib_close_wave_gen(si.get());
    gpib_free_dev(si.get());
    gpib_unbind_library();
    dlclose(handle);
  }
  int open_and_map() {
    int err = gpib_open_wave_gen(si.get(), 0);
    // The mapping goes by the identity read during opening, so it is skipped after a failure. It
    // returns nothing itself: an unknown make still gives 0 here, with the stubs left in the
    // table.
    if (!err) dwg_map_functions(si.get());
    return err;
  }
};

// Turns a null identity field into a printable word, which lets the table below state that a field
// is absent.
const char* text(const char* t) { return t ? t : "(none)"; }

// The fields are split at commas. A serial of "0" counts as none, whatever follows the third comma
// is firmware ("1,2"), and missing fields stay null. The lower-case Agilent row shows that
// matching ignores case.
TEST(WaveGen, IdentifiedAndMapped) {
  struct Case {
    int make;
    const char* identity;
    const char* manufacturer;
    const char* model;
    const char* serial;
    const char* firmware;
    bool mapped;
  } cases[] = {
      {0, nullptr, "PRAGMATIC INSTRUMENTS", "MODEL 2416A", "(none)", "1.07", true},
      {1, nullptr, "Agilent Technologies", "33220A", "MY44012345", "2.02-2.02-22-2", true},
      {2, nullptr, "HEWLETT-PACKARD", "33120A", "(none)", "7.0-5.0-1.0", true},
      {-1, "agilent technologies,33220a,0,1,2", "agilent technologies", "33220a", "(none)", "1,2", true},
      {-1, "PRAGMATIC,2416B,5,1", "PRAGMATIC", "2416B", "5", "1", false},
      {-1, "ACME,FG1", "ACME", "FG1", "(none)", "(none)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manufacturer);
    Generator g(c.make, c.identity);
    CapturePrintf log;
    ASSERT_EQ(0, g.open_and_map());
    const sysGpibDev* d = g.si->gpibDev;
    EXPECT_STREQ(c.manufacturer, text(d->manufacturer));
    EXPECT_STREQ(c.model, text(d->model));
    EXPECT_STREQ(c.serial, text(d->serial));
    EXPECT_STREQ(c.firmware, text(d->firmware));
    float hz = 0;
    // The table itself shows whether mapping took place: an unmapped entry is still the stub with
    // its own error.
    EXPECT_EQ(c.mapped ? 0 : ERR_GPIB_WVFM_FUNCTIONS_NOT_MAPPED, dwg_function_table.get_frequency(g.si.get(), &hz));
    if (!c.mapped) {
      EXPECT_EQ(std::string("Unknown waveform generator manufacture-model combination\n\tManufacturer: \"") +
                    c.manufacturer + "\"\n\tModel Number: \"" + c.model + "\"\n",
                log.text());
    }
    // rfind with position 0 can match only at the start, so this is a test for the prefix: clear,
    // reset, identify, before anything else.
    EXPECT_EQ(0u, std::string(g.log()).rfind("*CLS\n*RST\n*IDN?\n", 0));
  }
}

TEST(WaveGen, StubsBeforeMapping) {
  Generator g(1);
  float v = 1;
  EXPECT_EQ(ERR_GPIB_WVFM_FUNCTIONS_NOT_MAPPED, dwg_function_table.get_frequency(g.si.get(), &v));
  EXPECT_EQ(ERR_GPIB_WVFM_FUNCTIONS_NOT_MAPPED, dwg_function_table.output_off(g.si.get()));
  // code and msg start with values that a stub leaving its outputs alone would not change; it has
  // to set them to 0 and the empty string.
  int code = 5;
  char msg[16] = "x";
  EXPECT_EQ(ERR_GPIB_WVFM_FUNCTIONS_NOT_MAPPED, dwg_function_table.get_error(g.si.get(), &code, msg, sizeof msg));
  EXPECT_EQ(0, code);
  EXPECT_STREQ("", msg);
  EXPECT_TRUE(dwg_function_table.has_output_switch(g.si.get()));
}

TEST(WaveGen, CommandSetsDriveTheGenerator) {
  struct Case {
    int make;
    const char* commands;  // what the generator received after the identification
    bool switchable;
    float min_amplitude;
  } cases[] = {
      {0,
       "SOURCE:APPLY:SQU 250 Hz, 1.5, -0.25\nSOURCE:FREQUENCY 300 Hz\nSOURCE:VOLTAGE 2\nSOURCE:VOLTAGE:OFFSET 0.5\n"
       "OUTPUT:STATE ON\nSOURCE:FREQUENCY?\nSOURCE:VOLTAGE?\nSOURCE:VOLTAGE:OFFSET?\nOUTPUT:STATE OFF\n",
       true, 0.01f},
      {1,
       "APPLY:SQU 250 Hz, 1.5, -0.25\nFREQUENCY 300 Hz\nVOLTAGE 2\nVOLTAGE:OFFSET 0.5\nOUTPUT ON\nFREQUENCY?\n"
       "VOLTAGE?\nVOLTAGE:OFFSET?\nOUTPUT OFF\nVOLTAGE? MINIMUM\n",
       true, 0.01f},
      {2,
       "APPLY:SQU 250 Hz, 1.5, -0.25\nSOURCE:FREQUENCY 300 Hz\nSOURCE:VOLTAGE 2\nSOURCE:VOLTAGE:OFFSET 0.5\n"
       "SOURCE:FREQUENCY?\nSOURCE:VOLTAGE?\nSOURCE:VOLTAGE:OFFSET?\nSOURCE:VOLTAGE? MINIMUM\n",
       false, 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.make);
    Generator g(c.make);
    ASSERT_EQ(0, g.open_and_map());
    // The length of the log after identification, used at the end to cut that part off.
    const size_t identified = std::string(g.log()).size();
    sysInfo* si = g.si.get();
    const dynWaveGenFuncs& f = dwg_function_table;
    EXPECT_EQ(0, f.apply(si, 3, 250, 1.5f, -0.25f));
    // Shape 4 is refused before anything is sent: the expected commands go straight from the APPLY
    // line to the frequency.
    EXPECT_EQ(ERR_GPIB_INVALID_ARGUMENT, f.apply(si, 4, 250, 1, 0));
    EXPECT_EQ(0, f.set_frequency(si, 300));
    EXPECT_EQ(0, f.set_amplitude(si, 2));
    EXPECT_EQ(0, f.set_offset(si, 0.5f));
    // Succeeds for make 2 as well, though that generator has no output switch and receives no
    // command; only output_off reports ERR_GPIB_INCOMPATIBLE_OPERATION there.
    EXPECT_EQ(0, f.output_on(si));
    char shape[16];
    double hz, amplitude, offset;
    int output;
    // Read from the simulator, not through the function table, so the settings are checked
    // independently of the queries that follow.
    g.state(shape, &hz, &amplitude, &offset, &output);
    EXPECT_STREQ("SQU", shape);
    EXPECT_EQ(300, hz);
    EXPECT_EQ(2, amplitude);
    EXPECT_EQ(0.5, offset);
    EXPECT_EQ(c.make != 2, output == 1);
    float v = 0;
    EXPECT_EQ(0, f.get_frequency(si, &v));
    EXPECT_EQ(300, v);
    EXPECT_EQ(0, f.get_amplitude(si, &v));
    EXPECT_EQ(2, v);
    EXPECT_EQ(0, f.get_offset(si, &v));
    EXPECT_EQ(0.5, v);
    EXPECT_EQ(c.switchable ? 0 : ERR_GPIB_INCOMPATIBLE_OPERATION, f.output_off(si));
    EXPECT_EQ(c.switchable, f.has_output_switch(si));
    // Makes 1 and 2 are asked with "VOLTAGE? MINIMUM"; make 0 returns the value without sending a
    // query.
    EXPECT_EQ(0, f.get_min_amplitude(si, &v));
    EXPECT_FLOAT_EQ(c.min_amplitude, v);
    // Compares the whole text, so the number and order of the calls above are part of the
    // expectation: adding or moving one means changing the strings in the table.
    EXPECT_EQ(c.commands, std::string(g.log()).substr(identified));
  }
}

// The wanted numbers are 1 for a sine, 2 for a triangle, 20 for a user waveform and 0 for a shape
// not recognised. A make 1 ramp counts as a triangle at 50 percent symmetry but not at 25. The
// user number is -1 unless the shape is USER.
TEST(WaveGen, FunctionQueries) {
  struct Case {
    int make;
    const char* shape;
    int user;
    double symmetry;
    int want_shape, want_user;
  } cases[] = {
      {0, "USER", 7, 100, 20, 7}, {0, "TRI", 0, 100, 2, -1}, {1, "RAMP", 0, 50, 2, -1}, {1, "RAMP", 0, 25, 0, -1},
      {1, "USER", 3, 100, 20, 0}, {2, "TRI", 0, 100, 2, -1}, {2, "SIN", 0, 100, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.make << " " << c.shape << " " << c.symmetry);
    Generator g(c.make);
    ASSERT_EQ(0, g.open_and_map());
    // Set after opening, since opening sends *RST. It goes directly into the simulator, which
    // allows shapes the apply call is not used for here.
    g.set_shape(c.shape, c.user, c.symmetry);
    int shape = -5, user = -5;
    EXPECT_EQ(0, dwg_function_table.get_function(g.si.get(), &shape, &user));
    EXPECT_EQ(c.want_shape, shape);
    EXPECT_EQ(c.want_user, user);
  }
  Generator g(0);
  ASSERT_EQ(0, g.open_and_map());
  // User waveform numbers end at 99; 100 is the first one refused.
  EXPECT_EQ(ERR_GPIB_INVALID_ARGUMENT, dwg_function_table.apply_user(g.si.get(), 100));
  EXPECT_EQ(0, dwg_function_table.apply_user(g.si.get(), 99));
}

TEST(WaveGen, ErrorQueueAndGpibErrors) {
  Generator g(1);
  ASSERT_EQ(0, g.open_and_map());
  g.queue_error("-113, \"Undefined header\"");
  int code = 0;
  char msg[12];
  EXPECT_EQ(0, dwg_function_table.get_error(g.si.get(), &code, msg, sizeof msg));
  EXPECT_EQ(-113, code);
  // The 12-byte buffer holds 11 characters and the terminator: the quote, the nine letters of
  // "Undefined" and the space.
  EXPECT_STREQ("\"Undefined ", msg);  // cut to the buffer
  // The first read took the entry off the queue, so the second finds no error and gives code 0.
  EXPECT_EQ(0, dwg_function_table.get_error(g.si.get(), &code, msg, sizeof msg));
  EXPECT_EQ(0, code);
  // No listeners: the mapped error, and the generator stays reachable for "*CLS".
  g.no_listeners(1);
  float v = 0;
  EXPECT_EQ(ERR_GPIB_NO_LISTENERS, dwg_function_table.get_frequency(g.si.get(), &v));

  // Code 0 is a real GPIB error and must not be read as success; -1 is the value that maps to 0.
  // Codes without an entry of their own, inside the range (9) or past it (28), become ERR_UNKNOWN.
  struct Case {
    int32_t iberr;
    int error;
  } table[] = {{-1, 0},
               {0, ERR_GPIB_SYSTEM_ERROR},
               {2, ERR_GPIB_NO_LISTENERS},
               {9, ERR_UNKNOWN},
               {11, ERR_GPIB_INCOMPATIBLE_OPERATION},
               {23, ERR_GPIB_INVALID_HANDLE},
               {27, ERR_GPIB_INTERFACE_RESET},
               {28, ERR_UNKNOWN}};
  for (const Case& c : table) EXPECT_EQ(c.error, gpib_err_to_errno(c.iberr)) << c.iberr;
}

TEST(WaveGen, OpeningFaults) {
  {
    Generator g(1);
    g.no_listeners(1);
    EXPECT_EQ(ERR_GPIB_NO_LISTENERS, gpib_open_wave_gen(g.si.get(), 0));
    // A failed opening must leave no descriptor behind and no device on line in the simulator.
    EXPECT_EQ(-1, g.si->gpibDev->descriptor);
    EXPECT_EQ(0, g.online());
  }
  {
    Generator g(1);
    g.si->gpibDev->secondary = -1;
    CapturePrintf log;
    EXPECT_EQ(ERR_HW_FAIL, gpib_open_wave_gen(g.si.get(), 0));
    EXPECT_EQ("Invalid GPIB secondary address\n", log.text());
  }
  {
    Generator g(1);
    gpib_free_dev(g.si.get());
    CapturePrintf log;
    EXPECT_EQ(ERR_HW_FAIL, gpib_open_wave_gen(g.si.get(), 0));
    EXPECT_EQ("GPIB Information not present\n", log.text());
  }
  {
    Generator g(1);
    // Replaces the path set by the constructor before anything is opened through it. The fixture's
    // own handle is separate and stays valid for the destructor.
    gpib_set_library((std::string(TS_SIM_CAN_DIR) + "/libNoGpib.so").c_str());
    EXPECT_EQ(ERR_ACQ_MISSING_DLL, gpib_open_wave_gen(g.si.get(), 0));
  }
  {
    // Kept on line: identified again without a new device.
    Generator g(2);
    ASSERT_EQ(0, gpib_open_wave_gen(g.si.get(), 0));
    const int32_t descriptor = g.si->gpibDev->descriptor;
    ASSERT_EQ(0, gpib_open_wave_gen(g.si.get(), 1));
    EXPECT_EQ(descriptor, g.si->gpibDev->descriptor);
    EXPECT_EQ(0, gpib_close_wave_gen(g.si.get()));
    EXPECT_EQ(-1, g.si->gpibDev->descriptor);
    float v;
    // Mapping still works after the close, so the call reaches the real query and fails on the
    // closed handle, not with the stub's error.
    dwg_map_functions(g.si.get());
    EXPECT_EQ(ERR_GPIB_INVALID_HANDLE, dwg_function_table.get_frequency(g.si.get(), &v));
  }
}

}  // namespace

}  // namespace wave_gen_test
