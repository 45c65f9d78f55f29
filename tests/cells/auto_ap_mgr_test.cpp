// The automatic aperture manager: its cells and their shares, the notices it gives and the
// question it asks, the ordered checks, the centres and the masks it builds, against numpy,
// scipy and OpenCV.
#include "cells/testref/auto_ap_mgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cells/testref_reference.h"
#include "core/errors.h"
#include "core/matrix_test_maps.h"
#include "core/record_alloc.h"
#include "masks/figure.h"
#include "masks/point_f.h"
#include "model/cells/data_set.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {
using namespace matrix_test;
using namespace auto_ap;

// With this value a size of 40 pixels is 8e-5 m; set() multiplies fixed sizes by it and ApLateral
// divides by it again.
constexpr double kRes = 2e-6;    // metres per pixel
constexpr float kScale = 0.01f;  // calibrated units per camera pixel

// Metres and pixels through the lateral resolution; other units pass.
class ApLateral : public rt::Object {
  TS_OBJECT(ApLateral)
 public:
  // Code 15 is the metre side and 101 the pixel side: 8e-5 from 15 to 101 gives 40. Any other
  // pair, equal codes included, returns v unchanged.
  double convert(double v, int32_t from, int32_t to) {
    if (from == 15 && to == 101) return v / kRes;
    if (from == 101 && to == 15) return v * kRes;
    return v;
  }
};

// The mask editor as the manager uses it: what it was given and asked.
class ApEditor : public rt::Object {
  TS_OBJECT(ApEditor)
 public:
  // Owned by this editor from the moment setDefaultMask takes them over; drop() is the one place
  // that frees them.
  std::vector<Figure*> figures;
  // Call counts since the fixture was built. A test that compares exact numbers over several
  // rounds has to reset them itself, as SwitchingOffAsksAboutPlacedFigures does with cleared.
  int include = 0, exclude = 0, cleared = 0, views = 0, monitors = 0;
  // Replaces the whole mask: the figures of the previous call are freed first, so pointers a test
  // took from figures earlier are dangling afterwards. The pointers are copied out before the list
  // is freed, and the figures live on here.
  ApEditor* setDefaultMask(rt::OrdCltn* list) {
    drop();
    for (uint32_t i = 0; i < list->size(); ++i) figures.push_back(static_cast<Figure*>(list->at(static_cast<int>(i))));
    list->free();
    return this;
  }
  // Only calls through this method raise cleared. setDefaultMask also empties the figures but goes
  // straight to drop(), so replacing a mask does not count as clearing it.
  ApEditor* clearDefaultMask() {
    ++cleared;
    drop();
    return this;
  }
  ApEditor* updateView() { return ++views, this; }
  ApEditor* updateVideoMonitor() { return ++monitors, this; }
  ApEditor* dfltCursorInclude() { return ++include, this; }
  ApEditor* dfltCursorExclude() { return ++exclude, this; }
  // Returns a new point and leaves p unfreed. Both axes are only scaled, y is not turned over, so
  // the mirrored rows expected in EditorFiguresMirrorRowsAndTurnInRadians do not come from here.
  rt::Object* toReal(rt::Object* p) {
    auto* q = static_cast<PointF*>(p);
    return PointF::newXY(q->x() * kScale, q->y() * kScale);
  }
  double toRealWidth(double w) { return w * kScale; }
  void drop() {
    for (Figure* f : figures) f->free();
    figures.clear();
  }
  // Figures still held when the editor goes away are released before the base class finishes the
  // teardown.
  void terminate() override {
    drop();
    rt::Object::terminate();
  }
};

class ApModel : public rt::Object {
  TS_OBJECT(ApModel)
 public:
  // Borrowed, not owned: the fixture frees the editor itself. ChecksInOrder sets this to null to
  // play a model that has no mask editor.
  rt::Object* editor = nullptr;
  rt::Object* maskEditor() { return editor; }
};

// Records the aspects its subject announces.
class ApWatcher : public rt::Object {
  TS_OBJECT(ApWatcher)
 public:
  std::vector<rt::Sel> aspects;
  // Passes the notice to the base class first, then stores it, so aspects holds the notices in
  // order of arrival and repeated ones stay visible as repeated entries.
  void updateBecause(rt::Object* sender, rt::Sel aspect) override {
    rt::Object::updateBecause(sender, aspect);
    aspects.push_back(aspect);
  }
};

}  // namespace

TS_CLASS(ApLateral, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));
// Binds the selector names to the methods above. Two differ from their C++ names:
// cameraPixelToCameraRealCoord: runs toReal and cameraPixelToCameraRealWidth: runs toRealWidth, so
// renaming a method is harmless while changing a string is not.
TS_CLASS(ApEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("setDefaultMask:", setDefaultMask),
         TS_OP("clearDefaultMask", clearDefaultMask), TS_OP("updateView", updateView),
         TS_OP("updateVideoMonitor", updateVideoMonitor), TS_OP("dfltCursorInclude", dfltCursorInclude),
         TS_OP("dfltCursorExclude", dfltCursorExclude), TS_OP("cameraPixelToCameraRealCoord:", toReal),
         TS_OP("cameraPixelToCameraRealWidth:", toRealWidth));
