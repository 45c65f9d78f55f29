// Data and parameter cells: identity, path names, the two lookups, custom ordering and the tree.
#include <gtest/gtest.h>

#include "cell_tree_fixture.h"
#include "support/capture_printf.h"
#include "support/rt_errors.h"

namespace cell_tree_test {

namespace {

// The list holds one new CharString per text, in the given order, so a label's position here is
// the index the label lookup counts with. The caller releases it with free_labels.
rt::OrdCltn* labels(std::initializer_list<const char*> texts) {
  auto* l = rt::make<rt::OrdCltn>();
  for (const char* t : texts) l->add(rt::make<rt::CharString>(t));
  return l;
}

// The contents go first, because once the list itself is freed there is no way left to reach its
// strings.
void free_labels(rt::OrdCltn* l) {
  l->freeContents();
  l->free();
}

}  // namespace

TEST(CellTree, PathNamesJoinIdentsFromTheRootAndStayAfterAMove) {
  CellTree t;
  EXPECT_STREQ(t.app->pathName()->str(), "APP");
  EXPECT_STREQ(t.pv->pathName()->str(), "APP/D_PV");
  EXPECT_STREQ(t.detail->pathName()->str(), "APP/D_PV/D_PV_DETAIL");
  EXPECT_STREQ(t.limit->pathName()->str(), "APP/D_PV/P_LIMIT");
  EXPECT_STREQ(t.zMin->pathName()->str(), "APP/P_Z/P_Z_MIN");
  EXPECT_STREQ(t.time->pathName()->str(), "APP/A_MISC/A_TIME");
  EXPECT_STREQ(t.rms->pathName()->str(), "APP/D_SUB/D_SUB_RMS");
  // The cell is detached from D_PV before D_SUB adopts it, so it is never listed under two
  // parents.
  t.detail->removeFromParent();
  t.sub->addChild(t.detail);
  EXPECT_EQ(t.detail->parent(), t.sub);
  // parent() already answers D_SUB, yet the path still names D_PV. The path was also read before
  // the move, so this pins a path that had been asked for once, not one first read afterwards.
  EXPECT_STREQ(t.detail->pathName()->str(), "APP/D_PV/D_PV_DETAIL");
  EXPECT_EQ(t.detail->root(), t.app);
  EXPECT_EQ(t.zMax->root(), t.app);
}

TEST(CellTree, LookupByIdentPath) {
  CellTree t;
  struct Case {
    const char* path;
    rt::Object* cell;
  } cases[] = {
      {"APP", t.app},
      {"/APP", t.app},
      {"APP/D_PV", t.pv},
      {"/APP/D_PV", t.pv},
      {"APP/D_PV/D_PV_DETAIL", t.detail},
      {"APP/D_PV/P_LIMIT", t.limit},
      {"APP/P_Z/P_Z_MAX", t.zMax},
      {"APP/B_MEASURE", t.measure},
      {"APP/A_MISC/A_TIME", t.time},
      {"APP/D_SUB/D_SUB_RMS", t.rms},
      {"APP/D_NOPE", nullptr},
      {"APP/P_Z/P_NOPE", nullptr},
      {"app/D_PV", nullptr},
      {"XAPP", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(t.app->lookupCell(c.path), c.cell) << (c.path ? c.path : "(nil)");
  // A path starts with the receiver's own ident, not with that of the root, so the same cell is
  // "APP/D_PV/D_PV_DETAIL" from the application and "D_PV/D_PV_DETAIL" from here.
  EXPECT_EQ(t.pv->lookupCell("D_PV/D_PV_DETAIL"), t.detail);
  EXPECT_EQ(t.zAngles->lookupCell("/P_Z/P_Z_MIN"), t.zMin);
}

TEST(CellTree, TheEarlierOfTwoEqualIdentsIsFound) {
  CellTree t;
  auto* twin = static_cast<ResultCell*>(ResultCell::masterModelNew(ResultCell::staticClass(), t.app));
  twin->identSTR("D_PV");
  t.app->addChild(twin);
  // The twin was added after the fixture's D_PV, so the first match hides it from any lookup by
  // this path.
  EXPECT_EQ(t.app->lookupCell("APP/D_PV"), t.pv);
}

TEST(CellTree, AnUnknownKeyIsReportedAndAnswersNil) {
  CellTree t;
  // Both captures are declared after the tree and so are destroyed before it; the tree's teardown
  // runs outside them.
  RtErrors errors;
  CapturePrintf printed;
  EXPECT_EQ(t.app->lookupCell("APP/X_BAD/D_PV"), nullptr);
  EXPECT_EQ(t.app->lookupCell("APP/D_PV/"), nullptr);
  EXPECT_EQ(errors.count(), 0u);  // reported, but not as an error that ends the program
  // Each report opens with the part of the path that was not understood. For the first that is
  // "X_BAD/D_PV", reported by the application. For the second the trailing slash leaves nothing,
  // and the report comes from D_PV, one level down, hence the other class name.
  EXPECT_EQ(printed.text(),
            "X_BAD/D_PV\nClass : |App|\nMethod: |lookupCell:|\nunknown key\n"
            "\nClass : |ResultCell|\nMethod: |lookupCell:|\nunknown key\n");
}

TEST(CellTree, LookupByLabelPathIsCaseBlindAndIgnoresBlanksColonsAndSlashes) {
  CellTree t;
  struct Case {
    std::initializer_list<const char*> path;
    rt::Object* cell;
    int32_t fail;
  } cases[] = {
      {{"Test App", "Results", "pv value"}, t.pv, 0},
      {{"TEST APP", "Results", "PV: Value", "Results", "detail"}, t.detail, 0},
      {{"test/app", "Controls", "z angles", "m:i/n"}, t.zMin, 0},
      {{"Test App", "Attributes", "Misc", "Time"}, t.time, 0},
      {{"Test App", "Buttons", "Measure"}, t.measure, 0},
      {{"Controls", "Comment"}, t.comment, 0},
      {{"Test App", "Results", "Sub Set", "Results", "RMS"}, t.rms, 0},
      {{"Test App", "Results", "Detail"}, nullptr, 2},
      {{"Test App", "Results", "PV Value", "Buttons", "Measure"}, nullptr, 3},
      {{"Test App", "Gadgets", "Measure"}, nullptr, 1},
  };
  // A failing row's number is the index of the label that could not be matched. In "Test App",
  // "Results", "PV Value", "Buttons", "Measure" the first three are found and D_PV has no
  // "Buttons", so the answer is 3, not the 4 of the last label. The "Controls", "Comment" row
  // shows that the receiver's own label may be left out.
  for (const Case& c : cases) {
    rt::OrdCltn* l = labels(c.path);
    int32_t fail = 0;
    // The last index is inclusive: a path of five labels gives 4.
    int32_t max = static_cast<int32_t>(l->size()) - 1;
    EXPECT_EQ(t.app->lookupCellViaLabelCltn(l, 0, max, &fail), c.cell) << *c.path.begin() << " ... " << max;
    // The table's level counts only for rows that find nothing; for a found cell the level is
    // merely compared between the two ways of calling.
    if (!c.cell) {
      EXPECT_EQ(fail, c.fail) << max;
    }
    // The same by name, as settings files and scripts call it.
    int32_t by_name_fail = 0;
    // The call by name cannot take a plain int32_t pointer, so the address is wrapped as a record
    // value; the method then writes the level into by_name_fail through it.
    rt::Value found = t.app->perform(rt::sel<"lookupCellViaLabelCltn:curIndex:maxIndex:failIndex:">, l, 0, max,
                                     rt::Value::record(&by_name_fail, 0));
    EXPECT_EQ(found.obj(), c.cell) << *c.path.begin() << " ... " << max;
    EXPECT_EQ(by_name_fail, fail);
    free_labels(l);
  }
}

TEST(CellTree, ParameterCellsAnswerTheLabelLookUpByName) {
  CellTree t;
  rt::OrdCltn* l = labels({"Comment"});
  // The only label is matched against the receiver itself. No level is wanted, and a null
  // failIndex is accepted on this successful path.
  EXPECT_EQ(t.comment->perform(rt::sel<"lookupCellViaLabelCltn:curIndex:maxIndex:failIndex:">, l, 0, 0, nullptr).obj(),
            t.comment);
  free_labels(l);
}

TEST(CellTree, CustomResultsGoFirstInNumberOrderAndJoinTheSource) {
  CellTree t;
  auto* holder = static_cast<ResultCell*>(ResultCell::masterModelNew(ResultCell::staticClass(), t.app));
  // The source must be set before any custom result is added, since addChild registers such a cell
  // with the holder's source at that moment.
  holder->identSTR("D_HOLDER")->dataSource(t.pv);
  auto* plain = static_cast<ResultCell*>(ResultCell::masterModelNew(ResultCell::staticClass(), t.app));
  plain->identSTR("D_PV");
  holder->addChild(plain);
  ResultCell* custom[3];
  // Adding out of order makes the sorting visible: the list grows as 3, then 1 3, then 1 2 3, with
  // the plain cell last throughout.
  for (int n : {3, 1, 2}) {
    custom[n - 1] = rt::make<ResultCell>();
    custom[n - 1]->identSTR(("D_CUSTOM_RESULT_" + std::to_string(n)).c_str());
    holder->addChild(custom[n - 1]);
  }
  rt::OrdCltn* kids = holder->children();
  ASSERT_EQ(kids->size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(kids->at(i), custom[i]);
    // These cells came from rt::make without a master model, so it was addChild that gave them the
    // holder's.
    EXPECT_EQ(custom[i]->masterModel(), t.app);
    EXPECT_EQ(custom[i]->parent(), holder);
  }
  EXPECT_EQ(kids->at(3), plain);
  ASSERT_NE(t.pv->customChildren(), nullptr);
  // The source keeps its own list of the custom cells, although their parent is the holder and not
  // D_PV.
  EXPECT_EQ(t.pv->customChildren()->size(), 3u);
  t.app->addChild(holder);
}

TEST(CellTree, CustomIdentKindsNumberTiesAndTheirReports) {
  CellTree t;
  auto make = [&](const char* ident) {
    auto* c = rt::make<ResultCell>();
    c->identSTR(ident);
    return c;
  };
  auto* holder = make("D_HOLDER");
  holder->dataSource(t.pv);
  auto* plain = make("D_PV");
  holder->addChild(plain);
  // A custom result ident need only contain its prefix; a custom plot ident must begin with it.
  auto* inner = make("X_D_CUSTOM_RESULT_5");
  auto* notPlot = make("X_D_CUSTOM_PLOT_1");
  auto* plot = make("D_CUSTOM_PLOT_5");
  auto* bad = make("D_CUSTOM_RESULT_X");
  RtErrors errors;
  holder->addChild(inner);
  holder->addChild(notPlot);
  holder->addChild(plot);  // the same number goes ahead of the one already there
  EXPECT_EQ(errors.count(), 0u);
  holder->addChild(bad);   // no digits: reported, and it counts as 0
  EXPECT_EQ(errors.messages(),
            (std::vector<std::string>{"Class : |ResultCell|\nMethod: |addChild:|\ninvalid custom result or plot number"}));
  // The list grows step by step: inner, plain; then notPlot at the end as an ordinary cell; then
  // plot before inner, both being number 5; then bad in front as number 0.
  rt::OrdCltn* kids = holder->children();
  ASSERT_EQ(kids->size(), 5u);
  EXPECT_EQ(kids->at(0), bad);
  EXPECT_EQ(kids->at(1), plot);
  EXPECT_EQ(kids->at(2), inner);
  EXPECT_EQ(kids->at(3), plain);
  EXPECT_EQ(kids->at(4), notPlot);
  // Only bad, plot and inner are registered with the source. The bad number was reported but did
  // not keep its cell out.
  EXPECT_EQ(t.pv->customChildren()->size(), 3u);

  // Without a data source field the registration is reported and skipped; the cell is still placed.
  errors.clear();
  // This holder has neither a source of its own nor a parent to fall back on, so its dataSource is
  // nil.
  auto* orphanHolder = make("D_ORPHAN");
  auto* lone = make("D_CUSTOM_RESULT_1");
  orphanHolder->addChild(lone);
  EXPECT_EQ(errors.messages(),
            (std::vector<std::string>{"Class : |ResultCell|\nMethod: |addChild:|\nResultCell dataSource is nil\n"}));
  EXPECT_EQ(lone->parent(), orphanHolder);
  EXPECT_EQ(t.pv->customChildren()->size(), 3u);

  // addChild:after: refuses the receiver and its parent with its own report.
  errors.clear();
  holder->addChildAfter(holder, plain);
  plain->addChildAfter(holder, nullptr);
  EXPECT_EQ(errors.messages(), (std::vector<std::string>{"DataCell recursion", "DataCell recursion"}));
  // A refused add leaves no trace: the child list is still nil, not an empty list.
  EXPECT_EQ(plain->children(), nullptr);
  EXPECT_EQ(holder->children()->size(), 5u);

  // A cell without master model names itself and its path; with one, nothing is said.
  errors.clear();
  // The plain cell was added to a holder that had no master model itself, so it has none either.
  // The holder is not in the tree yet, which is why the reported path starts at D_HOLDER and not
  // at APP.
  plain->masterModelNilInMethod(rt::sel<"update">);
  holder->masterModel(t.app)->masterModelNilInMethod(rt::sel<"update">);
  EXPECT_EQ(errors.messages(), (std::vector<std::string>{
                                   "Class : |ResultCell|\nMethod: |update|\nDataCell has masterModel = nil, pathName = "
                                   "D_HOLDER/D_PV"}));
  t.app->addChild(holder);
  t.app->addChild(orphanHolder);
}

TEST(CellTree, CreationDefaults) {
  CellTree t;
  // A cell from rt::make has empty selectors and no master model; masterModelNew below fills in
  // all three.
  auto* bare = rt::make<ResultCell>();
  EXPECT_EQ(bare->masterModel(), nullptr);
  EXPECT_EQ(bare->dataValidSelector(), rt::Sel{});
  EXPECT_EQ(bare->dataRequestSelector(), rt::Sel{});
  EXPECT_EQ(bare->menuKey(), 0);
  EXPECT_EQ(bare->active(), 1);
  EXPECT_STREQ(bare->identSTR(), "");
  EXPECT_STREQ(bare->labelSTR(), "");
  bare->free();
  auto* made = static_cast<ResultCell*>(ResultCell::masterModelNew(ResultCell::staticClass(), t.app));
  EXPECT_EQ(made->masterModel(), t.app);
  EXPECT_EQ(made->dataValidSelector(), rt::sel<"dataValid">);
  EXPECT_EQ(made->dataRequestSelector(), rt::sel<"requestData">);
  made->free();
}

TEST(CellTree, CustomControlsGoFirstInNumberOrderAndReachTheDataCell) {
  CellTree t;
  ParamCell* custom[3];
  for (int n : {3, 1, 2}) {
    custom[n - 1] = rt::make<TextParam>();
    custom[n - 1]->identSTR(("P_CUSTOM_CONTROL_" + std::to_string(n)).c_str());
    t.zAngles->addChild(custom[n - 1]);
  }
  rt::OrdCltn* kids = t.zAngles->children();
  ASSERT_EQ(kids->size(), 5u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(kids->at(i), custom[i]);
  EXPECT_EQ(kids->at(3), t.zMin);
  ASSERT_NE(t.app->customControls(), nullptr);
  EXPECT_EQ(t.app->customControls()->size(), 3u);
}

// Custom controls added under a hook that only logs: one without a number is reported and
// goes first as number 0; a second control of an ident already there is added too.
TEST(CellTree, CustomControlsWithoutANumberOrWithATakenOneAreStillAdded) {
  // In each row made[0] is number 2 and is already in place. A new 2 goes ahead of it as a tie, X
  // or no digits count as 0 and go ahead, 1 goes ahead, and 9 goes behind, giving {0, 1}.
  const struct {
    const char* ident;
    const char* error;  // the report, or empty
    std::vector<int> order;  // the custom controls' places after the add: indexes into made[]
  } rows[] = {
      {"P_CUSTOM_CONTROL_2", "", {1, 0}},
      {"P_CUSTOM_CONTROL_X", "Class : |TextParam|\nMethod: |addChild:|\ninvalid custom control number", {1, 0}},
      {"P_CUSTOM_CONTROL_", "Class : |TextParam|\nMethod: |addChild:|\ninvalid custom control number", {1, 0}},
      {"P_CUSTOM_CONTROL_1", "", {1, 0}},
      {"P_CUSTOM_CONTROL_9", "", {0, 1}},
  };
  for (const auto& row : rows) {
    // Every row gets a fresh tree, so neither children nor registered controls carry over from the
    // row before.
    CellTree t;
    RtErrors errors;
    ParamCell* made[2];
    made[0] = rt::make<TextParam>();
    made[0]->identSTR("P_CUSTOM_CONTROL_2");
    t.zAngles->addChild(made[0]);
    made[1] = rt::make<TextParam>();
    made[1]->identSTR(row.ident);
    t.zAngles->addChild(made[1]);
    rt::OrdCltn* kids = t.zAngles->children();
    ASSERT_EQ(kids->size(), 4u) << row.ident;
    EXPECT_EQ(kids->at(0), made[row.order[0]]) << row.ident;
    EXPECT_EQ(kids->at(1), made[row.order[1]]) << row.ident;
    EXPECT_EQ(kids->at(2), t.zMin) << row.ident;
    EXPECT_EQ(made[1]->parent(), t.zAngles) << row.ident;
    // An empty error text means that no report at all is expected, not a report with empty text.
    EXPECT_EQ(errors.messages(), *row.error ? std::vector<std::string>{row.error} : std::vector<std::string>{})
        << row.ident;
    // Both controls are registered with the application, even when the number is invalid or the
    // ident is taken.
    EXPECT_EQ(t.app->customControls()->size(), 2u) << row.ident;
  }
}

TEST(CellTree, DuplicatesRemovalAndRecursion) {
  CellTree t;
  // Adding a cell that is already a child changes nothing: the count stays at 4.
  t.app->addChild(t.pv);
  EXPECT_EQ(t.app->children()->size(), 4u);
  t.zAngles->addChild(t.zMin);
  EXPECT_EQ(t.zAngles->children()->size(), 2u);

  auto* stray = rt::make<ResultCell>();
  stray->identSTR("D_STRAY");
  // This sets only the cell's pointer to its parent; no child list contains it. The removal below
  // therefore answers nil and must leave that pointer alone.
  stray->parent(t.pv);
  EXPECT_EQ(t.app->removeItem(stray), nullptr);
  EXPECT_EQ(stray->parent(), t.pv);
  stray->parent(nullptr);
  stray->free();

  // A successful removal answers the cell and clears its parent, which lets it be added back
  // below.
  EXPECT_EQ(t.app->removeItem(t.measure), t.measure);
  EXPECT_EQ(t.measure->parent(), nullptr);
  t.app->addActuator(t.measure);

  RtErrors errors;
  CapturePrintf printed;
  t.pv->addChild(t.pv);
  t.pv->addChild(t.app);
  t.zAngles->addChild(t.zAngles);
  // A data cell tells self and parent apart in its report. A parameter cell has one text for both
  // and prints its ident separately.
  EXPECT_EQ(errors.messages(), (std::vector<std::string>{
                                   "Class : |ResultCell|\nMethod: |addChild:|\nrecursion: newCell == self",
                                   "Class : |ResultCell|\nMethod: |addChild:|\nrecursion: newCell == parent",
                                   "ParamCell recursion"}));
  EXPECT_EQ(printed.text(), " paramCell recursion: P_Z\n");
  EXPECT_EQ(t.pv->children()->size(), 1u);
}

TEST(CellTree, ParameterCellRefusalsAndTheLabelLookUpPastItsEnd) {
  CellTree t;
  RtErrors errors;
  CapturePrintf printed;
  // The receiver's own parent is refused like the receiver itself.
  t.zMin->addChild(t.zAngles);
  EXPECT_EQ(t.zMin->children(), nullptr);
  EXPECT_EQ(printed.text(), " paramCell recursion: P_Z\n");
  // A cell without an ident is reported and, under a hook that only logs, still added.
  auto* nameless = rt::make<TextParam>();
  t.zAngles->addChild(nameless);
  EXPECT_EQ(errors.messages(), (std::vector<std::string>{"ParamCell recursion",
                                                         "Class : |TextParam|\nMethod: |addChild:|\nident not assigned"}));
  EXPECT_EQ(t.zAngles->children()->size(), 3u);
  EXPECT_EQ(nameless->parent(), t.zAngles);

  // A level past the last one answers nil even where the label matches; a failure level already
  // higher than the one reached is kept.
  rt::OrdCltn* l = labels({"Z Angles", "Min"});
  int32_t fail = 5;
  // Below a parameter cell the next label names a child directly, with no group label such as
  // "Controls" in between.
  EXPECT_EQ(t.zAngles->lookupCellViaLabelCltn(l, 0, 1, &fail), t.zMin);
  EXPECT_EQ(t.zAngles->lookupCellViaLabelCltn(l, 1, 0, &fail), nullptr);
  // Index 1 holds "Min", this cell's own label, but the last allowed index is 0, so the bound
  // decides before the label does. The level reached is 1, and the 5 already stored stays.
  EXPECT_EQ(t.zMin->lookupCellViaLabelCltn(l, 1, 0, &fail), nullptr);
  EXPECT_EQ(fail, 5);
  free_labels(l);

  // addChild:after: places the cell just after the given child and adopts it.
  t.zAngles->removeItem(nameless);
  nameless->free();
  auto* mid = rt::make<TextParam>();
  mid->identSTR("P_MID");
  // The order is checked before the insertion, so that finding mid at index 1 and P_Z_MAX at 2
  // proves it went between the two.
  ASSERT_EQ(t.zAngles->children()->at(0), t.zMin);
  ASSERT_EQ(t.zAngles->children()->at(1), t.zMax);
  t.zAngles->addChildAfter(mid, t.zMin);
  ASSERT_EQ(t.zAngles->children()->size(), 3u);
  EXPECT_EQ(t.zAngles->children()->at(1), mid);
  EXPECT_EQ(t.zAngles->children()->at(2), t.zMax);
  EXPECT_EQ(mid->parent(), t.zAngles);
}

TEST(CellTree, DataSourceFallsBackToTheParent) {
  CellTree t;
  // No source was set on this cell, so its parent answers; one set explicitly, as below, takes
  // precedence.
  EXPECT_EQ(t.detail->dataSource(), t.pv);
  EXPECT_EQ(t.app->dataSource(), nullptr);
  t.detail->dataSource(t.rms);
  EXPECT_EQ(t.detail->dataSource(), t.rms);
}

TEST(CellTree, AllCellsInPreOrderAndTheContextChain) {
  CellTree t;
  auto* all = rt::make<rt::OrdCltn>();
  t.app->addAllToCltn(all);
  // Each cell comes before the cells under it, and D_PV's detail before D_PV's next sibling.
  // Parameters, attributes and buttons are not collected.
  std::vector<rt::Object*> want = {t.app, t.pv, t.detail, t.plot, t.hidden, t.sub, t.rms};
  ASSERT_EQ(all->size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(all->at(static_cast<int>(i)), want[i]);
  // Only the list is freed, without freeContents as in free_labels, because the cells still belong
  // to the tree.
  all->free();

  auto* text = rt::make<rt::CharString>("Failed:");
  t.rms->describeContext(text);
  // The labels are appended to the text already there, from the cell itself up to the root, which
  // is why the text is emptied before the next call.
  EXPECT_STREQ(text->str(), "Failed:\n Sub Set \n Test App ");
  text->assignSTR("");
  t.zMin->describeContext(text);
  EXPECT_STREQ(text->str(), "\n Z Angles \n Test App ");
  text->free();
}

}  // namespace cell_tree_test
