// Scripts place and read the mask editor's figures: centres and sizes in the editor's camera pixels
// or in lengths from its calibrated origin, figures moved, turned, resized and adjusted, the figure
// nearest a point, cross fiducials made and deleted, and the refusals of each.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app.h"
#include "app/calibration/orvane_cal.h"
#include "app/masks/mask_ed_cntrlr.h"
#include "app/masks/mask_editor.h"
#include "app_build.h"
#include "core/record_alloc.h"
#include "masks/figure.h"
#include "runtime/ord_cltn.h"
#include "script/session.h"
#include "script_run.h"
#include "support/temp_dir.h"

namespace {

constexpr double kUm = 2.5;  // the lateral resolution of the fixture, micrometres a pixel

struct MaskScripts : ::testing::Test {
  Options options;
  App* app = build("OrvaneApp");
  MaskEditor* editor = nullptr;
  void SetUp() override {
    ASSERT_NE(app, nullptr);
    auto* cal = static_cast<OrvaneCal*>(app->windows().calibrator);
    ASSERT_NE(cal, nullptr);
    cal->instrumentIdPztDrive(5, 0);
    app->cameraContext(2);
    app->camera() = cameraParams{1e-5f, 1e-5f, 640, 480};
    app->createMaskEditor();
    editor = static_cast<MaskEditor*>(app->windows().maskEditor);
    ASSERT_TRUE(editor && editor->is<MaskEditor>());
    editor->setCameraInfo();
    ASSERT_EQ(run_script_lines(app, "10 setcamres(2.5, \"um\")\n"), "");
  }
  ~MaskScripts() override {
    if (app) app->free();
  }
  // A rectangle of the mask list at a camera pixel of the editor, its size in pixels; its script id.
  int32_t rectangle(float x, float y, float w, float h) {
    const realPoint at = editor->cameraPixelToCameraRealCoord({x, y});
    const realPoint size = editor->cameraPixelToCameraRealExtent({w, h});
    Figure* f = editor->addRectangleOf(size.x, size.y, at);
    EXPECT_NE(f, nullptr);
    return script_id_of(f);
  }
  Figure* figure(int32_t id) { return static_cast<Figure*>(script_object_of(id, Figure::staticClass())); }
  std::string run(const std::string& lines) { return run_script_lines(app, lines); }
  // The numbers a script printed, one a line (an error's lines as they are).
  std::string line(const char* format, int32_t id) {
    char text[200];
    std::snprintf(text, sizeof text, format, id, id, id, id);
    return text;
  }
};

double number(const std::string& printed) { return std::stod(printed); }

TEST_F(MaskScripts, CentresAndSizesInPixelsAndLengths) {
  const int32_t a = rectangle(100, 200, 40, 20);
  const int32_t b = rectangle(319.5f, 239.5f, 10, 30);  // on the calibrated origin
  const struct {
    const char* call;
    double want;
  } cases[] = {
      {"getmaskctrx(%d, \"\")", 100},
      {"getmaskctry(%d, \"\")", 200},
      {"getmasksizx(%d, \"pix\")", 40},
      {"getmasksizy(%d, \"\")", 20},
      {"getmaskctrx(%d, \"um\")", (100 - 319.5) * kUm},
      {"getmaskctry(%d, \"mm\")", (200 - 239.5) * kUm / 1000},
      {"getmasksizx(%d, \"um\")", 40 * kUm},
  };
  for (const auto& c : cases) {
    const std::string printed = run("10 print " + line(c.call, a) + "\n");
    EXPECT_NEAR(number(printed), c.want, 1e-3 * std::fmax(1.0, std::fabs(c.want))) << c.call << ": " << printed;
  }
  EXPECT_NEAR(number(run(line("10 print getmaskctrx(%d, \"um\")\n", b))), 0, 1e-3);
  EXPECT_NEAR(number(run(line("10 print getmaskctry(%d, \"um\")\n", b))), 0, 1e-3);
  // Id 0: the box round both figures, x 80 .. 324.5 and y 190 .. 254.5.
  EXPECT_NEAR(number(run("10 print getmaskctrx(0, \"\")\n")), (80 + 324.5) / 2, 1e-3);
  EXPECT_NEAR(number(run("10 print getmasksizy(0, \"\")\n")), 254.5 - 190, 1e-3);
}

TEST_F(MaskScripts, MovedTurnedResizedAndAdjusted) {
  const int32_t a = rectangle(100, 200, 40, 20);
  EXPECT_EQ(run(line("10 movemask(%d, -120.5, 33.25, \"um\")\n", a)), "");
  EXPECT_NEAR(number(run(line("10 print getmaskctrx(%d, \"um\")\n", a))), -120.5, 1e-3);
  EXPECT_NEAR(number(run(line("10 print getmaskctry(%d, \"um\")\n", a))), 33.25, 1e-3);
  EXPECT_EQ(run(line("10 movemask(%d, 50, 60, \"\")\n", a)), "");
  EXPECT_NEAR(number(run(line("10 print getmaskctrx(%d, \"\")\n", a))), 50, 1e-3);

  // Turns: degrees without a unit, radians as they are; a length is no angle.
  EXPECT_EQ(run(line("10 rotatemask(%d, 30, \"\")\n", a)), "");
  EXPECT_NEAR(figure(a)->theRotation(), M_PI / 6, 1e-5);
  EXPECT_EQ(run(line("10 rotatemask(%d, 0.25, \"rad\")\n", a)), "");
  EXPECT_NEAR(figure(a)->theRotation(), M_PI / 6 + 0.25, 1e-5);
  EXPECT_EQ(run(line("10 rotatemask(%d, 1, \"um\")\n", a)),
            "200:\n Incompatible unit specification 'um'; internal unit is Radians \n");
  EXPECT_EQ(run(line("10 rotatemask(%d, 1, \"furlong\")\n", a)), "200:\n Unknown unit specification 'furlong' \n");
  EXPECT_EQ(run(line("10 rotatemask(%d, -30, \"deg\")\n", a)), "");
  EXPECT_EQ(run(line("10 rotatemask(%d, -0.25, \"rad\")\n", a)), "");
  EXPECT_NEAR(figure(a)->theRotation(), 0, 1e-5);

  // 100 percent keeps the size; 50 halves it about the centre.
  EXPECT_EQ(run(line("10 resizemask(%d, 100)\n", a)), "");
  EXPECT_NEAR(number(run(line("10 print getmasksizx(%d, \"\")\n", a))), 40, 1e-3);
  EXPECT_EQ(run(line("10 resizemask(%d, 50)\n", a)), "");
  EXPECT_NEAR(number(run(line("10 print getmasksizx(%d, \"\")\n", a))), 20, 1e-3);
  EXPECT_NEAR(number(run(line("10 print getmasksizy(%d, \"\")\n", a))), 10, 1e-3);
  EXPECT_NEAR(number(run(line("10 print getmaskctrx(%d, \"\")\n", a))), 50, 1e-3);

  EXPECT_EQ(run(line("10 adjustmask(%d, 25, 50, \"um\")\n", a)), "");
  EXPECT_NEAR(number(run(line("10 print getmasksizx(%d, \"\")\n", a))), 25 / kUm, 1e-3);
  EXPECT_NEAR(number(run(line("10 print getmasksizy(%d, \"\")\n", a))), 50 / kUm, 1e-3);

  // Every change brings the editor's panel up to date, which also drops a typed value not yet
  // applied.
  MaskEdCntrlr* panel = editor->panel();
  ASSERT_NE(panel, nullptr);
  for (const char* change : {"movemask(%d, 10, 20, \"\")", "resizemask(%d, 90)", "rotatemask(%d, 5, \"\")",
                             "adjustmask(%d, 30, 15, \"\")", "movemask(0, 1, 2, \"um\")"}) {
    panel->setApplyPending();
    EXPECT_EQ(run(line((std::string("10 ") + change + "\n").c_str(), a)), "");
    EXPECT_EQ(panel->applyPending(), 0) << change;
  }
}

TEST_F(MaskScripts, NearestFigureAndRefusals) {
  EXPECT_EQ(run("10 print getmaskid(1, 2, \"\")\n"), "200:\n There are no mask figures \n");
  const int32_t a = rectangle(100, 200, 40, 20);
  const int32_t b = rectangle(500, 100, 40, 20);
  EXPECT_EQ(run("10 print getmaskid(480, 90, \"\")\n"), std::to_string(b) + "\n");
  EXPECT_EQ(run("10 print getmaskid(-500, -100, \"um\")\n"), std::to_string(a) + "\n");
  EXPECT_EQ(run("10 print getmaskctrx(999999, \"\")\n"), "200:\n Invalid mask id \n");
  EXPECT_EQ(run("10 movemask(999999, 1, 1, \"\")\n"), "200:\n Invalid mask id \n");
  EXPECT_EQ(run(line("10 print getmaskctrx(%d, \"deg\")\n", a)),
            "200:\n Incompatible unit specification 'deg'; internal unit is Meters \n");
  // Every figure moves with id 0: the box's centre goes to the point.
  EXPECT_EQ(run("10 movemask(0, 0, 0, \"um\")\n"), "");
  EXPECT_NEAR(number(run("10 print getmaskctrx(0, \"um\")\n")), 0, 1e-3);
  EXPECT_NEAR(number(run(line("10 print getmaskctrx(%d, \"\")\n", b))) - number(run(line("10 print getmaskctrx(%d, \"\")\n", a))),
              400, 1e-3);
}

TEST_F(MaskScripts, CrossFiducialsMadeAndDeleted) {
  const std::string first = run("10 print makefid(100, 50, \"\", 0, 0)\n");
  EXPECT_EQ(first, "1\n");
  EXPECT_EQ(run("10 print makefid(0, 0, \"um\", 3, 4)\n"), "2\n");
  flt_pnt2_ary* pts = editor->getPrimaryFiducialCoords();
  ASSERT_NE(pts, nullptr);
  ASSERT_EQ(pts->count, 2);
  EXPECT_NEAR(pts->items[0].x, 100, 1e-3);
  EXPECT_NEAR(pts->items[1].x, 319.5, 1e-3);
  dm_free_flt_pnt2_ary(pts);
  delete pts;
  EXPECT_EQ(run("10 delfid(5)\n"), "200:\n Invalid fiducial number \n");
  EXPECT_EQ(run("10 delfid(1)\n"), "");
  pts = editor->getPrimaryFiducialCoords();
  ASSERT_NE(pts, nullptr);
  ASSERT_EQ(pts->count, 1);
  EXPECT_NEAR(pts->items[0].x, 319.5, 1e-3);
  dm_free_flt_pnt2_ary(pts);
  delete pts;
}

// The files go through the session's rules, and the editor's answers are the script's.
TEST_F(MaskScripts, FilesSavedAndLoaded) {
  TempDir dir;
  rectangle(100, 200, 40, 20);
  const std::string masks = dir / "a.msk", fids = dir / "a.fdc";
  EXPECT_EQ(run("10 n = makefid(100, 50, \"\", 0, 0)\n20 savemasks(\"" + masks + "\")\n30 savefids(\"" + fids +
                "\", 1)\n"),
            "");
  std::ifstream csv(fids);
  std::stringstream text;
  text << csv.rdbuf();
  EXPECT_NE(text.str().find("100"), std::string::npos) << text.str();
  editor->clearDefaultMask();
  EXPECT_EQ(run("10 print getmaskid(1, 1, \"\")\n"), "200:\n There are no mask figures \n");
  EXPECT_EQ(run("10 loadmasks(\"" + masks + "\")\n20 print getmasksizx(0, \"\")\n"), "40\n");
  EXPECT_NE(run("10 loadmasks(\"" + (dir / "none.msk") + "\")\n"), "");
}

TEST(MaskScriptsWithoutEditor, Refused) {
  Options options;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  for (const char* call : {"movemask(0, 1, 1, \"\")", "showmasks()", "delfid(1)", "print getmaskctrx(0, \"\")"})
    EXPECT_EQ(run_script_lines(app, std::string("10 ") + call + "\n"), "200:\n No mask editor. \n") << call;
  app->free();
}

}  // namespace

