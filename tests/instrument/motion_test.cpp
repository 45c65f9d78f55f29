// The motion record's table and checks, conversions, compensation tables and lookup-table files,
// user zeros and the joystick stacks, on records the tests fill and a recording driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/record_alloc.h"
#include "instrument/motion/motion.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace motion_test {

namespace {

// A record with linear X, Y, Z and rotary R, P, T axes, homed, joysticks off, all in units.
mcInfo make_record(float scale = 1000) {
  // Value-initialised, so whatever is not set below is zero or null: no compensation tables, zeros
  // unset, joysticks off.
  mcInfo mc{};
  mc.comm_handle = -1;
  const char labels[] = "XYZRPT";
  // With one step and one microstep, pitch alone sets the scale: at 1000 a linear axis has 1000
  // counts per unit, so 1500 counts read as 1.5. A rotary axis takes pitch as counts per turn.
  for (int i = 0; i < 6; ++i) {
    mcAxis& a = mc.axis[i];
    a.label = labels[i], a.active = 1, a.steps = 1, a.microstep = 1, a.pitch = scale, a.mult = 16;
    // Unknown counts make the first position query of an axis go to the driver. Tests that want a
    // kept position set pos_counts themselves.
    a.home_type = 1, a.homed = 1, a.pos_counts = kMcUnknownCounts;
  }
  // The last two axes get labels but stay inactive and not homed; a test that needs axis 7 must
  // switch it on first.
  mc.axis[6].label = '7', mc.axis[7].label = '8';
  mc.x_axis = 0, mc.y_axis = 1, mc.z_axis = 2, mc.r_axis = 3, mc.p_axis = 4, mc.t_axis = 5;
  mc.A_axis = mc.a_axis = mc.B_axis = mc.b_axis = MC_AXIS_NOT_FOUND;
  // -1 is the index of an empty stack; 0 would already mean one saved entry.
  mc.joystick_top = mc.pos_report_top = -1;
  return mc;
}

// The driver table is global, so slots replaced by one test would reach the next. Resetting at
// both ends of a scope keeps tests independent of their order; declare it before replacing any
// slot, as its constructor puts the defaults back.
struct TableReset {
  TableReset() { mc_reset_driver_table(nullptr, nullptr); }
  ~TableReset() { mc_reset_driver_table(nullptr, nullptr); }
};

// A driver that writes each joystick call to a log and keeps joystick_bits as a driver must.
std::string g_calls;
// Axis 8 stands for all axes and sets the six low bits, 0x3F. A single axis adds its own bit: axis
// 2 on 0x03 gives 0x07.
int rec_enable(mcInfo* mc, int axis) {
  g_calls += "enable " + std::to_string(axis) + ";";
  mc->joystick_bits = axis == 8 ? 0x3F : uint8_t(mc->joystick_bits | 1u << axis);
  return 0;
}
// The mirror of rec_enable: axis 8 clears all bits, a single axis clears just its own, so axis 1
// on 0x03 leaves 0x01.
int rec_disable(mcInfo* mc, int axis) {
  g_calls += "disable " + std::to_string(axis) + ";";
  mc->joystick_bits = axis == 8 ? 0 : uint8_t(mc->joystick_bits & ~(1u << axis));
  return 0;
}
// Request 0 switches an axis on and 1 switches it off. Requests 2 (run the queue) and 3 (clear it)
// are logged only, because the bits already change when a request is queued, not when the queue
// runs.
int rec_queue(mcInfo* mc, int axis, int request) {
  g_calls += "queue " + std::to_string(axis) + " " + std::to_string(request) + ";";
  if (request == 0) mc->joystick_bits = uint8_t(mc->joystick_bits | 1u << axis);
  if (request == 1) mc->joystick_bits = uint8_t(mc->joystick_bits & ~(1u << axis));
  return 0;
}
// Keeps pos_report_on up to date along with the log, since the report stack works from that flag.
int rec_report_on(mcInfo* mc) {
  g_calls += "report on;";
  mc->pos_report_on = 1;
  return 0;
}
int rec_report_off(mcInfo* mc) {
  g_calls += "report off;";
  mc->pos_report_on = 0;
  return 0;
}
// Call this after TableReset has been constructed, or the reset would remove the recording slots
// again. The log starts empty.
void install_recorder() {
  g_calls.clear();
  mc_driver_table.enable_joy = rec_enable;
  mc_driver_table.disable_joy = rec_disable;
  mc_driver_table.queue_joystick = rec_queue;
  mc_driver_table.enable_pos_report = rec_report_on;
  mc_driver_table.disable_pos_report = rec_report_off;
}

// With no driver bound, a call through the table must still land in a function. The defaults
// return 280, apart from the three slots whose neutral answers are 0, 0 and 8.
TEST(MotionTable, DefaultsAnswerNotAvailableExceptThree) {
  TableReset reset;
  mcInfo mc = make_record();
  // Eight entries each, because the calls below pass axis 8, which asks for all axes at once.
  int16_t s[8];
  int32_t c[8];
  uint8_t flag = 0;
  const uint16_t axes[1] = {0};
  // The calls run while this array is being built, so each row already holds the returned number.
  struct Case {
    const char* slot;
    int result;
  } cases[] = {
      {"set_mode", mc_driver_table.set_mode(&mc, 0, 1)},
      {"enable_joy", mc_driver_table.enable_joy(&mc, 8)},
      {"move", mc_driver_table.move(&mc, 0, 1.0f)},
      {"unused_12", mc_driver_table.unused_12(&mc)},
      {"get_status", mc_driver_table.get_status(&mc, 8, s)},
      {"get_ipos", mc_driver_table.get_ipos(&mc, 8, c)},
      {"home_multiple_axes", mc_driver_table.home_multiple_axes(&mc, axes, 1, 0)},
      {"set_align_view_indicator", mc_driver_table.set_align_view_indicator(&mc, 1)},
      {"get_external_closed_loop_amp_fault", mc_driver_table.get_external_closed_loop_amp_fault(&mc, 0, &flag)},
      {"poll_events", mc_driver_table.poll_events(&mc)},
      {"controller_kind", mc_driver_table.controller_kind(&mc)},
      {"max_axes", mc_driver_table.max_axes(&mc)},
      {"close_comm", mc_comm_table.close_comm(nullptr, &mc)},
      {"open_comm", mc_comm_table.open_comm(nullptr, "x", 1, 0)},
  };
  // Matched to the rows above by position: the tenth and eleventh (poll_events, controller_kind)
  // give 0 and the twelfth (max_axes) gives 8. A new row needs its number at the same place here.
  const int expected[] = {280, 280, 280, 280, 280, 280, 280, 280, 280, 0, 0, 8, 280, 280};
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].result, expected[i]) << cases[i].slot;
}

// Kind 3 needs the whole name TessarayX in any letter case, so TessarayX2 falls through. Kind 2
// needs only the prefix pmac, again in any case, which PMA is too short for. Other names, COM1
// among them, get kind 1.
TEST(MotionTable, BindingByDeviceName) {
  TableReset reset;
  struct Case {
    const char* name;
    int kind;
  } cases[] = {{"TessarayX", 3}, {"tessarayX", 3}, {"TESSARAYX", 3}, {"TessarayX2", 1},
               {"pmac0", 2},     {"PmacNT", 2},    {"PMA", 1},       {"COM1", 1}};
  for (const Case& c : cases) {
    mcInfo mc = make_record();
    EXPECT_EQ(mc_bind_driver(nullptr, &mc, c.name), 0);
    EXPECT_EQ(mc.kind, c.kind) << c.name;
    // The bound table and the record must agree on the kind, since callers may ask either.
    EXPECT_EQ(mc_driver_table.controller_kind(&mc), c.kind) << c.name;
    // Resetting with a record also clears the kind kept in it, not just the global table.
    mc_reset_driver_table(nullptr, &mc);
    EXPECT_EQ(mc.kind, 0);
  }
}

// The kind fake_kind reports. It lets a test choose a controller kind and revision without binding
// a real driver; set it before the call under test.
int g_kind = 0;
int fake_kind(mcInfo*) { return g_kind; }

// Where the kind and revision report a state, 0 passes, 2 gives 273, 1 gives 277 and any other
// value gives 275. Elsewhere the state is ignored, as for Nova 2.2 with state 2.
TEST(MotionTable, StateCheckAndFeaturesByKindAndRevision) {
  TableReset reset;
  mc_driver_table.controller_kind = fake_kind;
  // One row serves two questions: check is the answer for state, while has is the answer for
  // feature and serial, both at the same kind and revision.
  struct Case {
    int kind, major, minor, state;
    int check;
    int feature, serial;
    bool has;
  } cases[] = {
      {1, 2, 2, 2, 0, 5, 0, false},        // Nova 2.2 does not report its state
      {1, 2, 3, 2, 273, 5, 0, true},       // 2.3 does: kill switch
      {1, 2, 3, 1, 277, 3, 0, true},       // needs reset; per-axis reports from 2.1
      {1, 2, 3, 9, 275, 4, 0, false},      // other state; feature 4 never on Nova
      {2, 0, 6, 0, 0, 4, 0, true},         // PMAC 0.6 has feature 4
      {2, 0, 5, 0, 0, 4, 0, false},
      {2, 1, 8, 2, 273, 2, 65500, true},   // feature 2 by serial group 65
      {2, 1, 8, 0, 0, 2, 64999, false},
      {1, 0, 0, 0, 0, 2, 689999, true},    // group 68, no revision test
      {3, 0, 0, 2, 273, 4, 0, true},       // TSX has every feature
      {0, 9, 9, 2, 0, 0, 0, false},        // nothing bound
  };
  for (const Case& c : cases) {
    mcInfo mc = make_record();
    g_kind = c.kind, mc.rev_major = uint16_t(c.major), mc.rev_minor = uint16_t(c.minor), mc.state = c.state;
    EXPECT_EQ(mc_check_state(&mc), c.check) << c.kind << " " << c.major << "." << c.minor;
    EXPECT_EQ(mc_has_feature(c.feature, &mc, uint32_t(c.serial)), c.has) << c.kind << " feature " << c.feature;
  }
  // Without a record there is no kind to ask for, so the check answers with an error instead of
  // reading through the pointer.
  EXPECT_EQ(mc_check_state(nullptr), ERR_MC_NOT_AVAIL);
}

