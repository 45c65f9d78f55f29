// The classes of the masks and fiducials resolve by name in a program that references none of them.
#include <gtest/gtest.h>

#include "runtime/class.h"

namespace registration_test {

TEST(MasksRegistration, EveryClassOfTheFolderResolvesByName) {
  ASSERT_TRUE(rt::freeze_classes());
  for (const char* name : {"PointF", "QuadF", "Geometric", "ClosedCurve", "PolyGon", "Crosshair", "Figure", "Fiducial",
                           "MasksGroup", "FidsGroup", "FidsGroupCltn"})
    EXPECT_NE(rt::class_named(name), nullptr) << name;
}

}  // namespace registration_test
