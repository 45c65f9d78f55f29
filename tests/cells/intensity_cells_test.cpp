// The intensity map, its test-area copy and profile, the intensity spectrum and the synthetic fringe
// map: their cell trees against listings transcribed by hand, bucket choice and stepping, clipping
// and rescaling to the camera's range, the auto-run script's recursion guard, and the spectrum and
// fringes against tools/intensity_cells_reference.py (numpy), with the fringe data file read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cells/maps/intensity_map_cells.h"
#include "cells/profile_support.h"
#include "cells/stub_source.h"
#include "cells/phase/synthetic_fringe_map_cell.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "files/data_file/data_file.h"
#include "model/cells/cell_tree_dump.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "support/temp_dir.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/numeric/num_dc.h"
#include "plot_cells/plot_data_cells.h"
#include "app/app.h"

// The application's mask editor as the test-area map asks it.
class MaskEditorStub : public rt::Object {
  TS_OBJECT(MaskEditorStub)
 public:
  void* testMask() { return mask_; }
  void* defaultMask() { return default_; }
  mask* mask_ = nullptr;
  mask* default_ = nullptr;
};
// A file manager that saves at once to a given path through the save operation it is handed,
// passing the chosen data-file kind when the operation takes one, as the program's does.
class SaveAtOnceManager : public rt::Object {
  TS_OBJECT(SaveAtOnceManager)
 public:
  rt::Object* setup() { return this; }
  rt::Object* flag(int32_t) { return this; }
  rt::Object* save(int32_t type, rt::Object* client, rt::Sel op, rt::Object*, int32_t) {
    type_ = type;
    auto* path = rt::make<rt::CharString>(path_.c_str());
    rt::Object* failure = op == rt::sel<"saveDataTo:as:with:"> ? client->perform(op, path, 2, 0).obj()
                                                               : client->perform(op, path).obj();
    if (failure) failure->free();
    path->free();
    return this;
  }
  std::string path_;
  int32_t type_ = 0;
};
#include "runtime/class_def.h"
TS_CLASS(MaskEditorStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("testMask", testMask),
         TS_OP("defaultMask", defaultMask));
TS_CLASS(SaveAtOnceManager, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("setup", setup),
         TS_OP("confirmOverwrite:", flag), TS_OP("notify:", flag), TS_OP("verbose:", flag),
         TS_OP("save:for:using:dfltName:dirs:", save));

