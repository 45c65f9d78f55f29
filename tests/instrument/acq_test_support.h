// The simulated acquisition library as the tests drive it: its controls, found by name in the
// library the program itself loaded.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "core/frame_queue.h"
#include "core/records.h"
#include "core/sys_info.h"
#include "instrument/acq_manager.h"
#include "instrument/frame_grabber.h"
#include "sim/sim_world.h"
#include "test_data.h"

struct SimControls {
  void* handle = nullptr;
  SimWorld* (*world)() = nullptr;
  SimClock* (*clock)() = nullptr;
  int (*control)(const char*, double) = nullptr;
  int (*graphics_count)() = nullptr;
  int (*graphics_get)(int, uint8_t*) = nullptr;
  int64_t (*graphics_image)(int, uint8_t*, int64_t) = nullptr;
  // The monitor's overlay the image commands drew: its size packed, one of its pixels.
  int32_t (*overlay_extent)() = nullptr;
  int (*overlay_pixel)(int, int) = nullptr;
  int64_t (*changing_calls)() = nullptr;
  double (*setting)(const char*) = nullptr;

  SimControls() {
    handle = dlopen(TS_SIM_DUVUD, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    world = reinterpret_cast<SimWorld* (*)()>(dlsym(handle, "SimAcqWorld"));
    clock = reinterpret_cast<SimClock* (*)()>(dlsym(handle, "SimAcqClock"));
    control = reinterpret_cast<int (*)(const char*, double)>(dlsym(handle, "SimAcqControl"));
    graphics_count = reinterpret_cast<int (*)()>(dlsym(handle, "SimAcqGraphicsCount"));
    graphics_get = reinterpret_cast<int (*)(int, uint8_t*)>(dlsym(handle, "SimAcqGraphicsGet"));
    graphics_image = reinterpret_cast<int64_t (*)(int, uint8_t*, int64_t)>(dlsym(handle, "SimAcqGraphicsImage"));
    overlay_extent = reinterpret_cast<int32_t (*)()>(dlsym(handle, "SimAcqOverlayExtent"));
    overlay_pixel = reinterpret_cast<int (*)(int, int)>(dlsym(handle, "SimAcqOverlayPixel"));
    changing_calls = reinterpret_cast<int64_t (*)()>(dlsym(handle, "SimAcqChangingCalls"));
    setting = reinterpret_cast<double (*)(const char*)>(dlsym(handle, "SimAcqSetting"));
    control("reset", 0);
  }
  ~SimControls() {
    if (handle) dlclose(handle);
  }
};

// A started acquisition system on record 0, released at the end.
struct Started {
  SimControls sim;
  sysInfo* si = &sysInfoTable[0];
  int result = -1;
  explicit Started(bool secondary = false, int camera_type = 20, int system_type = 6) {
    // a lock of this test process's own: test processes run side by side
    static const std::string lock = testing::TempDir() + "acq_lock." + std::to_string(getpid());
    acq_set_lock_path(lock.c_str());
    acq_set_library(TS_SIM_DUVUD);
    if (sim.control) sim.control("secondary", secondary ? 1 : 0);
    // The simulated camera library outlives each test in the process: every rig starts at the
    // same simulated instant, so that what a test measures does not depend on the tests before it
    // (where a ramp's start falls between the camera's frames depends on that instant).
    if (sim.clock) sim.clock()->set(0);
    std::memset(si, 0, sizeof *si);
    // Closed, as the record's reset leaves it: a zero would be descriptor 0, which the monitor's
    // switch-on closes as a link left open.
    si->wmLink = -1;
    si->cameraType = camera_type;
    si->system_type = system_type;
    result = acq_mgrinit(1, nullptr);
  }
  // The device drives a monitor of its own of that size, as the start-up would have found it.
  void fixedMonitor(int width, int height) {
    sim.control("display_type", 2);
    sim.control("display_width", width);
    sim.control("display_height", height);
    si->displayType = 2, si->displayWidth = int16_t(width), si->displayHeight = int16_t(height);
  }
  ~Started() {
    acq_mgrclose(si);
    unlink(acq_lock_path().c_str());
    acq_set_library(nullptr);
    acq_set_lock_path(nullptr);
  }
};

// A 16-bit frame buffer of `buckets` frames over window w.
struct FrameBuffer {
  fbmat fb;
  FrameBuffer(windowInfo w, int buckets) {
    dm_init_fbmat(&fb);
    fb.elem_size = 2;
    fb.elem_res = 12;
    if (dm_resize_fbmat(&fb, &w, buckets, 0)) std::abort();
  }
  ~FrameBuffer() { dm_free_fbmat(&fb); }
  const uint16_t* frame(int k) const { return static_cast<const uint16_t*>(fb.blocks[k]); }
};