// Active axes alone are searched, so a label on an inactive axis counts as absent: Y is not found
// once axis 1 is off, although its label is still there.
TEST(MotionTable, AxisIndexIsCaseSensitiveOverActiveAxes) {
  mcInfo mc = make_record();
  mc.axis[1].active = 0;
  EXPECT_EQ(mc_axis_index(&mc, 'Z'), 2);
  EXPECT_EQ(mc_axis_index(&mc, 'z'), MC_AXIS_NOT_FOUND);
  EXPECT_EQ(mc_axis_index(&mc, 'Y'), MC_AXIS_NOT_FOUND);
}

// Probes each feature just at, just above and just below its least revision. Feature 2 has no row
// because it depends on the serial number, which is passed as 0 here.
TEST(MotionTable, FeatureRevisionsAtTheirEdges) {
  TableReset reset;
  mc_driver_table.controller_kind = fake_kind;
  // The least firmware revision of each feature on Nova and PMAC, as the firmware notes give them;
  // -1: never.
  struct Least {
    int feature;
    // A feature is present from this pair on, compared by major number first. The two kinds have
    // separate limits: feature 5 starts at 2.3 on Nova and at 1.8 on PMAC.
    int nova_major, nova_minor, pmac_major, pmac_minor;
  } const rows[] = {{0, 0, 4, 0, 5}, {1, 0, 4, 0, 5}, {3, 2, 1, 0, 5}, {4, -1, -1, 0, 6}, {5, 2, 3, 1, 8},
                    {6, 2, 3, 1, 8}, {7, -1, -1, -1, -1}};
  for (const Least& r : rows)
    for (int kind : {1, 2}) {
      // Picks the pair of columns for the kind being probed: 1 is Nova, 2 is PMAC.
      const int major = kind == 1 ? r.nova_major : r.pmac_major, minor = kind == 1 ? r.nova_minor : r.pmac_minor;
      // For a limit of 1.8 the probes are 1.8, 1.9 and 2.0, which have the feature, and 1.7 and
      // 0.99, which do not. The pairs 2.0 and 0.99 catch a comparison that looks at the minor
      // number without regard to the major one.
      struct Rev {
        int major, minor;
        bool has;
      } revs[] = {{major, minor, true}, {major, minor + 1, true}, {major + 1, 0, true},
                  {major, minor - 1, false}, {major - 1, 99, false}};
      if (major < 0) {
        // A feature that never exists has no edge, so the probes move to high revisions instead:
        // -1 becomes 9, and its neighbours 8 and 10, each with minor 99, and all must answer
        // false.
        for (Rev& v : revs) v = {v.major + 10, 99, false};
      }
      for (const Rev& v : revs) {
        // Drops probes below zero, which the unsigned revision fields can't hold: a limit of 0.4
        // has no major number before it.
        if (v.major < 0 || v.minor < 0) continue;
        mcInfo mc = make_record();
        g_kind = kind, mc.rev_major = uint16_t(v.major), mc.rev_minor = uint16_t(v.minor);
        EXPECT_EQ(mc_has_feature(r.feature, &mc, 0), v.has)
            << "kind " << kind << " feature " << r.feature << " at " << v.major << '.' << v.minor;
      }
    }
  // The state is checked from the state-reporting revision on, and only then.
  struct State {
    // State reports start at 2.3 on Nova and 1.8 on PMAC, while TSX is checked even at 0.0. A
    // negative state counts as another nonzero state and gives 275.
    int kind, major, minor, state, want;
  } const states[] = {{1, 2, 2, 1, 0}, {1, 2, 3, 1, 277}, {1, 2, 3, 0, 0}, {1, 2, 3, 3, 275}, {1, 2, 3, -1, 275},
                      {2, 1, 7, 2, 0}, {2, 1, 8, 2, 273}, {2, 1, 8, 1, 277},  {3, 0, 0, 1, 277}};
  for (const State& s : states) {
    mcInfo mc = make_record();
    g_kind = s.kind, mc.rev_major = uint16_t(s.major), mc.rev_minor = uint16_t(s.minor), mc.state = s.state;
    EXPECT_EQ(mc_check_state(&mc), s.want) << s.kind << ' ' << s.major << '.' << s.minor << " state " << s.state;
  }
  // The first active axis of a letter, in index order.
  mcInfo mc = make_record();
  // Two axes now carry the letter Z. The lower index wins while it is active, and the search moves
  // on to axis 6 once axis 2 is switched off.
  mc.axis[6].label = 'Z', mc.axis[6].active = 1;
  EXPECT_EQ(mc_axis_index(&mc, 'Z'), 2);
  mc.axis[2].active = 0;
  EXPECT_EQ(mc_axis_index(&mc, 'Z'), 6);
}

// A group covers a five-digit range and, for some groups, a six-digit one. Group 50 takes 52999
// and 501000 but neither 53000 nor 500999. mc_sn_group_any leaves out group 65, as 65000 shows.
TEST(MotionCompensation, SerialGroupsAtTheirEdges) {
  struct Case {
    bool (*group)(uint32_t);
    uint32_t serial;
    bool in;
  } cases[] = {{mc_sn_group_50, 52999, true},  {mc_sn_group_50, 501000, true}, {mc_sn_group_50, 53000, false},
               {mc_sn_group_50, 500999, false}, {mc_sn_group_68, 689999, true}, {mc_sn_group_68, 690000, false},
               {mc_sn_group_any, 71500, true}, {mc_sn_group_any, 599999, true}, {mc_sn_group_any, 65000, false},
               {mc_sn_group_65, 659999, true}, {mc_sn_group_73, 740000, false}};
  for (const Case& c : cases) EXPECT_EQ(c.group(c.serial), c.in) << c.serial;
}

TEST(MotionCompensation, EverySerialRangeAtBothEnds) {
  struct Group {
    bool (*in)(uint32_t);
    // Both ends belong to the range.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    bool any;  // one of the four groups that make up mc_sn_group_any
  } const groups[] = {
      {mc_sn_group_50, {{50000, 52999}, {501000, 529999}}, true},
      {mc_sn_group_59, {{59000, 59999}, {591000, 599999}}, true},
      {mc_sn_group_73, {{73000, 73999}, {731000, 739999}}, true},
      {mc_sn_group_71, {{71000, 71999}}, true},
      {mc_sn_group_65, {{65000, 65999}, {651000, 659999}}, false},
      {mc_sn_group_68, {{680000, 689999}}, false},
  };
  for (const Group& g : groups)
    for (const auto& [lo, hi] : g.ranges) {
      // The two ends and the numbers just outside them, so an edge that is off by one in either
      // direction fails.
      const std::pair<uint32_t, bool> probes[] = {{lo - 1, false}, {lo, true}, {hi, true}, {hi + 1, false}};
      for (const auto& [sn, in] : probes) {
        EXPECT_EQ(g.in(sn), in) << sn;
        // Holds for the outside probes too because no range here touches a neighbour: 72000, just
        // past group 71, still lies below 73000, where group 73 begins. Adjacent ranges would need
        // another expectation.
        EXPECT_EQ(mc_sn_group_any(sn), g.any && in) << sn;
      }
    }
}

// A plain bracket search, the reference for the lookup's guess-and-walk.
double reference_interp(const std::vector<flt_pnt2>& t, double x) {
  // Both ends of a segment count as inside, so an inner node is found as the right end of the
  // earlier segment. Nodes return their own y without arithmetic. Between them the line is
  // followed: for (0,0) and (2,4), x = 0.5 gives 0.5 * 4 / 2 + 0 = 1.
  for (size_t i = 0; i + 1 < t.size(); ++i)
    if (x >= t[i].x && x <= t[i + 1].x) {
      if (x == t[i].x) return t[i].y;
      if (x == t[i + 1].x) return t[i + 1].y;
      return (x - t[i].x) * (double(t[i + 1].y) - t[i].y) / (double(t[i + 1].x) - t[i].x) + t[i].y;
    }
  // An x outside the table gives NAN, which fails an EXPECT_NEAR instead of passing as a value.
  return NAN;
}