namespace {

constexpr uint16_t kAcNone = 0xFFFF;

// Rows of numbers ("X" = no data) after a header line, as the reference script writes them.
struct Fixture {
  std::ifstream in;
  explicit Fixture(const char* name) : in(std::string(TS_TEST_DATA) + "/cells/" + name) {}
  std::vector<std::string> words() {
    std::string line;
    std::getline(in, line);
    std::istringstream s(line);
    std::vector<std::string> out;
    for (std::string w; s >> w;) out.push_back(w);
    return out;
  }
  std::vector<int64_t> rows(int w, int h, int64_t none) {
    std::vector<int64_t> v;
    for (int i = 0; i < w * h; ++i) {
      std::string t;
      in >> t;
      v.push_back(t == "X" ? none : std::stoll(t));
    }
    std::string rest;
    std::getline(in, rest);
    return v;
  }
};

struct IntensityCells : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  TestApp* app = rt::make<TestApp>();
  TestConverter* cvt = rt::make<TestConverter>();
  std::vector<DataCell*> cells;
  IntensityCells() {
    app->converter_ = cvt;
    userAbortFlag = 0;
    resetStartupOptions();
  }
  ~IntensityCells() override {
    for (DataCell* c : cells) {
      c->freeChildren();
      c->free();
    }
    cvt->free();
    app->free();
    userAbortFlag = 0;
    DataSet::scriptRunner = nullptr;
  }
  template <class T>
  T* keep(T* c) {
    cells.push_back(c);
    return c;
  }
  // Frames of w x h pixels into the application's acquired record, each from its formula.
  void frames(int w, int h, int n, uint16_t range, const std::function<uint16_t(int, int, int)>& f) {
    acmat* ac = app->acmatPtr();
    const windowInfo win{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
    ASSERT_EQ(dm_resize_ac(ac, &win, static_cast<int16_t>(n), 0), 0);
    ac->range = range;
    for (int k = 0; k < n; ++k)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ac->matrix[(k * h + y) * w + x] = f(k + 1, x, y);
    app->acDataValid(1);
  }
  IyMatDC* intensityMap() {
    IyMatDC* c = keep(IyMatDC::masterModelLateralUnitsConverter(nullptr, app, cvt));
    c->labelSTR("Intensity Map");
    c->dataSource(app);
    c->dataSelector(rt::sel<"acmatPtr">);
    c->dataValidSelector(rt::sel<"acDataValid">);
    return c;
  }
};

bool valid(int32_t z) { return z < kNoDataMin; }

TEST_F(IntensityCells, CellTreesAsListed) {
  auto* bare = rt::make<App>();
  for (int diag : {0, 1}) {
    startupSettings.diagnosticsEnabled = diag;
    DataCell* map = IyMatDC::masterModelLateralUnitsConverter(nullptr, bare, nullptr);
    EXPECT_EQ(cell_tree_dump(map), golden_file(diag ? "tree_IyMatDC_diag.tsv" : "tree_IyMatDC.tsv")) << diag;
    map->freeChildren();
    map->free();
  }
  resetStartupOptions();
  auto* intensity = IyMatDC::masterModelLateralUnitsConverter(nullptr, bare, nullptr);
  struct {
    const char* file;
    DataCell* cell;
  } const trees[] = {
      {"tree_IyTstMatDC.tsv", IyTstMatDC::masterModelLateralUnitsConverter(nullptr, bare, nullptr)},
      {"tree_IySlcDC.tsv", IySlcDC::masterModelConverters(nullptr, bare, nullptr, nullptr)},
      {"tree_IyPsdMatDC.tsv", IyPsdMatDC::masterModelIntensData(nullptr, bare, intensity, nullptr)},
      {"tree_IyPsdSlcDC.tsv", IyPsdSlcDC::masterModelNew(nullptr, bare)},
      {"tree_SynthFrMatDC.tsv", SynthFrMatDC::masterModelNew(nullptr, bare)},
  };
  for (const auto& t : trees) {
    EXPECT_EQ(cell_tree_dump(t.cell), golden_file(t.file)) << t.file;
    t.cell->freeChildren();
    t.cell->free();
  }
  intensity->freeChildren();
  intensity->free();
  bare->free();
}

// The bucket takes 1 to 9999 or no value, four digits wide; the two records three; the script
// file name at most 20 characters in a field of 20.
TEST_F(IntensityCells, ParameterRangesAndWidths) {
  auto* bare = rt::make<App>();
  auto* map = static_cast<IyMatDC*>(IyMatDC::masterModelLateralUnitsConverter(nullptr, bare, nullptr));
  NumPC* bucket = map->bucketParam();
  EXPECT_EQ(bucket->defaultWidth(), 4);
  EXPECT_EQ(bucket->defaultPrec(), 0);
  EXPECT_EQ(bucket->hugeAllowed(), 1);
  const struct {
    double value;
    bool taken;
  } rows[] = {{9999, true}, {10000, false}, {1, true}, {0, false}, {kNoValue, true}};
  for (const auto& r : rows) {
    bucket->number(5);
    bucket->number(r.value);
    EXPECT_EQ(bucket->number(), r.taken ? r.value : 5) << r.value;
  }
  for (const char* ident : {"D_IY_MAT/A_BUCKET", "D_IY_MAT/A_BUCKETS"}) {
    auto* a = static_cast<NumPC*>(map->lookupCell(ident));
    ASSERT_NE(a, nullptr) << ident;
    EXPECT_EQ(a->defaultWidth(), 3) << ident;
    EXPECT_EQ(a->defaultPrec(), 0) << ident;
    EXPECT_EQ(a->readOnly(), 1) << ident;
  }
  EXPECT_EQ(map->scriptFileParam()->maxLen(), 20);
  EXPECT_EQ(map->scriptFileParam()->defaultWidth(), 20);
  map->freeChildren();
  map->free();
  bare->free();
}

TEST_F(IntensityCells, FilledPlotSlicingFollowsDiagnosticsAndFeatures) {
  // diagnostic mode, films, anti-vibration, and the slicing bits of the intensity map's filled plot
  struct Case {
    int diag, films, antiVibration;
    int32_t bits;
  } const cases[] = {{0, 0, 0, 0x3E}, {1, 0, 0, 0x43E}, {0, 1, 0, 0x43E}, {0, 0, 1, 0x43E}};
  appFeatures* f = app->appFeaturesPtr();
  const appFeatures saved = *f;
  for (const Case& c : cases) {
    startupSettings.diagnosticsEnabled = c.diag;
    f->filmsFeature = c.films;
    f->antiVibrationFeature = c.antiVibration;
    DataCell* map = keep(IyMatDC::masterModelLateralUnitsConverter(nullptr, app, nullptr));
    auto* plot = static_cast<FcPlotDC*>(map->lookupCell("D_IY_MAT/D_FC_PLOT"));
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->sliceAbility(), c.bits) << c.diag << c.films << c.antiVibration;
  }
  *f = saved;
}

