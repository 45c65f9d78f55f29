// The bundled demonstration application's fixture on a headless screen: the platform's graphics
// hooks and the program's colour map in place; the test loads the application into app_ and
// cfg_, opens window_ and gives it files_; all of it is freed afterwards.
#pragma once
#include "app/app.h"
#include "app/views/app_vw.h"
#include "app/application_file.h"
#include "app/file_manager/file_manager.h"
#include "model/startup/abort_check.h"
#include "toolkit/choosers/file_dialog.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_window.h"
#include "views/plot_fixture.h"

class DemoAppFixture : public plottest::Drawing<layertest::LayerFixture> {
 protected:
  void SetUp() override {
    // An application made whole by an earlier case of the process (the measurement table's) leaves
    // the display open (its calibrator opens it); the window layer starts from a closed one.
    if (gp_isInitialized()) gp_shutdown();
    Drawing::SetUp();
    colours()->putColorMap();
    // The file manager's progress box stays up its second by spinning on the clock, and the
    // buttons pressed for the user spin through their press delay; neither is judged here.
    hurryClock();
  }
  void TearDown() override {
    fdlg::setFileDialogUser(nullptr);
    closeApp();
    if (files_) files_->free();
    userAbortFlag = 0;
    Drawing::TearDown();
  }
  // The application window, its layout and the application freed; the file manager stays.
  void closeApp() {
    if (window_) window_->free();
    if (cfg_) {
      cfg_->freeFrontConfigs();
      cfg_->free();
    }
    if (app_) app_->free();
    window_ = nullptr;
    cfg_ = nullptr;
    app_ = nullptr;
  }
  App* app_ = nullptr;
  AppVwCfg* cfg_ = nullptr;
  AppVw* window_ = nullptr;
  FileManager* files_ = nullptr;
};