TEST(MotionCompensation, LookupMatchesABracketSearchOnUnequalTables) {
  // The fixed seed repeats the same tables and probes on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  // The smallest step is above zero, so x rises strictly; two equal x values would make a segment
  // of no width and a division by zero.
  std::uniform_real_distribution<float> step(0.01f, 3.0f), value(-5, 5);
  for (int trial = 0; trial < 20; ++trial) {
    // 3 to 11 points, since trial % 9 runs from 0 to 8.
    std::vector<flt_pnt2> pts(3 + trial % 9);
    float x = -2;
    // x accumulates across the loop, giving uneven spacing. That is what matters here, as a first
    // guess from even spacing is then often in the wrong segment.
    for (flt_pnt2& p : pts) p = {x += step(rng), value(rng)};
    // The table borrows the vector's storage, so pts must neither grow nor go away while t is in
    // use, and nothing here frees it.
    flt_pnt2_ary t{int32_t(pts.size()), int32_t(pts.size()), pts.data()};
    std::uniform_real_distribution<double> at(pts.front().x, pts.back().x);
    // The places where a walk can stop a segment early or late: both ends, an inner node and the
    // middle of the first segment. Random points follow.
    std::vector<double> probes = {pts.front().x, pts.back().x, pts[1].x, (double(pts[0].x) + pts[1].x) / 2};
    for (int k = 0; k < 30; ++k) probes.push_back(at(rng));
    for (double p : probes) {
      double y = 0;
      ASSERT_EQ(mc_lut_lookup(&t, p, &y), 0);
      // The tolerance is far finer than float precision at these values, so the lookup has to
      // interpolate in double.
      EXPECT_NEAR(y, reference_interp(pts, p), 1e-9) << "x=" << p;
    }
    double y = 0;
    // Nothing is extrapolated: a point 0.001 beyond either end is refused.
    EXPECT_EQ(mc_lut_lookup(&t, pts.front().x - 0.001, &y), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(mc_lut_lookup(&t, pts.back().x + 0.001, &y), ERR_PARAM_OUT_OF_RANGE);
  }
  double y = 0;
  // An empty table and a null one get the parameter error, not the out-of-range one, so callers
  // can tell a bad table from a bad position.
  flt_pnt2_ary empty{};
  EXPECT_EQ(mc_lut_lookup(&empty, 0, &y), ERR_INVALID_PARAM);
  EXPECT_EQ(mc_lut_lookup(nullptr, 0, &y), ERR_INVALID_PARAM);
}

// A file holds two tables of x y pairs with one marker pair between them. Each table needs two
// pairs, so with the marker a valid file has at least five; the rows break these rules one at a
// time.
TEST(MotionCompensation, LookupTableFiles) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* text;
    int result;
    // The end of the logged message, after the file name; empty when the load succeeds and logs
    // nothing.
    const char* line;
    // Expected lengths of the first and second table, with the marker pair counted in neither.
    int n1, n2;
  } cases[] = {
      {"two tables", "0 0\n10 1\n999999 0\n0 0\n10 2\n", 0, "", 2, 2},
      {"marker in y", "# header\n0 0\n5 1\n10 2\n5 999999\n0 0\n10 4\n", 0, "", 3, 2},
      {"four pairs", "0 0\n10 1\n999999 0\n0 0\n", ERR_INVALID_MC_LUT_FILE, "does not contain enough data\n", 0, 0},
      {"one before marker", "0 0\n999999 0\n0 0\n5 1\n10 2\n", ERR_INVALID_MC_LUT_FILE, "does not contain enough data for table 1\n", 0, 0},
      {"one after marker", "0 0\n5 1\n10 2\n999999 0\n0 0\n", ERR_INVALID_MC_LUT_FILE, "does not contain enough data for table 2\n", 0, 0},
      {"two markers", "0 0\n5 1\n999999 0\n0 0\n999999 1\n10 2\n", ERR_INVALID_MC_LUT_FILE,
       "contains multiple marker values (999999)\n", 0, 0},
      {"no marker", "0 0\n5 1\n10 2\n0 0\n10 2\n", ERR_INVALID_MC_LUT_FILE, "missing marker value (999999) to separate the two tables\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "lut.txt";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the load. Each case overwrites the same file.
    std::ofstream(path) << c.text;
    mcInfo mc = make_record();
    CapturePrintf cap;
    EXPECT_EQ(mc_load_axis_lut_file(&mc, 0, path.c_str()), c.result);
    EXPECT_EQ(cap.text(), c.result ? "LUT file " + path + " " + c.line : std::string());
    // Both directions at once: tables after success, none after failure. It is an ASSERT because
    // the next lines read through the pointers.
    ASSERT_EQ(mc.axis[0].comp_table != nullptr, c.result == 0);
    if (c.result == 0) {
      EXPECT_EQ(mc.axis[0].comp_table->count, c.n1);
      EXPECT_EQ(mc.axis[0].inv_comp_table->count, c.n2);
      // Shows that the second table came from the pairs after the marker: the last y is 2 in the
      // first row, with its two-pair first table, and 4 in the other good one.
      EXPECT_EQ(mc.axis[0].inv_comp_table->items[c.n2 - 1].y, c.n1 == 2 ? 2 : 4);
    }
    // Also runs after a failed load, so freeing an axis that has no tables must succeed.
    EXPECT_EQ(mc_free_axis_luts(&mc, 0), 0);
  }
  mcInfo mc = make_record();
  const std::string path = dir / "lut.txt";
  std::ofstream(path) << cases[0].text;
  ASSERT_EQ(mc_load_axis_lut_file(&mc, 1, path.c_str()), 0);
  // Homing is withdrawn after a good load: the refusal comes from a check made before the old
  // tables are touched, unlike a bad file, which costs the axis its tables.
  mc.axis[1].homed = 0;
  EXPECT_EQ(mc_load_axis_lut_file(&mc, 1, path.c_str()), ERR_MC_NO_HOME);
  EXPECT_NE(mc.axis[1].comp_table, nullptr);  // the present tables stay
  mc.axis[2].active = 0;
  EXPECT_EQ(mc_load_axis_lut_file(&mc, 2, path.c_str()), ERR_MC_AXIS_INACTIVE);
  EXPECT_EQ(mc_load_axis_lut_file(&mc, 8, path.c_str()), ERR_MC_INVALID_AXIS);
  EXPECT_EQ(mc_load_axis_lut_file(nullptr, 0, path.c_str()), ERR_MC_NOT_AVAIL);
  // Freeing asks for no homing, as axis 1 is still marked not homed here.
  EXPECT_EQ(mc_free_axis_luts(&mc, 1), 0);
}

// The checks in their order at each edge: the last axis is 7; an inactive axis is refused before
// its file name is looked at, a missing name before the homing; a load that fails drops the
// tables the axis had; only 999999 itself is the marker.
TEST(MotionCompensation, LookupTableChecksInOrderAndAFailedLoadLeavesNoTables) {
  // The good file is loaded before each bad one further down, so that null pointers afterwards
  // prove the old tables were dropped.
  TempDir dir;
  const std::string good = dir / "good.txt", near_marker = dir / "near.txt", two = dir / "two.txt";
  std::ofstream(good) << "0 0\n10 1\n999999 0\n0 0\n10 2\n";
  std::ofstream(near_marker) << "0 0\n10 1\n999998 0\n0 0\n10 2\n";
  std::ofstream(two) << "0 0\n5 1\n999999 0\n0 0\n999999 1\n10 2\n";
  mcInfo mc = make_record();
  // make_record leaves axis 7 inactive and not homed, and both would refuse the load before the
  // index edge is tested.
  mc.axis[7].active = 1;
  mc.axis[7].homed = 1;
  EXPECT_EQ(mc_load_axis_lut_file(&mc, 7, good.c_str()), 0);
  EXPECT_NE(mc.axis[7].inv_comp_table, nullptr);
  // Freeing must also null both pointers, or a later conversion would read freed tables.
  EXPECT_EQ(mc_free_axis_luts(&mc, 7), 0);
  EXPECT_EQ(mc.axis[7].comp_table, nullptr);
  EXPECT_EQ(mc.axis[7].inv_comp_table, nullptr);
  EXPECT_EQ(mc_free_axis_luts(&mc, 8), ERR_MC_INVALID_AXIS);
  EXPECT_EQ(mc_free_axis_luts(nullptr, 0), ERR_MC_NOT_AVAIL);
  EXPECT_EQ(mc_load_axis_lut_file(&mc, 0, ""), ERR_INVALID_PARAM);
  EXPECT_EQ(mc_load_axis_lut_file(&mc, 0, nullptr), ERR_INVALID_PARAM);
  // Two faults at once reveal the order. Not homed with an empty name still reports the name; with
  // the axis inactive as well, the inactivity is reported first.
  mc.axis[0].homed = 0;
  EXPECT_EQ(mc_load_axis_lut_file(&mc, 0, ""), ERR_INVALID_PARAM);
  mc.axis[0].active = 0;
  EXPECT_EQ(mc_load_axis_lut_file(&mc, 0, ""), ERR_MC_AXIS_INACTIVE);
  // Both faults are undone so that the loads below get as far as the file's content.
  mc.axis[0].active = 1;
  mc.axis[0].homed = 1;
  for (const std::string& bad : {two, near_marker}) {
    SCOPED_TRACE(bad);
    ASSERT_EQ(mc_load_axis_lut_file(&mc, 0, good.c_str()), 0);
    // Created after the good load, so the captured text is that of the bad file alone.
    CapturePrintf cap;
    EXPECT_EQ(mc_load_axis_lut_file(&mc, 0, bad.c_str()), ERR_INVALID_MC_LUT_FILE);
    EXPECT_EQ(mc.axis[0].comp_table, nullptr);
    EXPECT_EQ(mc.axis[0].inv_comp_table, nullptr);
    EXPECT_EQ(cap.text(), bad == two ? "LUT file " + bad + " contains multiple marker values (999999)\n"
                                     : "LUT file " + bad + " missing marker value (999999) to separate the two tables\n");
  }
}

TEST(MotionPositions, UnitsToCountsRoundsHalfAwayFromZero) {
  mcInfo mc = make_record(1000);
  mc.axis[3].pitch = 3600;  // R: 3600 counts per turn, 10 per degree
  struct Case {
    int axis;
    float units;
    int32_t counts;
  } cases[] = {{0, 0.0005f, 1}, {0, -0.0005f, -1}, {0, 0.00049f, 0}, {0, -0.00049f, 0}, {0, 1.25f, 1250},
               {3, 1.0f, 10},   {3, -0.05f, -1},   {8, 1.0f, 0}};
  for (const Case& c : cases) EXPECT_EQ(mc_units_to_counts(&mc, c.axis, c.units), c.counts) << c.axis << " " << c.units;
  // An inactive axis gives 0, as does index 8 above. A caller can't tell that from a true zero and
  // must check the axis itself.
  mc.axis[1].active = 0;
  EXPECT_EQ(mc_units_to_counts(&mc, 1, 1.0f), 0);
}

// The order is scale, inverse table, zeros, then the wrap of the turn table. For the linear axis,
// 1500 counts are 1.5, and less 0.25 and 0.5 that leaves 0.75.
TEST(MotionPositions, CountsToUnitsWithZerosRotationAndTables) {
  struct Case {
    const char* name;
    int axis;
    int32_t counts;
    bool y_axis;
    float travel_zero, user_zero;
    float units;
  } cases[] = {
      {"linear", 0, 1500, true, 0, 0, 1.5f},
      {"travel and user zero", 0, 1500, true, 0.25f, 0.5f, 0.75f},
      {"T 190 with Y", 5, 190, true, 0, 0, -170.0f},
      {"T -180 with Y", 5, -180, true, 0, 0, 180.0f},
      {"T 540 with Y", 5, 540, true, 0, 0, 180.0f},
      {"T 540 without Y", 5, 540, false, 0, 0, 180.0f},
      {"T -190 without Y", 5, -190, false, 0, 0, -190.0f},
      {"T with a user zero", 5, 200, true, 0, 30, 170.0f},
  };
  for (const Case& c : cases) {
    mcInfo mc = make_record(1000);
    mc.axis[5].pitch = 360;  // T: one count per degree
    // Whether a Y axis exists decides how T wraps: with one, 190 reads as -170, without one -190
    // stays as it is.
    if (!c.y_axis) mc.y_axis = MC_AXIS_NOT_FOUND;
    mc.axis[c.axis].travel_zero = c.travel_zero, mc.axis[c.axis].user_zero = c.user_zero;
    // The last row fixes the wrap after the zeros: 200 less 30 is 170. Wrapping first would give
    // -160, then -190.
    EXPECT_NEAR(mc_counts_to_units(&mc, c.axis, c.counts), c.units, 1e-4) << c.name;
  }
  // The inverse table maps the read-back units before the zeros come off.
  mcInfo mc = make_record(1000);
  // The table lives on the stack and is only lent to the record; it must not be freed through it.
  flt_pnt2 pts[] = {{0, 0}, {2, 4}};
  flt_pnt2_ary inv{2, 2, pts};
  mc.axis[0].inv_comp_table = &inv;
  mc.axis[0].travel_zero = 1;
  EXPECT_NEAR(mc_counts_to_units(&mc, 0, 500), 0.0f, 1e-6);   // 0.5 -> 1.0, minus zero 1
  EXPECT_EQ(mc_counts_to_units(&mc, 0, 3000), kMcNoValue);     // outside the table
  mc.axis[0].inv_comp_table = nullptr;
  // A pitch of 0 gives no scale, and the answer is the no-value mark instead of a division by
  // zero.
  mc.axis[0].pitch = 0;
  EXPECT_EQ(mc_counts_to_units(&mc, 0, 10), kMcNoValue);
}

