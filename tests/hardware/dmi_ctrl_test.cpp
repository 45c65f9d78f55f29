// The DMI control object over the instrument hardware of a stand-in application, against
// simulated readouts reading the world's stage travel: opening, readings, the averaged
// displacement in any unit for both DMI modes (index of air from an outside transcription of
// Edlen's formula), its refusals, and the live tracking read-out on a desktop.
#include "hardware/dmi_ctrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "dmi_test_app.h"
#include "hardware/interf_hw.h"
#include "instrument/motion/motion.h"
#include "instrument/pos_instr_rig.h"
#include "model/startup/abort_check.h"
#include "units/no_value.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/layer_fixture.h"
#include "instrument/acq_test_support.h"
#include "instrument/frame_grabber_overlay.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/resources/bit_map.h"
#include "toolkit/graphics/font.h"
#include "views/monitor/vid_mon_vw.h"


namespace {

using namespace pos_instr_rig;

// Every case on a desktop: the control object makes its read-out layers when it is made.
class DmiCtrlTest : public layertest::LayerFixture {};

struct DmiRig {
  ReadoutRig readout;
  DmiTestApp* app = rt::make<DmiTestApp>();
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &readout.si);
  DmiCtrl* dmi = DmiCtrl::newForModel(nullptr, app);
  DmiRig(int kind, SimLineDevice* device) : readout(kind, device) { app->hw = hw; }
  ~DmiRig() {
    dmi->free();
    hw->free();
    app->free();
  }
};

// The issue's table: a stage read at one travel three times, moved, read twice; the averaged
// displacement in millimetres and micrometres against the travel the world was given.
TEST_F(DmiCtrlTest, DisplacementEqualsTheWorldsTravel) {
  struct Row {
    const char* what;
    int kind;
    int mode;
    double from_m, to_m;
    double resolution_mm;
  };
  const Row rows[] = {
      {"QDX, freq 1", 2, 24, 0.001, 0.0262, 632.991528e-6 / 256},
      {"QDX, freq 2", 2, 25, 0.030, -0.0105, 632.991501e-6 / 256},
      {"Heidenhain", 3, 24, 0.002, 0.0147, 1e-4},
      {"Metronics", 9, 25, -0.004, 0.0066, 1e-4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    SimLineDevice* d = r.kind == 3 ? static_cast<SimLineDevice*>(new SimHeidenhain)
                       : r.kind == 9 ? static_cast<SimLineDevice*>(new SimMetronics)
                                     : nullptr;
    if (!d) {
      auto* q = new SimQdx;
      q->mode = r.mode;
      d = q;
    }
    DmiRig rig(r.kind, d);
    SimWorld& world = rig.readout.world;
    world.air_temperature = 21.5, world.air_pressure = 748, world.air_humidity = 61;
    const double n_air = python_index_of_air(world);
    world.stage_travel = r.from_m;
    ASSERT_EQ(rig.dmi->initDmi(), 0);
    EXPECT_TRUE(rig.dmi->isInitialized());
    rig.dmi->dmiMode(int8_t(r.mode));
    rig.dmi->indexAir(n_air);
    EXPECT_EQ(rig.readout.si.dmiMode, r.mode);
    EXPECT_EQ(rig.readout.si.indexAir, n_air);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(rig.dmi->readPos(), 0);
      rig.dmi->sumPos0();
    }
    world.stage_travel = r.to_m;
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(rig.dmi->readPos(), 0);
      rig.dmi->sumPos1();
    }
    const double travel_mm = (r.to_m - r.from_m) * 1e3;
    EXPECT_NEAR(rig.dmi->displacementInUnits(19), travel_mm, r.resolution_mm);
    EXPECT_NEAR(rig.dmi->displacementInUnits(17), travel_mm * 1e3, r.resolution_mm * 1e3);
    EXPECT_NEAR(rig.dmi->displacementInUnits(14), travel_mm / 25.4, r.resolution_mm / 25.4);
    // The last reading from the initialisation, converted with the mode and index the
    // instrument was given (the QDX counts from its reset there).
    EXPECT_NEAR(rig.dmi->lastPosInUnits(19), travel_mm, r.resolution_mm);
    EXPECT_EQ(rig.dmi->lastPos(), rig.readout.si.lastPos);
    rig.dmi->closeDmi();
    EXPECT_EQ(rig.dmi->sysInfoPtr(), nullptr);
    EXPECT_EQ(rig.readout.si.posInstrHandle, -1);
    EXPECT_TRUE(is_no_value(rig.dmi->displacementInUnits(19)));
  }
}

