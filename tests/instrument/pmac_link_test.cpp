// The PMAC communication library's binding, the device table, the link of a motion record and the
// variable map, against the simulated library and an outside transcription of the variable lists.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/eventfd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "core/errors.h"
#include "instrument/motion/drivers/pmac_vars.h"
#include "pmac_rig.h"
#include "support/capture_printf.h"

namespace pmac_link_test {

namespace {

// The link's handle is the device number XORed with this value, and a second XOR gives the number
// back: device 1 has 0x991A1239 in its low 32 bits.
constexpr uint32_t kKey = 0x991A1238;

// Returns what the command wrote to its standard output. A command that cannot be started gives an
// empty string and the exit status is dropped, so the caller has to test for an empty result.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

using MapPlain = int (*)(int, char*, uint16_t*, char*, int, int);
using MapMotor = int (*)(int, int, char*, uint16_t*, char*, int, int);

TEST(PmacVariables, MapEqualsTheTranscribedLists) {
  const std::string table = run(std::string("/usr/bin/python3 ") + TS_PMAC_VAR_MAP);
  ASSERT_FALSE(table.empty());
  std::istringstream in(table);
  std::string family, letter, type;
  int code = 0, motor = 0, major = 0, minor = 0, number = 0, result = 0, rows = 0, versions_checked = 0;
  // Reading stops at the end or at the first row that does not parse. A table cut short that way
  // would pass the loop quietly, so the row count is checked afterwards.
  while (in >> family >> code >> motor >> major >> minor >> letter >> number >> type >> result) {
    char l = 0, t = 0;
    uint16_t n = 0;
    // A family name that matches no branch leaves -1, which then fails against the result in the
    // table instead of passing unnoticed.
    int got = -1;
    if (family == "action") got = mc_pmac_action_var_map(code, &l, &n, &t, major, minor);
    else if (family == "general") got = mc_pmac_general_var_map(code, &l, &n, &t, major, minor);
    else if (family == "interrupt") got = mc_pmac_interrupt_var_map(code, &l, &n, &t, major, minor);
    else if (family == "joystick") got = mc_pmac_joy_var_map(code, &l, &n, &t, major, minor);
    else if (family == "pendant") got = mc_pmac_pendant_var_map(code, &l, &n, &t, major, minor);
    else if (family == "config") got = mc_pmac_config_var_map(code, &l, &n, &t, major, minor);
    else if (family == "motor") got = mc_pmac_motor_var_map(code, motor, &l, &n, &t, major, minor);
    else if (family == "motor_config") got = mc_pmac_motor_config_var_map(code, motor, &l, &n, &t, major, minor);
    const std::string where = family + " " + std::to_string(code) + " motor " + std::to_string(motor) + " on " +
                              std::to_string(major) + "." + std::to_string(minor);
    ASSERT_EQ(got, result) << where;
    // A variable that exists but not in this version still reports its letter, number and type
    // along with the error. For other errors the number must be 0xFFFF, which the map has to write
    // because n starts at 0.
    if (result == 0 || result == ERR_MC_WRONG_VERSION) {
      ASSERT_EQ(std::string(1, l), letter) << where;
      ASSERT_EQ(int(n), number) << where;
      ASSERT_EQ(std::string(1, t), type) << where;
    } else {
      ASSERT_EQ(n, 0xFFFF) << where;
    }
    ++rows;
    // The rows of one fixed code are counted, one for each version listed, to show that the table
    // covers enough versions.
    if (family == "interrupt" && code == 8) ++versions_checked;
  }
  EXPECT_GT(rows, 13000);
  EXPECT_GE(versions_checked, 18) << "every side of every version bound";
}

// A motion record of kind 2 with a link through the simulated library.
struct Linked {
  PmacRig rig;
  CapturePrintf cap;
  // Initialised last, so the link opens on a finished rig and its messages are already captured.
  mcInfo* mc = rig.open_link("PMAC1");
};

TEST(PmacVariables, AccessChecksRecordKindAndType) {
  Linked l;
  int32_t v = 0;
  // The record's version decides how a variable is looked up: under 1.9, joystick variable 12 is a
  // double and the long access refuses it. The rig's 3.2 is put back before the remaining
  // accesses.
  l.mc->rev_major = 1, l.mc->rev_minor = 9;
  EXPECT_EQ(mc_pmac_put_joy_var_long(l.mc, 12, 1), ERR_PMAC_WRONG_VAR_TYPE) << "joystick 12 is a double";
  l.mc->rev_major = 3, l.mc->rev_minor = 2;
  EXPECT_NE(l.cap.text().find("mc_pmac_put_joy_var_long() failed - ERR_PMAC_WRONG_VAR_TYPE\n"), std::string::npos)
      << l.cap.text();
  // Three separate refusals: variable 50 has another type and is read as a double further down,
  // motor 9 is out of range, and variable 119 is not defined.
  EXPECT_EQ(mc_pmac_get_motor_var_long(l.mc, 50, 1, &v), ERR_PMAC_WRONG_VAR_TYPE);
  EXPECT_EQ(mc_pmac_get_motor_var_long(l.mc, 59, 9, &v), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mc_pmac_get_motor_var_long(l.mc, 119, 1, &v), ERR_MC_VAR_NOT_DEFINED);
  l.mc->kind = MC_KIND_NOVA;
  EXPECT_EQ(mc_pmac_get_general_var_long(l.mc, 1, &v), ERR_MC_WRONG_MC);
  l.mc->kind = MC_KIND_PMAC;
  EXPECT_EQ(mc_pmac_get_general_var_long(nullptr, 1, &v), ERR_MC_NOT_AVAIL);
  // A string puts the variable's lowest byte first.
  l.rig.set_var('P', 3, double('A' | 'B' << 8 | 'C' << 16 | 'D' << 24));
  char text[5] = {};
  EXPECT_EQ(mc_pmac_get_config_var_string(l.mc, 0, text), 0);
  EXPECT_STREQ(text, "ABCD");
  // Every access names itself in the line of its failure; a closed link (handle -1) is none.
  const struct {
    const char* name;
    // A std::function rather than a function pointer, because some of the lambdas capture v or
    // text by reference.
    std::function<int(mcInfo*)> call;
  } accesses[] = {
      {"mc_pmac_get_action_var_long", [&](mcInfo* m) { return mc_pmac_get_action_var_long(m, 0, &v); }},
      {"mc_pmac_put_action_var_long", [](mcInfo* m) { return mc_pmac_put_action_var_long(m, 0, 1); }},
      {"mc_pmac_get_general_var_long", [&](mcInfo* m) { return mc_pmac_get_general_var_long(m, 1, &v); }},
      {"mc_pmac_put_general_var_long", [](mcInfo* m) { return mc_pmac_put_general_var_long(m, 1, 1); }},
      {"mc_pmac_get_interrupt_var_long", [&](mcInfo* m) { return mc_pmac_get_interrupt_var_long(m, 2, &v); }},
      {"mc_pmac_put_interrupt_var_long", [](mcInfo* m) { return mc_pmac_put_interrupt_var_long(m, 2, 1); }},
      {"mc_pmac_get_config_var_long", [&](mcInfo* m) { return mc_pmac_get_config_var_long(m, 4, &v); }},
      {"mc_pmac_get_config_var_string", [&](mcInfo* m) { return mc_pmac_get_config_var_string(m, 0, text); }},
      {"mc_pmac_get_motor_config_var_long",
       [&](mcInfo* m) { return mc_pmac_get_motor_config_var_long(m, 1, 1, &v); }},
      {"mc_pmac_get_motor_var_long", [&](mcInfo* m) { return mc_pmac_get_motor_var_long(m, 59, 1, &v); }},
      {"mc_pmac_get_motor_var_double",
       [](mcInfo* m) {
         double d = 0;
         return mc_pmac_get_motor_var_double(m, 50, 1, &d);
       }},
      {"mc_pmac_put_motor_var_long", [](mcInfo* m) { return mc_pmac_put_motor_var_long(m, 63, 1, 1); }},
      {"mc_pmac_put_motor_var_double", [](mcInfo* m) { return mc_pmac_put_motor_var_double(m, 50, 1, 1.5); }},
      {"mc_pmac_put_joy_var_long", [](mcInfo* m) { return mc_pmac_put_joy_var_long(m, 0, 1); }},
      {"mc_pmac_put_pendent_var_long", [](mcInfo* m) { return mc_pmac_put_pendent_var_long(m, 0, 1); }},
  };
  for (const auto& a : accesses) {
    SCOPED_TRACE(a.name);
    // The comparison below is with the whole captured text, so leftovers of the previous access
    // would break it; it also shows that exactly one line is printed for the refusal.
    l.cap.clear();
    l.mc->kind = MC_KIND_NOVA;
    EXPECT_EQ(a.call(l.mc), ERR_MC_WRONG_MC);
    l.mc->kind = MC_KIND_PMAC;
    EXPECT_EQ(l.cap.text(), std::string(a.name) + "() failed - ERR_MC_WRONG_MC\n");
    // The handle is kept and put back, so the final call runs on the same open link and proves
    // that the two refusals came from the record's kind and handle alone.
    const int64_t handle = l.mc->comm_handle;
    l.mc->comm_handle = -1;
    EXPECT_EQ(a.call(l.mc), ERR_MC_NOT_AVAIL);
    l.mc->comm_handle = handle;
    EXPECT_EQ(a.call(l.mc), 0);
  }
  // A failed read gives back what went in.
  l.rig.fail_read('P', 27, 1);
  // The access returns 0 even though the read failed, so the starting value is the only sign.
  // Callers that must notice a failure start from a value the controller cannot give.
  v = -77;
  EXPECT_EQ(mc_pmac_get_general_var_long(l.mc, 1, &v), 0);
  EXPECT_EQ(v, -77);
}

TEST(PmacLink, DeviceNamesOpenTheirDevices) {
  struct Case {
    const char* name;
    // The number is taken from the digits in the name: case is ignored, "PMAC" without digits
    // means 0, and text after the digits is dropped, so "Pmac12x" is 12.
    uint32_t device;
  } cases[] = {{"PMAC1", 1}, {"pmac1", 1}, {"1", 1}, {"PMAC", 0}, {"Pmac12x", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PmacRig rig;
    CapturePrintf cap;
    mcInfo* mc = rig.open_link(c.name);
    EXPECT_EQ(uint32_t(uint64_t(mc->comm_handle) ^ kKey), c.device) << cap.text();
    EXPECT_EQ(mc->rev_major, 3);
    EXPECT_EQ(mc->rev_minor, 2);
    EXPECT_EQ(rig.var('P', 12), 0) << "out of stand-alone mode";
    EXPECT_EQ(rig.var('M', 1002), 1) << "host link";
    EXPECT_EQ(rig.var('I', 64), 0);
    EXPECT_NE(mc->event_handle, nullptr);
    // Closing undoes what opening did to P12 and M1002 and marks the record with -1. No other
    // device is open, so the library is released as well.
    EXPECT_EQ(mc_comm_table.close_comm(rig.si(), mc), 0) << cap.text();
    EXPECT_EQ(mc->comm_handle, -1);
    EXPECT_EQ(rig.var('P', 12), 1) << "back to stand-alone mode";
    EXPECT_EQ(rig.var('M', 1002), 0);
    EXPECT_FALSE(pmac_library_bound());
  }
}

TEST(PmacLink, DeviceTableCountsOpensAndHoldsThree) {
  PmacRig rig;
  CapturePrintf cap;
  int32_t state = 0;
  for (uint32_t d = 0; d < 3; ++d) ASSERT_EQ(pmac_open_device(d, &state), 0);
  EXPECT_EQ(pmac_open_device(3, &state), ERR_PMAC_TOO_MANY_PMAC_BOARDS);
  // The count stays at 3, so the fourth device was refused by the driver's own table before the
  // library was asked.
  EXPECT_EQ(rig.open_calls(), 3) << "the three open ones untouched";
  EXPECT_EQ(pmac_open_device(1, &state), 0) << "a second open of a held device";
  EXPECT_EQ(rig.open_calls(), 3) << "opens the library device once";
  // Here the code means that something is still held, not that the close failed. Four opens stand
  // against four closes: the first three closes return it and the last returns 0.
  EXPECT_EQ(pmac_close_device(1), ERR_PMAC_DEVICE_STILL_OPEN);
  EXPECT_EQ(std::string(rig.log()).find("close 1"), std::string::npos) << "the first close keeps it open";
  EXPECT_EQ(pmac_close_device(0), ERR_PMAC_DEVICE_STILL_OPEN);
  EXPECT_EQ(pmac_close_device(2), ERR_PMAC_DEVICE_STILL_OPEN);
  EXPECT_TRUE(pmac_library_bound());
  EXPECT_EQ(pmac_close_device(1), 0) << "the last close unbinds";
  EXPECT_FALSE(pmac_library_bound());
  EXPECT_EQ(pmac_close_device(1), 0) << "nothing bound";
}

TEST(PmacLink, DeviceFailuresAndTheirNumbers) {
  // The numbers the log shows for each refusal.
  EXPECT_EQ(ERR_MC_COMM, 264);
  EXPECT_EQ(ERR_MC_WRONG_MC, 295);
  EXPECT_EQ(ERR_PMAC_CLOSE_DEVICE, 338);
  EXPECT_EQ(ERR_PMAC_DEVICE_NOT_OPENED, 339);
  EXPECT_EQ(ERR_PMAC_DEVICE_STILL_OPEN, 340);
  EXPECT_EQ(ERR_PMAC_FUNCTION_MAP, 341);
  EXPECT_EQ(ERR_PMAC_NO_DLL, 342);
  EXPECT_EQ(ERR_PMAC_OPEN_DEVICE, 343);
  EXPECT_EQ(ERR_PMAC_TOO_MANY_PMAC_BOARDS, 344);
  PmacRig rig;
  CapturePrintf cap;
  int32_t state = 0;
  rig.control("open_fails", 0, 1);
  EXPECT_EQ(pmac_open_device(4, &state), ERR_PMAC_OPEN_DEVICE);
  EXPECT_NE(cap.text().find("Failed to open PMAC Device 4\n"), std::string::npos) << cap.text();
  rig.control("open_fails", 0, 0);
  // The failed open took no entry: three other devices still fit.
  for (uint32_t d = 0; d < 3; ++d) ASSERT_EQ(pmac_open_device(d, &state), 0) << d;
  // Device 7 was never opened, and the refusal leaves the three held devices alone.
  EXPECT_EQ(pmac_close_device(7), ERR_PMAC_DEVICE_NOT_OPENED);
  // The library device already gone: the close fails and the entry stays as it was.
  auto close_library_device = reinterpret_cast<int32_t (*)(uint32_t)>(dlsym(rig.handle, "ClosePmacDevice"));
  ASSERT_NE(close_library_device, nullptr);
  ASSERT_EQ(close_library_device(2), 1);
  EXPECT_EQ(pmac_close_device(2), ERR_PMAC_CLOSE_DEVICE);
  EXPECT_NE(cap.text().find("Failed to close PMAC Device 2\n"), std::string::npos) << cap.text();
  // The same error a second time, not "not opened": a failed close must not drop the entry, or the
  // device could no longer be closed through the table.
  EXPECT_EQ(pmac_close_device(2), ERR_PMAC_CLOSE_DEVICE) << "still held";
  EXPECT_TRUE(pmac_library_bound());
  // The library device back, so that the last close unbinds the library.
  auto open_library_device = reinterpret_cast<int32_t (*)(uint32_t)>(dlsym(rig.handle, "OpenPmacDevice"));
  ASSERT_NE(open_library_device, nullptr);
  // Without this the close of device 2 would go on failing, and its entry would keep the library
  // bound at the end of the test.
  ASSERT_EQ(open_library_device(2), 1);
  EXPECT_EQ(pmac_close_device(0), ERR_PMAC_DEVICE_STILL_OPEN);
  EXPECT_EQ(pmac_close_device(1), ERR_PMAC_DEVICE_STILL_OPEN);
  EXPECT_EQ(pmac_close_device(2), 0);
  EXPECT_FALSE(pmac_library_bound());
}

TEST(PmacLink, LinkOfAnotherKindIsRefusedAndTheInterruptMask) {
  Linked l;
  EXPECT_NE(std::string(l.rig.log()).find("interrupt 1 mask 0xDF\n"), std::string::npos) << l.rig.log();
  l.mc->kind = MC_KIND_NOVA;
  // Both opening and closing test the record's kind first, so the refused close has not touched
  // the handle.
  EXPECT_EQ(mc_open_comm_pmac(l.rig.si(), "PMAC1", 1, 0), ERR_MC_WRONG_MC);
  EXPECT_EQ(mc_close_comm_pmac(l.rig.si(), l.mc), ERR_MC_WRONG_MC);
  EXPECT_NE(l.mc->comm_handle, -1) << "the link stays open";
  l.mc->kind = MC_KIND_PMAC;
  // Flushing discards the output waiting: its kill-switch character never reaches the state.
  l.rig.control("output", 0, 5);
  // Without the flush, the variable read that follows would take in the waiting character and set
  // the kill-switch state.
  EXPECT_EQ(mc_flush_comm_pmac(l.mc->comm_handle), 0);
  int32_t v = 0;
  EXPECT_EQ(mc_pmac_get_general_var_long(l.mc, 33, &v), 0);
  EXPECT_EQ(l.mc->state, MC_STATE_READY);
}

TEST(PmacLink, BindingFailures) {
  PmacRig rig;
  CapturePrintf cap;
  int32_t state = 0;
  // Loading this library succeeds but binding its functions does not, which is a different error
  // from a library that cannot be loaded at all. After the failure it must not stay loaded.
  pmac_set_library(TS_SIM_PMAC_NO_CONFIGURE);
  EXPECT_EQ(pmac_open_device(0, &state), ERR_PMAC_FUNCTION_MAP);
  EXPECT_NE(cap.text().find("in loading PMAC library functions from"), std::string::npos) << cap.text();
  EXPECT_FALSE(pmac_library_bound()) << "unloaded again";
  pmac_set_library("libNoSuchPmacLibrary.so");
  EXPECT_EQ(pmac_open_device(0, &state), ERR_PMAC_NO_DLL);
  EXPECT_NE(cap.text().find("in loading PMAC library libNoSuchPmacLibrary.so."), std::string::npos);
  // Through the link, the failure is the link's.
  mcInfo* mc = static_cast<mcInfo*>(dm_calloc(1, sizeof(mcInfo)));
  // dm_calloc zeroes the record, and 0 would not mark the link as closed; -1 does.
  mc->comm_handle = -1;
  rig.si()->motionCtrlInfo = mc;
  ASSERT_EQ(mc_bind_driver(rig.si(), mc, "PMAC0"), 0);
  // The library name set above still points nowhere, so opening fails below the link. The caller
  // gets the general ERR_MC_COMM, while the cause survives only in the message as 342, the number
  // of ERR_PMAC_NO_DLL.
  EXPECT_EQ(mc_comm_table.open_comm(rig.si(), "PMAC0", 1, 0), ERR_MC_COMM);
  EXPECT_NE(cap.text().find("mc_open_comm_pmac() error opening PMAC0 err=342\n"), std::string::npos);
}

TEST(PmacLink, ControllerStateCharactersTheLastWins) {
  struct Case {
    const char* name;
    const char* output;
    int32_t state;
  } cases[] = {{"needs reset then kill switch", "\x03\x05", MC_STATE_KILL_SWITCH},
               {"kill switch then needs reset", "\x05\x03", MC_STATE_NEEDS_RESET},
               {"other characters", "\x01\x04", MC_STATE_READY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Linked l;
    // Queues the characters one by one before anything is read. The loop ends at the zero byte, so
    // a row cannot contain the character 0.
    for (const char* p = c.output; *p; ++p) l.rig.control("output", 0, *p);
    int32_t v = 0;
    // The value does not matter here: a variable read is what makes the driver work through the
    // waiting output and update the state.
    EXPECT_EQ(mc_pmac_get_general_var_long(l.mc, 33, &v), 0);
    EXPECT_EQ(l.mc->state, c.state);
    EXPECT_EQ(l.rig.var('M', 813), 0) << "the host-interrupt flag cleared after reading";
  }
}

TEST(PmacLink, OpeningWithoutAnEventAndOnOldPrograms) {
  {
    SCOPED_TRACE("an event that cannot be armed");
    PmacRig rig;
    CapturePrintf cap;
    // A link without an event still opens, so users of event_handle must expect it to be null
    // while comm_handle is valid.
    rig.control("arm_fails", 0, 1);
    mcInfo* mc = rig.open_link("PMAC2");
    EXPECT_EQ(mc->event_handle, nullptr);
    EXPECT_NE(mc->comm_handle, -1);
  }
  {
    SCOPED_TRACE("a program before 2.0 has no host link variables");
    PmacRig rig;
    CapturePrintf cap;
    rig.control("version", 1, 9);
    // A marker: it is still 7 after both opening and closing only if neither of them writes the
    // variable on a 1.9 program.
    rig.set_var('M', 1002, 7);
    mcInfo* mc = rig.open_link("PMAC2");
    EXPECT_EQ(mc->rev_major, 1);
    EXPECT_EQ(rig.var('M', 1002), 7);
    EXPECT_EQ(mc_comm_table.close_comm(rig.si(), mc), 0);
    EXPECT_EQ(rig.var('M', 1002), 7);
  }
  {
    SCOPED_TRACE("the stored defaults of clamp and focus at open and close");
    PmacRig rig;
    CapturePrintf cap;
    rig.set_var('M', 1008, 2);
    // Both variables start opposite to what M1008 = 2 asks for, so each has to be written to pass.
    // They are turned round again before the close for the same reason.
    rig.set_var('P', 93, 1), rig.set_var('P', 87, 0);
    mcInfo* mc = rig.open_link("PMAC2");
    EXPECT_EQ(rig.var('P', 93), 0);
    EXPECT_EQ(rig.var('P', 87), 1);
    rig.set_var('P', 93, 1), rig.set_var('P', 87, 0);
    EXPECT_EQ(mc_comm_table.close_comm(rig.si(), mc), 0);
    EXPECT_EQ(rig.var('P', 93), 0);
    EXPECT_EQ(rig.var('P', 87), 1);
  }
}

TEST(PmacLink, TheLibrarysThreadSignalsTheEventAndTheMultiplexerFindsIt) {
  Linked l;
  ASSERT_NE(l.mc->event_handle, nullptr);
  // The device entry must outlive its registration: the multiplexer hands back this very address
  // as the context, so it is kept inside the motion record and not in a local.
  l.mc->dev_link = devMotionLink{intptr_t(l.mc->comm_handle), l.mc->kind, l.mc->event_handle};
  ASSERT_EQ(dev_add_device(DEV_MOTION, intptr_t(l.mc->comm_handle), &l.mc->dev_link), 0);
  l.rig.control("key", 0, 3);
  devInfo out{};
  // The key was raised on the library's own thread, so this wait is what joins the two sides; the
  // event itself is then fetched with get_event.
  EXPECT_EQ(dev_data_read(kDevAnyType, &out, 1), DEV_MOTION);
  EXPECT_EQ(out.context, &l.mc->dev_link);
  int32_t kind = 0, key = 0;
  EXPECT_EQ(mc_driver_table.get_event(l.mc, &kind, &key), 0) << l.cap.text();
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(key, 3);
  eventfd_t left = 0;
  // Reading an eventfd succeeds only while its counter is above 0. The failure shows that the
  // multiplexer has already taken the signal, so one key is not found twice.
  EXPECT_NE(eventfd_read(dev_event_fd(l.mc->event_handle), &left), 0) << "reset when found";
  // Taken out before the rig and the record go away, because the registration points into the
  // record.
  EXPECT_EQ(dev_remove_device(intptr_t(l.mc->comm_handle)), 0);
}

}  // namespace

}  // namespace pmac_link_test
