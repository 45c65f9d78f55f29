// The acquisition-data cell of the wavelength-tuning applications over files written by numpy
// (tools/wm_acq_data_file.py): its cells, the per-frame and sensor curves, save and load, the
// keep switch, the analysis and conversion it hands to the application, and the peak queries at
// a pixel against a numpy evaluation of the same spectrum.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/wavelength_tuning/ftpsi.h"
#include "app/data_prompts.h"
#include "app/script/app_script_runners.h"
#include "app_build.h"
#include "applications/app_families.h"
#include "applications/multi_surface/pre_ext_wm_data_dc.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "wm_acq_reference.h"

namespace pre_ext_wm_data_test {

// Stands for the application: answers the questions the cell asks and records the operations
// it performs on it.
class WmdProbeApp : public rt::Object {
  TS_OBJECT(WmdProbeApp)
 public:
  // The state and flag are taken at the moment of the call, so a test can see values the cell sets
  // for the length of an operation and puts back before it returns.
  struct Call {
    std::string op;
    int64_t option;
    int32_t state;
    int32_t abortFlag;
  };
  std::vector<Call> calls;
  // Comes out as win_type in the peak-analysis record, which is why that test expects 5 there.
  int32_t windowSel = 5;
  // Origin x, y, then width and height. The centre is 100 + 21 / 2 = 110 and 40 + 10 / 2 = 45 in
  // whole numbers, the pixel the peak tests use throughout; moving this window means changing
  // those expectations too.
  windowInfo group{100, 40, 21, 10};
  // Zero hands out the group window; any other value is returned as an error number, and the peak
  // queries then answer with that number's message.
  int32_t groupAnswer = 0;
  // Non-zero makes the analysis raise userAbortFlag, standing for a user who stops it half way.
  int32_t setAbort = 0;
  int32_t lastError = 0;
  std::string lastMessage;
  // Owned by the probe and released in terminate. The pedestal failure case turns it on.
  BoolPC* correction = rt::make<BoolPC>();
  int32_t allowCorrection = 1, filterVariation = 0;
  // The argument of the latest correction question, kept so a test can check that the cell asks
  // about its data manager.
  rt::Object* askedAbout = nullptr;

