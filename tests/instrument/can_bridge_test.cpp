// The CAN layer against the simulated bridge library: binding, the bridge and node searches, the
// service-data transfers and their error numbers, the registers of the bridge node and the PZT
// nodes, the bridge power check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/errors.h"
#include "instrument/can/can_bridge.h"
#include "instrument/can/can_registers.h"
#include "instrument/ramps/ramp_entry.h"
#include "can_sim.h"
#include "support/capture_printf.h"
#include "test_data.h"

namespace can_bridge_test {

namespace {

// A system record for the CAN board (board_type 8) with its CAN part attached. The record is
// value-initialised, so flags such as triplePztAvail and pointers such as pifoc start cleared
// unless can_create_info sets them, and a test switches on just the nodes it needs.
struct CanRecord {
  std::unique_ptr<sysInfo> si = std::make_unique<sysInfo>();
  CanRecord(int system_type = 23) {
    si->board_type = 8;
    si->system_type = system_type;
    can_create_info(si.get());
    // can_create_info has to run before this copy, which writes through si->can. The address is
    // the simulated bridge's own, so find_bridge can match it.
    std::memcpy(si->can->macAddress, SimCan::kMac, 6);
  }
  // A destructor's body runs before the members go, so si still exists while its CAN part is
  // released.
  ~CanRecord() { can_free_info(si.get()); }
};

// Each case sets another library path and binds again. The order matters: the loadable library
// comes last and stays bound for the version read after the loop. A file that cannot be found and
// a file without a needed entry give different errors, and after either one can_library_bound()
// must be false.
TEST(CanBinding, LibraryFileAndEntries) {
  struct Case {
    std::string path;
    int error;
    const char* line;
  } cases[] = {
      {std::string(TS_SIM_CAN_DIR) + "/libNoSuchCANopen.so", ERR_ACQ_MISSING_DLL, "missing\n"},
      {std::string(TS_SIM_CAN_DIR) + "/libQuorCANopenBroken.so", ERR_ACQ_INVALID_DLL, "lacks CAN_GetPDO\n"},
      {TS_SIM_CAN, 0, ""},
  };
  SimCan sim;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CapturePrintf log;
    can_set_library(c.path.c_str());
    EXPECT_EQ(c.error, can_bind_library());
    EXPECT_EQ(c.error == 0, can_library_bound());
    // find() with an empty string succeeds at position 0, so the loadable library passes whatever
    // was logged.
    EXPECT_NE(std::string::npos, log.text().find(c.line)) << log.text();
  }
  // The version resource: major in the high, minor in the low half of its word.
  int32_t major = 0, minor = 0;
  // A word of 0x00030002 gives 3 and 2; with the halves swapped it would give 2 and 3.
  can_read_dll_version(&major, &minor);
  EXPECT_EQ(3, major);
  EXPECT_EQ(2, minor);
}

// Status 1 alone is success: 0 gives ERR_UNKNOWN, as the unlisted -7 does. Each status goes
// through can_err_to_errno directly and then through can_read_value, to show that a refusal by the
// library keeps its own error: the ERR_CAN_SDO_PZT_ERROR handed in by the caller is expected in
// none of the cases.
TEST(CanBinding, StatusesMapToErrors) {
  struct Case {
    int32_t status;
    int error;
  } cases[] = {{1, 0},
               {-1, ERR_CAN_ERROR},
               {-2, ERR_CAN_NOT_CONNECTED},
               {-3, ERR_CAN_TIMEOUT},
               {-4, ERR_CAN_TCP_TRANSMISSION_ERROR},
               {-5, ERR_CAN_BUFFER_TOO_SMALL},
               {-6, ERR_CAN_NO_PDO},
               {-7, ERR_UNKNOWN},
               {0, ERR_UNKNOWN}};
  SimCan sim;
  ASSERT_TRUE(sim.connect());
  sim.set_node(62, 1, 0);
  // The node and its one-byte object exist, so a read that fails does so because of the forced
  // status.
  sim.set<uint8_t>(62, 0x2000, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(c.error, can_err_to_errno(c.status));
    // Through a transfer: the library's refusal comes back as the same error, logged by name.
    sim.force("CAN_SDORead", c.status);
    CapturePrintf log;
    uint32_t v = 0;
    EXPECT_EQ(c.error, can_read_value(62, 0x2000, 0, 1, ERR_CAN_SDO_PZT_ERROR, "caller_x", &v));
    if (c.error) {
      EXPECT_EQ(std::string("can_sdo_read2 called by caller_x: err=") + tb_err_name(c.error) + "\n", log.text());
    }
  }
}

// The search looks at most three times with 2000 ms between looks, so a bridge first listed at the
// third look costs two pauses, 4000 ms. Looking again is for a bridge missing from the list: a
// failed enumeration (-1) or an empty one (0) ends the search at once with ERR_CAN_FINDING_BRIDGE,
// while a list without the wanted address ends in ERR_CAN_MACADDRESS_ERROR. A listed_from of 0
// means never listed.
TEST(CanBridge, SearchByMacAddress) {
  struct Case {
    const char* name;
    int listed_from;
    int32_t enum_status;
    int error, enumerations, pauses;
    const char* line;
  } cases[] = {
      {"listed at once", 1, 1, 0, 1, 0, "IP  address: 192.168.7.20\n"},
      {"listed at the third look", 3, 1, 0, 3, 2, "Found CAN bridge\n"},
      {"never listed", 0, 1, ERR_CAN_MACADDRESS_ERROR, 3, 2,
       "CAN bridge with MAC address 00 50 C2 11 22 33 not found on network\n"},
      {"enumeration fails", 1, -1, ERR_CAN_FINDING_BRIDGE, 1, 0, "find_bridge: CAN_EnumerateBridges failed\n"},
      {"no bridges", 1, 0, ERR_CAN_FINDING_BRIDGE, 1, 0, "find_bridge: CAN_EnumerateBridges found no CAN bridges\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimCan sim;
    ASSERT_EQ(0, can_bind_library());
    sim.set_bridge(SimCan::kMac, SimCan::kIp, c.listed_from, c.enum_status);
    // A new record in every pass: an address found by an earlier case would otherwise stand where
    // a failed search must leave 255.255.255.255.
    CanRecord r;
    CapturePrintf log;
    EXPECT_EQ(c.error, find_bridge(r.si->can));
    EXPECT_EQ(c.enumerations, sim.enumerations());
    // The expected counts are those of one case, so they hold only when the pause counters start
    // at zero in each pass.
    EXPECT_EQ(c.pauses, can_sim::g_sleeps.load());
    EXPECT_EQ(c.pauses * 2000, can_sim::g_slept_ms.load());
    EXPECT_NE(std::string::npos, log.text().find(c.line)) << log.text();
    const uint8_t* ip = r.si->can->ipAddress;
    if (c.error == 0) {
      EXPECT_EQ(0, std::memcmp(ip, SimCan::kIp, 4));
    } else {
      EXPECT_EQ(255, ip[0] & ip[1] & ip[2] & ip[3]);
    }
  }
}

// polls_before is the number of polls answered with another state before the node reports
// operational; -1 means it never does. The search gives up after 10 polls with 200 ms between two
// of them, so a node ready at the fourth poll costs 3 pauses, 600 ms, and one that never is costs
// 9, 1800 ms. A node that CAN_FindNode does not see is not polled at all. The 127 in the timeout
// line is CANopen's pre-operational state.
TEST(CanBridge, NodeSearchPollsUntilOperational) {
  struct Case {
    const char* name;
    int present, polls_before;
    bool found;
    int polls, pauses;
    const char* line;
  } cases[] = {
      {"operational", 1, 0, true, 1, 0, ""},
      {"operational at the fourth poll", 1, 3, true, 4, 3, ""},
      {"never operational", 1, -1, false, 10, 9,
       "wait_for_node_operational: Timeout waiting for node CAN_NODE_ID_WAND operational: CAN_GetNodeState status = 127\n"},
      {"missing", 0, 0, false, 0, 0, "find_node: Error finding node CAN_NODE_ID_WAND: CAN_FindNode status = 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimCan sim;
    ASSERT_TRUE(sim.connect());
    sim.set_node(72, c.present, c.polls_before);
    // Sub-index 2 of the CANopen identity object 1018h is the product code, which the search hands
    // back through its last argument.
    sim.set<uint32_t>(72, 0x1018, 2, 0x12345678);
    CanRecord r;
    CapturePrintf log;
    uint32_t product = 0;
    EXPECT_EQ(c.found, get_operational_node(r.si.get(), 72, "CAN_NODE_ID_WAND", &product));
    EXPECT_EQ(c.polls, sim.node_polls(72));
    EXPECT_EQ(c.pauses * 200, can_sim::g_slept_ms.load());
    if (c.found) {
      EXPECT_EQ(0x12345678u, product);
    }
    if (*c.line) {
      EXPECT_NE(std::string::npos, log.text().find(c.line)) << log.text();
    }
  }
}

// When a node aborts a transfer, the error depends on the register function and its node, unlike a
// refusal by the library, which is mapped from its status. The two can_read_pztramp_status cases
// make the same call: rampMux 0 sends it to node 62 and gives the PZT error, rampMux 1 sends it to
// node 52 and gives the LAP error. The log line carries the abort code as eight hexadecimal
// digits, leading zero included.
TEST(CanRegisters, NodeAbortsGiveTheFamilyError) {
  SimCan sim;
  ASSERT_TRUE(sim.connect());
  CanRecord r;
  sysInfo* si = r.si.get();
  si->triplePztAvail = si->largeApAvail = 1;
  for (uint8_t node : {127, 62, 52, 61}) sim.set_node(node, 1, 0);
  uint8_t b = 0;
  uint32_t u = 0;
  struct Case {
    const char* name;
    uint8_t node;
    uint16_t index;
    uint8_t sub;
    int32_t ramp_mux;
    // A lambda converts to a plain function pointer only if it captures nothing, so the record and
    // both outputs are passed as arguments.
    int (*call)(sysInfo*, uint8_t*, uint32_t*);
    int error;
  } cases[] = {
      {"can_read_bridge_status", 127, 0x2010, 1, 0, [](sysInfo* s, uint8_t* v, uint32_t*) { return can_read_bridge_status(s, v); }, ERR_CAN_SDO_BRIDGE_ERROR},
      {"can_read_ramp_status", 127, 0x2000, 0, 0, [](sysInfo* s, uint8_t* v, uint32_t*) { return can_read_ramp_status(s, v); }, ERR_CAN_SDO_RAMP_ERROR},
      {"can_read_productID", 61, 0x1018, 2, 0, [](sysInfo* s, uint8_t*, uint32_t* v) { return can_read_productID(s, 61, v); }, ERR_CAN_ERROR},
      {"can_read_pztramp_status", 62, 0x2000, 0, 0, [](sysInfo* s, uint8_t* v, uint32_t*) { return can_read_pztramp_status(s, v); }, ERR_CAN_SDO_PZT_ERROR},
      {"can_read_pztramp_status", 52, 0x2000, 0, 1, [](sysInfo* s, uint8_t* v, uint32_t*) { return can_read_pztramp_status(s, v); }, ERR_CAN_SDO_LAP_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    si->rampMux = c.ramp_mux;
    sim.set_abort(c.node, c.index, c.sub, 0x06090011);
    CapturePrintf log;
    EXPECT_EQ(c.error, c.call(si, &b, &u));
    EXPECT_EQ(std::string("can_sdo_read2 called by ") + c.name + ": err=" + tb_err_name(c.error) +
                  ", result=0, abortcode=06090011\n",
              log.text());
    // An abort code of 0 takes the refusal off again before the next case.
    sim.set_abort(c.node, c.index, c.sub, 0);
  }
}

// A node that answers with fewer bytes than asked is not refused: the bytes it sent are the
// value's low bytes, the rest stay cleared, and nothing is logged.
TEST(CanRegisters, AShortReadIsTakenAsSent) {
  SimCan sim;
  ASSERT_TRUE(sim.connect());
  CanRecord r;
  sim.set_node(61, 1, 0);
  sim.set<uint32_t>(61, 0x1018, 2, 0x26722381);
  // The object's bytes go low byte first: 81 23 72 26. The first three give 0x00722381, the first
  // alone 0x81.
  const struct {
    uint32_t sent;
    uint32_t product;
  } cases[] = {{4, 0x26722381u}, {3, 0x00722381u}, {2, 0x2381u}, {1, 0x81u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    sim.set_short(61, 0x1018, 2, c.sent);
    // 7 is none of the expected values, so a call that returned 0 without storing a product would
    // fail the check.
    uint32_t product = 7;
    CapturePrintf log;
    EXPECT_EQ(0, can_read_productID(r.si.get(), 61, &product));
    EXPECT_EQ(c.product, product);
    EXPECT_EQ("", log.text());
  }
}

// The register functions belong to the CAN board: on another board each answers
// ERR_WRONG_INSTR_BOARD before any transfer, and nothing is logged (the frame-grabber trigger is
// asked for on every board and its answer ignored there).
TEST(CanRegisters, AnotherBoardMakesNoTransfer) {
  SimCan sim;
  ASSERT_TRUE(sim.connect());
  CanRecord r;
  sim.set_node(127, 1, 0);
  sim.set_node(61, 1, 0);
  sysInfo* si = r.si.get();
  // The board type changes after can_create_info has run, and the library is connected with both
  // nodes present, so a refusal here comes from the board and not from a missing connection.
  si->board_type = 1;
  const uint16_t points[4] = {1, 2, 3, 4};
  const struct {
    const char* name;
    std::function<int()> call;
  } calls[] = {
      {"can_write_fg_trigger", [&] { return can_write_fg_trigger(si, 1); }},
      {"can_write_syncgen", [&] { return can_write_syncgen(si, 60); }},
      {"can_read_bridge_status", [&] { uint8_t b = 0; return can_read_bridge_status(si, &b); }},
      {"can_bridge_write_digitalout", [&] { return can_bridge_write_digitalout(si, 1); }},
      {"can_write_pifoc_offset", [&] { return can_write_pifoc_offset(si, 100, 0); }},
      {"can_write_ramp_select", [&] { return can_write_ramp_select(si, 1); }},
      {"can_write_ramp_data", [&] { return can_write_ramp_data(si, 0, points, 4); }},
      {"can_read_productID", [&] { uint32_t p = 0; return can_read_productID(si, 61, &p); }},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.name);
    sim.clear_log();
    CapturePrintf log;
    EXPECT_EQ(ERR_WRONG_INSTR_BOARD, c.call());
    EXPECT_STREQ("", sim.log());
    EXPECT_EQ("", log.text());
  }
  // The same calls on the CAN board are transfers.
  si->board_type = 8;
  // The control for the loop above: with board 8 the same record and node do leave a transfer in
  // the log, so an empty log there is not just a log that records nothing.
  sim.clear_log();
  EXPECT_EQ(0, can_write_syncgen(si, 60));
  EXPECT_STRNE("", sim.log());
}

TEST(CanRegisters, BridgeFirmwareParts) {
  struct Case {
    uint8_t major, minor;
    bool config, pi_status, pi_ramp_load;
  } cases[] = {{1, 11, false, false, false}, {1, 12, true, false, false}, {2, 0, true, false, false},
               {6, 6, true, true, false},    {7, 0, true, false, false},   {7, 3, true, false, true}, {7, 6, true, true, true}};
  CanRecord r;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.major) << "." << int(c.minor));
    r.si->can->fwMajor = c.major, r.si->can->fwMinor = c.minor;
    EXPECT_EQ(c.config, can_bridge_has_config(r.si.get()));
    EXPECT_EQ(c.pi_status, can_bridge_has_pi_status(r.si.get()));
    EXPECT_EQ(c.pi_ramp_load, can_bridge_has_pi_ramp_load(r.si.get()));
  }
}

// The registers of a slot lie in object 2003h plus the slot number, with the trigger frame at
// sub-index 2, the rate at 4 and the points at 5. Slot 2's rate is therefore at 2005h/4 and slot
// 3's points at 2006h/5. Slots run from 0 to 3 and rates from 0 to 200 kHz, ends included; a value
// outside is refused with ERR_PARAM_OUT_OF_RANGE.
TEST(CanRegisters, RampRegistersOfTheBridgeNode) {
  SimCan sim;
  ASSERT_TRUE(sim.connect());
  sim.set_node(127, 1, 0);
  CanRecord r(22);
  sysInfo* si = r.si.get();
  // Rates in kHz, written in Hz as single precision (bytes from an outside packer).
  EXPECT_EQ(0, can_write_ramp_rate(si, 2, 200));
  // 200 kHz is 200000 Hz, in single precision 0x48435000, stored low byte first.
  EXPECT_EQ((std::vector<uint8_t>{0x00, 0x50, 0x43, 0x48}), sim.object(127, 0x2005, 4));
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, can_write_ramp_rate(si, 2, 200.5));
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, can_write_ramp_rate(si, 4, 100));
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, can_write_ramp_rate(si, -1, 100));
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, can_write_ramp_rate(si, 2, -0.5));
  EXPECT_EQ(0, can_write_ramp_rate(si, 3, 0)) << "slot 3 and a clock of 0 kHz are the lower ends";
  // The sync generator takes its rate in Hz already, so 59.94 is stored unscaled, as 0x426FC28F.
  EXPECT_EQ(0, can_write_syncgen(si, 59.94));
  EXPECT_EQ((std::vector<uint8_t>{0x8f, 0xc2, 0x6f, 0x42}), sim.object(127, 0x2030, 0));

  // The trigger frame: trigStartAddr x cameraRate / sample clock, rounded; above 255 refused.
  rampInfo entry{};
  // The clock is in kHz and the camera rate in Hz, so the clock has to be scaled by 1000 first:
  // 2000 x 60 / 10000 = 12.
  entry.hdr.sampleClkFreq = 10;  // kHz
  entry.hdr.cameraRate = 60;
  entry.hdr.trigStartAddr = 2000;  // 12 frames
  EXPECT_EQ(0, can_write_ramp_trigger(si, 1, &entry));
  EXPECT_EQ((std::vector<uint8_t>{12, 0}), sim.object(127, 0x2004, 2));
  entry.hdr.trigStartAddr = 42500;  // 255 frames: the last valid one
  EXPECT_EQ(0, can_write_ramp_trigger(si, 3, &entry));
  EXPECT_EQ((std::vector<uint8_t>{255, 0}), sim.object(127, 0x2006, 2));
  entry.hdr.trigStartAddr = 42584;  // 255.5 frames: 256
  CapturePrintf log;
  // The register is two bytes wide, so 256 would fit in it; the limit of 255 is a rule of its own
  // and needs its own check.
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, can_write_ramp_trigger(si, 0, &entry));
  // Slot 0 has not been written before in this test, so an empty object shows that the refusal
  // came ahead of the transfer.
  EXPECT_TRUE(sim.object(127, 0x2003, 2).empty());
  EXPECT_EQ("can_write_ramp_trigger: calculated frameNumber=256 outside of valid range\n", log.text());

  // The bridge takes a whole slot, 32768 bytes, for any ramp: the ramp's points, then its last
  // point held.
  std::vector<uint16_t> points(10);
  // Neighbouring points differ by 7, so a shifted or dropped point shows up in the comparison
  // below.
  for (size_t i = 0; i < points.size(); ++i) points[i] = uint16_t(1000 + 7 * i);
  EXPECT_EQ(0, can_write_ramp_data(si, 3, points.data(), int32_t(points.size())));
  const std::vector<uint8_t> sent = sim.object(127, 0x2006, 5);
  ASSERT_EQ(32768u, sent.size());
  for (size_t i = 0; i < sent.size() / 2; ++i) {
    // From index 9 on the wanted value stays at 1000 + 7 x 9 = 1063, up to the last index, 16383.
    const unsigned want = 1000 + 7 * unsigned(std::min<size_t>(i, 9));
    ASSERT_EQ(want, unsigned(sent[2 * i] | sent[2 * i + 1] << 8)) << "point " << i;
  }
  // The buffer holds just 10 values, so a count of 16385 has to be refused before the points are
  // read. A slot's 32768 bytes hold 16384 points.
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, can_write_ramp_data(si, 3, points.data(), 16385));
}

