// The dynamic manager driving the simulated LED node of a CAN instrument and the simulated SCPI
// generator of each of the three makes: the selections offered, the sub-mode switch keeping the
// pulse, the waveform programmed and read back, and the generator's error queue.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../instrument/can_sim.h"
#include "gen_sim.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "phase/bucket_phase.h"
#include "sim/sim_world.h"
#include "core/errors.h"
#include "hardware/dynamic/dynamic_mgr.h"
#include "hardware/interf_hw.h"
#include "instrument/can/can_nodes.h"
#include "instrument/gpib/wave_gen.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "test_data.h"

// The application side of the manager: what it was told.
class DynClient : public rt::Object {
  TS_OBJECT(DynClient)
 public:
  void errorNum(int32_t n) { errors.push_back(n); }
  void errorMessage(rt::Object* text) { messages.push_back(static_cast<rt::CharString*>(text)->str()); }
  void lightLevelPct(double pct) { levels.push_back(pct); }
  void setLightLevelToMatchCtrls() { ++matched; }
  std::vector<int32_t> errors;
  std::vector<std::string> messages;
  std::vector<double> levels;
  int matched = 0;
};
TS_CLASS(DynClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("errorNum:", errorNum),
         TS_OP("errorMessage:", errorMessage), TS_OP("lightLevelPct:", lightLevelPct),
         TS_OP("setLightLevelToMatchCtrls", setLightLevelToMatchCtrls));

namespace dynamic_device_test {
namespace {

void* no_box(const char*) { return nullptr; }

// A CAN profiler with the LED light-source node and a generator of one make on line, and a
// manager bound to it.
struct DynDevices {
  SimCan can;
  GenSim gen;
  std::unique_ptr<sysInfo> si = std::make_unique<sysInfo>();
  rt::Object* cv[3] = {rt::make<FreqUnCvtr>(), rt::make<AnUnCvtr>(), rt::make<VoltageUnCvtr>()};
  DynClient* app = rt::make<DynClient>();
  DynamicMgr* mgr = DynamicMgr::newForModelClient(app, app, cv[0], cv[1], cv[2]);
  InterfHw* hw = nullptr;

