// The fixture of the desktop tests: a desktop on a headless main window, and the recording
// applications, views and clients the tests hand it.
#pragma once
#include "app/app_desktop.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_lock.h"
#include "app/application_file.h"
#include "views/item_configs.h"
#include "desktop/app_file_fixture.h"
#include "app/views/app_vw.h"
#include "core/hooks.h"
#include "core/system/message_box.h"
#include "model/cells/cell_text.h"
#include "desktop/std_icon_vw.h"
#include "desktop/std_menu.h"
#include "app/file_manager/file_manager.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/menu.h"
#include "toolkit/dialogs/choose_dialog.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/dialogs/print_panels.h"
#include "toolkit/layers/layer_group.h"
#include "toolkit/controls/menu_layer.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "model/startup/abort_check.h"
#include "model/startup/app_list.h"
#include "model/startup/error_text.h"
#include "model/startup/program_entry.h"
#include "model/startup/remote_control.h"
#include "model/startup/remote_control_config.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "platform/print/cairo_printer.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/display/display.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_layer_hooks.h"
#include "toolkit/platform/gp_print_host.h"

namespace desktest {

// A desktop whose quit question is always answered yes.
class QuittingDesk : public AppDesktop {
  TS_OBJECT(QuittingDesk)
 public:
  int confirmQuit() override { return 1; }
};

// An application that records the device events offered to it and answers as told.
class DeviceApp : public App {
  TS_OBJECT(DeviceApp)
 public:
  int32_t processMotionCtrlEvent(void*) override { return took("motion"); }
  int32_t processInstrumentEvent(void*) override { return took("instrument"); }
  int32_t processLiveDispEvent(void*) override { return took("live"); }
  int32_t took(const char* what) {
    offered.push_back(what);
    return answer;
  }
  std::vector<std::string> offered;
  int32_t answer = 0;
};

// An application that records the remote-access command sent to it.
class RemoteApp : public App {
  TS_OBJECT(RemoteApp)
 public:
  RemoteApp* userRemoteAccess() {
    ++asked;
    return this;
  }
  int asked = 0;
};

// A view that records the lock and the completion notice it is given.
class NoticeView : public BorderLayer {
  TS_OBJECT(NoticeView)
 public:
  NoticeView* viewComplete() {
    ++completed;
    return this;
  }
  NoticeView* setLock(int32_t flag) {
    locks.push_back(flag);
    return this;
  }
  int completed = 0;
  std::vector<int32_t> locks;
};

// A plain standard window with every gadget.
class FullFrame : public StdLayer2 {
  TS_OBJECT(FullFrame)
 public:
  bool hasIconBox() const override { return true; }
  bool hasPrintBox() const override { return true; }
};

// The client of a menu window: records what the menu and the window's closing send it.
class MenuClient : public rt::Object {
  TS_OBJECT(MenuClient)
 public:
  MenuClient* first() {
    calls.push_back("first");
    return this;
  }
  MenuClient* menuClosed(rt::Object* window) {
    calls.push_back(window && window->isKindOf(StdMenu::staticClass()) ? "closed StdMenu" : "closed ?");
    return this;
  }
  std::vector<std::string> calls;
};

// A view made from its configuration: it registers for the completion notice when it is attached.
class CfgView : public BorderLayer {
  TS_OBJECT(CfgView)
 public:
  // Class "createViewOf:masterView:", as the program's views are made.
  static CfgView* createViewOf(const rt::Class* cls, rt::Object* c, rt::Object*) {
    auto* v = static_cast<CfgView*>(DispObject::create(cls ? cls : staticClass()));
    v->cfg = c;
    return v;
  }
  CfgView* attachToMasterView() {
    ++attached;
    Layer* l = backLayer();
    while (l && !l->isKindOf(AppVw::staticClass())) l = l->backLayer();
    if (l) static_cast<AppVw*>(l)->registerForNotice(this);
    return this;
  }
  CfgView* viewComplete() {
    ++completed;
    return this;
  }
  rt::Object* cfg = nullptr;
  int attached = 0, completed = 0;
};

class CfgViewCfg : public StdVwCfg {
  TS_OBJECT(CfgViewCfg)
 public:
  const rt::Class* viewClass() override { return CfgView::staticClass(); }
};

// A window configuration that names no view.
class ViewlessCfg : public StdVwCfg {
  TS_OBJECT(ViewlessCfg)
 public:
  const rt::Class* viewClass() override { return nullptr; }
};

// The error boxes shown while a test runs.
extern std::vector<std::string> g_boxes;
void record_box(const char* text);

// The page count poppler reads from a PDF file (-1 when it reads none).
int pdf_pages(const std::string& path);

class Desk : public gptest::GpWindowFixture {
 protected:
  void SetUp() override {
    gptest::GpWindowFixture::SetUp();
    win::SetWindowPos(gp_mainHwnd(), nullptr, 0, 0, 800, 600, win::SWP_NOMOVE | win::SWP_NOZORDER);
    drain();
    EventQ::initialize();
    EventQ::enableMouseButtons(7);
    display = Display::overWindow(main);
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    desk = static_cast<AppDesktop*>(BaseLayer::onDisplay(QuittingDesk::staticClass(), display));
    ASSERT_NE(desk, nullptr);
    ASSERT_EQ(BaseLyr::desktop(), desk);
    ASSERT_EQ(AppDesktop::current(), desk);
    savedBox = dialog_services.confirmError;
    dialog_services.confirmError = &record_box;
    g_boxes.clear();
    // Building an application raises the abort flag until the user's next operation; a test
    // starts as after that operation, not inside the previous test's.
    userAbortFlag = 0;
  }
  void TearDown() override {
    dialog_services.confirmError = savedBox;
    if (desk) desk->free();
    EXPECT_EQ(BaseLyr::desktop(), nullptr);
    colors->free();
    gp_releaseWindowDC(gp_mainHwnd(), nullptr);
    gptest::GpWindowFixture::TearDown();
  }
  App* app(const char* label, const rt::Class* cls = App::staticClass()) {
    auto* a = static_cast<App*>(cls->create());
    a->labelSTR(label);
    desk->addApp(a, nullptr);
    return a;
  }
  std::vector<App*> windowOrder() {
    std::vector<App*> order;
    rt::OrdCltn* list = desk->appVwCltn();
    for (uint32_t i = 0; i < list->size(); ++i) order.push_back(static_cast<AppVw*>(list->at(int(i)))->masterModel());
    list->free();
    return order;
  }
  // Runs the loop over what was injected, then quits.
  void run() {
    screen.key(win::VK_CONTROL, true);
    screen.press('C');
    screen.key(win::VK_CONTROL, false);
    desk->controlStart();
  }
  void clickAt(int x, int y) {
    screen.mouseMove(x, y);
    screen.click(present::kButtonLeft);
  }
  void clickOn(Layer* l) { clickAt(l->centerX(), l->centerY()); }
  void drag(int x0, int y0, int x1, int y1) {
    screen.mouseMove(x0, y0);
    screen.button(present::kButtonLeft, true);
    screen.mouseMove((x0 + x1) / 2, (y0 + y1) / 2);
    screen.mouseMove(x1, y1);
    screen.button(present::kButtonLeft, false);
  }

  Display* display = nullptr;
  ColorMap* colors = nullptr;
  AppDesktop* desk = nullptr;
  void (*savedBox)(const char*) = nullptr;
};

}  // namespace desktest