TEST_F(DmiCtrlTest, RefusalsAndClosedAnswers) {
  sysInfo si{};
  reset_record(&si, 0, nullptr);
  DmiTestApp* app = rt::make<DmiTestApp>();
  DmiCtrl* dmi = DmiCtrl::newForModel(nullptr, app);
  EXPECT_EQ(dmi->dmiMode(), 24);
  EXPECT_EQ(dmi->indexAir(), 1.0002714);
  EXPECT_EQ(dmi->initDmi(), 781);  // no hardware
  app->hw = app;
  EXPECT_EQ(dmi->initDmi(), 610);  // not an interferometer
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->hw = hw;
  EXPECT_EQ(dmi->initDmi(), 780);  // no position instrument
  EXPECT_EQ(dmi->readPos(), 780);
  EXPECT_EQ(dmi->trackMotion(nullptr), 780);
  double array[2];
  EXPECT_EQ(dmi->readPosAcqArray(array, 2, 19), 780);
  EXPECT_EQ(dmi->sysInfoPtr(), nullptr);
  EXPECT_FALSE(dmi->isInitialized());
  EXPECT_EQ(dmi->errorDetect(), 1);
  EXPECT_EQ(dmi->laserStable(), 1);
  EXPECT_TRUE(is_no_value(dmi->displacement()));
  EXPECT_TRUE(is_no_value(dmi->lastPos()));
  EXPECT_TRUE(is_no_value(dmi->lastPosInUnits(19)));
  // A closed instrument adds nothing but counts.
  dmi->sumPos0()->sumPos0();
  EXPECT_EQ(dmi->avgPos0(), 0.0);
  EXPECT_EQ(dmi->avgPos1(), 0.0);
  // A kind without a driver: the controller's refusal as its message.
  si.posInstrType = 8;
  EXPECT_NE(dmi->initDmi(), 0);
  EXPECT_EQ(dmi->sysInfoPtr(), nullptr);
  dmi->free();
  hw->free();
  app->free();
}

// Averages over three and two readings; a new initialisation starts both sums afresh; a closed
// DMI opens on getPos and answers 0, the next call reads.
TEST_F(DmiCtrlTest, SumsAndGetPos) {
  DmiRig rig(3, new SimHeidenhain);
  SimWorld& world = rig.readout.world;
  double pos = 1;
  world.stage_travel = 0.010;
  ASSERT_EQ(rig.dmi->getPosInUnits(&pos, 19), 0);
  EXPECT_EQ(pos, 0.0);
  const double at0[] = {0.0101, 0.0102, 0.0106}, at1[] = {0.0150, 0.0160};
  for (double t : at0) {
    world.stage_travel = t;
    ASSERT_EQ(rig.dmi->readPos(), 0);
    rig.dmi->sumPos0();
  }
  for (double t : at1) {
    world.stage_travel = t;
    ASSERT_EQ(rig.dmi->getPosInUnits(&pos, 19), 0);
    rig.dmi->sumPos1();
  }
  EXPECT_NEAR(pos, 6.0, 1e-4);
  EXPECT_NEAR(rig.dmi->avgPos0(), (0.1 + 0.2 + 0.6) / 3, 1e-4);
  EXPECT_NEAR(rig.dmi->avgPos1(), (5.0 + 6.0) / 2, 1e-4);
  EXPECT_NEAR(rig.dmi->displacement(), 5.5 - 0.3, 1e-4);
  // The displacement in micrometres by kind: the read-outs of millimetres (3, 4, 6 to 12) are
  // converted, kind 5 and kinds past 12 keep the raw value, kind 0 has none; the counts of kinds 1
  // and 2 are counted in 1/254 and 1/256 of the first wavelength (632.991528 nm, the mode the
  // object starts with) in air of index 1.0002714: count x lambda / (n x 254 or 256).
  const double d = rig.dmi->displacement();
  struct Kind {
    int32_t kind;
    double um;
  } kinds[] = {{3, d * 1000}, {4, d * 1000}, {6, d * 1000}, {12, d * 1000}, {5, d}, {13, d},
               {1, d * 0.632991528 / (1.0002714 * 254)}, {2, d * 0.632991528 / (1.0002714 * 256)}};
  for (const Kind& k : kinds) {
    rig.readout.si.posInstrType = k.kind;
    EXPECT_NEAR(rig.dmi->displacementInUnits(17), k.um, 1e-9) << k.kind;
  }
  rig.readout.si.posInstrType = 0;
  EXPECT_TRUE(is_no_value(rig.dmi->displacementInUnits(17)));
  rig.readout.si.posInstrType = 3;
  ASSERT_EQ(rig.dmi->initDmi(), 0);
  EXPECT_EQ(rig.dmi->avgPos0(), 0.0);
  EXPECT_EQ(rig.dmi->avgPos1(), 0.0);
  // An addition while closed still counts: one reading 2 mm past the new zero, then one closed.
  world.stage_travel = 0.0180;
  ASSERT_EQ(rig.dmi->readPos(), 0);
  rig.dmi->sumPos0();
  rig.dmi->closeDmi();
  rig.dmi->sumPos0();
  EXPECT_NEAR(rig.dmi->avgPos0(), 2.0 / 2, 1e-4);
}

