// The calibration markers of the multi-surface editor: placed from camera pixels, read back
// truncated, replaced by kind, deleted, and saved and loaded as a calibration-marker file.
#include "app/masks/kvl_mask_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/record_alloc.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "support/temp_dir.h"

class KvlClient : public rt::Object {
  TS_OBJECT(KvlClient)
 public:
  cameraParams cam{1e-5f, 1e-5f, 640, 480};
  void* cameraParamsPtr() { return &cam; }
};
TS_CLASS(KvlClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("cameraParamsPtr", cameraParamsPtr));

// A dependent of the editor that counts the notices it is sent.
class KvlEar : public rt::Object {
  TS_OBJECT(KvlEar)
 public:
  int notices = 0;
  void updateBecause(rt::Object*, rt::Sel) override { ++notices; }
};
TS_CLASS(KvlEar, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace {

struct CalMarkers : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  KvlClient* client = rt::make<KvlClient>();
  KVLMaskEditor* editor = KVLMaskEditor::newFrom(KVLMaskEditor::staticClass(), client);
  TempDir dir;
  ~CalMarkers() override {
    editor->free();
    client->free();
  }
  // A new array the editor consumes.
  static flt_pnt2_ary* points(std::vector<flt_pnt2> p) {
    auto* a = new flt_pnt2_ary{};
    a->count = int32_t(p.size());
    EXPECT_EQ(dm_alloc_flt_pnt2_ary(a), 0);
    for (size_t i = 0; i < p.size(); ++i) a->items[i] = p[i];
    return a;
  }
  std::vector<int> numbers() {
    std::vector<int> n;
    rt::OrdCltn* l = editor->calMarkers()->theMasterList();
    for (uint32_t i = 0; i < l->size(); ++i) n.push_back(static_cast<Fiducial*>(l->at(int(i)))->number());
    return n;
  }
  std::string answer(rt::Object* m) {
    std::string s = m ? static_cast<rt::CharString*>(m)->str() : "";
    if (m) m->free();
    return s;
  }
  std::string call(rt::Object* (KVLMaskEditor::*op)(rt::Object*), const std::string& path) {
    auto* p = rt::make<rt::CharString>(path.c_str());
    std::string s = answer((editor->*op)(p));
    p->free();
    return s;
  }
};

TEST_F(CalMarkers, CoordinatesByKind) {
  int16_t out[2] = {-1, -1};
  EXPECT_EQ(editor->tstCalMarkerCoords(out), 650);
  // The camera centre truncates to (319, 239); the reference marker is of the other kind.
  editor->newRefCalMarkerCoords(points({{10.75f, 20.25f}}));
  EXPECT_EQ(editor->tstCalMarkerCoords(out), 650);
  EXPECT_EQ(out[0], -1);
  editor->newTstCalMarkerCoords(points({{319.5f, 239.5f}, {100, 100}, {200, 200}}));
  EXPECT_EQ(numbers(), (std::vector<int>{65001, 65000, 65000, 65000}));
  ASSERT_EQ(editor->tstCalMarkerCoords(out), 0);
  EXPECT_EQ(out[0], 319);
  EXPECT_EQ(out[1], 239);
  ASSERT_EQ(editor->refCalMarkerCoords(out), 0);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[1], 20);
  // New test markers replace the test markers only; none stays selected.
  editor->newTstCalMarkerCoords(points({{50, 60}}));
  EXPECT_EQ(numbers(), (std::vector<int>{65001, 65000}));
  EXPECT_TRUE(editor->calMarkers()->theSelectionList()->isEmpty());
  // A nil test array with a reference array removes the test markers too.
  editor->newCalMarkerCoords(nullptr, points({{1, 2}}));
  EXPECT_EQ(numbers(), (std::vector<int>{65001}));
  EXPECT_EQ(editor->tstCalMarkerDefined(), 0);
  EXPECT_EQ(editor->refCalMarkerDefined(), 1);
  editor->newCalMarkerCoords(nullptr, nullptr);
  EXPECT_EQ(numbers(), (std::vector<int>{65001}));
  editor->delRefCalMarkers();
  EXPECT_EQ(numbers(), std::vector<int>{});
  // Positions left of or above the camera's first pixel truncate toward zero, not down.
  editor->newTstCalMarkerCoords(points({{-0.75f, -1.5f}}));
  ASSERT_EQ(editor->tstCalMarkerCoords(out), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], -1);
}