TEST_F(IntensityCells, BucketChoiceClippingAndScaling) {
  // Buckets 1 and 2 hold no valid pixel, bucket 3 does: with no bucket asked for, 3 is shown.
  frames(4, 3, 5, 0, [](int b, int x, int y) { return b < 3 ? kAcNone : static_cast<uint16_t>(100 * b + 10 * y + x); });
  app->fringeContrasts(0.25, 0.75);
  IyMatDC* map = intensityMap();
  map->bucketParam()->number(kNoValue);
  map->process();
  ASSERT_EQ(map->dataValid(), 1);
  EXPECT_EQ(map->shownBucket(), 3);
  EXPECT_EQ(map->bucketAttrib()->number(), 3);
  EXPECT_EQ(map->bucketsAttrib()->number(), 5);
  EXPECT_EQ(map->dataAt(2, 1), 312);
  auto* contrast = static_cast<NumDC*>(map->lookupCell("D_IY_MAT/D_FRINGE_CONTRAST_TEST"));
  ASSERT_NE(contrast, nullptr);
  contrast->process();
  EXPECT_DOUBLE_EQ(contrast->number(), 0.75);
  // A bucket past the last is emptied without marking the map stale, and the first valid shown.
  map->bucketParam()->number(12);
  map->dataStale(0);
  map->process();
  EXPECT_TRUE(is_no_value(map->bucketParam()->number()));
  EXPECT_EQ(map->dataStale(), 0);
  EXPECT_EQ(map->shownBucket(), 3);
  // A bucket in range is copied as asked.
  map->bucketParam()->number(5);
  map->process();
  EXPECT_EQ(map->dataAt(0, 0), 500);

  // Range 4095 scaled to 1023: 4095 becomes 1023, 4096 and above invalid, the rest by the
  // single-precision factor, rounded; without the scale only the clipping.
  const uint16_t values[] = {0, 1, 2048, 4094, 4095, 4096, 65534};
  frames(7, 1, 1, 4095, [&](int, int x, int) { return values[x]; });
  for (int key : {0, 1}) {
    map->scaleRangeParam()->selectionKey(key);
    map->bucketParam()->number(1);
    map->process();
    ASSERT_EQ(map->dataValid(), 1);
    EXPECT_EQ(map->scaleRangeAttrib()->selectionKey(), key);
    const float factor = 1023.0f / 4095.0f;
    for (int x = 0; x < 7; ++x) {
      if (values[x] > 4095) {
        EXPECT_FALSE(valid(map->dataAt(x, 0))) << x;
        continue;
      }
      const int32_t want = key ? static_cast<int32_t>(std::lround(values[x] * static_cast<double>(factor))) : values[x];
      EXPECT_EQ(map->dataAt(x, 0), want) << key << " " << x;
    }
  }
  // Range 0xFFFF (as 0): neither clipping nor scaling.
  frames(7, 1, 1, 0xFFFF, [&](int, int x, int) { return values[x]; });
  map->process();
  EXPECT_EQ(map->dataAt(5, 0), 4096);
  EXPECT_EQ(map->dataAt(6, 0), 65534);
}