// Limits carry a small tolerance: with a maximum of 1, 1.0000005 passes and 1.000002 does not.
// Equal ends or home type 5 switch the test off, so 50 passes, and a missing coordinate passes
// because there is nothing to move.
TEST(MotionPositions, TravelRangeTest) {
  mcInfo mc = make_record();
  mcAxis& a = mc.axis[0];
  a.travel_min = -1, a.travel_max = 1;
  struct Case {
    float coord;
    int16_t home_type;
    bool equal_ends, in;
  } cases[] = {{1.0000005f, 1, false, true}, {1.000002f, 1, false, false}, {-1.000002f, 1, false, false},
               {1.0000001f, 1, false, true}, {50, 1, true, true},           {50, 5, false, true},
               {kMcNoValue, 1, false, true}};
  for (const Case& c : cases) {
    a.home_type = c.home_type;
    // travel_min is -1, so a maximum of -1 makes the two ends equal. Set anew for each row, it
    // does not carry over.
    a.travel_max = c.equal_ends ? -1 : 1;
    EXPECT_EQ(mc_coord_in_range(&mc, 0, c.coord), c.in) << c.coord;
  }
}

// The error number matters only for status 5, where it picks the reason; an unlisted error such as
// 3 gets the text "no error ?". 255 has a text of its own, apart from other unknown numbers.
TEST(MotionPositions, StatusTexts) {
  struct Case {
    int status, error;
    const char* text;
  } cases[] = {{1, 0, "Axis is moving"}, {5, 12, "Invalid axis move: axis busy"},
               {5, 23, "Invalid axis move: move too large"}, {5, 3, "Invalid axis move: no error ?"},
               {7, 0, "Kill switch"}, {255, 0, "unknown status value"}, {0, 0, "bad status value"}};
  for (const Case& c : cases) EXPECT_STREQ(mc_status_text(c.status, c.error), c.text);
}

// Counts the reads that reach the driver, which is how the tests tell a kept position from a fresh
// one. Set it to 0 before the calls to be counted.
int g_reads = 0;
// A query for all axes fills eight entries with 1000, 2000 and so on up to 8000, while one for a
// single axis writes one entry, 1000, whichever axis it is.
int fake_ipos(mcInfo*, int axis, int32_t* counts) {
  ++g_reads;
  for (int i = 0; i < (axis == kMcAllAxes ? kMcAxes : 1); ++i) counts[i] = 1000 * (i + 1);
  return 0;
}
int16_t g_status[8], g_error[8];
// Ignores the axis and copies all eight entries, so the caller must pass an array of eight.
// fake_error works the same way.
int fake_status(mcInfo*, int, int16_t* s) {
  std::memcpy(s, g_status, sizeof g_status);
  return 0;
}
int fake_error(mcInfo*, int, int16_t* e) {
  std::memcpy(e, g_error, sizeof g_error);
  return 0;
}

// Kept counts are converted without a read; unknown ones are read, and kept unless the joystick
// drives the axis; the refusals in their order, and the named getters' own lines.
TEST(MotionPositions, GetPosReadsKeptCountsAndRefusesInOrder) {
  TableReset reset;
  mc_driver_table.get_ipos = fake_ipos;
  g_reads = 0;
  mcInfo mc = make_record(1000);
  float p = 0;
  // Known counts are enough: 2500 / 1000 = 2.5 with no read.
  mc.axis[0].pos_counts = 2500;
  EXPECT_EQ(mc_get_pos(&mc, 0, &p), 0);
  EXPECT_FLOAT_EQ(p, 2.5f);
  EXPECT_EQ(g_reads, 0);
  // Axis 1 is still unknown, so this costs one read. The 1000 counts are kept, and a second query
  // would not read again.
  EXPECT_EQ(mc_get_pos(&mc, 1, &p), 0);
  EXPECT_FLOAT_EQ(p, 1.0f);
  EXPECT_EQ(g_reads, 1);
  EXPECT_EQ(mc.axis[1].pos_counts, 1000);
  mc.axis[2].joy_on = 1;
  // While the joystick drives an axis its position can change at any moment, so both calls read,
  // taking the count from 1 to 3, and the counts stay unknown.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(mc_get_pos(&mc, 2, &p), 0);
  EXPECT_EQ(g_reads, 3);
  EXPECT_EQ(mc.axis[2].pos_counts, kMcUnknownCounts);
  // Index 9 is used because 8 asks for all axes. The second row is both inactive and not homed and
  // must report the inactivity.
  struct Refusal {
    int axis;
    int16_t active;
    uint8_t homed;
    int err;
  } const refusals[] = {{9, 1, 1, ERR_MC_INVALID_AXIS}, {3, 0, 0, ERR_MC_AXIS_INACTIVE}, {3, 1, 0, ERR_MC_NO_HOME}};
  for (const Refusal& r : refusals) {
    mc.axis[3].active = r.active, mc.axis[3].homed = r.homed;
    p = 0;
    CapturePrintf cap;
    EXPECT_EQ(mc_get_pos(&mc, r.axis, &p), r.err) << r.axis;
    EXPECT_EQ(cap.text(), std::string("mc_get_pos() failed: ") + tb_err_name(r.err) + "\n");
    // The output is set to the no-value mark for a real axis even on refusal, so a caller that
    // ignores the error does not go on with an old position.
    if (r.axis < 8) { EXPECT_EQ(p, kMcNoValue); }
  }
  mc.axis[3].active = 1, mc.axis[3].homed = 1;
  // All axes: no read while every active axis is known; an inactive unknown axis stays no value.
  for (int i = 0; i < 6; ++i) mc.axis[i].pos_counts = 500 * i;
  // The joystick flag set earlier has to go, as it would force a read and spoil the count of 0.
  mc.axis[2].joy_on = 0;
  mc.axis[6].pos_counts = kMcUnknownCounts;
  float all[8];
  g_reads = 0;
  EXPECT_EQ(mc_get_pos(&mc, kMcAllAxes, all), 0);
  EXPECT_EQ(g_reads, 0);
  EXPECT_FLOAT_EQ(all[1], 0.5f);
  EXPECT_EQ(all[6], kMcNoValue);
  EXPECT_EQ(all[7], kMcNoValue);
  // One unknown active axis is enough for a read of all axes at once: one call, and axis 4
  // receives the fifth entry, 5000.
  mc.axis[4].pos_counts = kMcUnknownCounts;
  EXPECT_EQ(mc_get_pos(&mc, kMcAllAxes, all), 0);
  EXPECT_EQ(g_reads, 1);
  EXPECT_EQ(mc.axis[4].pos_counts, 5000);
  // The named getters.
  struct Named {
    int (*get)(mcInfo*, float*);
    // Points at the index field inside mc, so the loop follows the record's own assignment instead
    // of repeating axis numbers.
    uint16_t* index;
    const char* op;
    const char* word;
  } const named[] = {{mc_get_x_pos, &mc.x_axis, "mc_get_x_pos", "X"},
                     {mc_get_y_pos, &mc.y_axis, "mc_get_y_pos", "Y"},
                     {mc_get_z_pos, &mc.z_axis, "mc_get_z_pos", "Z"},
                     {mc_get_pitch_pos, &mc.p_axis, "mc_get_pitch_pos", "Pitch"},
                     {mc_get_roll_pos, &mc.r_axis, "mc_get_roll_pos", "Roll"}};
  for (const Named& n : named) {
    mcAxis& a = mc.axis[*n.index];
    const std::string op = n.op;
    struct Step {
      int16_t active;
      uint8_t homed;
      int err;
      // The getter's own line, which comes before the common failure line.
      std::string line;
    } const steps[] = {{0, 1, ERR_MC_AXIS_INACTIVE, op + ": " + n.word + " axis is inactive\n"},
                       {1, 0, ERR_MC_NO_HOME, op + ": " + n.word + " axis does not have a home position\n"}};
    for (const Step& s : steps) {
      // Both fields are written at each step, so the second step is active again and fails on the
      // homing alone.
      a.active = s.active, a.homed = s.homed;
      CapturePrintf cap;
      EXPECT_EQ(n.get(&mc, &p), s.err) << op;
      EXPECT_EQ(cap.text(), s.line + op + "() failed: " + tb_err_name(s.err) + "\n");
      EXPECT_EQ(p, kMcNoValue);
    }
    a.active = 1, a.homed = 1;
    EXPECT_EQ(n.get(&mc, &p), 0) << op;
  }
  const uint16_t x = mc.x_axis;
  // A missing axis has its own message, and its index must be refused before it is used to reach
  // into the axis array.
  mc.x_axis = MC_AXIS_NOT_FOUND;
  {
    CapturePrintf cap;
    EXPECT_EQ(mc_get_x_pos(&mc, &p), ERR_MC_INVALID_AXIS);
    EXPECT_EQ(cap.text(), std::string("mc_get_x_pos: X axis does not exist\nmc_get_x_pos() failed: ") +
                              tb_err_name(ERR_MC_INVALID_AXIS) + "\n");
  }
  mc.x_axis = x;
}

