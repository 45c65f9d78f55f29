// Rubber-band drags on a real X server (a private Xvfb) driven by xdotool: the box follows the
// user's pointer with its read-out showing during the drag, and once the drag ends the window
// shows exactly what it showed before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/present/x11_presenter.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/display/display.h"
#include "toolkit/echoes/constrained_echo_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/x11_window_fixture.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/layer_medium.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_capture.h"

namespace {

constexpr uint32_t kYellow = 242 << 16 | 242 << 8;  // the read-out's background (0.95, 0.95, 0)

class RubberBand : public gptest::X11ScreenFixture<> {
 protected:
  // The window as the server shows it, once it shows what we drew.
  std::vector<uint32_t> shown() {
    gp_sync(0);
    xvfb::Xwd shot;
    std::vector<uint32_t> last;
    for (int i = 0; i < 20; ++i) {
      if (xvfb::screenshot(server_->display(), xid(), tmp_ / "w.xwd", &shot)) {
        if (shot.pixels == last) return last;
        last = shot.pixels;
      }
      usleep(50000);
    }
    return last;
  }
  // Runs xdotool with the arguments in the background (the drag loop reads meanwhile).
  void user(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    startHelper(xvfb::find_program("xdotool"), std::move(args));
  }
  std::vector<std::string> drag(int x0, int y0, int x1, int y1) {
    std::string w = std::to_string(xid());
    auto at = [&](int x, int y) { return std::vector<std::string>{"mousemove", "--window", w, std::to_string(x), std::to_string(y), "sleep", "0.3"}; };
    std::vector<std::string> a = at(x0, y0);
    for (const char* s : {"mousedown", "1", "sleep", "0.3"}) a.push_back(s);
    for (auto& s : at((x0 + x1) / 2, (y0 + y1) / 2)) a.push_back(s);
    for (auto& s : at(x1, y1)) a.push_back(s);
    for (const char* s : {"mouseup", "1"}) a.push_back(s);
    return a;
  }
  TempDir tmp_;
};

// Looks at the screen the first time the box moves or changes size during the drag.
class Watched : public EchoBox2 {
 public:
  std::function<void()> onChange;
  Quad* origin(PT p) override {
    Quad* q = EchoBox2::origin(p);
    if (onChange) std::exchange(onChange, nullptr)();
    return q;
  }
  Quad* extent(PT e) override {
    Quad* q = EchoBox2::extent(e);
    if (onChange) std::exchange(onChange, nullptr)();
    return q;
  }
  using EchoBox2::extent;
  using EchoBox2::origin;
};

int count(const std::vector<uint32_t>& p, uint32_t c) { return int(std::count(p.begin(), p.end(), c)); }

TEST_F(RubberBand, TheUserMovesTheBoxWithItsOriginReadOut) {
  const std::vector<uint32_t> before = shown();
  ASSERT_FALSE(before.empty());
  auto* box = rt::make<Watched>();
  box->Quad::origin(pt_make(100, 100));
  box->Quad::extent(pt_make(160, 90));
  box->enableOriginReadout(1);
  int during = 0;
  box->onChange = [&] { during = count(shown(), kYellow); };
  user(drag(120, 120, 220, 180));
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "xdotool's press never arrived";
  box->moveFromUser();
  helperDone();
  EXPECT_EQ(box->origin(), pt_make(200, 160));
  EXPECT_GT(during, 100) << "the read-out shows during the drag";
  EXPECT_TRUE(shown() == before) << "the screen is as it was";
  box->free();
}

TEST_F(RubberBand, TheUserSizesTheBoxWithItsExtentReadOut) {
  const std::vector<uint32_t> before = shown();
  auto* box = rt::make<Watched>();
  box->Quad::origin(pt_make(100, 100));
  box->Quad::extent(pt_make(80, 50));
  box->enableExtentReadout(1);
  int during = 0;
  box->onChange = [&] { during = count(shown(), kYellow); };
  user(drag(179, 149, 299, 249));
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "xdotool's press never arrived";
  box->sizeFromUser();
  helperDone();
  EXPECT_EQ(box->extent(), pt_make(200, 150));
  EXPECT_GT(during, 100);
  EXPECT_TRUE(shown() == before);
  box->free();
}

}  // namespace