// A readout of kind 2 answers no value from lastPosInUnits until a DMI mode reaches it.
TEST_F(DmiCtrlTest, CountsWaitForAModeOfTheTwoFrequencies) {
  DmiRig rig(2, new SimQdx);
  rig.readout.si.dmiMode = 0;
  ASSERT_EQ(rig.dmi->initDmi(), 0);
  rig.readout.world.stage_travel = 0.001;
  ASSERT_EQ(rig.dmi->readPos(), 0);
  EXPECT_TRUE(is_no_value(rig.dmi->lastPosInUnits(19)));
  rig.dmi->dmiMode(25);
  EXPECT_FALSE(is_no_value(rig.dmi->lastPosInUnits(19)));
}

// The tracking read-out on a desktop: an encoder 12.7 mm past its zero shows
// "%12.5f mm  %12.7f in" under the layer it was given, with the laser warning under it while the
// laser is unstable and the error warning under that while errors cannot be seen; the motion
// controller's Z encoder stops the tracking with an abort after its second reading.
int g_reads = 0;
DmiCtrl* g_tracking = nullptr;
// What the desktop showed while the tracking ran.
bool g_laser_warning = false, g_error_warning = false, g_position_shown = false;
int tracked_ipos(mcInfo*, int, int32_t* counts) {
  *counts = ++g_reads == 1 ? 0 : 20000;  // 12.7 mm past the zero, then still
  if (g_reads == 3) {
    userAbortFlag = 1;
    g_laser_warning = g_tracking->laserStableLayer()->visible();
    g_error_warning = g_tracking->errorDetectLayer()->visible();
    g_position_shown = g_tracking->posTextLayer()->visible();
  }
  return 0;
}

