// The QEDMI board on the simulated register bus: the configuration file's cases, the control
// words and the register trace of an initialisation against the board's register table, readings
// of the world's travel from one channel and averaged over channels with their scale factors, the
// failures with their status dumps, and the register access underneath.
#include "instrument/posinstr/qedmi.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <type_traits>

#include "core/errors.h"
#include "files/syscal/syscal.h"
#include "instrument/boards/register_access.h"
#include "instrument/boards/register_bus_entry.h"
#include "instrument/pos_instr_rig.h"
#include "sim/sim_world.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace qedmi_test {

namespace {

using namespace pos_instr_rig;

TEST(Qedmi, ConfigurationFileCases) {
  struct Row {
    const char* what;
    std::string text;
    int result;
    const char* detail;  // in the message
    uint32_t diag;
    int primary;
  };
  const std::string long_line = "# " + std::string(117, 'x') + "\n";
  const std::string line99 = "#" + std::string(98, 'x') + "\n";  // 100 with its line end
  const Row rows[] = {
      {"a good file", kQedmiConfig, 0, nullptr, 0x5, 2},
      {"version 2, keywords in any case", "version 2\nCHANNEL 3 0 0 0 0 0 0 -1.5 z\n", 0, nullptr, 0, 3},
      {"a channel line first", "Channel 1 0 0 0 0 0 0 1 a\nVersion 3\n", ERR_QEDMI_CONFIG,
       "The first non-comment line must be a Version statement.\r\nError in line 1:\r\n  Channel 1 0", 0, 0},
      {"version 4", "# c\nVersion 4\n", ERR_QEDMI_CONFIG,
       "This program requires a version 2 or 3 configuration file.\r\nError in line 2:\r\n  Version 4\n", 0, 0},
      {"version out of range", "Version 100\n", ERR_QEDMI_CONFIG, "Number out of range.\nExpected 'version number'", 0,
       0},
      {"a line of 120 characters", "Version 3\n" + long_line, ERR_QEDMI_CONFIG,
       "Line longer than 100 characters\r\nError in line 2\r\n", 0, 0},
      {"a line of 100 characters fits", "Version 3\n" + line99, 0, nullptr, 0, 0},
      {"DiagOpts 0 and 3", "Version 3\nDiagOpts 0 3\n", 0, nullptr, 0x4, 0},
      {"DiagOpts ends at a word", "Version 3\nDiagOpts 2 x 1\n", 0, nullptr, 0x2, 0},
      {"DiagOpts 32", "Version 3\nDiagOpts 32\n", 0, nullptr, 0x80000000u, 0},
      {"DiagOpts above 32", "Version 3\nDiagOpts 1 33\n", ERR_QEDMI_CONFIG, "Number out of range.\n", 0, 0},
      {"AvgChannels 1 and 4", "Version 3\nAvgChannels 1 4\n", ERR_QEDMI_CONFIG, "Invalid channel number 4.\r\n", 0, 0},
      {"a missing label", "Version 3\nChannel 1 0 0 0 0 0 0 1\n", ERR_QEDMI_CONFIG, "Expected label,", 0, 0},
      {"a label too long", "Version 3\nChannel 1 0 0 0 0 0 0 1 abcdefghijk\n", ERR_QEDMI_CONFIG,
       "String longer than maximum of 10 characters.\n", 0, 0},
      {"a scale factor too large", "Version 3\nChannel 1 0 0 0 0 0 0 99.5 a\n", ERR_QEDMI_CONFIG,
       "Expected 'scale factor' a floating point value in the range [-99,99]", 0, 0},
      {"filter cut-off 8", "Version 3\nChannel 1 0 0 0 0 8 0 1 a\n", ERR_QEDMI_CONFIG,
       "Expected 'filter cutoff frequency' an integer value in the range [0,7]", 0, 0},
      {"an unknown keyword", "Version 3\nChannels 1\n", ERR_QEDMI_CONFIG, "Unrecognized token \"Channels\"\r\n", 0, 0},
      // Each field at the ends of its range and one past them.
      {"version 1", "Version 1\n", ERR_QEDMI_CONFIG, "This program requires a version 2 or 3", 0, 0},
      {"version 99", "Version 99\n", ERR_QEDMI_CONFIG, "This program requires a version 2 or 3", 0, 0},
      {"channel IDs 1 to 3", "Version 3\nChannel 1 1 0 0 0 0 0 1 a\nChannel 3 0 0 0 0 0 0 1 b\nChannel 2 0 0 0 0 0 0 1 c\n", 0,
       nullptr, 0, 3},
      {"channel ID 0", "Version 3\nChannel 0 0 0 0 0 0 0 1 a\n", ERR_QEDMI_CONFIG,
       "Expected 'channel ID' an integer value in the range [1,3]", 0, 0},
      {"channel ID 4", "Version 3\nChannel 4 0 0 0 0 0 0 1 a\n", ERR_QEDMI_CONFIG,
       "Expected 'channel ID' an integer value in the range [1,3]", 0, 0},
      {"the largest values", "Version 3\nChannel 2 1 1 1 3 7 3 99 abcdefghij\nChannel 1 0 0 0 0 0 0 -99 a\n", 0,
       nullptr, 0, 1},
      {"disabled 2", "Version 3\nChannel 1 2 0 0 0 0 0 1 a\n", ERR_QEDMI_CONFIG,
       "Expected 'disabled' an integer value in the range [0,1]", 0, 0},
      {"output type 2", "Version 3\nChannel 1 0 2 0 0 0 0 1 a\n", ERR_QEDMI_CONFIG,
       "Expected 'output type' an integer value in the range [0,1]", 0, 0},
      {"polarity 2", "Version 3\nChannel 1 0 0 2 0 0 0 1 a\n", ERR_QEDMI_CONFIG,
       "Expected 'polarity' an integer value in the range [0,1]", 0, 0},
      {"resolution 4", "Version 3\nChannel 1 0 0 0 4 0 0 1 a\n", ERR_QEDMI_CONFIG,
       "Expected 'resolution' an integer value in the range [0,3]", 0, 0},
      {"data rate 4", "Version 3\nChannel 1 0 0 0 0 0 4 1 a\n", ERR_QEDMI_CONFIG,
       "Expected 'nominal data rate' an integer value in the range [0,3]", 0, 0},
      {"a scale factor too small", "Version 3\nChannel 1 0 0 0 0 0 0 -99.5 a\n", ERR_QEDMI_CONFIG,
       "Expected 'scale factor' a floating point value in the range [-99,99]", 0, 0},
      {"AvgChannels 0", "Version 3\nAvgChannels 0\n", ERR_QEDMI_CONFIG, "Invalid channel number 0.\r\n", 0, 0},
      // A number past 256 is no number of these lists: it ends them without a word.
      {"DiagOpts ends at 257", "Version 3\nDiagOpts 2 257 1\n", 0, nullptr, 0x2, 0},
  };
  TempDir dir;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string path = dir / "q.cfg";
    std::ofstream(path) << r.text;
    qedmiInfo record{};
    record.diagOpts = 0xFFFF;  // cleared first
    char message[kQedmiMessageRoom];
    EXPECT_EQ(qedmi_read_config_file(path.c_str(), &record, message), r.result);
    if (r.result) {
      const std::string head = "Error reading QEDMI configuration file \"" + path + "\"\r\n";
      EXPECT_EQ(std::string(message).rfind(head, 0), 0u) << message;
      EXPECT_NE(std::string(message).find(r.detail), std::string::npos) << message;
      continue;
    }
    EXPECT_EQ(record.diagOpts, r.diag);
    EXPECT_EQ(record.primChanId, r.primary);
  }
  qedmiInfo record{};
  char message[kQedmiMessageRoom];
  // The channels chosen for averaging, the list ending at 257.
  std::ofstream(dir / "avg.cfg") << "Version 3\nAvgChannels 3 1 257 2\n";
  ASSERT_EQ(qedmi_read_config_file((dir / "avg.cfg").c_str(), &record, message), 0) << message;
  EXPECT_EQ(record.avgChannels, 1);
  EXPECT_EQ(record.chan[0].average, 1);
  EXPECT_EQ(record.chan[1].average, 0);
  EXPECT_EQ(record.chan[2].average, 1);
  EXPECT_EQ(qedmi_read_config_file((dir / "none.cfg").c_str(), &record, message), ERR_CANT_OPEN_FILE);
  EXPECT_EQ(std::string(message), "Cannot open QEDMI configuration file \"" + dir / "none.cfg" + "\"\r\n");
  EXPECT_EQ(qedmi_read_config_file("", &record, message), ERR_INVALID_PARAM);
}

