// The bundled demonstration application's fixture on a headless screen: the platform's graphics
// hooks and the program's colour map in place; the test loads the application into app_ and
// cfg_, opens window_ and gives it files_; all of it is freed afterwards.
#pragma once
#include "app/app.h"
#include "app/app_vw.h"
#include "app/application_file.h"
#include "app/file_manager.h"
#include "model/startup/abort_check.h"
#include "plots/gplatform_hooks.h"
#include "toolkit/choosers/file_dialog.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_kernel.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_region.h"
#include "toolkit/platform/gp_window.h"

class DemoAppFixture : public layertest::LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    gdev_install_platform_hooks();
    // The colour map rebuilds the palette: the window's device context lets go of the old one.
    gp_releaseWindowDC(gp_mainHwnd(), nullptr);
    colours_ = ColorMap::createFor(display);
    colours_->putColorMap();
  }
  void TearDown() override {
    fdlg::setFileDialogUser(nullptr);
    if (window_) window_->free();
    if (cfg_) {
      cfg_->freeFrontConfigs();
      cfg_->free();
    }
    if (app_) app_->free();
    if (files_) files_->free();
    colours_->free();
    userAbortFlag = 0;
    graphic_set_kernel(nullptr);
    gp_setKernelHooks(nullptr);
    gp_setSurfaceCopyHook(nullptr);
    LayerFixture::TearDown();
    gp_freePaletteState();
  }
  ColorMap* colours_ = nullptr;
  App* app_ = nullptr;
  AppVwCfg* cfg_ = nullptr;
  AppVw* window_ = nullptr;
  FileManager* files_ = nullptr;
};
