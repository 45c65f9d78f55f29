// Scripts calibrate the lateral scale on a dot grid the simulated camera sees through a known
// magnification, keep or give back the calibration, read the standard's pitch and write the
// statistics; check the arguments of the wavelength-tuning built-ins before a multi-surface
// application's stored acquisition is reached; and place, save, load and show calibration markers.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/calibration/vexor_cal.h"
#include "app/masks/kvl_mask_editor.h"
#include "app_build.h"
#include "applications/app_families.h"
#include "calibration/lat_cal.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "files/data_file/data_file_header.h"
#include "instrument/acq_test_support.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "script_run.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "views/params/bool_pc.h"

// The calibrator's panel: a nominal magnification of 10, the calibrated magnification it is
// given (refusing one when told to) and the resolution that gives for 7.4 um camera pixels.
class LatCalPanel : public rt::Object {
  TS_OBJECT(LatCalPanel)
 public:
  double mag = 8;
  int refuseFrom = 1 << 30;  // the set that is refused first
  int sets = 0;
  double nominalMag() { return 10; }
  double magnification() { return mag; }
  rt::Object* setMagnification(float m) {
    if (++sets >= refuseFrom) return rt::make<rt::CharString>(" Magnification refused. ");
    mag = m;
    return nullptr;
  }
  double resolution() { return mag > 0 ? 7.4e-3 / mag : 0; }
};
TS_CLASS(LatCalPanel, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("nominalMag", nominalMag),
         TS_OP("magnification", magnification), TS_OP("magnification:", setMagnification),
         TS_OP("resolution", resolution));

class LatCalibrator : public rt::Object {
  TS_OBJECT(LatCalibrator)
 public:
  LatCalPanel* panel = rt::make<LatCalPanel>();
  rt::Object* shown = nullptr;  // the panel answered, when not the one above
  rt::Object* cntrlr() { return shown ? shown : panel; }
  void terminate() override {
    panel->free();
    rt::Object::terminate();
  }
};
TS_CLASS(LatCalibrator, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("cntrlr", cntrlr));

// A map window holding a frame.
class FrameCell : public rt::Object {
  TS_OBJECT(FrameCell)
 public:
  DataOwner map;
  void* datamatPtr() { return &map.m; }
  int32_t dataValid() { return map.m.matrix ? 1 : 0; }
};
TS_CLASS(FrameCell, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("datamatPtr", datamatPtr),
         TS_OP("dataValid", dataValid));

// The stored acquisition of a multi-surface application: what each query was given.
class AcqCell : public rt::Object {
  TS_OBJECT(AcqCell)
 public:
  std::vector<std::string> calls;
  double answer = 2.5e-6;
  rt::Object* byNum(rt::Value out, double lo, double hi, int32_t n, int32_t count, double thresh, void* at) {
    const auto* pixel = static_cast<const int16_t*>(at);
    std::ostringstream o;
    o << "bynum " << lo << ' ' << hi << ' ' << n << ' ' << count << ' ' << thresh << ' ' << pixel[0] << ' ' << pixel[1];
    calls.push_back(o.str());
    *static_cast<double*>(out.ptr()) = answer;
    return nullptr;
  }
  rt::Object* power(rt::Value out, double opd, void*) {
    calls.push_back("power " + std::to_string(opd));
    *static_cast<double*>(out.ptr()) = 0.75;
    return nullptr;
  }
  rt::Object* analyzePeak(double opd) {
    calls.push_back("peak " + std::to_string(opd));
    return rt::make<rt::CharString>(" No peak there. ");
  }
  rt::Object* analyze() {
    calls.push_back("analyze");
    return nullptr;
  }
  rt::Object* toIntensity(int32_t option) {
    calls.push_back("intensity " + std::to_string(option));
    return this;  // as the real cell answers
  }
};
TS_CLASS(AcqCell, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("execGetPeakByNum:minOPD:maxOPD:peakNum:nPeaks:withThresh:atLoc:", byNum),
         TS_OP("execGetPeakPower:peakOPD:atLoc:", power), TS_OP("execAnalyzeAcqDataGenPeak:", analyzePeak),
         TS_OP("execCvtAcqDataToIntens:", toIntensity), TS_OP("execAnalyzeAcqData", analyze));

