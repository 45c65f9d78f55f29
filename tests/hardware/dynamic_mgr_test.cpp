// The dynamic measurement manager's cells: the three groups against the listings written from the
// cell tables (tools/dynamic_mgr_cells.py), the attributes recorded after a measurement, and
// which parameter notifications program what.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hardware/dynamic/dynamic_mgr.h"
#include "hardware/interf_hw.h"
#include "model/cells/cell_tree_dump.h"
#include "model/startup/startup_options.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class_def.h"
#include "test_data.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

namespace dynamic_mgr_test {
namespace {

std::string golden(const char* name) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> g_boxes;
void* record_box(const char* text) { return g_boxes.push_back(text), reinterpret_cast<void*>(1); }
void no_remove(void*) {}

struct DynRig {
  rt::Object* cv[3] = {rt::make<FreqUnCvtr>(), rt::make<AnUnCvtr>(), rt::make<VoltageUnCvtr>()};
  DynamicMgr* mgr = DynamicMgr::newForModelClient(nullptr, nullptr, cv[0], cv[1], cv[2]);
  DynRig() {
    g_boxes.clear();
    interf_hw_ui.show = record_box;
    interf_hw_ui.remove = no_remove;
  }
  ~DynRig() {
    mgr->free();
    for (rt::Object* c : cv) c->free();
    interf_hw_default_ui();
  }
  template <class T>
  T* cell(const char* ident) {
    return static_cast<T*>(mgr->cellWithIdent(ident));
  }
  // The listing of one cell list's group, the collection and its group freed after.
  std::string dump(rt::OrdCltn* list) {
    auto* group = static_cast<ParamCell*>(list->at(0));
    std::string text = cell_tree_dump_heard_by(group, mgr);
    free_group(group);
    list->free();
    return text;
  }
  static void free_group(ParamCell* group) {
    rt::OrdCltn* kids = group->children();
    for (uint32_t i = 0; kids && i < kids->size(); ++i) {
      auto* c = static_cast<ParamCell*>(kids->at(static_cast<int>(i)));
      if (c->isKindOf(rt::class_named("MnuPC"))) free_group(c);
      else c->parent(nullptr);
    }
    group->free();
  }
};

TEST(DynamicMgr, GroupsListTheCellTables) {
  for (int diag : {0, 1}) {
    startupSettings.diagnosticsEnabled = diag;
    DynRig r;
    const std::string seen =
        r.dump(r.mgr->getParamsCellCltn()) + r.dump(r.mgr->getAttribsCellCltn()) + r.dump(r.mgr->getActuatorsCellCltn());
    EXPECT_EQ(seen, golden(diag ? "tree_DynamicMgr_diag.tsv" : "tree_DynamicMgr.tsv")) << diag;
    // The limits the listing does not show.
    auto* freq = r.cell<NumPC>("P_DRIVER_FREQUENCY");
    EXPECT_EQ(freq->minNumber(), diag ? 0 : 15);
    EXPECT_EQ(freq->maxNumber(), diag ? 50000000 : 1000000);
    EXPECT_EQ(r.cell<NumPC>("P_END_PHASE_DELAY")->maxNumber(), 720);
    EXPECT_EQ(r.cell<StrPC>("P_MOVIE_FILE_BASE")->maxLen(), 20);
    EXPECT_EQ(r.cell<StrPC>("P_MOVIE_DATA_DIR")->maxLen(), 80);
    EXPECT_EQ(r.cell<SelPC>("P_LLC_MODE")->dropDownMenu(), 0);
    EXPECT_EQ(r.cell<SelPC>("P_WAVEFORM")->dropDownMenu(), 1);
  }
  startupSettings.diagnosticsEnabled = 0;
}

TEST(DynamicMgr, ButtonsSendTheirActionsToTheManager) {
  DynRig r;
  const char* actions[] = {"userStartSweep", "userConvertMovie", "userPlayMovie", "userPauseMovie",
                           "userForwardMovie", "userBackMovie", "userClearMovie"};
  rt::OrdCltn* buttons = r.mgr->actuatorCltn();
  ASSERT_EQ(buttons->size(), 7u);
  for (int i = 0; i < 7; ++i) {
    auto* b = static_cast<ActPC*>(buttons->at(i));
    EXPECT_EQ(b->client(), r.mgr);
    EXPECT_EQ(b->actionSelector(), rt::intern(actions[i])) << actions[i];
  }
}

// What setAttrCells records: the LLC mode decides whether the driver is recorded, the sweep and
// movie attributes only while a sweep runs or the movie flag is on.
TEST(DynamicMgr, AttributesRecordedAfterAMeasurement) {
  DynRig r;
  // Values the attributes hold from before, to see which are written.
  r.cell<NumPC>("A_DRIVER_FREQUENCY")->number(7);
  r.cell<NumPC>("A_START_FREQUENCY")->number(7);
  r.cell<StrPC>("A_MOVIE_WINDOW")->string("before");
  r.cell<NumPC>("P_LED_FREQUENCY")->number(2000);
  r.cell<NumPC>("P_PHASE_DELAY")->number(45);
  r.cell<NumPC>("P_DRIVER_FREQUENCY")->number(1234);
  r.mgr->setAttrCells();
  EXPECT_EQ(r.cell<SelPC>("A_LLC_MODE")->selectionKey(), 0);
  EXPECT_EQ(r.cell<SelPC>("A_DMEMS_MODE")->selectionKey(), 1);
  EXPECT_EQ(r.cell<NumPC>("A_LED_FREQUENCY")->number(), 2000);
  EXPECT_EQ(r.cell<NumPC>("A_PHASE_DELAY")->number(), 45);
  EXPECT_EQ(r.cell<NumPC>("A_DRIVER_FREQUENCY")->number(), 7);  // static: the driver is not recorded
  EXPECT_FALSE(r.cell<BoolPC>("A_SWEEP")->dataValid());

  auto* mode = r.cell<SelPC>("P_LLC_MODE");
  mode->addKeyLabelSTR(1, "Dynamic");
  mode->selectionKey(1);
  r.cell<BoolPC>("P_Movie")->state(1);
  r.mgr->setAttrCells();
  EXPECT_EQ(r.cell<NumPC>("A_DRIVER_FREQUENCY")->number(), 1234);
  EXPECT_EQ(r.cell<NumPC>("A_AMPLITUDE")->number(), 0.01);
  EXPECT_EQ(r.cell<SelPC>("A_WAVEFORM")->selectionKey(), 1);
  EXPECT_EQ(r.cell<SelPC>("A_GEN_OUTPUT")->selectionKey(), 0);
  EXPECT_EQ(r.cell<BoolPC>("A_SWEEP")->state(), 0);
  EXPECT_EQ(r.cell<NumPC>("A_START_FREQUENCY")->number(), 7);  // no sweep: kept
  EXPECT_EQ(r.cell<BoolPC>("A_MOVIE")->state(), 1);
  EXPECT_STREQ(r.cell<StrPC>("A_MOVIE_WINDOW")->string(), "Surface/Wavefront Map");
  EXPECT_EQ(r.cell<NumPC>("A_FRAMES_PER_SEC")->number(), 15);
}

TEST(DynamicMgr, NotificationsThatProgramAndThoseThatDoNot) {
  struct Case {
    const char* ident;
    double value;
    const char* box;  // null: nothing shown
  } cases[] = {
      {"P_LED_FREQUENCY", 1000, " Changing dynamic light level control settings. "},
      {"P_PHASE_DELAY", 90, " Changing dynamic light level control settings. "},
      {"P_AMPLITUDE", 1, " Changing waveform generator settings. "},
      {"P_DRIVER_FREQUENCY", 100, " Changing waveform generator settings. "},
      {"P_START_FREQUENCY", 100, nullptr},  // the sweep cells are not listened to
      {"P_FRAMES_PER_SEC", 4, nullptr},
  };
  for (const Case& c : cases) {
    DynRig r;
    r.cell<NumPC>(c.ident)->number(c.value);
    ASSERT_EQ(g_boxes.size(), c.box ? 1u : 0u) << c.ident;
    if (c.box) {
      EXPECT_EQ(g_boxes[0], c.box) << c.ident;
    }
  }
  DynRig r;
  // A notification with another aspect, or one from a cell whose data is not valid, does nothing.
  r.mgr->updateBecause(r.cell<NumPC>("P_LED_FREQUENCY"), rt::sel<"minNumber:">);
  auto* loose = rt::make<SelPC>();
  r.mgr->updateBecause(loose, rt::sel<"changed">);
  loose->free();
  EXPECT_TRUE(g_boxes.empty());
}

}  // namespace
}  // namespace dynamic_mgr_test
