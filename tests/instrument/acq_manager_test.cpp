// The acquisition device manager and the frame-grabber layer against the simulated library:
// binding failures, enumeration, error mapping, the system lock, windows and strides, faults.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "acq_test_support.h"
#include "core/errors.h"
#include "support/temp_dir.h"
#include "instrument/frame_grabber_overlay.h"
#include "support/capture_printf.h"
#include "test_data.h"

namespace acq_manager_test {

namespace {

TEST(AcqManager, BindingFailures) {
  struct Case {
    const char* name;
    const char* library;
    bool init_fails;
    int result;
    const char* message;
  } cases[] = {
      {"missing library", "libNoSuchDuVud.so", false, ERR_ACQ_MISSING_DLL, "libNoSuchDuVud.so missing"},
      {"missing entry point", TS_SIM_DUVUD_BROKEN, false, ERR_ACQ_INVALID_DLL,
       "invalid or corrupted"},
      {"initialisation refused", TS_SIM_DUVUD, true, ERR_ACQ_INIT_DEV,
       "verify that DuVud.ini is correct"},
  };
  SimControls sim;
  ASSERT_NE(sim.control, nullptr) << dlerror();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePrintf cap;
    sim.control("init_fails", c.init_fails);
    acq_set_library(c.library);
    EXPECT_EQ(acq_mgropen(kAcqIniName), c.result);
    EXPECT_NE(cap.text().find(c.message), std::string::npos) << cap.text();
    EXPECT_EQ(acq_library(), nullptr);  // unloaded
  }
  sim.control("init_fails", 0);
  acq_set_library(nullptr);
}

// The initialisation file is listed into the log as the library starts, each line after two
// blanks; a file that is not there is said so.
TEST(AcqManager, InitialisationFileListedIntoTheLog) {
  TempDir dir;
  const char* saved = std::getenv("SystemRoot");
  const std::string keep = saved ? saved : "";
  setenv("SystemRoot", dir.path().c_str(), 1);
  const std::string ini = dir / kAcqIniName;
  SimControls sim;
  ASSERT_NE(sim.control, nullptr) << dlerror();
  acq_set_library(TS_SIM_DUVUD);
  struct Case {
    const char* name;
    const char* contents;  // null: no file
    std::string want;
  } cases[] = {
      {"listed", "[ACQDEVICE1]\r\nMODULE=live.so\n\nLAST=1\n",
       "Contents of INI file " + ini + ":\n  [ACQDEVICE1]\n  MODULE=live.so\n  \n  LAST=1\n"},
      {"missing", nullptr, "Cannot access INI file " + ini + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(ini.c_str());
    if (c.contents) TempDir::write(ini, c.contents);
    CapturePrintf cap;
    EXPECT_EQ(acq_mgropen(kAcqIniName), 0) << cap.text();
    const std::string text = cap.text();
    const size_t at = text.find("INI file = DuVud.ini\n");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at + 21, c.want.size()), c.want) << text;
    acq_mgrclose(nullptr);
  }
  acq_set_library(nullptr);
  saved ? (void)setenv("SystemRoot", keep.c_str(), 1) : (void)unsetenv("SystemRoot");
}