// The bridge node's other registers at their edges and with their values: the sync generator up
// to 100 kHz, the PIFOC offset up to 65535 and its time stamp, the start (1) and abort (128)
// codes, the frame-grabber trigger one byte wide before the configuration register came (1.12),
// the align diode by digital output bit 0 before firmware 10.9 and by its own objects from it,
// and the wait for an idle node: 20 polls, 100 ms apart.
TEST(CanRegisters, BridgeNodeValuesAndEdges) {
  SimCan sim;
  ASSERT_TRUE(sim.connect());
  sim.set_node(127, 1, 0);
  // Type 22 is a scanning system, which the idle wait further down needs; it refuses type 23.
  CanRecord r(22);
  sysInfo* si = r.si.get();
  EXPECT_EQ(0, can_write_syncgen(si, 100000));
  EXPECT_EQ((std::vector<uint8_t>{0, 80, 195, 71}), sim.object(127, 0x2030, 0));  // struct.pack('<f', 100000)
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, can_write_syncgen(si, 100000.5));
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, can_write_syncgen(si, -0.5));

  // The structure starts zeroed, so a lastMoveTime above 0 must come from the offset write.
  sysPifoc pifoc{};
  si->pifoc = &pifoc;
  EXPECT_EQ(0, can_write_pifoc_offset(si, 65535, 0));
  EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF}), sim.object(127, 0x2009, 1));
  EXPECT_GT(pifoc.lastMoveTime, 0);
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, can_write_pifoc_offset(si, 65536, 0));
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, can_write_pifoc_offset(si, -1, 0));
  // pifoc is declared after r and therefore destroyed before it; without this line can_free_info
  // would run with si->pifoc pointing at a dead object.
  si->pifoc = nullptr;

  // Both codes go to the same one-byte object, 2000h/0, so the abort code replaces the start code.
  EXPECT_EQ(0, can_ramp_start(si));
  EXPECT_EQ((std::vector<uint8_t>{1}), sim.object(127, 0x2000, 0));
  EXPECT_EQ(0, can_ramp_abort(si));
  EXPECT_EQ((std::vector<uint8_t>{128}), sim.object(127, 0x2000, 0));

  // Versions compare by major number first: 9.12 still counts as before 10.9 in spite of its
  // larger minor number, and 11.0 as after it with a minor of 0.
  struct Firmware {
    uint8_t major, minor;
    size_t trigger_bytes;
    bool by_digital_out;
  } firmware[] = {{1, 11, 1, true}, {1, 12, 2, true}, {9, 12, 2, true}, {10, 8, 2, true}, {10, 9, 2, false},
                  {11, 0, 2, false}};
  for (const Firmware& f : firmware) {
    SCOPED_TRACE(testing::Message() << int(f.major) << "." << int(f.minor));
    si->can->fwMajor = f.major, si->can->fwMinor = f.minor;
    // The upper four output bits are set beforehand and must survive, so the diode call may change
    // bit 0 alone. The 7 in 6220h is neither of the values the call writes there, so finding it
    // again means that the object was not touched.
    sim.set<uint8_t>(127, 0x6200, 1, 0xF0);
    sim.set<uint8_t>(127, 0x6240, 1, 0);
    sim.set<uint8_t>(127, 0x6220, 1, 7);
    EXPECT_EQ(0, can_write_fg_trigger(si, 1));
    EXPECT_EQ(f.trigger_bytes, sim.object(127, 0x2010, 5).size());
    // Argument 0 sets the output bit, 0xF0 to 0xF1, and argument 1 clears it again. On firmware
    // with the diode's own objects the same calls store 0 and then 1 in 6220h, the first leaves 1
    // in 6240h, and the digital output stays at 0xF0.
    EXPECT_EQ(0, can_set_align_illumination_diode(si, 0));
    EXPECT_EQ(f.by_digital_out ? 0xF1u : 0xF0u, sim.object(127, 0x6200, 1).at(0));
    EXPECT_EQ(f.by_digital_out ? 0u : 1u, sim.object(127, 0x6240, 1).at(0));
    EXPECT_EQ(1u, sim.object(127, 0x6240, 1).size()) << "one byte";
    EXPECT_EQ(f.by_digital_out ? 7u : 0u, sim.object(127, 0x6220, 1).at(0));
    EXPECT_EQ(0, can_set_align_illumination_diode(si, 1));
    EXPECT_EQ(0xF0u, sim.object(127, 0x6200, 1).at(0));
    EXPECT_EQ(f.by_digital_out ? 7u : 1u, sim.object(127, 0x6220, 1).at(0));
  }

  // A ramp playing on a clock that stands still never ends.
  SimClock still;
  sim.attach_world(nullptr, &still);
  const std::vector<uint16_t> points(100, 2000);
  ASSERT_EQ(0, can_write_ramp_data(si, 0, points.data(), int32_t(points.size())));
  ASSERT_EQ(0, can_write_ramp_rate(si, 0, 10));
  ASSERT_EQ(0, can_write_ramp_select(si, 0));
  ASSERT_EQ(0, can_ramp_start(si));
  // Zeroed so that pauses made by earlier calls do not count. There is no pause after the last
  // poll: 20 polls have 19 gaps, 1900 ms.
  can_sim::g_sleeps = 0, can_sim::g_slept_ms = 0;
  EXPECT_EQ(ERR_RAMP_WAIT_TIMEOUT, can_wait_ramp_idle(si));
  EXPECT_EQ(19, can_sim::g_sleeps.load());
  EXPECT_EQ(1900, can_sim::g_slept_ms.load());
  // The clock is destroyed before sim, so the simulation must let go of it while it still exists.
  sim.attach_world(nullptr, nullptr);
  si->system_type = 23;  // a system that does not scan
  EXPECT_EQ(ERR_WRONG_SYSTEM_TYPE, can_wait_ramp_idle(si));
}

