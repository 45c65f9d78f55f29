// Every selector the bundled applications' windows send, through their menus and sub-menus,
// buttons, choices and instrument refills, reaches an object that answers it, or stands in the
// table below with the feature that brings it. A selector that nothing answers and the table does
// not name fails, and so does a row whose selector is answered now: the table only shrinks.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "runtime/class_def.h"

#include "model/startup/abort_check.h"
#include "selector_inventory.h"
#include "support/rt_errors.h"
#include "toolkit/layer_fixture.h"
#include "test_data.h"

namespace {

struct Row {
  const char* selector;
  const char* feature;
};

// The selectors still unanswered, by the feature that brings them: none now. A row names a
// selector and its feature, as {"userRemote", "remote sessions"}.
const std::vector<Row> kUnanswered = {};

class Inventory : public layertest::LayerFixture {
 protected:
  void TearDown() override {
    userAbortFlag = 0;
    LayerFixture::TearDown();
  }
};

TEST_F(Inventory, EverySelectorSentIsAnsweredOrTabledAndTheTableOnlyShrinks) {
  RtErrors errors;  // the applications are built and their windows opened only to be asked
  const std::vector<inventory::Sent> sent = inventory::collect_all(TS_BUNDLED_CFG, root);
  std::map<std::string, int> kinds;
  std::map<std::string, std::string> unanswered;  // selector -> one place it is sent from
  bool printView = false;
  for (const inventory::Sent& s : sent) {
    EXPECT_NE(s.kind, "load") << s.application << " does not load: " << s.where;
    ++kinds[s.kind];
    printView |= s.kind == "menu" && s.selector == "printView" && s.receiver == "FcPlotVw" && s.answered;
    if (!s.answered)
      unanswered.emplace(s.selector, s.kind + " of " + s.application + " to " + s.receiver + " from " + s.where);
  }
  // The walk reaches every kind of sender, down to the plot's window menu in the demonstration.
  for (const char* kind : {"menu", "button", "choice", "part", "refill"}) EXPECT_GT(kinds[kind], 0) << kind;
  EXPECT_TRUE(printView) << "the filled plot's Print ... entry was not found";

  std::set<std::string> tabled;
  for (const Row& r : kUnanswered) {
    EXPECT_TRUE(tabled.insert(r.selector).second) << r.selector << " stands twice in the table";
    EXPECT_EQ(unanswered.count(r.selector), 1u) << r.selector << " (" << r.feature << ") is answered now: remove its row";
  }
  for (const auto& [selector, where] : unanswered)
    EXPECT_EQ(tabled.count(selector), 1u) << selector << " is sent but nothing answers it: " << where;
  RecordProperty("unanswered", int(unanswered.size()));
}

// An application of test code that answers what the program does not: its own operation is a
// stand-in's and counts as unanswered; what it inherits from the program's class is answered.
class StandInApp : public App {
  TS_OBJECT(StandInApp)
 public:
  StandInApp* onlyTheStandInAnswers() { return this; }
  StandInApp* setUserCameraParams() { return this; }
};
TS_CLASS(StandInApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("onlyTheStandInAnswers", onlyTheStandInAnswers), TS_OP("setUserCameraParams", setUserCameraParams));

TEST_F(Inventory, WhatOnlyAStandInAnswersIsUnanswered) {
  auto* app = rt::make<StandInApp>();
  EXPECT_TRUE(StandInApp::staticClass()->standIn());
  EXPECT_FALSE(App::staticClass()->standIn());
  EXPECT_TRUE(app->respondsTo(rt::sel<"onlyTheStandInAnswers">));
  EXPECT_FALSE(inventory::answered(app, rt::sel<"onlyTheStandInAnswers">));
  EXPECT_TRUE(inventory::answered(app, rt::sel<"setUserCameraParams">)) << "the program's application answers it";
  app->free();
}

// The plain application class shows the scan buttons; saving and loading a scan belong to the
// measurement engine's class, so here they report that and the program goes on.
TEST_F(Inventory, ThePlainApplicationsScanButtonsReportThatTheMeasuringClassAnswersThem) {
  App* app = App::newApp(App::staticClass());
  ASSERT_NE(app, nullptr);
  for (const char* op : {"userSaveSwli", "userLoadSwli"}) {
    RtErrors errors;
    ASSERT_TRUE(app->respondsTo(rt::Sel(rt::intern(op))));
    app->perform(rt::Sel(rt::intern(op)));
    EXPECT_EQ(errors.last(), std::string("Class : |App|\nMethod: |") + op + "|\nShould have implemented the |" + op +
                                 "| method.");
  }
  app->free();
}

}  // namespace