// A multi-surface application with one stored acquisition.
class AcqApp : public OrvaneApp {
  TS_OBJECT(AcqApp)
 public:
  AcqCell* cell = rt::make<AcqCell>();
  AcqCell* getAcqPreExtDataDC() { return cell; }
  void terminate() override {
    cell->free();
    OrvaneApp::terminate();
  }
};
TS_CLASS(AcqApp, OrvaneApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("getAcqPreExtDataDC", getAcqPreExtDataDC));

// The homogeneity application: a full-cavity and an empty-cavity acquisition.
class CavityApp : public OrvaneApp {
  TS_OBJECT(CavityApp)
 public:
  AcqCell* full = rt::make<AcqCell>();
  AcqCell* empty = rt::make<AcqCell>();
  AcqCell* getFcAcqPreExtDataDC() { return full; }
  AcqCell* getEcAcqPreExtDataDC() { return empty; }
  void terminate() override {
    full->free();
    empty->free();
    OrvaneApp::terminate();
  }
};
TS_CLASS(CavityApp, OrvaneApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("getFcAcqPreExtDataDC", getFcAcqPreExtDataDC), TS_OP("getEcAcqPreExtDataDC", getEcAcqPreExtDataDC));

namespace {

constexpr double kCellUm = 7.4, kMag = 11.84, kPitchUm = 25;

struct LatCalScripts : ::testing::Test {
  Options options;
  App* app = build("OrvaneApp");
  LatCalibrator* cal = rt::make<LatCalibrator>();
  FrameCell* frame = rt::make<FrameCell>();
  int32_t id = 0;
  void SetUp() override {
    ASSERT_NE(app, nullptr);
    app->instrumentParts(cal, nullptr, nullptr, nullptr, nullptr);
    app->dfattrPtr()->pixel_width = float(kCellUm * 1e-6);
    id = script_id_of(frame);
  }
  ~LatCalScripts() override {
    if (app) {
      app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
      app->free();
    }
    cal->free();
    frame->free();
  }
  // One frame of the simulated camera looking at a dot grid of 25 um pitch at the magnification.
  void grabDotGrid() {
    Started s;
    ASSERT_EQ(s.result, 0);
    SimWorld& w = *s.sim.world();
    w.visibility = 0;
    w.noise = 3;
    w.pitch = kCellUm * 1e-6 / kMag;
    w.dot_target = {true, kPitchUm * 1e-6, 0.55 * kPitchUm * 1e-6, 0, 0, 0, 1.0, 0.1};
    s.si->acqModeSlot = 0;
    FrameBuffer fb(windowInfo{0, 0, 640, 480}, 1);
    ASSERT_EQ(fg_grab_buckets(s.si, &fb.fb, 1, 1), 0);
    frame->map.m.window = windowInfo{0, 0, 640, 480};
    ASSERT_EQ(dm_alloc_data(&frame->map.m), 0);
    const int stride = fb.fb.stored.width;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) frame->map.m.matrix[y * 640 + x] = fb.frame(0)[size_t(y) * stride + x];
  }
  std::string run(const std::string& lines) { return run_script_lines(app, lines); }
  std::string call(std::string expr) {
    for (size_t at; (at = expr.find("ID")) != std::string::npos;) expr.replace(at, 2, std::to_string(id));
    return run("10 print " + expr + "\n");
  }
};

TEST_F(LatCalScripts, TheDotGridGivesTheWorldsMagnification) {
  ASSERT_NO_FATAL_FAILURE(grabDotGrid());
  LatCalPanel& panel = *cal->panel;
  // Kept: the calibrated magnification stays, and the result is its resolution in the unit.
  const double um = std::stod(call("autolatcal(ID, 25, \"um\")"));
  EXPECT_NEAR(panel.mag, kMag, 2e-4 * kMag);
  EXPECT_NEAR(um, kCellUm / kMag, 2e-4 * kCellUm / kMag);
  EXPECT_NEAR(cal_lat_cal_stats()->sys_mag, kMag, 2e-4 * kMag);
  // The pitch read back at that resolution; the default unit is micrometres.
  EXPECT_NEAR(std::stod(call("getlatstdpitch(ID, \"\")")), kPitchUm, 2e-3 * kPitchUm);
  EXPECT_NEAR(std::stod(call("getlatstdpitch(ID, \"mm\")")), kPitchUm / 1000, 2e-3 * kPitchUm / 1000);
  // Keep 0: the resolution the new calibration gives, the previous magnification in force.
  panel.mag = 8;
  const double mm = std::stod(call("autolatcal(ID, 0.025, \"mm\", 0)"));
  EXPECT_NEAR(mm, kCellUm / kMag / 1000, 2e-4 * kCellUm / kMag / 1000);
  EXPECT_EQ(panel.mag, 8);
  // The restore refused: the script hears which magnification is now in force.
  panel.sets = 0;
  panel.refuseFrom = 2;
  const std::string refused = call("autolatcal(ID, 25, \"\", 0)");
  EXPECT_EQ(refused.substr(0, 30), "200:\n Magnification refused. \n");
  EXPECT_NE(refused.find("The calibrated magnification 11.8"), std::string::npos) << refused;
  EXPECT_NEAR(panel.mag, kMag, 2e-4 * kMag);
}