// The digital scanner's registers: the ramp numbers its kind allows (15 and 100), its start (1)
// and abort (128) codes, its status read from 2040h from firmware 6.6 on (both parts above 5) and
// from 2041h/11 before, any nonzero word reported as 3; the table load waits 2 s between its two
// transfers and needs a kind-1 scanner.
TEST(CanRegisters, DigitalScannerRegisters) {
  SimCan sim;
  ASSERT_TRUE(sim.connect());
  sim.set_node(127, 1, 0);
  CanRecord r(22);
  sysInfo* si = r.si.get();
  sysPifoc pifoc{};
  si->pifoc = &pifoc;
  // Kind 1 takes ramps 1 to 15, and 100 is the last one for kind 2. Kind 0 fails with
  // ERR_INVALID_PARAM even for ramp 1, so a wrong kind can be told from a wrong number.
  struct Select {
    int kind, ramp, error;
  } selects[] = {{1, 0, ERR_PARAM_OUT_OF_RANGE}, {1, 1, 0},   {1, 15, 0}, {1, 16, ERR_PARAM_OUT_OF_RANGE},
                 {2, 100, 0},                    {2, 101, ERR_PARAM_OUT_OF_RANGE}, {0, 1, ERR_INVALID_PARAM}};
  for (const Select& c : selects) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " ramp " << c.ramp);
    pifoc.scannerKind = c.kind;
    EXPECT_EQ(c.error, can_write_pi_ramp_select(si, c.ramp));
    if (!c.error) {
      EXPECT_EQ((std::vector<uint8_t>{uint8_t(c.ramp)}), sim.object(127, 0x2041, 1));
    }
  }
  // The last selection left the kind at 0, which the calls below should not run with.
  pifoc.scannerKind = 1;
  // Start and abort have sub-indexes of their own here, 6 and 22, unlike the bridge's 2000h/0,
  // which takes both codes.
  EXPECT_EQ(0, can_pi_ramp_start(si));
  EXPECT_EQ((std::vector<uint8_t>{1}), sim.object(127, 0x2041, 6));
  EXPECT_EQ(0, can_pi_ramp_abort(si));
  EXPECT_EQ((std::vector<uint8_t>{128}), sim.object(127, 0x2041, 22));

  // 0x0100 has a zero low byte and must still come back as 3, so the word has to be tested before
  // it is narrowed to the one-byte status. The register that does not apply often holds a
  // misleading value: 7.0 ignores the 0x0100 in 2040h, and 5.9 ignores the 1 there because its
  // major number is too low, although its minor is 9.
  struct Status {
    uint8_t major, minor;
    uint16_t at_2040, at_2041;
    uint8_t status;
  } statuses[] = {{6, 6, 0x0100, 0, 3}, {6, 6, 0, 5, 0}, {7, 0, 0x0100, 0, 0}, {7, 0, 0, 5, 3}, {5, 9, 1, 0, 0}};
  for (const Status& c : statuses) {
    SCOPED_TRACE(testing::Message() << int(c.major) << "." << int(c.minor));
    si->can->fwMajor = c.major, si->can->fwMinor = c.minor;
    sim.set<uint16_t>(127, 0x2040, 0, c.at_2040);
    sim.set<uint16_t>(127, 0x2041, 11, c.at_2041);
    uint8_t status = 9;
    EXPECT_EQ(0, can_read_pi_ramp_status(si, &status));
    EXPECT_EQ(c.status, status);
  }

  // Sub-index 20 holds the table count that the load reports, and 19 takes the byte that starts
  // it. The 7 put there first makes the written 0 visible.
  sim.set<uint16_t>(127, 0x2041, 20, 12);
  sim.set<uint8_t>(127, 0x2041, 19, 7);
  can_sim::g_slept_ms = 0;
  int32_t tables = 0;
  EXPECT_EQ(0, can_pi_load_ddl_tables(si, &tables));
  EXPECT_EQ(12, tables);
  EXPECT_EQ((std::vector<uint8_t>{0}), sim.object(127, 0x2041, 19)) << "the load starts with a 0 byte";
  EXPECT_EQ(2000, can_sim::g_slept_ms.load());
  pifoc.scannerKind = 2;
  EXPECT_EQ(ERR_INVALID_PARAM, can_pi_load_ddl_tables(si, &tables));
  si->pifoc = nullptr;
}

