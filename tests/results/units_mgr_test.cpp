// Units managers: defaults from the application, following the master unit-system cell, choices
// and their notices, the menu and the archive.
#include <gtest/gtest.h>

#include <string>

#include "runtime/archive/ascii_filer.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "results/stub_cells.h"
#include "results/unit_converters/units_mgr.h"

namespace units_mgr_test {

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
  menu->freeContents()->free();
  // A chosen entry of the submenu, as the menu hands it over: its text after the mark.
  for (const auto& [text, code] : {std::pair<const char*, int32_t>{" Micrometers (um)", 17}, {"*Inches (in)", 14},
                                   {" Waves (wv)", 0}, {"", 0}}) {
    auto* entry = rt::make<rt::CharString>(text);
    const int32_t before = m->currentUnits();
    EXPECT_EQ(m->unitsMenuSelection(entry), code) << text;
    EXPECT_EQ(m->currentUnits(), code ? code : before) << text;
    entry->free();
  }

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

// A manager disengaged from its master cell (its window closed) hears nothing of it, yet forgets
// the cell once the application frees it: engaging again finds no master until it is given one.
TEST(UnitsMgr, AMasterCellFreedWhileDisengagedIsForgotten) {
  App a;
  auto* m = UnitsMgr::masterConfig(rt::class_named("LnUnitsMgr"), a.app);
  m->disengageClients();
  a.app->linear_->free();
  a.app->linear_ = nullptr;
  EXPECT_EQ(m->masterCell(), nullptr);
  EXPECT_EQ(m->engageClients(), 0);
  App other;
  EXPECT_EQ(m->engageClients(other.app), 1);
  other.app->linear_->selectionKey(1);
  EXPECT_EQ(m->currentUnits(), 16);
  m->free();
}

// The master cell belongs to the application, which a loaded file rebuilds: the archive keeps
// the units and leaves the cell out, and engaging with the master links the manager to the
// cell of the application it is given. A file that holds a copy of the cell (as files once did)
// still reads; the manager lets the copy go once it links to the application's own.
TEST(UnitsMgr, AManagerReadBackKeepsItsUnitsAndLinksToTheMasterItIsGiven) {
  App a;
  auto* m = UnitsMgr::masterConfig(rt::class_named("LnUnitsMgr"), a.app);
  m->currentUnits(12);
  const std::string text = rt::archive_text(m);
  EXPECT_EQ(text.find("StubSelection"), std::string::npos) << "the application's cell is not in the file:\n" << text;
  EXPECT_EQ(m->masterCell(), a.app->linear_) << "the manager written keeps its cell";
  App other;  // the application rebuilt on loading
  for (const bool withCopy : {false, true}) {
    SCOPED_TRACE(withCopy ? "a file holding a copy of the cell" : "a file without the cell");
    rt::ReadResult r;
    if (!withCopy) {
      r = rt::archive_read_bytes(text, "units.app");
    } else {
      // The manager's line names a second record, the copy of the cell, in place of nil.
      std::string managerText = text;
      const size_t nil = managerText.find("#LnUnitsMgr @0 ");
      ASSERT_NE(nil, std::string::npos) << managerText;
      r = rt::archive_read_bytes(managerText.replace(nil, 15, "#LnUnitsMgr @2 ") + "0 #StubSelection i2 \n", "old.app");
    }
    ASSERT_EQ(r.error, "");
    ASSERT_NE(r.root, nullptr);
    auto* m2 = static_cast<UnitsMgr*>(r.root);
    ASSERT_TRUE(m2->isMemberOf(rt::class_named("LnUnitsMgr")));
    EXPECT_EQ(m2->currentUnits(), 12);
    EXPECT_EQ(m2->masterCell() != nullptr, withCopy);
    EXPECT_EQ(m2->engageClients(other.app), 1);
    EXPECT_EQ(m2->masterCell(), other.app->linear_);
    other.app->linear_->selectionKey(1);
    EXPECT_EQ(m2->currentUnits(), 16) << "follows the application's cell";
    other.app->linear_->selectionKey(2);
    EXPECT_EQ(m2->currentUnits(), 12);
    a.app->linear_->selectionKey(1);
    EXPECT_EQ(m2->currentUnits(), 12) << "not the cell of the application written";
    a.app->linear_->selectionKey(2);
    m2->free();
  }
  m->free();
}

}  // namespace units_mgr_test
