// A node of the multi-test map saved on a real X server (a private Xvfb): its "Save Data" button
// stands in a data window on the map (made as an entry of a data-set menu makes it), a real click
// (xdotool) presses it, the program's file dialog opens on the screen, the name typed into it and
// Return save the node's test map, and the program goes on. The file is read by an outside reader
// (tools/read_data_file.py) and holds the node's area as its masks file cut it out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/application_file.h"
#include "app/file_manager/file_manager.h"
#include "app/masks/mask_editor.h"
#include "cells/testref/ph_multi_tst_dc.h"
#include "cells/testref/ph_multi_tst_node.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "test_data.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/x11_window_fixture.h"
#include "views/act_vw.h"
#include "views/data_vw.h"
#include "views/params/fname_pc.h"

namespace {

using namespace layertest;
constexpr int kWidth = 800, kHeight = 600;
constexpr int kSide = 64;  // camera pixels, square
constexpr double kPix = 0.01;

class MultiTestSaveOnX : public gptest::X11Fixture<LayerFixture, kWidth, kHeight> {
 protected:
  void SetUp() override {
    X11Fixture::SetUp();
    if (!started_) return;
    root->originExtent(0, pt_make(kWidth, kHeight));
    app = static_cast<App*>(rt::class_named("App")->create());
    app->camera() = cameraParams{1e-5f, 1e-5f, kSide, kSide};
    ds = PhMultiTstDC::make(nullptr, app, nullptr, nullptr, nullptr);
    app->addChild(ds);
    ds->labelSTR("Surface/Wavefront Multi Test Map");
    ds->dataSelector(rt::sel<"cnmatPtr">);
    ds->masksDirPC()->string(std::string(dir.path()).c_str());
    fm = rt::make<FileManager>();
    for (int t = 0; t < FileManager::kTypes; ++t) fm->setPathForTypeTo(t, dir.path().c_str());
    app->fileManager(fm);
    appCfg = rt::make<AppVwCfg>();
    appCfg->client(app);
  }
  void TearDown() override {
    if (!started_) return;
    if (window) {
      window->erase();
      window->removeFromBackLayer();
      window->free();
    }
    appCfg->freeFrontConfigs();
    appCfg->free();
    app->fileManager(nullptr);
    fm->free();
    app->free();
    userAbortFlag = 0;
    X11Fixture::TearDown();
  }

  App* app = nullptr;
  PhMultiTstDC* ds = nullptr;
  FileManager* fm = nullptr;
  AppVwCfg* appCfg = nullptr;
  DataVw* window = nullptr;
  TempDir dir;
};

TEST_F(MultiTestSaveOnX, ARealClickOnANodesSaveDataSavesThroughTheDialogAndTheProgramGoesOn) {
  // The connected map: a tilted plane with no holes.
  datamat& m = app->map();
  windowInfo all{0, 0, kSide, kSide};
  ASSERT_EQ(dm_resize_data(&m, &all, 0), 0);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) m.matrix[y * kSide + x] = 1000 + 7 * x - 3 * y;
  app->markDataValid(1);
  // Node 1's masks file, written by the editor's own archive writer: a 20 x 30 test rectangle.
  auto* e = static_cast<MaskEditor*>(ds->maskEditor());
  e->reset();
  e->clearDefaultMask();
  e->dfltCursorExclude();
  const realPoint centre{float((31.5 - (kSide / 2.0 - 0.5)) * kPix), float((31.5 - (kSide / 2.0 - 0.5)) * kPix)};
  Figure* f = e->addRectangleOf(float(20 * kPix), float(30 * kPix), centre);
  ASSERT_NE(f, nullptr);
  f->isFilled(1);
  e->defineTstMask();
  auto* p = rt::CharString::str(rt::CharString::staticClass(), (dir / "node1.mas").c_str());
  rt::Object* refused = e->saveMasksTo(p);
  p->free();
  ASSERT_EQ(refused, nullptr);
  e->reset();
  static_cast<StrPC*>(ds->lookupCell("D_MULTI_TST_MAT/P_TR1/P_TR1_SEG/P_TR1_MASK_FILE"))->string("node1.mas");
  ds->process();
  PhMultiTstNode* node = ds->node(1);
  ASSERT_EQ(node->testValid(), 1) << "node 1 did not process";

  // The map's window with node 1's "Save Data" button in it, on the screen.
  rt::Object* save = ds->lookupCell("D_MULTI_TST_MAT/B_TR1/B_T1_ACT_MNU/B_SAVE_DATA");
  ASSERT_NE(save, nullptr);
  auto* cfg = static_cast<DataVwCfg*>(Config::createInterfaceFor(ds->configClass(), ds, appCfg));
  ASSERT_NE(cfg, nullptr);
  appCfg->addFrontConfig(cfg);
  cfg->placed(1);  // as a window the user has put down: its items are built when it opens
  cfg->addFrontConfig(Config::createInterfaceFor(save->perform(rt::sel<"configClass">).cls(), save, cfg));
  window = static_cast<DataVw*>(
      cfg->perform(rt::sel<"normalViewClass">).cls()->perform(rt::sel<"createViewOf:masterView:">, cfg,
                                                             static_cast<Layer*>(root)).obj());
  ASSERT_NE(window, nullptr);
  window->attachTo(root);
  window->outsideOrigin(pt_make(20, 20));
  window->show();
  ActVw* button = nullptr;
  Layer* area = window->applicationLayer();
  for (uint32_t i = 0; i < area->frontLayerCount() && !button; ++i)
    if (area->frontLayerAtIndex(i)->is<ActVw>()) button = static_cast<ActVw*>(area->frontLayerAtIndex(i));
  ASSERT_NE(button, nullptr) << "no button in the window";
  gp_sync(0);

  // The user clicks the button, waits for the dialog, types the file's name over the one it offers
  // and presses Return.
  const std::string saved = dir / "node1.dat";
  const std::string w = std::to_string(xid()), xdotool = xvfb::find_program("xdotool");
  std::string script;
  for (const std::string& c : std::vector<std::string>{
           "windowfocus --sync " + w,
           "mousemove --window " + w + " " + std::to_string(button->centerX()) + " " + std::to_string(button->centerY()),
           "sleep 0.3", "click 1", "sleep 1", "key --repeat 12 BackSpace", "type --delay 30 node1.dat", "key Return",
           // A dialog still open after that (a refused name) is cancelled rather than left waiting.
           "sleep 3", "key Escape"})
    script += xdotool + " " + c + " && ";
  startHelper("/bin/sh", {"/bin/sh", "-c", script + "true"});
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "xdotool's click never arrived";
  button->leftButtonDown();
  EXPECT_EQ(helperDone(), 0);

  // The file is there and holds the node's test area.
  struct stat st {};
  ASSERT_EQ(stat(saved.c_str(), &st), 0) << "no file saved";
  std::istringstream in(
      run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_data_file.py " + saved));
  int width = 0, height = 0;
  in >> width >> height;
  EXPECT_EQ(width, 20);
  EXPECT_EQ(height, 30);
  // The program answers on.
  EXPECT_EQ(app->errorNum(), 0);
  ds->process();
  EXPECT_EQ(node->testValid(), 1) << "the map no longer computes after the save";
}

}  // namespace
