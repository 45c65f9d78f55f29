// The folder's classes, and the cells they build on, resolve by name in a program that references
// none of them.
#include <gtest/gtest.h>

#include "runtime/class.h"

// Freezes the class table, looks up each listed class by its name, then checks a few parent links
// between the classes found. The names are plain strings and no cell header is included, so a
// class that was not registered in the program shows up as a null lookup. Freezing comes first,
// and a missing name ends the test at once, with that name in the message.
TEST(CellsRegistration, EveryClassResolvesByName) {
  ASSERT_TRUE(rt::freeze_classes());
  // The list is kept by hand: a new class is covered only once its name is added here.
  for (const char* name : {"MatDC", "PhMatDC", "SelPC", "SurfSelPC", "NumPC", "BoolPC", "ActPC", "FcPlotDC",
                           "ObPlotDC", "D3PlotDC", "D3SModelPlotDC", "SdPlotDC", "HistPlotDC", "TiltDC", "RadDC",
                           "ZernikeDC", "SeidelDC", "RskuDC", "SwHtDC", "SlcDC", "FilterMgr", "ClipMgr", "MappingMgr",
                           "ScalarLinMapMgr", "ScalarNormalMgr", "QDasRsltDataMgr", "MnuPC", "RegionMapInfo",
                           "PhSlcDC", "PhSlcFThDC", "RdSlcDC", "SlpMatDC", "SlpSlcDC", "StepHtSlcDC",
                           "ImageContrMatDC", "FrMatDC", "InterfHw", "SlcPlotDC", "PolarPlotDC", "Tp1DC", "IyMatDC",
                           "IyTstMatDC", "IySlcDC", "IyPsdMatDC", "IyPsdSlcDC", "SynthFrMatDC", "FcCircleDC",
                           "PoleTipRecMat3DC", "MRPoleTipRecMat3DC", "PoleTipRecMat2DC", "MRPoleTipRecMat2DC",
                           "PoleTipEtchMatDC", "MRPoleTipEtchMatDC", "MRPoleTipRecMat1DC", "MRBaseLyrRecMatDC", "WallAngMatDC",
                           "TrimPtrMatDC",
                           "TrimPolesAllMatDC", "TrimPoleMatDC", "Tilt2DC", "TltDC", "TltAngDC", "WedgeDC", "CornCubeMat1DC", "CornCubeMat2DC",
                           "DiskFlatMat1DC", "DiskFlatMat2DC",
                           "PrismAngErrDC", "CamberDC", "Sag1DC", "Rad1DC", "QuadTestDC", "ConfocalRadCrvDC",
                           "CatseyeRadCrvDC", "ConfocalDC", "CatseyeDC", "IsoFlatness2DC", "MHFlatnessDC", "PHomMatDC", "PHomSlcDC",
                           "OrvaneAngAngleDC", "OrvaneAngSurfDC", "MHSliderAllDC", "MHSliderDC"})
    ASSERT_NE(rt::class_named(name), nullptr) << name;
  // Both names are in the list above, so the loop has already shown that these lookups are not
  // null.
  EXPECT_TRUE(rt::class_named("PhMatDC")->isSubclassOf(rt::class_named("MatDC")));
  EXPECT_TRUE(rt::class_named("MatDC")->isSubclassOf(rt::class_named("DataSet")));
  EXPECT_TRUE(rt::class_named("SurfSelPC")->isSubclassOf(rt::class_named("SelPC")));
  EXPECT_TRUE(rt::class_named("RdSlcDC")->isSubclassOf(rt::class_named("PhSlcDC")));
  // A shared name prefix does not mean inheritance: RdSlcDC descends from PhSlcDC, but PhSlcFThDC
  // must not.
  EXPECT_FALSE(rt::class_named("PhSlcFThDC")->isSubclassOf(rt::class_named("PhSlcDC")));
}