TEST(AcqManager, EnumerationIntoTheSystemRecord) {
  struct Case {
    bool secondary;
    int cameras, secondary_modes;
  } cases[] = {{false, 1, 0}, {true, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondary);
    CapturePrintf cap;
    Started s(c.secondary);
    ASSERT_EQ(s.result, 0) << cap.text();
    const sysInfo& si = *s.si;
    EXPECT_EQ(si.acqDeviceCount, 1);
    EXPECT_EQ(si.cameraCount, c.cameras);
    EXPECT_EQ(si.secondaryModeCount, c.secondary_modes);
    EXPECT_EQ(si.secondaryCamera != 0, c.secondary);
    EXPECT_EQ(si.primaryModeCount, 2);
    EXPECT_EQ(si.lastModeSlot, 1);
    // slot 0: 640 x 480 at 30/s, 12 bits; slot 1: 320 x 240 at 60/s, 8 bits
    EXPECT_EQ(si.modeSizes[0][0], 640);
    EXPECT_EQ(si.modeSizes[1][1], 240);
    EXPECT_EQ(si.modeParams[12 + 0], 12);
    EXPECT_EQ(si.modeParams[6 + 0], 2);
    EXPECT_EQ(si.modeParams[6 + 1], 1);
    EXPECT_EQ(si.modeParams[0], 33);  // 1000 / 30 when the period is not answered
    EXPECT_EQ(si.modeParams[1], 16);
    EXPECT_EQ(si.grabDataBuffers, 8);
    // camera type 20 uses slot 1 for both live video and acquisition
    EXPECT_EQ(si.liveModeSlot, 1);
    EXPECT_EQ(si.acqModeSlot, 1);
    EXPECT_EQ(si.acqInitialized, 1);
    EXPECT_NE(cap.text().find("Num primary camera modes   = 2\n"), std::string::npos);
  }
}

TEST(AcqManager, ErrorMapping) {
  Started s;
  ASSERT_EQ(s.result, 0);
  struct Case {
    int code;
    int error;
    const char* text;
  } cases[] = {
      {0, 0, ""},
      {1, ERR_ACQ_DEVICE_OPEN, "Acq Error: Device Open\n"},
      {10, ERR_ACQ_INVALID_MODE, "Acq Error: Invalid Device Mode Specified\n"},
      {16, ERR_ACQ_TIMEOUT, "Acq Error: Timed Out Waiting for Frames\n"},
      {17, ERR_LOST_FRAME, "Acq Error: Frame Buffer Overflow\n"},
      {18, ERR_FRAME_DATA_CORRUPT, "Acq Error: Data Corrupt\n"},
      {23, ERR_ACQ_CFGFILE_INVALID, "Acq Error: Configuration File Invalid\n"},
      {24, ERR_CANT_OPEN_FILE, "Acq Error: Cannot Find File\n"},
      {26, ERR_ACQ_CMD, "Acq Error: Attempt to use unsupported functionality\n"},
      {99, ERR_UNKNOWN, "Acq Error: Unknown\n"},
  };
  for (const Case& c : cases) {
    CapturePrintf cap;
    s.sim.control("last_error", c.code);
    EXPECT_EQ(acq_get_last_error(), c.error) << c.code;
    EXPECT_EQ(cap.text(), c.text);
  }
}