TEST(MotionPositions, ShowStatusLinesAndTheTurnTableHalfTurn) {
  TableReset reset;
  mc_driver_table.get_status = fake_status;
  mc_driver_table.get_error = fake_error;
  mcInfo mc = make_record();
  // The last two entries belong to inactive axes, so the output has six lines. An error number is
  // printed only when it is not 0, as for Z and T.
  const int16_t st[8] = {1, 7, 8, -1, 6, 2, 3, 3}, er[8] = {0, 0, 17, 0, 0, 12, 0, 0};
  std::memcpy(g_status, st, sizeof st);
  std::memcpy(g_error, er, sizeof er);
  TempDir dir;
  const std::string path = dir / "status.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(mc_show_status(&mc, f), 0);
  // Closing flushes the lines to disk; the file is opened for reading just after.
  std::fclose(f);
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "Axis X   1 Moving          \n"
            "Axis Y   7 Kill Switch     \n"
            "Axis Z   8 Unknown         err=17\n"
            "Axis R  -1 Unknown         \n"
            "Axis P   6 Joystick Cntrl  \n"
            "Axis T   2 Not Moving      err=12\n");
  // The turn table lies in (-180, 180] with a Y axis: 180 stays, just above it wraps.
  mc.axis[5].pitch = 3600;  // ten counts per degree
  // At ten counts per degree, 1801 is 180.1 and wraps to -179.9, while -1800 is -180 and becomes
  // 180. -3601 is -360.1, a full turn and 0.1 more, so it reads -0.1.
  struct Turn {
    int32_t counts;
    float deg;
  } const turns[] = {{1800, 180}, {1801, -179.9f}, {-1799, -179.9f}, {-1800, 180}, {3600, 0}, {-3601, -0.1f}};
  for (const Turn& t : turns) EXPECT_NEAR(mc_counts_to_units(&mc, 5, t.counts), t.deg, 1e-4) << t.counts;
  const char* texts[] = {"Axis is not moving", "Axis not moving error", "Axis unavailable",
                         "Invalid axis move: no home", "Invalid axis move: joystick enabled",
                         "Axis under joystick control", "bad status value", "bad status value"};
  // Status and error pairs, matched by position to the texts above. 17 and 22 are two more reasons
  // for the refused move of status 5.
  const int codes[][2] = {{2, 0}, {3, 0}, {4, 0}, {5, 17}, {5, 22}, {6, 0}, {8, 0}, {254, 0}};
  for (size_t i = 0; i < std::size(texts); ++i) EXPECT_STREQ(mc_status_text(codes[i][0], codes[i][1]), texts[i]);
}

TEST(MotionZeros, UserZerosOfOneAxisAndTheTiltPair) {
  mcInfo mc = make_record();
  // Type 0 means the axis has no home at all, which is a different refusal from a home that exists
  // but has not been found yet.
  mc.axis[2].home_type = 0;
  EXPECT_EQ(mc_set_focus_zero_to(&mc, 0.1f), ERR_MC_NO_HOME);
  mc.axis[2].home_type = 1, mc.axis[2].homed = 0;
  EXPECT_EQ(mc_set_focus_zero_to(&mc, 0.1f), ERR_MC_AXIS_NOT_HOMED);
  EXPECT_FALSE(mc_focus_zero_is_set(&mc));
  mc.axis[2].homed = 1;
  EXPECT_EQ(mc_set_focus_zero_to(&mc, 0.1f), 0);
  EXPECT_TRUE(mc_focus_zero_is_set(&mc));
  EXPECT_FLOAT_EQ(mc_get_focus_zero(&mc), 0.1f);
  EXPECT_EQ(mc_unset_focus_zero(&mc), 0);
  EXPECT_FALSE(mc_focus_zero_is_set(&mc));
  // Pitch comes first and roll second, while their axes are 4 and 3; swapped arguments would show
  // in the next two lines.
  EXPECT_EQ(mc_set_tilt_zero_to(&mc, 0.5f, -0.25f), 0);
  EXPECT_FLOAT_EQ(mc_get_pitch_zero(&mc), 0.5f);
  EXPECT_FLOAT_EQ(mc_get_roll_zero(&mc), -0.25f);
  EXPECT_EQ(mc_get_axis_zero(&mc, 8), 0.0f);
  // The getters treat an inactive axis as having no zero, although the one set above is still
  // stored in the record.
  mc.axis[4].active = 0;
  EXPECT_EQ(mc_get_axis_zero(&mc, 4), 0.0f);
  EXPECT_FALSE(mc_axis_zero_is_set(&mc, 4));
  CapturePrintf cap;
  EXPECT_EQ(mc_set_tilt_zero_to(&mc, 0, 0), ERR_MC_AXIS_INACTIVE);
  EXPECT_NE(cap.text().find("mc_set_tilt_zero_to: The Roll and/or Pitch axis does is not active"), std::string::npos);
}

// Each refusal of the user-zero operations, in the order they are checked, leaves the zeros as they were.
TEST(MotionZeros, RefusalsInOrderLeaveTheZerosAlone) {
  // The last axis index, 7, takes a zero; 8 is no axis.
  mcInfo mc = make_record();
  // All three are needed, since make_record leaves axis 7 inactive, without a home and not homed.
  mc.axis[7].active = 1, mc.axis[7].home_type = 1, mc.axis[7].homed = 1;
  EXPECT_EQ(mc_set_axis_zero_to(&mc, 7, 0.75f), 0);
  EXPECT_FLOAT_EQ(mc_get_axis_zero(&mc, 7), 0.75f);
  EXPECT_TRUE(mc_axis_zero_is_set(&mc, 7));
  EXPECT_EQ(mc_unset_axis_zero(&mc, 7), 0);
  EXPECT_FALSE(mc_axis_zero_is_set(&mc, 7));
  EXPECT_EQ(mc_get_axis_zero(&mc, 7), 0.0f);
  // The index is checked at both ends: one past the last axis, and a negative number.
  for (int bad : {8, -1}) {
    EXPECT_EQ(mc_set_axis_zero_to(&mc, bad, 1), ERR_MC_INVALID_AXIS) << bad;
    EXPECT_EQ(mc_unset_axis_zero(&mc, bad), ERR_MC_INVALID_AXIS) << bad;
    EXPECT_FALSE(mc_axis_zero_is_set(&mc, bad)) << bad;
  }
  // An inactive axis is refused before its home is looked at.
  mc.axis[1].active = 0, mc.axis[1].home_type = 0;
  EXPECT_EQ(mc_set_axis_zero_to(&mc, 1, 1), ERR_MC_AXIS_INACTIVE);
  EXPECT_EQ(mc_unset_axis_zero(&mc, 1), ERR_MC_AXIS_INACTIVE);
  // A set zero survives a refused change and is kept while the axis is inactive.
  ASSERT_EQ(mc_set_axis_zero_to(&mc, 0, 0.5f), 0);
  // The faults pile up from here: not homed first, then no home as well, so the changed answer
  // shows which check comes first. The 0.5 set above must outlast both refusals.
  mc.axis[0].homed = 0;
  EXPECT_EQ(mc_set_axis_zero_to(&mc, 0, 0.9f), ERR_MC_AXIS_NOT_HOMED);
  mc.axis[0].home_type = 0;
  EXPECT_EQ(mc_set_axis_zero_to(&mc, 0, 0.9f), ERR_MC_NO_HOME) << "no home is refused before not homed";
  EXPECT_FLOAT_EQ(mc_get_axis_zero(&mc, 0), 0.5f);
  EXPECT_EQ(mc_unset_axis_zero(&mc, 0), 0) << "clearing needs no home";
  EXPECT_FALSE(mc_axis_zero_is_set(&mc, 0));

  // The tilt pair: whichever of roll (3) or pitch (4) fails a check refuses both.
  struct Case {
    int axis;  // the axis spoiled, 3 or 4
    // Names the check to be spoiled; the tests on f below turn it into a change of the record.
    const char* field;
    int err;
    const char* line;
  };
  // Listed in the order of the checks: index, activity, home, homing. Each is spoiled once for
  // roll and once for pitch, because a test of one axis alone would miss the other.
  const Case cases[] = {
      {3, "index", ERR_MC_INVALID_AXIS, "The Roll and/or Pitch axis does not exist"},
      {4, "index", ERR_MC_INVALID_AXIS, "The Roll and/or Pitch axis does not exist"},
      {3, "active", ERR_MC_AXIS_INACTIVE, "The Roll and/or Pitch axis does is not active"},
      {4, "active", ERR_MC_AXIS_INACTIVE, "The Roll and/or Pitch axis does is not active"},
      {3, "home_type", ERR_MC_NO_HOME, "The Roll and/or Pitch axis does not have a home"},
      {4, "home_type", ERR_MC_NO_HOME, "The Roll and/or Pitch axis does not have a home"},
      {3, "homed", ERR_MC_AXIS_NOT_HOMED, "The Roll and/or Pitch axis has not been homed"},
      {4, "homed", ERR_MC_AXIS_NOT_HOMED, "The Roll and/or Pitch axis has not been homed"},
  };
  for (const Case& c : cases) {
    mcInfo t = make_record();
    // Known zeros go in first. A refused call with 2 and 3 must leave both, including that of the
    // axis whose own checks would pass.
    ASSERT_EQ(mc_set_tilt_zero_to(&t, 0.5f, -0.25f), 0);
    const std::string f = c.field;
    // The conditional yields the field itself, so this assigns 8 to r_axis or p_axis.
    if (f == "index") (c.axis == 3 ? t.r_axis : t.p_axis) = 8;
    if (f == "active") t.axis[c.axis].active = 0;
    if (f == "home_type") t.axis[c.axis].home_type = 0;
    if (f == "homed") t.axis[c.axis].homed = 0;
    CapturePrintf cap;
    EXPECT_EQ(mc_set_tilt_zero_to(&t, 2, 3), c.err) << c.axis << " " << f;
    EXPECT_NE(cap.text().find(std::string("mc_set_tilt_zero_to: ") + c.line + "\n"), std::string::npos)
        << c.axis << " " << f << ": " << cap.text();
    // Read straight from the record, because the getters answer 0 for an inactive axis and would
    // hide a zero that is still there.
    EXPECT_FLOAT_EQ(t.axis[4].user_zero, 0.5f) << c.axis << " " << f;
    EXPECT_FLOAT_EQ(t.axis[3].user_zero, -0.25f) << c.axis << " " << f;
    // Clearing the pair checks only the index and the activity.
    const int unset_err = f == "index" || f == "active" ? c.err : 0;
    // Uses the same record and the same capture, so cap now holds the lines of both calls; the
    // search text therefore starts with the function name.
    EXPECT_EQ(mc_unset_tilt_zero(&t), unset_err) << c.axis << " " << f;
    if (unset_err) {
      EXPECT_NE(cap.text().find(std::string("mc_unset_tilt_zero: ") + c.line + "\n"), std::string::npos)
          << c.axis << " " << f << ": " << cap.text();
      // A refused clearing is all or nothing too: both flags must still be set.
      EXPECT_TRUE(t.axis[3].user_zero_set && t.axis[4].user_zero_set) << c.axis << " " << f;
    } else {
      EXPECT_FALSE(t.axis[3].user_zero_set || t.axis[4].user_zero_set) << c.axis << " " << f;
      EXPECT_EQ(t.axis[3].user_zero, 0.0f);
    }
  }
}

