// The stage position read-out as the X server shows it (a private Xvfb): during a burst of the
// simulated controller's position reports the window's screenshot differs from the one before;
// once another event ends the burst it is as before in the temporary mode and still differs in
// the mode that leaves the read-out on screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "hardware/device_event_readers.h"
#include "stage_rig.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/x11_window_fixture.h"

namespace {

using namespace stage_rig;

class StageReadoutOnX : public gptest::X11Fixture<layertest::LayerFixture> {
 protected:
  bool drivesInput() const override { return false; }
  void SetUp() override {
    X11Fixture::SetUp();
    if (started_) install_device_event_readers();
  }
  // The main window as the server shows it; another thread may take it while the main thread
  // waits for an event.
  static xvfb::Xwd shot(unsigned long id) {
    TempDir tmp;
    xvfb::Xwd s;
    EXPECT_TRUE(xvfb::screenshot(server_->display(), id, tmp / "shot.xwd", &s));
    return s;
  }
  // The screenshot once it equals (or, with differ set, differs from) the reference, or the last
  // one taken when it never does within the patience of the server's tests.
  static xvfb::Xwd settled(unsigned long id, const xvfb::Xwd& ref, bool differ) {
    const auto until = xvfb::Clock::now() + xvfb::kPatience;
    xvfb::Xwd s = shot(id);
    while ((s.pixels == ref.pixels) == differ && xvfb::Clock::now() < until) {
      usleep(50000);
      s = shot(id);
    }
    return s;
  }
};

TEST_F(StageReadoutOnX, ABurstOfReportsMapsTheReadoutAndTheModeDecidesWhetherItStays) {
  if (!started_) return;
  Rig r;
  const unsigned long id = xid();
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    r.configure();
    r.home();
    r.sc->setReadoutMode(mode);
    r.sc->setPov(0);
    set_positions(r);
    ASSERT_EQ(mc_driver_table.enable_pos_report(r.mc()), 0);
    motion_sim::g_now = motion_sim::g_now + 10;
    gp_sync(0);
    const xvfb::Xwd before = shot(id);
    ASSERT_FALSE(before.pixels.empty());
    r.sim.control("event", 0, 1);
    r.sim.control("event", 0, 1);
    ASSERT_TRUE(read_until(kEvMotion21));
    xvfb::Xwd during;
    std::thread other([&] {
      for (int i = 0; i < 500 && !(r.sc->readout() && r.sc->readout()->visible()); ++i) usleep(10000);
      during = settled(id, before, true);
      r.sim.control("event", 0, 4);
    });
    EXPECT_EQ(r.sc->processMotionCtrlEventInLinUnitAngUnit(19, 33), 1);
    other.join();
    EXPECT_NE(during.pixels, before.pixels) << "the read-out is on screen while the reports come";
    gp_sync(0);
    const xvfb::Xwd after = settled(id, before, mode == 2);
    if (mode == 1) EXPECT_EQ(after.pixels, before.pixels) << "gone with the burst";
    else EXPECT_EQ(after.pixels, during.pixels) << "left on screen as it was";
    EXPECT_EQ(EventQ::readEvent(), kEvMotion29);
    r.sc->eraseReadout();
    gp_sync(0);
  }
}

}  // namespace