TEST_F(IntensityCells, BucketButtons) {
  frames(2, 2, 3, 0, [](int b, int, int) { return static_cast<uint16_t>(b); });
  IyMatDC* map = intensityMap();
  map->bucketParam()->number(kNoValue);
  map->process();
  ASSERT_EQ(map->shownBucket(), 1);
  // Previous on bucket 1 does nothing; with no value next steps from the shown bucket.
  map->userPrevBucket();
  EXPECT_TRUE(is_no_value(map->bucketParam()->number()));
  map->userNextBucket();
  EXPECT_EQ(map->bucketParam()->number(), 2);
  map->userNextBucket();
  map->userNextBucket();
  EXPECT_EQ(map->bucketParam()->number(), 3);
  map->userPrevBucket();
  EXPECT_EQ(map->bucketParam()->number(), 2);
  // The automatic sequence with an empty bucket ends empty, the map showing the last bucket.
  map->bucketParam()->number(kNoValue);
  map->userAutoSeqBuckets();
  EXPECT_TRUE(is_no_value(map->bucketParam()->number()));
  map->process();
  EXPECT_EQ(map->shownBucket(), 1);
  // A single bucket: the buttons do nothing.
  frames(2, 2, 1, 0, [](int, int, int) { return uint16_t{7}; });
  map->bucketParam()->number(1);
  map->userNextBucket();
  map->userAutoSeqBuckets();
  EXPECT_EQ(map->bucketParam()->number(), 1);
}

