// Units managers: defaults from the application, following the master unit-system cell, choices
// and their notices, the menu and the archive.
#include <gtest/gtest.h>

#include <string>

#include "runtime/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "results/stub_cells.h"
#include "results/units/units_mgr.h"

namespace {

class AspectLog : public rt::Object {
 public:
  std::string heard;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override {
    heard += aspect.name();
    heard += ";";
    rt::Object::updateBecause(sender, aspect);
  }
};

struct App {
  StubApp* app = rt::make<StubApp>();
  App() { app->linear_ = rt::make<StubSelection>(); }
  ~App() { app->free(); }
};

}  // namespace

TEST(UnitsMgr, StartsFromTheApplicationDefaultsAndFollowsTheMasterSystem) {
  App a;
  auto* m = UnitsMgr::masterConfig(rt::class_named("LnUnitsMgr"), a.app);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->unitSystem(), 2);  // the master cell's key
  EXPECT_EQ(m->currentUnits(), 22);
  auto* log = new AspectLog();
  m->addDependent(log);

  a.app->linear_->selectionKey(1);
  EXPECT_EQ(m->currentUnits(), 16);
  EXPECT_EQ(log->heard, "currentUnits;");

  EXPECT_EQ(m->currentUnits(19), 19);  // a metric unit switches the system
  EXPECT_EQ(m->unitSystem(), 2);
  EXPECT_EQ(m->currentUnits(23), 0);   // not a length
  EXPECT_EQ(m->currentUnits(), 19);
  EXPECT_EQ(log->heard, "currentUnits;currentUnits;");

  m->disengageClients();
  a.app->linear_->selectionKey(1);
  EXPECT_EQ(m->currentUnits(), 19);
  EXPECT_EQ(m->engageClients(), 1);  // and takes the master's system again
  EXPECT_EQ(m->currentUnits(), 16);

  auto* menu = static_cast<rt::OrdCltn*>(m->unitsMenuCltn());
  ASSERT_EQ(menu->size(), 2u);
  menu->free();

  m->removeDependent(log);
  log->free();
  m->free();
}

TEST(UnitsMgr, QuantitiesWithoutAMasterOrDefaultsUseTheirOwnUnits) {
  App a;
  auto* ht = UnitsMgr::masterConfig(rt::class_named("HtUnitsMgr"), a.app);  // no height master here
  EXPECT_EQ(ht->unitSystem(), 1);
  EXPECT_EQ(ht->currentUnits(), 14);
  EXPECT_EQ(ht->engageClients(), 0);
  EXPECT_EQ(ht->unitSystem(3), 3);
  EXPECT_EQ(ht->currentUnits(), 23);  // the first optical unit: the application has no default
  auto* vel = UnitsMgr::masterConfig(rt::class_named("VelUnitsMgr"), a.app);
  EXPECT_EQ(vel->currentUnits(), 139);  // metric default of velocities
  auto* lt = UnitsMgr::masterConfig(rt::class_named("LtUnitsMgr"), a.app);
  EXPECT_EQ(lt->unitSystem(6), 6);
  EXPECT_EQ(lt->currentUnits(), 101);
  for (UnitsMgr* m : {ht, vel, lt}) m->free();
}

TEST(UnitsMgr, AManagerReadBackKeepsItsUnitsAndFollowsItsMasterAgain) {
  App a;
  auto* m = UnitsMgr::masterConfig(rt::class_named("LnUnitsMgr"), a.app);
  m->currentUnits(12);
  auto* root = rt::make<rt::OrdCltn>();
  root->add(m)->add(a.app->linear_);
  rt::ReadResult r = rt::archive_read_bytes(rt::archive_text(root), "units.app");
  ASSERT_EQ(r.error, "");
  auto* list = static_cast<rt::OrdCltn*>(r.root);
  auto* m2 = static_cast<UnitsMgr*>(list->at(0));
  auto* master2 = static_cast<StubSelection*>(list->at(1));
  ASSERT_TRUE(m2->isMemberOf(rt::class_named("LnUnitsMgr")));
  EXPECT_EQ(m2->currentUnits(), 12);
  master2->selectionKey(1);
  EXPECT_EQ(m2->currentUnits(), 16);
  master2->selectionKey(2);
  EXPECT_EQ(m2->currentUnits(), 12);
  m2->free();
  master2->free();
  list->free();
  root->free();
  m->free();
}