std::string g_homed;
// Records the axes in the order they were passed, followed by the flag, so the test can compare
// the whole request as one string.
int rec_home_group(mcInfo*, const uint16_t* axes, int count, uint32_t flag) {
  for (int i = 0; i < count; ++i) g_homed += std::to_string(axes[i]) + ",";
  g_homed += "flag " + std::to_string(flag);
  return 0;
}
// The answers of fake_home_state by axis; a negative entry makes the query fail.
int16_t g_home_states[8];
int g_home_queries = 0;
int fake_home_state(mcInfo*, int axis, int16_t* state) {
  ++g_home_queries;
  // On failure the state is left unwritten, so the caller must go by the returned error.
  if (g_home_states[axis] < 0) return ERR_MC_MISC;
  *state = g_home_states[axis];
  return 0;
}

// The current Z, roll and pitch positions become their zeros, with the joysticks off meanwhile and
// back after; each refusal in its order with its line; the group homings' axes and flags; the
// focus home state and the all-homed question.
TEST(MotionZeros, ZerosFromTheCurrentPositionAndTheHomings) {
  TableReset reset;
  // Taking a zero pushes and pops the joysticks, which needs the recording driver to keep
  // joystick_bits.
  install_recorder();
  mc_driver_table.get_ipos = fake_ipos;
  mcInfo mc = make_record(1000);
  mc.joystick_bits = 0x04;
  mc.axis[2].pos_counts = 1250;
  // An old zero of 0.5 is in place, so the axis reads 1.25 - 0.5 = 0.75. The new zero must still
  // be the full 1.25; storing the reading itself would give 0.75.
  mc.axis[2].user_zero = 0.5f;
  ASSERT_EQ(mc_set_focus_zero(&mc), 0);
  EXPECT_FLOAT_EQ(mc.axis[2].user_zero, 1.25f);
  EXPECT_TRUE(mc_focus_zero_is_set(&mc));
  // Starts at 1 so that the 0 expected below must come from the call.
  float z = 1;
  ASSERT_EQ(mc_get_pos(&mc, 2, &z), 0);
  EXPECT_NEAR(z, 0, 1e-6);
  // The Z joystick bit is back and the stack is empty again, so the push was matched by a pop.
  EXPECT_EQ(mc.joystick_bits, 0x04);
  EXPECT_EQ(mc.joystick_top, -1);
  // The first two refusals print nothing, and the other two name the cause.
  struct FocusRefusal {
    const char* field;
    int err;
    const char* line;
  } const focus[] = {{"index", ERR_MC_INVALID_AXIS, ""},
                     {"active", ERR_MC_AXIS_INACTIVE, ""},
                     {"home_type", ERR_MC_NO_HOME, "mc_set_focus_zero: Z axis does not have a home\n"},
                     {"homed", ERR_MC_AXIS_NOT_HOMED, "mc_set_focus_zero: Z has not found home\n"}};
  for (const FocusRefusal& r : focus) {
    mcInfo t = make_record(1000);
    t.axis[2].user_zero = 0.5f;
    const std::string f = r.field;
    if (f == "index") t.z_axis = 8;
    // This row and the next break a later check as well, so they also show which check comes
    // first.
    if (f == "active") t.axis[2].active = 0, t.axis[2].home_type = 0;
    if (f == "home_type") t.axis[2].home_type = 0, t.axis[2].homed = 0;
    if (f == "homed") t.axis[2].homed = 0;
    CapturePrintf cap;
    EXPECT_EQ(mc_set_focus_zero(&t), r.err) << f;
    EXPECT_EQ(cap.text(), r.line) << f;
    EXPECT_FLOAT_EQ(t.axis[2].user_zero, 0.5f) << f;
  }
  // The tilt pair: roll then pitch; a system with only a pitch axis zeroes only it.
  mc.axis[3].pos_counts = -250, mc.axis[4].pos_counts = 750;
  mc.axis[3].pitch = 360000, mc.axis[4].pitch = 360000;  // 1000 counts per degree
  ASSERT_EQ(mc_set_tilt_zero(&mc), 0);
  EXPECT_FLOAT_EQ(mc.axis[3].user_zero, -0.25f);
  EXPECT_FLOAT_EQ(mc.axis[4].user_zero, 0.75f);
  mcInfo pitch_only = make_record(1000);
  // A missing roll axis is allowed as long as pitch exists; just index 4 gets a zero, and axis 3
  // stays untouched although the record still has it active.
  pitch_only.r_axis = MC_AXIS_NOT_FOUND;
  pitch_only.axis[4].pitch = 360000;
  pitch_only.axis[4].pos_counts = 500;
  ASSERT_EQ(mc_set_tilt_zero(&pitch_only), 0);
  EXPECT_FLOAT_EQ(pitch_only.axis[4].user_zero, 0.5f);
  EXPECT_EQ(pitch_only.r_axis, MC_AXIS_NOT_FOUND);
  EXPECT_FALSE(pitch_only.axis[3].user_zero_set);
  // A missing home gives ERR_MC_SET_ZERO here, not the ERR_MC_NO_HOME of the focus zero.
  struct TiltRefusal {
    int axis;
    const char* field;
    int err;
    std::string line;
  } const tilt[] = {
      {3, "home_type", ERR_MC_SET_ZERO, "mc_set_tilt_zero: Roll axis does not have a home\n"},
      {4, "home_type", ERR_MC_SET_ZERO, "mc_set_tilt_zero: Pitch axis does not have a home\n"},
      {3, "active", ERR_MC_AXIS_INACTIVE, "mc_set_tilt_zero: Roll axis is inactive\n"},
      {4, "active", ERR_MC_AXIS_INACTIVE, "mc_set_tilt_zero: Pitch axis is inactive\n"},
      {4, "homed", ERR_MC_AXIS_NOT_HOMED, "mc_set_tilt_zero: Pitch axis has not found home\n"},
      {-1, "neither", ERR_MC_INVALID_AXIS, ""},
  };
  for (const TiltRefusal& r : tilt) {
    mcInfo t = make_record(1000);
    const std::string f = r.field;
    if (f == "home_type") t.axis[r.axis].home_type = 0;
    if (f == "active") t.axis[r.axis].active = 0;
    if (f == "homed") t.axis[r.axis].homed = 0;
    // Index 8 and MC_AXIS_NOT_FOUND both count as missing, and with both axes gone there is
    // nothing to zero.
    if (f == "neither") t.r_axis = 8, t.p_axis = MC_AXIS_NOT_FOUND;
    CapturePrintf cap;
    EXPECT_EQ(mc_set_tilt_zero(&t), r.err) << r.axis << f;
    // The closing failure line is expected in each row, even where no line names the cause.
    EXPECT_EQ(cap.text(), r.line + "mc_set_tilt_zero failed: " + tb_err_name(r.err) + "\n") << r.axis << f;
    EXPECT_FALSE(t.axis[3].user_zero_set || t.axis[4].user_zero_set) << r.axis << f;
  }
  // Group homings, the missing axes passed unchanged.
  mc_driver_table.home_multiple_axes = rec_home_group;
  // One optional axis present and one missing: the missing one appears as 65535 in the expected
  // strings, still in its place.
  mc.A_axis = 6, mc.B_axis = MC_AXIS_NOT_FOUND;
  struct Group {
    int (*home)(mcInfo*);
    const char* axes;
  } const groups[] = {{mc_find_stage_home, "0,1,5,65535,6,flag 0"}, {mc_find_pr_home, "3,4,flag 0"}};
  for (const Group& g : groups) {
    g_homed.clear();
    EXPECT_EQ(g.home(&mc), 0);
    EXPECT_EQ(g_homed, g.axes);
  }
  g_homed.clear();
  // The caller's flag goes through to the driver, while the two homings above pass 0. Z comes
  // first, ahead of the stage axes, and pitch and roll come last.
  EXPECT_EQ(mc_find_all_stage_home(&mc, 7), 0);
  EXPECT_EQ(g_homed, "2,0,1,5,65535,6,4,3,flag 7");
  // The focus home state: type 5 reads as 1 only for a serial number of the four groups (here
  // 50000-52999), which also gives feature 2.
  mc_driver_table.controller_kind = fake_kind;
  // Kind 2 at revision 0.0, so the answers below rest on the serial number and not on the
  // firmware.
  g_kind = 2;
  struct Focus {
    int16_t type;
    uint32_t serial;
    int16_t active;
    int16_t want;
  } const states[] = {{5, 52999, 1, 1}, {5, 53000, 1, 5}, {5, 65500, 1, 5}, {2, 52999, 1, 2}, {5, 52999, 0, 0}};
  for (const Focus& s : states) {
    mcInfo t = make_record();
    t.axis[2].home_type = s.type, t.axis[2].active = s.active;
    EXPECT_EQ(mc_focus_home_state(&t, s.serial), s.want) << s.type << ' ' << s.serial;
  }
  // Put back because g_kind is shared with the other tests that install fake_kind.
  g_kind = 0;
  mcInfo no_z = make_record();
  no_z.z_axis = MC_AXIS_NOT_FOUND;
  EXPECT_EQ(mc_focus_home_state(&no_z, 52999), 0);
  // All homed: the active axes in order, stopping at the first 0 or failure.
  mc_driver_table.home_state = fake_home_state;
  struct Homed {
    std::vector<int16_t> states;
    bool want;
    // Shows where the walk stops: axis 1 answering 0 ends it after 2 queries, while six good
    // answers take 6.
    int queries;
  } const homed[] = {{{1, 1, 1, 1, 1, 1}, true, 6},
                     {{1, 0, 1, 1, 1, 1}, false, 2},
                     {{1, 1, 1, 1, 1, 0}, false, 6},
                     {{1, 1, -1, 1, 1, 1}, true, 3}};
  for (const Homed& h : homed) {
    // Axes 6 and 7 would answer 0, but they are inactive and must not be asked.
    for (int i = 0; i < 8; ++i) g_home_states[i] = i < 6 ? h.states[size_t(i)] : 0;
    g_home_queries = 0;
    mcInfo t = make_record();
    EXPECT_EQ(mc_all_axes_homed(&t), h.want);
    EXPECT_EQ(g_home_queries, h.queries);
  }
  mcInfo none = make_record();
  // With no active axis there is nothing that could be homed, and the answer is false, as it is
  // for a null record.
  for (mcAxis& a : none.axis) a.active = 0;
  EXPECT_FALSE(mc_all_axes_homed(&none));
  EXPECT_FALSE(mc_all_axes_homed(nullptr));
  // The Z axis's external closed loop needs a Z axis.
  CapturePrintf cap;
  EXPECT_EQ(mc_set_z_external_closed_loop_enabled(&no_z, true), ERR_MC_INVALID_AXIS);
  EXPECT_EQ(cap.text(), "mcinfo->z_axis == MC_AXIS_NOT_FOUND\n");
}

