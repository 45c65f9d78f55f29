// The same scenario measured several times gives the same map to the bit: after live video ran
// for different times (and odd waits left the virtual clock off any whole frame) and once beside
// a thread that keeps a core busy. Shared by the interferometer's and the profiler's end-to-end
// tests.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/engine/app2.h"
#include "instrument/can_rig.h"
#include "instrument/frame_grabber.h"
#include "model/startup/abort_check.h"

// press: the user's Measure.
inline void expect_measures_repeat_to_the_bit(sysInfo* si, App2* app, const std::function<void()>& press) {
  std::vector<std::vector<int32_t>> maps;
  const auto measure_once = [&](const std::string& what) {
    SCOPED_TRACE(what);
    press();
    ASSERT_EQ(userAbortFlag, 0) << app->errorNum();
    ASSERT_TRUE(app->dataValid());
    const datamat& m = app->map();
    ASSERT_NE(m.matrix, nullptr);
    maps.emplace_back(m.matrix, m.matrix + size_t(m.window.width) * m.window.height);
  };
  fbmat fb;
  dm_init_fbmat(&fb);
  fb.elem_size = si->modeParams[6 + si->liveModeSlot];
  fb.elem_res = si->modeParams[12 + si->liveModeSlot];
  const windowInfo live{0, 0, int16_t(si->liveWidth), int16_t(si->liveHeight)};
  ASSERT_EQ(dm_resize_fbmat(&fb, &live, 1, 0), 0);
  for (const int frames : {0, 37, 211}) {
    for (int k = 0; k < frames; ++k) ASSERT_EQ(pl_copy_fb(si, &fb), 0);
    can_rig::g_clock->advance(0.0123456789 * frames);
    measure_once("after live video of " + std::to_string(frames) + " frames");
  }
  std::atomic<bool> stop{false};
  std::thread busy([&stop] {
    volatile double x = 1;
    while (!stop.load(std::memory_order_relaxed)) x = x * 1.0000001 + 1e-9;
  });
  can_rig::g_clock->advance(0.5432109876);
  measure_once("beside a busy thread");
  stop = true;
  busy.join();
  dm_free_fbmat(&fb);
  ASSERT_EQ(maps.size(), 4u);
  for (size_t i = 1; i < maps.size(); ++i) {
    ASSERT_EQ(maps[i].size(), maps[0].size());
    size_t differ = 0;
    for (size_t p = 0; p < maps[0].size(); ++p) differ += maps[i][p] != maps[0][p];
    EXPECT_EQ(std::memcmp(maps[i].data(), maps[0].data(), maps[0].size() * sizeof(int32_t)), 0)
        << "measurement " << i << ": " << differ << " of " << maps[0].size() << " points differ";
  }
}