// The data window 0 is the application itself: its own map is calibrated on and measured.
TEST_F(LatCalScripts, WindowZeroIsTheApplicationsOwnMap) {
  ASSERT_NO_FATAL_FAILURE(grabDotGrid());
  EXPECT_EQ(call("getlatstdpitch(0, \"um\")"), "200:\n No valid data points. \n");
  auto* own = static_cast<datamat*>(app->datamatPtr());
  dm_free_data(own);
  own->window = frame->map.m.window;
  ASSERT_EQ(dm_alloc_data(own), 0);
  std::copy(frame->map.m.matrix, frame->map.m.matrix + 640 * 480, own->matrix);
  app->markDataValid(1);
  const double um = std::stod(call("autolatcal(0, 25, \"um\")"));
  EXPECT_NEAR(cal->panel->mag, kMag, 2e-4 * kMag);
  EXPECT_NEAR(um, kCellUm / kMag, 2e-4 * kCellUm / kMag);
  EXPECT_NEAR(std::stod(call("getlatstdpitch(0, \"\")")), kPitchUm, 2e-3 * kPitchUm);
}

TEST_F(LatCalScripts, UnitsAndRefusals) {
  EXPECT_EQ(call("autolatcal(ID, 25, \"um\")"), "200:\n No valid data points. \n");
  ASSERT_NO_FATAL_FAILURE(grabDotGrid());
  const struct {
    const char* expr;
    const char* printed;
  } cases[] = {
      {"autolatcal(ID, 25, \"deg\")", "200:\n Incompatible unit specification 'deg'; internal unit is Micrometers \n"},
      {"autolatcal(ID, 25, \"furlong\")", "200:\n Unknown unit specification 'furlong' \n"},
      {"autolatcal(999999, 25, \"um\")", "200:\n Invalid data window id \n"},
      {"getlatstdpitch(ID, \"deg\")", "200:\n Incompatible unit specification 'deg'; internal unit is Meters \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.expr), c.printed) << c.expr;
  EXPECT_EQ(cal->panel->mag, 8) << "nothing calibrated by a refusal";
  // No calibration yet.
  cal->panel->mag = 0;
  EXPECT_EQ(call("getlatstdpitch(ID, \"um\")"), "200:\n Lateral calibration required. \n");
  // A calibrator without the automatic calibration.
  app->instrumentParts(frame, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(call("autolatcal(ID, 25, \"um\")"), "200:\n Automatic lateral calibration not supported. \n");
  EXPECT_EQ(run("10 saveautolatcalinfo(\"x.txt\")\n"), "200:\n Feature is not implemented. \n");
}

// The statistics of the last calibration go to the file the script names, when the calibrator
// is the one with the automatic calibration.
TEST_F(LatCalScripts, StatisticsWritten) {
  ASSERT_NO_FATAL_FAILURE(grabDotGrid());
  ASSERT_NE(call("autolatcal(ID, 25, \"um\")").substr(0, 4), "200:");
  TempDir dir;
  const std::string file = dir / "stats.txt";
  auto* vexor = rt::make<VexorCalCntrlr>();
  cal->shown = vexor;
  EXPECT_EQ(run("10 saveautolatcalinfo(\"" + file + "\")\n"), "");
  cal->shown = nullptr;
  vexor->free();
  std::ifstream in(file);
  std::string key;
  double mag = 0;
  while (in >> key && key != "sys_mag:") {}
  ASSERT_TRUE(in >> mag) << "no sys_mag line";
  EXPECT_NEAR(mag, kMag, 2e-4 * kMag);
}

// The wavelength-tuning built-ins check their arguments in order before the stored acquisition
// sees them; an application without one answers that it has no such feature.
TEST(FtpsiScripts, ArgumentsCheckedBeforeTheAcquisition) {
  Options options;
  App* plain = build("OrvaneApp");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(run_script_lines(plain, "10 analyzeftpsi(0)\n"), "200:\n Feature is not implemented. \n");
  EXPECT_EQ(run_script_lines(plain, "10 print getftpsipeakpower(0, 1, \"um\")\n"), "200:\n Feature is not implemented. \n");
  plain->free();

  auto* app = static_cast<AcqApp*>(rt::class_named("AcqApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(app, nullptr);
  auto* editor = KVLMaskEditor::newFrom(KVLMaskEditor::staticClass(), app);
  EXPECT_EQ(run_script_lines(app, "10 print getftpsipeakpower(0, 1, \"um\")\n"), "200:\n No mask editor. \n");
  app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
  const struct {
    const char* line;
    const char* printed;
  } cases[] = {
      {"print getftpsipeakbynum(1, 0.5, 1, 2, 0, 10, \"um\")", "200:\nInvalid analyze target\n"},
      {"print getftpsipeakbynum(0, 0.5, 1, 2, 0, 10, \"\")", "200:\n Missing unit specification \n"},
      {"print getftpsipeakbynum(0, 0.5, 1, 2, 0, 10, \"furlong\")", "200:\n Unknown unit specification 'furlong' \n"},
      {"print getftpsipeakbynum(0, 1.5, 1, 2, 0, 10, \"um\")",
       "200:\n Invalid peak detection threshold: 1.50, must be between 0 and 1 \n"},
      {"print getftpsipeakbynum(0, 0.5, 1, 2, -1, 10, \"um\")", "200:\n Invalid combination of min_opd and max_opd \n"},
      {"print getftpsipeakbynum(0, 0.5, 3, 2, 0, 10, \"um\")",
       "200:\n Invalid combination of peak number: 3 and number of peaks: 2 \n"},
      {"print getftpsipeakbynum(0, -0.01, 1, 2, 0, 10, \"um\")",
       "200:\n Invalid peak detection threshold: -0.01, must be between 0 and 1 \n"},
      {"print getftpsipeakbynum(0, 0.5, 1, 2, 0, -1, \"um\")", "200:\n Invalid combination of min_opd and max_opd \n"},
      {"print getftpsipeakbynum(0, 0.5, 0, 2, 0, 10, \"um\")",
       "200:\n Invalid combination of peak number: 0 and number of peaks: 2 \n"},
      {"print getftpsipeakbynum(0, 0.5, 1, 0, 0, 10, \"um\")",
       "200:\n Invalid combination of peak number: 1 and number of peaks: 0 \n"},
      {"print getftpsipeakbynum(0, 0.5, 1, 2, 0, 10, \"deg\")",
       "200:\n Incompatible unit specification 'deg'; internal unit is Meters \n"},
      {"print getftpsipeakpower(0, -1, \"um\")", "200:\n peak_opd cannot be negative \n"},
      {"analyzeftpsipeak(0, -1, \"\")", "200:\n Missing unit specification \n"},
      {"analyzeftpsipeak(0, -1, \"um\")", "200:\n peak_opd cannot be negative \n"},
      {"print getftpsipeakbypos(0, 0, 1, \"um\")", "200:\n Feature is not implemented. \n"},
      {"loadftpsi(2, \"a.dat\")", "200:\nInvalid load destination\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run_script_lines(app, std::string("10 ") + c.line + "\n"), c.printed) << c.line;
  EXPECT_TRUE(app->cell->calls.empty());

  // What passes reaches the acquisition in metres, and answers in the unit.
  EXPECT_EQ(run_script_lines(app, "10 print getftpsipeakbynum(0, 1, 1, 2, 20, 10, \"um\")\n"), "2.5\n");
  ASSERT_EQ(app->cell->calls.size(), 1u);
  EXPECT_EQ(app->cell->calls[0], "bynum 2e-05 1e-05 1 2 1 -1 -1") << "the larger minimum reaches the cell";
  // A threshold of 0 and as many peaks as the peak number pass too.
  EXPECT_EQ(run_script_lines(app, "10 print getftpsipeakbynum(0, 0, 2, 2, 0, 10, \"um\")\n"), "2.5\n");
  EXPECT_EQ(app->cell->calls.back(), "bynum 0 1e-05 2 2 0 -1 -1");
  EXPECT_EQ(run_script_lines(app, "10 print getftpsipeakpower(0, 3, \"mm\")\n"), "0.75\n");
  EXPECT_EQ(app->cell->calls.back(), "power " + std::to_string(3e-3));
  // A failed peak analysis turns the acquisition back into intensity data.
  EXPECT_EQ(run_script_lines(app, "10 analyzeftpsipeak(0, 0, \"nm\")\n"), "200:\n No peak there. \n");
  ASSERT_GE(app->cell->calls.size(), 2u);
  EXPECT_EQ(app->cell->calls.back(), "intensity 256");
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  editor->free();
  app->free();
}

// The homogeneity application's target 1 is its empty-cavity acquisition; a third target is none.
TEST(FtpsiScripts, TheCavityApplicationsTwoAcquisitions) {
  Options options;
  auto* app = static_cast<CavityApp*>(rt::class_named("CavityApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(run_script_lines(app, "10 analyzeftpsi(1)\n20 analyzeftpsi(0)\n30 analyzeftpsi(2)\n"),
            "200:\nInvalid analyze target\n");
  EXPECT_EQ(app->empty->calls, std::vector<std::string>{"analyze"});
  EXPECT_EQ(app->full->calls, std::vector<std::string>{"analyze"});
  app->free();
}

// The built-ins on the two-surface application's own acquisition cell, over a stored acquisition
// written by numpy (tools/wm_acq_data_file.py): loaded by script, queried at the centre of the
// test marker's window, and saved back unchanged. Two cavities of 20 mm and 35 mm OPD.
TEST(FtpsiScripts, TheTwoSurfaceApplicationsStoredAcquisitionAnswersAsNumpy) {
  Options options;
  TempDir dir;
  const std::string tool = "/usr/bin/python3 " + std::string(TS_TOOLS_DIR) + "/wm_acq_data_file.py ";
  const std::string stored = dir / "scan.ftpsi", saved = dir / "again.ftpsi";
  run_shell(tool + "write " + stored + " 400 50");
  App* app = build("KVLTwoSurfApp");
  ASSERT_NE(app, nullptr);
  app->createMaskEditor();
  // The file holds no camera pedestals, which the intensity correction (on by default) needs.
  auto* correction = app->perform(rt::sel<"intensCorrectionPC">).as<BoolPC>();
  ASSERT_NE(correction, nullptr);
  correction->state(0);
  // An analysis with nothing stored fails, and hands the cell back to intensity data; the cell
  // goes on serving what follows.
  EXPECT_EQ(run_script_lines(app, "10 analyzeftpsi(0)\n20 analyzeftpsipeak(0, 35, \"mm\")\n"),
            std::string("200:\n") + messageText(799) + "\n200:\n" + messageText(799) + "\n");
  // Camera pixel (110, 45) of the 64-row camera, top row 0: the marker counts rows from the bottom.
  EXPECT_EQ(run_script_lines(app, "10 loadftpsi(0, \"" + stored + "\")\n20 makekvlcalmark(0, 0, 110, 18, \"\")\n"), "");
  const int64_t window = app->perform(rt::sel<"getPhaseWindowSel">).integer();
  const std::string ref =
      run_shell(tool + "reference " + stored + " 110 45 0.01 0.05 " + std::to_string(window) + " 0.035");
  std::istringstream answers(ref);
  std::string k1, k2, k3;
  double strongest = 0, low = 0, high = 0, power = 0;
  answers >> k1 >> strongest >> k2 >> low >> high >> k3 >> power;
  ASSERT_EQ(k1 + k2 + k3, "strongestpeakspower") << ref;
  const std::string printed = run_script_lines(
      app,
      "10 ofmtr(\"%.12g\")\n"
      "20 print getftpsipeakbypos(0, 10, 50, \"mm\")\n"
      "30 print getftpsipeakbynum(0, 0.05, 1, 2, 10, 50, \"mm\")\n"
      "40 print getftpsipeakbynum(0, 0.05, 2, 2, 0.01, 0.05, \"m\")\n"
      "50 print getftpsipeakpower(0, 35, \"mm\")\n"
      "60 saveftpsi(0, \"" + saved + "\")\n");
  std::istringstream in(printed);
  double byPos = 0, first = 0, second = 0, got = 0;
  ASSERT_TRUE(in >> byPos >> first >> second >> got) << printed;
  // The refinement's tolerance is far below a spectral step (4e-5 m here).
  EXPECT_NEAR(byPos, strongest * 1e3, 2e-4) << "the stronger cavity, in mm";
  EXPECT_NEAR(byPos, 35, 1e-2);
  EXPECT_NEAR(first, low * 1e3, 2e-4);
  EXPECT_NEAR(second, high, 2e-7);
  EXPECT_NEAR(got, power, 1e-6 * power);
  EXPECT_EQ(run_shell(tool + "same " + stored + " " + saved), "same\n");
  // Over the stored frames both analyses run through the application without a message.
  EXPECT_EQ(run_script_lines(app, "10 analyzeftpsipeak(0, 35, \"mm\")\n20 analyzeftpsi(0)\n"), "");
  app->free();
}

// Markers made at camera pixels (read back truncated to whole pixels), saved, cleared, loaded back
// and shown in the editor's marker mode.
TEST(CalMarkerScripts, MadeSavedLoadedAndShown) {
  Options options;
  TempDir dir;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  app->camera() = cameraParams{1e-5f, 1e-5f, 640, 480};
  auto* editor = KVLMaskEditor::newFrom(KVLMaskEditor::staticClass(), app);
  editor->setCameraInfo();
  app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
  const std::string file = dir / "markers.cal";
  EXPECT_EQ(run_script_lines(app, "10 makekvlcalmark(2, 0, 1, 1, \"\")\n"), "200:\nInvalid marker type\n");
  EXPECT_EQ(run_script_lines(app, "10 makekvlcalmark(0, 0, 1, 1, \"um\")\n"),
            "200:\n Cannot convert to 'um'; camera res is unknown \n");
  EXPECT_EQ(run_script_lines(app, "10 makekvlcalmark(0, 0, 100.5, 50.5, \"\")\n20 makekvlcalmark(1, 7, 300.5, 200.5, \"\")\n"
                                  "30 savekvlcalmarkers(\"" + file + "\")\n"),
            "");
  int16_t at[2] = {0, 0};
  ASSERT_EQ(editor->tstCalMarkerCoords(at), 0);
  EXPECT_EQ(at[0], 100);
  EXPECT_EQ(at[1], 50);
  editor->delTstCalMarkers();
  editor->delRefCalMarkers();
  EXPECT_EQ(editor->tstCalMarkerCoords(at), KVLMaskEditor::kNoMarker);
  EXPECT_EQ(run_script_lines(app, "10 loadkvlcalmarkers(\"" + file + "\")\n20 showcalmarkers\n"), "");
  ASSERT_EQ(editor->refCalMarkerCoords(at), 0);
  EXPECT_EQ(at[0], 300);
  EXPECT_EQ(at[1], 200);
  ASSERT_NE(editor->panel(), nullptr);
  EXPECT_EQ(editor->panel()->theBasicMode(), 2);
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  editor->free();
  app->free();

  // A wavelength-tuning application before its first scan has no data and so no mask editor:
  // its test marker is placed all the same, in an editor of its own, as the scan needs it.
  App* fresh = build("KVLTwoSurfApp");
  ASSERT_NE(fresh, nullptr);
  ASSERT_EQ(fresh->windows().maskEditor, nullptr);
  fresh->camera() = cameraParams{1e-5f, 1e-5f, 320, 240};
  EXPECT_EQ(run_script_lines(fresh, "10 makekvlcalmark(0, 0, 160, 120, \"\")\n"), "");
  auto* made = dynamic_cast<KVLMaskEditor*>(fresh->windows().maskEditor);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->tstCalMarkerCoords(at), 0);
  EXPECT_EQ(at[0], 160);
  EXPECT_EQ(at[1], 120);
  fresh->free();

  // A mask editor without markers.
  App* other = build("OrvaneApp");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(run_script_lines(other, "10 showcalmarkers\n"), "200:\n No mask editor. \n");
  other->createMaskEditor();
  EXPECT_EQ(run_script_lines(other, "10 showcalmarkers\n"), "200:\n Feature is not implemented. \n");
  EXPECT_EQ(run_script_lines(other, "10 makekvlcalmark(2, 0, 1, 1, \"\")\n"), "200:\n Feature is not implemented. \n");
  other->free();
}

}  // namespace
