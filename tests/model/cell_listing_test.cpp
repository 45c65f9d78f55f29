// Settings lines, regression values, label listings, copies and the archive of cells and
// configurations.
#include <gtest/gtest.h>

#include "cell_tree_fixture.h"
#include "core/hooks.h"
#include "model/cells/config.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/archive/ascii_filer.h"
#include "support/capture_printf.h"
#include "support/rt_errors.h"
#include "views/item_configs.h"
#include "views/number/num_vw_cfg.h"
#include "views/time_vw.h"

namespace cell_listing_test {

namespace {
using Lines = std::vector<std::string>;
}

// The prefix is one backslash for each level after the first: the group Controls at level 1 has
// none, Comment at level 2 has one and Limit at level 4 has three. The listing takes the colon off
// the label "Comment:" and the blanks off its value " first part ", but the colon inside "PV:
// Value" stays. Z Angles has no value of its own, so its line has no equals sign. The
// application's own label, the button, the attributes, the plot and the sub set do not appear.
TEST(CellListing, SettingsLinesOfTheApplication) {
  CellTree t;
  auto* list = rt::make<rt::OrdCltn>();
  t.app->addSettingsToCltn(list, 0);
  EXPECT_EQ(take_lines(list), (Lines{"Controls", "\\ Comment = first part", "\\ Z Angles", "\\\\ Min = -5",
                                     "\\\\ Max = 5", "Results", "\\ PV: Value", "\\\\ Controls",
                                     "\\\\\\ Limit = 2.5", "\\\\ Results", "\\\\\\ Detail"}));
}

TEST(CellListing, SettingsLinesLeaveOutKeyZeroAndEmptyGroups) {
  CellTree t;
  auto* list = rt::make<rt::OrdCltn>();
  // A result with neither parameters nor results below it gives just its own line, without group
  // headings.
  t.rms->addSettingsToCltn(list, 1);
  EXPECT_EQ(take_lines(list), (Lines{"RMS"}));

  // Key 0 takes a cell out together with what hangs below it: Min and Max go with Z Angles, Limit
  // and Detail with PV. The Results heading then disappears, while Controls keeps its heading with
  // no line under it.
  t.pv->menuKey(0);
  t.zAngles->menuKey(0);
  // Comment still holds its text, but this mark alone drops it from the settings.
  t.comment->dataInvalidWhenFiledIn(1);
  list = rt::make<rt::OrdCltn>();
  t.app->addSettingsToCltn(list, 0);
  EXPECT_EQ(take_lines(list), (Lines{"Controls"}));

  list = rt::make<rt::OrdCltn>();
  // Asked directly, a parameter takes its prefix from the level passed in: 4 gives three
  // backslashes, just as Limit has in the full listing.
  t.zMin->addSettingsToCltn(list, 4);
  EXPECT_EQ(take_lines(list), (Lines{"\\\\\\ Min = -5"}));
}

// The sub set opens a block of its own: a "#" line comes before it and its head is back at level
// 1, without a prefix. Unlike the settings, this dump shows the attributes, leaves out Limit and
// puts Detail straight below PV with no Results heading between them.
TEST(CellListing, RegressionValuesOfTheApplication) {
  CellTree t;
  t.app->setDataNeededAllForRegressionTest();
  // An update mode other than 0 does not bring a result with menu key 0 into the dump; Hidden is
  // absent from the expected lines.
  t.hidden->updateMode(1);
  auto* list = rt::make<rt::OrdCltn>();
  t.app->addRegressionTestValuesToCltn(list, 1);
  EXPECT_EQ(take_lines(list), (Lines{"Test App", "\\ Attributes", "\\\\ Misc", "\\\\\\ Time = 12:00", "\\ Results",
                                     "\\\\ PV: Value", "\\\\\\ Detail", "#", "Sub Set", "\\ Results", "\\\\ RMS"}));
}

TEST(CellListing, RegressionHeadsByLevelKeyAndUpdateMode) {
  CellTree t;
  // The blank, tab and line end around the label must not reach the heads compared below.
  t.pv->labelSTR(" \tPV: Value \n");
  // Levels up to 1 give no prefix, and each further level adds one backslash, so level 3 gives
  // two. The menu key is named only when it is 0 and the update mode only when it is not 0, with
  // the key first when both apply.
  struct Case {
    int level, key, mode;
    const char* head;
  } cases[] = {
      {-1, 3, 0, "PV: Value"},
      {0, 3, 0, "PV: Value"},
      {1, 3, 0, "PV: Value"},
      {2, 3, 0, "\\ PV: Value"},
      {3, 3, 0, "\\\\ PV: Value"},
      {1, 0, 0, "PV: Value (menuKey=0)"},
      {1, 1, 0, "PV: Value"},
      {1, 3, 1, "PV: Value (updateMode=1)"},
      {1, 3, -1, "PV: Value (updateMode=-1)"},
      {2, 0, 2, "\\ PV: Value (menuKey=0) (updateMode=2)"},
  };
  for (const Case& c : cases) {
    t.pv->menuKey(c.key)->updateMode(c.mode);
    // The caller owns the returned string; Owned frees it at the end of each round.
    rt::Owned<rt::CharString> head(t.pv->getCellDescrForRegressionTest(c.level));
    EXPECT_STREQ(head->str(), c.head) << c.level << " " << c.key << " " << c.mode;
  }
  // The application is its own master model and never carries either suffix.
  ASSERT_EQ(t.app->masterModel(), t.app);
  t.app->menuKey(0)->updateMode(2);
  rt::Owned<rt::CharString> head(t.app->getCellDescrForRegressionTest(1));
  EXPECT_STREQ(head->str(), "Test App");
  t.pv->menuKey(3)->updateMode(0);
  t.app->menuKey(1)->updateMode(0);
}

TEST(CellListing, ARegressionLineCarriesTheErrorAndTheDumpGoesOn) {
  CellTree t;
  // With fail_ set, process sends its message to the application, marks the result invalid and
  // raises userAbortFlag. The dump must put the message on PV's line and still list Detail and the
  // sub set.
  t.pv->fail_ = 1;
  t.sub->menuKey(0);
  auto* list = rt::make<rt::OrdCltn>();
  t.app->addRegressionTestValuesToCltn(list, 1);
  // The message is sent as "Cannot compute\n this result. " and has to fit on one line: the line
  // end becomes a blank, which makes two with the blank after it, and the trailing blank goes.
  EXPECT_EQ(take_lines(list), (Lines{"Test App", "\\ Attributes", "\\\\ Misc", "\\\\\\ Time = 12:00", "\\ Results",
                                     "\\\\ PV: Value (ERROR: Cannot compute  this result.)", "\\\\\\ Detail", "#",
                                     "Sub Set (menuKey=0)", "\\ Results", "\\\\ RMS"}));
  // The failing result raised this flag, so 0 here shows that the dump lowered it again; left up,
  // it would look like an abort by the user.
  EXPECT_EQ(userAbortFlag, 0);
}

TEST(CellListing, APendingAbortStopsTheRegressionDump) {
  CellTree t;
  // The abort check finds the user's abort and raises the flag, as the program's check does.
  tb_check_abort_fn saved = tb_check_abort;
  // The hook is a plain function pointer, so the lambda can capture nothing and reports through
  // the global flag.
  tb_check_abort = [](void*) {
    userAbortFlag = 1;
    return 1;
  };
  auto* list = rt::make<rt::OrdCltn>();
  // Asked directly, the result adds no line at all, whereas the application below has already
  // written its own head when the abort takes effect.
  t.pv->addRegressionTestValuesToCltn(list, 1);
  EXPECT_TRUE(take_lines(list).empty());
  list = rt::make<rt::OrdCltn>();
  t.app->addRegressionTestValuesToCltn(list, 1);
  EXPECT_EQ(take_lines(list), (Lines{"Test App"}));
  tb_check_abort = saved;
  // process logs the identifier before anything else, so an empty log proves that no result was
  // computed.
  EXPECT_TRUE(ResultCell::log().empty());
}

TEST(CellListing, AnAbortCheckThatFailsTellsTheApplicationAndMarksTheLine) {
  CellTree t;
  tb_check_abort_fn saved = tb_check_abort;
  tb_check_abort = [](void*) { return 1; };  // pending, but the user-abort flag not raised
  auto* list = rt::make<rt::OrdCltn>();
  t.pv->addRegressionTestValuesToCltn(list, 1);
  // The hook is global and is put back before the first ASSERT: a failing ASSERT leaves the test
  // at once and would hand the changed hook to the tests that follow.
  tb_check_abort = saved;
  Lines lines = take_lines(list);
  ASSERT_FALSE(lines.empty());
  // Unlike the message of a failed result, this text keeps the blanks at both of its ends.
  EXPECT_EQ(lines[0], "PV: Value (ERROR:  Processing aborted. )");
  EXPECT_EQ(t.app->errorNum(), 916);
  EXPECT_TRUE(ResultCell::log().empty());  // nothing was computed
}

TEST(CellListing, TreeListing) {
  CellTree t;
  auto* list = rt::make<rt::OrdCltn>();
  // The root stands at level 0 without indent and each level below adds two blanks; labels appear
  // without values. Buttons and Plots, which the settings and the regression dump leave out, have
  // headings here, but Hidden with its menu key 0 is missing again.
  t.app->addTreeListToCltn(list, 0);
  EXPECT_EQ(take_lines(list),
            (Lines{"Test App", "  Buttons", "    Measure", "  Controls", "    Comment", "    Z Angles", "      Min",
                   "      Max", "  Attributes", "    Misc", "      Time", "  Results", "    PV: Value",
                   "      Controls", "        Limit", "      Results", "        Detail", "  Plots",
                   "    Profile Plot", "  Sub Set", "    Results", "      RMS"}));
}

TEST(CellListing, CopiesHaveNewTextsAndNoTree) {
  CellTree t;
  // Computing the result and asking for its path first gives the original a valid state and a path
  // string, so the checks can tell what the copy takes over.
  t.pv->requestData();
  t.pv->pathName();
  auto* c = static_cast<ResultCell*>(t.pv->copy());
  EXPECT_STREQ(c->identSTR(), "D_PV");
  EXPECT_STREQ(c->labelSTR(), "PV: Value");
  // The copy has no parent and still answers the original's path. The check after this one
  // compares pointers: the text is equal but the string is another object, so the copy can be
  // freed without touching the original's.
  EXPECT_STREQ(c->pathName()->str(), "APP/D_PV");
  EXPECT_NE(c->pathName(), t.pv->pathName());
  EXPECT_EQ(c->parent(), nullptr);
  EXPECT_EQ(c->parameters(), nullptr);
  EXPECT_EQ(c->children(), nullptr);
  EXPECT_EQ(c->dataValid(), 0);
  // The master model is the link that survives copying, while parent, parameters and children are
  // null.
  EXPECT_EQ(c->masterModel(), t.app);
  c->free();

  auto* p = static_cast<ParamCell*>(t.zAngles->copy());
  EXPECT_STREQ(p->identSTR(), "P_Z");
  // Min and Max stay with the original; copying a parameter does not copy what hangs below it.
  EXPECT_EQ(p->children(), nullptr);
  EXPECT_EQ(p->parent(), nullptr);
  p->free();
}

TEST(CellListing, AnArchivedCellCarriesNoTreeAndReadsBackEqual) {
  CellTree t;
  t.pv->requestData();
  std::string text = rt::archive_text(t.pv);
  // The search is case-sensitive: "App" would match the application's label "Test App", but not a
  // path such as "APP/D_PV".
  EXPECT_EQ(text.find("App"), std::string::npos) << text;
  EXPECT_EQ(text.find("OrdCltn"), std::string::npos) << text;
  // The cell in memory is as before.
  EXPECT_EQ(t.pv->parent(), t.app);
  EXPECT_EQ(t.pv->masterModel(), t.app);
  EXPECT_EQ(t.pv->dataValid(), 1);
  EXPECT_EQ(t.pv->parameters()->size(), 1u);

  rt::ReadResult r = rt::archive_read_bytes(text);
  ASSERT_NE(r.root, nullptr) << r.error;
  ASSERT_TRUE(r.root->is<ResultCell>());
  auto* back = static_cast<ResultCell*>(r.root);
  EXPECT_STREQ(back->identSTR(), "D_PV");
  EXPECT_STREQ(back->labelSTR(), "PV: Value");
  EXPECT_STREQ(back->pathName()->str(), "APP/D_PV");
  EXPECT_EQ(back->menuKey(), 3);
  // The cell was valid when it was archived and comes back invalid, so its result has to be
  // computed again after reading.
  EXPECT_EQ(back->dataValid(), 0);
  EXPECT_EQ(back->parent(), nullptr);
  // Archiving the cell just read gives the same text, although it is invalid and the original is
  // valid: the round trip is stable and the valid state makes no difference to the text.
  EXPECT_EQ(rt::archive_text(back), text);
  back->free();

  t.comment->dataInvalidWhenFiledIn(1);
  r = rt::archive_read_bytes(rt::archive_text(t.comment));
  ASSERT_NE(r.root, nullptr) << r.error;
  auto* comment = static_cast<TextParam*>(r.root);
  // The stored value keeps its outer blanks; trimming happens only in the listings. The mark set
  // above makes the cell read back invalid but leaves the one in memory valid.
  EXPECT_STREQ(comment->value_.text(), " first part ");
  EXPECT_EQ(comment->dataValid(), 0);
  EXPECT_EQ(t.comment->dataValid(), 1);
  comment->free();
}

namespace {

// The window arrangement of the test application: one window with a text item on the comment, a
// number item on the result, a time item stored the old way and a custom control item.
struct Arrangement {
  explicit Arrangement(CellTree& t) {
    // The master is created without a master and is then named as its own; the window and the
    // items made after it are handed this one.
    master = Config::createInterfaceFor(StdVwCfg::staticClass(), t.app, nullptr);
    master->masterConfig(master);
    window = Config::createInterfaceFor(StdVwCfg::staticClass(), t.sub, master);
    window->origin(0x00100020)->extent(0x01000080);
    master->addFrontConfig(window);
    comment = Config::createInterfaceFor(StrVwCfg::staticClass(), t.comment, master);
    result = Config::createInterfaceFor(NumVwCfg::staticClass(), t.pv, master);
    // A StrVwCfg on the time cell is the old form. Label, font, layout, border width and origin
    // are set to distinct values so that a test can see whether patching carries them over.
    clock = static_cast<StrVwCfg*>(Config::createInterfaceFor(StrVwCfg::staticClass(), t.time, master));
    clock->labelSTR("Clock")->fontNameSTR("Arial")->layout(2)->borderWidth(3);
    clock->origin(0x00050006);
    // This control is not part of CellTree, so a freshly built tree has no cell for its path and
    // only the archive can supply it.
    custom = rt::make<TextParam>();
    custom->identSTR("P_CUSTOM_CONTROL_1")->labelSTR("Mine");
    t.zAngles->addChild(custom);
    customItem = Config::createInterfaceFor(StrVwCfg::staticClass(), custom, master);
    // The order of adding fixes the places that the test reads back: 0 comment, 1 result, 2 clock,
    // 3 custom control. The cast on clock is needed because a braced list in a range-for must have
    // elements of one type.
    for (Config* c : {comment, result, static_cast<Config*>(clock), customItem}) window->addFrontConfig(c);
  }
  Config* master;
  Config* window;
  Config* comment;
  Config* result;
  StrVwCfg* clock;
  TextParam* custom;
  Config* customItem;
};

}  // namespace

TEST(CellArchive, AnApplicationArrangementReadsBackAndEngagesByPath) {
  CellTree t;
  Arrangement a(t);
  EXPECT_STREQ(a.comment->clientPathNameSTR(), "APP/P_COMMENT");
  EXPECT_STREQ(a.result->clientPathNameSTR(), "APP/D_PV");
  EXPECT_EQ(t.pv->dataValid(), 1);  // the item made the result compute

  std::string text = rt::archive_text(a.master);
  EXPECT_EQ(text.find("#ResultCell"), std::string::npos);  // ordinary cells are found by path
  EXPECT_NE(text.find("#TextParam"), std::string::npos);   // the custom control travels along
  EXPECT_EQ(a.comment->client(), t.comment);               // the configuration in memory is unchanged

  rt::ReadResult r = rt::archive_read_bytes(text);
  ASSERT_NE(r.root, nullptr) << r.error;
  auto* master = static_cast<Config*>(r.root);
  // Compared before any client is engaged, since at this point the configurations should hold just
  // what was read.
  EXPECT_EQ(rt::archive_text(master), text);
  ASSERT_EQ(master->frontConfigs()->size(), 1u);
  auto* window = static_cast<Config*>(master->frontConfigs()->at(0));
  EXPECT_EQ(window->origin(), 0x00100020u);
  ASSERT_EQ(window->frontConfigs()->size(), 4u);
  // The lambda looks the item up anew at each call, so after patchConfigsAll item(2) is whatever
  // then stands at that place, not a pointer from before.
  auto item = [&](int i) { return static_cast<Config*>(window->frontConfigs()->at(i)); };
  EXPECT_EQ(item(0)->client(), nullptr);
  EXPECT_EQ(item(0)->masterConfig(), master);
  ASSERT_NE(item(3)->client(), nullptr);
  EXPECT_STREQ(static_cast<ParamCell*>(item(3)->client())->identSTR(), "P_CUSTOM_CONTROL_1");

  // A freshly built application: the arrangement finds its cells again by path.
  CellTree fresh;
  // Paths begin at the application, so the master needs its client before any lookup. Patching
  // comes before engaging, so the time item already has its new class when it gets its cell.
  master->client(fresh.app);
  master->patchConfigsAll();
  EXPECT_TRUE(item(2)->isMemberOf(TimeVwCfg::staticClass()));
  EXPECT_STREQ(static_cast<ItemVwCfg*>(item(2))->labelSTR(), "Clock");
  EXPECT_STREQ(static_cast<ItemVwCfg*>(item(2))->fontNameSTR(), "Arial");
  EXPECT_EQ(static_cast<ItemVwCfg*>(item(2))->layout(), 2);
  EXPECT_EQ(static_cast<ItemVwCfg*>(item(2))->borderWidth(), 3);
  EXPECT_EQ(item(2)->origin(), 0x00050006u);
  EXPECT_EQ(item(2)->backConfig(), window);
  // Remembered to show that neither engaging nor disengaging exchanges the control that came with
  // the item, while clients found by path go back to null.
  rt::Object* customCell = item(3)->client();
  EXPECT_EQ(master->engageClientsAll(), 1);
  EXPECT_EQ(item(0)->client(), fresh.comment);
  EXPECT_EQ(item(1)->client(), fresh.pv);
  EXPECT_EQ(item(2)->client(), fresh.time);
  EXPECT_EQ(window->client(), fresh.sub);
  master->disengageClientsAll();
  EXPECT_EQ(item(1)->client(), nullptr);
  EXPECT_EQ(item(3)->client(), customCell);  // read with its item, the custom control is the item's
  master->deleteConfig();

  // Arrangement has no destructor, so the test itself lets go of the cells and deletes the
  // configurations while the trees still exist.
  a.master->disengageClientsAll();
  a.master->deleteConfig();
}

TEST(CellArchive, AMissingPathIsLoggedAndStopsTheEngagement) {
  CellTree t;
  Config* master = Config::createInterfaceFor(StdVwCfg::staticClass(), t.app, nullptr);
  master->masterConfig(master);
  auto* lost = rt::make<NumVwCfg>();
  lost->clientPathNameSTR("APP/D_GONE");
  auto* later = rt::make<NumVwCfg>();
  later->clientPathNameSTR("APP/D_PV");
  auto* old = rt::make<NumVwCfg>();
  old->clientPathNameSTR("APP/D_OBSOLETE_THING");
  // The order matters: old comes first and its path is passed over without a message, lost stops
  // the engagement, and later keeps a null client although its path exists.
  master->addFrontConfig(old)->addFrontConfig(lost)->addFrontConfig(later);
  lost->masterConfig(master);
  later->masterConfig(master);
  old->masterConfig(master);
  CapturePrintf printed;
  EXPECT_EQ(master->engageClientsAll(), 0);
  EXPECT_EQ(printed.text(), "In NumVwCfg |lookupClients|\n\tNumVwCfg cannot find this path:\n\t\tAPP/D_GONE\n");
  EXPECT_EQ(old->client(), nullptr);
  EXPECT_EQ(later->client(), nullptr);
  master->disengageClientsAll();
  master->deleteConfig();
}

TEST(CellArchive, ADamagedPathInAFileIsReportedAndNotEngaged) {
  CellTree t;
  auto* saved = rt::make<NumVwCfg>();
  saved->clientPathNameSTR("APP/D_PV");
  std::string text = rt::archive_text(saved);
  saved->free();
  // The new path has eight characters like the old one, so the text keeps its length and still
  // reads; the damage shows only when the path is looked up.
  text.replace(text.find("APP/D_PV"), 8, "APP/Q_BA");  // damaged in the file
  rt::ReadResult r = rt::archive_read_bytes(text);
  ASSERT_NE(r.root, nullptr) << r.error;
  auto* item = static_cast<Config*>(r.root);
  Config* master = Config::createInterfaceFor(StdVwCfg::staticClass(), t.app, nullptr);
  master->masterConfig(master);
  master->addFrontConfig(item);
  item->masterConfig(master);
  RtErrors errors;
  CapturePrintf printed;
  EXPECT_EQ(master->engageClientsAll(), 0);
  EXPECT_EQ(item->client(), nullptr);
  // The unknown key is reported in the printed text and raises no runtime error.
  EXPECT_EQ(errors.count(), 0u);
  EXPECT_NE(printed.text().find("unknown key"), std::string::npos);
  EXPECT_NE(printed.text().find("NumVwCfg cannot find this path:\n\t\tAPP/Q_BA\n"), std::string::npos);
  master->disengageClientsAll();
  master->deleteConfig();
}

TEST(CellArchive, ConfigurationTreeAndGeometry) {
  RtErrors errors;
  auto* back = rt::make<Config>();
  auto* a = rt::make<Config>();
  auto* b = rt::make<Config>();
  auto* other = rt::make<Config>();
  EXPECT_EQ(a->origin(), Config::kUnset);
  EXPECT_EQ(a->extent(), Config::kUnset);
  a->moveBy(0x00010001);
  EXPECT_EQ(a->origin(), Config::kUnset);

  back->addFrontConfig(a)->addFrontConfig(b);
  back->origin(0x000A0005);
  a->origin(0x00000006);
  b->origin(0xFFFF0000);
  // The step is x 1 in the high half and y 2 in the low half, and it reaches the front
  // configurations too: a goes from x 0, y 6 to x 1, y 8, and b from x 0xFFFF to x 0.
  back->moveBy(0x00010002);
  EXPECT_EQ(back->origin(), 0x000B0007u);
  EXPECT_EQ(a->origin(), 0x00010008u);
  EXPECT_EQ(b->origin(), 0x00000002u);  // each half wraps on its own

  auto* p = rt::make<Config>();
  auto* q = rt::make<Config>();
  p->origin(0x000A0005);
  q->origin(0x00000006);
  EXPECT_EQ(p->originCompare(q), -1);
  q->origin(0x00000005);
  EXPECT_EQ(p->originCompare(q), 1);
  EXPECT_EQ(q->originCompare(q), 0);
  p->free();
  q->free();

  // The last element of the list is the frontmost one.
  a->moveToFront();
  EXPECT_EQ(back->frontConfigs()->lastElement(), a);
  // Adding a to another configuration takes it out of its former one, so back is left with b
  // alone.
  other->addFrontConfig(a);
  EXPECT_EQ(back->frontConfigs()->size(), 1u);
  EXPECT_EQ(a->backConfig(), other);
  // Both calls would close a loop, the first with a itself and the second with the configuration
  // that holds a. Each is refused with an error and the tree stays as it was.
  a->addFrontConfig(a);
  a->addFrontConfig(other);
  EXPECT_EQ(errors.messages(), (std::vector<std::string>{"Config recursion", "Config recursion"}));

  auto* shared = rt::make<Config>();
  // Attaching a configuration marked this way adds a share, so the count is 2. Freeing the front
  // configurations gives up that share and clears the link back, and the test still has to free
  // its own.
  shared->sharedWhenAttached(1);
  back->addFrontConfig(shared);
  EXPECT_EQ(shared->shareCount(), 2u);
  back->freeFrontConfigs();
  EXPECT_EQ(shared->shareCount(), 1u);
  EXPECT_EQ(shared->backConfig(), nullptr);
  shared->free();
  back->free();
  other->freeFrontConfigs();
  other->free();
}

// Origins order by y, then x, each half a signed 16-bit value; an unset origin moves nothing,
// not even the configurations in front of it.
TEST(CellArchive, OriginOrderIsSignedAndAnUnsetOriginHoldsItsSubtree) {
  // The pair 0x80007FFF and 0x7FFF7FFF has equal y, so x decides between -32768 and 32767. Their
  // difference, -65535, would wrap to 1 in 16 bits and turn the order round, so the halves cannot
  // be compared by a 16-bit subtraction.
  struct {
    uint32_t p, q;
    int32_t order;
  } cases[] = {
      {0x000A0005, 0x00000006, -1},  // smaller y first, whatever x
      {0x00000006, 0x000A0005, 1},
      {0x0000FFFF, 0x00000001, -1},  // y -1 above y 1
      {0x00000000, 0x0000FFFF, 1},
      {0x00000005, 0x000A0005, -1},  // equal y: smaller x first
      {0xFFFF0005, 0x00010005, -1},  // x -1 left of x 1
      {0x00010005, 0xFFFF0005, 1},
      {0x80007FFF, 0x7FFF7FFF, -1},  // x -32768 against 32767
      {0x00030004, 0x00030004, 0},
  };
  auto* p = rt::make<Config>();
  auto* q = rt::make<Config>();
  for (const auto& c : cases) {
    p->origin(c.p);
    q->origin(c.q);
    EXPECT_EQ(p->originCompare(q), c.order) << std::hex << c.p << " " << c.q;
  }
  p->free();
  q->free();

  auto* back = rt::make<Config>();
  auto* front = rt::make<Config>();
  EXPECT_EQ(back->active(), 1);
  back->addFrontConfig(front);
  front->origin(0x00020003);
  back->moveBy(0x00010001);
  EXPECT_EQ(back->origin(), Config::kUnset);
  EXPECT_EQ(front->origin(), 0x00020003u);
  back->origin(0x7FFF7FFE);  // one short of unset in y: set, and it moves
  // Only y grows, from 0x7FFE to 0x7FFF, and the sum equals kUnset. The origin was set when the
  // move began, so front still follows, from y 3 to y 4.
  back->moveBy(0x00000001);
  EXPECT_EQ(back->origin(), Config::kUnset);
  EXPECT_EQ(front->origin(), 0x00020004u);
  back->freeFrontConfigs();
  back->free();
}

TEST(CellArchive, AnEmptyPathIsLoggedAsNull) {
  CellTree t;
  Config* master = Config::createInterfaceFor(StdVwCfg::staticClass(), t.app, nullptr);
  master->masterConfig(master);
  auto* blank = rt::make<NumVwCfg>();
  blank->clientPathNameSTR("");
  master->addFrontConfig(blank);
  blank->masterConfig(master);
  CapturePrintf printed;
  EXPECT_EQ(master->engageClientsAll(), 0);
  // This case has a message of its own, but it ends the engagement with 0 just as a path that
  // finds no cell does.
  EXPECT_EQ(printed.text(), "In NumVwCfg |lookupClients|\n\tNumVwCfg client path name is NULL\n");
  master->disengageClientsAll();
  master->deleteConfig();
}

namespace {

// Two results under the sub set that share one identifier, as a cell's tilt of its test and of
// its reference area do.
std::pair<ResultCell*, ResultCell*> add_twin_tilts(CellTree& t) {
  ResultCell* pair[2];
  const char* labels[2] = {"Tilt (Test)", "Tilt (Ref)"};
  for (int i = 0; i < 2; ++i) {
    pair[i] = static_cast<ResultCell*>(ResultCell::masterModelNew(ResultCell::staticClass(), t.app));
    pair[i]->identSTR("D_TILT")->labelSTR(labels[i])->menuKey(3);
    // The order of adding decides the paths: the first twin keeps the plain one, and the second
    // gets its label in brackets.
    t.sub->addChild(pair[i]);
  }
  return {pair[0], pair[1]};
}

}  // namespace

TEST(CellArchive, AWindowOnOneOfTwinIdentsReopensOnTheSameCell) {
  CellTree t;
  auto [test, ref] = add_twin_tilts(t);
  Config* master = Config::createInterfaceFor(StdVwCfg::staticClass(), t.app, nullptr);
  master->masterConfig(master);
  Config* onRef = Config::createInterfaceFor(NumVwCfg::staticClass(), ref, master);
  Config* onTest = Config::createInterfaceFor(NumVwCfg::staticClass(), test, master);
  Config* onRms = Config::createInterfaceFor(NumVwCfg::staticClass(), t.rms, master);
  master->addFrontConfig(onRef)->addFrontConfig(onTest)->addFrontConfig(onRms);
  // The first twin and cells of identifiers of their own keep their plain paths.
  EXPECT_STREQ(onRef->clientPathNameSTR(), "APP/D_SUB/D_TILT[Tilt (Ref)]");
  EXPECT_STREQ(onTest->clientPathNameSTR(), "APP/D_SUB/D_TILT");
  EXPECT_STREQ(onRms->clientPathNameSTR(), "APP/D_SUB/D_SUB_RMS");

  rt::ReadResult r = rt::archive_read_bytes(rt::archive_text(master));
  ASSERT_NE(r.root, nullptr) << r.error;
  auto* read = static_cast<Config*>(r.root);
  // The twins have to be added to the new tree before engaging, in the same order, because the
  // plain path means the first of them.
  CellTree fresh;
  auto [freshTest, freshRef] = add_twin_tilts(fresh);
  read->client(fresh.app);
  read->patchConfigsAll();
  ASSERT_EQ(read->engageClientsAll(), 1);
  auto item = [&](int i) { return static_cast<Config*>(read->frontConfigs()->at(i))->client(); };
  EXPECT_EQ(item(0), freshRef);
  EXPECT_EQ(item(1), freshTest);
  EXPECT_EQ(item(2), fresh.rms);
  read->disengageClientsAll();
  read->deleteConfig();

  // A labelled part whose label no sibling carries finds nothing and is reported.
  auto* lost = rt::make<NumVwCfg>();
  lost->clientPathNameSTR("APP/D_SUB/D_TILT[Tilt (Side)]");
  // This item is not added to the master's front configurations, so it is engaged by itself and
  // freed by itself.
  lost->masterConfig(master);
  CapturePrintf printed;
  EXPECT_EQ(lost->engageClients(), 0);
  EXPECT_NE(printed.text().find("APP/D_SUB/D_TILT[Tilt (Side)]"), std::string::npos);
  lost->free();
  master->disengageClientsAll();
  master->deleteConfig();
}

}  // namespace cell_listing_test