// 65536 + 100 would turn into 100, a valid gain, if it were cut to 16 bits before the check. Valid
// gains are 0 to 16383. Slot 1 is object 2004h and a segment's gain is at sub-index 5 plus its
// number, so segment 3 is at 2004h/8.
TEST(CanRegisters, PztGainIsCheckedBeforeNarrowing) {
  SimCan sim;
  ASSERT_TRUE(sim.connect());
  sim.set_node(62, 1, 0);
  CanRecord r;
  r.si->triplePztAvail = 1;
  struct Case {
    int segment;
    int32_t gain;
    int error;
  } cases[] = {{1, 16383, 0}, {3, 0, 0}, {2, 16384, ERR_PARAM_OUT_OF_RANGE},
               {2, 65536 + 100, ERR_PARAM_OUT_OF_RANGE}, {2, -1, ERR_PARAM_OUT_OF_RANGE}, {4, 10, ERR_PARAM_OUT_OF_RANGE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gain);
    sim.clear_log();
    EXPECT_EQ(c.error, can_write_pztramp_gain(r.si.get(), 1, c.segment, c.gain));
    if (c.error) {
      EXPECT_STREQ("", sim.log());
    } else {
      EXPECT_EQ(uint32_t(c.gain), le(sim.object(62, 0x2004, uint8_t(5 + c.segment))));
    }
  }
  r.si->triplePztAvail = 0;
  CapturePrintf log;
  EXPECT_EQ(ERR_CAN_NODE_NOT_AVAIL, can_write_pztramp_gain(r.si.get(), 1, 1, 10));
  EXPECT_EQ("The triple PZT node is not available\n", log.text());
}

