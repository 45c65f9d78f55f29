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