// The bucket asked for counts from 1 to the number acquired, its fraction dropped; outside that
// the parameter is emptied and the first bucket with data shown. The automatic sequence keeps the
// last bucket in a parameter that had a value, and stops after the bucket an abort came in; a
// change of a watched parameter marks the map stale.
TEST_F(IntensityCells, BucketEdgesSequenceAndStaleness) {
  frames(2, 2, 5, 0, [](int b, int, int) { return b == 1 ? kAcNone : static_cast<uint16_t>(10 * b); });
  IyMatDC* map = intensityMap();
  struct {
    double asked;
    int shown;
    bool emptied;
  } const cases[] = {{1, 1, false}, {4.9, 4, false}, {5, 5, false}, {5.5, 5, false}, {6, 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    map->bucketParam()->number(c.asked);
    map->process();
    if (c.shown == 1) {
      EXPECT_EQ(map->dataValid(), 0) << "a bucket without data shows nothing";
      EXPECT_EQ(map->bucketParam()->number(), 1);
      continue;
    }
    ASSERT_EQ(map->dataValid(), 1);
    EXPECT_EQ(map->shownBucket(), c.shown);
    EXPECT_EQ(map->dataAt(0, 0), 10 * c.shown);
    EXPECT_EQ(is_no_value(map->bucketParam()->number()), c.emptied);
  }
  map->bucketParam()->number(2);
  map->userAutoSeqBuckets();
  EXPECT_EQ(map->bucketParam()->number(), 5);
  map->process();
  EXPECT_EQ(map->shownBucket(), 5);
  map->bucketParam()->number(2);
  userAbortFlag = 1;
  map->userAutoSeqBuckets();
  EXPECT_EQ(map->bucketParam()->number(), 1) << "stopped after the first bucket";
  userAbortFlag = 0;
  // Next from the last but one reaches the last, and no further.
  map->bucketParam()->number(4);
  map->userNextBucket();
  EXPECT_EQ(map->bucketParam()->number(), 5);
  map->userNextBucket();
  EXPECT_EQ(map->bucketParam()->number(), 5);
  map->bucketParam()->number(2);
  map->userPrevBucket();
  EXPECT_EQ(map->bucketParam()->number(), 1);

  map->bucketParam()->number(3);
  map->process();
  ASSERT_EQ(map->dataValid(), 1);
  map->dataStale(0);
  map->scaleRangeParam()->selectionKey(1);
  EXPECT_EQ(map->dataStale(), 1);
  map->dataStale(0);
  map->bucketParam()->number(4);
  EXPECT_EQ(map->dataStale(), 1);
}

IyMatDC* scriptMap = nullptr;
int scriptRuns = 0;
// A script that analyses the map again, as a script that refreshes the application would.
int reanalyse(rt::Object*, const char*, char*, int) {
  ++scriptRuns;
  scriptMap->process();
  return 0;
}

TEST_F(IntensityCells, AutoRunScriptGuardsAgainstRecursion) {
  frames(2, 2, 1, 0, [](int, int x, int) { return static_cast<uint16_t>(x); });
  IyMatDC* map = intensityMap();
  scriptMap = map;
  DataSet::scriptRunner = &reanalyse;
  EXPECT_STREQ(map->scriptFileParam()->string(), "MyScript.scr");
  map->autoRunParam()->state(1);
  for (int allowed : {0, 1}) {
    scriptRuns = 0;
    app->errorMessageSTR("");
    userAbortFlag = 0;
    map->recursionParam()->selectionKey(allowed);
    map->process();
    EXPECT_EQ(scriptRuns, 1) << allowed;
    // The analysis the script caused reports the recursion and leaves the map invalid.
    EXPECT_EQ(map->dataValid(), allowed) << allowed;
    EXPECT_STREQ(app->errorMessageSTR(), allowed ? "" : " A script has caused recursion during analysis. ") << allowed;
    EXPECT_EQ(userAbortFlag, allowed ? 0 : 1);
  }
  // A failing script leaves the map invalid with the script's text.
  DataSet::scriptRunner = [](rt::Object*, const char*, char* error, int size) {
    std::snprintf(error, size_t(size), " Error running script 'x'. ");
    return 1;
  };
  map->process();
  EXPECT_EQ(map->dataValid(), 0);
  EXPECT_STREQ(app->errorMessageSTR(), " Error running script 'x'. ");
  // A long text is shown as its first 511 characters.
  DataSet::scriptRunner = [](rt::Object*, const char*, char* error, int size) {
    const std::string text = std::string(300, 'a') + std::string(300, 'b');
    std::snprintf(error, size_t(size), "%s", text.c_str());
    return 1;
  };
  map->process();
  EXPECT_EQ(std::string(app->errorMessageSTR()), std::string(300, 'a') + std::string(211, 'b'));
}

TEST_F(IntensityCells, TestAreaFollowsTheTestMask) {
  TestMap parent(8, 6, [](int x, int y) { return 10 * y + x; });
  auto* source = rt::make<StubSource>();
  source->map_ = &parent.m;
  auto* editor = rt::make<MaskEditorStub>();
  mask mk;
  dm_init_mask(&mk);
  mk.window = parent.m.window;
  mk.bits = 1;
  ASSERT_EQ(dm_alloc_mask(&mk), 0);
  editor->mask_ = &mk;
  app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
  IyTstMatDC* test = keep(IyTstMatDC::masterModelLateralUnitsConverter(nullptr, app, cvt));
  test->dataSource(source);
  test->dataValidSelector(rt::sel<"dataValid">);
  // mask set by windows (the first set, the rest cleared), the map's window, and the pixels
  // the mask must invalidate
  struct Case {
    std::vector<windowInfo> inside;
    windowInfo window;
    int32_t message;
  } const cases[] = {
      {{{0, 0, 8, 6}}, {0, 0, 8, 6}, 0},
      {{{2, 1, 4, 3}}, {2, 1, 4, 3}, 0},
      {{{2, 1, 4, 3}, {5, 3, 1, 1}}, {2, 1, 4, 3}, 0},
      {{}, {0, 0, 0, 0}, 365},
  };
  for (const Case& c : cases) {
    mt_fill_mask(&mk, 0);
    for (size_t k = 0; k < c.inside.size(); ++k) ASSERT_EQ(mt_set_mask_window(&mk, &c.inside[k], k == 0 ? 1 : 0), 0);
    userAbortFlag = 0;
    app->errorNum(0);
    test->process();
    EXPECT_EQ(app->errorNum(), c.message);
    EXPECT_EQ(test->dataValid(), c.message ? 0 : 1);
    EXPECT_EQ(userAbortFlag, c.message ? 1 : 0);
    if (c.message) continue;
    const windowInfo* w = test->windowPtr();
    EXPECT_TRUE(w->x == c.window.x && w->y == c.window.y && w->width == c.window.width && w->height == c.window.height)
        << w->x << "," << w->y << " " << w->width << "x" << w->height;
    for (int y = w->y; y < w->y + w->height; ++y)
      for (int x = w->x; x < w->x + w->width; ++x) {
        const bool cleared = c.inside.size() > 1 && x == 5 && y == 3;
        EXPECT_EQ(test->dataAt(x, y), cleared ? kNoData : 10 * y + x) << x << "," << y;
      }
  }
  // A mask whose set bits lie wholly outside the map's window: no valid point in the mask region.
  mask away;
  dm_init_mask(&away);
  away.window = windowInfo{0, 0, 40, 40};
  away.bits = 1;
  ASSERT_EQ(dm_alloc_mask(&away), 0);
  mt_fill_mask(&away, 0);
  const windowInfo far{20, 20, 4, 4};
  ASSERT_EQ(mt_set_mask_window(&away, &far, 1), 0);
  editor->mask_ = &away;
  userAbortFlag = 0;
  app->errorNum(0);
  test->process();
  EXPECT_EQ(app->errorNum(), 840);
  EXPECT_EQ(test->dataValid(), 0);
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  editor->mask_ = &mk;
  dm_free_mask(&away);
  // Without a test mask the editor's default mask limits the area.
  const windowInfo part{2, 1, 4, 3};
  mt_fill_mask(&mk, 0);
  ASSERT_EQ(mt_set_mask_window(&mk, &part, 1), 0);
  editor->mask_ = nullptr;
  editor->default_ = &mk;
  test->process();
  ASSERT_EQ(test->dataValid(), 1);
  EXPECT_EQ(test->windowPtr()->x, 2);
  EXPECT_EQ(test->windowPtr()->width, 4);
  EXPECT_EQ(test->windowPtr()->height, 3);
  // A change of the mask editor makes the map stale.
  editor->addDependent(test);
  test->dataStale(0);
  editor->changed();
  EXPECT_EQ(test->dataStale(), 1);
  editor->removeDependent(test);
  editor->default_ = nullptr;
  editor->mask_ = &mk;
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  dm_free_mask(&mk);
  editor->free();
  source->free();
}

TEST_F(IntensityCells, SpectrumEqualsNumpy) {
  Fixture f("intensity_spectrum.txt");
  auto head = f.words();
  const int w = std::stoi(head[1]), h = std::stoi(head[2]);
  f.words();
  const std::vector<int64_t> frame = f.rows(w, h, kAcNone);
  frames(w, h, 1, 0, [&](int, int x, int y) { return static_cast<uint16_t>(frame[size_t(y * w + x)]); });
  IyMatDC* map = intensityMap();
  IyPsdMatDC* psd = keep(IyPsdMatDC::masterModelIntensData(nullptr, app, map, cvt));
  auto full = f.words();
  const int fw = std::stoi(full[1]), fh = std::stoi(full[2]);
  const std::vector<int64_t> want = f.rows(fw, fh, 0);
  psd->process();
  ASSERT_EQ(psd->dataValid(), 1);
  ASSERT_EQ(psd->width(), fw);
  ASSERT_EQ(psd->height(), fh);
  EXPECT_EQ(psd->orgX(), 0);
  EXPECT_EQ(psd->worldCoordExtent(), uint32_t(fw) << 16 | uint32_t(fh));
  for (int y = 0; y < fh; ++y)
    for (int x = 0; x < fw; ++x) EXPECT_EQ(psd->dataAt(x, y), want[size_t(y * fw + x)]) << x << "," << y;
  auto crop = f.words();
  const int cw = std::stoi(crop[2]), ch = std::stoi(crop[3]);
  const std::vector<int64_t> cut = f.rows(cw, ch, 0);
  // The view area: 1 % to 100 %, whole numbers, a value required; 100 % at first.
  NumPC* area = psd->viewAreaParam();
  EXPECT_EQ(area->number(), 100.0);
  EXPECT_EQ(area->minNumber(), 1.0);
  EXPECT_EQ(area->maxNumber(), 100.0);
  EXPECT_EQ(area->defaultPrec(), 0);
  EXPECT_EQ(area->hugeAllowed(), 0);
  psd->viewAreaParam()->number(50);
  EXPECT_EQ(psd->dataStale(), 1);
  psd->process();
  ASSERT_EQ(psd->width(), cw);
  ASSERT_EQ(psd->height(), ch);
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) EXPECT_EQ(psd->dataAt(x, y), cut[size_t(y * cw + x)]) << x << "," << y;
  // An intensity map without data leaves the spectrum invalid without a message.
  app->acDataValid(0);
  map->process();
  app->errorNum(0);
  psd->process();
  EXPECT_EQ(psd->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 0);
}