// Every PZT ramp node operation chooses its node first (board 8, the node of rampMux present),
// then checks its own arguments: slots 0 to 3, 1 to 16384 points, segments 1 to 3; nothing
// refused reaches the bus.
TEST(CanRegisters, PztRampNodeOperationsChooseTheNodeThenCheckTheirArguments) {
  SimCan sim;
  ASSERT_TRUE(sim.connect());
  sim.set_node(62, 1, 0);
  sim.set_node(52, 1, 0);
  // One point more than a slot takes, so even the refused count of 16385 stays inside the buffer.
  std::vector<uint16_t> points(16385, 7);
  rampInfo entry{};
  // These give a trigger frame of 2000 x 30 / 10000 = 6, looked for in slot 3 at the end.
  entry.hdr.sampleClkFreq = 10, entry.hdr.cameraRate = 30, entry.hdr.trigStartAddr = 2000;
  using Op = std::function<int(sysInfo*)>;
  struct Named {
    const char* name;
    // Marks the operations whose transfer is looked for in the simulation's log; for the reads the
    // result code alone is checked.
    bool writes;
    Op op;
  };
  // What the reads find: slot 0 valid, no ramp running, no fault.
  for (uint8_t node : {62, 52}) {
    sim.set<uint8_t>(node, 0x2000, 0, 0);
    sim.set<uint8_t>(node, 0x2003, 1, 1);
    sim.set<uint32_t>(node, 0x1002, 0, 0);
  }
  uint8_t byte = 0;
  const Named ops[] = {
      {"start", true, [&](sysInfo* s) { return can_pztramp_start(s); }},
      {"status", false, [&](sysInfo* s) { return can_read_pztramp_status(s, &byte); }},
      {"select", true, [&](sysInfo* s) { return can_write_pztramp_select(s, 3); }},
      {"valid", false, [&](sysInfo* s) { return can_read_pztramp_valid(s, 0, &byte); }},
      {"trigger", true, [&](sysInfo* s) { return can_write_pztramp_trigger(s, 3, &entry); }},
      {"rate", true, [&](sysInfo* s) { return can_write_pztramp_rate(s, 0, 10); }},
      {"data", true, [&](sysInfo* s) { return can_write_pztramp_data(s, 3, points.data(), 16384); }},
      {"gain", true, [&](sysInfo* s) { return can_write_pztramp_gain(s, 0, 1, 5); }},
      {"errchk", false, [&](sysInfo* s) { return can_read_pztramp_errchk(s, &byte); }},
  };
  for (const Named& o : ops) {
    SCOPED_TRACE(o.name);
    // A new record for every operation, because the refusals below leave the board, rampMux and
    // the node flags changed.
    CanRecord r;
    sysInfo* si = r.si.get();
    si->triplePztAvail = 1, si->largeApAvail = 1;
    for (int mux : {0, 1}) {
      si->rampMux = mux;
      sim.clear_log();
      EXPECT_EQ(0, o.op(si)) << mux;
      if (o.writes) {
        EXPECT_NE(std::string::npos, std::string(sim.log()).find(mux ? "sdo 52 " : "sdo 62 ")) << sim.log();
      }
    }
    // The flag that counts is that of the chosen node: with rampMux 0 a missing triple PZT node
    // refuses although the large aperture node is there, and with rampMux 1 it is the other way
    // round. The operations' own arguments stay valid, so a refusal here comes from the choice of
    // node.
    struct Refusal {
      int board, mux, triple, large, error;
      const char* line;
    } refusals[] = {{7, 0, 1, 1, ERR_WRONG_INSTR_BOARD, ""},
                    {8, 2, 1, 1, ERR_INVALID_PARAM, "Invalid parameter si->rampMux=2\n"},
                    {8, -1, 1, 1, ERR_INVALID_PARAM, "Invalid parameter si->rampMux=-1\n"},
                    {8, 0, 0, 1, ERR_CAN_NODE_NOT_AVAIL, "The triple PZT node is not available\n"},
                    {8, 1, 1, 0, ERR_CAN_NODE_NOT_AVAIL, "The large aperture PZT power node is not available\n"}};
    for (const Refusal& f : refusals) {
      si->board_type = f.board, si->rampMux = f.mux, si->triplePztAvail = uint8_t(f.triple), si->largeApAvail = uint8_t(f.large);
      sim.clear_log();
      CapturePrintf log;
      EXPECT_EQ(f.error, o.op(si)) << f.board << " " << f.mux;
      EXPECT_EQ(f.line, log.text());
      EXPECT_STREQ("", sim.log());
    }
  }
  CanRecord r;
  sysInfo* si = r.si.get();
  si->triplePztAvail = 1;
  // start, status and errchk are not in this list because they take no slot, count or segment.
  // Each call has one wrong argument, so the expected error has one cause.
  const std::function<int()> bad[] = {
      [&] { return can_write_pztramp_select(si, 4); },
      [&] { return can_write_pztramp_select(si, -1); },
      [&] { return can_read_pztramp_valid(si, 4, &byte); },
      [&] { return can_read_pztramp_valid(si, -1, &byte); },
      [&] { return can_write_pztramp_trigger(si, 4, &entry); },
      [&] { return can_write_pztramp_rate(si, -1, 10); },
      [&] { return can_write_pztramp_data(si, -1, points.data(), 10); },
      [&] { return can_write_pztramp_gain(si, -1, 1, 5); },
      [&] { return can_write_pztramp_trigger(si, -1, &entry); },
      [&] { return can_write_pztramp_rate(si, 4, 10); },
      [&] { return can_write_pztramp_data(si, 4, points.data(), 10); },
      [&] { return can_write_pztramp_data(si, 0, points.data(), 16385); },
      [&] { return can_write_pztramp_data(si, 0, points.data(), 0); },
      [&] { return can_write_pztramp_gain(si, 4, 1, 5); },
      [&] { return can_write_pztramp_gain(si, 0, 0, 5); },
  };
  for (size_t i = 0; i < std::size(bad); ++i) {
    sim.clear_log();
    EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, bad[i]()) << i;
    EXPECT_STREQ("", sim.log()) << i;
  }
  // 16384 points are 32768 bytes to slot 3; the trigger frame (6) to slot 3 too.
  EXPECT_EQ(32768u, sim.object(62, 0x2006, 5).size());
  EXPECT_EQ((std::vector<uint8_t>{6, 0}), sim.object(62, 0x2006, 2));
}

