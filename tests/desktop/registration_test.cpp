// The desktop's classes resolve by name in a program that references none of them.
#include <gtest/gtest.h>

#include "runtime/class.h"

namespace registration_test {

TEST(DesktopRegistration, EveryClassOfTheFolderResolvesByName) {
  ASSERT_TRUE(rt::freeze_classes());
  for (const char* name : {"LogoWindow", "BaseLyr", "StdLayer2", "Gadget", "CloseBox", "IconBox",
                           "StretchBox", "TitleBar", "PrintBox", "StdIconVw", "WindowIcon", "PlotIconVw", "StdMenu"})
    EXPECT_NE(rt::class_named(name), nullptr) << name;
}

}  // namespace registration_test