  // revision: the LED node's firmware revision (major << 16 | minor) as its identity reports it.
  explicit DynDevices(int make, uint32_t ledProduct = 0x26722381, uint32_t revision = 0x00050000) {
    interf_hw_ui.show = no_box;
    sysInfo& s = *si;
    s.board_type = 8, s.system_type = 22, s.valid = 1;
    s.llc[0] = sysLlcSet{0, 65535, 150, 'L', 35000, 0, 0, 0, 0, 25};
    can.set_node(61, 1, 0);
    can.set<uint32_t>(61, 0x1018, 3, revision);
    can_create_info(&s);
    s.can->ledProductId = int32_t(ledProduct);
    EXPECT_TRUE(can.connect());
    gen.reset(make, nullptr);
    gpib_set_library(TS_SIM_GPIB);
    gpib_alloc_dev(&s);
    s.gpibDev->board = 0, s.gpibDev->primary = 10, s.gpibDev->secondary = 0;
    dwg_reset_table(&s);
    EXPECT_EQ(0, gpib_open_wave_gen(&s, 0));
    dwg_map_functions(&s);
    hw = InterfHw::withSysInfo(nullptr, &s);
    mgr->setInstrHardware(hw);
    userAbortFlag = 0;
  }
  ~DynDevices() {
    mgr->free();
    hw->free();
    app->free();
    for (rt::Object* c : cv) c->free();
    gpib_close_wave_gen(si.get());
    gpib_free_dev(si.get());
    gpib_unbind_library();
    can_free_info(si.get());
    interf_hw_default_ui();
    userAbortFlag = 0;
  }
  template <class T>
  T* cell(const char* ident) {
    return static_cast<T*>(mgr->cellWithIdent(ident));
  }
  std::vector<int32_t> keys(const char* ident) {
    std::vector<int32_t> k;
    auto* c = cell<SelPC>(ident);
    for (int i = 0; i < c->size(); ++i) k.push_back(c->keyAt(i));
    return k;
  }
  void dynamic() { cell<SelPC>("P_LLC_MODE")->selectionKey(1); }
  struct Wave {
    std::string shape;
    double hz, amplitude, offset;
    int output;
  };
  Wave wave() {
    char shape[16];
    Wave w;
    gen.state(shape, &w.hz, &w.amplitude, &w.offset, &w.output);
    w.shape = shape;
    return w;
  }
  float width() {
    const uint32_t bits = le(can.object(61, 0x2010, 0));
    float w;
    std::memcpy(&w, &bits, 4);
    return w;
  }
};

TEST(DynamicDevices, SelectionsFollowTheHardwareFound) {
  struct Case {
    const char* name;
    uint32_t product;
    std::vector<int32_t> llc, output;
  } cases[] = {
      {"light-source driver", 0x26722381, {0, 1}, {0, 1}},
      {"older light-source driver", 0x2672150D, {0, 1}, {0, 1}},
      {"an LED node that is no driver", 0x2672137D, {0}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DynDevices d(1, c.product);
    EXPECT_EQ(d.keys("P_LLC_MODE"), c.llc);
    EXPECT_EQ(d.keys("P_GEN_OUTPUT"), c.output);
    EXPECT_EQ(d.mgr->getLLCFormat(), 1);
  }
  // The format: 2 in the dynamic mode on the CAN board, 0 on any other board in either mode.
  DynDevices d(1);
  d.dynamic();
  EXPECT_EQ(d.mgr->getLLCMode(), 1);
  EXPECT_EQ(d.mgr->getLLCFormat(), 2);
  for (int board : {7, 9}) {
    d.si->board_type = board;
    EXPECT_EQ(d.mgr->getLLCFormat(), 0) << board;
  }
  d.si->board_type = 8;
}

// An instrument without a generator record never maps the generator's functions: they answer as
// unmapped ones from the start, so the output offers "Disabled" and reading the light-level
// information back after the dialog is harmless. Run in a fresh process, where nothing has mapped
// a generator yet.
// Binds a manager to an instrument record without a generator, reads the light-level information
// back, and exits 0 when the output offers "Disabled" alone and nothing was reported.
[[noreturn]] void bind_without_a_generator() {
  interf_hw_ui.show = no_box;
  auto si = std::make_unique<sysInfo>();
  si->board_type = 8, si->system_type = 22, si->valid = 1;
  rt::Object* cv[3] = {rt::make<FreqUnCvtr>(), rt::make<AnUnCvtr>(), rt::make<VoltageUnCvtr>()};
  DynClient* app = rt::make<DynClient>();
  DynamicMgr* mgr = DynamicMgr::newForModelClient(app, app, cv[0], cv[1], cv[2]);
  InterfHw* hw = InterfHw::withSysInfo(nullptr, si.get());
  mgr->setInstrHardware(hw);
  mgr->updateLLCInfo();
  auto* out = static_cast<SelPC*>(mgr->cellWithIdent("P_GEN_OUTPUT"));
  const bool disabled = out->size() == 1 && out->keyAt(0) == 0;
  std::exit(disabled && app->errors.empty() ? 0 : 1);
}

TEST(DynamicDevicesDeathTest, WithoutAGeneratorTheFunctionsAnswerAsUnmapped) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(bind_without_a_generator(), ::testing::ExitedWithCode(0), "");
}

// Switching the sub-mode keeps the pulse: a duty cycle becomes a width at full level, a width a
// duty cycle.
TEST(DynamicDevices, SubModeSwitchKeepsThePulse) {
  {
    DynDevices d(1);
    d.cell<NumPC>("P_DRIVER_FREQUENCY")->number(1000);
    d.cell<SelPC>("P_DMEMS_MODE")->selectionKey(0);
    d.can.set<uint8_t>(61, 0x2000, 0, '-');
    d.can.set<uint16_t>(61, 0x2001, 0, 16384);
    d.dynamic();
    d.cell<SelPC>("P_DMEMS_MODE")->selectionKey(1);
    EXPECT_EQ(le(d.can.object(61, 0x2000, 0)), uint32_t('m'));
    EXPECT_EQ(le(d.can.object(61, 0x2001, 0)), 65535u);
    EXPECT_NEAR(d.width(), 16384.0 / 65535 / 1000, 1e-9);  // about 0.00025 s
    ASSERT_FALSE(d.app->levels.empty());
    EXPECT_DOUBLE_EQ(d.app->levels.back(), 100);
  }
  {
    DynDevices d(1);
    d.cell<NumPC>("P_DRIVER_FREQUENCY")->number(16);
    d.can.set<uint8_t>(61, 0x2000, 0, 'm');
    float w = 0.03125f;
    uint32_t bits;
    std::memcpy(&bits, &w, 4);
    d.can.set<uint32_t>(61, 0x2010, 0, bits);
    d.can.set<uint16_t>(61, 0x2001, 0, 65535);
    d.dynamic();
    d.cell<SelPC>("P_DMEMS_MODE")->selectionKey(0);
    EXPECT_EQ(le(d.can.object(61, 0x2000, 0)), uint32_t('-'));
    EXPECT_EQ(le(d.can.object(61, 0x2001, 0)), 32767u);
    ASSERT_FALSE(d.app->levels.empty());
    EXPECT_NEAR(d.app->levels.back(), 49.999, 1e-3);
  }
}

// The older light-source driver has the two sub-modes from firmware revision 4.1 on; before
// that the dynamic mode writes its code "M" once and leaves the level and the pulse width alone.
TEST(DynamicDevices, OlderDriverSubModesByFirmwareRevision) {
  struct Case {
    const char* name;
    uint32_t product, revision;
    bool subModes;
  } cases[] = {
      {"older driver, revision 4.0", 0x2672150D, 0x00040000, false},
      {"older driver, revision 4.1", 0x2672150D, 0x00040001, true},
      {"older driver, revision 5.0", 0x2672150D, 0x00050000, true},
      {"older driver, revision 3.9", 0x2672150D, 0x00030009, false},
      {"newer driver, any revision", 0x26722381, 0x00010000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DynDevices d(1, c.product, c.revision);
    d.cell<NumPC>("P_DRIVER_FREQUENCY")->number(1000);
    d.cell<SelPC>("P_DMEMS_MODE")->selectionKey(1);
    d.can.set<uint8_t>(61, 0x2000, 0, '-');
    d.can.set<uint16_t>(61, 0x2001, 0, 16384);
    d.can.clear_log();
    d.dynamic();
    const std::string log = d.can.log();
    const auto count = [&](const std::string& what) {
      size_t n = 0;
      for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
      return n;
    };
    if (c.subModes) {
      EXPECT_EQ(le(d.can.object(61, 0x2000, 0)), uint32_t('m')) << log;
      EXPECT_EQ(le(d.can.object(61, 0x2001, 0)), 65535u) << log;
      EXPECT_EQ(count("sdo 61 2010/0"), 1u) << log;
    } else {
      EXPECT_EQ(le(d.can.object(61, 0x2000, 0)), uint32_t('M')) << log;
      EXPECT_EQ(count("sdo 61 2000/0 1 bytes = 77\n"), 1u) << log;  // "M", after the re-arm
      EXPECT_EQ(le(d.can.object(61, 0x2001, 0)), 16384u) << log;
      EXPECT_EQ(count("sdo 61 2001/0"), 0u) << log;
      EXPECT_EQ(count("sdo 61 2010/0"), 0u) << log;
    }
  }
}

// After the light-level dialog the manager reads the generator's frequency and the LED node's
// phase delay back into its cells; in the dynamic mode a frequency that changed programs the
// generator again with it. A failed read changes nothing and says nothing.
TEST(DynamicDevices, LightLevelInfoReadBack) {
  {
    DynDevices d(1);
    d.cell<NumPC>("P_DRIVER_FREQUENCY")->number(1000);
    d.dynamic();
    d.can.set<uint16_t>(61, 0x2005, 0, 123);
    // The dialog left the generator at another frequency.
    ASSERT_EQ(dwg_function_table.set_frequency(d.si.get(), 2500), 0);
    const std::string before = d.gen.log();
    d.mgr->updateLLCInfo();
    EXPECT_DOUBLE_EQ(d.cell<NumPC>("P_DRIVER_FREQUENCY")->number(), 2500);
    EXPECT_DOUBLE_EQ(d.cell<NumPC>("P_PHASE_DELAY")->number(), 123);
    EXPECT_DOUBLE_EQ(d.wave().hz, 2500);
    // programmed again with the frequency read
    EXPECT_GT(std::string(d.gen.log()).size(), before.size());
    EXPECT_TRUE(d.app->errors.empty());
  }
  {
    DynDevices d(1);
    d.cell<NumPC>("P_PHASE_DELAY")->number(45);
    d.can.set_abort(61, 0x2005, 0, 0x06020000);
    d.mgr->updateLLCInfo();
    EXPECT_DOUBLE_EQ(d.cell<NumPC>("P_PHASE_DELAY")->number(), 45);
    EXPECT_TRUE(d.app->errors.empty());
    EXPECT_TRUE(d.app->messages.empty());
  }
}

// Each make is programmed with the driver cells, its output follows the selection, and a
// frequency set alone reaches it; the static mode leaves the generator alone.
TEST(DynamicDevices, WaveformProgrammedOnEachMake) {
  for (int make : {0, 1, 2}) {
    SCOPED_TRACE(make);
    DynDevices d(make);
    const DynDevices::Wave before = d.wave();
    d.cell<NumPC>("P_AMPLITUDE")->number(2);
    EXPECT_EQ(d.wave().amplitude, before.amplitude);  // static: nothing sent
    d.cell<NumPC>("P_DRIVER_FREQUENCY")->number(1500);
    d.cell<NumPC>("P_OFFSET")->number(0.5);
    d.dynamic();
    DynDevices::Wave w = d.wave();
    EXPECT_EQ(w.shape, "SIN");
    EXPECT_DOUBLE_EQ(w.hz, 1500);
    EXPECT_DOUBLE_EQ(w.amplitude, 2);
    EXPECT_DOUBLE_EQ(w.offset, 0.5);
    // The third make has no output command: its output is never switched.
    EXPECT_EQ(w.output, make == 2 ? 0 : 1);
    EXPECT_EQ(d.cell<SelPC>("P_GEN_OUTPUT")->selectionKey(), 1);
    // The third make's output cannot be switched: only "Enabled" is offered.
    const std::vector<int32_t> offered = make == 2 ? std::vector<int32_t>{1} : std::vector<int32_t>{0, 1};
    EXPECT_EQ(d.keys("P_GEN_OUTPUT"), offered);
    d.cell<SelPC>("P_GEN_OUTPUT")->selectionKey(0);
    EXPECT_EQ(d.wave().output, 0);
    d.mgr->setDriverFrequencyTo(321.5f);
    EXPECT_DOUBLE_EQ(d.wave().hz, 321.5);
    EXPECT_DOUBLE_EQ(d.cell<NumPC>("P_DRIVER_FREQUENCY")->number(), 321.5);
    d.mgr->setPhaseDelayTo(400);  // written modulo 360
    EXPECT_EQ(le(d.can.object(61, 0x2005, 0)), 40u);
    EXPECT_DOUBLE_EQ(d.cell<NumPC>("P_PHASE_DELAY")->number(), 40);
    EXPECT_TRUE(d.app->messages.empty());
    EXPECT_TRUE(d.app->errors.empty());
  }
}

// The generator's queued errors: each logged and listed in one message, the driver cells read
// back; a queue that never empties is read a bounded number of times and said so.
TEST(DynamicDevices, GeneratorErrorQueue) {
  {
    DynDevices d(1);
    d.dynamic();
    d.app->messages.clear();
    d.gen.queue_error("-222,\"Data out of range\"");
    d.gen.queue_error("-221,\"Settings conflict\"");
    CapturePrintf log;
    d.cell<NumPC>("P_AMPLITUDE")->number(3);
    ASSERT_EQ(d.app->messages.size(), 1u);
    EXPECT_EQ(d.app->messages[0], " The waveform generator reported an error. \n     \"Data out of range\" "
                                  "\n     \"Settings conflict\" ");
    EXPECT_NE(log.text().find("Waveform Error - -222, \"Data out of range\"\n"), std::string::npos);
    EXPECT_NE(log.text().find("Waveform Error - -221, \"Settings conflict\"\n"), std::string::npos);
    EXPECT_EQ(userAbortFlag, 1);
    // The cells show what the generator holds.
    EXPECT_DOUBLE_EQ(d.cell<NumPC>("P_AMPLITUDE")->number(), d.wave().amplitude);
  }
  {
    DynDevices d(1);
    d.dynamic();
    d.app->messages.clear();
    d.gen.stuck("-350,\"Queue overflow\"");
    CapturePrintf log;
    d.cell<NumPC>("P_AMPLITUDE")->number(3);
    ASSERT_EQ(d.app->messages.size(), 1u);
    EXPECT_NE(d.app->messages[0].find("The error queue did not empty."), std::string::npos);
    size_t lines = 0;
    for (size_t at = 0; (at = log.text().find("Waveform Error - -350", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, size_t(DynamicMgr::kMaxQueueReads));
    d.gen.stuck(nullptr);
  }
  {
    // Zero amplitude with a standard waveform: nothing sent, the output disabled, message 1189.
    DynDevices d(1);
    d.dynamic();
    d.app->messages.clear();
    d.cell<NumPC>("P_AMPLITUDE")->minNumber(0);
    d.cell<NumPC>("P_AMPLITUDE")->number(0);
    ASSERT_EQ(d.app->messages.size(), 1u);
    EXPECT_EQ(d.app->messages[0],
              " The waveform generator output was disabled because of a zero \n frequency or amplitude. The control "
              "values remain unchanged. ");
    EXPECT_EQ(d.wave().output, 0);
  }
}

// A client whose measurement takes five frames 90 degrees apart of a part that moves with the
// simulated generator, lit by the strobe as the LED node is programmed, and keeps the wrapped
// phase map of the 5-bucket algorithm.
class StrobeClient : public rt::Object {
  TS_OBJECT(StrobeClient)
 public:
  static constexpr int kWidth = 64, kHeight = 48;
  void execMeasure() {
    SimWorld::Drive& d = world.drive_state;
    char shape[16];
    double hz = 0, amplitude = 0, offset = 0;
    int output = 0;
    rig->gen.state(shape, &hz, &amplitude, &offset, &output);
    d.output = output != 0, d.hz = hz, d.amplitude = amplitude;
    d.shape = !std::strcmp(shape, "TRI") || !std::strcmp(shape, "RAMP") ? 2 : !std::strcmp(shape, "SQU") ? 3 : 1;
    const uint32_t setup = le(rig->can.object(61, 0x2000, 0));
    d.strobe = setup == 'm' || setup == '-' || setup == 'M';
    d.strobe_deg = le(rig->can.object(61, 0x2005, 0));
    d.pulse_s = setup == '-' ? le(rig->can.object(61, 0x2001, 0)) / 65535.0 / hz : rig->width();
    phases.push_back(int(d.strobe_deg));
    fbmat fb;
    dm_init_fbmat(&fb);
    fb.elem_size = 2;
    fb.elem_res = 12;
    const windowInfo win{0, 0, kWidth, kHeight};
    datamat phase;
    dm_init_data(&phase);
    phase.window = win;
    if (dm_resize_fbmat(&fb, &win, 5, 0) || dm_alloc_data(&phase)) return;
    for (int k = 0; k < 5; ++k)
      world.render_at(k * kPi / 2, k, kWidth, kHeight, 0, 0, kWidth, kHeight, static_cast<uint16_t*>(fb.blocks[k]),
                      kWidth);
    if (ac_phase_fb(&fb, &phase, nullptr, 1, 0) == 0) maps.emplace_back(phase.matrix, phase.matrix + kWidth * kHeight);
    dm_free_data(&phase);
    dm_free_fbmat(&fb);
  }
  DynDevices* rig = nullptr;
  SimWorld world;
  std::vector<std::vector<int32_t>> maps;
  std::vector<int> phases;

 private:
  static constexpr double kPi = 3.14159265358979323846;
};
TS_CLASS(StrobeClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("execMeasure", execMeasure));

// A phase sweep of a driven part: the map measured at each strobe phase is the surface h0 plus
// m a w(theta) averaged over the pulse, after piston removal, within the noise of the frames.
TEST(DynamicDevices, PhaseSweepFramesShowThePartAtEachPhase) {
  constexpr double kPi = 3.14159265358979323846;
  DynDevices d(1);
  auto* client = rt::make<StrobeClient>();
  client->rig = &d;
  SimWorld& w = client->world;
  w.radius = 0, w.tilt_x = 1e-4, w.tilt_y = 0;  // a few fringes across the part
  w.noise = 0;
  w.drive_state.metres_per_volt = 50e-9;  // 100 nm at 2 V
  w.drive_state.mode_radius = 60e-6;
  // The manager's client for the sweep is the strobe client.
  DynamicMgr* mgr = DynamicMgr::newForModelClient(client, client, d.cv[0], d.cv[1], d.cv[2]);
  mgr->setInstrHardware(d.hw);
  auto cellOf = [&](const char* ident) { return mgr->cellWithIdent(ident); };
  static_cast<NumPC*>(cellOf("P_DRIVER_FREQUENCY"))->number(2000);
  static_cast<NumPC*>(cellOf("P_AMPLITUDE"))->number(2);
  static_cast<SelPC*>(cellOf("P_DMEMS_MODE"))->selectionKey(1);
  d.can.set<uint8_t>(61, 0x2000, 0, 'm');
  const float pulse = 10e-6f;  // 2 % of the period
  uint32_t bits;
  std::memcpy(&bits, &pulse, 4);
  d.can.set<uint32_t>(61, 0x2010, 0, bits);
  d.can.set<uint16_t>(61, 0x2001, 0, 65535);
  static_cast<SelPC*>(cellOf("P_LLC_MODE"))->selectionKey(1);
  static_cast<SelPC*>(cellOf("P_SWEEP_MODE"))->selectionKey(2);
  static_cast<NumPC*>(cellOf("P_END_PHASE_DELAY"))->number(315);
  static_cast<NumPC*>(cellOf("P_PHASE_DELAY_INCREMENT"))->number(45);
  rt::CharString* said = mgr->execStartSweep();
  EXPECT_EQ(said, nullptr) << said->str();
  ASSERT_EQ(client->maps.size(), 8u);
  EXPECT_EQ(client->phases, (std::vector<int>{0, 45, 90, 135, 180, 225, 270, 315}));
  // The reference: the flat tilted part, and the mode's displacement from the formula.
  SimWorld still = w;
  still.drive_state.output = false;
  const double width = std::min(1.0, double(pulse) * 2000);
  for (size_t s = 0; s < client->maps.size(); ++s) {
    const double theta = 2 * kPi * client->phases[s] / 360.0, span = 2 * kPi * width;
    const double mean_sine = (std::cos(theta) - std::cos(theta + span)) / span;
    std::vector<double> diff;
    for (int y = 0; y < StrobeClient::kHeight; ++y)
      for (int x = 0; x < StrobeClient::kWidth; ++x) {
        const double px = (x - (StrobeClient::kWidth - 1) / 2.0) * w.pitch;
        const double py = (y - (StrobeClient::kHeight - 1) / 2.0) * w.pitch;
        const double m = std::exp(-(px * px + py * py) / (60e-6 * 60e-6));
        const double h = still.surface_height(x, y, StrobeClient::kWidth, StrobeClient::kHeight) +
                         m * 50e-9 * 2 * mean_sine;
        const int32_t v = client->maps[s][size_t(y * StrobeClient::kWidth + x)];
        ASSERT_NE(v, kNoData);
        diff.push_back(std::remainder(v * 2 * kPi / 4096 - 4 * kPi * h / w.wavelength, 2 * kPi));
      }
    // Piston: the circular mean of the differences.
    double sx = 0, sy = 0;
    for (double a : diff) sx += std::cos(a), sy += std::sin(a);
    const double piston = std::atan2(sy, sx);
    double worst = 0;
    for (double a : diff) worst = std::max(worst, std::fabs(std::remainder(a - piston, 2 * kPi)));
    // Quantisation: half a phase count and half an intensity count against the modulation.
    const double floor_rad = 0.5 * 2 * kPi / 4096 + 4 * 0.5 / (w.b * w.light);
    EXPECT_LT(worst, floor_rad) << "step " << s << " at " << client->phases[s];
  }
  mgr->free();
  client->free();
}

}  // namespace
}  // namespace dynamic_device_test