// The control words from the channel table, and the initialisation's writes in their order.
TEST(Qedmi, ControlWordsAndInitialisationTrace) {
  struct Row {
    qedmiChanCfg cfg;  // disabled, polarity, output type, resolution, cut-off, data rate
    uint16_t word;
  };
  auto chan = [](int disabled, int polarity, int output, int resolution, int cut, int rate) {
    qedmiChanCfg c{};
    c.disabled = disabled, c.polarity = polarity, c.outputType = output;
    c.resolution = resolution, c.filterCutFreq = cut, c.nomDataRate = rate;
    return c;
  };
  const Row rows[] = {
      {chan(1, 0, 0, 0, 0, 0), 0x200}, {chan(0, 1, 0, 0, 0, 0), 0x100}, {chan(0, 0, 1, 0, 0, 0), 0x080},
      {chan(0, 0, 0, 1, 0, 0), 0x020}, {chan(0, 0, 0, 2, 0, 0), 0x040}, {chan(0, 0, 0, 3, 0, 0), 0x060},
      {chan(0, 0, 0, 0, 1, 0), 0x004}, {chan(0, 0, 0, 0, 3, 0), 0x00C}, {chan(0, 0, 0, 0, 4, 0), 0x000},
      {chan(0, 0, 0, 0, 5, 0), 0x014}, {chan(0, 0, 0, 0, 7, 0), 0x01C}, {chan(0, 0, 0, 0, 0, 3), 0x003},
      {chan(1, 1, 1, 3, 6, 2), 0x3FA},
  };
  for (const Row& r : rows) EXPECT_EQ(qedmi_control_word(r.cfg), r.word);

  QedmiRig rig;
  ASSERT_EQ(pi_qedmi_open(&rig.si), 0);
  rig.bus.clear_trace();
  ASSERT_EQ(pi_qedmi_init(&rig.si), 0);
  EXPECT_STREQ(rig.bus.trace(),
               "W32 0 0x8\nW32 16 0x0\nW32 20 0x0\nW32 24 0x0\nW32 28 0x1C0\n"
               "W16 4 0x200\nW16 8 0x1CD\nW16 12 0x7E\n");
  EXPECT_EQ(rig.record()->controlWord[1], 0x1CD);
  // Writing fails part way: the error reaches the caller, the rest is not written.
  rig.bus.fail(8, 1, 31);
  rig.bus.clear_trace();
  CapturePrintf log;
  EXPECT_EQ(pi_qedmi_init(&rig.si), ERR_RTIO);
  EXPECT_STREQ(rig.bus.trace(), "W32 0 0x8\nW32 16 0x0\nW32 20 0x0\nW32 24 0x0\nW32 28 0x1C0\nW16 4 0x200\n");
  EXPECT_NE(log.text().find("rtio_in_out failed: win_err = 31\n"), std::string::npos);
  EXPECT_NE(log.text().find("Error initializing QEDMI: ERR_RTIO\r\n"), std::string::npos);
}