// A push saves the joysticks in force and applies a mask, and a pop brings the saved ones back.
// The exact calls are compared, so extra traffic to the driver fails as well as missing traffic.
TEST(MotionStacks, JoystickPushesAndPopsAsSpecifiedSequences) {
  TableReset reset;
  install_recorder();
  struct Step {
    bool push;
    uint8_t mask;
    // All off or all six on goes as one call for axis 8. Otherwise the changed axes are queued and
    // then run: from 0x03 to 0x05, axis 1 goes off, axis 2 on, and axis 0 is left alone.
    const char* calls;
    uint8_t bits_after;
  };
  struct Case {
    const char* name;
    uint8_t start;
    std::vector<Step> steps;
  } cases[] = {
      {"all off and back", 0x3F, {{true, 0, "disable 8;", 0}, {false, 0, "enable 8;", 0x3F}}},
      {"mask in force sends nothing", 0x3F, {{true, 0x3F, "", 0x3F}, {false, 0, "", 0x3F}}},
      {"single axes by queue", 0x03,
       {{true, 0x05, "queue 1 1;queue 2 0;queue 0 2;", 0x05}, {false, 0, "queue 1 0;queue 2 1;queue 0 2;", 0x03}}},
      {"nested", 0x3F,
       {{true, 0, "disable 8;", 0}, {true, 0x3F, "enable 8;", 0x3F}, {false, 0, "disable 8;", 0},
        {false, 0, "enable 8;", 0x3F}}},
      {"pop of an empty stack", 0x3F, {{false, 0, "", 0x3F}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mcInfo mc = make_record();
    mc.joystick_bits = c.start;
    for (const Step& s : c.steps) {
      // Cleared before each step, so that calls holds what this one push or pop sent.
      g_calls.clear();
      EXPECT_EQ(s.push ? mc_push_joystick(&mc, s.mask) : mc_pop_joystick(&mc), 0);
      EXPECT_EQ(g_calls, s.calls);
      EXPECT_EQ(mc.joystick_bits, s.bits_after);
    }
    EXPECT_EQ(mc.joystick_top, -1);
    // The first push allocates the stack, and the record has no destructor call here that frees
    // it, so the test does.
    dm_free(mc.joystick_stack);
  }
}

TEST(MotionStacks, StacksGrowByTenAndReportsAreAlwaysSent) {
  TableReset reset;
  install_recorder();
  mcInfo mc = make_record();
  CapturePrintf cap;
  // Alternating masks make each push differ from the one before. The eleventh no longer fits into
  // ten entries and grows the stack to 20; that growth is logged, the first allocation is not.
  for (int i = 0; i < 11; ++i) ASSERT_EQ(mc_push_joystick(&mc, i % 2 ? 0x3F : 0), 0);
  EXPECT_EQ(mc.joystick_size, 20);
  EXPECT_EQ(cap.text(), "mc_push_joystick: stack size has increased to 20\n");
  // As many pops as pushes must end at the starting state, 0, which shows that the entries
  // survived the growth.
  for (int i = 0; i < 11; ++i) ASSERT_EQ(mc_pop_joystick(&mc), 0);
  EXPECT_EQ(mc.joystick_bits, 0);
  g_calls.clear();
  // Reports are off already, yet each push and pop still sends its call, unlike the joystick
  // stack, which sends nothing when the mask is in force.
  ASSERT_EQ(mc_push_pos_report(&mc, false), 0);
  ASSERT_EQ(mc_push_pos_report(&mc, false), 0);
  ASSERT_EQ(mc_pop_pos_report(&mc), 0);
  ASSERT_EQ(mc_pop_pos_report(&mc), 0);
  EXPECT_EQ(g_calls, "report off;report off;report off;report off;");
  // An index beyond the 20 entries is an internal error, caught before the stack is read.
  mc.joystick_top = 25;
  EXPECT_EQ(mc_pop_joystick(&mc), ERR_INTERNAL_TB);
  dm_free(mc.joystick_stack);
  dm_free(mc.pos_report_stack);
}

// A queue that refuses one axis, or the execution of the queue (axis -2).
int g_refuse_queue_axis = -1;
// Calls rec_queue first, so a refused request still appears in the log. Clearing the queue,
// request 3, is never refused.
int rec_queue_refusing(mcInfo* mc, int axis, int request) {
  const int err = rec_queue(mc, axis, request);
  if (request <= 1 && axis == g_refuse_queue_axis) return ERR_MC_MISC;
  if (request == 2 && g_refuse_queue_axis == -2) return ERR_MC_MISC;
  return err;
}

// Sets the stack fields by hand to states that pushes and pops alone would not reach, and checks
// the answer, the message, the calls and the index left behind.
TEST(MotionStacks, StackIndexEdgesAndRefusedQueues) {
  TableReset reset;
  install_recorder();
  const std::string misc = tb_err_name(ERR_MC_MISC);
  struct Case {
    const char* name;
    bool joystick, push;
    // The index and size before the call; top_after is the index expected once it returns.
    int32_t top, size;
    bool storage;
    int err;
    const char* log;
    const char* calls;
    // The two stacks differ on a push below -1. The joystick push puts the index back to -1 and
    // sends nothing, while the report push repairs it and goes on, ending at 0 with its call sent.
    int32_t top_after;
  } cases[] = {
      {"push below -1", true, true, -2, 0, false, 0, "mc_push_joystick: invalid stack index -2\n", "", -1},
      {"pop of -1", true, false, -1, 10, true, 0, "mc_pop_joystick: invalid stack index -1\n", "", -1},
      {"pop at the size", true, false, 10, 10, true, ERR_INTERNAL_TB, "mc_pop_joystick: stack index 10 >= stack size 10\n", "", 10},
      {"pop below the size", true, false, 9, 10, true, 0, "", "enable 8;", 8},
      {"pop without storage", true, false, 0, 10, false, 0, "mc_pop_joystick: joystick_stack is NULL\n", "", 0},
      {"report push below -1", false, true, -2, 0, false, 0, "mc_push_pos_report: invalid stack index -2\n", "report off;", 0},
      {"report pop of -1", false, false, -1, 10, true, 0, "mc_pop_pos_report: invalid stack index -1\n", "", -1},
      {"report pop at the size", false, false, 10, 10, true, ERR_INTERNAL_TB,
       "mc_pop_pos_report: stack index 10 >= stack size 10\n", "", 10},
      {"report pop below the size", false, false, 9, 10, true, 0, "", "report on;", 8},
      {"report pop without storage", false, false, 0, 10, false, 0, "mc_pop_pos_report: stack is NULL\n", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mcInfo mc = make_record();
    mc.joystick_bits = 0x3F;
    mc.pos_report_on = 1;
    // A reference to the pointer field, so the storage allocated below ends up in the record.
    uint8_t*& stack = c.joystick ? mc.joystick_stack : mc.pos_report_stack;
    (c.joystick ? mc.joystick_top : mc.pos_report_top) = c.top;
    (c.joystick ? mc.joystick_size : mc.pos_report_size) = c.size;
    if (c.storage) {
      stack = static_cast<uint8_t*>(dm_alloc(size_t(c.size)));
      for (int i = 0; i < c.size; ++i) stack[i] = c.joystick ? 0 : 1;
      // Entry 9 is the one popped in the rows that start at the edge. For the joysticks it differs
      // from the other entries, so "enable 8;" proves that this very entry was used.
      stack[9] = c.joystick ? 0x3F : 1;
    }
    g_calls.clear();
    // Both start off, so restoring an "on" entry is a real change and has to reach the driver.
    mc.joystick_bits = 0;
    mc.pos_report_on = 0;
    CapturePrintf cap;
    const int err = c.joystick ? (c.push ? mc_push_joystick(&mc, 0x3F) : mc_pop_joystick(&mc))
                               : (c.push ? mc_push_pos_report(&mc, false) : mc_pop_pos_report(&mc));
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(cap.text(), c.log);
    EXPECT_EQ(g_calls, c.calls);
    EXPECT_EQ(c.joystick ? mc.joystick_top : mc.pos_report_top, c.top_after);
    dm_free(mc.joystick_stack);
    dm_free(mc.pos_report_stack);
  }

  // A refused queueing or execution clears the queue, logs, and pushes nothing.
  for (int refuse : {2, -2}) {
    mcInfo mc = make_record();
    // From 0x03 to 0x05 two axes change, so both the refusal of a single axis and that of the run
    // can be reached.
    mc.joystick_bits = 0x03;
    g_refuse_queue_axis = refuse;
    mc_driver_table.queue_joystick = rec_queue_refusing;
    g_calls.clear();
    CapturePrintf cap;
    EXPECT_EQ(mc_push_joystick(&mc, 0x05), ERR_MC_MISC) << refuse;
    // With axis 2 refused the queue is never run and goes straight to the clearing, request 3.
    // With the run refused, request 2 is sent first and the clearing follows.
    EXPECT_EQ(g_calls, refuse == 2 ? "queue 1 1;queue 2 0;queue 0 3;" : "queue 1 1;queue 2 0;queue 0 2;queue 0 3;") << refuse;
    EXPECT_EQ(cap.text(), (refuse == 2 ? std::string("mc_push_joystick: error queuing joysticks, axis 2\n")
                                       : std::string("mc_push_joystick: error executing queue_joystick\n")) +
                              "mc_push_joystick() failed - " + misc + "\n")
        << refuse;
    // The index is still that of an empty stack, so the caller must not pop after a failed push.
    EXPECT_EQ(mc.joystick_top, -1) << refuse;
    dm_free(mc.joystick_stack);
  }
  // The refusing queue reads this global, so it goes back to a value that matches no axis and no
  // run.
  g_refuse_queue_axis = -1;
}

TEST(MotionStacks, RestoreEnablesOnlyTheFlaggedAxes) {
  TableReset reset;
  install_recorder();
  mcInfo mc = make_record();
  // One flag for each of the eight axes; nonzero means the joystick was on.
  const uint8_t some[8] = {1, 0, 1, 0, 0, 0, 0, 0}, all[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(mc_restore_joystick(&mc, some), 0);
  // Axes whose flag is 0 are not switched off, they are simply not mentioned. With all flags set,
  // a single call for axis 8 replaces the queue.
  EXPECT_EQ(g_calls, "queue 0 0;queue 2 0;queue 0 2;");
  g_calls.clear();
  EXPECT_EQ(mc_restore_joystick(&mc, all), 0);
  EXPECT_EQ(g_calls, "enable 8;");
  // Only the axes the driver handles are queued.
  mc_driver_table.max_axes = [](mcInfo*) { return 2; };
  g_calls.clear();
  EXPECT_EQ(mc_restore_joystick(&mc, some), 0);
  EXPECT_EQ(g_calls, "queue 0 0;queue 0 2;");
  mc_driver_table.max_axes = [](mcInfo*) { return 8; };
  // A refused queue is said and cleared.
  mc_driver_table.queue_joystick = rec_queue_refusing;
  g_refuse_queue_axis = 2;
  g_calls.clear();
  {
    CapturePrintf cap;
    EXPECT_EQ(mc_restore_joystick(&mc, some), ERR_MC_MISC);
    EXPECT_EQ(cap.text(), "mc_restore_joystick: error queuing joysticks, axis 2\nmc_restore_joystick() failed - " +
                              std::string(tb_err_name(ERR_MC_MISC)) + "\n");
  }
  // Axis 0 had been queued already; the closing request 3 clears it, so a later run can't switch
  // it on unasked.
  EXPECT_EQ(g_calls, "queue 0 0;queue 2 0;queue 0 3;");
  g_refuse_queue_axis = -1;
  // The flags the pattern runner saves, and whether any active axis has its joystick on.
  for (int i = 0; i < 8; ++i) mc.axis[i].joy_on = uint8_t(i == 1 || i == 7);
  uint8_t saved[8];
  mc_get_joystick_states(&mc, saved);
  // The saved flags cover all eight axes, active or not: axis 7 is inactive and still comes back
  // as 1.
  EXPECT_EQ(std::vector<uint8_t>(saved, saved + 8), (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 0, 1}));
  EXPECT_FALSE(mc_joysticks_off(&mc));
  mc.axis[1].joy_on = 0;
  EXPECT_TRUE(mc_joysticks_off(&mc)) << "axis 7 is not active";
}

// The held start of a multi-axis move: a failure once the start is held cancels the held moves;
// a failure before the hold or while releasing it has nothing to cancel.
int g_fail_move_axis = -1, g_fail_delay_on = -1;
// 1 holds the start of the moves and 0 releases it. The call is logged even when it is told to
// fail, so a refused hold still shows in the expected strings.
int rec_delay(mcInfo*, int on) {
  g_calls += "delay " + std::to_string(on) + ";";
  return on == g_fail_delay_on ? ERR_MC_MISC : 0;
}
int rec_cancel(mcInfo*) {
  g_calls += "cancel;";
  return 0;
}
// Logs first and fails after, so the move that went wrong is the last one before the cancel.
int rec_move(mcInfo*, int axis, float value) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "move %d %g;", axis, double(value));
  g_calls += buf;
  return axis == g_fail_move_axis ? ERR_MC_AXIS_AT_LIMIT : 0;
}

TEST(MotionMoves, HeldStartIsCancelledOnlyWhileHeld) {
  TableReset reset;
  mc_driver_table.delay_motion = rec_delay;
  mc_driver_table.cancel_delayed_motion = rec_cancel;
  mc_driver_table.move = rec_move;
  struct Case {
    const char* name;
    // The axis whose move fails, and the delay_motion argument that fails: 1 for the hold, 0 for
    // the release; -1 fails neither.
    int fail_move, fail_delay;
    int result;
    const char* calls;
  } cases[] = {
      {"all moves start together", -1, -1, 0, "delay 1;move 0 0.5;move 2 -0.25;delay 0;"},
      {"second move fails: the held first is cancelled", 2, -1, ERR_MC_AXIS_AT_LIMIT,
       "delay 1;move 0 0.5;move 2 -0.25;cancel;"},
      {"first move fails", 0, -1, ERR_MC_AXIS_AT_LIMIT, "delay 1;move 0 0.5;cancel;"},
      {"the hold itself fails: nothing moves, nothing to cancel", -1, 1, ERR_MC_MISC, "delay 1;"},
      {"the release fails: the moves are gone, nothing to cancel", -1, 0, ERR_MC_MISC,
       "delay 1;move 0 0.5;move 2 -0.25;delay 0;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mcInfo mc = make_record();
    g_calls.clear();
    g_fail_move_axis = c.fail_move, g_fail_delay_on = c.fail_delay;
    float coords[kMcAxes];
    // The no-value mark means an axis is not to move, so of the eight only axes 0 and 2 are sent,
    // in index order.
    for (float& v : coords) v = kMcNoValue;
    coords[0] = 0.5f, coords[2] = -0.25f;
    CapturePrintf cap;
    EXPECT_EQ(mc_points(&mc, coords), c.result);
    EXPECT_EQ(g_calls, c.calls);
    if (c.result) {
      EXPECT_NE(cap.text().find("mc_points: "), std::string::npos);
    }
  }
  // Back to no failure, since both are globals that rec_move and rec_delay read in the next test
  // as well.
  g_fail_move_axis = g_fail_delay_on = -1;
}

// Axis indices at the last axis and one past it, missing coordinates and the home a move in counts
// needs: each refusal with its number and the line it logs, before anything reaches the driver.
TEST(MotionMoves, RefusalsAtTheAxisEdges) {
  TableReset reset;
  mc_driver_table.delay_motion = rec_delay;
  mc_driver_table.cancel_delayed_motion = rec_cancel;
  mc_driver_table.move = rec_move;
  struct Case {
    const char* name;
    // A lambda without captures, which converts to a plain function pointer. It can spoil the
    // record before it makes the call.
    int (*call)(mcInfo*);
    int error;
    const char* log;
  } const cases[] = {
      {"point on the last axis", [](mcInfo* m) { return mc_point(m, 7, 0.5f); }, 0, ""},
      {"point past the last axis", [](mcInfo* m) { return mc_point(m, 8, 0.5f); }, ERR_MC_INVALID_AXIS,
       "mc_point() failed - "},
      {"coordinate on the last axes", [](mcInfo* m) { return mc_coordinate(m, 7, 7, 0.5f, 0.25f); }, 0, ""},
      {"coordinate, first axis past", [](mcInfo* m) { return mc_coordinate(m, 8, 0, 0.5f, 0.5f); },
       ERR_MC_INVALID_AXIS, "mc_coordinate: axis1=8 does not exist\n"},
      {"coordinate, second axis past", [](mcInfo* m) { return mc_coordinate(m, 0, 8, 0.5f, 0.5f); },
       ERR_MC_INVALID_AXIS, "mc_coordinate: axis2=8 does not exist\n"},
      {"absolute move past the last axis", [](mcInfo* m) { return mc_move_axis_abs(m, 8, 0, 0.5, false); },
       ERR_MC_INVALID_AXIS, "mc_move_axis_abs failed: "},
      {"move in counts without a home",
       [](mcInfo* m) {
         m->axis[0].homed = 0;
         return mc_move_axis_abs(m, 0, -1, 100, false);
       },
       ERR_MC_NO_HOME, "mc_move_axis_abs failed: "},
      {"X and Y both missing", [](mcInfo* m) { return mc_move_xy_abs(m, double(kMcNoValue), double(kMcNoValue), false); },
       ERR_PARAM_OUT_OF_RANGE, "mc_move_xy_abs: X and Y position values are invalid\n"},
      {"roll and pitch both missing",
       [](mcInfo* m) { return mc_move_rp_abs(m, double(kMcNoValue), double(kMcNoValue), false); },
       ERR_PARAM_OUT_OF_RANGE, "mc_move_rp_abs: Roll and Pitch position values are invalid\n"},
      {"Z index past the last axis",
       [](mcInfo* m) {
         // The index is changed in the case's own copy of the record, so the next row starts from
         // a whole one.
         m->z_axis = 8;
         return mc_move_z_abs(m, 0.5, false);
       },
       ERR_MC_INVALID_AXIS, "mc_move_z_abs failed: "},
      {"Z inactive",
       [](mcInfo* m) {
         m->axis[2].active = 0;
         return mc_move_z_abs(m, 0.5, false);
       },
       ERR_MC_AXIS_INACTIVE, "mc_move_z_abs failed: "},
      {"focus with Z past the last axis",
       [](mcInfo* m) {
         m->z_axis = 8;
         return mc_adjust_focus(m, 10);
       },
       ERR_MC_INVALID_AXIS, ""},
      {"focus delta missing", [](mcInfo* m) { return mc_adjust_focus(m, double(kMcNoValue)); },
       ERR_PARAM_OUT_OF_RANGE, "mc_adjust_focus: Z delta value is invalid\n"},
      {"wait past every axis", [](mcInfo* m) { return mc_wait_for_stop(m, 9); }, ERR_MC_INVALID_AXIS, ""},
      {"wait below the first axis", [](mcInfo* m) { return mc_wait_for_stop(m, -1); }, ERR_MC_INVALID_AXIS, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mcInfo mc = make_record();
    // Axis 7 has to be active for the two accepted calls on the last axis; otherwise they would be
    // refused as inactive and not show the index edge.
    mc.axis[7].active = 1;
    g_calls.clear();
    CapturePrintf cap;
    EXPECT_EQ(c.call(&mc), c.error);
    // An empty log means that the text is not compared, not that nothing may be printed.
    if (*c.log) {
      EXPECT_NE(cap.text().find(c.log), std::string::npos) << cap.text();
    }
    // A refused call must not have sent even the hold: a check made after delay_motion(1) would
    // leave "delay 1;" in the log. The calls of the accepted rows are not compared.
    if (c.error) {
      EXPECT_EQ(g_calls, "");
    }
  }
}

}  // namespace

}  // namespace motion_test
