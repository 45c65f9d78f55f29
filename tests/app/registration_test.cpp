// The classes of the application, desktop, units, views and toolkit folders that the cell model
// reaches by name resolve in a program that references none of them.
#include <gtest/gtest.h>

#include "runtime/class.h"

TEST(CellServicesRegistration, EveryClassResolvesByName) {
  ASSERT_TRUE(rt::freeze_classes());
  for (const char* name : {"App", "AppVwCfg", "AppVw", "AppIconVw", "AppDesktop", "FileManager", "Units", "UnCvtr",
                           "ItemVwCfg", "ActVwCfg", "StrVwCfg", "TimeVwCfg", "StdVwCfg", "NumVwCfg", "FcPlotVwCfg", "PanelButtonVwCfg",
                           "ZernVwCfg", "SeidVwCfg", "MtfTableVwCfg", "ZernVw", "SeidVw", "MtfTableVw",
                           "Menu1"})
    EXPECT_NE(rt::class_named(name), nullptr) << name;
  EXPECT_TRUE(rt::class_named("TimeVwCfg")->isSubclassOf(rt::class_named("ItemVwCfg")));
}

#include "model/cells/cell_text.h"

TEST(LabelsMatch, CaseBlindIgnoringBlanksColonsAndSlashes) {
  struct Case {
    const char* a;
    const char* b;
    int match;
  } cases[] = {
      {"Z Angles:", "z/angles", 1}, {"PV", "P V ::", 1}, {"", " :/", 1},   {"PV", "PVX", 0},
      {"Min", "Max", 0},            {nullptr, "", 1},    {"a-b", "ab", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cells::labels_match(c.a, c.b), c.match) << c.a << " / " << c.b;
  }
}

#include "runtime/object.h"

// The classes whose objects may have several owners, and those that say no again below a sharable
// base; every other object refuses a share.
TEST(Shares, WhichClassesMayBeShared) {
  ASSERT_TRUE(rt::freeze_classes());
  struct {
    const char* name;
    bool sharable;
  } rows[] = {
      {"ParamCell", true},     {"Config", true},         {"DataCell", true},      {"Quad", true},
      {"CharString", true},    {"ColorArray", true},     {"Menu", true},          {"Font", true},
      {"EventQ", true},        {"Timer", true},          {"TransCtlr", true},     {"RubberLine", true},
      {"RubberLine2", true},   {"DropItem", true},       {"MappingMgr", true},    {"LimitsMgr", true},
      {"Geometric", true},     {"Figure", true},         {"Objective", true},     {"Objective2", true},
      {"SCPosition", true},    {"QDasRsltDataMgr", true}, {"RectList", false},    {"ColorMap", false},
      {"SCPosEdit", false},    {"SCPatternEditor", false}, {"SCPatMap", false},   {"OrdCltn", false},
  };
  for (const auto& r : rows) {
    const rt::Class* cls = rt::class_named(r.name);
    if (!cls) {
      ADD_FAILURE() << r.name << " does not resolve";
      continue;
    }
    rt::Object* o = cls->create();
    ASSERT_NE(o, nullptr) << r.name;
    EXPECT_EQ(o->sharable(), r.sharable) << r.name;
    o->free();
  }
}