// The controller reads the primary channel (2) or the mean of the averaged channels, each scaled
// by its factor, as the world's travel; DMI mode 24 turns the sign round.
TEST(Qedmi, ReadingsOfTheTravel) {
  struct Row {
    const char* what;
    const char* extra;  // lines added to the file
    double sim_scale[3];
    int mode;
  };
  const Row rows[] = {
      {"the primary channel", "", {1, 1, 1}, 25},
      {"the primary channel, mode 24", "", {1, 1, 1}, 24},
      // Channel 3 counts half as many as channel 2; its factor 2 makes them agree.
      {"channels 2 and 3 averaged", "AvgChannels 2 3\n", {1, 1, 0.5}, 25},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    QedmiRig rig(std::string(kQedmiConfig) + r.extra);
    for (int c = 1; c <= 3; ++c) rig.gauge(c, r.sim_scale[c - 1]);
    rig.world.air_temperature = 21.5, rig.world.air_pressure = 748, rig.world.air_humidity = 45;
    rig.world.stage_travel = 0.0012;
    ASSERT_EQ(pi_dmiCtrl_set_indexAir(&rig.si, python_index_of_air(rig.world)), 0);
    ASSERT_EQ(pi_dmiCtrl_set_dmiMode(&rig.si, int8_t(r.mode)), 0);
    ASSERT_EQ(pi_dmiCtrl_initDmi(&rig.si, 0), 0);
    rig.world.stage_travel = 0.0045;
    double mm = 0;
    ASSERT_EQ(pi_dmiCtrl_readPos(&rig.si, kMm, &mm), 0);
    // The board counts from its own start: the reading is the whole travel, to a count.
    EXPECT_NEAR(mm, (r.mode == 24 ? -1 : 1) * 4.5, 2 * 6.33e-7 / 64 * 1e3);
    EXPECT_EQ(pi_dmiCtrl_closeDmi(&rig.si, 0), 0);
    EXPECT_EQ(rig.si.posInstrHandle, -1);
    EXPECT_EQ(rig.si.posInstrData, nullptr);
    EXPECT_EQ(rig.bus.open_count(), 0);
  }
}