// The first fault found is the one reported. In the bridge status a clear bit 3 comes first, so
// 0x06 reports the external supply although bits 1 and 2 are set; then bit 2 goes before bit 1, so
// 0x0E reports -12V. In node 62's word the faults are in the top byte: 0x06 there has the bits of
// channels B and C and gives B, and 0x30 gives under-voltage although the over-voltage bit 0x20 is
// set too. Bit 0x80 is no fault.
TEST(CanBridge, PowerStatus) {
  struct Case {
    uint8_t status;
    uint32_t pzt_error;  // node 62's 1002h
    int error;
    const char* line;
  } cases[] = {
      {0x08, 0, 0, ""},
      {0x00, 0, ERR_INST_POWER, "Bridge Status: External 12V power fault\n"},
      {0x0C, 0, ERR_INST_POWER, "Bridge Status: -12V power trip\n"},
      {0x0A, 0, ERR_INST_POWER, "Bridge Status: +12V power trip\n"},
      {0x08, 0x01000000, ERR_INST_POWER, "Triple PZT node: Large aperture channel A fault\n"},
      {0x08, 0x02000000, ERR_INST_POWER, "Triple PZT node: Large aperture channel B fault\n"},
      {0x08, 0x06000000, ERR_INST_POWER, "Triple PZT node: Large aperture channel B fault\n"},
      {0x08, 0x04000000, ERR_INST_POWER, "Triple PZT node: Large aperture channel C fault\n"},
      {0x08, 0x20000000, ERR_INST_POWER, "Triple PZT node: High voltage supply over-voltage fault\n"},
      {0x08, 0x80000000, 0, ""},
      {0x0E, 0, ERR_INST_POWER, "Bridge Status: -12V power trip\n"},
      {0x06, 0, ERR_INST_POWER, "Bridge Status: External 12V power fault\n"},
      {0x08, 0x30000000, ERR_INST_POWER, "Triple PZT node: High voltage supply under-voltage fault\n"},
      {0x08, 0x40000000, ERR_INST_POWER, "Triple PZT node: VSync lost\n"},
      {0x08, 0x08FFFFFF, 0, ""},  // bit 3 and the lower bytes mean no fault
  };
  SimCan sim;
  ASSERT_TRUE(sim.connect());
  sim.set_node(127, 1, 0);
  sim.set_node(62, 1, 0);
  CanRecord r;
  r.si->triplePztAvail = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.status) << " " << c.pzt_error);
    sim.set<uint8_t>(127, 0x2010, 1, c.status);
    sim.set<uint32_t>(62, 0x1002, 0, c.pzt_error);
    CapturePrintf log;
    EXPECT_EQ(c.error, can_check_bridge_status(r.si.get()));
    if (*c.line) {
      EXPECT_NE(std::string::npos, log.text().find(c.line)) << log.text();
    } else {
      EXPECT_EQ("", log.text());
    }
  }
  r.si->board_type = 1;
  EXPECT_EQ(ERR_WRONG_INSTR_BOARD, can_check_bridge_status(r.si.get()));
}

// A failed reset is ERR_HW_FAIL and not the mapped error: can_err_to_errno would turn -4 into
// ERR_CAN_TCP_TRANSMISSION_ERROR. The library's own status is kept in the log line.
TEST(CanBridge, ResetBridge) {
  SimCan sim;
  ASSERT_TRUE(sim.connect());
  CanRecord r;
  EXPECT_EQ(0, can_reset_bridge(r.si.get()));
  sim.force("CAN_ResetBridge", -4);
  CapturePrintf log;
  EXPECT_EQ(ERR_HW_FAIL, can_reset_bridge(r.si.get()));
  EXPECT_EQ("CAN_ResetBridge canErr -4\n", log.text());
}

}  // namespace

}  // namespace can_bridge_test