// Adding makes the new marker the only one selected; deleting one deselects them all; markers set
// from coordinates are crosses of the default fiducial size, 41 view pixels; and setting them
// notifies the dependents even when no marker is left to add.
TEST_F(CalMarkers, SelectionSizeAndNoticesOfSettingMarkers) {
  rt::OrdCltn* selected = editor->calMarkers()->theSelectionList();
  Fiducial* first = editor->makeCrossCalMarkerOf(0.1f, {0, 0});
  Fiducial* second = editor->makeCrossCalMarkerOf(0.1f, {0.5f, 0.5f});
  editor->addCalMarker(first, KVLMaskEditor::kTestMarker);
  editor->addCalMarker(second, KVLMaskEditor::kRefMarker);
  ASSERT_EQ(selected->size(), 1u);
  EXPECT_EQ(selected->at(0), second);
  editor->deleteCalMarker(first);
  EXPECT_EQ(numbers(), std::vector<int>{65001});
  EXPECT_TRUE(selected->isEmpty()) << "the deletion deselected the other marker too";

  editor->newTstCalMarkerCoords(points({{100, 100}}));
  auto* made = static_cast<Fiducial*>(editor->calMarkers()->theMasterList()->at(1));
  ASSERT_EQ(made->number(), 65000);
  EXPECT_FLOAT_EQ(made->geometric()->theWidth(), editor->viewPixelToCameraRealWidth(41.0f));
  EXPECT_FLOAT_EQ(made->geometric()->theHeight(), editor->viewPixelToCameraRealWidth(41.0f));

  auto* ear = rt::make<KvlEar>();
  editor->addDependent(ear);
  editor->newCalMarkerCoords(new flt_pnt2_ary{}, nullptr);
  EXPECT_EQ(numbers(), std::vector<int>{});
  EXPECT_GE(ear->notices, 1) << "the markers went: the dependents hear of it";
  editor->removeDependent(ear);
  ear->free();
}

TEST_F(CalMarkers, FilesKeepTheMarkersAndRefuseOthers) {
  EXPECT_EQ(editor->calMarkerFileName(), "MyCalMarkers.clm");
  editor->newCalMarkerCoords(points({{100.5f, 120.5f}}), points({{300, 320}}));
  // A file that cannot be written is refused and leaves the name as it was.
  EXPECT_EQ(call(&KVLMaskEditor::saveCalMarkersTo, dir / "none/x.clm"), " Cannot write file. ");
  EXPECT_EQ(editor->calMarkerFileName(), "MyCalMarkers.clm");
  const std::string path = dir / "Markers.clm";
  EXPECT_EQ(call(&KVLMaskEditor::saveCalMarkersTo, path), "");
  EXPECT_EQ(editor->calMarkerFileName(), "Markers.clm");
  editor->delTstCalMarkers();
  EXPECT_EQ(call(&KVLMaskEditor::loadCalMarkersFrom, path), "");
  EXPECT_EQ(numbers(), (std::vector<int>{65000, 65001}));
  // A load takes the loaded file's name.
  std::filesystem::copy_file(path, dir / "Other.clm");
  EXPECT_EQ(call(&KVLMaskEditor::loadCalMarkersFrom, dir / "Other.clm"), "");
  EXPECT_EQ(editor->calMarkerFileName(), "Other.clm");
  EXPECT_EQ(numbers(), (std::vector<int>{65000, 65001}));
  int16_t out[2];
  ASSERT_EQ(editor->tstCalMarkerCoords(out), 0);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[1], 120);
  EXPECT_EQ(call(&KVLMaskEditor::loadCalMarkersFrom, dir / "none.clm"), " Cannot open file. ");
  std::ofstream(dir / "bad.clm") << "#AsciiFiler i3 \n0 #FidsGroup 9\n";
  EXPECT_EQ(call(&KVLMaskEditor::loadCalMarkersFrom, dir / "bad.clm"),
            " Not a fiducials file, \n requires conversion, \n or is corrupted. ");
  EXPECT_EQ(numbers(), (std::vector<int>{65000, 65001}));
  EXPECT_EQ(editor->calMarkerFileName(), "Other.clm");
  // A sound archive of something other than a fiducial group is refused the same way.
  auto* text = rt::make<rt::CharString>("not markers");
  ASSERT_TRUE(rt::archive_store(text, (dir / "text.clm").c_str()));
  text->free();
  EXPECT_EQ(call(&KVLMaskEditor::loadCalMarkersFrom, dir / "text.clm"),
            " Not a fiducials file, \n requires conversion, \n or is corrupted. ");
  EXPECT_EQ(numbers(), (std::vector<int>{65000, 65001}));
  EXPECT_EQ(editor->calMarkerFileName(), "Other.clm");
}

}  // namespace