// A close the board refuses still leaves the instrument no longer initialised: the controller
// answers success and logs the driver's error.
TEST(Qedmi, ARefusedCloseLeavesTheInstrumentClosed) {
  QedmiRig rig;
  ASSERT_EQ(pi_dmiCtrl_initDmi(&rig.si, 0), 0);
  const int32_t handle = rig.si.posInstrHandle;
  rig.si.posInstrHandle = handle + 100;  // a handle the bus does not know
  CapturePrintf log;
  EXPECT_EQ(pi_dmiCtrl_closeDmi(&rig.si, 0), 0);
  EXPECT_EQ(rig.si.dmiInitialized, 0);
  EXPECT_NE(log.text().find("pi_dmiCtrl_closeDmi: "), std::string::npos) << log.text();
  rig.si.posInstrHandle = handle;
  EXPECT_EQ(rtio_close(&rig.si.posInstrHandle), 0);
}

// Reading failures: the diagnostic option 1 logs them with the notes and the status dumps.
TEST(Qedmi, ReadingFailures) {
  QedmiRig rig;
  ASSERT_EQ(pi_qedmi_open(&rig.si), 0);
  ASSERT_EQ(pi_qedmi_init(&rig.si), 0);
  double mm = 0;
  // Channel 1 is disabled.
  {
    CapturePrintf log;
    EXPECT_EQ(pi_qedmi_read_pos(&rig.si, 1, 1.0, &mm), ERR_INVALID_PARAM);
    EXPECT_EQ(log.text(), "Error reading QEDMI channel 1: ERR_INVALID_PARAM\r\nChannel is not enabled\r\n");
  }
  // A glitch on channel 2: its status, its signal strength and the general status.
  rig.bus.set_status(5, 2, 0x10, 321);
  rig.bus.set_status(5, 0, 0xAC, 0);
  rig.bus.clear_trace();
  {
    // The dumps go to the stream of the library's standard printer.
    const tb_printf_fn saved = tb_printf;
    tb_printf = tb_printf_stdout;
    testing::internal::CaptureStdout();
    EXPECT_EQ(pi_qedmi_read_pos(&rig.si, 0, 1.0, &mm), ERR_POS_INSTR_READ);
    std::fflush(stdout);
    const std::string t = testing::internal::GetCapturedStdout();
    tb_printf = saved;
    EXPECT_NE(t.find("Error reading QEDMI channel 2: ERR_POS_INSTR_READ\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find("QEDMI channel 2 status:\r\n  Chan ID         = 2\r\n  Disabled        = 0\r\n"
                     "  PLL Error       = 0\r\n  Velocity Error  = 0\r\n  Filter Overflow = 0\r\n"
                     "  Glitch Detected = 1\r\n  Meas Sig Lost   = 0\r\n  Ref Sig Lost    = 0\r\n"
                     "  Phase Overflow  = 0\r\n  Sig Strength    = 321\r\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("QEDMI general status:\r\n  Int Pending     = 1\r\n  DLL0 Locked     = 1\r\n"
                     "  DLL1 Locked     = 0\r\n  PLL Locked      = 1\r\n  Ref Present     = 1\r\n"
                     "  PLL Error       = 0\r\n  Meas Error      = 0\r\n"),
              std::string::npos)
        << t;
  }
  EXPECT_STREQ(rig.bus.trace(), "R32 8 0x0\nR8 2 0x10\nR16 20 0x141\nR8 0 0xAC\n");
  EXPECT_EQ(rig.record()->chanStatusRaw[1], 0x10);
  // Averaging with a channel in error.
  rig.record()->avgChannels = 1, rig.record()->chan[1].average = rig.record()->chan[2].average = 1;
  EXPECT_EQ(pi_qedmi_read_pos(&rig.si, 0, 1.0, &mm), ERR_DMI_CANNOT_AVERAGE_READINGS);
  rig.record()->chan[0].average = 1;
  EXPECT_EQ(pi_qedmi_read_pos(&rig.si, 0, 1.0, &mm), ERR_INVALID_PARAM);  // disabled and averaged
  rig.record()->chan[0].average = rig.record()->chan[1].average = rig.record()->chan[2].average = 0;
  EXPECT_EQ(pi_qedmi_read_pos(&rig.si, 0, 1.0, &mm), ERR_INVALID_PARAM);  // nothing to average
  // Without option 1 only the error comes back.
  rig.record()->diagOpts = 0, rig.record()->avgChannels = 0;
  CapturePrintf quiet;
  EXPECT_EQ(pi_qedmi_read_pos(&rig.si, 2, 1.0, &mm), ERR_POS_INSTR_READ);
  EXPECT_EQ(quiet.text(), "");
}

