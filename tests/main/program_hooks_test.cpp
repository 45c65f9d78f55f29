// The hooks the program installs at its start, compiled from the program's own source: the
// gauge's materials file, written after an edit of N or K, holds the phase change on reflection
// of the new N and K; on a background thread the abort checks' hook and a script operation on the
// desktop hold the GUI lock they share with the main thread, and give it back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "app/script/app_script_call.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/system/file_dialog.h"
#include "files/ftp_materials.h"
#include "instrument/autofocus/phase_autofocus.h"
#include "main/program_hooks.h"
#include "model/startup/abort_check.h"
#include "runtime/ord_cltn.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "toolkit/choosers/file_dialog.h"
#include "toolkit/geometry/rect_list.h"
#include "toolkit/platform/gp_locks.h"

namespace program_hooks_test {

namespace {

// The phase autofocus measures tilt fringes with the kernels the program installs: fringes of 8
// cycles across 256 columns are 8 / 256 fringes per pixel along the rows, none down the columns.
TEST(ProgramHooks, TheAutofocusMeasuresTiltFringesWithTheInstalledKernels) {
  install_program_hooks();
  fbmat fb;
  dm_init_fbmat(&fb);
  fb.elem_size = 1, fb.elem_res = 8;
  const windowInfo win{0, 0, 256, 64};
  ASSERT_EQ(dm_resize_fbmat(&fb, &win, 1, 0), 0);
  auto* px = static_cast<uint8_t*>(fb.blocks[0]);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x)
      px[size_t(y) * fb.stored.width + x] = uint8_t(std::lround(120 + 100 * std::cos(2 * std::numbers::pi * 8 * x / 256)));
  const double lambda = 632.8e-9, res = 20e-6;
  double roll = -1, pitch = -1;
  ASSERT_EQ(af_calc_tilt_fb(afContext{}, &fb, lambda, res, &roll, &pitch), 0);
  EXPECT_NEAR(roll, std::atan(8.0 / 256 * lambda / 2 / res) * 180 / std::numbers::pi, 1e-9);
  EXPECT_EQ(pitch, 0);
  dm_free_fbmat(&fb);
}

TEST(ProgramHooks, MaterialsFileIsWrittenWithThePhaseChangeOfItsEditedConstants) {
  install_program_hooks();
  TempDir dir;
  // A stale PCOR of 0.5 that N = 1.5, K = 3.25 does not give.
  TempDir::write(dir / "m.txt",
                 "## Tessaray FTP Materials File - Format 1\n"
                 "\"Glassy\"                1.500000    3.250000    0.500000   0.000000   0.000000   0.000000   0.000000  # g\n");
  ftpMaterial* t = nullptr;
  CapturePrintf cap;
  ASSERT_EQ(ftp_read_materials_file((dir / "m.txt").c_str(), &t), 0) << cap.text();
  struct Case {
    double n, k;
  };
  for (const Case c : {Case{1.5, 3.25}, Case{0.25, 0.0}, Case{2.0, 0.0}}) {
    SCOPED_TRACE(c.n);
    t[0].n = c.n;
    t[0].k = c.k;
    ASSERT_EQ(ftp_write_materials_file((dir / "out.txt").c_str(), t), 0);
    // The phase change at normal incidence, atan2(2k, n^2 + k^2 - 1) in radians.
    char want[64];
    std::snprintf(want, sizeof want, "   %.6f   ", std::atan2(2 * c.k, c.n * c.n + c.k * c.k - 1));
    const std::string text = TempDir::read(dir / "out.txt");
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  }
  dm_free(t);
}

// A user of the file dialog who sees the request and picks or types the path given.
struct PickingUser : fdlg::FileDialogUser {
  std::string pick, typed, nameLine;
  fdlg::Request seen;
  fdlg::Answer run(fdlg::Session& s, uint32_t&) override {
    seen = s.request();
    nameLine = s.nameText();
    if (!pick.empty()) s.selectFiles(fdlg::dirPart(pick), {fdlg::namePart(pick)});
    else s.typeName(typed);
    return fdlg::Answer::Ok;
  }
  void message(const std::string&, const std::string&) override {}
  bool ask(const std::string&) override { return true; }
};

// The system's open and save dialog reaches the user of the program's file dialog: the title
// names the kind, a plain filter text becomes "File Type (...)", no filter the text files, whose
// extension a typed name without one takes; the chosen path comes back in the caller's name.
TEST(ProgramHooks, TheSystemFileDialogIsShownAsTheFileManagersDialog) {
  install_program_hooks();
  TempDir dir;
  TempDir::write(dir / "map.dat", "x");
  PickingUser user;
  fdlg::FileDialogUser* before = fdlg::fileDialogUser();
  fdlg::setFileDialogUser(&user);
  char name[256] = "start.dat";
  user.pick = dir / "map.dat";
  EXPECT_EQ(u_file_dialog(nullptr, "Open map", name, sizeof name, "*.dat"), 1);
  EXPECT_STREQ(name, (dir / "map.dat").c_str());
  EXPECT_FALSE(user.seen.save);
  EXPECT_EQ(user.nameLine, "start.dat");
  EXPECT_EQ(user.seen.title, "Open map");
  ASSERT_EQ(user.seen.filters.size(), 1u);
  EXPECT_EQ(user.seen.filters[0].description, "File Type (*.dat)");
  EXPECT_EQ(user.seen.filters[0].pattern, "*.dat");
  user.pick.clear();
  user.typed = dir / "result";
  std::snprintf(name, sizeof name, "%s", "old.txt");
  EXPECT_EQ(u_file_dialog(nullptr, "Save results", name, sizeof name, nullptr), 1);
  EXPECT_TRUE(user.seen.save);
  EXPECT_EQ(user.nameLine, "old.txt");
  ASSERT_EQ(user.seen.filters.size(), 1u);
  EXPECT_EQ(user.seen.filters[0].description, "Text Files (*.TXT)");
  EXPECT_STREQ(name, (dir / "result.TXT").c_str());
  fdlg::setFileDialogUser(before);
}

TEST(ProgramHooks, OnTheBackgroundThreadAbortChecksAndScriptOperationsHoldTheGuiLock) {
  install_program_hooks();
  struct Seen {
    int byHook = -1, afterHook = -1, byOperation = -1, afterOperation = -1;
  } seen;
  const int32_t code = gp_runInBackground(
      [](void* a) -> win::DWORD {
        auto* s = static_cast<Seen*>(a);
        if (claimGuiLockHook(-1)) {
          s->byHook = NT_GetNumLaykitLocks();
          releaseGuiLockHook();
        }
        s->afterHook = NT_GetNumLaykitLocks();
        {
          script_ops::Locked lock;
          s->byOperation = lock.held() ? NT_GetNumLaykitLocks() : -2;
        }
        s->afterOperation = NT_GetNumLaykitLocks();
        return 5;
      },
      &seen);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(seen.byHook, 1);
  EXPECT_EQ(seen.afterHook, 0);
  EXPECT_EQ(seen.byOperation, 1);
  EXPECT_EQ(seen.afterOperation, 0);
  // Without a background thread locking is off: the claim is granted and nothing is counted.
  EXPECT_TRUE(claimGuiLockHook(-1));
  EXPECT_EQ(NT_GetNumLaykitLocks(), 0);
  releaseGuiLockHook();
}

// The diagnostics' allocation line (the script's get_obj_alloc_info$) counts what the object run
// time and the rectangle lists made and released: New and Freed follow the objects the test makes,
// copies and frees, Rect the region nodes made beyond the pool, and Net leaves the pooled nodes out.
TEST(ProgramHooks, TheAllocationCountsFollowTheObjectsMadeAndFreed) {
  install_program_hooks();
  (void)RectList::initialize();
  struct Counts {
    int made, rects, freed, net, dep;
  };
  auto read = [] {
    char line[256];
    formatAllocationCounts(line, sizeof line);
    Counts c{};
    EXPECT_EQ(std::sscanf(line, "   New: %d  Rect: %d  Freed: %d  Net: %d  Dep: %d", &c.made, &c.rects, &c.freed,
                          &c.net, &c.dep),
              5)
        << line;
    return c;
  };
  const Counts before = read();
  rt::OrdCltn* kept[5];
  for (auto*& o : kept) o = rt::make<rt::OrdCltn>();
  kept[0]->free();
  kept[1]->free();
  // A copy is one more object made; one destroyed at once, without a release (as a refused
  // archive's objects are), counts as freed too.
  rt::Object* copied = kept[2]->shallowCopy();
  ASSERT_NE(copied, nullptr);
  rt::destroy_now(rt::make<rt::OrdCltn>());
  // The pool's nodes and three more, which only a fresh node can give.
  const int32_t pooled = RectList::poolSize();
  RectList* region = nullptr;
  for (int32_t i = 0; i < pooled + 3; ++i) {
    RectList* n = RectList::create();
    n->successor(region);
    region = n;
  }
  const Counts after = read();
  EXPECT_EQ(after.made - before.made, 5 + 1 + 1 + 3);
  EXPECT_EQ(after.freed - before.freed, 2 + 1);
  EXPECT_EQ(after.rects - before.rects, 3);
  EXPECT_EQ(after.net - before.net, 4);
  EXPECT_EQ(after.net, after.made - after.freed - after.rects);
  region->freeAll();
  for (int i = 2; i < 5; ++i) kept[i]->free();
  copied->free();
  EXPECT_EQ(read().freed - before.freed, 7);
}

}  // namespace

}  // namespace program_hooks_test
