// Parameter cells and the lifetime operations of cells and configurations.
#include <gtest/gtest.h>

#include <cstdio>

#include "cell_tree_fixture.h"
#include "model/cells/config.h"
#include "support/rt_errors.h"
#include "support/temp_dir.h"
#include "views/item_configs.h"
#include "views/number/num_vw_cfg.h"

namespace param_cell_test {

TEST(ParamCellState, ReadOnlyAndResetNotifyOnlyOnChange) {
  CellTree t;
  Watcher* w = rt::make<Watcher>();
  t.comment->addDependent(w);
  // The cell is already writable, so this call changes nothing and must stay silent.
  t.comment->readOnly(0);
  EXPECT_TRUE(w->heard.empty());
  t.comment->readOnly(1);
  EXPECT_EQ(w->heard, (std::vector<std::string>{"P_COMMENT:readOnly:"}));
  t.comment->reset();
  EXPECT_EQ(t.comment->dataValid(), 0);
  // The cell is invalid by now, so the second reset adds no notice and "changed" is heard once.
  t.comment->reset();
  EXPECT_EQ(w->heard, (std::vector<std::string>{"P_COMMENT:readOnly:", "P_COMMENT:changed"}));
  t.comment->removeDependent(w);
  w->free();

  t.zAngles->resetAll();
  EXPECT_EQ(t.zMin->dataValid(), 0);
  t.app->shareAll();
  EXPECT_EQ(t.rms->shareCount(), 2u);
  // shareAll raised the count of cells below app as well, so a share is given back here cell by
  // cell, until rms is at 1 again. The casts give the braced list one element type.
  for (DataCell* c : {static_cast<DataCell*>(t.app), static_cast<DataCell*>(t.pv), static_cast<DataCell*>(t.detail),
                      static_cast<DataCell*>(t.plot), static_cast<DataCell*>(t.hidden),
                      static_cast<DataCell*>(t.sub), static_cast<DataCell*>(t.rms)})
    c->free();
  EXPECT_EQ(t.rms->shareCount(), 1u);
}

TEST(ParamCellState, ListingsPrintAndTheConfigurationThatShowsIt) {
  CellTree t;
  auto* list = rt::make<rt::OrdCltn>();
  // The second argument is the starting depth: 1 puts one space before the top label and three
  // before its children, which are indented by two more.
  t.zAngles->addTreeListToCltn(list, 1);
  EXPECT_EQ(take_lines(list), (std::vector<std::string>{" Z Angles", "   Min", "   Max"}));

  TempDir dir;
  std::string p = dir / "print.txt";
  FILE* f = fopen(p.c_str(), "w");
  t.zMax->printOn(f);
  fclose(f);
  EXPECT_EQ(TempDir::read(p), "Max APP/P_Z/P_Z_MAX\n");

  EXPECT_EQ(t.comment->config(), nullptr);
  // The first configuration made for the cell is the one config() answers; making a second does
  // not replace it. other goes first, and once item is gone too the cell answers null.
  Config* item = Config::createInterfaceFor(StrVwCfg::staticClass(), t.comment, nullptr);
  Config* other = Config::createInterfaceFor(NumVwCfg::staticClass(), t.comment, nullptr);
  EXPECT_EQ(t.comment->config(), item);
  other->deleteConfig();
  item->deleteConfig();
  EXPECT_EQ(t.comment->config(), nullptr);
}

// An attribute menu may hold result cells beside its parameter cells: every walk of the menu takes
// each kind as what it is.
TEST(ParamCellState, AResultCellInAnAttributeMenu) {
  CellTree t;
  auto* count = static_cast<ResultCell*>(DataCell::masterModelNew(ResultCell::staticClass(), t.app));
  count->identSTR("A_COUNT")->labelSTR("Count:");
  t.misc->perform(rt::sel<"addChild:">, count);
  auto* after = rt::make<TextParam>();
  after->identSTR("A_AFTER")->labelSTR("After:");
  t.misc->addChild(after);
  // Made valid so that the zero after resetAll shows that the reset reached this cell.
  after->validNow();
  // Found by path and by labels; listed with the menu; not among the parameter cells.
  EXPECT_EQ(t.app->lookupCell("APP/A_MISC/A_COUNT"), count);
  EXPECT_EQ(t.app->lookupCell("APP/A_MISC/A_AFTER"), after);
  auto* labels = rt::make<rt::OrdCltn>();
  // "Count" is given without its colon and must still match the label "Count:".
  for (const char* l : {"Misc", "Count"}) labels->add(rt::make<rt::CharString>(l));
  int32_t fail = 0;
  EXPECT_EQ(t.misc->lookupCellViaLabelCltn(labels, 0, 1, &fail), count);
  // The strings were made for this list, so they go with it. The list of cells further down is
  // freed without its contents, which belong to the tree.
  labels->freeContents();
  labels->free();
  auto* lines = rt::make<rt::OrdCltn>();
  t.misc->addTreeListToCltn(lines, 0);
  EXPECT_EQ(take_lines(lines), (std::vector<std::string>{"Misc", "  Time", "  Count:", "  After"}));
  auto* all = rt::make<rt::OrdCltn>();
  t.misc->addAllToCltn(all);
  EXPECT_EQ(all->size(), 3u);
  EXPECT_FALSE(all->contains(count));
  all->free();
  // A reset of the menu resets the result too; the archive check accepts it.
  count->process();
  ASSERT_EQ(count->dataValid(), 1);
  t.misc->resetAll();
  EXPECT_EQ(count->dataValid(), 0);
  EXPECT_EQ(after->dataValid(), 0);
  EXPECT_EQ(t.misc->checkArchived(), nullptr);
  // An object that is neither kind is refused by name.
  RtErrors errors;
  rt::Object* stranger = rt::make<rt::OrdCltn>();
  t.misc->perform(rt::sel<"addChild:">, stranger);
  EXPECT_EQ(t.misc->children()->size(), 3u);
  EXPECT_EQ(errors.count(), 1u);
  stranger->free();
}  // the fixture frees the menu with both kinds of children (the leak check sees the rest)

TEST(CellLifetime, DisconnectingKeepsTheNamesAndFreesTheSubtree) {
  CellTree t;
  t.pv->disconnectFromTree();
  EXPECT_EQ(t.pv->parent(), nullptr);
  EXPECT_EQ(t.pv->children(), nullptr);
  EXPECT_EQ(t.pv->parameters(), nullptr);
  EXPECT_EQ(t.pv->masterModel(), nullptr);
  EXPECT_STREQ(t.pv->pathName()->str(), "APP/D_PV");
  EXPECT_EQ(t.app->lookupCell("APP/D_PV"), nullptr);
  t.pv->freeChildren();  // nothing left to free
  // A cell taken out of the tree is no longer reached from app, so the test frees it.
  t.pv->free();

  t.zAngles->disconnectFromTree();
  EXPECT_EQ(t.zAngles->children(), nullptr);
  EXPECT_EQ(t.app->parameters()->size(), 1u);
  EXPECT_STREQ(t.zAngles->pathName()->str(), "APP/P_Z");
  t.zAngles->free();
}

TEST(CellLifetime, ConfigurationCopiesAndClientRelease) {
  CellTree t;
  Config* master = Config::createInterfaceFor(StdVwCfg::staticClass(), t.app, nullptr);
  master->masterConfig(master);
  Config* item = Config::createInterfaceFor(NumVwCfg::staticClass(), t.pv, master);
  master->addFrontConfig(item);
  EXPECT_EQ(item->lookupClients(), 1);  // already engaged: nothing looked up
  // The copy shares the client but not its place in the view: it has no back configuration and
  // holds a path name string of its own. It also joins the client's dependents, which makes two,
  // and must leave them when freed.
  auto* copy = static_cast<Config*>(item->copy());
  EXPECT_EQ(copy->client(), t.pv);
  EXPECT_EQ(copy->backConfig(), nullptr);
  EXPECT_STREQ(copy->clientPathNameSTR(), "APP/D_PV");
  EXPECT_NE(copy->clientPathName(), item->clientPathName());
  EXPECT_EQ(t.pv->dependents()->size(), 2u);
  copy->free();
  EXPECT_EQ(t.pv->dependents()->size(), 1u);

  item->deactivate();
  // The cell may drop the list with its last dependent or keep it empty; both mean that nobody
  // listens.
  EXPECT_TRUE(!t.pv->dependents() || t.pv->dependents()->size() == 0);
  item->activate();
  EXPECT_EQ(t.pv->dependents()->size(), 1u);

  auto* kinds = rt::make<rt::OrdCltn>();
  master->addToCltnConfigsOfKind(kinds, ItemVwCfg::staticClass());
  EXPECT_EQ(kinds->size(), 1u);
  kinds->free();

  // A client that goes away is forgotten.
  t.pv->disconnectFromTree();
  // item is still a dependent of the cell at this point, so the cell's end has to clear the client
  // pointer; otherwise item would be left pointing at a freed cell.
  t.pv->free();
  EXPECT_EQ(item->client(), nullptr);
  master->deleteConfig();
}

TEST(DataSetRegression, AResultDataSetIsDumpedTwice) {
  CellTree t;
  t.sub->menuKey(3);
  auto* list = rt::make<rt::OrdCltn>();
  t.app->addRegressionTestValuesToCltn(list, 1);
  std::vector<std::string> lines = take_lines(list);
  int seen = 0;
  // Counts lines, not occurrences: each comparison adds 0 or 1.
  for (const std::string& l : lines) seen += l.find("Sub Set") != std::string::npos;
  EXPECT_EQ(seen, 2) << ::testing::PrintToString(lines);
}

}  // namespace param_cell_test