TEST(Qedmi, OpeningAndClosing) {
  {
    // Without a configuration file nothing is primary: every reading of channel 0 is refused.
    QedmiRig rig(kQedmiConfig, "unit 5");
    si_free_text(&rig.si.posInstrNames[1]);
    ASSERT_EQ(pi_qedmi_open(&rig.si), 0);
    rig.record()->diagOpts = 1;
    CapturePrintf log;
    double mm = 0;
    EXPECT_EQ(pi_qedmi_read_pos(&rig.si, 0, 1.0, &mm), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_NE(log.text().find("Invalid channel ID 0\r\n"), std::string::npos) << log.text();
  }
  struct Row {
    const char* what;
    const char* device;
    const char* config;  // null: the rig's file
    int result;
    const char* line;
  };
  const Row rows[] = {
      {"no digit at the end", "RUZavu", nullptr, ERR_INVALID_PARAM, "\"RUZavu\" does not end with a digit\r\n"},
      {"no board at unit 0", "RUZavu0", nullptr, ERR_CANT_OPEN_FILE, "rtio_open failed: win_err = 2\n"},
      {"a bad file", "RUZavu5", "Version 9\n", ERR_QEDMI_CONFIG, "Error opening QEDMI: ERR_QEDMI_CONFIG\r\n"},
      {"the path read is logged", "RUZavu5", kQedmiConfig, 0, "QEDMI configuration file \""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    QedmiRig rig(r.config ? r.config : kQedmiConfig, r.device);
    CapturePrintf log;
    EXPECT_EQ(pi_qedmi_open(&rig.si), r.result);
    EXPECT_NE(log.text().find(r.line), std::string::npos) << log.text();
    EXPECT_EQ(rig.si.posInstrHandle == -1, r.result != 0);
    if (r.result) {
      EXPECT_EQ(rig.si.posInstrData, nullptr);
      EXPECT_EQ(rig.bus.open_count(), 0);
    }
  }
  sysInfo si{};
  reset_record(&si, 3, "RUZavu5");
  EXPECT_EQ(pi_qedmi_open(nullptr), ERR_SYS_INFO_NOT_AVAIL);
  EXPECT_EQ(pi_qedmi_open(&si), ERR_INVALID_PARAM);
  EXPECT_EQ(pi_qedmi_close(&si), ERR_INVALID_PARAM);
  si.posInstrType = 4;
  EXPECT_EQ(pi_qedmi_init(&si), ERR_NO_POSITION_INSTR);
  EXPECT_EQ(pi_qedmi_close(&si), 0);  // closed: nothing to do
  clear_record(&si);
}

// The configuration dump lists the options set, the primary channel and each channel.
TEST(Qedmi, ConfigurationDump) {
  QedmiRig rig(std::string(kQedmiConfig) + "DiagOpts 0 3 12\n");
  ASSERT_EQ(pi_qedmi_open(&rig.si), 0);
  char text[kQedmiDumpRoom] = "";
  qedmi_format_config(rig.record(), text, sizeof text);
  const std::string t = text;
  EXPECT_EQ(t.rfind("QEDMI configuration:\r\n  Diag Opts     = 1 3\r\n  Prim Chan ID  = 2\r\nChannel 1:\r\n", 0), 0u)
      << t;
  EXPECT_NE(t.find("Channel 3:\r\n  Chan ID       = 3\r\n  Disabled      = 0\r\n  Output Type   = 0\r\n"
                   "  Polarity      = 0\r\n  Resolution    = 3\r\n  Filt Cut Freq = 7\r\n  Nom Data Rate = 2\r\n"
                   "  Scale Factor  = 2\r\n  Label         = \"second\"\r\n"),
            std::string::npos)
      << t;
  // Lines are appended only while a whole line fits.
  char small[60] = "";
  qedmi_format_config(rig.record(), small, sizeof small);
  EXPECT_STREQ(small, "QEDMI configuration:\r\n  Diag Opts     = 1 3\r\n");
  qedmiInfo none{};
  char empty[200] = "";
  qedmi_format_config(&none, empty, sizeof empty);
  EXPECT_EQ(std::string(empty).find("  Diag Opts     = 0\r\n"), 22u);
}

// The register access: requests by width and direction, refused widths, closed handles.
TEST(RegisterAccess, Requests) {
  SimRegBus bus;
  bus.add_qedmi(2);
  int32_t h = -1;
  ASSERT_EQ(rtio_open(2, &h), 0);
  bus.clear_trace();
  // A byte write sends the low byte only (the board has no byte register to write).
  EXPECT_EQ(rtio_out_byte(h, 0, 0x1234), ERR_RTIO);
  uint32_t v = 0x1234;
  EXPECT_EQ(rtio_in_out(1, h, 0, &v, 3), ERR_INVALID_PARAM);
  EXPECT_EQ(rtio_out_word(h, 4, 0x12345), 0);
  EXPECT_EQ(rtio_out_dword(h, 28, 0x1C0), 0);
  uint8_t b = 0;
  EXPECT_EQ(rtio_in_byte(h, 0, &b), 0);
  EXPECT_EQ(b, 0x3C);
  EXPECT_STREQ(bus.trace(), "W8 0 0x34 refused\nW16 4 0x2345\nW32 28 0x1C0\nR8 0 0x3C\n");
  EXPECT_EQ(rtio_close(&h), 0);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(rtio_close(&h), ERR_INVALID_PARAM);
  EXPECT_EQ(rtio_in_byte(-1, 0, &b), ERR_INVALID_PARAM);
  {
    // A handle the driver does not know fails to close and stays as it was.
    CapturePrintf log;
    int32_t stale = 77;
    EXPECT_EQ(rtio_close(&stale), ERR_CANT_CLOSE_DEVICE);
    EXPECT_EQ(stale, 77);
    EXPECT_EQ(log.text(), "rtio_close failed: win_err = 6\n");
  }
  // The control code is the driver's: device type 40010 in the top half, function 2560 above the
  // two method bits (buffered, 0) and below the two access bits (any, 0).
  EXPECT_EQ(kRegBusIoControl, (40010u << 16) | (0u << 14) | (2560u << 2) | 0u);
  // Without a back end nothing opens.
  rtio_set_bus_library(nullptr);
  CapturePrintf log;
  EXPECT_EQ(rtio_open(2, &h), ERR_CANT_OPEN_FILE);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(log.text(), "rtio_open failed: win_err = 2\n");
}

}  // namespace

namespace {

using namespace pos_instr_rig;

// A scenario's QEDMI board: the generator writes the "PosInstr" line, the board's configuration
// file and the radius-scale lines; the program reads them and the board reads the travel.
TEST(QedmiScenario, GeneratedBoardReadsTheTravel) {
  TempDir dir;
  ASSERT_TRUE(make_scenario(dir,
                            "\n[posinstr]\nkind = QEDMI\ndevice = RUZavu5\nconfig = qedmi.cfg\n"
                            "\n[qedmi]\nchannel1 = 0 0 0 0 0 0 2.0 main\nchannel2 = 1 0 0 0 0 0 1.0 off\ndiagopts = 1\n"
                            "\n[radius]\nencoded = 1 0.0005 0.05 10\nintf = 0 0.001 0 5 0.002\n"));
  sysInfo si{};
  syscal_reset(&si);
  ASSERT_EQ(syscal_read_record(&si, (dir / "simvktr.1").c_str()), 0);
  EXPECT_EQ(si.posInstrType, 4);
  EXPECT_STREQ(si.posInstrNames[0], "RUZavu5");
  EXPECT_STREQ(si.posInstrNames[1], "qedmi.cfg");
  EXPECT_EQ(si.encodedRadiusScale.enabled, 1);
  EXPECT_EQ(si.encodedRadiusScale.factor2, 0.05);
  EXPECT_EQ(si.encodedRadiusScale.count, 10);
  EXPECT_EQ(si.intfRadiusScale.factor3, 0.002);
  qedmiInfo record{};
  char message[kQedmiMessageRoom];
  ASSERT_EQ(qedmi_read_config_file((dir / "qedmi.cfg").c_str(), &record, message), 0) << message;
  EXPECT_EQ(record.primChanId, 1);
  EXPECT_EQ(record.chan[0].scaleFactor, 2.0);
  EXPECT_EQ(record.diagOpts, 1u);
  // Channel 1 counts half as many as the travel: its factor of 2 restores it.
  SimRegBus bus;
  SimWorld world;
  SimClock clock;
  bus.add_qedmi(5);
  bus.attach_world(&world, &clock);
  SimGauge half;
  half.scale = 0.5;
  bus.set_channel(5, 1, &half);
  si_free_text(&si.posInstrNames[1]);
  si.posInstrNames[1] = si_strdup((dir / "qedmi.cfg").c_str());
  si.dmiMode = 25;
  world.stage_travel = 0.00275;
  ASSERT_EQ(pi_dmiCtrl_set_indexAir(&si, world.index_of_air()), 0);
  double mm = 0;
  ASSERT_EQ(pi_dmiCtrl_initDmi(&si, 0), 0);
  ASSERT_EQ(pi_dmiCtrl_readPos(&si, kMm, &mm), 0);
  EXPECT_NEAR(mm, 2.75, 2 * 2 * 6.33e-7 / 64 * 1e3);
  EXPECT_EQ(pi_dmiCtrl_closeDmi(&si, 0), 0);
  syscal_reset(&si);
  si_free_text(&si.calFilePath);
}

}  // namespace

}  // namespace qedmi_test
