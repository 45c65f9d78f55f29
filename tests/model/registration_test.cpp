// The run time's classes resolve by name in a program that references none of them.
#include <gtest/gtest.h>

#include "runtime/class.h"

namespace registration_test {

TEST(ModelRegistration, EveryClassOfTheFolderResolvesByName) {
  ASSERT_TRUE(rt::freeze_classes());
  for (const char* name : {"Object", "DepObject", "SharObject", "Array", "IdArray", "IntArray", "OrdCltn",
                           "IntOrdCltn", "CharString", "AsciiFiler", "ObjGraph", "ParamCell", "DataCell", "DataSet",
                           "Config", "DataTreeDumper", "DatamatExporter"}) {
    const rt::Class* c = rt::class_named(name);
    ASSERT_NE(c, nullptr) << name;
  }
  EXPECT_TRUE(rt::class_named("IdArray")->archivable());
  EXPECT_FALSE(rt::class_named("AsciiFiler")->archivable());
  EXPECT_TRUE(rt::class_named("DataSet")->isSubclassOf(rt::class_named("DataCell")));
  EXPECT_TRUE(rt::class_named("Config")->archivable());
}

}  // namespace registration_test
