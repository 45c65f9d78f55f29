// The folder's classes resolve by name in a program that references none of them.
#include <gtest/gtest.h>

#include "runtime/class.h"

namespace registration_test {

// Nothing here names a class in code, only in strings, so a lookup succeeds only if the class
// registered itself at startup. A class added to or renamed in the folder needs its string changed
// here as well.
TEST(ResultsRegistration, EveryClassOfTheFolderResolvesByName) {
  // Freezing comes before the first lookup, and a failed freeze ends the test at once.
  ASSERT_TRUE(rt::freeze_classes());
  for (const char* name :
       {"Units", "UnCvtr", "LnUnCvtr", "AnUnCvtr", "InvAngUnCvtr", "SfUnCvtr", "PwrDensUnCvtr", "VoUnCvtr",
        "FreqUnCvtr", "VoltageUnCvtr", "LtUnCvtr", "LtSfUnCvtr", "AreaUnCvtr", "InvAreaUnCvtr", "HtUnCvtr",
        "HtRatioUnCvtr", "SlUnCvtr", "VelUnCvtr", "AccUnCvtr", "UnitsMgr", "LnUnitsMgr", "LtUnitsMgr", "HtUnitsMgr",
        "HtRatioUnitsMgr", "AnUnitsMgr", "SlUnitsMgr", "VoUnitsMgr", "AreaUnitsMgr", "InvAreaUnitsMgr",
        "InvAngUnitsMgr", "SfUnitsMgr", "LtSfUnitsMgr", "FreqUnitsMgr", "VoltageUnitsMgr", "VelUnitsMgr",
        "AccUnitsMgr", "PwrDensUnitsMgr", "NumDC", "Num1DC", "LimitsMgr", "LimitsStatusMgr", "MnuDC", "PvDC",
        "Pv1DC", "SizeDC", "CentroidDC", "AbsHtDC", "RmsDC", "RaDC", "AvgHtDC", "NpDC", "DiamDC", "ChecksumDC",
        "IsoNumDC", "Rms1DC", "Np1DC", "AvgHt1DC", "ProcStatsDC", "ProcStats2DC", "SlcStatsDC", "ProcessDC",
        "BoolDC", "StrDC", "RqDC", "RtDC", "WaDC", "WqDC", "WtDC", "Ra1DC", "Rq1DC", "Rt1DC", "Wa1DC", "Wq1DC",
        "Wt1DC", "RzI1DC", "RzD1DC", "R3zI1DC", "SwHt1DC", "Rsk1DC", "Rku1DC", "S1DC", "Sm1DC", "AutocovLenDC"}) {
    // A missing name is fatal here and is printed, which also keeps the lookups below from calling
    // through a null class.
    ASSERT_NE(rt::class_named(name), nullptr) << name;
  }
  EXPECT_TRUE(rt::class_named("HtUnCvtr")->archivable());
  // The ancestry checks use isSubclassOf, so classes in between do not matter: Rms1DC has to
  // descend from NumDC, not derive from it directly.
  EXPECT_TRUE(rt::class_named("LtSfUnCvtr")->isSubclassOf(rt::class_named("UnCvtr")));
  EXPECT_TRUE(rt::class_named("Rms1DC")->isSubclassOf(rt::class_named("NumDC")));
  EXPECT_TRUE(rt::class_named("PvDC")->isSubclassOf(rt::class_named("MnuDC")));
}

}  // namespace registration_test