TEST_F(DmiCtrlTest, TracksThePositionWithTheWarnings) {
  // The simulated acquisition device keeps the images the monitor was sent.
  Started device;
  ASSERT_EQ(device.result, 0);
  sysInfo si{};
  reset_record(&si, 6, nullptr);
  auto mc = std::make_unique<mcInfo>();
  mc->r_axis = mc->p_axis = mc->t_axis = MC_AXIS_NOT_FOUND;
  mc->z_axis = 2;
  mc->axis[2].label = 'Z', mc->axis[2].steps = 4000, mc->axis[2].pitch = 10, mc->axis[2].microstep = 1;
  si.motionCtrlInfo = mc.get();
  si.liveWidth = 640, si.liveHeight = 480, si.liveSubsample = 1;
  const mcDriverTable saved = mc_driver_table;
  mc_driver_table.get_ipos = tracked_ipos;
  DmiTestApp* app = rt::make<DmiTestApp>();
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->hw = hw;
  DmiCtrl* dmi = DmiCtrl::newForModel(nullptr, app);
  ASSERT_EQ(dmi->initDmi(), 0);
  si.laserStable = 0;
  si.errorDetect = 0;
  Layer* above = plain(root, 100, 20, 120, 30);
  g_reads = 1;
  userAbortFlag = 0;
  // The first check sees nothing; the reading after the abort flag ends the loop with 916.
  g_tracking = dmi;
  fg_take_commands();
  const int32_t answer = dmi->trackMotion(above);
  const std::vector<fgGraphicsCommand> sent = fg_take_commands();
  EXPECT_EQ(answer, 916);
  EXPECT_TRUE(g_laser_warning);
  EXPECT_TRUE(g_error_warning);
  EXPECT_TRUE(g_position_shown);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%12.5f mm  %12.7f in", 12.7, 0.5);
  EXPECT_STREQ(dmi->posTextLayer()->str(), expected);
  // The monitor got the zero text and then the position, each an image of the text in the
  // read-out font, centred across the 320 x 240 standard extent 10 units from the top.
  ASSERT_EQ(sent.size(), 2u);
  Font* font = Font::standard(3);
  const char* zeros = "     0.00000 mm     0.0000000 in";
  const auto expect_drawn = [&](const fgGraphicsCommand& command, const char* text) {
    const int w = font->widthOf(text);
    const int32_t want[][2] = {{0, 7},        {4, w + w % 2},   {8, font->height()}, {12, 320},
                               {16, 240},     {24, (320 - w) / 2}, {28, 10},         {32, 1}, {36, 2}};
    for (const auto& [at, value] : want) EXPECT_EQ(fg_command_field(command, at), value) << text << " @" << at;
  };
  const char* texts[] = {zeros, expected};
  for (size_t k = 0; k < sent.size(); ++k) expect_drawn(sent[k], texts[k]);
  // Placed 25 pixels under the given layer, the laser warning 25 under it; all gone at the end.
  StringLayer* pos = dmi->posTextLayer();
  EXPECT_EQ(pt_x(pos->outsideTopCenter()), pt_x(above->outsideBottomCenter()));
  EXPECT_EQ(pos->outsideTop(), above->outsideBottom() + 25);
  EXPECT_EQ(dmi->laserStableLayer()->outsideTop(), pos->outsideBottom() + 25);
  EXPECT_EQ(dmi->errorDetectLayer()->outsideTop(), dmi->laserStableLayer()->outsideBottom() + 25);
  EXPECT_FALSE(pos->visible());
  EXPECT_FALSE(dmi->laserStableLayer()->visible());
  // With the laser stable and errors seen, neither warning comes up while the position shows.
  si.laserStable = 1;
  si.errorDetect = 1;
  g_reads = 1;
  userAbortFlag = 0;
  g_laser_warning = g_error_warning = true, g_position_shown = false;
  EXPECT_EQ(dmi->trackMotion(above), 916);
  EXPECT_FALSE(g_laser_warning);
  EXPECT_FALSE(g_error_warning);
  EXPECT_TRUE(g_position_shown);
  // A second tracking starts the monitor from zeros again, not from the reading the first left:
  // its first image is the one the zero text gives.
  const std::vector<fgGraphicsCommand> again = fg_take_commands();
  ASSERT_EQ(again.size(), 2u);
  expect_drawn(again[0], zeros);
  expect_drawn(again[1], expected);
  const auto image_of = [&](int index) {
    std::vector<uint8_t> bytes(size_t(fg_command_field(again[0], 4)) * size_t(font->height()));
    EXPECT_EQ(device.sim.graphics_image(index, bytes.data(), int64_t(bytes.size())), int64_t(bytes.size()));
    return bytes;
  };
  const int second = device.sim.graphics_count() - 2;
  DispText* text = VidMonVw::createReadoutDispText(zeros);
  BitMap* bitmap = VidMonVw::createReadoutBitMap(text);
  ASSERT_EQ(VidMonVw::displayReadout(&si, text, bitmap, pt_make(0, 0), pt_make(320, 240)), 0);
  bitmap->free();
  text->free();
  (void)fg_take_commands();
  const std::vector<uint8_t> zero_image = image_of(device.sim.graphics_count() - 1);
  EXPECT_EQ(image_of(second), zero_image);
  EXPECT_NE(image_of(second + 1), zero_image);
  userAbortFlag = 0;
  mc_driver_table = saved;
  dmi->free();
  hw->free();
  app->free();
  si.motionCtrlInfo = nullptr;
  clear_record(&si);
}

}  // namespace
