// The toolkit's classes resolve by name in a program that references none of them.
#include <gtest/gtest.h>

#include "runtime/class.h"

TEST(ToolkitRegistration, EveryClassOfTheFolderResolvesByName) {
  // Names are looked up only after this has succeeded; otherwise the test stops here. Each test
  // makes the call itself and so can run alone or in any order, which means that a repeated call
  // in one process must also return true.
  ASSERT_TRUE(rt::freeze_classes());
  for (const char* name : {"List"}) {
    const rt::Class* c = rt::class_named(name);
    // An assertion rather than an expectation, because c is dereferenced next. It also ends the
    // loop, so names after the first missing one are not checked in that run; the streamed name
    // tells which one failed.
    ASSERT_NE(c, nullptr) << name;
    EXPECT_TRUE(c->archivable()) << name;
  }
}

TEST(ToolkitRegistration, TheLayerClassesResolveByName) {
  ASSERT_TRUE(rt::freeze_classes());
  // The classes are given as strings and not as C++ types, because a reference to a type could
  // itself pull the class into the program and hide a missing registration. Here a missing name
  // does not stop the loop, so one run reports them all.
  for (const char* name : {"Layer", "BorderLayer", "OpaqueLayer", "BaseLayer", "Confirmer", "Display", "EchoBox",
                           "EchoBox2", "Cursor", "BitMap", "MSWinLayer", "MSBorderLayer"})
    EXPECT_NE(rt::class_named(name), nullptr) << name;
}

TEST(ToolkitRegistration, TheGeometryClassesResolveByName) {
  ASSERT_TRUE(rt::freeze_classes());
  for (const char* name : {"Quad", "PtPair", "RectList", "DispObject", "DispMedium", "LayerMedium", "Timer",
                           "TransCtlr", "LayerGroup"}) {
    const rt::Class* c = rt::class_named(name);
    ASSERT_NE(c, nullptr) << name;
    // Resolving is not enough for these: each class must also be declared archivable.
    EXPECT_TRUE(c->archivable()) << name;
  }
}

TEST(ToolkitRegistration, TheDialogAndRubberLineClassesResolveByName) {
  ASSERT_TRUE(rt::freeze_classes());
  for (const char* name : {"EditBox", "StringEdit", "FNameEdit", "Font", "RubberLine", "RubberLine2"})
    EXPECT_NE(rt::class_named(name), nullptr) << name;
}

TEST(ToolkitRegistration, TheColourClassesResolveByName) {
  ASSERT_TRUE(rt::freeze_classes());
  for (const char* name : {"ColorArray", "ColorMap", "SolidColor"}) {
    const rt::Class* c = rt::class_named(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_TRUE(c->archivable()) << name;
  }
  // Only the lookup is checked for this one; whether it is archivable is left open.
  EXPECT_NE(rt::class_named("Pattern"), nullptr);
}

TEST(ToolkitRegistration, TheMessageAndGraphicClassesResolveByName) {
  ASSERT_TRUE(rt::freeze_classes());
  // Confirmer and EditBox are looked up in earlier tests too, so a change to either name has to be
  // made in both places.
  for (const char* name : {"MsgBox", "Dialog", "Confirmer", "Prompter", "EditBox", "ImageLayer",
                           "HistogramLayer", "GraphicLayer", "D3PlotEcho", "D3SModelPlotEcho"})
    EXPECT_NE(rt::class_named(name), nullptr) << name;
}

TEST(ToolkitRegistration, TheControlAndResourceClassesResolveByName) {
  ASSERT_TRUE(rt::freeze_classes());
  // The compiler cannot check these strings: a renamed class shows up only when the test runs.
  for (const char* name : {"Menu", "Menu1", "DepMenu", "AdHocMenu", "PersisMenu", "UntitMenu", "MenuItem", "TitleItem",
                           "MenuTitleItem", "PopUpMenu", "DropDownMenu", "SRMenu", "SRItem", "StringLayer",
                           "StringLayer2", "Button", "DialogButton", "BitMapLayer", "ImageRecord", "ShortArray"}) {
    const rt::Class* c = rt::class_named(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_TRUE(c->archivable()) << name;
  }
}

TEST(ToolkitRegistration, TheScrollingSliderAndCompassClassesResolveByName) {
  ASSERT_TRUE(rt::freeze_classes());
  for (const char* name : {"ScrollBar", "ScrollBar2", "ScrollBar3", "Scroller", "LayerScroller", "CoopLayer",
                           "ScrollList", "DropItem", "Slider", "SliderPanel", "BarMeter", "Fixture", "Fixture2",
                           "CircleLayer"}) {
    const rt::Class* c = rt::class_named(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_TRUE(c->archivable()) << name;
  }
  // Kept apart from the loop above because these names are checked for lookup alone. Moving one up
  // would add the demand that it be archivable.
  for (const char* name : {"CircleMarker", "CircleStrLayer", "CircButton", "Compass"})
    EXPECT_NE(rt::class_named(name), nullptr) << name;
}

TEST(ToolkitRegistration, TheFileChoosersResolveByName) {
  ASSERT_TRUE(rt::freeze_classes());
  for (const char* name : {"SaveDialog", "LoadDialog", "FileOpsDialog", "DirectoryDialog", "PathsDialog"})
    EXPECT_NE(rt::class_named(name), nullptr) << name;
}

TEST(ToolkitRegistration, TheTextFieldAndChoiceControlsResolveByName) {
  ASSERT_TRUE(rt::freeze_classes());
  // A new class of this group is covered only once its name is added here, since the test does not
  // ask the registry what it holds.
  for (const char* name : {"NumEdit", "NumField", "TimeEdit", "TextLayer", "LabelValue", "CheckBoxLayer",
                           "LabelCheckBox", "RadioBox", "Chooser", "ObjVw", "TimeField", "ChooseDialog", "LabelValueLabel"})
    EXPECT_NE(rt::class_named(name), nullptr) << name;
}
