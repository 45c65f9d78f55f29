// The main window's placement in the initialisation file: applied when usable, else the window
// comes up maximised; written back at shut-down.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/win/dev_event.h"
#include "platform/present/headless_presenter.h"
#include "support/temp_dir.h"
#include "toolkit/platform/gp_window.h"

namespace gp_placement_test {
namespace {

using namespace win;

struct Outcome {
  bool zoomed;
  RECT normal;
};

Outcome create_with(const std::string& placement, std::string* saved) {
  TempDir dir;
  char cwd[4096];
  EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(chdir(dir.path().c_str()), 0);
  TempDir::write("Tessaray.ini", "[Window]\nPlacement=" + placement + "\n");
  present::HeadlessPresenter screen(800, 600);
  present::set_presenter(&screen);
  EXPECT_EQ(gp_initialize(), 0);
  GpRect r{0, 0, 400, 300};
  windowId* w = gp_createMain(&r);
  Outcome o{};
  if (w) {
    WINDOWPLACEMENT p;
    GetWindowPlacement(w->handle, &p);
    o.zoomed = IsZoomed(w->handle) != 0;
    o.normal = p.rcNormalPosition;
  }
  gp_saveWindowPlacement();
  std::ifstream in("Tessaray.ini");
  std::stringstream text;
  text << in.rdbuf();
  *saved = text.str();
  gp_shutdown();
  dev_init_cntrl(1);
  ResetWindowLayer();
  present::set_presenter(nullptr);
  EXPECT_EQ(chdir(cwd), 0);
  return o;
}

TEST(Placement, OnlyUsablePlacementsOfElevenNumbersAreApplied) {
  struct Case {
    const char* text;
    bool zoomed;
    LONG normal_left, normal_right;
    const char* saved;  // what the shut-down writes back
  } const cases[] = {
      {"0,44,1,-1,-1,-1,-1,20,30,420,330", false, 20, 420, "0,44,1,-1,-1,-1,-1,20,30,420,330"},
      // minimised: ignored, the window is maximised with its created rectangle as the normal one
      {"0,44,2,-1,-1,-1,-1,20,30,420,330", true, 0, 400, "0,44,3,-1,-1,-1,-1,0,0,400,300"},
      // 99 pixels high on screen: ignored
      {"0,44,1,-1,-1,-1,-1,20,30,1020,129", true, 0, 400, "0,44,3,-1,-1,-1,-1,0,0,400,300"},
      // maximised: it stays maximised and keeps its normal rectangle for later
      {"0,44,3,-1,-1,-1,-1,20,30,420,330", true, 20, 420, "0,44,3,-1,-1,-1,-1,20,30,420,330"},
      {"0,44,1,-1,-1,-1,-1,20,30,420", true, 0, 400, "0,44,3,-1,-1,-1,-1,0,0,400,300"},  // ten numbers
      // 100 pixels either way on screen is enough; 99 wide is not.
      {"0,44,1,-1,-1,-1,-1,20,30,420,130", false, 20, 420, "0,44,1,-1,-1,-1,-1,20,30,420,130"},
      {"0,44,1,-1,-1,-1,-1,20,30,120,330", false, 20, 120, "0,44,1,-1,-1,-1,-1,20,30,120,330"},
      {"0,44,1,-1,-1,-1,-1,20,30,119,330", true, 0, 400, "0,44,3,-1,-1,-1,-1,0,0,400,300"},
      // 110 wide, but only 60 of it on the screen
      {"0,44,1,-1,-1,-1,-1,-50,30,60,330", true, 0, 400, "0,44,3,-1,-1,-1,-1,0,0,400,300"},
  };
  for (const Case& c : cases) {
    std::string saved;
    Outcome o = create_with(c.text, &saved);
    EXPECT_EQ(o.zoomed, c.zoomed) << c.text;
    EXPECT_EQ(o.normal.left, c.normal_left) << c.text;
    EXPECT_EQ(o.normal.right, c.normal_right) << c.text;
    EXPECT_NE(saved.find(std::string("Placement=") + c.saved + "\n"), std::string::npos) << c.text << "\n" << saved;
  }
}

}  // namespace
}  // namespace gp_placement_test