namespace {

// A remote client's session opens the files of these built-ins only below its data directory: a
// file elsewhere is refused before the editor or the search sees it; a relative name is one of
// the data directory.
TEST_F(MaskScripts, ARestrictedSessionKeepsItsFilesInItsDirectory) {
  TempDir dir;
  const std::string data = dir / "data", outside = dir / "outside";
  ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  rectangle(100, 200, 40, 20);
  const std::string script = dir / "data/files.scr";
  auto restricted = [&](const std::string& line) {
    TempDir::write(script, "5 on error gosub 9000\n10 " + line + "\n8990 end\n9000 print errm$\n9010 error return\n");
    bi_host host{};
    host.app_call = &app_script_call;
    bi_set_host(&host);
    char printed[512] = {};
    bi_value stop{};
    EXPECT_EQ(bi_run_restricted_session(app, script.c_str(), 1, data.c_str(), printed, &stop), 0);
    bi_set_host(nullptr);
    return std::string(printed);
  };
  for (const char* line : {"savemasks(\"F\")", "savefids(\"F\", 1)", "loadmasks(\"F\")", "loadfids(\"F\")",
                           "savekvlcalmarkers(\"F\")", "loadkvlcalmarkers(\"F\")", "saveautolatcalinfo(\"F\")"}) {
    std::string text = line;
    const std::string file = outside + "/f.x";
    text.replace(text.find('F'), 1, file);
    EXPECT_NE(restricted(text).find("'" + file + "' is not allowed in this session."), std::string::npos) << line;
  }
  struct stat st {};
  EXPECT_NE(stat((outside + "/f.x").c_str(), &st), 0) << "nothing written outside";
  EXPECT_EQ(restricted("savemasks(\"in.msk\")"), "");
  EXPECT_EQ(stat((data + "/in.msk").c_str(), &st), 0) << "a relative name lies in the data directory";
}

}  // namespace
