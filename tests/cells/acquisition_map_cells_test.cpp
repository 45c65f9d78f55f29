// The acquisition's by-product maps shown through their cells: the results of each window against
// numpy over the application's own matrix, which the cells show without copying, and which
// windows stay silent when the application has no data or no valid point.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "cells/maps/acquisition_map_cells.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "results/numeric/map_results.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "views/params/bool_pc.h"

// The application's acquisition maps as the cells ask for them: one matrix behind every data
// operation, one flag behind every validity operation.
class AcqMapSource : public rt::Object {
  TS_OBJECT(AcqMapSource)
 public:
  int32_t valid() const { return valid_; }
  void* map() { return map_; }
  int32_t valid_ = 1;
  datamat* map_ = nullptr;
};
TS_CLASS(AcqMapSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("stdDevDataValid", valid),
         TS_OP("stdDevMatPtr", map), TS_OP("peakFrameDataValid", valid), TS_OP("peakFrameMatPtr", map),
         TS_OP("modDataValid", valid), TS_OP("modMatPtr", map), TS_OP("rampCalDataValid", valid),
         TS_OP("rampCalMatPtr", map));

namespace {

struct Member {
  const char* cls;
  const char* data;
  const char* valid;
  bool height;       // takes the height converter
  bool save;         // has "Save Data"
  bool silentAllBad; // a map of no data leaves it empty without a message
  std::vector<const char*> results;
};
const Member kMembers[] = {
    {"StdDevMatDC", "stdDevMatPtr", "stdDevDataValid", true, true, true, {"D_RA", "D_RMS"}},
    {"PeakFrameMatDC", "peakFrameMatPtr", "peakFrameDataValid", true, true, true, {}},
    {"ModMatDC", "modMatPtr", "modDataValid", false, true, false, {"D_NP"}},
    {"RampCalMatDC", "rampCalMatPtr", "rampCalDataValid", false, false, false, {}},
};

struct AcqMaps : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  App* app = rt::make<App>();
  AcqMapSource* source = rt::make<AcqMapSource>();
  AcqMaps() { userAbortFlag = 0; }
  ~AcqMaps() override {
    source->free();
    app->free();
    userAbortFlag = 0;
  }
  // The member as the application wires it.
  AcqMapDC* make(const Member& m) {
    const rt::Class* k = rt::class_named(m.cls);
    rt::Value made = m.height ? k->perform(rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">, app,
                                           rt::Value(), rt::Value())
                              : k->perform(rt::sel<"masterModel:lateralUnitsConverter:">, app, rt::Value());
    auto* c = made.as<AcqMapDC>();
    if (!c) return nullptr;
    c->dataSource(source);
    c->dataSelector(rt::intern(m.data))->dataValidSelector(rt::intern(m.valid));
    return c;
  }
};

DataCell* child(DataCell* c, const char* ident) {
  rt::OrdCltn* kids = c->children();
  for (uint32_t i = 0; kids && i < kids->size(); ++i) {
    auto* d = static_cast<DataCell*>(kids->at(int(i)));
    if (d && d->identSTR() && std::string(d->identSTR()) == ident) return d;
  }
  return nullptr;
}

double value_of(DataCell* result) {
  result->process();
  return static_cast<NumDC*>(result)->number();
}

void free_cell(DataCell* c) {
  c->freeChildren();
  c->freeActuators();
  c->free();
}

}  // namespace

// A map with holes: every member's peak/valley and its extra results equal numpy's over the
// valid points, and the window shows the application's record itself.
TEST_F(AcqMaps, ResultsAgreeWithNumpyOverTheApplicationsMatrix) {
  TempDir dir;
  datamat m;
  dm_init_data(&m);
  m.window = {4, 2, 13, 9};
  ASSERT_EQ(dm_alloc_data(&m), 0);
  uint32_t state = 12345;
  for (int k = 0; k < 13 * 9; ++k) {
    state = state * 1103515245u + 12345u;
    m.matrix[k] = k % 7 == 3 ? kNoData : int32_t(state >> 16) % 5000 - 1200;
  }
  const std::string bin = dir / "map.bin";
  std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(m.matrix), 13 * 9 * 4);
  std::ofstream(dir / "ref.py") << "import sys, numpy as np\n"
                                   "z = np.fromfile(sys.argv[1], dtype='<i4')\n"
                                   "z = z[z < 0x7FFFFFF8].astype(float)\n"
                                   "d = z - z.mean()\n"
                                   "print(z.max() - z.min(), np.abs(d).mean(), np.sqrt((d * d).mean()), z.size)\n";
  double pv = -1, ra = -1, rms = -1, np = -1;
  const std::string out = run_shell("/usr/bin/python3 " + (dir / "ref.py") + " " + bin);
  ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf %lf %lf", &pv, &ra, &rms, &np), 4) << out;
  source->map_ = &m;
  for (const Member& member : kMembers) {
    SCOPED_TRACE(member.cls);
    AcqMapDC* c = make(member);
    ASSERT_NE(c, nullptr);
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
    EXPECT_EQ(c->datamatPtr(), &m) << "the application's record, not a copy";
    EXPECT_EQ(c->peakvalInfoPtr()->pv, pv);
    auto* group = static_cast<PvDC*>(c->peakvalDC());
    group->process();
    EXPECT_EQ(group->pvNumDC()->number(), pv);
    for (const char* r : member.results) {
      DataCell* result = child(c, r);
      ASSERT_NE(result, nullptr) << r;
      const double want = std::string(r) == "D_RA" ? ra : std::string(r) == "D_RMS" ? rms : np;
      EXPECT_NEAR(value_of(result), want, 1e-9 * (1 + want)) << r;
    }
    EXPECT_EQ(child(c, "D_NP") != nullptr, member.results.size() == 1) << "only the modulation map counts points";
    rt::OrdCltn* buttons = c->actuators();
    EXPECT_EQ(buttons && buttons->size() == 1, member.save);
    free_cell(c);
  }
  EXPECT_EQ(app->errorNum(), 0);
  dm_free_data(&m);
}

// No data from the application is never an error; a map without one valid point is an error only
// for the plain-number windows, which then also stop the pass that asked; an empty window refuses
// to save.
TEST_F(AcqMaps, NoDataIsSilentAndAllBadDataIsReportedByThePlainNumberWindows) {
  datamat bad;
  dm_init_data(&bad);
  bad.window = {0, 0, 5, 4};
  ASSERT_EQ(dm_alloc_data(&bad), 0);
  std::fill(bad.matrix, bad.matrix + 20, kNoData);
  for (const Member& member : kMembers) {
    SCOPED_TRACE(member.cls);
    AcqMapDC* c = make(member);
    ASSERT_NE(c, nullptr);
    source->valid_ = 0;
    source->map_ = &bad;
    c->process();
    EXPECT_EQ(c->dataValid(), 0);
    EXPECT_EQ(app->errorNum(), 0);
    EXPECT_EQ(userAbortFlag, 0);
    if (member.save) {
      c->perform(rt::sel<"saveData">);
      EXPECT_EQ(app->errorNum(), 794);
      app->errorNum(0);
    }
    source->valid_ = 1;
    c->process();
    EXPECT_EQ(c->dataValid(), 0);
    EXPECT_EQ(app->errorNum() != 0, !member.silentAllBad) << app->errorNum();
    EXPECT_EQ(userAbortFlag, member.silentAllBad ? 0 : 1);
    app->errorNum(0);
    userAbortFlag = 0;
    free_cell(c);
  }
  dm_free_data(&bad);
}