// The whole table of the library's error codes, the codes on either side of it, and the mode
// count a camera may claim: one to six, where a name the camera then does not give is no mode.
TEST(AcqManager, EveryErrorCodeAndTheModeCountLimits) {
  Started s;
  ASSERT_EQ(s.result, 0);
  struct Code {
    int code;
    const char* text;
    int error;
  } const codes[] = {
      {-1, "Unknown", 421},
      {1, "Device Open", 11},
      {2, "Control File", 8},
      {3, "Host Resource", 8},
      {4, "Input Device Open", 11},
      {5, "Device Busy", 9},
      {6, "Device Closed", 10},
      {7, "Device Not Ready", 8},
      {8, "Device Buffer", 8},
      {9, "Out Of Memory", 8},
      {10, "Invalid Device Mode Specified", 15},
      {11, "Invalid Device Specified", 8},
      {12, "Invalid Parameter", 8},
      {13, "Missing Parameter", 8},
      {14, "System", 8},
      {15, "System Resource", 8},
      {16, "Timed Out Waiting for Frames", 18},
      {17, "Frame Buffer Overflow", 250},
      {18, "Data Corrupt", 171},
      {19, "Unknown", 8},
      {20, "Device", 8},
      {21, "Missed Frame", 250},
      {22, "Device Initialize", 8},
      {23, "Configuration File Invalid", 7},
      {24, "Cannot Find File", 120},
      {25, "Field Drop", 250},
      {26, "Attempt to use unsupported functionality", 8},
      {27, "Unknown", 421},
  };
  for (const Code& c : codes) {
    CapturePrintf cap;
    s.sim.control("last_error", c.code);
    EXPECT_EQ(acq_get_last_error(), c.error) << c.code;
    EXPECT_EQ(cap.text(), std::string("Acq Error: ") + c.text + "\n") << c.code;
  }
  s.sim.control("last_error", 0);

  struct Claim {
    int modes, result, counted;
    const char* message;
  } const claims[] = {
      {0, ERR_ACQ_INVALID_DEVICE, 0, "acq_getinputmodes: No valid input modes\n"},
      {1, 0, 1, ""},
      {6, 0, 2, ""},
      {7, ERR_ACQ_INVALID_DEVICE, 0, "acq_getinputmodes: Number of input modes exceeds maximum\n"},
  };
  for (const Claim& c : claims) {
    CapturePrintf cap;
    s.sim.control("reported_modes", c.modes);
    EXPECT_EQ(acq_getinputmodes(s.si), c.result) << c.modes;
    EXPECT_EQ(s.si->primaryModeCount, c.counted) << c.modes;
    if (*c.message) { EXPECT_NE(cap.text().find(c.message), std::string::npos) << cap.text(); }
  }
  s.sim.control("reported_modes", -1);

  // The mode sizes are the camera's over its data scale on each axis, truncated; a mode that does
  // not answer its resolution has 8 bits in one byte.
  s.sim.control("mode_x_scale", 3);
  s.sim.control("mode_y_scale", 7);
  s.sim.control("resolution_unanswered", 1);
  ASSERT_EQ(acq_getinputmodes(s.si), 0);
  EXPECT_EQ(s.si->modeSizes[0][0], 640 / 3);
  EXPECT_EQ(s.si->modeSizes[0][1], 480 / 7);
  EXPECT_EQ(s.si->modeSizes[1][0], 320 / 3);
  EXPECT_EQ(s.si->modeSizes[1][1], 240 / 7);
  for (int slot : {0, 1}) {
    EXPECT_EQ(s.si->modeParams[12 + slot], 8) << slot;
    EXPECT_EQ(s.si->modeParams[6 + slot], 1) << slot;
  }
  s.sim.control("mode_x_scale", 1);
  s.sim.control("mode_y_scale", 1);
  s.sim.control("resolution_unanswered", 0);
  ASSERT_EQ(acq_getinputmodes(s.si), 0);
  EXPECT_EQ(s.si->modeParams[12 + 0], 12);
}

