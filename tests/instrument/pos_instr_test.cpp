// The position-instrument controller against simulated instruments reading the world's stage
// travel: the Pelta counter on the RQI board, the QDX, Heidenhain and Metronics readouts on
// pseudo terminals, a motion controller's Z encoder, the QDX501 board on the CAN DMI node and
// through the TSX library. Expected readings come from the travel the world was given and from
// the index of air of an independent transcription of Edlen's formula.
#include "instrument/posinstr/pos_instr_ctrl.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "board_fixture.h"
#include "instrument/pos_instr_rig.h"
#include "core/errors.h"
#include "core/system/serial_port.h"
#include "files/syscal/syscal.h"
#include "instrument/board_registers.h"
#include "instrument/motion/motion.h"
#include "instrument/posinstr/serial_readouts.h"
#include "units/no_value.h"
#include "support/capture_printf.h"
#include "test_data.h"

namespace pos_instr_test {

namespace {

using namespace pos_instr_rig;

// The Pelta counter of an RQI board on its link.
struct PeltaRig {
  SimWorld world;
  Link link{3};
  PeltaRig() {
    link.board().world = &world;
    reset_record(link.si(), 1, nullptr);
  }
  ~PeltaRig() { clear_record(link.si()); }
};

struct Case {
  const char* what;
  int kind;
  int mode;         // the DMI mode of the program and of the simulated laser set-up
  bool inches;      // the Metronics readout's unit
  double start_m, end_m;  // the stage's travel at initialisation and at the reading
  double tolerance_mm;    // the readout's resolution
};

// Initialises at the start, moves the stage, reads once: the reading in millimetres and inches.
void run_case(const Case& c, sysInfo* si, SimWorld& world, double n_air, double* mm, double* in) {
  world.stage_travel = c.start_m;
  ASSERT_EQ(pi_dmiCtrl_set_dmiMode(si, int8_t(c.mode)), 0);
  ASSERT_EQ(pi_dmiCtrl_set_indexAir(si, n_air), 0);
  ASSERT_EQ(pi_dmiCtrl_initDmi(si, 0), 0) << c.what;
  EXPECT_EQ(si->dmiInitialized, 1);
  EXPECT_EQ(pi_dmiCtrl_lastPosInUnits(si, kMm), 0.0) << c.what;
  world.stage_travel = c.end_m;
  ASSERT_EQ(pi_dmiCtrl_readDev(si), 0) << c.what;
  *mm = pi_dmiCtrl_lastPosInUnits(si, kMm);
  *in = pi_dmiCtrl_lastPosInUnits(si, kInch);
}

TEST(PosInstrCtrl, ReadingsEqualTheWorldsTravel) {
  const Case cases[] = {
      {"Pelta, freq 1", 1, 24, false, 0.010, 0.0225, 632.991528e-6 / 254},
      {"Pelta, freq 2, moving back", 1, 25, false, 0.050, 0.0125, 632.991501e-6 / 254},
      {"QDX, freq 1", 2, 24, false, -0.002, 0.0355, 632.991528e-6 / 256},
      {"QDX, freq 2", 2, 25, false, 0.0, 0.1, 632.991501e-6 / 256},
      {"Heidenhain", 3, 24, false, 0.004, -0.00825, 1e-4},
      {"QDX501 on the CAN node", 8, 25, false, 0.001, 0.0135, 632.99e-6 / 256},
      {"QDX501 through the TSX library, moving back", 10, 25, false, 0.0205, -0.001, 632.99e-6 / 256},
      {"Metronics in mm", 9, 24, false, 0.001, 0.0137, 1e-4},
      {"Metronics in inches", 9, 25, true, -0.003, 0.0254, 25.4e-5},
      {"Renishaw StepNet", 11, 24, false, 0.0012, -0.0207, 2e-5},
      {"StepNet", 12, 25, false, -0.0012, 0.0307, 5e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double mm = 0, in = 0;
    std::unique_ptr<ReadoutRig> serial;
    std::unique_ptr<PeltaRig> pelta;
    std::unique_ptr<StepNetRig> stepnet;
    std::unique_ptr<CanDmiRig> can_dmi;
    std::unique_ptr<TsxDmiRig> tsx_dmi;
    SimWorld* world = nullptr;
    sysInfo* si = nullptr;
    if (c.kind == 8) {
      can_dmi = std::make_unique<CanDmiRig>();
      world = &can_dmi->world, si = &can_dmi->si;
    } else if (c.kind == 10) {
      tsx_dmi = std::make_unique<TsxDmiRig>();
      world = &tsx_dmi->world, si = tsx_dmi->si;
    } else if (c.kind == 1) {
      pelta = std::make_unique<PeltaRig>();
      pelta->link.board().pelta_mode = c.mode;
      world = &pelta->world, si = pelta->link.si();
    } else if (c.kind == 11 || c.kind == 12) {
      stepnet = std::make_unique<StepNetRig>(c.kind);
      // The world's air first: the Renishaw interpolator's count step depends on it.
      SimWorld& w = stepnet->world;
      w.air_temperature = 23.4, w.air_pressure = 742.0, w.air_humidity = 38.0;
      stepnet->set_node(c.kind, 0);
      world = &stepnet->world, si = &stepnet->si;
    } else {
      SimLineDevice* d = nullptr;
      if (c.kind == 2) {
        auto* q = new SimQdx;
        q->mode = c.mode;
        d = q;
      } else if (c.kind == 3) {
        d = new SimHeidenhain;
      } else {
        auto* m = new SimMetronics;
        m->inches = c.inches;
        d = m;
      }
      serial = std::make_unique<ReadoutRig>(c.kind, d);
      world = &serial->world, si = &serial->si;
    }
    world->air_temperature = 23.4, world->air_pressure = 742.0, world->air_humidity = 38.0;
    const double n_air = python_index_of_air(*world);
    ASSERT_NEAR(n_air, 1.00026, 2e-5);
    run_case(c, si, *world, n_air, &mm, &in);
    const double travel_mm = (c.end_m - c.start_m) * 1e3;
    EXPECT_NEAR(mm, travel_mm, c.tolerance_mm);
    EXPECT_NEAR(in, travel_mm / 25.4, c.tolerance_mm / 25.4);
    EXPECT_EQ(pi_dmiCtrl_closeDmi(si, 0), 0);
    EXPECT_EQ(si->dmiInitialized, 0);
    EXPECT_EQ(si->posInstrHandle, -1);
  }
}

// What the controller does per kind: opened first, negated in mode 24, zeroed at initialisation,
// closed. The serial kinds' handles show the opening and the closing; the sign and the zero show
// in the reading of a stage that stood at 2 mm at initialisation and at 5 mm at the reading,
// with the simulated counters counting up in either mode.
TEST(PosInstrCtrl, KindTable) {
  struct Row {
    int kind;
    bool opened, negated, zeroed, closed;
    double reads_mm;  // the travel-reading kinds' reading of the 3 mm moved
  };
  const Row rows[] = {
      {1, false, true, false, false, 0},
      {2, true, true, false, true, 0},
      {3, true, false, true, true, 3.0},
      // The board counts from its own start: the whole 5 mm, turned round by mode 24.
      {4, true, true, false, true, -5.0},
      // The encoder bus is opened at every initialisation and keeps no handle.
      {7, false, false, true, false, 3.0},
      // The QDX501 board presets its selected channels to 0 at initialisation, on the CAN node or
      // through the TSX library; the reading is turned round by mode 24.
      {8, true, true, false, true, -3.0},
      {9, true, false, true, true, 3.0},
      {10, true, true, false, true, -3.0},
      // The interpolators count from the origin their initialisation sets in the node.
      {11, true, false, false, true, 3.0},
      {12, true, false, false, true, 3.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    std::unique_ptr<ReadoutRig> serial;
    std::unique_ptr<PeltaRig> pelta;
    std::unique_ptr<StepNetRig> stepnet;
    std::unique_ptr<QedmiRig> qedmi;
    std::unique_ptr<Usded2Rig> usded2;
    std::unique_ptr<CanDmiRig> can_dmi;
    std::unique_ptr<TsxDmiRig> tsx_dmi;
    SimWorld* world = nullptr;
    sysInfo* si = nullptr;
    if (r.kind == 8) {
      can_dmi = std::make_unique<CanDmiRig>();
      world = &can_dmi->world, si = &can_dmi->si;
    } else if (r.kind == 10) {
      tsx_dmi = std::make_unique<TsxDmiRig>();
      world = &tsx_dmi->world, si = tsx_dmi->si;
    } else if (r.kind == 4) {
      qedmi = std::make_unique<QedmiRig>();
      world = &qedmi->world, si = &qedmi->si;
    } else if (r.kind == 7) {
      usded2 = std::make_unique<Usded2Rig>();
      world = &usded2->world, si = &usded2->si;
    } else if (r.kind == 1) {
      pelta = std::make_unique<PeltaRig>();
      pelta->link.board().pelta_mode = 25;
      // The counter keeps counting through its initialisation: it does not restart at 0.
      pelta->link.board().world = nullptr;
      world = &pelta->world, si = pelta->link.si();
    } else if (r.kind >= 11) {
      stepnet = std::make_unique<StepNetRig>(r.kind);
      world = &stepnet->world, si = &stepnet->si;
    } else {
      SimLineDevice* d = r.kind == 2 ? static_cast<SimLineDevice*>(new SimQdx)
                         : r.kind == 3 ? static_cast<SimLineDevice*>(new SimHeidenhain)
                                       : new SimMetronics;
      serial = std::make_unique<ReadoutRig>(r.kind, d);
      world = &serial->world, si = &serial->si;
    }
    world->stage_travel = 0.002;
    if (r.kind == 1) pelta->link.board().state.pelta_pos = 800;
    ASSERT_EQ(pi_dmiCtrl_set_indexAir(si, r.kind == 4 || r.kind == 8 || r.kind == 10 || r.kind == 11
                                                    ? world->index_of_air()
                                                    : 1.0), 0);
    ASSERT_EQ(pi_dmiCtrl_set_dmiMode(si, 24), 0);
    EXPECT_EQ(si->posInstrHandle, -1);
    ASSERT_EQ(pi_dmiCtrl_initDmi(si, 0), 0);
    EXPECT_EQ(si->posInstrHandle != -1, r.opened);
    if (serial) {
      // The port as each readout wants it: QDX 19200 baud without XON/XOFF, Heidenhain 2400 baud
      // even parity 7 bits, Metronics 115200 baud no parity 8 bits.
      sioState st{};
      ASSERT_EQ(sio_get_state(si->posInstrHandle, &st), 0);
      if (r.kind == 2) {
        EXPECT_EQ(st.BaudRate, 19200);
        EXPECT_EQ(st.fOutX, 0);
        EXPECT_EQ(st.fInX, 0);
      } else {
        EXPECT_EQ(st.BaudRate, r.kind == 3 ? 2400 : 115200);
        EXPECT_EQ(st.Parity, r.kind == 3 ? 2 : 0);
        EXPECT_EQ(st.ByteSize, r.kind == 3 ? 7 : 8);
      }
    }
    // The zero is the reading at initialisation (2 mm); the counting kinds keep none.
    EXPECT_NEAR(si->dmiZeroPos, r.zeroed ? 2.0 : 0.0, 1e-3);
    world->stage_travel = 0.005;
    if (r.kind == 1) pelta->link.board().state.pelta_pos = 1000;
    ASSERT_EQ(pi_dmiCtrl_readDev(si), 0);
    if (r.kind == 1) {
      EXPECT_EQ(si->lastPos, r.negated ? -1000.0 : 1000.0);
    } else if (r.kind == 2) {
      // QDX counts up from its reset in mode 25's direction; mode 24 turns the count round.
      const double counts = std::llround(0.003 * python_index_of_air(*world) * 256 / 632.991501e-9);
      EXPECT_NEAR(si->lastPos, r.negated ? -counts : counts, 1.0);
    } else {
      EXPECT_NEAR(si->lastPos, r.reads_mm, 1e-3);
    }
    const int32_t handle = si->posInstrHandle;
    EXPECT_EQ(pi_dmiCtrl_closeDmi(si, 0), 0);
    EXPECT_EQ(si->posInstrHandle == -1 && handle != -1, r.closed);
    EXPECT_EQ(si->dmiInitialized, 0);
  }
}

TEST(PosInstrCtrl, KindsWithoutADriver) {
  CapturePrintf log;
  sysInfo si{};
  for (int kind : {5, 13}) {
    SCOPED_TRACE(kind);
    reset_record(&si, kind, "COM1");
    EXPECT_EQ(pi_dmiCtrl_initDmi(&si, 0), ERR_NO_ACTIVE_DMI_FOR_INSTR);
    EXPECT_EQ(pi_dmiCtrl_readDev(&si), ERR_NO_ACTIVE_DMI_FOR_INSTR);
    double pos = 0;
    EXPECT_EQ(pi_dmiCtrl_readPos(&si, kMm, &pos), ERR_NO_ACTIVE_DMI_FOR_INSTR);
    EXPECT_TRUE(is_no_value(pos));
    EXPECT_EQ(si.dmiInitialized, 0);
    si.lastPos = 2.54;
    // Kind 5 keeps its raw value, the others are millimetres.
    EXPECT_NEAR(pi_dmiCtrl_lastPosInUnits(&si, kInch), kind == 5 || kind == 13 ? 2.54 : 0.1, 1e-12);
  }
  EXPECT_NE(log.text().find("pi_dmiCtrl_initDmi: ERR_NO_ACTIVE_DMI_FOR_INSTR\n"), std::string::npos);
  clear_record(&si);
}

TEST(PosInstrCtrl, NoInstrumentAndBadArguments) {
  CapturePrintf log;
  sysInfo si{};
  reset_record(&si, 0, nullptr);
  double pos = 1;
  EXPECT_EQ(pi_dmiCtrl_initDmi(&si, 0), ERR_NO_ACTIVE_DMI_FOR_INSTR);
  EXPECT_EQ(pi_dmiCtrl_initDmi(nullptr, 0), ERR_NO_ACTIVE_DMI_FOR_INSTR);
  EXPECT_EQ(pi_dmiCtrl_readPos(&si, kMm, &pos), ERR_NO_ACTIVE_DMI_FOR_INSTR);
  EXPECT_TRUE(is_no_value(pos));
  EXPECT_EQ(pi_dmiCtrl_closeDmi(&si, 0), ERR_NO_ACTIVE_DMI_FOR_INSTR);
  EXPECT_EQ(pi_dmiCtrl_set_dmiMode(&si, 25), ERR_NO_ACTIVE_DMI_FOR_INSTR);
  EXPECT_EQ(pi_dmiCtrl_set_indexAir(&si, 1.0), ERR_NO_ACTIVE_DMI_FOR_INSTR);
  EXPECT_EQ(pi_dmiCtrl_get_lastPos(&si, &pos), ERR_NO_ACTIVE_DMI_FOR_INSTR);
  EXPECT_TRUE(is_no_value(pi_dmiCtrl_lastPosInUnits(&si, kMm)));
  EXPECT_EQ(si.dmiMode, 24);
  EXPECT_NE(log.text().find("pi_dmiCtrl_closeDmi: ERR_NO_ACTIVE_DMI_FOR_INSTR\n"), std::string::npos);
  EXPECT_NE(log.text().find("pi_dmiCtrl_set_dmiMode: ERR_NO_ACTIVE_DMI_FOR_INSTR\n"), std::string::npos);

  reset_record(&si, 3, "COM1");
  EXPECT_EQ(pi_dmiCtrl_get_lastPos(&si, nullptr), ERR_BAD_PARAM);
  EXPECT_EQ(pi_dmiCtrl_readPos(&si, kMm, nullptr), ERR_BAD_PARAM);
  double array[4];
  EXPECT_EQ(pi_dmiCtrl_getPosAcqArray(&si, array, 4, kMm), ERR_DMI_TYPE_CANT_CAPTURE_DURING_ACQ);
  EXPECT_EQ(pi_dmiCtrl_getPosAcqArray(&si, array, 0, kMm), ERR_BAD_PARAM);
  EXPECT_EQ(pi_dmiCtrl_getPosAcqArray(&si, nullptr, 4, kMm), ERR_BAD_PARAM);
  // Counts convert only with a wavelength slot of the two DMI frequencies.
  si.posInstrType = 2, si.lastPos = 256, si.dmiMode = 7;
  EXPECT_TRUE(is_no_value(pi_dmiCtrl_lastPosInUnits(&si, kMm)));
  si.dmiMode = 25, si.indexAir = 1.0;
  EXPECT_NEAR(pi_dmiCtrl_lastPosInUnits(&si, 22), 632.991501, 1e-9);  // nanometres
  clear_record(&si);
}

// readPos on a record never initialised initialises it (position 0) and reads on the next call.
TEST(PosInstrCtrl, ReadPosInitialisesFirst) {
  ReadoutRig rig(3, new SimHeidenhain);
  rig.world.stage_travel = 0.0105;
  double pos = 1;
  ASSERT_EQ(pi_dmiCtrl_readPos(&rig.si, kMm, &pos), 0);
  EXPECT_EQ(pos, 0.0);
  rig.world.stage_travel = 0.0125;
  ASSERT_EQ(pi_dmiCtrl_readPos(&rig.si, 17, &pos), 0);
  EXPECT_NEAR(pos, 2000.0, 0.1);  // micrometres
  // The reading at initialisation is the zero: the same place reads 0 again.
  rig.world.stage_travel = 0.0105;
  ASSERT_EQ(pi_dmiCtrl_readPos(&rig.si, kMm, &pos), 0);
  EXPECT_NEAR(pos, 0.0, 1e-9);
}

// The Pelta counter's counting rules, each row a pair of counts and what they leave.
TEST(PosInstrCtrl, PeltaCounting) {
  struct Row {
    const char* what;
    int mode;
    int32_t last, count;
    uint8_t valid, error;
    int result;
    double delta;  // added to lastPos
    int error_detect, laser_stable;
  };
  const int32_t kMax = 2147483647, kMin = -kMax - 1;
  const Row rows[] = {
      {"mode 24 counts down", 24, 0, 100, 1, 0, 0, -100, 1, 1},
      {"mode 25 counts up", 25, 0, 100, 1, 0, 0, 100, 1, 1},
      {"a 32-bit wrap upwards", 25, kMax - 48, kMin + 51, 1, 0, 0, 100, 1, 1},
      {"a 32-bit wrap downwards", 25, kMin + 10, kMax - 9, 1, 0, 0, -20, 1, 1},
      {"an error with detection on", 25, 0, 100, 1, 1, ERR_POS_INSTR_READ, 0, 1, 1},
      {"an error after a jump", 25, -600000000, 600000000, 1, 1, 0, 1200000000 - 2147483648.0, 0, 1},
      {"not valid: still used", 25, 0, 5, 0, 0, 0, 5, 1, 0},
      {"an unchanged count", 25, 77, 77, 1, 1, 0, 0, 1, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    PeltaRig rig;
    rig.link.board().world = nullptr;
    sysInfo* si = rig.link.si();
    ASSERT_EQ(pi_dmiCtrl_initDmi(si, 0), 0);
    si->dmiMode = int8_t(r.mode);
    si->dmiLastCount = r.last;
    si->lastPos = 1000;
    rig.link.board().state.pelta_pos = r.count;
    rig.link.board().state.pelta_status[0] = r.valid;
    rig.link.board().state.pelta_status[1] = r.error;
    CapturePrintf log;
    EXPECT_EQ(pi_dmiCtrl_readDev(si), r.result);
    EXPECT_EQ(si->lastPos, 1000 + r.delta);
    EXPECT_EQ(si->dmiLastCount, r.result ? r.last : r.count);
    EXPECT_EQ(si->errorDetect, r.error_detect);
    EXPECT_EQ(si->laserStable, r.laser_stable);
    if (r.result) {
      EXPECT_NE(log.text().find("pi_dmiCtrl::readPosPelta - Error reading the position instrument\n"),
                std::string::npos);
    }
  }
}

// A Pelta counter configured on a board that has none gives no count: the reading is refused.
TEST(PosInstrCtrl, PeltaOffTheRqiBoardIsRefused) {
  Link link(1);
  sysInfo* si = link.si();
  reset_record(si, 1, nullptr);
  ASSERT_EQ(pi_dmiCtrl_initDmi(si, 0), 0);
  si->lastPos = 12;
  EXPECT_EQ(pi_dmiCtrl_readDev(si), ERR_POS_INSTR_READ);
  EXPECT_EQ(si->lastPos, 12);
  clear_record(si);
}

// The QDX readout's overflow: the count restarts from 0 past either end, the status shows it,
// the readout is told to clear it, and the travel goes on counting whole.
TEST(PosInstrCtrl, QdxOverflow) {
  struct Row {
    const char* what;
    int64_t before, after;  // the raw counts of the two readings
    double delta;           // the count difference the controller finds
  };
  const Row rows[] = {
      {"past the top", 2147483647 - 647, 2147483647LL + 500, 1147},
      {"past the bottom", -2147483000, -2147483648LL - 500, -1148},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto* qdx = new SimQdx;
    ReadoutRig rig(2, qdx);
    rig.si.dmiMode = 25;
    ASSERT_EQ(pi_dmiCtrl_initDmi(&rig.si, 0), 0);
    qdx->count_offset = r.before;
    ASSERT_EQ(pi_dmiCtrl_readDev(&rig.si), 0);
    EXPECT_EQ(rig.si.lastPos, double(r.before));
    qdx->count_offset = r.after;
    qdx->commands.clear();
    ASSERT_EQ(pi_dmiCtrl_readDev(&rig.si), 0);
    EXPECT_EQ(rig.si.lastPos, double(r.before) + r.delta);
    EXPECT_EQ(rig.si.lastPos, double(r.after));
    // The clear command has no answer the program waits for: let it reach the readout.
    for (int i = 0; i < 200 && qdx->commands.size() < 3; ++i) rig.port->serve(), usleep(1000);
    EXPECT_EQ(qdx->commands, (std::vector<std::string>{"R? 1,M\n", "R? 1,G\n", "WR 1,A,#H8\n"}));
    EXPECT_FALSE(qdx->overflow);
  }
  // The correction below zero, from a count of -10 to an overflowed 20.
  auto* qdx = new SimQdx;
  ReadoutRig rig(2, qdx);
  rig.si.dmiMode = 25;
  ASSERT_EQ(pi_dmiCtrl_initDmi(&rig.si, 0), 0);
  rig.si.dmiLastCount = -10;
  qdx->replies = {"20\n", "64\n"};
  ASSERT_EQ(pi_dmiCtrl_readDev(&rig.si), 0);
  EXPECT_EQ(rig.si.lastPos, 30 - 2147483648.0);
  EXPECT_EQ(rig.si.dmiLastCount, 20);
}

// QDX replies: status words decoded by the first rule that applies, replies without digits,
// lines too long for a reply.
TEST(PosInstrCtrl, QdxReplies) {
  struct Row {
    const char* what;
    std::vector<std::string> replies;  // the count, then the status word
    int result;
    int32_t count, status;
  };
  const std::string line95(95, '7'), line96 = std::string(96, '7');
  const Row rows[] = {
      {"ok with other bits", {"12\n", "1023\n"}, 0, 12, QDX_STAT_OK},
      {"overflow", {"12\n", "64\n"}, 0, 12, QDX_STAT_OVERFLOW},
      {"not stable comes first", {"12\n", "288\n"}, 0, 12, QDX_STAT_NOT_STABLE},
      {"no reference signal", {"12\n", "272\n"}, 0, 12, QDX_STAT_NO_REF_SIG},
      {"measurement signal error", {"12\n", "544\n"}, 0, 12, QDX_STAT_MEAS_SIG_ERR},
      {"no measurement signal", {"12\n", "32\n"}, 0, 12, QDX_STAT_NO_MEAS_SIG},
      {"velocity", {"12\n", "128\n"}, 0, 12, QDX_STAT_VELOCITY},
      {"no digits read as 0", {"  abc\n", "768\n"}, 0, 0, QDX_STAT_OK},
      {"95 characters fit", {"  -42" + std::string(90, ' ') + "\n", "768\n"}, 0, -42, QDX_STAT_OK},
      {"96 characters do not", {line96 + "\n", "768\n"}, ERR_POS_INSTR_COMM, 0, QDX_STAT_OK},
      {"a line that never ends", {line95 + line95 + line95}, ERR_POS_INSTR_COMM, 0, QDX_STAT_OK},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto* qdx = new SimQdx;
    ReadoutRig rig(2, qdx);
    ASSERT_EQ(pi_qdx_open(&rig.si), 0);
    qdx->replies = r.replies;
    int32_t count = 0, status = -1;
    EXPECT_EQ(pi_qdx_pos(&rig.si, &count, &status), r.result);
    if (r.result) continue;
    EXPECT_EQ(count, r.count);
    EXPECT_EQ(status, r.status);
  }
  EXPECT_STREQ(qdx_status_name(9), "QDX_STAT_UNKNOWN");
  EXPECT_STREQ(qdx_status_name(8), "QDX_STAT_LOW_PWR");
  // Status words other than ok and overflow are refused by the controller.
  auto* qdx = new SimQdx;
  ReadoutRig rig(2, qdx);
  ASSERT_EQ(pi_dmiCtrl_initDmi(&rig.si, 0), 0);
  qdx->status = 0x100;
  CapturePrintf log;
  EXPECT_EQ(pi_dmiCtrl_readDev(&rig.si), ERR_POS_INSTR_READ);
  EXPECT_NE(log.text().find("pi_dmiCtrl::readPosQdx - pi_qdx_pos status: 1\n"), std::string::npos);
}

// Heidenhain and Metronics replies as the readouts may send them.
TEST(PosInstrCtrl, TextReadoutReplies) {
  struct Row {
    int kind;
    std::string reply;
    int result;
    double mm;
    const char* log;
  };
  const Row rows[] = {
      {3, "+   12.5000\r", 0, 12.5, nullptr},
      {3, "- 0.250\r", 0, -0.25, nullptr},
      {3, std::string(80, '1'), ERR_POS_INSTR_COMM, kNoValue, nullptr},
      {9, "-1.2500 in\r\n", 0, -31.75, nullptr},
      {9, "12.7 mm\r\n", 0, 12.7, nullptr},
      {9, "abc\r\n", ERR_POS_INSTR_COMM, kNoValue, "metronics_read_pos: received unexpected string \"abc\"\n"},
      {9, "-.\r\n", ERR_POS_INSTR_COMM, kNoValue, "metronics_read_pos: received invalid number \"-.\"\n"},
      {9, "\r\n", ERR_POS_INSTR_COMM, kNoValue, "metronics_read_pos: received empty string\n"},
      {9, std::string(80, '1'), ERR_POS_INSTR_COMM, kNoValue, "metronics_read_pos: received more than 79 chars\n"},
      {9, "\xB1" "1.0 mm\r\n", ERR_POS_INSTR_COMM, kNoValue, "metronics_read_pos: received non-ASCII character 0xB1\n"},
      // 79 characters and the line's end make the 80 bytes a reply may have; one more is too many.
      {3, std::string(75, '0') + "12.5\r", 0, 12.5, nullptr},
      {3, std::string(76, '0') + "12.5\r", ERR_POS_INSTR_COMM, kNoValue, nullptr},
      {9, std::string(72, '0') + "12.7 mm\r\n", 0, 12.7, nullptr},
      {9, std::string(73, '0') + "12.7 mm\r\n", ERR_POS_INSTR_COMM, kNoValue,
       "metronics_read_pos: received more than 79 chars\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.reply);
    SimLineDevice* d = r.kind == 3 ? static_cast<SimLineDevice*>(new SimHeidenhain) : new SimMetronics;
    ReadoutRig rig(r.kind, d);
    ASSERT_EQ(r.kind == 3 ? pi_heid_open(&rig.si) : pi_metronics_open(&rig.si), 0);
    d->replies = {r.reply};
    CapturePrintf log;
    double mm = 0;
    EXPECT_EQ(r.kind == 3 ? heid_read_val(&rig.si, &mm) : metronics_read_pos(&rig.si, &mm), r.result);
    EXPECT_EQ(mm, r.mm);
    if (r.log) {
      EXPECT_NE(log.text().find(r.log), std::string::npos) << log.text();
    }
  }
}

// Opening: a kind other than the driver's is refused, a device that cannot be opened leaves the
// port closed, and the close error of a driver reaches the caller.
TEST(PosInstrCtrl, OpeningAndClosing) {
  sysInfo si{};
  reset_record(&si, 3, "/nonexistent/tty");
  EXPECT_EQ(pi_qdx_open(&si), ERR_INVALID_PARAM);
  EXPECT_EQ(pi_metronics_open(&si), ERR_INVALID_PARAM);
  CapturePrintf log;
  EXPECT_EQ(pi_dmiCtrl_initDmi(&si, 0), ERR_POS_INSTR_COMM);
  EXPECT_EQ(si.posInstrHandle, -1);
  EXPECT_NE(log.text().find("pi_dmiCtrl::initHeid - Error calling pi_heid_open: ERR_POS_INSTR_COMM\n"),
            std::string::npos);
  EXPECT_NE(log.text().find("pi_heid_open() failed\n"), std::string::npos);
  // A silent readout fails its initial reading: the record stays uninitialised.
  auto* heid = new SimHeidenhain;
  heid->silent = true;
  ReadoutRig rig(3, heid);
  EXPECT_EQ(pi_dmiCtrl_initDmi(&rig.si, 0), ERR_POS_INSTR_READ);
  EXPECT_EQ(rig.si.dmiInitialized, 0);
  clear_record(&si);
}

// The Z encoder of the motion controller: counts through the axis's scale, in millimetres, the
// reading at initialisation the zero; homing by the position instrument runs the driver's homing.
int g_z_counts = 0, g_homed = 0;
int fake_get_ipos(mcInfo*, int, int32_t* c) { return *c = g_z_counts, 0; }
int fake_find_home(mcInfo*, int) { return ++g_homed, 0; }

TEST(PosInstrCtrl, ZEncoder) {
  sysInfo si{};
  reset_record(&si, 6, nullptr);
  CapturePrintf log;
  EXPECT_EQ(pi_dmiCtrl_initDmi(&si, 0), ERR_MC_NOT_AVAIL);
  EXPECT_NE(log.text().find("pi_dmiCtrl::initZEncoder - No active motion controller\n"), std::string::npos);
  auto mc = std::make_unique<mcInfo>();
  mc->z_axis = MC_AXIS_NOT_FOUND;
  si.motionCtrlInfo = mc.get();
  EXPECT_EQ(pi_dmiCtrl_initDmi(&si, 0), ERR_MC_NO_ACTIVE_ZENCODER);
  mc->z_axis = 2;
  mcAxis& z = mc->axis[2];
  z.label = 'Z', z.steps = 4000, z.pitch = 10, z.microstep = 1, z.home_type = 5;  // 40000 counts an inch
  const mcDriverTable saved = mc_driver_table;
  mc_driver_table.get_ipos = fake_get_ipos;
  mc_driver_table.find_home = fake_find_home;
  g_z_counts = 4000;
  ASSERT_EQ(pi_dmiCtrl_initDmi(&si, 0), 0);
  EXPECT_EQ(g_homed, 1);
  g_z_counts = 4000 + 20000;
  ASSERT_EQ(pi_dmiCtrl_readDev(&si), 0);
  EXPECT_NEAR(pi_dmiCtrl_lastPosInUnits(&si, kMm), 12.7, 1e-5);
  EXPECT_NEAR(pi_dmiCtrl_lastPosInUnits(&si, kInch), 0.5, 1e-6);
  mc_driver_table = saved;
  si.motionCtrlInfo = nullptr;
  clear_record(&si);
}

}  // namespace

namespace {

using namespace pos_instr_rig;

// A scenario's "PosInstr" line and its simulated readout: the program reads the line from the
// calibration file, opens the port the line names (pointed at the readout's terminal) and reads
// the travel the scenario gave, less the zero at the initialisation.
TEST(PosInstrScenario, GeneratedReadoutReadsTheTravel) {
  TempDir dir;
  ASSERT_TRUE(make_scenario(dir,
                            "\n[posinstr]\nkind = Heid\ndevice = COM7\ntravel = 3.25\noffset = 0.5\n"
                            "\n[air]\ntemperature = 22.0\npressure = 751\nhumidity = 40\n"));
  EXPECT_NE(Slurp(dir / "simvktr.1").find("\nPosInstr                Heid  COM7\n"), std::string::npos);

  SimWorld world;
  std::unique_ptr<SimLineDevice> device;
  std::string port;
  ASSERT_TRUE(sim_readout_settings((dir / "sim_posinstr.ini").c_str(), &world, &device, &port));
  EXPECT_EQ(port, "COM7");
  EXPECT_DOUBLE_EQ(world.stage_travel, 3.25e-3);
  EXPECT_EQ(world.air_pressure, 751);
  SimClock clock;
  SimBoardPort served(device.get(), &clock);
  sio_set_device(7, served.slave_path().c_str());
  void (*saved_sleep)(int32_t) = inst_sleep_ms;
  inst_sleep_ms = &sim_board_sleep;

  sysInfo si{};
  syscal_reset(&si);
  ASSERT_EQ(syscal_read_record(&si, (dir / "simvktr.1").c_str()), 0);
  EXPECT_EQ(si.posInstrType, 3);
  EXPECT_STREQ(si.posInstrNames[0], "COM7");
  double mm = 1;
  ASSERT_EQ(pi_dmiCtrl_readPos(&si, kMm, &mm), 0);
  EXPECT_EQ(mm, 0.0);
  EXPECT_NEAR(si.dmiZeroPos, 3.75, 1e-4);  // the travel and the readout's offset
  world.stage_travel = 1.5e-3;
  ASSERT_EQ(pi_dmiCtrl_readPos(&si, kMm, &mm), 0);
  EXPECT_NEAR(mm, -1.75, 1e-4);
  EXPECT_EQ(pi_dmiCtrl_closeDmi(&si, 0), 0);
  syscal_reset(&si);
  si_free_text(&si.calFilePath);  // kept over resets
  sio_set_device(7, nullptr);
  inst_sleep_ms = saved_sleep;
}

}  // namespace

}  // namespace pos_instr_test