  int32_t getPhaseWindowSel() { return windowSel; }
  int32_t allowIyVarCorrWmd(rt::Object* m) { return askedAbout = m, allowCorrection; }
  int32_t filterIyVarDataWmd(rt::Object* m) { return askedAbout = m, filterVariation; }
  rt::Object* intensCorrectionPC() { return correction; }
  int32_t setTstCalGroupWindow(void* w) {
    // On a refusal the caller's window is left unwritten.
    if (!groupAnswer) *static_cast<windowInfo*>(w) = group;
    return groupAnswer;
  }
  WmdProbeApp* userProcessWMD(rt::Object* m) {
    auto* s = static_cast<PreExtWmDataMgr*>(m);
    // Recorded before the flag is raised below, so the entry shows the flag as the analysis found
    // it.
    calls.push_back({"analyse", 0, s->getAnalyzeState(), userAbortFlag});
    if (setAbort) userAbortFlag = 1;
    return this;
  }
  WmdProbeApp* execWmdToIntens(rt::Object* m, int32_t options) {
    calls.push_back({"convert", options, static_cast<PreExtWmDataMgr*>(m)->getAnalyzeState(), userAbortFlag});
    return this;
  }
  WmdProbeApp* setWmdCameraParams(rt::Object*) {
    // The zeros are fillers; state and abort flag are not sampled for the camera update.
    calls.push_back({"camera", 0, 0, 0});
    return this;
  }
  WmdProbeApp* errorNum(int32_t n) { return lastError = n, this; }
  WmdProbeApp* errorMessage(rt::CharString* t) { return lastMessage = t ? t->str() : "", this; }
  void terminate() override {
    correction->free();
    rt::Object::terminate();
  }
};
// The cell reaches the probe through these selector strings, so they have to agree with the
// selectors the Rig registers and with the questions the cell asks by name.
TS_CLASS(WmdProbeApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("getPhaseWindowSel", getPhaseWindowSel), TS_OP("intensCorrectionPC", intensCorrectionPC),
         TS_OP("setTstCalGroupWindow:", setTstCalGroupWindow), TS_OP("userProcessWMD:", userProcessWMD),
         TS_OP("execWmdToIntens:options:", execWmdToIntens), TS_OP("setWmdCameraParams:", setWmdCameraParams),
         TS_OP("errorNum:", errorNum), TS_OP("errorMessage:", errorMessage),
         TS_OP("allowIyVarCorrWmd:", allowIyVarCorrWmd), TS_OP("filterIyVarDataWmd:", filterIyVarDataWmd));

namespace {

std::string tools_dir() { return std::string(TS_TOOLS_DIR); }
using wmref::tool;
using wmref::values_after;

// The sizes are part of the file name, so files of different sizes share a directory without
// overwriting one another; 40 frames of 1000 samples give gen_40_1000.ftpsi, a name one test
// checks literally.
std::string generate(const TempDir& dir, int frames, int samples) {
  const std::string path = dir / ("gen_" + std::to_string(frames) + "_" + std::to_string(samples) + ".ftpsi");
  run_shell(tool() + "write " + path + " " + std::to_string(frames) + " " + std::to_string(samples));
  return path;
}

// Takes over the message a cell operation returns and frees it. A null message becomes the empty
// string, which the tests read as success.
std::string taken(rt::CharString* m) {
  std::string s = m ? m->str() : "";
  if (m) m->free();
  return s;
}

// Depth-first search through nested parameter cells. A null list counts as empty, entries of other
// kinds are skipped, and the first match wins.
ParamCell* find_param(rt::OrdCltn* cells, const std::string& ident) {
  for (size_t i = 0; cells && i < cells->size(); ++i) {
    auto* p = dynamic_cast<ParamCell*>(cells->at(int(i)));
    if (!p) continue;
    if (ident == p->identSTR()) return p;
    if (ParamCell* inner = find_param(p->children(), ident)) return inner;
  }
  return nullptr;
}

// Looks through the cell's three lists in this order and gives null when the option set did not
// make the cell, which the option test relies on.
ParamCell* param_of(PreExtWmDataDC* c, const std::string& ident) {
  for (rt::OrdCltn* list : {c->actuators(), c->parameters(), c->attributes()})
    if (ParamCell* p = find_param(list, ident)) return p;
  return nullptr;
}

// A cell over a store, with the probe as its application.
struct Rig {
  WmdProbeApp* app = rt::make<WmdProbeApp>();
  PreExtWmDataMgr* store = rt::make<PreExtWmDataMgr>();
  PreExtWmDataDC* cell;
  // The store and the probe exist before the cell is made over them, and the three selectors tell
  // the cell which probe operations stand for analysis, camera update and conversion. The abort
  // flag is global, so it is cleared here and again at the end to keep one rig's stop out of the
  // next.
  explicit Rig(int32_t options = PreExtWmDataDC::kSensorControls) {
    userAbortFlag = 0;
    store->setAllowedStorage(kWmdAll);
    cell = PreExtWmDataDC::masterModelOptions(PreExtWmDataDC::staticClass(), app, options);
    cell->dataSource(app);
    cell->setWmDataMgr(store);
    cell->setAnalWmAcqDataSEL(rt::sel<"userProcessWMD:">);
    cell->setUpdateCamParamsSEL(rt::sel<"setWmdCameraParams:">);
    cell->setCvtWmAcqDataToIntensSEL(rt::sel<"execWmdToIntens:options:">);
  }
  ~Rig() {
    // The cell goes first, children before itself, because it refers to the store and the
    // application freed after it.
    cell->freeChildren();
    cell->free();
    store->free();
    app->free();
    userAbortFlag = 0;
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;
  // A fatal failure here leaves this function but not the calling test, which goes on with
  // whatever was loaded.
  void load(const std::string& path) { ASSERT_EQ(taken(cell->loadAcqDataFrom(path.c_str())), ""); }
  // Null when the cell is absent or not numeric; callers use the result directly, so ask for cells
  // the rig's options make.
  NumPC* num(const char* ident) { return dynamic_cast<NumPC*>(param_of(cell, ident)); }
  const CurveCltn& curves(void* c) { return *static_cast<CurveCltn*>(c); }
};

}  // namespace

TEST(PreExtWmDataCell, TheTwoSurfaceApplicationMakesItOverItsStoreWithTheCellsOfItsOptions) {
  Options options;
  App* made = build("KVLTwoSurfApp");
  auto* app = dynamic_cast<KVLTwoSurfApp*>(made);
  ASSERT_NE(app, nullptr);
  auto* cell = dynamic_cast<PreExtWmDataDC*>(app->getAcqPreExtDataDC());
  ASSERT_NE(cell, nullptr);
  EXPECT_STREQ(cell->labelSTR(), "Acquisition Data");
  EXPECT_STREQ(cell->identSTR(), "D_WM_PRE_EXTRACT_DATA");
  EXPECT_EQ(cell->getDataMgr(), app->getAcqPreExtDataMgr());
  EXPECT_EQ(app->getPreExtDataDCByMgr(app->getAcqPreExtDataMgr()), cell);
  EXPECT_EQ(cell->parent(), app);
  EXPECT_EQ(cell->keepWmAcqData(), 1);
  EXPECT_EQ(cell->storeSensorsData(), 0);
  // A reset that spares the store spares the name of the file its data came from.
  app->activate();
  cell->acqDataFilename()->assignSTR("scan.ftpsi");
  app->reset(0x20);
  EXPECT_STREQ(cell->acqDataFilename()->str(), "scan.ftpsi");
  app->reset(0);
  EXPECT_STREQ(cell->acqDataFilename()->str(), "");
  made->free();
  // The custom cavity's cell offers the generic-peak tools over its own store.
  App* custom = build("KVLCustomCavApp");
  ASSERT_NE(custom, nullptr);
  auto* peaks = dynamic_cast<PreExtWmDataDC*>(custom->perform(rt::sel<"getAcqPreExtDataDC">).obj());
  ASSERT_NE(peaks, nullptr);
  // Both option bits together: 0x10000 for the generic-peak tools and 0x2 for the sensor controls,
  // tried one at a time below.
  EXPECT_EQ(peaks->options(), 0x10002u);
  EXPECT_NE(peaks->getDataMgr(), nullptr);
  EXPECT_EQ(peaks->getDataMgr(), custom->perform(rt::sel<"getAcqPreExtDataMgr">).obj());
  custom->free();

  // Which cells each option set makes; without diagnostics the service cells leave the menus.
  struct Want {
    const char* ident;
    // Whether the cell exists with option 0x2, whether it exists with 0x10000, and whether it
    // keeps its place in the menus.
    bool sensors, peak, inMenus;
  } wants[] = {
      {"B_SAVE_WM_DIAG_DATA", true, true, false},     {"B_CLOSE_WIN", true, true, true},
      {"B_GENERIC_PEAK", false, true, true},          {"B_GET_PEAK_LOC", false, true, true},
      {"B_ANALYZE_PEAK", false, true, true},          {"P_KEEP_WM_ACQ_DIAG_DATA", true, true, false},
      {"P_STORE_WM_ACQ_DIAG_SENSORS", true, false, false}, {"P_MON_SENSORS_FIRST_SAMPLE", true, false, false},
      {"P_GEN_PEAK_LOC", false, true, true},          {"A_STATUS_WM_ACQ_DIAG_DATA", true, true, true},
      {"A_MON_SENSORS_AVAIL_SAMPLES", true, true, true},
  };
  for (int32_t opts : {0x2, 0x10000}) {
    Rig r(opts);
    for (const Want& w : wants) {
      SCOPED_TRACE(std::string(w.ident) + " options " + std::to_string(opts));
      ParamCell* p = param_of(r.cell, w.ident);
      const bool expected = opts == 0x2 ? w.sensors : w.peak;
      // Fatal, so the lookups after this loop run on a cell whose contents matched the table.
      ASSERT_EQ(p != nullptr, expected);
      if (p && !w.inMenus) {
        EXPECT_EQ(p->menuKey(), 0);
      }
    }
    auto* keep = param_of(r.cell, "P_KEEP_WM_ACQ_DIAG_DATA");
    EXPECT_EQ(keep->dataInvalidWhenFiledIn(), opts == 0x10000 ? 1 : 0);
    EXPECT_EQ(r.cell->storeSensorsData(), 0) << "off, or absent without the sensor controls";
  }
}

TEST(PreExtWmDataCell, ALoadedFileGivesItsPerFrameCurvesAndTheSensorRangesOfTheSampleSettings) {
  TempDir dir;
  const std::string gen = generate(dir, 40, 1000), small = generate(dir, 40, 50);
  // The expected curves come from the Python reader, independent of the loader under test. repr
  // prints enough digits to give back the same doubles, one line for each of the two arrays.
  const std::string arrays = run_shell("/usr/bin/python3 -c \"import sys; sys.path.insert(0, '" +
                                       tools_dir() + "'); import wm_acq_data_file as w; d = w.read('" +
                                       gen + "'); print(' '.join(repr(v) for v in d['ipf'])); print(' '.join(repr(v) "
                                       "for v in d['ppf']))\"");
  std::istringstream in(arrays);
  std::vector<double> power, phase;
  std::string line;
  for (std::vector<double>* v : {&power, &phase}) {
    std::getline(in, line);
    std::istringstream words(line);
    for (double d; words >> d;) v->push_back(d);
  }
  ASSERT_EQ(power.size(), 40u) << arrays;
  ASSERT_EQ(phase.size(), 40u);

  Rig r;
  r.load(gen);
  EXPECT_STREQ(r.cell->acqDataFilename()->str(), "gen_40_1000.ftpsi");
  ASSERT_EQ(r.app->calls.size(), 2u) << "the conversion, then the camera update";
  EXPECT_EQ(r.app->calls[0].op, "convert");
  // Loading passes 1; the same conversion asked for through execCvtAcqDataToIntens carries 4, as a
  // later test checks.
  EXPECT_EQ(r.app->calls[0].option, 1) << "without the button's bit";
  EXPECT_EQ(r.app->calls[1].op, "camera");
  r.cell->process();
  EXPECT_EQ(dynamic_cast<SelPC*>(param_of(r.cell, "A_STATUS_WM_ACQ_DIAG_DATA"))->selectionKey(), 1);
  EXPECT_EQ(dynamic_cast<NumPC*>(param_of(r.cell, "A_MON_SENSORS_AVAIL_SAMPLES"))->number(), 1000);

  r.cell->requestIntensPFInfo()->requestPhasePFInfo();
  ASSERT_EQ(r.cell->intensPFInfoValid(), 1);
  ASSERT_EQ(r.cell->phasePFInfoValid(), 1);
  for (auto [cltn, want] : {std::pair{r.cell->intensPFInfoCltn(), &power}, std::pair{r.cell->phasePFInfoCltn(), &phase}}) {
    const CurveCltn& c = r.curves(cltn);
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(c[0].count, 40);
    for (int j = 0; j < 40; ++j) {
      // Frames are numbered from 0 on this axis, while the sensor curves below number their
      // samples from 1.
      EXPECT_EQ(c[0].items[j].x, float(j));
      // Curve points hold floats, so the reference is rounded the same way and compared exactly.
      EXPECT_EQ(c[0].items[j].y, float((*want)[size_t(j)]));
    }
  }

  // Sample ranges: none set, a first sample near the end, a last sample, a first after the last.
  struct Range {
    // DBL_MAX stands for a setting left empty. When the first sample is too near the end or lies
    // after the last, the range becomes the 100 samples up to the end: first 990 of 1000 gives
    // 1000 - 100 + 1 = 901, and first 500 with last 400 gives 301. With neither set, the 50-sample
    // file is shown whole.
    const char* file;
    double first, last;
    int from, to;
  } ranges[] = {
      {"small", DBL_MAX, DBL_MAX, 1, 50},
      {"gen", 990, DBL_MAX, 901, 1000},
      {"gen", DBL_MAX, 300, 1, 300},
      {"gen", 500, 400, 301, 400},
      {"gen", 10, 700, 10, 700},
  };
  for (const Range& g : ranges) {
    SCOPED_TRACE(std::to_string(g.from) + ".." + std::to_string(g.to));
    Rig s;
    s.load(std::string(g.file) == "small" ? small : gen);
    s.num("P_MON_SENSORS_FIRST_SAMPLE")->number(g.first);
    s.num("P_MON_SENSORS_LAST_SAMPLE")->number(g.last);
    s.num("P_MON_SENSORS_FIRST_SAMPLE")->changed();
    // The curves have to be out of date here, so that the request below builds them from the
    // settings just entered.
    EXPECT_EQ(s.cell->monSensorsInfoValid(), 0);
    s.cell->requestMonSensorsInfo();
    ASSERT_EQ(s.cell->monSensorsInfoValid(), 1);
    const CurveCltn& c = s.curves(s.cell->monSensorsInfoCltn());
    ASSERT_EQ(c.size(), 3u) << "channel C is zero throughout";
    for (const flt_pnt2_ary& k : c) {
      ASSERT_EQ(k.count, g.to - g.from + 1);
      EXPECT_EQ(k.items[0].x, float(g.from));
      EXPECT_EQ(k.items[k.count - 1].x, float(g.to));
    }
    // Worked for the range starting at 901: i is 900, so the first curve begins at 1000 + 900 % 97
    // = 1027, the second at 60000 - 900 = 59100 and the third at 33300 % 5000 + 1 = 3301.
    const int i = g.from - 1;  // the generator's sample index of the first point
    EXPECT_EQ(c[0].items[0].y, float(1000 + i % 97));
    // Values above 32767 show up a signed 16-bit reading, which would turn 59100 into -6436.
    EXPECT_EQ(c[1].items[0].y, float(60000 - i % 5000)) << "unsigned";
    // The channel after the all-zero one moves up to index 2, since a zero channel gets no curve.
    EXPECT_EQ(c[2].items[0].y, float((i * 37) % 5000 + 1));
  }
}

TEST(PreExtWmDataCell, SavedDataAndSensorTextReadBackOutsideAndEmptyCellsRefuseWithTheirMessages) {
  TempDir dir;
  const std::string gen = generate(dir, 40, 120);
  Rig r;
  const std::string saved = dir / "saved.ftpsi", text = dir / "sensors.txt";
  // With an empty store each request returns its own message: 800 for saving, 799 for both
  // analyses and 849 for the sensor text.
  EXPECT_EQ(taken(r.cell->saveAcqDataTo(saved.c_str())), messageText(800));
  EXPECT_EQ(taken(r.cell->execAnalyzeAcqData()), messageText(799));
  EXPECT_EQ(taken(r.cell->execAnalyzeAcqDataGenPeak(0.02)), messageText(799));
  EXPECT_EQ(taken(r.cell->saveMonSensorsDataTo(text.c_str())), messageText(849));
  // The button's path returns no message to its caller; it hands the text to the application with
  // error number -1.
  r.cell->userAnalyzeAcqDataStd();
  EXPECT_EQ(r.app->lastError, -1);
  EXPECT_EQ(r.app->lastMessage, messageText(799));
  EXPECT_TRUE(r.app->calls.empty()) << "nothing to convert without frames";

  r.load(gen);
  ASSERT_EQ(taken(r.cell->saveAcqDataTo(saved.c_str())), "");
  // An outside tool compares the two files, so a mistake shared by the cell's own saving and
  // loading cannot hide.
  EXPECT_EQ(run_shell(tool() + "same " + gen + " " + saved), "same\n");
  Rig back;
  back.load(saved);
  back.cell->requestPhasePFInfo();
  r.cell->requestPhasePFInfo();
  const CurveCltn &a = r.curves(r.cell->phasePFInfoCltn()), &b = back.curves(back.cell->phasePFInfoCltn());
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  ASSERT_EQ(a[0].count, b[0].count);
  for (int j = 0; j < a[0].count; ++j) EXPECT_EQ(a[0].items[j].y, b[0].items[j].y);

  r.cell->requestMonSensorsInfo();
  ASSERT_EQ(taken(r.cell->saveMonSensorsDataTo(text.c_str())), "");
  // Four columns are expected: the sample number from 1, then the three non-zero channels by the
  // generator's formulas. The comparison is exact, so the text has to keep whole numbers intact.
  const std::string check = run_shell(
      "/usr/bin/python3 -c \"import numpy as np; t = np.loadtxt('" + text +
      "'); i = np.arange(120); want = np.column_stack([i + 1, 1000 + i % 97, 60000 - i % 5000, (i * 37) % 5000 + 1]); "
      "print(t.shape, np.array_equal(t, want))\"");
  EXPECT_EQ(check, "(120, 4) True\n");
}

TEST(PreExtWmDataCell, TurningKeepOffFreesTheFramesAskingOnlyWhenAUserCanAnswer) {
  TempDir dir;
  const std::string gen = generate(dir, 40, 50);
  // Static because the prompt below is a lambda without captures and could not reach ordinary
  // locals.
  static int asked;
  static bool answer;
  // Starts from the prompts in force, so the yes/no decision is the one thing replaced; the
  // previous set is put back at the end of the test.
  DataPrompts prompts = data_prompts();
  prompts.decide = [](const char*) {
    ++asked;
    return answer;
  };
  const DataPrompts saved = set_data_prompts(&prompts);
  struct Case {
    const char* what;
    bool load;
    int32_t script;
    // The answer to the prompt; yes keeps the frames. It plays no part in the cases that expect no
    // question.
    bool yes;
    int asks;
    bool framesAfter;
  } cases[] = {
      {"a user keeps them", true, 0, true, 1, true},
      {"a user lets them go", true, 0, false, 1, false},
      {"a script runs", true, 1, true, 0, false},
      {"no frames", false, 0, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    if (c.load) r.load(gen);
    asked = 0;
    answer = c.yes;
    // Raised just around the switch. With a script running nobody can answer, so the frames go
    // without a question.
    scriptRunning = c.script;
    auto* keep = dynamic_cast<BoolPC*>(param_of(r.cell, "P_KEEP_WM_ACQ_DIAG_DATA"));
    keep->state(0);
    scriptRunning = 0;
    EXPECT_EQ(asked, c.asks);
    EXPECT_EQ(r.store->isFbMatValid(), c.framesAfter ? 1 : 0);
    EXPECT_EQ(r.store->isPhasePFValid(), c.framesAfter ? 1 : 0) << "every item goes with the frames";
    // The switch ends up off in all four cases, even when the user chose to keep the frames
    // already held.
    EXPECT_EQ(r.cell->keepWmAcqData(), 0);
  }
  set_data_prompts(&saved);
}

TEST(PreExtWmDataCell, AnalysisAndConversionGoToTheApplicationWithTheGenericPeakStateOnlyMeanwhile) {
  TempDir dir;
  const std::string gen = generate(dir, 40, 50);
  Rig r(0x10002);
  r.load(gen);
  // Drops the conversion and camera update that loading recorded, so the counts below cover the
  // analysis alone.
  r.app->calls.clear();
  // A value other than the generic-peak state 4, so that both the change during the analysis and
  // the return to 2 are visible.
  r.store->setAnalyzeState(2);
  r.num("P_GEN_PEAK_LOC")->numberInUnits(0.0275, 15);
  r.cell->userAnalyzeAcqDataGenPeak();
  ASSERT_EQ(r.app->calls.size(), 1u);
  EXPECT_EQ(r.app->calls[0].op, "analyse");
  EXPECT_EQ(r.app->calls[0].state, 4);
  EXPECT_EQ(r.store->getAnalyzeState(), 2);
  uint8_t attr[kWmDataAttrBytes];
  // The attributes are read under state 4, the one the analysis ran in, and the store is then put
  // back to 2.
  r.store->setAnalyzeState(4);
  r.store->getWmDataAnalAttr(attr);
  r.store->setAnalyzeState(2);
  double peak = 0;
  // The attributes are a plain byte buffer with no promise of alignment for a double, hence the
  // copy.
  std::memcpy(&peak, attr + kWmdAttrCavityOpd, 8);
  EXPECT_DOUBLE_EQ(peak, 0.0275) << "the position handed over in metres";

  // A stopped analysis converts with 0x100 (and the button's 4), the stop flag cleared meanwhile.
  r.app->calls.clear();
  r.app->setAbort = 1;
  r.cell->userAnalyzeAcqDataStd();
  ASSERT_EQ(r.app->calls.size(), 2u);
  EXPECT_EQ(r.app->calls[1].op, "convert");
  EXPECT_EQ(r.app->calls[1].option, 0x104);
  EXPECT_EQ(r.app->calls[1].abortFlag, 0);
  // The stop is raised again after the conversion, so the caller still learns that the analysis
  // was stopped.
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  r.app->calls.clear();
  r.app->setAbort = 0;
  // Zero goes in and 4 comes out: the cell adds the button's bit itself.
  r.cell->execCvtAcqDataToIntens(0);
  ASSERT_EQ(r.app->calls.size(), 1u);
  EXPECT_EQ(r.app->calls[0].option, 4);

  // Without a window of the application the pick has nothing to read clicks from and ends.
  r.cell->userGetPeakInteractive();
  EXPECT_DOUBLE_EQ(r.num("P_GEN_PEAK_LOC")->numberInUnits(15), 0.0275);

  // Clearing frees the store and forgets the file's name.
  r.cell->userClearAcqData();
  EXPECT_EQ(r.store->isAnyDataValid(), 0);
  EXPECT_STREQ(r.cell->acqDataFilename()->str(), "");
}

TEST(PreExtWmDataPeaks, QueriesAtAPixelMatchNumpyAndLeaveTheAnalysisStateAlone) {
  TempDir dir;
  const std::string gen = generate(dir, 400, 50);
  Rig r;
  r.load(gen);
  // The pixel, the 0.01 to 0.05 range and the 0.035 position repeat the queries below; changing
  // one side alone makes the comparison meaningless.
  const std::string ref = run_shell(tool() + "reference " + gen + " 110 45 0.01 0.05 5 0.035");
  const std::vector<double> strongest = values_after(ref, "strongest"), peaks = values_after(ref, "peaks"),
                            power = values_after(ref, "power");
  ASSERT_EQ(strongest.size(), 1u) << ref;
  ASSERT_EQ(peaks.size(), 2u);
  ASSERT_EQ(power.size(), 1u);
  // The refinement's own tolerance is far below a spectral step (4e-5 m here).
  constexpr double kTol = 2e-7;
  int16_t pixel[2] = {110, 45};
  // A non-zero marker, checked after the last successful query to show that each one put the state
  // back.
  r.store->setAnalyzeState(1);
  double opd = 0;
  EXPECT_EQ(taken(r.cell->execGetPeakByPos(&opd, 0.01, 0.05, pixel)), "");
  EXPECT_NEAR(opd, strongest[0], kTol);
  EXPECT_NEAR(opd, 0.035, 1e-5) << "the stronger cavity";
  for (int k = 1; k <= 2; ++k) {
    // Peaks are counted from 1 in the query and from 0 in the reference list, hence k - 1.
    EXPECT_EQ(taken(r.cell->execGetPeakByNum(&opd, 0.01, 0.05, k, 2, 0.05, pixel)), "");
    EXPECT_NEAR(opd, peaks[size_t(k - 1)], kTol) << "peak " << k << " by increasing OPD";
  }
  double p = 0;
  EXPECT_EQ(taken(r.cell->execGetPeakPower(&p, 0.035, pixel)), "");
  EXPECT_NEAR(p, power[0], 1e-9 * power[0]);
  // Starts 0.0002 m away from the peak, about five spectral steps of 4e-5 m, and the refinement
  // has to come back to the strongest peak.
  opd = 0.0352;
  EXPECT_EQ(taken(r.cell->execRefinePeakAtOPD(&opd, pixel)), "");
  EXPECT_NEAR(opd, strongest[0], kTol);
  EXPECT_EQ(r.store->getAnalyzeState(), 1);

  // Failures: each its message, the answer untouched and the state restored.
  const double kept = 0.125;
  struct Fail {
    const char* what;
    int32_t message;
    int16_t x, y;
  } fails[] = {{"no pixel", 650, kFtpsiNoPixel, 45},
               {"no pixel row", 650, 110, kFtpsiNoPixel},
               {"three peaks above everything", 1351, 110, 45},
               {"no phase per frame", 799, 110, 45},
               {"no attributes", 650, 110, 45},
               {"correction without pedestal", 542, 110, 45},
               {"no group window", 650, -1, -1}};
  for (const Fail& f : fails) {
    SCOPED_TRACE(f.what);
    // A new rig for each case, because several of them spoil the store or the probe.
    Rig q;
    q.load(gen);
    q.store->setAnalyzeState(3);
    int16_t at[2] = {f.x, f.y};
    opd = kept;
    const std::string what = f.what;
    // From here each label takes away one thing the query needs; the two pixel cases are already
    // spoiled through their coordinates.
    if (what == "no phase per frame") q.store->setPhasePFValid(0);
    if (what == "no attributes") q.store->setWmDataAttrValid(0);
    if (what == "correction without pedestal") q.app->correction->state(1);
    if (what == "no group window") q.app->groupAnswer = 650;
    const std::string got = what == "three peaks above everything"
                                ? taken(q.cell->execGetPeakByNum(&opd, 0.01, 0.05, 1, 3, 1.0, at))
                                : taken(q.cell->execGetPeakByPos(&opd, 0.01, 0.05, at));
    EXPECT_EQ(got, messageText(f.message));
    EXPECT_EQ(opd, kept);
    EXPECT_EQ(q.store->getAnalyzeState(), 3);
    // This case has a good pixel and complete data and fails through its peak count and threshold
    // alone, so the refinement has no reason to fail.
    if (what == "three peaks above everything") continue;
    EXPECT_EQ(taken(q.cell->execRefinePeakAtOPD(&opd, at)), "");
    EXPECT_EQ(opd, kept) << "a refinement that fails says nothing and changes nothing";
  }
  Rig empty;
  EXPECT_EQ(taken(empty.cell->execGetPeakPower(&p, 0.035, pixel)), messageText(799));
}

TEST(PreExtWmDataPeaks, TheRecordTakesTheGroupCentreForANegativePixelAndSizesItsSpectrumByTheFrames) {
  TempDir dir;
  struct Case {
    int frames;
    // The expected sizes follow two and a half points a frame with the fraction dropped, and not
    // fewer than 100: 30 frames would give 75 and get 100, 41 give 102.5 and get 102, 400 give
    // 1000.
    int32_t spectrum;
  } cases[] = {{30, 100}, {40, 100}, {41, 102}, {400, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    Rig r;
    r.load(generate(dir, c.frames, 50));
    ftpsi_param p{};
    // Either coordinate negative means the group window's centre.
    for (std::array<int16_t, 2> other : {std::array<int16_t, 2>{-1, 45}, std::array<int16_t, 2>{7, -3}}) {
      // One negative coordinate discards the other as well: 7 with -3 gives 110, 45 and not 7, 45.
      ASSERT_EQ(r.cell->setFtpsiAnalForPeakAnalysis(&p, other.data()), 0);
      EXPECT_EQ(p.tst_cal_pixel[0], 110);
      EXPECT_EQ(p.tst_cal_pixel[1], 45);
    }
    int16_t at[2] = {-1, -1};
    ASSERT_EQ(r.cell->setFtpsiAnalForPeakAnalysis(&p, at), 0);
    EXPECT_EQ(p.tst_cal_pixel[0], 110);
    EXPECT_EQ(p.tst_cal_pixel[1], 45);
    // The frame rate and tuning range the writer put after the frame count, carried over.
    EXPECT_EQ(p.grab_rate, 60.0);
    EXPECT_EQ(p.acq_value, 0.2e-9);
    EXPECT_EQ(p.n_spec, c.spectrum);
    EXPECT_EQ(p.n_frames, c.frames);
    EXPECT_EQ(p.mon_opd, 0.1);
    EXPECT_EQ(p.n_surfaces, 2);
    EXPECT_EQ(p.n_peaks, 1);
    EXPECT_EQ(p.win_type, 5);
    EXPECT_EQ(p.app_pair[0], 160);
    EXPECT_EQ(p.app_pair[1], 64);
    // The record points at the store's own phase array, so the store has to outlive any use of the
    // record.
    EXPECT_EQ(p.mon_phase, r.store->getPhasePF());
    EXPECT_EQ(p.intens_pf, nullptr);
  }
}

// The record's correction fields come from the application's answers about the data manager: a
// correction it does not allow is marked refused, and its filter answer is taken as it is.
TEST(PreExtWmDataPeaks, TheRecordTakesTheApplicationsCorrectionAnswers) {
  TempDir dir;
  const std::string gen = generate(dir, 40, 50);
  const struct {
    int32_t allow, filter;
    // The two answers act independently, and the first is inverted: allow 0 with filter 1 gives
    // refused 1 and filtered 1.
    uint8_t refused, filtered;
  } cases[] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {1, 1, 0, 1}, {0, 1, 1, 1}};
  for (const auto& c : cases) {
    // Allow is the tens digit and filter the units, so allow 1 with filter 0 is traced as 10.
    SCOPED_TRACE(c.allow * 10 + c.filter);
    Rig r;
    r.load(gen);
    r.app->allowCorrection = c.allow;
    r.app->filterVariation = c.filter;
    ftpsi_param p{};
    int16_t at[2] = {110, 45};
    ASSERT_EQ(r.cell->setFtpsiAnalForPeakAnalysis(&p, at), 0);
    EXPECT_EQ(p.spare_flag, c.refused);
    EXPECT_EQ(p.filter_intens, c.filtered);
    // The test leaves the probe's correction switch alone, so no correction is requested whatever
    // the allow answer is.
    EXPECT_EQ(p.correct_intens, 0);
    EXPECT_EQ(r.app->askedAbout, r.store);
  }
}

}  // namespace pre_ext_wm_data_test