TS_CLASS(ApModel, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("maskEditor", maskEditor));
TS_CLASS(ApWatcher, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace {

// The function put into decide captures nothing, so its count and its answer live at namespace
// scope. The fixture resets the count but not the answer, which keeps the value the last test gave
// it.
int g_questions = 0;
// An answer of 1 keeps the placed figures and 0 has them cleared, as the rows of
// SwitchingOffAsksAboutPlacedFigures show.
int g_answer = 1;

struct AutoAp : ::testing::Test {
  // GoogleTest runs this once before it constructs the first fixture, so the classes are frozen
  // before the member initialisers below call rt::make.
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  // The initialisers run in declaration order. The client is created with the model and must
  // therefore stay below it.
  ApModel* model = rt::make<ApModel>();
  ApEditor* editor = rt::make<ApEditor>();
  ApLateral* lateral = rt::make<ApLateral>();
  DataCell* client = DataCell::masterModelNew(DataSet::staticClass(), model);
  AutoApMgr* mgr = nullptr;
  // Taken before the constructor body replaces decide, so that the destructor can put the original
  // back.
  DecideFn saved = decide;

  // The editor is hung on the model before the manager is made from that model. Both options are
  // passed so that the mode cell offers both modes, which the tests that switch between them need.
  AutoAp() {
    model->editor = editor;
    g_questions = 0;
    // Stands in for the question to the user, so a run needs nobody to reply. Any test that leaves
    // editor mode with figures placed comes through here, not just the one that counts questions.
    decide = [](const char*) { return ++g_questions, g_answer; };
    make(kOptTestWindow | kOptMaskEditor);
  }
  // The manager goes first because it was handed the client, the model and the lateral object.
  // Resetting interactiveMode undoes the 0 that one test sets, which would otherwise carry over
  // into later tests.
  ~AutoAp() override {
    if (mgr) mgr->free();
    client->free();
    editor->free();
    lateral->free();
    model->free();
    decide = saved;
    interactiveMode = 1;
  }
  // Cells fetched from the previous manager must not be used after this call, since that manager
  // is freed before the new one is built. The two null arguments are the master and the angle.
  void make(int32_t options) {
    if (mgr) mgr->free();
    mgr = AutoApMgr::masterModelLateralAngleClientOptions(nullptr, model, lateral, nullptr, client, options);
  }
  NumPC* num(const char* ident) { return static_cast<NumPC*>(mgr->param(ident)); }
  SelPC* sel(const char* ident) { return static_cast<SelPC*>(mgr->param(ident)); }
  BoolPC* on() { return static_cast<BoolPC*>(mgr->param("P_AUTO_APERTURE")); }
  // Every aperture setting the cases below use, from one line.
  void set(int32_t mode, int32_t dims, int32_t shape, int32_t centre, int32_t regions, std::vector<double> sizes) {
    // Settings go through the cells, so their side effects happen too: a mode change away from the
    // editor while figures are placed asks the question.
    on()->state(1);
    // Some option sets build no mode cell, for example 252 in CellsByOptions, and then the mode
    // argument is ignored.
    if (sel("P_AUTO_APERTURE_MODE")) sel("P_AUTO_APERTURE_MODE")->selectionKey(mode);
    sel("P_AUTO_APERTURE_DIMENSIONS")->selectionKey(dims);
    sel("P_APERTURE_SHAPE")->selectionKey(shape);
    sel("P_AUTO_APERTURE_CENTER")->selectionKey(centre);
    sel("P_AUTO_APERTURE_REGIONS")->selectionKey(regions);
    const bool fixed = dims == kFixed;
    // Fixed sizes are given in pixels and stored in metres, so 71 becomes 1.42e-4; percentages are
    // stored as they are.
    auto put = [&](const char* ident, double v) { num(ident)->number(fixed ? v * kRes : v); };
    // A circle reads sizes as outer then inner diameter. A rectangle reads outer width, outer
    // height, inner width, inner height. The vector is indexed unchecked, so it needs at least two
    // or four entries.
    if (shape == kCircle) {
      put(fixed ? "P_APERTURE_FIXED_OD_SIZE" : "P_APERTURE_OD_SIZE", sizes[0]);
      put(fixed ? "P_APERTURE_FIXED_ID_SIZE" : "P_APERTURE_ID_SIZE", sizes[1]);
    } else {
      put(fixed ? "P_APERTURE_FIXED_OWIDTH_SIZE" : "P_APERTURE_OWIDTH_SIZE", sizes[0]);
      put(fixed ? "P_APERTURE_FIXED_OHEIGHT_SIZE" : "P_APERTURE_OHEIGHT_SIZE", sizes[1]);
      put(fixed ? "P_APERTURE_FIXED_IWIDTH_SIZE" : "P_APERTURE_IWIDTH_SIZE", sizes[2]);
      put(fixed ? "P_APERTURE_FIXED_IHEIGHT_SIZE" : "P_APERTURE_IHEIGHT_SIZE", sizes[3]);
    }
  }
};

// A ring about (83.4, 47.2) on a 200 x 100 map at (10, 5).
void ring(Map& m, double outer = 30, double inner = 12) {
  const windowInfo& w = m.r.window;
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int x = w.x; x < w.x + w.width; ++x) {
      // Coordinates are those of the map, not offsets from the window corner. Both limits are
      // inclusive, and with the default radii the ring lies wholly inside the window, on columns
      // 54 to 113.
      const double d = std::hypot(x - 83.4, y - 47.2);
      // The values rise with the column, from 154 at the left edge of the default ring to 213 at
      // the right, so the data are not symmetric about its centre.
      m.at(x, y) = d <= outer && d >= inner ? 100 + x : kNoData;
    }
}

TEST_F(AutoAp, CellsByOptions) {
  // Bit 0 of the options offers mode key 1 and bit 1 offers key 0: 253 has only bit 0 of the two
  // and 2 has only bit 1. With neither, as in 252, the mode cell is absent and there is one
  // parameter fewer; the attributes stay at 21.
  struct Row {
    int32_t options;
    uint32_t params;
    std::vector<int32_t> modeKeys;
    int32_t initial;
  } const rows[] = {{253, 21, {1}, 1}, {255, 21, {0, 1}, 0}, {252, 20, {}, -1}, {2, 21, {0}, 0}};
  for (const Row& r : rows) {
    make(r.options);
    EXPECT_EQ(mgr->paramsCltn()->size(), r.params) << r.options;
    EXPECT_EQ(mgr->attribsCltn()->size(), 21u) << r.options;
    SelPC* mode = sel("P_AUTO_APERTURE_MODE");
    ASSERT_EQ(mode != nullptr, !r.modeKeys.empty()) << r.options;
    if (!mode) continue;
    ASSERT_EQ(mode->size(), int32_t(r.modeKeys.size()));
    for (size_t i = 0; i < r.modeKeys.size(); ++i) EXPECT_EQ(mode->keyAt(int32_t(i)), r.modeKeys[i]);
    EXPECT_EQ(mode->selectionKey(), r.initial);
    // The drop-down flag is off when there are two modes to choose from and on when there is a
    // single one.
    EXPECT_EQ(mode->dropDownMenu(), r.modeKeys.size() == 2 ? 0 : 1) << r.options;
  }
  // From here on the checks use the manager left by the last row, the one made with options 2.
  EXPECT_STREQ(sel("P_APERTURE_SHAPE")->labelAt(1), "Rectangle ");
  EXPECT_EQ(sel("P_AUTO_APERTURE_REGIONS")->dropDownMenu(), 0);
  EXPECT_EQ(num("P_APERTURE_ANGLE")->hugeAllowed(), 1);
  EXPECT_DOUBLE_EQ(num("P_APERTURE_ANGLE")->maxNumber(), 3.141592653589793);
  EXPECT_EQ(num("P_APERTURE_OD_SIZE")->number(), 100);
  EXPECT_DOUBLE_EQ(num("P_APERTURE_ANGLE")->minNumber(), -3.141592653589793);
  // Percentages from 0 to 100 (outer ones starting at 100, inner ones at 0), fixed sizes from 0.
  const struct {
    const char* ident;
    double start;
  } percents[] = {{"P_APERTURE_OD_SIZE", 100},      {"P_APERTURE_ID_SIZE", 0},      {"P_APERTURE_OWIDTH_SIZE", 100},
                  {"P_APERTURE_OHEIGHT_SIZE", 100}, {"P_APERTURE_IWIDTH_SIZE", 0},  {"P_APERTURE_IHEIGHT_SIZE", 0}};
  for (const auto& p : percents) {
    EXPECT_EQ(num(p.ident)->number(), p.start) << p.ident;
    EXPECT_EQ(num(p.ident)->minNumber(), 0) << p.ident;
    EXPECT_EQ(num(p.ident)->maxNumber(), 100) << p.ident;
  }
  for (const char* id : {"P_APERTURE_FIXED_OD_SIZE", "P_APERTURE_FIXED_ID_SIZE", "P_APERTURE_FIXED_OWIDTH_SIZE",
                         "P_APERTURE_FIXED_OHEIGHT_SIZE", "P_APERTURE_FIXED_IWIDTH_SIZE", "P_APERTURE_FIXED_IHEIGHT_SIZE"}) {
    EXPECT_EQ(num(id)->minNumber(), 0) << id;
    EXPECT_EQ(num(id)->number(), 0) << id;
  }
  // Two groups asked for are two cells holding the same parameters.
  rt::OrdCltn* a = mgr->getParamsCellCltnShared();
  rt::OrdCltn* b = mgr->getParamsCellCltnShared();
  auto* ga = static_cast<ParamCell*>(a->at(0));
  auto* gb = static_cast<ParamCell*>(b->at(0));
  // The groups are distinct objects but their first child is the very same cell, which is also the
  // one param() finds.
  EXPECT_NE(ga, gb);
  EXPECT_STREQ(ga->identSTR(), "P_AUTO_APERTURE_MENU");
  EXPECT_EQ(ga->children()->at(0), gb->children()->at(0));
  EXPECT_EQ(ga->children()->at(0), mgr->param("P_AUTO_APERTURE"));
  for (ParamCell* g : {ga, gb}) {
    // Each group lets go of its children before it is freed itself; the two lists that carried the
    // groups go last.
    g->freeChildren();
    g->free();
  }
  a->free();
  b->free();
}

// Checks that each cell is held by two shares, the manager's and the tree's, and that it outlives
// whichever holder is freed first. It uses its own owner and manager, so the fixture's pair is not
// involved.
TEST_F(AutoAp, SharesBalanceInEitherFreeingOrder) {
  for (bool treeFirst : {true, false}) {
    DataCell* owner = DataCell::masterModelNew(DataSet::staticClass(), model);
    auto* m = AutoApMgr::masterModelLateralAngleClientOptions(nullptr, model, lateral, nullptr, owner, 253);
    m->mnuLabelSTR("Auto Aperture Ref");
    m->addParamsShared()->addAttribsShared();
    // Plain pointers without a share of their own. They may be read after the first of the two
    // frees, because one share remains, but not after the second.
    std::vector<rt::Object*> cells;
    for (rt::OrdCltn* l : {m->paramsCltn(), m->attribsCltn()})
      for (uint32_t i = 0; i < l->size(); ++i) cells.push_back(l->at(static_cast<int>(i)));
    // 21 parameters and 21 attributes.
    ASSERT_EQ(cells.size(), 42u);
    for (rt::Object* c : cells) EXPECT_EQ(c->shareCount(), 2u);
    // The lookup path below starts with this name, so it has to be set before the lookup.
    owner->identSTR("D_OWNER");
    auto* group = static_cast<ParamCell*>(owner->lookupCell("D_OWNER/P_AUTO_APERTURE_MENU"));
    ASSERT_NE(group, nullptr);
    // The label given to the manager before its cells were added shows up on the group in the
    // tree.
    EXPECT_STREQ(group->labelSTR(), "Auto Aperture Ref");
    if (treeFirst) {
      owner->free();
      for (rt::Object* c : cells) EXPECT_EQ(c->shareCount(), 1u) << "the manager's own share";
      m->free();
    } else {
      m->free();
      for (rt::Object* c : cells) EXPECT_EQ(c->shareCount(), 1u) << "the tree's share";
      owner->free();
    }
  }
}

TEST_F(AutoAp, ChangesMarkTheClientStale) {
  auto* watcher = rt::make<ApWatcher>();
  // A manager being built tells nobody.
  client->rt::Object::addDependent(watcher);
  // The watcher is already attached, so a notice sent while the old manager is freed or the new
  // one is built would be recorded.
  make(253);
  EXPECT_TRUE(watcher->aspects.empty());
  client->dataStale(0);
  for (const char* ident : {"P_APERTURE_OD_SIZE", "P_APERTURE_ANGLE", "P_APERTURE_FIXED_IHEIGHT_SIZE"}) {
    watcher->aspects.clear();
    // Lowers the flag so that the 1 read below must come from this change. Resetting it has to be
    // silent as well: a notice from it would make the count of aspects two.
    client->dataStale(0);
    num(ident)->number(0.5);
    EXPECT_EQ(client->dataStale(), 1) << ident;
    ASSERT_EQ(watcher->aspects.size(), 1u) << ident;
    EXPECT_EQ(watcher->aspects[0], rt::Sel(rt::sel<"dataStale:">));
  }
  // The qualified call runs rt::Object's own version, whatever the cell's class declares under
  // that name.
  client->rt::Object::removeDependent(watcher);
  // A preparation with the aperture on tells the views of the fixed sizes and of the centre to
  // show their values again (the client, in its own process, is not made stale by it).
  Map m(W(10, 5, 200, 100));
  ring(m);
  set(kModeTestWindow, kPercent, kCircle, kCtrRectangle, 0, {80, 0});
  // These watchers are attached after set(), whose own changes to the cells would otherwise be
  // counted.
  auto* sizeWatcher = rt::make<ApWatcher>();
  auto* centreWatcher = rt::make<ApWatcher>();
  num("P_APERTURE_FIXED_OD_SIZE")->rt::Object::addDependent(sizeWatcher);
  num("P_APERTURE_CTR_Y")->rt::Object::addDependent(centreWatcher);
  client->dataStale(0);
  ASSERT_EQ(mgr->prepareMask(&m, (300 << 16) | 200, kRes, 0), 0);
  // Exactly one notice is expected from one preparation, so a second "changed" fails as much as a
  // missing one.
  EXPECT_EQ(sizeWatcher->aspects, std::vector<rt::Sel>{rt::Sel(rt::sel<"changed">)});
  EXPECT_EQ(centreWatcher->aspects, std::vector<rt::Sel>{rt::Sel(rt::sel<"changed">)});
  // The cells live until the fixture ends, so the watchers are detached before they are freed.
  num("P_APERTURE_FIXED_OD_SIZE")->rt::Object::removeDependent(sizeWatcher);
  num("P_APERTURE_CTR_Y")->rt::Object::removeDependent(centreWatcher);
  sizeWatcher->free();
  centreWatcher->free();
  watcher->free();
}

TEST_F(AutoAp, SwitchingOffAsksAboutPlacedFigures) {
  Map m(W(10, 5, 200, 100));
  ring(m);
  // In the last row the answer is set to 1, keep, yet the figures are cleared: with
  // interactiveMode at 0 the question is skipped and the outcome is that of answer 0.
  struct Row {
    const char* name;
    int32_t interactive, answer;
    int questions, cleared;
  } const rows[] = {{"kept", 1, 1, 1, 0}, {"removed", 1, 0, 1, 1}, {"no questions now", 0, 1, 0, 1}};
  for (const Row& r : rows) {
    interactiveMode = r.interactive;
    g_answer = r.answer;
    g_questions = 0;
    editor->cleared = 0;
    set(kModeMaskEditor, kPercent, kCircle, kCtrRectangle, 0, {80, 0});
    // Preparing in editor mode is what hands figures to the editor and raises the placed flag;
    // without it, switching off would have nothing to ask about.
    ASSERT_EQ(mgr->prepareMask(&m, (300 << 16) | 200, kRes, 0), 0) << r.name;
    ASSERT_EQ(mgr->maskEdFiguresPlaced(), 1);
    on()->state(0);
    EXPECT_EQ(g_questions, r.questions) << r.name;
    EXPECT_EQ(editor->cleared, r.cleared) << r.name;
    EXPECT_EQ(mgr->maskEdFiguresPlaced(), 0) << r.name;
    // Forgotten either way: a second switch-off asks nothing.
    on()->state(1);
    on()->state(0);
    EXPECT_EQ(g_questions, r.questions) << r.name;
  }
  // The mode turning to the test window asks the same; turning back frees the local mask.
  interactiveMode = 1;
  g_questions = 0;
  set(kModeMaskEditor, kPercent, kCircle, kCtrRectangle, 0, {80, 0});
  ASSERT_EQ(mgr->prepareMask(&m, (300 << 16) | 200, kRes, 0), 0);
  // g_answer is still 1 from the last row, and the placed flag is up again from the preparation
  // just made.
  sel("P_AUTO_APERTURE_MODE")->selectionKey(kModeTestWindow);
  EXPECT_EQ(g_questions, 1);
  ASSERT_EQ(mgr->prepareMask(&m, (300 << 16) | 200, kRes, 0), 0);
  ASSERT_EQ(mgr->localMaskValid(), 1);
  sel("P_AUTO_APERTURE_MODE")->selectionKey(kModeMaskEditor);
  EXPECT_EQ(mgr->localMaskValid(), 0);
  // The bitmap itself must be gone, not only the flag that says it is valid.
  EXPECT_EQ(static_cast<mask*>(mgr->autoApMaskPtr())->matrix, nullptr);
}

TEST_F(AutoAp, ChecksInOrder) {
  Map m(W(10, 5, 200, 100));
  ring(m);
  // Three points in an L: their rim is a circle of radius below one pixel.
  Map dot(W(0, 0, 5, 5));
  dot.fill(kNoData);
  // The circle through these points has its centre at (0.5, 0.5) and a radius of about 0.71 pixel.
  dot.at(0, 0) = dot.at(0, 1) = dot.at(1, 0) = 7;
  Map none(W(0, 0, 9, 9));
  none.fill(kNoData);
  // The texts of the program's message table a user is shown.
  const char* const kEditorWithTestMask =
      " Auto aperture error. \n Aperture Mode: Mask Editor Controlled and test mask cannot be used together. ";
  const char* const kNeedsCalibration =
      " Auto aperture error. \n Control selection Aperture Dimension(s): Fixed, requires lateral calibration. ";
  const char* const kPercentDiameters =
      " Improper combination of Aperture OD (%) and Aperture ID (%) control values. ";
  const char* const kFixedDiameters =
      " Improper combination of Aperture OD (Fixed) and Aperture ID (Fixed) control values. ";
  const char* const kFixedDiametersTooLarge =
      " Auto aperture error. \n Aperture OD (Fixed) and/or Aperture ID (Fixed) control values exceed maximum dimensions. \n Reduce the size of the fixed auto aperture mask. ";
  const char* const kPercentRectangle =
      " Improper combination of Aperture Width (%) and Aperture Height (%) control values. ";
  const char* const kFixedRectangleTooLarge =
      " Auto aperture error. \n Aperture Width (Fixed) and/or Aperture Height (Fixed) control values exceed maximum dimensions. \n Reduce the size of the fixed auto aperture mask. ";
  const char* const kFixedRectangle =
      " Improper combination of Aperture Width (Fixed) and Aperture Height (Fixed) control values. ";
  const char* const kInnerRadiusAllRegions =
      " Improper combination of auto aperture controls.\n Aperture Center: Inner Radius, is not compatible with Aperture Region(s): All. ";
  const char* const kOuterRadiusAllRegions =
      " Improper combination of auto aperture controls.\n Aperture Center: Outer Radius, is not compatible with Aperture Region(s): All. ";
  const char* const kInnerRadius =
      " Auto aperture error. \n Aperture Center: Inner Radius, may not be compatible with current data. ";
  const char* const kFixedCentre =
      " Auto aperture error. \n Aperture Center X and/or Aperture Center Y values are not valid. ";
  const char* const kNoEditor = " No mask editor. ";
  // Several rows break more than one rule, so the text shows which check comes first: the first
  // row also lacks calibration and has no sizes. A percent hole is refused when it is at least as
  // large as the outer shape in both directions, so 90 by 80 in 80 by 80 fails while 90 by 50
  // passes. A circle of 0 with a hole of 30 is allowed, but a width without a height is not.
  struct Row {
    const char* name;
    int32_t mode, dims, shape, centre, regions;
    // In the form set() takes. For fixed sizes the limit is 32767 pixels inclusive; 32768, stored
    // as 0.065536 m, must still come out above it.
    std::vector<double> sizes;
    // A resolution of 0 plays the missing lateral calibration, and segmented 1 the presence of a
    // test mask.
    double res;
    int32_t segmented;
    datamat* map;
    // The text the user is shown, none for success.
    const char* shown;
  } const rows[] = {
      {"editor mode with a test mask, before all", kModeMaskEditor, kFixed, kCircle, kCtrInnerRadius, 0, {0, 0}, 0, 1, &m, kEditorWithTestMask},
      {"fixed without calibration", kModeTestWindow, kFixed, kCircle, kCtrInnerRadius, 0, {0, 0}, 0, 0, &m, kNeedsCalibration},
      {"percent circle 0 and 0", kModeTestWindow, kPercent, kCircle, kCtrInnerRadius, 0, {0, 0}, kRes, 0, &m, kPercentDiameters},
      {"percent circle 50 and 50", kModeTestWindow, kPercent, kCircle, kCtrRectangle, 0, {50, 50}, kRes, 0, &m, kPercentDiameters},
      {"fixed circle 0 and 0", kModeTestWindow, kFixed, kCircle, kCtrRectangle, 0, {0, 0}, kRes, 0, &m, kFixedDiameters},
      {"fixed circle too large", kModeTestWindow, kFixed, kCircle, kCtrInnerRadius, 0, {40000, 0}, kRes, 0, &m, kFixedDiametersTooLarge},
      {"rectangle without height", kModeTestWindow, kPercent, kRectangle, kCtrInnerRadius, 0, {50, 0, 0, 0}, kRes, 0, &m, kPercentRectangle},
      {"hole larger both ways", kModeTestWindow, kPercent, kRectangle, kCtrRectangle, 0, {80, 80, 90, 90}, kRes, 0, &m, kPercentRectangle},
      {"fixed rectangle too large", kModeTestWindow, kFixed, kRectangle, kCtrRectangle, 0, {50, 40000, 0, 0}, kRes, 0, &m, kFixedRectangleTooLarge},
      {"fixed rectangle without width", kModeTestWindow, kFixed, kRectangle, kCtrRectangle, 0, {0, 0, 0, 5}, kRes, 0, &m, kFixedRectangle},
      {"hole wider but lower", kModeTestWindow, kPercent, kRectangle, kCtrRectangle, 0, {80, 80, 90, 50}, kRes, 0, &m, nullptr},
      {"hole without outer limit", kModeTestWindow, kPercent, kCircle, kCtrRectangle, 0, {0, 30}, kRes, 0, &m, nullptr},
      // Each edge of the checks: on the limit passes, one past it is refused.
      {"fixed circle of the largest size", kModeTestWindow, kFixed, kCircle, kCtrRectangle, 0, {32767, 0}, kRes, 0, &m, nullptr},
      {"fixed hole of the largest size", kModeTestWindow, kFixed, kCircle, kCtrRectangle, 0, {0, 32767}, kRes, 0, &m, nullptr},
      {"fixed hole too large", kModeTestWindow, kFixed, kCircle, kCtrRectangle, 0, {0, 32768}, kRes, 0, &m, kFixedDiametersTooLarge},
      {"fixed circle one past", kModeTestWindow, kFixed, kCircle, kCtrRectangle, 0, {32768, 0}, kRes, 0, &m, kFixedDiametersTooLarge},
      {"fixed rectangle of the largest size", kModeTestWindow, kFixed, kRectangle, kCtrRectangle, 0, {32767, 32767, 0, 0}, kRes, 0, &m, nullptr},
      {"fixed rectangle one past", kModeTestWindow, kFixed, kRectangle, kCtrRectangle, 0, {32767, 32768, 0, 0}, kRes, 0, &m, kFixedRectangleTooLarge},
      {"rectangle without width", kModeTestWindow, kPercent, kRectangle, kCtrRectangle, 0, {0, 0.5, 0, 0}, kRes, 0, &m, kPercentRectangle},
      {"hole without height", kModeTestWindow, kPercent, kRectangle, kCtrRectangle, 0, {80, 80, 10, 0}, kRes, 0, &m, kPercentRectangle},
      {"hole as wide and higher", kModeTestWindow, kPercent, kRectangle, kCtrRectangle, 0, {80, 80, 80, 90}, kRes, 0, &m, kPercentRectangle},
      {"hole wider and as high", kModeTestWindow, kPercent, kRectangle, kCtrRectangle, 0, {80, 80, 90, 80}, kRes, 0, &m, kPercentRectangle},
      {"hole higher but narrower", kModeTestWindow, kPercent, kRectangle, kCtrRectangle, 0, {80, 80, 50, 90}, kRes, 0, &m, nullptr},
      {"circle just wider than its hole", kModeTestWindow, kPercent, kCircle, kCtrRectangle, 0, {50.001, 50}, kRes, 0, &m, nullptr},
      {"inner radius with all regions", kModeTestWindow, kPercent, kCircle, kCtrInnerRadius, 0, {80, 0}, kRes, 0, &none, kInnerRadiusAllRegions},
      {"outer radius with all regions", kModeTestWindow, kPercent, kCircle, kCtrOuterRadius, 0, {80, 0}, kRes, 0, &none, kOuterRadiusAllRegions},
      {"no valid data", kModeTestWindow, kPercent, kCircle, kCtrInnerRadius, 1, {80, 0}, kRes, 0, &none,
       messageText(errorNumToMessage(ERR_ALL_BAD_DATA))},
      {"no inner rim in one point", kModeTestWindow, kPercent, kCircle, kCtrInnerRadius, 1, {80, 0}, kRes, 0, &dot, kInnerRadius},
      {"mask editor missing", kModeMaskEditor, kPercent, kCircle, kCtrRectangle, 0, {80, 0}, kRes, 0, &m, kNoEditor},
  };
  for (const Row& r : rows) {
    // This compares pointers, not text, so the row has to name kNoEditor itself; the same words
    // typed again would not match.
    const bool noEditor = r.shown && r.shown == kNoEditor;
    model->editor = noEditor ? nullptr : editor;
    set(r.mode, r.dims, r.shape, r.centre, r.regions, r.sizes);
    // The result is a message number, 0 for success, and the failures are compared through the
    // text it leads to.
    const int32_t got = mgr->prepareMask(r.map, (300 << 16) | 200, r.res, r.segmented);
    if (r.shown)
      EXPECT_STREQ(messageText(got), r.shown) << r.name << ": message " << got;
    else
      EXPECT_EQ(got, 0) << r.name;
    const auto* p = static_cast<const autoApParms*>(mgr->getAutoApParmsPtr());
    // The parameters stay valid in the row without an editor, because they are worked out and
    // accepted before the editor is needed.
    EXPECT_EQ(p->valid, !r.shown || noEditor ? 1 : 0) << r.name;
  }
  // A fixed centre whose x has no value.
  model->editor = editor;
  set(kModeTestWindow, kPercent, kCircle, kCtrFixed, 0, {80, 0});
  num("P_APERTURE_CTR_X")->number(kNoValue);
  EXPECT_STREQ(messageText(mgr->prepareMask(&m, (300 << 16) | 200, kRes, 0)), kFixedCentre);
  // Switched off: nothing built, and the attributes only say so.
  on()->state(0);
  // The centre x set to kNoValue above is still in place and no longer matters: with the aperture
  // off, the result is 0.
  EXPECT_EQ(mgr->prepareMask(&m, (300 << 16) | 200, kRes, 1), 0);
  EXPECT_EQ(mgr->isAutoApertureEnabled(), 0);
  mgr->setAutoApAttrCells();
  EXPECT_EQ(static_cast<BoolPC*>(mgr->attrib("A_AUTO_APERTURE"))->state(), 0);
  EXPECT_EQ(static_cast<SelPC*>(mgr->attrib("A_APERTURE_SHAPE"))->dataValid(), 0);
}

TEST_F(AutoAp, CentresAgainstOpenCvAndScipy) {
  Map m(W(10, 5, 200, 100));
  ring(m);
  // The reference tool sees the map from its window's corner.
  const std::vector<double> ref = testref::reference("centres", {&m.r});
  // Five x and y pairs. The table below indexes them directly, so the size must be checked first.
  ASSERT_EQ(ref.size(), 10u);
  struct Row {
    int32_t method, regions;
    double x, y;
  } const rows[] = {{kCtrCircle, 0, ref[0], ref[1]},          {kCtrCentroid, 0, ref[2], ref[3]},
                    {kCtrFilledCentroid, 0, ref[4], ref[5]},  {kCtrOuterRadius, 1, ref[6], ref[7]},
                    {kCtrInnerRadius, 1, ref[8], ref[9]}};
  // The two radius methods use regions key 1 because key 0, all regions, is refused with them. The
  // size of 50 only has to pass the size check; it plays no part in the comparison.
  for (const Row& r : rows) {
    set(kModeTestWindow, kPercent, kCircle, r.method, r.regions, {50, 0});
    ASSERT_EQ(mgr->prepareMask(&m, (300 << 16) | 200, kRes, 0), 0) << r.method;
    const auto* p = static_cast<const autoApParms*>(mgr->getAutoApParmsPtr());
    // Adds the window corner (10, 5) back: the middle of the ring, (83.4, 47.2), is (73.4, 42.2)
    // to the reference tool. The agreement asked for is one pixel.
    EXPECT_NEAR(p->center[0], r.x + 10, 1.0) << r.method;
    EXPECT_NEAR(p->center[1], r.y + 5, 1.0) << r.method;
  }
  // After a process with a given centre the attributes say "Fixed" and give the centre in pixels.
  set(kModeTestWindow, kFixed, kCircle, kCtrFixed, 0, {40, 10});
  // Centres are stored in metres, so column 70 is 1.4e-4. Reading the attribute in unit 101 below
  // turns it back into 70.
  num("P_APERTURE_CTR_X")->number(70 * kRes);
  num("P_APERTURE_CTR_Y")->number(40 * kRes);
  ASSERT_EQ(mgr->prepareMask(&m, (300 << 16) | 200, kRes, 0), 0);
  mgr->setAutoApAttrCells();
  EXPECT_EQ(static_cast<SelPC*>(mgr->attrib("A_AUTO_APERTURE_CENTER"))->selectionKey(), kCtrFixed);
  EXPECT_NEAR(static_cast<NumPC*>(mgr->attrib("A_APERTURE_CTR_X"))->numberInUnits(101), 70, 1e-9);
  EXPECT_NEAR(static_cast<NumPC*>(mgr->attrib("A_APERTURE_FIXED_OD_SIZE"))->numberInUnits(101), 40, 1e-9);
  EXPECT_EQ(static_cast<BoolPC*>(mgr->attrib("A_AUTO_APERTURE"))->state(), 1);
}

TEST_F(AutoAp, LocalMasksAgainstThePixelRules) {
  Map m(W(10, 5, 200, 100));
  // With every pixel valid, a pixel can differ from its neighbour only through the aperture.
  m.fill(50);
  struct Row {
    const char* name;
    int32_t dims, shape;
    std::vector<double> sizes;  // circle: OD ID; rectangle: OW OH IW IH
  } const rows[] = {
      {"disc", kPercent, kCircle, {60, 0}},           {"ring", kPercent, kCircle, {80, 30}},
      {"fixed ring", kFixed, kCircle, {71, 23}},      {"rectangle", kPercent, kRectangle, {50, 40, 0, 0}},
      {"frame", kPercent, kRectangle, {60, 60, 20, 30}}, {"fixed frame", kFixed, kRectangle, {121, 55, 31, 17}},
  };
  for (const Row& r : rows) {
    set(kModeTestWindow, r.dims, r.shape, kCtrRectangle, 0, r.sizes);
    ASSERT_EQ(mgr->prepareMask(&m, (300 << 16) | 200, kRes, 0), 0) << r.name;
    const auto* p = static_cast<const autoApParms*>(mgr->getAutoApParmsPtr());
    const auto* mk = static_cast<const mask*>(mgr->autoApMaskPtr());
    // The command carries the window, the centre the manager found and the sizes. The inner sizes
    // come before the outer ones, the reverse of the order in the table. Using the manager's own
    // centre means that only the shape is tested here.
    std::string op = std::string("aperture ") + (r.shape == kCircle ? "circle" : "rect") + " 10 5 200 100 " +
                     std::to_string(p->center[0]) + " " + std::to_string(p->center[1]);
    if (r.shape == kCircle)
      op += " " + std::to_string(r.sizes[1]) + " " + std::to_string(r.sizes[0]);
    else
      op += " " + std::to_string(r.sizes[2]) + " " + std::to_string(r.sizes[3]) + " " + std::to_string(r.sizes[0]) +
            " " + std::to_string(r.sizes[1]);
    op += r.dims == kFixed ? " 1" : " 0";
    const std::vector<double> ref = testref::reference(op, {});
    // One value for each pixel of the 200 by 100 window, row by row from the top.
    ASSERT_EQ(ref.size(), 20000u) << r.name;
    int wrong = 0, inside = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        // The mask stores its rows in reverse, so y = 0 is read from row 99, and a row is as long
        // as the padded width rather than the window width. Here x and y count from the window
        // corner.
        const uint8_t b = mk->matrix[(99 - y) * mask_padded_width(mk->window) + x];
        // Only the bits named by the mask itself decide; other bits in the byte are ignored.
        const bool in = (b & mk->bits) != 0;
        inside += in;
        if (in != (ref[size_t(y * 200 + x)] != 0)) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << r.name;
    // Without this, an empty mask would pass if the reference were empty too.
    EXPECT_GT(inside, 100) << r.name;
  }
  // The mask applied: the data outside become no data; in editor mode the map is left alone.
  set(kModeTestWindow, kPercent, kCircle, kCtrRectangle, 0, {50, 0});
  ASSERT_EQ(mgr->prepareMask(&m, (300 << 16) | 200, kRes, 0), 0);
  ASSERT_EQ(mgr->applyLocalMaskToData(&m), 0);
  // The window's corner lies far outside the disc and (109, 54) is near its middle, so one pixel
  // is checked on each side of the edge.
  EXPECT_EQ(m.at(10, 5), kNoData);
  EXPECT_EQ(m.at(109, 54), 50);
  // A fresh map, because m has just lost its data outside the disc.
  Map n(W(10, 5, 200, 100));
  n.fill(50);
  set(kModeMaskEditor, kPercent, kCircle, kCtrRectangle, 0, {50, 0});
  ASSERT_EQ(mgr->prepareMask(&n, (300 << 16) | 200, kRes, 0), 0);
  ASSERT_EQ(mgr->applyLocalMaskToData(&n), 0);
  EXPECT_EQ(n.at(10, 5), 50);
  // A hole without an outer shape leaves the local mask empty.
  set(kModeTestWindow, kPercent, kCircle, kCtrRectangle, 0, {0, 30});
  ASSERT_EQ(mgr->prepareMask(&n, (300 << 16) | 200, kRes, 0), 0);
  // The preparation accepts these sizes; it is applying the mask that reports it as empty.
  EXPECT_EQ(mgr->applyLocalMaskToData(&n), errorNumToMessage(ERR_EMPTY_MASK));
}

TEST_F(AutoAp, EditorFiguresMirrorRowsAndTurnInRadians) {
  Map m(W(10, 5, 200, 100));
  m.fill(50);
  // The low 16 bits are the number of camera rows. With 240 of them, row 54 mirrors to 239 - 54 =
  // 185, which is 1.85 in the editor's units.
  const int32_t extent = (300 << 16) | 240;
  // A percent circle on a 200 x 100 window: OD 100 is 100 pixels across; with a hole.
  set(kModeMaskEditor, kPercent, kCircle, kCtrRectangle, 0, {100, 40});
  ASSERT_EQ(mgr->prepareMask(&m, extent, kRes, 0), 0);
  // The outer shape comes first and is filled; the hole follows and is not.
  ASSERT_EQ(editor->figures.size(), 2u);
  const auto* p = static_cast<const autoApParms*>(mgr->getAutoApParmsPtr());
  Figure* outer = editor->figures[0];
  EXPECT_TRUE(outer->isFilled());
  EXPECT_FALSE(editor->figures[1]->isFilled());
  EXPECT_NEAR(outer->theWidth(), 100 * kScale, 1e-4);
  // Circle percentages refer to the shorter side of the window, 100 pixels, so 40 gives 40 pixels
  // or 0.4 units.
  EXPECT_NEAR(editor->figures[1]->theWidth(), 40 * kScale, 1e-4);
  EXPECT_NEAR(outer->theCenterX(), p->center[0] * kScale, 1e-4);
  EXPECT_NEAR(outer->theCenterY(), (239 - p->center[1]) * kScale, 1e-4);
  // With an outer shape the editor's default is to exclude what no figure covers. The hole without
  // an outer shape at the end takes the opposite call.
  EXPECT_EQ(editor->exclude, 1);
  EXPECT_GE(editor->views, 1);
  // A percent rectangle OW 50 OH 50: 100 by 50 pixels, turned by the angle in radians.
  set(kModeMaskEditor, kPercent, kRectangle, kCtrRectangle, 0, {50, 50, 0, 0});
  num("P_APERTURE_ANGLE")->number(0.3);
  ASSERT_EQ(mgr->prepareMask(&m, extent, kRes, 0), 0);
  // One figure, not three: the new mask replaced the circle and its hole, so outer must not be
  // used any more.
  ASSERT_EQ(editor->figures.size(), 1u);
  EXPECT_NEAR(editor->figures[0]->theRotation(), 0.3, 1e-6);
  num("P_APERTURE_ANGLE")->number(0);
  ASSERT_EQ(mgr->prepareMask(&m, extent, kRes, 0), 0);
  // Rectangle percentages apply to each side on its own: 50 of 200 columns and 50 of 100 rows, 1.0
  // by 0.5 units.
  EXPECT_NEAR(editor->figures[0]->theWidth(), 100 * kScale, 1e-4);
  EXPECT_NEAR(editor->figures[0]->theHeight(), 50 * kScale, 1e-4);
  // A hole without an outer limit includes everything else.
  set(kModeMaskEditor, kPercent, kCircle, kCtrRectangle, 0, {0, 30});
  ASSERT_EQ(mgr->prepareMask(&m, extent, kRes, 0), 0);
  // Exactly one call over the whole test, so the earlier masks with an outer shape did not ask for
  // this default.
  EXPECT_EQ(editor->include, 1);
  ASSERT_EQ(editor->figures.size(), 1u);
  EXPECT_FALSE(editor->figures[0]->isFilled());
}

}  // namespace