TEST(AcqManager, SecondProcessWaitsThenFails) {
  Started s;
  ASSERT_EQ(s.result, 0);
  // another holder of the lock, as a second process would be
  acq_release_system_lock();
  std::string path = acq_lock_path();
  int other = open(path.c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  CapturePrintf cap;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(acq_take_system_lock(kAcqLockWaitMs), ERR_CANT_LOCK_FILE);
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(waited, 0.5);
  EXPECT_LT(waited, 2.0);
  EXPECT_NE(cap.text().find("Acquisition system in use by another process"), std::string::npos);
  close(other);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The lock's file lies in a directory of the user's that others can neither read nor write: the
// runtime directory when it is private, else the user's cache. Never a shared directory.
TEST(AcqManager, LockLivesInAPrivateDirectoryOfTheUser) {
  TempDir dir;
  const std::string runtime = dir / "run", open_runtime = dir / "open", cache = dir / "cache";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(open_runtime.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open_runtime.c_str(), 0777), 0);
  struct Case {
    const char* name;
    const char* runtime;  // $XDG_RUNTIME_DIR, unset when null
    std::string want;
  } const cases[] = {
      {"private runtime directory", runtime.c_str(), runtime + "/tessaray/QUORTSCAL.lock"},
      {"no runtime directory", nullptr, cache + "/tessaray/QUORTSCAL.lock"},
      {"runtime directory open to others", open_runtime.c_str(), cache + "/tessaray/QUORTSCAL.lock"},
  };
  const std::string keepRuntime = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
  const std::string keepCache = getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "";
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  acq_set_lock_path(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.runtime)
      setenv("XDG_RUNTIME_DIR", c.runtime, 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(acq_lock_path(), c.want);
    ASSERT_EQ(acq_take_system_lock(kAcqLockWaitMs), 0);
    acq_release_system_lock();
    struct stat st;
    ASSERT_EQ(stat(c.want.substr(0, c.want.rfind('/')).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    ASSERT_EQ(stat(c.want.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  keepRuntime.empty() ? unsetenv("XDG_RUNTIME_DIR") : setenv("XDG_RUNTIME_DIR", keepRuntime.c_str(), 1);
  keepCache.empty() ? unsetenv("XDG_CACHE_HOME") : setenv("XDG_CACHE_HOME", keepCache.c_str(), 1);
}

TEST(FrameGrabber, CopiesTheWindowWithItsStride) {
  Started s;
  ASSERT_EQ(s.result, 0);
  // 12-bit frames need the 12-bit mode in both slots
  s.si->acqModeSlot = 0;
  SimWorld world = *s.sim.world();
  FrameBuffer fb(windowInfo{10, 20, 30, 7}, 3);  // stored width widens to a multiple of 4
  ASSERT_EQ(fb.fb.stored.width % 4, 0);
  ASSERT_EQ(fg_grab_buckets(s.si, &fb.fb, 3, 1), 0);
  const windowInfo& st = fb.fb.stored;
  std::vector<uint16_t> expect(size_t(st.width) * st.height);
  for (int k = 0; k < 3; ++k) {
    world.render(k, 640, 480, st.x, st.y, st.width, st.height, expect.data(), st.width);
    EXPECT_EQ(0, std::memcmp(fb.frame(k), expect.data(), expect.size() * 2)) << k;
  }
}

// The camera's modes see the same light, each at its own depth: over a flat world without fringes
// of pedestal p and level L x a (12-bit counts), the 12-bit mode reads round(p + L a) clipped at
// 4095, the 8-bit mode round((p + L a) / 16) clipped at 255.
TEST(FrameGrabber, EachModeReadsTheWorldsLightAtItsOwnDepth) {
  Started s;
  ASSERT_EQ(s.result, 0);
  SimWorld* w = s.sim.world();
  const SimWorld kept = *w;
  w->b = 0, w->noise = 0, w->pedestal = 20, w->pedestal_pattern = 0;
  w->bad_pixels.clear();
  struct Case {
    double light, a;
    int twelve, eight;
  } const cases[] = {{0.8, 1500, 1220, 76}, {0.5, 300, 170, 11}, {1.0, 4200, 4095, 255}, {0.3, 0, 20, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    w->light = c.light, w->a = c.a;
    for (int slot : {0, 1}) {
      s.si->acqModeSlot = int8_t(slot);
      FrameBuffer fb(windowInfo{0, 0, 16, 8}, 1);
      ASSERT_EQ(fg_grab_buckets(s.si, &fb.fb, 1, 1), 0);
      ASSERT_EQ(w->exposure * w->gain, 1.0);
      const auto* bytes = static_cast<const uint8_t*>(fb.fb.blocks[0]);
      for (int i = 0; i < 16 * 8; ++i)
        ASSERT_EQ(slot == 0 ? int(fb.frame(0)[i]) : int(bytes[i]), slot == 0 ? c.twelve : c.eight) << slot << " " << i;
    }
  }
  *w = kept;
}

TEST(FrameGrabber, FaultsEndInTheirErrorWithLiveVideoRestored) {
  struct Case {
    const char* knob;
    int frame;
    int result;
  } cases[] = {
      {"lost_frame", 2, ERR_LOST_FRAME},
      {"timeout_frame", 1, ERR_ACQ_TIMEOUT},
      {"never_frame", 0, ERR_ACQ_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.knob);
    CapturePrintf cap;
    Started s;
    ASSERT_EQ(s.result, 0);
    ASSERT_EQ(fg_set_live(s.si, 1), 0);
    s.sim.control(c.knob, c.frame);
    FrameBuffer fb(windowInfo{0, 0, 64, 48}, 5);
    EXPECT_EQ(fg_grab_buckets(s.si, &fb.fb, 5, 1), c.result);
    EXPECT_EQ(s.si->acqRunning, 1);
    FrameBuffer one(windowInfo{0, 0, 16, 16}, 1);
    EXPECT_EQ(pl_copy_fb(s.si, &one.fb), 0);  // live frames flow again
  }
  Started s;
  FrameBuffer fb(windowInfo{0, 0, 8, 8}, 1);
  CapturePrintf cap;
  EXPECT_EQ(pl_copy_frame(s.si, &fb.fb, -2, 1), ERR_PARAM_OUT_OF_RANGE);
  FrameBuffer two(windowInfo{0, 0, 8, 8}, 2);
  EXPECT_EQ(pl_copy_fb(s.si, &two.fb), ERR_PARAM_OUT_OF_RANGE);
  // The refused copy gave the copy lock back; frame -1 is the current frame.
  ASSERT_EQ(fg_set_live(s.si, 1), 0);
  EXPECT_EQ(pl_copy_fb(s.si, &fb.fb), 0);
  EXPECT_EQ(pl_copy_frame(s.si, &fb.fb, -1, 1), 0);
  // On-board results are commands 5 to 7 only; no on-board processing, no start.
  for (int32_t command : {4, 8}) {
    acqReadRequest r{};
    r.command = command;
    EXPECT_EQ(pl_read_onboard_result(s.si, &r), ERR_INVALID_PARAM) << command;
  }
  s.si->onboardProc = 0;
  const windowInfo w{0, 0, 8, 8};
  EXPECT_EQ(pl_start_onboard_proc(s.si, 1, &w, false), ERR_INVALID_PARAM);
  ASSERT_EQ(fg_set_live(s.si, 0), 0);
  s.si->openInputMode = 0;
  EXPECT_EQ(pl_grab_frames(s.si, 1, 0), ERR_ACQ_DEVICE_CLOSE);
}

// The device writes its current mode's pixels: a target of narrower elements, or one whose
// stored window outgrew its buffer, is refused and left as it was; a fitting one is filled.
TEST(FrameGrabber, CopiesRefuseATargetThatCannotHoldTheModesPixels) {
  enum Op { kLive, kGrabbed, kBuckets };
  struct Case {
    const char* name;
    int camera;  // 5: 12-bit 640 x 480 live and acquisition, 20: 8-bit 320 x 240
    Op op;
    int elem_size;
    int stored_width;  // 0: as allocated
    int result;
  } cases[] = {
      {"12-bit live into 8-bit", 5, kLive, 1, 0, ERR_PARAM_OUT_OF_RANGE},
      {"12-bit grabbed into 8-bit", 5, kGrabbed, 1, 0, ERR_PARAM_OUT_OF_RANGE},
      {"12-bit buckets into 8-bit", 5, kBuckets, 1, 0, ERR_PARAM_OUT_OF_RANGE},
      {"stored window beyond the buffer", 5, kGrabbed, 2, 64, ERR_PARAM_OUT_OF_RANGE},
      {"12-bit live into 16-bit", 5, kLive, 2, 0, 0},
      {"12-bit grabbed into 16-bit", 5, kGrabbed, 2, 0, 0},
      {"12-bit buckets into 16-bit", 5, kBuckets, 2, 0, 0},
      {"8-bit grabbed into 8-bit", 20, kGrabbed, 1, 0, 0},
  };
  constexpr uint8_t kGuard = 0xA5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePrintf cap;
    Started s(false, c.camera);
    ASSERT_EQ(s.result, 0) << cap.text();
    SimWorld world = *s.sim.world();
    fbmat fb;
    dm_init_fbmat(&fb);
    fb.elem_size = c.elem_size;
    fb.elem_res = c.elem_size * 8;
    windowInfo w{0, 0, 16, 8};
    ASSERT_EQ(dm_resize_fbmat(&fb, &w, 1, 0), 0);
    const size_t bytes = size_t(fb.alloc_size);
    std::memset(fb.matrix, kGuard, bytes);
    if (c.stored_width) fb.stored.width = int16_t(c.stored_width);
    int e = -1;
    if (c.op == kLive) {
      ASSERT_EQ(fg_set_live(s.si, 1), 0) << cap.text();
      e = pl_copy_fb(s.si, &fb);
    } else if (c.op == kGrabbed) {
      ASSERT_EQ(pl_grab_frames(s.si, 1, 0), 0) << cap.text();
      e = pl_copy_frame(s.si, &fb, 0, 1);
      pl_stop(s.si);
    } else {
      e = fg_grab_buckets(s.si, &fb, 1, 1);
    }
    EXPECT_EQ(e, c.result) << cap.text();
    const auto* got = static_cast<const uint8_t*>(fb.matrix);
    if (c.result) {
      EXPECT_NE(cap.text().find("bytes"), std::string::npos) << cap.text();  // both sizes logged
      EXPECT_EQ(std::count(got, got + bytes, kGuard), std::ptrdiff_t(bytes)) << "target written";
    } else if (c.op == kLive) {
      EXPECT_LT(std::count(got, got + bytes, kGuard), std::ptrdiff_t(bytes) / 4) << "nothing copied";
    } else {
      // The world's grabbed frame 0 at the mode's depth: 12 bits into 16-bit words, 8 bits as bytes.
      std::vector<uint16_t> expect(16 * 8);
      const int width = c.camera == 5 ? 640 : 320, height = c.camera == 5 ? 480 : 240;
      world.at_depth(c.elem_size == 2 ? 12 : 8).render(0, width, height, 0, 0, 16, 8, expect.data(), 16);
      for (size_t i = 0; i < expect.size(); ++i)
        ASSERT_EQ(c.elem_size == 2 ? static_cast<const uint16_t*>(fb.matrix)[i] : got[i], expect[i]) << i;
    }
    dm_free_fbmat(&fb);
  }
}

TEST(FrameGrabber, OverlayCommandsAreRecorded) {
  Started s;
  ASSERT_EQ(s.result, 0);
  int before = s.sim.graphics_count();
  pl_set_display_mode(4);
  ASSERT_EQ(s.sim.graphics_count(), before + 1);
  uint8_t bytes[80];
  ASSERT_TRUE(s.sim.graphics_get(before, bytes));
  int32_t cmd, mode;
  std::memcpy(&cmd, bytes, 4);
  std::memcpy(&mode, bytes + 48, 4);
  EXPECT_EQ(cmd, 10);
  EXPECT_EQ(mode, 4);
  // the overlay's commands reach the attached device
  fg_clear_overlay(nullptr);
  ASSERT_TRUE(s.sim.graphics_get(s.sim.graphics_count() - 1, bytes));
  std::memcpy(&cmd, bytes, 4);
  EXPECT_EQ(cmd, FG_CMD_CLEAR);
  fg_take_commands();
  ASSERT_EQ(fg_set_live(s.si, 1), 0);
  ASSERT_EQ(fg_set_live(s.si, 0), 0);  // stopping live video sends display mode 2
  ASSERT_TRUE(s.sim.graphics_get(s.sim.graphics_count() - 1, bytes));
  std::memcpy(&mode, bytes + 48, 4);
  EXPECT_EQ(mode, 2);
}

}  // namespace

}  // namespace acq_manager_test