TEST_F(IntensityCells, SyntheticFringesEqualNumpyAndSaveAsAFrame) {
  Fixture f("synthetic_fringes.txt");
  auto head = f.words();
  const int w = std::stoi(head[1]), h = std::stoi(head[2]);
  f.words();
  const std::vector<int64_t> input = f.rows(w, h, kNoData);
  TestMap phase(static_cast<int16_t>(w), static_cast<int16_t>(h),
                [&](int x, int y) { return static_cast<int32_t>(input[size_t(y * w + x)]); });
  auto* source = rt::make<StubSource>();
  source->map_ = &phase.m;
  SynthFrMatDC* synth = keep(SynthFrMatDC::masterModelNew(nullptr, app));
  synth->dataSource(source);
  TempDir dir;
  const std::string path = dir / "fringes.dat";
  // Nothing to save before a valid processing.
  rt::CharString* why = synth->saveDataTo(path.c_str());
  ASSERT_NE(why, nullptr);
  EXPECT_STREQ(why->str(), " There is no data to save. ");
  why->free();
  int cases = 0;
  for (auto words = f.words(); words.size() == 5; words = f.words(), ++cases) {
    synth->scaleParam()->number(std::stod(words[1]));
    synth->tiltParam()->number(std::stod(words[2]));
    synth->directionParam()->number(std::stod(words[3]));
    synth->narrowParam()->state(std::stoi(words[4]));
    const std::vector<int64_t> want = f.rows(w, h, kNoData);
    synth->process();
    ASSERT_EQ(synth->dataValid(), 1) << cases;
    const datamat* m = synth->datamatPtr();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        EXPECT_EQ(m->matrix[y * w + x], want[size_t(y * w + x)]) << "case " << cases << " at " << x << "," << y;
  }
  EXPECT_EQ(cases, 4);
  // The last drawing saved as a one-frame data file, read back by the file reader.
  ASSERT_EQ(synth->saveDataTo(path.c_str()), nullptr);
  swinfo sw{};
  dfAttr attr{};
  acmat back;
  dm_init_ac(&back);
  ASSERT_EQ(df_read_data_file(path.c_str(), &sw, &attr, &back, nullptr), 0);
  EXPECT_EQ(sw.type, 1);
  EXPECT_EQ(back.n_frames, 1);
  EXPECT_EQ(back.range, 0xFFFE);
  ASSERT_EQ(back.window.width, w);
  const datamat* m = synth->datamatPtr();
  for (int k = 0; k < w * h; ++k)
    EXPECT_EQ(back.matrix[k], m->matrix[k] == kNoData ? kAcNone : m->matrix[k]) << k;
  dm_free_ac(&back);
  // Every value at or above the no-data value is no data: drawn over as no fringe, saved as none.
  const int32_t markers[] = {kNoData, 0x7FFFFFFC, 0x7FFFFFFF};
  for (int k = 0; k < 3; ++k) phase.m.matrix[1 + k] = markers[k];
  synth->process();
  ASSERT_EQ(synth->dataValid(), 1);
  for (int k = 0; k < 3; ++k) EXPECT_GE(m->matrix[1 + k], kNoDataMin) << std::hex << markers[k];
  ASSERT_EQ(synth->saveDataTo(path.c_str()), nullptr);
  dm_init_ac(&back);
  ASSERT_EQ(df_read_data_file(path.c_str(), &sw, &attr, &back, nullptr), 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(back.matrix[1 + k], kAcNone) << std::hex << markers[k];
  dm_free_ac(&back);

  // The "Save Data" button writes the same one-frame file, whichever file dialogs are in use.
  auto* files = rt::make<SaveAtOnceManager>();
  app->fileManager(files);
  ParamCell* button = nullptr;
  for (uint32_t i = 0; i < synth->actuators()->size(); ++i)
    if (auto* a = static_cast<ParamCell*>(synth->actuators()->at(static_cast<int>(i)));
        std::string(a->identSTR()) == "B_SAVE_DATA")
      button = a;
  ASSERT_NE(button, nullptr);
  for (int windowsDialogs : {1, 0}) {
    SCOPED_TRACE(windowsDialogs);
    startupSettings.useWindowsDialogs = windowsDialogs;
    files->path_ = dir / ("button" + std::to_string(windowsDialogs) + ".dat");
    static_cast<ActPC*>(button)->press();
    EXPECT_EQ(files->type_, 2);
    dm_init_ac(&back);
    ASSERT_EQ(df_read_data_file(files->path_.c_str(), &sw, &attr, &back, nullptr), 0);
    EXPECT_EQ(back.n_frames, 1);
    EXPECT_EQ(back.range, 0xFFFE);
    ASSERT_EQ(back.window.width, w);
    for (int k = 0; k < w * h; ++k)
      EXPECT_EQ(back.matrix[k], m->matrix[k] >= kNoDataMin ? kAcNone : m->matrix[k]) << k;
    dm_free_ac(&back);
  }
  resetStartupOptions();
  app->fileManager(nullptr);
  files->free();
  source->free();
}

// Scale and tilt fringes take nothing below 0 (0 itself is taken); the direction has no minimum.
// A changed parameter marks the map for another drawing.
TEST_F(IntensityCells, FringeParameterLimits) {
  SynthFrMatDC* synth = keep(SynthFrMatDC::masterModelNew(nullptr, app));
  EXPECT_DOUBLE_EQ(synth->scaleParam()->number(), 1.0);
  EXPECT_EQ(synth->narrowParam()->state(), 0);
  const struct {
    double value;
    bool taken;
  } rows[] = {{-1e-6, false}, {0, true}, {2.5, true}};
  for (const auto& r : rows) {
    synth->scaleParam()->number(7);
    synth->tiltParam()->number(7);
    synth->scaleParam()->number(r.value);
    synth->tiltParam()->number(r.value);
    EXPECT_DOUBLE_EQ(synth->scaleParam()->number(), r.taken ? r.value : 7) << r.value;
    EXPECT_DOUBLE_EQ(synth->tiltParam()->number(), r.taken ? r.value : 7) << r.value;
  }
  synth->directionParam()->number(-45);
  EXPECT_DOUBLE_EQ(synth->directionParam()->number(), -45);
  for (ParamCell* p : {static_cast<ParamCell*>(synth->scaleParam()), static_cast<ParamCell*>(synth->tiltParam()),
                       static_cast<ParamCell*>(synth->directionParam()), static_cast<ParamCell*>(synth->narrowParam())}) {
    synth->setDataStaleAll(0);
    p->changed();
    EXPECT_EQ(synth->dataStale(), 1) << p->identSTR();
  }
}

TEST_F(IntensityCells, FringeEdgeCases) {
  // With no tilt and scale 1 a point a quarter fringe (C / 4 counts) above the plane is a maximum,
  // a point on it half way; ten tilt fringes on a flat map vary along x only.
  datamat m;
  dm_init_data(&m);
  m.window = {0, 0, 20, 2};
  ASSERT_EQ(dm_alloc_data(&m), 0);
  for (int k = 0; k < 40; ++k) m.matrix[k] = k == 0 ? 1024 : k == 1 ? kNoData : 0;
  m.matrix[3] = 0x7FFFFFFC, m.matrix[4] = 0x7FFFFFFF;
  SynthFrMatDC::drawFringes(&m, 1, 0, 0, 4096, false);
  EXPECT_EQ(m.matrix[0], 65534);
  EXPECT_EQ(m.matrix[1], kNoData);
  EXPECT_EQ(m.matrix[3], 0x7FFFFFFC);
  EXPECT_EQ(m.matrix[4], 0x7FFFFFFF);
  EXPECT_EQ(m.matrix[2], 32767);
  for (int k = 0; k < 40; ++k) m.matrix[k] = 0;
  SynthFrMatDC::drawFringes(&m, 1, 10, 0, 4096, false);
  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(m.matrix[x], m.matrix[20 + x]) << x;
    EXPECT_EQ(m.matrix[x], static_cast<int32_t>(65534 * (std::sin(2 * M_PI * 10 * (x / 20.0f)) + 1) / 2)) << x;
  }
  dm_free_data(&m);
}

}  // namespace
