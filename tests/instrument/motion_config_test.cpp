// The motion configuration file reader: a golden file read value by value, the close-out from the
// system calibration, COPY and the encoder table, and a table of faulty files with the error and
// line each must give.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/sys_info.h"
#include "instrument/motion/motion.h"
#include "instrument/motion/motion_config.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "support/temp_working_dir.h"

namespace motion_config_test {

namespace {

// The calibration of system 1 that the reader falls back on: PID sets for Z and a compensation
// name for Y.
struct Calibration {
  // The constructor fills the global table entry directly, so no calibration file is read. A
  // non-null calFilePath stands for a loaded calibration; the last test depends on it being null
  // again.
  Calibration() {
    sysInfo& si = sysInfoTable[0];
    si.calFilePath = si_strdup("test calibration");
    // An axis index is the letter's position in kSysAxisLetters, found by pointer difference, so
    // both letters must occur in that string.
    const int z = int(std::strchr(kSysAxisLetters, 'Z') - kSysAxisLetters);
    const int y = int(std::strchr(kSysAxisLetters, 'Y') - kSysAxisLetters);
    EXPECT_EQ(si_pid_create(&si, z), 0);
    // The PID pair must exist before its halves are assigned. The numbers differ between the
    // halves, so the golden test can tell which half and field a value came from: 11 is the fast
    // gain, 26 the slow set's last integer.
    si.pid[z]->fast = sysPidHalf{11, 12, 13, 14, 1, 16, {0.5f, 0.25f, -0.5f, 1}};
    si.pid[z]->slow = sysPidHalf{21, 22, 23, 24, 0, 26, {0, 0, 0, 0}};
    si.axisCompFiles[y] = si_strdup("ycomp.lut");
  }
  // Releases the strings and PID sets of the whole entry and nulls the PID pointers, so the next
  // test that builds a Calibration starts from an empty entry.
  ~Calibration() {
    sysInfo& si = sysInfoTable[0];
    si_free_text(&si.calFilePath);
    for (int i = 0; i < kSysAxes; ++i) {
      si_free_text(&si.axisCompFiles[i]);
      dm_free(si.pid[i]);
      si.pid[i] = nullptr;
    }
  }
};

// One reading of a text, with its result and printed output. The object owns what the reader
// allocates in cfg, so strings taken from cfg must not be used after it is gone.
struct Read {
  mcConfig cfg{};
  int result;
  std::string log;
  explicit Read(const std::string& text) {
    // Defaults go in before the text is read, so a keyword that the text leaves out keeps its
    // default, as vel_ff does in the golden file.
    mc_config_defaults(&cfg);
    CapturePrintf cap;
    result = mc_read_config_text(text.data(), text.size(), &cfg);
    // The output is copied while the capture is still alive; cap ends with the constructor, but
    // the tests print the log afterwards.
    log = cap.text();
  }
  ~Read() { mc_config_free(&cfg); }
};

// Three sections follow two header lines. The empty line ends the data, so AXIS 5 after it must
// leave no trace. Names and option words are in mixed case on purpose of coverage: the checks
// expect 'X' from "x" and accept both "fast" and "SLOW". The loader tests write this same text to
// disk.
const char* const kGolden =
    "Stage of the bench interferometer\n"
    "GOT_AXIS 1 (header lines are skipped whatever they hold)\n"
    "AXIS 0\n"
    "NAME x\n"
    "GOT_AXIS 1\n"
    "GOT_LIMITS 1\n"
    "HOME_TYPE 1\n"
    "LIMIT_DELAY 5\n"
    "STEPS_PER_REV 400   trailing words are ignored\n"
    "PITCH_GEARRATIO 2 revs_per_mm\n"
    "TRAVEL 0.5 -1 1.5\n"
    "PROG_RATE 20000\n"
    "PROG_ACCEL 1200\n"
    "MOTOR_NUM 3\n"
    "MICROSTEP 8\n"
    "PID_PROP_GAIN fast -5000\n"
    "PID_N1 SLOW -1.5\n"
    "AXIS_COMP xcomp.lut\n"
    "JOYSTICK right_h\n"
    "DEADBAND_SIZE 2.53\n"
    "# a comment inside the data\n"
    "CONFIG bench_stage 3 7\n"
    "QEDMI y 4\n"
    "AXIS 1\n"
    "NAME Y\n"
    "COMMAND_OUTPUT_ADDRESS 100\n"
    "COPY 0\n"
    "NAME Y\n"
    "HOME_LIMIT_POS 0.125\n"
    "AXIS 2\n"
    "NAME z\n"
    "GOT_AXIS 1\n"
    "ENC_TABLE PARALLEL_POS X ADDR 0x1000 SIZE 12   # the position register\n"
    "ENC_TABLE INCREMENTAL SUM 1\n"
    "\n"
    "AXIS 5\n"
    "this line is after the end of the data\n";

TEST(MotionConfig, GoldenFile) {
  Calibration cal;
  Read r(kGolden);
  ASSERT_EQ(r.result, 0) << r.log;
  const mcConfig& c = r.cfg;
  EXPECT_EQ(c.axis[0].name, 'X');
  // LIMIT_DELAY 5 sits in bits 3 to 5, three bits being just enough for its range of 0 to 7. With
  // the single bits the sum is 1 + 4 + 40 + 64 + 128 = 237.
  EXPECT_EQ(c.axis[0].flags, 1 | 4 | (5 << 3) | (1 << 6) | (1 << 7));
  EXPECT_EQ(c.axis[0].home_type, 1);
  EXPECT_EQ(c.steps_per_rev[0], 400);
  // The file gives 2 revolutions per millimetre and the field holds them per inch: 2 * 25.4 =
  // 50.8.
  EXPECT_FLOAT_EQ(c.gear_ratio[0], 50.8f);
  EXPECT_EQ(c.travel[0][0], 0.5f);
  EXPECT_EQ(c.travel[0][1], -1.0f);
  EXPECT_EQ(c.travel[0][2], 1.5f);
  EXPECT_EQ(c.axis[0].prog_rate, 0);  // over 16383: the register holds 0
  EXPECT_EQ(c.servo[0].prog_rate_full, 20000u);
  EXPECT_EQ(c.axis[0].prog_accel, 1200);
  EXPECT_EQ(c.servo[0].motor_num, 3);
  EXPECT_EQ(c.servo[0].command_output_address, 0xC014u);
  EXPECT_EQ(c.servo[0].commutation_pos_addr, 0xC011u);
  EXPECT_EQ(c.servo[0].microstep, 8);
  // The second index chooses the PID set, 0 for fast and 1 for slow. Setting one gain leaves the
  // other fields of that set at their defaults.
  EXPECT_EQ(c.pid[0][0].prop, -5000);
  EXPECT_EQ(c.pid[0][0].vel_ff, 15050);  // default kept
  EXPECT_FLOAT_EQ(c.pid[0][1].n1, -1.5f);
  EXPECT_STREQ(c.axis_comp[0], "xcomp.lut");
  EXPECT_EQ(c.axis[0].joystick, 2);
  // 2.53 * 16 = 40.48, which is stored as 40.
  EXPECT_EQ(c.servo[0].deadband_size, 40);  // sixteenths, fraction dropped
  EXPECT_STREQ(c.config_name, "bench_stage");
  EXPECT_EQ(c.config_major, 3);
  EXPECT_EQ(c.config_minor, 7);
  // The 4 in the file is stored as 1: the field is a flag and does not keep the number. The letter
  // on the line decides which of the two flags is set.
  EXPECT_EQ(c.qedmi_y, 1);
  EXPECT_EQ(c.qedmi_x, 0);
  // COPY took axis 0's settings but kept axis 1's own addresses and gave no compensation name;
  // the calibration's name for Y filled it at close-out.
  EXPECT_EQ(c.axis[1].name, 'Y');
  EXPECT_EQ(c.steps_per_rev[1], 400);
  EXPECT_EQ(c.travel[1][2], 1.5f);
  EXPECT_EQ(c.servo[1].motor_num, 3);
  // The address was given before COPY and survives it, so COPY must not simply overwrite the whole
  // section.
  EXPECT_EQ(c.servo[1].command_output_address, 100u);
  EXPECT_EQ(c.servo[1].commutation_pos_addr, 65536u);
  EXPECT_EQ(c.pid[1][0].prop, -5000);
  EXPECT_STREQ(c.axis_comp[1], "ycomp.lut");
  // 50.8 shows that the factor was applied once to the 2 from the file. Copying the converted
  // value and converting that would give 50.8 * 25.4 = 1290.32.
  EXPECT_FLOAT_EQ(c.gear_ratio[1], 50.8f);  // the unit was copied, so converted again
  EXPECT_EQ(c.home_limit_pos[1], 0.125f);
  // FLT_MAX marks a home limit position that was not given. Axis 1 sets its own after COPY, and
  // that does not reach back to axis 0.
  EXPECT_EQ(c.home_limit_pos[0], FLT_MAX);
  // Z had no PID lines: the calibration's pair.
  EXPECT_EQ(c.axis[2].name, 'Z');
  EXPECT_EQ(c.pid[2][0].prop, 11);
  EXPECT_EQ(c.pid[2][0].int_mode, 1);
  EXPECT_FLOAT_EQ(c.pid[2][0].d1, -0.5f);
  EXPECT_EQ(c.pid[2][1].accel_ff, 26);
  EXPECT_EQ(c.axis[2].prog_accel, 10);  // axis 2's own default
  EXPECT_EQ(c.enc[0].method, 6);
  EXPECT_EQ(c.enc[0].words, 2u);
  // The low part of word1 is the address 0x1000 from the line, and word2 is a mask of SIZE bits:
  // (1 << 12) - 1 = 0xFFF.
  EXPECT_EQ(c.enc[0].word1, 0x601000u);
  EXPECT_EQ(c.enc[0].word2, 0xFFF);
  EXPECT_EQ(c.enc[1].method, 3);
  // The address grows by 8 per entry, with entries counted from 1, so entry 2 gives 0xC0BFF8 + 16.
  // That the first entry takes two words does not shift it. SUM 1 adds bit 16, which makes
  // 0xC1C008.
  EXPECT_EQ(c.enc[1].word1, 0xC0BFF8u + 16 + (1u << 16));
  EXPECT_EQ(c.enc[2].method, 0);  // the table ends after the last line given
  EXPECT_FALSE(c.sectioned[5]);
  EXPECT_TRUE(c.sectioned[2]);
}

TEST(MotionConfig, DefaultsAndTheShortestFile) {
  Calibration cal;
  // One section header and the empty line that ends the data are enough for a valid file;
  // everything checked below is a default.
  Read r("AXIS 0\n\n");
  ASSERT_EQ(r.result, 0) << r.log;
  EXPECT_TRUE(r.cfg.sectioned[0]);
  EXPECT_STREQ(r.cfg.config_name, "default");
  EXPECT_EQ(r.cfg.axis[0].prog_rate, 8000);
  // The default table reaches index 7, and 0xC0C000 + 7 * 8 is the same address as 0xC0BFF8 + 8 *
  // 8, the formula for entry 8. The slot after it has method 0, which ends the table.
  EXPECT_EQ(r.cfg.enc[7].word1, 0xC0C000u + 56);
  EXPECT_EQ(r.cfg.enc[8].method, 0);
  EXPECT_EQ(r.cfg.enc[16].entry, 0u);
  EXPECT_EQ(r.cfg.ljoystick[1], 2);
  // The default of 32 is in sixteenths, so it stands for a size of 2.
  EXPECT_EQ(r.cfg.servo[0].deadband_size, 32);
  EXPECT_EQ(r.cfg.servo[0].output_ctrl, (2 << 2) | (2 << 5));
}

TEST(MotionConfig, FaultsGiveTheirErrorAndLine) {
  Calibration cal;
  std::string sixteen_tables;
  for (int i = 0; i < 16; ++i) sixteen_tables += "ENC_TABLE INCREMENTAL\n";
  struct Case {
    const char* name;
    std::string text;
    int error, line;
    // Text expected in the log besides the line that names the error, such as the encoder table's
    // explanations.
    const char* message;
  } cases[] = {
      {"comments only", "# nothing\n# here\n", ERR_PREMATURE_EOF, 2, ""},
      {"second section", "AXIS 3\nAXIS 4\nAXIS 3\n", ERR_CORRUPT_DATA_FILE, 3, ""},
      {"axis above 7", "AXIS 8\n", ERR_PARAM_OUT_OF_RANGE, 1, ""},
      {"unknown keyword in the data", "BOGUS 1\nAXIS 0\nBOGUS 1\n", ERR_CORRUPT_DATA_FILE, 3, ""},
      {"unreadable value", "AXIS 0\nMULT many\n", ERR_CORRUPT_DATA_FILE, 2, ""},
      {"negative integer wraps out of range", "AXIS 0\nMULT -3\n", ERR_PARAM_OUT_OF_RANGE, 2, ""},
      {"travel out of order", "AXIS 0\nTRAVEL 0 10 -10\n", ERR_INVALID_PARAM, 2, ""},
      {"copy of the open section", "AXIS 1\nCOPY 1\n", ERR_CORRUPT_DATA_FILE, 2, ""},
      {"copy of an axis not yet read", "AXIS 1\nCOPY 2\n", ERR_CORRUPT_DATA_FILE, 2, ""},
      {"bad set word", "AXIS 0\nPID_DER_GAIN MEDIUM 3\n", ERR_CORRUPT_DATA_FILE, 2, ""},
      {"bad unit word", "AXIS 0\nPITCH_GEARRATIO 2 furlongs\n", ERR_INVALID_PARAM, 2, ""},
      {"pitch without its unit", "AXIS 0\nPITCH_GEARRATIO 2\n", ERR_CORRUPT_DATA_FILE, 2, ""},
      {"encoder steps without their unit", "AXIS 0\nENC_STEPS 2\n", ERR_CORRUPT_DATA_FILE, 2, ""},
      {"joystick without its word", "AXIS 0\nJOYSTICK\n", ERR_CORRUPT_DATA_FILE, 2, ""},
      {"bad joystick word", "AXIS 0\nJOYSTICK LEFT_X\n", ERR_INVALID_PARAM, 2, ""},
      {"bad axis letter", "AXIS 0\nNAME Q\n", ERR_INVALID_PARAM, 2, ""},
      {"bad QEDMI letter", "AXIS 0\nQEDMI Z 1\n", ERR_CORRUPT_DATA_FILE, 2, ""},
      {"home type 1 without limits", "AXIS 0\nHOME_TYPE 1\nMULT 4\n", ERR_CORRUPT_DATA_FILE, 3, ""},
      {"home type 4 with limits", "AXIS 0\nHOME_TYPE 4\nGOT_LIMITS 1\n\n", ERR_CORRUPT_DATA_FILE, 4, ""},
      {"pitch axis with encoder", "AXIS 3\nGOT_AXIS 1\nGOT_ENCODER 1\n", ERR_CORRUPT_DATA_FILE, 3, ""},
      {"encoder axis without home", "AXIS 0\nENC_AXIS_NUM 1\nAXIS 1\n", ERR_CORRUPT_DATA_FILE, 3, ""},
      {"averages 0", "AXIS 0\nAF_AVERAGES 0\n", ERR_PARAM_OUT_OF_RANGE, 2, ""},
      {"max delta 5000", "AXIS 0\nAF_MAXDELTA 5000\n", ERR_PARAM_OUT_OF_RANGE, 2, ""},
      {"parallel bit on an even entry", "AXIS 0\nENC_TABLE INCREMENTAL\nENC_TABLE PARALLEL_BIT\n",
       ERR_CORRUPT_DATA_FILE, 3, "PARALLEL_BIT must be on an ODD encoder.\n"},
      {"time based lacking scale", "AXIS 0\nENC_TABLE TIME_BASED ADDR 5\n", ERR_CORRUPT_DATA_FILE, 2,
       "Missing required information for TIME_BASED: SCALE\n"},
      {"seventeenth encoder line", "AXIS 0\n" + sixteen_tables + "ENC_TABLE INCREMENTAL\n", ERR_CORRUPT_DATA_FILE, 18,
       "Too many encoder table entries.\n"},
      {"unknown encoder method", "AXIS 0\nENC_TABLE ROTARY\n", ERR_INVALID_PARAM, 2, "Invalid encoder type: ROTARY\n"},
      {"option without value", "AXIS 0\nENC_TABLE PARALLEL_POS Y ADDR\n", ERR_CORRUPT_DATA_FILE, 2,
       "Expected a value for ADDR.\n"},
      {"size out of range", "AXIS 0\nENC_TABLE PARALLEL_POS X ADDR 1 SIZE 25\n", ERR_PARAM_OUT_OF_RANGE, 2,
       "Invalid size value.\n"},
      // Two faults the reader once misread: a name too long for its field, a keyword moved in.
      {"configuration name over 15", "AXIS 0\nCONFIG sixteen_letters_ 1 0\n", ERR_PARAM_OUT_OF_RANGE, 2, ""},
      {"keyword not in the first column", "AXIS 0\n  MULT 4\n", ERR_CORRUPT_DATA_FILE, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Read r(c.text);
    EXPECT_EQ(r.result, c.error) << r.log;
    const std::string line = "-***- " + std::string(tb_err_name(c.error)) + " in Line " + std::to_string(c.line) +
                             " of configuration file -***-\n";
    EXPECT_NE(r.log.find(line), std::string::npos) << r.log;
    EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
  }
  {
    Read r("AXIS 0\n" + sixteen_tables);
    EXPECT_EQ(r.result, 0) << r.log;
    Read fifteen("AXIS 0\nCONFIG fifteen_letter 1 0\n");
    EXPECT_EQ(fifteen.result, 0) << fifteen.log;
    EXPECT_STREQ(fifteen.cfg.config_name, "fifteen_letter");
  }
}

// Each range the file's keywords accept, at both ends and one step outside each.
TEST(MotionConfig, RangesAtTheirEdges) {
  Calibration cal;
  struct Case {
    const char* keyword;
    // The step is 1 for whole numbers and 0.001 for the two keywords that take fractions. The
    // upper end of DEADBAND_SIZE follows from its sixteenths: 2047.9375 * 16 = 32767.
    double lo, hi, step;
    const char* rest;  // further values the line needs
  } const cases[] = {
      {"LIMIT_DELAY", 0, 7, 1, ""},          {"DRIVE_ON", 0, 3, 1, ""},
      {"STICK_DEAD", 0, 31, 1, ""},          {"STICK_CROSS", 0, 127, 1, ""},
      {"STICK_K", 1, 3, 1, ""},              {"MAN_SS_RATE", 1, 5000, 1, ""},
      {"AVOID_HI", 1, 16383, 1, ""},         {"FINE_RATE", 1, 1600, 1, ""},
      {"MULT", 2, 16383, 1, ""},             {"HOME_LOC", 0, 16777215, 1, ""},
      {"BACKLASH", 0, 1677721, 1, ""},       {"PD_TIME", 0, 255, 1, ""},
      {"LIMIT_LOC", 100, 50000, 1, ""},      {"STEPS_PER_REV", 200, 50000, 1, ""},
      {"PROG_RATE", 1, 16777215, 1, ""},     {"MAN_ACCEL", 1, 16777215, 1, ""},
      {"DIVISORS", 1, 4000, 1, " 1 1 1"},    {"Z_RANGE", 0, 4, 1, ""},
      {"SCLK_TYPE", 0, 7, 1, ""},            {"Z_ENC_TYPE", 0, 3, 1, ""},
      {"HJOYSTICK", -1, 7, 1, " -1 -1"},     {"LJOYSTICK", -2, 7, 1, " 2"},
      {"AXIS_GROUP", 1, 8, 1, ""},           {"ENC_DECODE", 0, 8, 1, ""},
      {"PD_PERCENT", 0, 100, 1, ""},         {"OUTPUT_MODE_SELECT", 0, 3, 1, ""},
      {"DEADBAND_GAIN_FACTOR", -32768, 32767, 1, ""},
      {"NUM_COMMUTATION_CYCLES", 0, 255, 1, ""},
      {"ENC_CTS_PER_COMMUTATION_CYCLES", 0, 8388607, 1, ""},
      {"COMMUTATION_PHASE_ANGLE", 0, 359, 1, ""},
      {"FIRST_PHASE_OFFSET", -32768, 32767, 1, ""},
      {"MAX_PHASE_FREQ", 0, 65535, 1, ""},   {"SERVO_CLOCK_FREQ", 0, 15, 1, ""},
      {"HW_CLOCK_CTRL_5_8", 0, 4095, 1, ""}, {"DAC_STROBE_WORD_1_4", 0, 16777215, 1, ""},
      {"PARK_DELAY", 0, 5000, 0.001, ""},    {"DEADBAND_SIZE", 0, 2047.9375, 0.001, ""},
  };
  auto line = [](const Case& c, double v) {
    char text[128];
    // Ten significant digits keep the largest bounds in plain form; the usual six would turn
    // 16777215 into 1.67772e+07, which is a different value.
    std::snprintf(text, sizeof text, "AXIS 0\n%s %.10g%s\n", c.keyword, v, c.rest);
    return std::string(text);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    for (double v : {c.lo, c.hi}) {
      Read r(line(c, v));
      EXPECT_EQ(r.result, 0) << v << "\n" << r.log;
    }
    // For LIMIT_DELAY these are -1 and 8, for PARK_DELAY -0.001 and 5000.001.
    for (double v : {c.lo - c.step, c.hi + c.step}) {
      Read r(line(c, v));
      EXPECT_EQ(r.result, ERR_PARAM_OUT_OF_RANGE) << v << "\n" << r.log;
    }
  }
  // A rate or acceleration past the register's reach keeps 0 there and its full value beside.
  const struct {
    const char* text;
    uint16_t reg;
    uint32_t full;
  } wide[] = {{"PROG_RATE 16383", 16383, 16383}, {"PROG_RATE 16384", 0, 16384},
              {"PROG_ACCEL 32767", 32767, 32767}, {"PROG_ACCEL 32768", 0, 32768}};
  for (const auto& w : wide) {
    Read r(std::string("AXIS 0\n") + w.text + "\n");
    ASSERT_EQ(r.result, 0) << w.text << "\n" << r.log;
    // rfind with position 0 can match only at the start, so this tests the prefix and chooses
    // which pair of fields to compare. The limits are 2^14 - 1 for the rate and 2^15 - 1 for the
    // acceleration.
    const bool rate = std::string(w.text).rfind("PROG_RATE", 0) == 0;
    EXPECT_EQ(rate ? r.cfg.axis[0].prog_rate : r.cfg.axis[0].prog_accel, w.reg) << w.text;
    EXPECT_EQ(rate ? r.cfg.servo[0].prog_rate_full : r.cfg.servo[0].prog_accel_full, w.full) << w.text;
  }
  // The encoder step's least value by its unit.
  const struct {
    // The two lengths are the same limit in different units: 0.05 / 0.0254 is 1.9685 when rounded.
    // RATIO has no such floor and accepts 0, but nothing negative.
    const char* text;
    int result;
  } steps[] = {{"0.05 MICRONS", 0},     {"0.049 MICRONS", ERR_PARAM_OUT_OF_RANGE},
               {"1.9685 MICROINCHES", 0}, {"1.968 MICROINCHES", ERR_PARAM_OUT_OF_RANGE},
               {"0 RATIO", 0},           {"-0.001 RATIO", ERR_PARAM_OUT_OF_RANGE}};
  for (const auto& s : steps) {
    Read r(std::string("AXIS 0\nENC_STEPS ") + s.text + "\n");
    EXPECT_EQ(r.result, s.result) << s.text << "\n" << r.log;
  }
}

// The line parser is called directly here, without the file reader, so the entry number comes from
// the case and no calibration is needed.
TEST(MotionConfig, EncoderEntries) {
  struct Case {
    uint32_t entry;
    // Numbers follow the C prefixes: 0x20 is hexadecimal and 010 is octal, giving the 8 in
    // 0xD00008. BIAS 3 is stored as 3 * 256 = 768, while the BIAS on the EXPONENTIAL line changes
    // none of the words. SIZE 20 gives the full mask 0xFFFFF with SHIFT 1, but 0x7FFFF without it.
    const char* text;
    int result;
    int32_t method;
    uint32_t word1;
    int32_t word2;
    uint32_t word3;
  } cases[] = {
      {1, "PARALLEL_BIT", 0, 2, 0x80BFF8 + 8, 0, 0},
      {3, "parallel_bit sum 1", 0, 2, 0x80BFF8 + 24 + 0x10000, 0, 0},
      {2, "ADC_REGISTER SIGNED 1", 0, 4, 0x10C006 + 1 + 0x80000, 0, 0},
      {5, "INTEGRATED_ANALOG BIAS 3", 0, 5, 0x50C006 + 16, 768, 0},
      {1, "FILTERED_PARALLEL_POS y ADDR 0x20 SIZE 20 FILTER 9 SHIFT 1", 0, 7, 0x300020 | 0x80000, (1 << 20) - 1, 9},
      {1, "FILTERED_PARALLEL_POS X ADDR 0x20 SIZE 20 FILTER 9", 0, 7, 0x700020, ((1 << 20) - 1) & 0x7FFFF, 9},
      {1, "EXPONENTIAL ADDR 010 MAX_CHANGE 0x7 FILTER 2 BIAS 99", 0, 9, 0xD00008, 7, 2},
      {1, "TIME_BASED ADDR 70000 SCALE 1", ERR_CORRUPT_DATA_FILE, 0, 0, 0, 0},
      {1, "PARALLEL_POS ADDR 5", ERR_CORRUPT_DATA_FILE, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    mcEncEntry e{c.entry, 0, 1, 0, 0, 0};
    CapturePrintf cap;
    ASSERT_EQ(mc_parse_enc_entry(&e, c.text), c.result) << cap.text();
    // For a refused line only the error is compared; the zeros in those rows are fillers, not
    // expected contents.
    if (c.result) continue;
    EXPECT_EQ(e.method, c.method);
    EXPECT_EQ(e.word1, c.word1);
    EXPECT_EQ(e.word2, c.word2);
    EXPECT_EQ(e.word3, c.word3);
  }
}

TEST(MotionConfig, LoaderCopiesTheUsedValues) {
  Calibration cal;
  TempDir dir;
  const std::string path = dir / "stage.cfg";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // loader opens the file.
  std::ofstream(path) << kGolden;
  mcInfo mc{};
  ASSERT_EQ(mc_apply_config_file(&mc, path.c_str()), 0);
  EXPECT_STREQ(mc.config_name, "bench_stage");
  EXPECT_EQ(mc.config_major, 3);
  EXPECT_EQ(mc.axis[0].label, 'X');
  EXPECT_EQ(mc.axis[0].active, 1);
  EXPECT_EQ(mc.axis[0].limit_sw, 1);
  EXPECT_FLOAT_EQ(mc.axis[0].pitch, 50.8f);
  EXPECT_EQ(mc.axis[0].steps, 400);
  EXPECT_EQ(mc.axis[0].microstep, 8);
  EXPECT_EQ(mc.axis[0].travel_min, -1.0f);
  EXPECT_EQ(mc.axis[0].joy_on, 1);
  EXPECT_EQ(mc.axis[0].ccl_home_ok, 1);
  EXPECT_EQ(mc.axis[1].active, 1);  // copied
  // Axis 3 has no section in the file and stays inactive, whereas axis 1 is active through COPY
  // alone.
  EXPECT_EQ(mc.axis[3].active, 0);
  EXPECT_EQ(mc.qedmi_y, 1);
  std::ofstream(path) << "AXIS 9\n";
  CapturePrintf cap;
  // The loader gives one error for both failures, a file it cannot accept and a file it cannot
  // open; the reader's own error code does not reach the caller.
  EXPECT_EQ(mc_apply_config_file(&mc, path.c_str()), ERR_MC_CONFIG);
  EXPECT_EQ(mc_apply_config_file(&mc, (dir / "missing.cfg").c_str()), ERR_MC_CONFIG);
  EXPECT_NE(cap.text().find("-***- ERROR: Can't open file "), std::string::npos);
}

// Without a calibration of system 1 the loader reads it before it opens the file: a calibration
// that cannot be found fails the reading at line 0, whether or not the file is there.
TEST(MotionConfig, TheCalibrationIsLoadedBeforeTheFileIsOpened) {
  TempWorkingDir here;
  const char* old = std::getenv("TB_CONFIG_DIR");
  // The value is copied because setenv may invalidate the pointer from getenv; afterwards old
  // serves only to tell whether the variable was set.
  const std::string saved = old ? old : "";
  setenv("TB_CONFIG_DIR", here.path().c_str(), 1);
  // The directories are reset after each change of the variable, here and at the end, so that the
  // lookup follows the new value.
  tb_reset_config_dirs();
  ASSERT_EQ(sysInfoTable[0].calFilePath, nullptr);
  const std::string stage = here.path() + "/stage.cfg";
  std::ofstream(stage) << kGolden;
  for (const std::string& path : {here.path() + "/missing.cfg", stage}) {
    SCOPED_TRACE(path);
    mcInfo mc{};
    CapturePrintf cap;
    EXPECT_EQ(mc_apply_config_file(&mc, path.c_str()), ERR_MC_CONFIG);
    // For the missing file this proves the order: had the file been opened first, this message
    // would have been printed.
    EXPECT_EQ(cap.text().find("Can't open file"), std::string::npos) << cap.text();
    EXPECT_NE(cap.text().find(" in Line 0 of configuration file -***-\n"), std::string::npos) << cap.text();
    // A failed load must leave the entry empty, or the second path would start with a calibration
    // apparently present.
    EXPECT_EQ(sysInfoTable[0].calFilePath, nullptr);
  }
  // A variable that was unset before is removed again rather than left set to an empty value.
  if (old) setenv("TB_CONFIG_DIR", saved.c_str(), 1);
  else unsetenv("TB_CONFIG_DIR");
  tb_reset_config_dirs();
}

}  // namespace

}  // namespace motion_config_test
