// The ramp configuration file, the ramp table built from generated ramp directories, and the
// instrument's ramp slots against a simulated VKTR board on a virtual clock.
#include "instrument/ramps/ramp_table.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "instrument/board_registers.h"
#include "instrument/ramps/ramp_gain.h"
#include "instrument/ramps/ramp_slots.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/saver_faults.h"
#include "support/special_files.h"
#include "support/temp_dir.h"
#include "board_fixture.h"
#include "test_data.h"

namespace ramp_table_test {

namespace {

void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Reads one file; the specs are freed here.
int ReadSpecs(const std::string& path, std::vector<rampSpec>* out) {
  rampSpec* specs = nullptr;
  int32_t n = -1;
  int err = rr_read_ramp_cfg_file(path.c_str(), &specs, &n);
  out->clear();
  if (err == 0) {
    out->assign(specs, specs + n);
    dm_free(specs);
  } else {
    EXPECT_EQ(specs, nullptr);
  }
  return err;
}

const char* kPmi = " PMI p5c30.p1 0 30 0 0 0.25 0 0 0";

TEST(RampConfig, EachFieldsRule) {
  struct Row {
    std::string line;
    const char* message;  // null: accepted
    int type = 0, filter = 0, hide = 0;
  };
  const std::string name81(81, 'n');
  const Row rows[] = {
      {kPmi, nullptr, 1},
      {" PMI p5c30.p1 5 30 0 0 0.25 0 0 0", "Invalid ScanLen value 5 (field 3)"},
      {"SWLIx d.a1 10 30 0 0 0.25 81 0 1.0", nullptr, 0},
      {"PMIx p 0 30 0 0 0.25 0 0 0", "Invalid RampType value (field 1) in line 3"},
      {"BTWx d 10 30 0 0 0.25 81 10 1.0", "Invalid RampType value (field 1)"},
      {"BTW5 d 10 30 0 0 0.25 81 10 1.0", "Invalid BTW wavelength index (field 1)"},
      {"BTW23 d 10 30 0 0 0.25 81 10 1.0", nullptr, 17, 2},
      {"BTW d 10 30 0 0 0.25 81 0 1.0", "Invalid ObjMag value 0 (field 9)"},
      {" PMI p5 0 50000 0 0 0.25 0 0 0", "Invalid CameraRate value 50000 (field 4)"},
      {" PMI p5 0 49999.9 0 0 0.25 0 0 0", nullptr, 1},
      {" PMI p5 0 abc 0 0 0.25 0 0 0", "Invalid CameraRate value 0 (field 4)"},
      {" PMI p5 0 nan 0 0 0.25 0 0 0", "Invalid CameraRate value nan (field 4)"},
      {" PMI p5 0 30 2 0 0.25 0 0 0", "Invalid CameraInterlace value 2 (field 5)"},
      {" PMI p5 0 30 0 100 0.25 0 0 0", "Invalid GrabSkip value 100 (field 6)"},
      {" PMI p5 0 30 0 0 10 0 0 0", "Invalid FringesPerFrame value 10 (field 7)"},
      {"SWLI d 10 30 0 0 0.25 0 0 1.0", "Invalid RampSlope value 0 (field 8)"},
      {"SWLI d 10 30 0 0 0.25 81 0 1.5", "Invalid ScanCal value 1.5 (field 10)"},
      {" PMI p5 0 30", "Missing CameraInterlace value (field 5)"},
      {" PMI " + name81 + " 0 30 0 0 0.25 0 0 0", "FileName is too long (field 2)"},
      {" PMI p5 0 30 0 0 0.25 0 0 0 #note", nullptr, 1},
      {" PMI p5 0 30 0 0 0.25 0 0 0 1 trailing", nullptr, 1, 0, 1},
      {" PMI p5 0 30 0 0 0.25 0 0 0 2", "Invalid Hide value 2 (field 11)"},
      // Each range just inside and on (or past) its ends.
      {"SWLI d 0 30 0 0 0.25 81 0 1.0", "Invalid ScanLen value 0 (field 3)"},
      {"SWLI d 999.99 30 0 0 0.25 81 0 1.0", nullptr, 0},
      {"SWLI d 1000 30 0 0 0.25 81 0 1.0", "Invalid ScanLen value 1000 (field 3)"},
      {" PMI p5 0 0 0 0 0.25 0 0 0", "Invalid CameraRate value 0 (field 4)"},
      {" PMI p5 0 30 1 99 0.25 0 0 0", nullptr, 1},
      {" PMI p5 0 30 0 -1 0.25 0 0 0", "Invalid GrabSkip value -1 (field 6)"},
      {" PMI p5 0 30 0 0 0 0 0 0", "Invalid FringesPerFrame value 0 (field 7)"},
      {" PMI p5 0 30 0 0 9.99 0 0 0", nullptr, 1},
      {"SWLI d 10 30 0 0 0.25 3999.9 0 1.0", nullptr, 0},
      {"SWLI d 10 30 0 0 0.25 4000 0 1.0", "Invalid RampSlope value 4000 (field 8)"},
      {" PMI p5 0 30 0 0 0.25 -1 0 0", "Invalid RampSlope value -1 (field 8)"},
      {"SWLI d 10 30 0 0 0.25 81 999.9 1.0", nullptr, 0},
      {"SWLI d 10 30 0 0 0.25 81 1000 1.0", "Invalid ObjMag value 1000 (field 9)"},
      {"SWLI d 10 30 0 0 0.25 81 0 0.5", "Invalid ScanCal value 0.5 (field 10)"},
      {"SWLI d 10 30 0 0 0.25 81 0 0.51", nullptr, 0},
      {"SWLI d 10 30 0 0 0.25 81 0 1.49", nullptr, 0},
      {" PMI p5 0 30 0 0 0.25 0 0 1", "Invalid ScanCal value 1 (field 10)"},
      {"BTW1 d 10 30 0 0 0.25 81 10 1.0", nullptr, 17, 1},
      {"BTW4 d 10 30 0 0 0.25 81 10 1.0", nullptr, 17, 4},
      {"BTW0 d 10 30 0 0 0.25 81 10 1.0", "Invalid BTW wavelength index (field 1)"},
  };
  TempDir dir;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    Write(dir / "cfg.txt", "# heading\n\n" + r.line + "\r\n");
    CapturePrintf log;
    std::vector<rampSpec> specs;
    const int err = ReadSpecs(dir / "cfg.txt", &specs);
    if (!r.message) {
      ASSERT_EQ(err, 0) << log.text();
      ASSERT_EQ(specs.size(), 1u);
      EXPECT_EQ(specs[0].rampType, r.type);
      EXPECT_EQ(specs[0].wavelenSelect, r.filter);
      EXPECT_EQ(specs[0].hide, r.hide);
      EXPECT_EQ(log.text(), "");
    } else {
      EXPECT_EQ(err, ERR_CORRUPT_RAMP_CFG_FILE);
      EXPECT_NE(log.text().find(r.message), std::string::npos) << log.text();
      // The line is named by its number and shown.
      EXPECT_NE(log.text().find(" in line 3:\n  " + r.line + "\n"), std::string::npos);
      EXPECT_NE(log.text().find("No acceptable ramp specs"), std::string::npos);
    }
  }
}

TEST(RampConfig, FileLevelLimits) {
  TempDir dir;
  const std::string path = dir / "cfg.txt";
  std::vector<rampSpec> specs;
  {
    // 200 characters with the line end are accepted; 201 stop the reading at that line.
    std::string at200 = std::string(kPmi) + std::string(199 - std::strlen(kPmi), ' ') + "\n";
    ASSERT_EQ(at200.size(), 200u);
    Write(path, at200 + "#\n" + " " + at200);
    CapturePrintf log;
    EXPECT_EQ(ReadSpecs(path, &specs), ERR_CORRUPT_RAMP_CFG_FILE);
    EXPECT_NE(log.text().find("Line longer than 200 characters in line 3\n"), std::string::npos)
        << log.text();
    Write(path, at200);
    EXPECT_EQ(ReadSpecs(path, &specs), 0);
  }
  const std::string bad = " PMI p5 5 30 0 0 0.25 0 0 0\n";
  {
    std::string text;
    for (int k = 0; k < 20; ++k) text += bad;
    Write(path, text + kPmi + "\n");
    CapturePrintf log;
    EXPECT_EQ(ReadSpecs(path, &specs), 0);
    EXPECT_EQ(specs.size(), 1u);
    EXPECT_NE(log.text().find("Accepted 1 of 21 ramp specs in ramp config file"), std::string::npos);
    Write(path, text + bad + kPmi + "\n");
    log.clear();
    EXPECT_EQ(ReadSpecs(path, &specs), ERR_CORRUPT_RAMP_CFG_FILE);
    EXPECT_NE(log.text().find("Too many errors reading ramp config file"), std::string::npos);
  }
  {
    Write(path, "# only\n\n   \n");
    CapturePrintf log;
    EXPECT_EQ(ReadSpecs(path, &specs), ERR_CORRUPT_RAMP_CFG_FILE);
    EXPECT_NE(log.text().find(std::string("Format description and sample:\n") + kRampCfgDescription +
                              "\n" + kRampCfgSample + "\n"),
              std::string::npos);
  }
  CapturePrintf log;
  EXPECT_EQ(ReadSpecs(dir / "missing.txt", &specs), ERR_CANT_OPEN_FILE);
  rampSpec held{};
  rampSpec* given = &held;
  int32_t n;
  EXPECT_EQ(rr_read_ramp_cfg_file(path.c_str(), &given, &n), ERR_INVALID_PARAM);
}

TEST(RampConfig, WrittenFileGroupsAndReadsBack) {
  auto spec = [](int type, int filter, const char* name, float rate) {
    rampSpec s{};
    s.rampType = type;
    s.wavelenSelect = filter;
    std::snprintf(s.fileName, sizeof s.fileName, "%s", name);
    s.cameraRate = rate;
    s.fringesPerFrame = 0.25f;
    if (type != 1) {
      s.scanLen = 10.2f;
      s.rampSlope = 81;
      s.scanCal = 1;
      s.objMag = type == 17 ? 10 : 0;
    }
    return s;
  };
  const rampSpec specs[] = {spec(1, 0, "p5c30.p1", 30),   spec(1, 0, "p5c30.p1", 30.5f),
                            spec(1, 0, "p5c30.p1", 32),   spec(0, 0, "d10.a1", 25),
                            spec(17, 3, "d10m10.a1", 25), spec(17, 0, "d10m10.a1", 25),
                            spec(16, 0, "x", 25)};
  TempDir dir;
  ASSERT_EQ(rr_write_ramp_cfg_file((dir / "w.txt").c_str(), specs, 7), 0);
  std::vector<std::string> lines;
  std::istringstream in(Slurp(dir / "w.txt"));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 1u + 14u + 7u + 5u);
  EXPECT_EQ(lines[0], "# Tessaray Ramp Configuration File");
  EXPECT_EQ(lines[14], "# RT    FN                     SL    CR   CI GS  FPF    RS       OM   SC      H");
  // Empty lines before the first spec, at 32 Hz, at SWLI, at BTW (the two BTW lines differ only
  // in the filter, so they share a group) and at the unknown type.
  const std::vector<std::string> body(lines.begin() + 15, lines.end());
  const std::vector<std::string> words = {"", "PMI", "PMI", "", "PMI", "", "SWLI", "", "BTW3",
                                          "BTW", "", "XXX"};
  ASSERT_EQ(body.size(), words.size());
  for (size_t k = 0; k < body.size(); ++k) {
    std::istringstream w(body[k]);
    std::string first;
    w >> first;
    EXPECT_EQ(first, words[k]) << k;
  }
  EXPECT_EQ(body[1], " PMI  p5c30.p1                 0.00  30.00  0  0 0.250   0.0000   0.00 0.00000 0");
  // Read back: the known types return, the unknown one is refused.
  CapturePrintf log;
  std::vector<rampSpec> back;
  ASSERT_EQ(ReadSpecs(dir / "w.txt", &back), 0);
  ASSERT_EQ(back.size(), 6u);
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(back[k].rampType, specs[k].rampType);
    EXPECT_EQ(back[k].wavelenSelect, specs[k].wavelenSelect);
    EXPECT_STREQ(back[k].fileName, specs[k].fileName);
    EXPECT_NEAR(back[k].cameraRate, specs[k].cameraRate, 0.005);
    EXPECT_NEAR(back[k].scanLen, specs[k].scanLen, 0.005);
  }
}

// Every way a save of the configuration can fail is reported, and the file saved over stays as it
// was (its contents and mode read back with the system's calls): the disk's own failures at each
// call of the commit, a file-size limit below the text, a FIFO, a device, a read-only file; a
// link is written through. A new file gets the mode fopen gives one, a replaced file keeps its own.
TEST(RampConfig, EachFailedSaveIsReportedAndTheOldFileKept) {
  std::vector<rampSpec> specs(200);  // about 20 KiB of text
  for (size_t k = 0; k < specs.size(); ++k) {
    specs[k].rampType = 0;
    std::snprintf(specs[k].fileName, sizeof specs[k].fileName, "d%zu.a1", k);
    specs[k].cameraRate = 30;
  }
  const int n = int(specs.size());
  struct Case {
    const char* what;
    Special special;  // kDirectory: an ordinary 0644 file "old" instead
    bool small_limit;
    std::optional<DiskFault> fault;
    int error;  // the disk fault's errno
    unsigned mode;  // the old file's mode, when ordinary
    int result;
  } cases[] = {
      {"a late full disk", Special::kDirectory, false, DiskFault::kFsync, ENOSPC, 0644, ERR_CANT_WRITE_FILE},
      {"a file-size limit", Special::kDirectory, true, std::nullopt, 0, 0644, ERR_CANT_WRITE_FILE},
      {"EIO on fsync", Special::kDirectory, false, DiskFault::kFsync, EIO, 0644, ERR_CANT_WRITE_FILE},
      {"EIO on close", Special::kDirectory, false, DiskFault::kClose, EIO, 0644, ERR_CANT_WRITE_FILE},
      {"EIO on rename", Special::kDirectory, false, DiskFault::kRename, EIO, 0644, ERR_CANT_WRITE_FILE},
      {"a read-only target", Special::kDirectory, false, std::nullopt, 0, 0444, ERR_CANT_OPEN_FILE},
      {"a FIFO", Special::kFifo, false, std::nullopt, 0, 0, ERR_CANT_OPEN_FILE},
      {"a device", Special::kDevice, false, std::nullopt, 0, 0, ERR_CANT_OPEN_FILE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir / "rampcfg.txt";
    if (c.special == Special::kDirectory) {
      Write(path, "old");
      chmod(path.c_str(), c.mode);
    } else if (!make_special(c.special, path)) {
      continue;  // no right to make a device node here
    }
    std::optional<DiskFaultScope> fault;
    if (c.fault) fault.emplace(*c.fault, c.error);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    if (c.small_limit) {
      rlimit small = saved;
      small.rlim_cur = 1024;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    CapturePrintf log;
    const int result = rr_write_ramp_cfg_file(path.c_str(), specs.data(), n);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    fault.reset();
    EXPECT_EQ(result, c.result);
    EXPECT_NE(log.text().find("\"" + path + "\""), std::string::npos) << log.text();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"rampcfg.txt"}) << "nothing is left beside it";
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    if (c.special == Special::kDirectory) {
      EXPECT_EQ(Slurp(path), "old");
      EXPECT_EQ(st.st_mode & 07777, c.mode);
    } else {
      EXPECT_EQ(S_ISFIFO(st.st_mode), c.special == Special::kFifo);
      EXPECT_EQ(S_ISCHR(st.st_mode), c.special == Special::kDevice);
    }
  }

  // A link is written through: it stays a link, to a file that holds the whole text.
  TempDir dir;
  Write(dir / "real.txt", "old");
  ASSERT_EQ(symlink("real.txt", (dir / "rampcfg.txt").c_str()), 0);
  ASSERT_EQ(rr_write_ramp_cfg_file((dir / "rampcfg.txt").c_str(), specs.data(), n), 0);
  struct stat st;
  ASSERT_EQ(lstat((dir / "rampcfg.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(rr_write_ramp_cfg_file((dir / "plain.txt").c_str(), specs.data(), n), 0);
  EXPECT_EQ(Slurp(dir / "real.txt"), Slurp(dir / "plain.txt"));
  EXPECT_GT(Slurp(dir / "real.txt").size(), 17000u);

  const SaverModes m = saver_modes(dir.path(), [&](const std::string& p) {
    return rr_write_ramp_cfg_file(p.c_str(), specs.data(), n) == 0;
  });
  EXPECT_EQ(m.fresh, m.plain);
  EXPECT_EQ(m.replaced, 0604u);
}

// A save killed at any moment leaves the old file or the whole new one.
TEST(RampConfig, AKilledSaveLeavesTheOldFileOrTheNew) {
  std::vector<rampSpec> specs(2000);
  for (size_t k = 0; k < specs.size(); ++k) {
    std::snprintf(specs[k].fileName, sizeof specs[k].fileName, "d%zu.a1", k);
    specs[k].cameraRate = 30;
  }
  TempDir dir;
  const std::string path = dir / "rampcfg.txt";
  ASSERT_EQ(rr_write_ramp_cfg_file(path.c_str(), specs.data(), int(specs.size())), 0);
  const std::string whole = Slurp(path);
  Write(path, "old");
  for (int strike = 0; strike < 5; ++strike) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      char one = 1;
      (void)!write(ready[1], &one, 1);
      for (;;) (void)rr_write_ramp_cfg_file(path.c_str(), specs.data(), int(specs.size()));
    }
    close(ready[1]);
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    close(ready[0]);
    // Strike while a temporary file stands beside the target: a save is under way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (dir.entries().size() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string now = Slurp(path);
    EXPECT_TRUE(now == "old" || now == whole) << strike << ": a file of " << now.size() << " bytes";
    Write(path, "old");
  }
}

TEST(RampConfig, HeaderAgainstSpec) {
  struct Row {
    int header_type, spec_type;
    float header_rate;
    bool ok;
  };
  const Row rows[] = {{5, 1, 30, true},     {5, 5, 30, true},     {5, 0, 30, false},
                      {5, 1, 30.05f, true}, {5, 1, 30.2f, false}, {0, 0, 30, true}};
  for (const Row& r : rows) {
    rampInfo e{};
    e.hdr.rampType = r.header_type;
    e.hdr.cameraRate = r.header_rate;
    e.hdr.fringesPerFrame = 0.25f;
    rampSpec s{};
    s.rampType = r.spec_type;
    s.cameraRate = 30;
    s.fringesPerFrame = 0.25f;
    CapturePrintf log;
    EXPECT_EQ(rr_check_ramp_spec(&s, &e) == 0, r.ok) << r.header_type << " " << r.header_rate;
  }
}

// A SWLI base ramp: a level run-up, a straight rise through the window, held at the end.
struct Base {
  rampInfo e{};
  std::vector<uint16_t> pts;
  Base() {
    const int n = 3000, s = 400, end = 2600;
    for (int i = 0; i < n; ++i) pts.push_back(uint16_t(i < s ? 30000 : i < end ? 30000 + (i - s) * 2 : 34400));
    e.hdr.rampType = 0;
    e.hdr.nPoints = n;
    e.hdr.trigStartAddr = s;
    e.hdr.trigEndAddr = end;
    e.hdr.offset = 32200;
    e.hdr.scanLen = 20;
    e.hdr.rampSlope = 81;
    e.hdr.cameraRate = 30;
    e.hdr.sampleClkFreq = 2;
    e.hdr.fringesPerFrame = 0.25f;
    e.hdr.compFilter = 1;
    e.hdr.compGain = 2;
    e.hdr.adcMin = 1000;
    e.points = pts.data();
  }
};

rampSpec DerivedSpec(float len, float slope, float fpf, float rate = 30) {
  rampSpec s{};
  s.rampType = 0;
  s.scanLen = len;
  s.rampSlope = slope;
  s.fringesPerFrame = fpf;
  s.cameraRate = rate;
  s.scanCal = 1;
  return s;
}

// A configuration line's address for a call.
const rampSpec* Spec(const rampSpec& s) {
  static rampSpec held;
  held = s;
  return &held;
}

TEST(RampConfig, DerivedRamps) {
  Base b;
  CapturePrintf log;
  {
    rampInfo d{};
    ASSERT_EQ(rr_derive_ramp(&b.e, &d, Spec(DerivedSpec(20, 81, 0.25f))), 0);
    EXPECT_EQ(std::memcmp(d.points, b.pts.data(), b.pts.size() * 2), 0);
    EXPECT_EQ(d.hdr.sampleClkFreq, 2.0f);
    EXPECT_EQ(d.hdr.updateRate, 65536 - 2000);
    // Frames in the trigger window: 30 Hz over 2200 points at 2 kHz.
    EXPECT_EQ(d.hdr.nBuckets, 33);
    dm_free(d.points);
  }
  for (float fpf : {0.125f, 0.75f, 0.3f}) {
    rampInfo d{};
    const int err = rr_derive_ramp(&b.e, &d, Spec(DerivedSpec(20, 81, fpf)));
    EXPECT_EQ(err, fpf == 0.3f ? ERR_INVALID_PARAM : 0) << fpf;
    if (d.points) dm_free(d.points);
  }
  {
    rampInfo d{};
    EXPECT_EQ(rr_derive_ramp(&b.e, &d, Spec(DerivedSpec(21, 81, 0.25f))), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(d.points, nullptr);
  }
  // Half and 0.4 of the speed: the compensation gain stays (already at 2), the ADC values scale.
  for (float slope : {40.5f, 32.4f}) {
    rampInfo d{};
    ASSERT_EQ(rr_derive_ramp(&b.e, &d, Spec(DerivedSpec(20, slope, 0.125f))), 0);
    EXPECT_EQ(d.hdr.compGain, 2);
    EXPECT_EQ(d.hdr.adcMin, int(1000 * slope / 81));
    dm_free(d.points);
  }
  {
    // Half the scan: the middle half of the window stretched over the whole window, so the
    // derived window rises half as far at the same drive rate per point; run-up scaled about
    // the offset to end where the shorter scan starts.
    rampInfo d{};
    ASSERT_EQ(rr_derive_ramp(&b.e, &d, Spec(DerivedSpec(10, 81, 0.25f))), 0);
    EXPECT_EQ(d.hdr.scanLen, 10.0f);
    const int s = 400;
    // The short scan covers base 950 to 2050 and the run-down after 2600: 1500 points stretched
    // over the 2600 after the trigger start, so derived point s + k is base point 950 + k / f.
    const double i0 = 400 + 550, f = 2600.0 / 1500;
    EXPECT_NEAR(d.points[s], b.pts[size_t(i0)], 1);
    EXPECT_NEAR(d.points[s - 1], b.pts[size_t(i0)], 1);
    for (int k : {100, 1000, 1800}) EXPECT_NEAR(d.points[s + k], 30000 + 2 * (i0 + k / f - 400), 3) << k;
    for (int i = s + 1; i < 3000; ++i) ASSERT_GE(d.points[i], d.points[i - 1]) << i;
    // The stretch (3000 - 400) / (2050 - 950 + 400) speeds the clock up by that much.
    EXPECT_NEAR(d.hdr.sampleClkFreq, 2.0 * 2600 / 1500, 1e-4);
    dm_free(d.points);
  }
}

// The generated ramp fixtures, each file's header values as the generator wrote them.
struct Generated {
  std::map<std::string, std::map<std::string, double>> headers;
};

bool Generate(const std::string& dir, Generated* g, const std::string& extra = "") {
  const ScriptAnswer made =
      run_python_cached(TS_MAKE_RAMPS, {script_output(dir), "--serial 100001 --pifoc 12345 --rate 30 --list " + extra});
  if (!made.ok()) return false;
  std::istringstream in(made.out);
  std::string name, key;
  double value;
  while (in >> name >> key >> value) g->headers[name][key] = value;
  return !g->headers.empty();
}

// A VKTR profiler (system 7, with a PIFOC) on its simulated board, its ramps in dir.
struct RampRig {
  TempDir dir;
  Link link{1, 7};
  Generated gen;
  sysPifoc pifoc = [] {
    sysPifoc p{};
    p.serial = 12345;
    return p;
  }();
  explicit RampRig(const std::string& extra = "") {
    sysInfo* si = link.si();
    si->valid = 1;
    si->sysSerial = 100001;
    si->pifoc = &pifoc;
    si->pifocPolarity = 1;
    setenv("TB_RAMPS_DIR", dir.path().c_str(), 1);
    tb_reset_config_dirs();
    EXPECT_TRUE(Generate(dir.path(), &gen, extra));
  }
  ~RampRig() {
    rr_free_ramp_table(link.si());
    link.si()->pifoc = nullptr;
    link.si()->valid = 0;
    unsetenv("TB_RAMPS_DIR");
    unsetenv(kKeepRampsEnv);
    tb_reset_config_dirs();
  }
  sysInfo* si() { return link.si(); }
};

void ExpectHeaderAsWritten(const rampInfo& e, const std::map<std::string, double>& h) {
  SCOPED_TRACE(e.fileName);
  auto at = [&](const char* key) { return h.count(key) ? h.at(key) : 0.0; };  // unwritten: 0
  EXPECT_EQ(e.hdr.magicNumber, kRampMagic);
  EXPECT_EQ(e.hdr.rampType, at("rampType"));
  EXPECT_EQ(e.hdr.nPoints, at("nPoints"));
  EXPECT_EQ(e.hdr.trigStartAddr, at("trigStartAddr"));
  EXPECT_EQ(e.hdr.trigEndAddr, at("trigEndAddr"));
  EXPECT_EQ(e.hdr.updateRate, at("updateRate"));
  EXPECT_EQ(e.hdr.rampGainDflt, at("rampGainDflt"));
  EXPECT_EQ(e.hdr.nBuckets, at("nBuckets"));
  EXPECT_EQ(e.hdr.offset, at("offset"));
  EXPECT_EQ(e.hdr.polar, at("polar"));
  EXPECT_FLOAT_EQ(e.hdr.sampleClkFreq, float(at("sampleClkFreq")));
  EXPECT_FLOAT_EQ(e.hdr.cameraRate, float(at("cameraRate")));
  EXPECT_FLOAT_EQ(e.hdr.rampSlope, float(at("rampSlope")));
  EXPECT_FLOAT_EQ(e.hdr.scanLen, float(at("scanLen")));
  EXPECT_FLOAT_EQ(e.hdr.scanCal, float(at("scanCal")));
  EXPECT_FLOAT_EQ(e.hdr.objMag, float(at("objMag")));
  EXPECT_EQ(e.hdr.wavelenSelect, at("wavelenSelect"));
  EXPECT_EQ(rr_crossing_sense(e.hdr), at("crossingSense"));
}

TEST(RampTable, ConfigurationMode) {
  RampRig rig;
  CapturePrintf log;
  ASSERT_EQ(rr_get_ramp_info(rig.si()), 0) << log.text();
  sysInfo* si = rig.si();
  ASSERT_EQ(si->rampCount, 7);
  EXPECT_EQ(si->rampCfgUsed, 1);
  EXPECT_EQ(si->pmiRampCount, 4);
  const char* names[] = {"p5c30.p100001", "p7c30.p100001",     "p11c30.p100001",
                         "p13c30.p100001", "d20s81c30.b12345", "+d20s81c30.b12345",
                         "d30s243c30m10.u12345"};
  for (int k = 0; k < 7; ++k) {
    const rampInfo& e = si->rampTable[k];
    EXPECT_STREQ(e.fileName, names[k]);
    EXPECT_EQ(e.hdr.rampID, k + 1);
    EXPECT_EQ(e.slot, kRampNoSlot);
    if (k != 5) ExpectHeaderAsWritten(e, rig.gen.headers.at(names[k]));
  }
  EXPECT_EQ(si->rampTable[0].gain, 2048);
  EXPECT_DOUBLE_EQ(si->rampTable[3].scanLength, 0.13);
  EXPECT_EQ(si->rampTable[5].hide, 1);
  EXPECT_FLOAT_EQ(si->rampTable[5].hdr.scanLen, 10);
  // The scans cross their offset in the middle: half the scan length from the first frame, in
  // direction 2 on this profiler (system 7, polarity 1, rising), so counted negative.
  EXPECT_EQ(si->rampTable[4].direction, 2);
  EXPECT_NEAR(si->rampTable[4].crossingDist, -10, 0.1);
  EXPECT_NEAR(si->rampTable[6].crossingDist, -15, 0.3);
  EXPECT_NEAR(si->rampTable[5].crossingDist, -5, 0.2);
  EXPECT_DOUBLE_EQ(si->rampTable[4].scanLength, 20 - 64 * 81 / 1000.0);
  // durationMs: points over the clock.
  EXPECT_EQ(si->rampTable[0].durationMs, int(std::lround(2666 / 10.0)));
  EXPECT_NE(log.text().find("Ramp data sets:\n    7 Total\n    6 Loaded\n    1 Derived\n"
                            "    2 SWLI\n    1 BTW\n    4 PMI\n"),
            std::string::npos) << log.text();
  // Every slot of the board was cleared.
  EXPECT_EQ(rig.link.board().received.size(), 12u);

  // Lookups.
  EXPECT_EQ(rr_get_ramp_index(si, 1, 7, 0, -1, 30, 0), 1);
  EXPECT_EQ(rr_get_ramp_index(si, 1, 7, 0, -1, 30.05, 0), 1);
  EXPECT_EQ(rr_get_ramp_index(si, 1, 7, 0, -1, 30.2, 0), -1);
  EXPECT_EQ(rr_get_ramp_index(si, 0, 0, 10.9, -1, 30, -1), 5);
  EXPECT_EQ(rr_get_ramp_index(si, 0, 0, 11.1, -1, 30, -1), -1);
  EXPECT_EQ(rr_get_ramp_index(si, 17, 0, 0, -1, 0, -1), 6);
  char why[128];
  EXPECT_FALSE(rr_ramp_matches(si, 0, 1, 7, 0, -1, 30, 0, why));
  EXPECT_STREQ(why, "ramp nBuckets = 5  expected nBuckets = 7");
  EXPECT_FALSE(rr_ramp_matches(si, 4, 1, 0, 0, -1, 30, 0, why));
  EXPECT_STREQ(why, "ramp rampType = 0 (SWLI)  expected 1 (PMI)");

  // Written back and read again, the same table.
  const std::string cfg = rig.dir / "rampcfg.txt";
  ASSERT_EQ(rr_write_ramp_config(si, cfg.c_str()), 0);
  log.clear();
  ASSERT_EQ(rr_get_ramp_info(si), 0) << log.text();
  EXPECT_EQ(si->rampCount, 7);
  EXPECT_STREQ(si->rampTable[5].fileName, "+d20s81c30.b12345");
}

TEST(RampTable, StarNamesRejectedLinesAndTooMany) {
  RampRig rig;
  std::string cfg = "PMI p5c30.p* 0 30 0 0 0.25 0 0 0\n"
                    "SWLI + 10 30 0 0 0.25 81 0 1.0\n"       // derives from nothing: a PMI base
                    "PMI p7c30.p100001 0 60 0 0 0.25 0 0 0\n"  // rate disagrees with the file
                    "PMI missing.p100001 0 30 0 0 0.25 0 0 0\n"
                    "SWLI extprofile3.an 10 30 0 0 0.25 81 0 1.0\n";
  for (int k = 0; k < 300; ++k) cfg += "PMI p5c30.p* 0 30 0 0 0.25 0 0 0\n";
  Write(rig.dir / "rampcfg.txt", cfg);
  CapturePrintf log;
  ASSERT_EQ(rr_get_ramp_info(rig.si()), 0) << log.text();
  const std::string& t = log.text();
  EXPECT_EQ(rig.si()->rampCount, kRampTableMax);
  EXPECT_STREQ(rig.si()->rampTable[0].fileName, "p5c30.p*");
  EXPECT_NE(t.find("Loaded ramp file \"p5c30.p100001\""), std::string::npos);
  EXPECT_NE(t.find("Ramp config error: cannot derive config ramp 2 from ramp data file \"p5c30.p*\"\n"),
            std::string::npos) << t;
  EXPECT_NE(t.find("Error: mismatched cameraRate\nRamp config error: values not consistent with ramp "
                   "data file \"p7c30.p100001\"\n"), std::string::npos);
  EXPECT_NE(t.find("Ramp config error reading ramp data file \"missing.p100001\": "
                   "ERR_CANT_OPEN_FILE\n"), std::string::npos);
  EXPECT_NE(t.find("Ramp config error: ramp 5 \"extprofile3.an\" is invalid for this instrument\n"),
            std::string::npos);
  // Accepted lines: 1, then 253 of the 300 (lines 6 to 258); 259 to 305 are ignored.
  EXPECT_NE(t.find("Ramp config warning: too many ramp config entries, ignoring entries 259 to 305\n"),
            std::string::npos) << t.substr(t.size() - 400);
  // A derived line first in the file.
  Write(rig.dir / "rampcfg.txt", "SWLI + 10 30 0 0 0.25 81 0 1.0\n" + std::string(kPmi).substr(1) + "\n");
  // Made for another PZT: the header's serial (bytes 8-11, big-endian) is 100002.
  std::string other = Slurp(rig.dir / "p5c30.p100001");
  other[11] = char(uint8_t(other[11]) + 1);
  Write(rig.dir / "p5c30.p1", other);
  log.clear();
  EXPECT_EQ(rr_get_ramp_info(rig.si()), 0) << log.text();
  EXPECT_NE(log.text().find("Ramp config error: no loaded ramp data from which to derive config ramp 1\n"),
            std::string::npos);
  EXPECT_NE(log.text().find("Warning: ramp data file \"p5c30.p1\" was generated for a different PZT\n"
                            "Changing ramp S/N from 100002 to 100001\n"), std::string::npos)
      << log.text();
}

TEST(RampTable, DirectoryMode) {
  RampRig rig("--no-config");
  // Files the listing must pass over: another serial, a hidden file, no number after the letter.
  for (const char* other : {"p5c30.p100002", ".p5c30.p100001", "p5c30.px", "notes"})
    Write(rig.dir / other, Slurp(rig.dir / "p5c30.p100001"));
  // A header whose trigger window runs past its points is refused.
  std::string broken = Slurp(rig.dir / "p7c30.p100001");
  broken[60] = 0x7F;  // trigEndAddr, big-endian
  Write(rig.dir / "q7c30.p100001", broken);
  CapturePrintf log;
  ASSERT_EQ(rr_get_ramp_info(rig.si()), 0) << log.text();
  sysInfo* si = rig.si();
  EXPECT_EQ(si->rampCfgUsed, 0);
  ASSERT_EQ(si->rampCount, 6);
  // Ordered by usable scan length: PMI buckets / 100, then SWLI 20 - 64 x 81 nm, then BTW 30.
  const char* names[] = {"p5c30.p100001",  "p7c30.p100001",    "p11c30.p100001",
                         "p13c30.p100001", "d20s81c30.b12345", "d30s243c30m10.u12345"};
  for (int k = 0; k < 6; ++k) EXPECT_STREQ(si->rampTable[k].fileName, names[k]);
  EXPECT_NE(log.text().find("Error: ramp data file \"q7c30.p100001\" has an invalid header\n"),
            std::string::npos);
  // The refusals before the build leave the table standing and name their error.
  const rampInfo* const built = si->rampTable;
  sysPifoc* const pifoc = si->pifoc;
  struct Refusal {
    const char* why;
    int8_t valid;
    bool pifoc;
    int error;
  } const refusals[] = {{"an invalid record", 0, true, ERR_SYS_INFO_NOT_AVAIL},
                        {"a profiler without a PIFOC", 1, false, ERR_WRONG_SYSTEM_TYPE}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.why);
    si->valid = r.valid;
    si->pifoc = r.pifoc ? pifoc : nullptr;
    log.clear();
    EXPECT_EQ(rr_get_ramp_info(si), r.error);
    EXPECT_EQ(log.text(), std::string("rr_get_ramp_info: ") + tb_err_name(r.error) + "\n");
    EXPECT_EQ(si->rampTable, built);
    EXPECT_EQ(si->rampCount, 6);
  }
  si->valid = 1;
  si->pifoc = nullptr;
}

TEST(RampTable, SmallConversions) {
  struct R {
    double in;
    int out;
  };
  for (R r : {R{95, 100}, R{99.6, 100}, R{145, 150}, R{145.6, 146}, R{10.4, 10}})
    EXPECT_EQ(rr_round_scan_length(r.in), r.out) << r.in;
  rr_ramp_hdr_t h{};
  h.rampType = 1;
  h.nBuckets = 7;
  h.cameraRate = 60;
  h.grabSkip = 1;
  h.rampMux = 1;
  h.pztID = 777;
  EXPECT_STREQ(rr_get_std_ramp_filename(&h), "p7c30.q777");
  h.rampMux = 0;
  EXPECT_STREQ(rr_get_std_ramp_filename(&h), "p7c30.p777");
  h = {};
  h.rampType = 0;
  h.scanLen = 10;
  h.rampSlope = 81;
  h.cameraRate = 25;
  h.polar = 'b';
  h.pztID = 12345;
  EXPECT_STREQ(rr_get_std_ramp_filename(&h), "d10s81c25.b12345");
  int code = 0;
  EXPECT_EQ(rr_fringes_per_frame_code(1.2505, &code), 0);
  EXPECT_EQ(code, 5);
  CapturePrintf log;
  EXPECT_EQ(rr_fringes_per_frame_code(0.5, &code), ERR_INTERNAL_TB);
  double f = 0;
  EXPECT_EQ(rr_scan_type_fringes_per_frame(33, &f), 0);
  EXPECT_EQ(f, 2.25);
  // Fringes per frame of a header: PMI defaults by buckets, 9 buckets has none.
  for (int buckets : {7, 11, 9}) {
    rr_ramp_hdr_t p{};
    p.rampType = 1;
    p.nBuckets = buckets;
    p.nPoints = 10;
    p.trigEndAddr = 10;
    p.sampleClkFreq = 10;
    p.cameraRate = 30;
    p.pztID = 5;
    const int err = rr_check_ramp_file(&p, "x", 1, -1, 5);
    EXPECT_EQ(err, buckets == 9 ? ERR_INVALID_PARAM : 0);
    if (!err) {
      EXPECT_EQ(p.fringesPerFrame, buckets == 7 ? 0.25f : 0.125f);
    }
  }
}

// Ramp slots on the simulated VKTR board: downloads, least-recently-used eviction, waits.
TEST(RampSlots, ThirteenthRampEvictsTheLeastRecentlyUsed) {
  RampRig rig;
  std::string cfg;
  for (int k = 0; k < 13; ++k) cfg += "PMI p5c30.p* 0 30 0 0 0.25 0 0 0\n";
  Write(rig.dir / "rampcfg.txt", cfg);
  CapturePrintf log;
  ASSERT_EQ(rr_get_ramp_info(rig.si()), 0);
  sysInfo* si = rig.si();
  static int64_t now;
  inst_time_sec = [] { return now; };
  struct Step {
    int index;
    int64_t at;
    int slot;  // where the ramp ends up
  };
  // Twelve ramps fill the slots; all started within one second, so every stamp is "now".
  std::vector<Step> steps;
  for (int k = 0; k < 12; ++k) steps.push_back({k, 1000, k});
  steps.push_back({12, 1000, 0});  // ties: the first in table order goes
  steps.push_back({0, 1001, 1});   // ramp 1 is the oldest now
  for (const Step& s : steps) {
    SCOPED_TRACE(s.index);
    now = s.at;
    ASSERT_EQ(rr_load_ramp(si, s.index), 0) << log.text();
    ASSERT_EQ(rr_select_instr_ramp(si, s.index), 0);
    EXPECT_EQ(si->rampTable[s.index].slot, s.slot);
    EXPECT_EQ(si->rampSlots[s.slot], s.index + 1);
    // The board holds the ramp's points in that slot.
    const SimBoardState::Slot& held = rig.link.board().state.slots[size_t(s.slot)];
    EXPECT_TRUE(held.complete);
    EXPECT_EQ(held.ramp_id, s.index + 1);
    EXPECT_EQ(held.points.size(), size_t(si->rampTable[s.index].hdr.nPoints));
    EXPECT_EQ(std::memcmp(held.points.data(), si->rampTable[s.index].points, held.points.size() * 2), 0);
  }
  EXPECT_EQ(si->rampTable[1].slot, kRampNoSlot);
  // Loading a resident ramp sends nothing.
  const size_t before = rig.link.board().received.size();
  EXPECT_EQ(rr_load_ramp(si, 0), 0);
  EXPECT_EQ(rig.link.board().received.size(), before);
}

TEST(RampSlots, DownloadBlocksAndRepeats) {
  RampRig rig;
  CapturePrintf log;
  ASSERT_EQ(rr_get_ramp_info(rig.si()), 0);
  sysInfo* si = rig.si();
  SimBoard& board = rig.link.board();
  // The 5-bucket ramp's 2666 points go in blocks of 512 and a last one of 106.
  board.received.clear();
  ASSERT_EQ(rr_load_ramp(si, 0), 0);
  std::vector<size_t> blocks;
  for (const auto& f : board.received)
    if (f.size() > 6 && f[0] == 4) blocks.push_back((f.size() - 6) / 2);
  EXPECT_EQ(blocks, (std::vector<size_t>{512, 512, 512, 512, 512, 106}));
  // A block the link gives up on (three refusals) is sent once more and the download completes;
  // a block that fails twice fails it and the board's slot is cleared.
  struct Row {
    int naks;
    int result;
  };
  for (Row r : {Row{3, 0}, Row{6, ERR_UZ_RECV_FAILED}}) {
    SCOPED_TRACE(r.naks);
    const rampInfo& e = si->rampTable[1];
    // The header goes through; the refusals meet the second block.
    board.faults.nak_after = 2;
    board.faults.nak = r.naks;
    log.clear();
    EXPECT_EQ(uz_download_ramp(si, 3, &e.hdr, e.points), r.result) << log.text();
    const SimBoardState::Slot& held = board.state.slots[3];
    EXPECT_EQ(held.complete, r.result == 0);
    if (r.result == 0) {
      EXPECT_EQ(std::memcmp(held.points.data(), e.points, size_t(e.hdr.nPoints) * 2), 0);
      EXPECT_EQ(held.points.size(), size_t(e.hdr.nPoints));
    } else {
      EXPECT_FALSE(held.loaded);
    }
  }
  // A block the board answers with a nonzero status is its verdict on the data: not sent again.
  board.faults.nak = board.faults.nak_after = 0;
  board.state.ramp_data_status = 1;
  board.received.clear();
  const rampInfo& e = si->rampTable[1];
  EXPECT_EQ(uz_download_ramp(si, 3, &e.hdr, e.points), ERR_RAMP_LOAD);
  size_t blocks_sent = 0;
  for (const auto& f : board.received) blocks_sent += f.size() > 6 && f[0] == 4;
  EXPECT_EQ(blocks_sent, 1u);
  EXPECT_FALSE(board.state.slots[3].loaded);
}

TEST(RampSlots, EachBoardTypesSlotCount) {
  const struct {
    uint8_t board;
    int pifocType;  // -1: no PIFOC record
    int slots;
  } rows[] = {{1, -1, 12}, {7, -1, 12}, {3, -1, 4}, {5, -1, 4}, {6, -1, 4},
              {8, 1, 15},  {8, 2, 100}, {8, 0, 4},  {8, -1, 4}, {2, -1, 0}, {4, -1, 0}};
  for (const auto& r : rows) {
    sysInfo si{};
    sysPifoc pifoc{};
    si.board_type = r.board;
    if (r.pifocType >= 0) {
      pifoc.type = r.pifocType;
      si.pifoc = &pifoc;
    }
    CapturePrintf log;
    EXPECT_EQ(rr_get_max_num_instr_ramps(&si), r.slots) << int(r.board) << " " << r.pifocType;
    EXPECT_EQ(log.text(), r.slots ? "" : "rr_get_max_num_instr_ramps: unknown instrBdType " + std::to_string(r.board) + "\n");
  }
}

TEST(RampSlots, WaitGivesUpAfterTwentyPollsPerSecond) {
  RampRig rig;
  sysInfo* si = rig.si();
  SimBoard& board = rig.link.board();
  board.state.idle_after_reads = 1000;
  board.received.clear();
  const double t0 = rig.link.clock().now();
  EXPECT_EQ(rr_wait_ramp_done(si, 3), ERR_RAMP_WAIT_TIMEOUT);
  int polls = 0;
  for (const auto& f : board.received) polls += f[1] == uz_code(1, UZ_RAMP_IDLE);
  EXPECT_EQ(polls, 60);
  EXPECT_NEAR(rig.link.clock().now() - t0, 3.0, 0.5);
  EXPECT_EQ(board.state.io[4240 - 4096], 0xFF);
  board.state.idle_after_reads = 2;
  EXPECT_EQ(rr_wait_ramp_done(si, 3), 0);
}

// A ramp started from a table that was freed since is no ramp to sleep through: the wait polls
// from its first 50 ms, 20 times in its second, as with no ramp started.
TEST(RampSlots, AFreedTablesStartedRampIsNotWaitedFor) {
  RampRig rig;
  CapturePrintf log;
  ASSERT_EQ(rr_get_ramp_info(rig.si()), 0);
  sysInfo* si = rig.si();
  ASSERT_EQ(rr_load_ramp(si, 0), 0);
  ASSERT_EQ(rr_select_instr_ramp(si, 0), 0);
  ASSERT_GT(si->rampTable[0].durationMs, 100);
  rr_free_ramp_table(si);
  SimBoard& board = rig.link.board();
  board.state.idle_after_reads = 1000;
  board.received.clear();
  EXPECT_EQ(rr_wait_ramp_done(si, 1), ERR_RAMP_WAIT_TIMEOUT);
  int polls = 0;
  for (const auto& f : board.received) polls += f[1] == uz_code(1, UZ_RAMP_IDLE);
  EXPECT_EQ(polls, 20);
}

TEST(RampSlots, KeepLoadedReconciliation) {
  RampRig rig;
  SimBoardState& s = rig.link.board().state;
  s.slots[0].complete = true;
  s.slots[0].ramp_id = 3;
  s.slots[1].complete = true;
  s.slots[1].ramp_id = 9;
  setenv(kKeepRampsEnv, "1", 1);
  CapturePrintf log;
  ASSERT_EQ(rr_get_ramp_info(rig.si()), 0) << log.text();
  sysInfo* si = rig.si();
  EXPECT_NE(log.text().find("Found env var KEEP_RAMPS_LOADED_IN_INSTR\n"), std::string::npos);
  EXPECT_NE(log.text().find("Ramp ID 3 already loaded in instr\n"), std::string::npos);
  EXPECT_EQ(si->rampTable[2].slot, 0);
  EXPECT_EQ(si->rampSlots[0], 3);
  EXPECT_EQ(si->rampSlots[1], 0xFF);
  EXPECT_FALSE(s.slots[1].complete);  // deleted on the board
  EXPECT_TRUE(s.slots[0].complete);
}

// A board that does not answer while its slots are reconciled: the load reports its failure,
// under its own name, and the new table stays in place.
TEST(RampSlots, AFailedReconciliationIsTheLoadsFailure) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    RampRig rig;
    if (keep) setenv(kKeepRampsEnv, "1", 1);
    rig.link.board().faults.silent = true;
    CapturePrintf log;
    EXPECT_EQ(rr_get_ramp_info(rig.si()), ERR_UZ_RECV_TIMEOUT);
    const std::string text = log.text();
    const std::string failed = std::string("rr_get_ramp_info: ") + tb_err_name(ERR_UZ_RECV_TIMEOUT) + "\n";
    EXPECT_NE(text.find(keep ? "uz_ramp_request failed: " : "rr_ramp_delete failed: "), std::string::npos) << text;
    EXPECT_EQ(text.size() >= failed.size() ? text.substr(text.size() - failed.size()) : text, failed);
    EXPECT_GT(rig.si()->rampCount, 0);
    EXPECT_NE(rig.si()->rampTable, nullptr);
  }
}

}  // namespace

namespace {

// The board plays the started ramp into the world: from the trigger on, the reference steps 90
// degrees x (1 + epsilon) per frame at the ramp's default gain, with kappa derived from the ramp
// itself (its drive counts per frame at that gain give a quarter wave of path).
TEST(RampSlots, PlayedRampStepsTheReference) {
  RampRig rig;
  CapturePrintf log;
  ASSERT_EQ(rr_get_ramp_info(rig.si()), 0);
  sysInfo* si = rig.si();
  SimWorld world;
  world.phase0 = 0;
  rig.link.board().world = &world;
  const rampInfo& e = si->rampTable[0];
  const double clk = e.hdr.sampleClkFreq * 1000.0, per_frame = clk / e.hdr.cameraRate;
  const int s = e.hdr.trigStartAddr;
  const double counts = (double(e.points[s + int(4 * per_frame)]) - e.points[s]) / 4;
  const double gain = e.gain / 4095.0;
  world.kappa = world.wavelength / 8 / (counts * gain);
  const double kPi = 3.14159265358979323846;
  for (double eps : {0.0, 0.04, -0.05}) {
    SCOPED_TRACE(eps);
    world.epsilon = eps;
    ASSERT_EQ(rr_load_ramp(si, 0), 0);
    ASSERT_EQ(uz_write_pzt(si, e.gain, e.gain, e.gain), 0);
    ASSERT_EQ(rr_select_instr_ramp(si, 0), 0);
    const double t0 = rig.link.clock().now();
    const double first = t0 + s / clk + 0.5 / e.hdr.cameraRate;  // mid-frame, clear of a step
    for (int k = 0; k < e.hdr.nBuckets; ++k) {
      const double step = world.reference_phase_at(first + (k + 1) / double(e.hdr.cameraRate)) -
                          world.reference_phase_at(first + k / double(e.hdr.cameraRate));
      // A frame spans a whole number of points, one more or fewer than the exact count.
      EXPECT_NEAR(step, kPi / 2 * (1 + eps), kPi / 2 * 1.1 / per_frame) << k;
    }
    // The ramp runs its points out, then the wait finds it idle.
    EXPECT_EQ(rr_wait_ramp_done(si, 1), 0);
    EXPECT_GE(rig.link.clock().now() - t0, e.durationMs / 1000.0);
    EXPECT_LT(rig.link.clock().now() - t0, e.durationMs / 1000.0 + 0.2);
  }
}

}  // namespace

namespace {

// The current ramp's gain on the board, checked whole before it is narrowed to 16 bits.
TEST(RampGain, SegmentsOnTheBoard) {
  RampRig rig;
  CapturePrintf log;
  ASSERT_EQ(rr_get_ramp_info(rig.si()), 0);
  sysInfo* si = rig.si();
  SimBoardState& board = rig.link.board().state;
  si->rampIndex = 0;
  rampInfo& e = si->rampTable[0];
  e.hdr.rampTriple[0] = 1.0f;
  e.hdr.rampTriple[1] = 0.5f;
  e.hdr.rampTriple[2] = 0.25f;
  ASSERT_EQ(rr_setRampGain(si, 2000), 0);
  EXPECT_EQ(board.pzt[0], 2000);
  EXPECT_EQ(board.pzt[1], 1000);
  EXPECT_EQ(board.pzt[2], 500);
  EXPECT_EQ(e.gain, 2000);
  // Out of range, also where 16 bits would wrap into range (65536 + 2000): nothing is written.
  for (int32_t gain : {5000, 67536, -1}) {
    SCOPED_TRACE(gain);
    const size_t before = rig.link.board().received.size();
    log.clear();
    EXPECT_EQ(rr_setRampGain(si, gain), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(rig.link.board().received.size(), before);
    EXPECT_EQ(e.gain, 2000);
  }
  EXPECT_NE(log.text().find("rr_setRampGain: g[0]=-1 is out of range [0,4095]  gain=-1  t[0]=1.000\n"),
            std::string::npos) << log.text();
  si->rampMux = 1;
  si->largeAperturePzt = 0;  // no large-aperture PZT
  EXPECT_EQ(rr_setRampGain(si, 100), ERR_INVALID_PARAM);
  si->rampMux = 0;
  si->rampIndex = -1;
  EXPECT_EQ(rr_setRampGain(si, 100), ERR_NO_RAMP_INFO);
}

// The ramp mux picks which phase shifter gets the segments; the other, where fitted, is zeroed.
// The large-aperture shifter is the RQI board's.
TEST(RampGain, TheMuxPicksThePhaseShifter) {
  Link link(kBoardRqi, 4);
  sysInfo* si = link.si();
  SimBoardState& board = link.board().state;
  rampInfo entry{};
  entry.hdr.rampType = 1;
  entry.hdr.rampTriple[0] = 1.0f;
  entry.hdr.rampTriple[1] = 0.5f;
  entry.hdr.rampTriple[2] = 0.25f;
  entry.slot = kRampNoSlot;
  si->rampTable = &entry;
  si->rampCount = 1;
  si->rampIndex = 0;
  const struct Case {
    int mux, large;
    uint16_t pzt[3], pzt3[3];
  } cases[] = {
      {0, 0, {800, 400, 200}, {7, 7, 7}},  // no large-aperture shifter: it is not written
      {0, 1, {800, 400, 200}, {0, 0, 0}},
      {1, 1, {0, 0, 0}, {800, 400, 200}},
  };
  CapturePrintf log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mux * 10 + c.large);
    for (int k = 0; k < 3; ++k) board.pzt[k] = board.pzt3_ramp[k] = 7;
    si->rampMux = c.mux;
    si->largeAperturePzt = c.large;
    EXPECT_EQ(rr_setRampGain(si, 800), 0) << log.text();
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(board.pzt[k], c.pzt[k]) << k;
      EXPECT_EQ(board.pzt3_ramp[k], c.pzt3[k]) << k;
    }
    EXPECT_EQ(entry.gain, 800);
    entry.gain = 0;
  }
  si->rampTable = nullptr;
  si->rampCount = 0;
  si->rampIndex = -1;
  si->rampMux = 0;
  si->largeAperturePzt = 0;
}

// Which boards take a gain at all, and which systems' gains go to the wave monitor instead of the
// board or the CAN nodes; a segment gain of exactly 4095 fits the board, rounded to the nearest.
TEST(RampGain, BoardTypesWaveMonitorSystemsAndTheBoardsLargestSegment) {
  RampRig rig;
  CapturePrintf log;
  ASSERT_EQ(rr_get_ramp_info(rig.si()), 0);
  sysInfo* si = rig.si();
  si->rampIndex = 0;
  rampInfo& e = si->rampTable[0];
  e.hdr.rampTriple[0] = 1.0f;
  e.hdr.rampTriple[1] = 0.5f;
  e.hdr.rampTriple[2] = 0.25f;
  const int board = si->board_type, system = si->system_type;
  constexpr int kMonitor = 777;  // what the stand-in for the monitor's tuning answers
  int (*saved)(sysInfo*, int32_t) = rr_wm_tuning;
  rr_wm_tuning = [](sysInfo*, int32_t) { return kMonitor; };
  const struct Case {
    int board, system;
    bool invalid, monitor;
  } cases[] = {{0, 19, true, false},  {2, 19, true, false},   {4, 19, true, false},   {9, 19, true, false},
               {1, 19, false, true},  {1, 27, false, true},   {3, 19, false, true},   {6, 27, false, true},
               {7, 19, false, true},  {8, 30, false, true},   {8, 32, false, true},   {8, 33, false, true},
               {1, 18, false, false}, {1, 20, false, false},  {1, 26, false, false},  {1, 28, false, false},
               {1, 30, false, false}, {8, 19, false, false},  {8, 29, false, false},  {8, 31, false, false},
               {8, 34, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("board " + std::to_string(c.board) + ", system " + std::to_string(c.system));
    si->board_type = c.board;
    si->system_type = c.system;
    log.clear();
    const int err = rr_setRampGain(si, 100);
    if (c.invalid) {
      EXPECT_EQ(err, ERR_WRONG_INSTR_BOARD);
      EXPECT_EQ(log.text(), "rr_setRampGain: invalid instrBdType " + std::to_string(c.board) + "\n");
    } else {
      EXPECT_EQ(err == kMonitor, c.monitor) << err;
    }
  }
  rr_wm_tuning = saved;
  si->board_type = board;
  si->system_type = system;

  ASSERT_EQ(rr_setRampGain(si, 4095), 0);
  SimBoardState& state = rig.link.board().state;
  EXPECT_EQ(state.pzt[0], 4095);
  EXPECT_EQ(state.pzt[1], 2048);  // 2047.5 rounds up
  EXPECT_EQ(state.pzt[2], 1024);  // 1023.75
  log.clear();
  EXPECT_EQ(rr_setRampGain(si, 4096), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(log.text(), "rr_setRampGain: g[0]=4096 is out of range [0,4095]  gain=4096  t[0]=1.000\n");
  EXPECT_EQ(e.gain, 4095);
}

TEST(RampGain, SlopeAdjustment) {
  struct Row {
    int version;
    bool resident_after;  // new firmware changes the rate in place; old loses the slot
  };
  for (Row r : {Row{14, true}, Row{12, true}, Row{11, false}}) {
    SCOPED_TRACE(r.version);
    RampRig rig;
    CapturePrintf log;
    ASSERT_EQ(rr_get_ramp_info(rig.si()), 0);
    sysInfo* si = rig.si();
    si->boardVersion = uint8_t(r.version);
    si->rampIndex = 4;
    rampInfo& e = si->rampTable[4];  // the 20 um scan
    e.hdr.sampleClkFreq = 5;
    ASSERT_EQ(rr_load_ramp(si, 4), 0);
    const int slot = e.slot;
    ASSERT_EQ(rr_adjust_ramp_slope(si, 4, 1.02), 0);
    EXPECT_FLOAT_EQ(e.hdr.sampleClkFreq, 5.1f);
    EXPECT_EQ(e.hdr.updateRate, 64752);
    EXPECT_FLOAT_EQ(e.hdr.rampSlope, 81 * 1.02f);
    // Frames in the window at the new clock: 30 Hz over the window's points at 4000 / 784 kHz.
    EXPECT_EQ(e.hdr.nBuckets, int(30.0 * (e.hdr.trigEndAddr - e.hdr.trigStartAddr) / (4000e3 / 784)));
    const SimBoardState::Slot& held = rig.link.board().state.slots[size_t(slot)];
    EXPECT_EQ(e.slot != kRampNoSlot, r.resident_after);
    EXPECT_EQ(held.complete, r.resident_after);
    if (r.resident_after) {
      EXPECT_EQ(held.update_rate, 64752);
    }
    EXPECT_EQ(rr_adjust_ramp_slope(si, 0, 1.02), ERR_INVALID_PARAM);  // a PMI ramp
    EXPECT_EQ(rr_adjust_ramp_slope(si, si->rampCount, 1.02), ERR_INVALID_RAMP_INDEX);
    EXPECT_EQ(rr_adjust_ramp_slope(si, -1, 1.02), ERR_INVALID_RAMP_INDEX);
  }
}

TEST(RampGain, InterlaceAndTilt) {
  rr_ramp_hdr_t h{};
  h.fringesPerFrame = 0.25f;
  int32_t values[4][2] = {{3900, 100}, {3900, 100}, {kNoData, 4000}, {10, 20}};
  datamat m{};
  m.window = {0, 5, 2, 4};  // camera rows 5 to 8: the first and third rows are odd
  m.matrix = &values[0][0];
  m.size = 8;
  ASSERT_EQ(rr_remove_interlace(&m, &h, 0), 0);
  EXPECT_EQ(values[0][0], 316);
  EXPECT_EQ(values[0][1], 612);
  EXPECT_EQ(values[1][0], 3900);
  EXPECT_EQ(values[2][0], kNoData);
  EXPECT_EQ(values[2][1], 4000 + 512 - 4096);
  EXPECT_EQ(values[3][0], 10);
  // A resolution type other than 1 and 2 counts 4096 a fringe, as type 0 does.
  for (const int resolution : {3, 7, -1}) {
    int32_t other[2] = {3900, 100};
    datamat row{};
    row.window = {0, 1, 2, 1};
    row.matrix = other;
    row.size = 2;
    ASSERT_EQ(rr_remove_interlace(&row, &h, resolution), 0);
    EXPECT_EQ(other[0], 316) << resolution;
    EXPECT_EQ(other[1], 612) << resolution;
  }
  h.fringesPerFrame = 0;
  CapturePrintf log;
  EXPECT_EQ(rr_remove_interlace(&m, &h, 0), ERR_PARAM_OUT_OF_RANGE);

  sysInfo si{};
  si.cameraType = 1;
  si.camera_rate = 30;
  si.integrationPeriod = 10;
  si.vertPeriod = 500;
  si.horzPeriod = 800;
  si.acqSubsample = 1;
  surfInfo plane;
  h.fringesPerFrame = 0.25f;
  h.rampType = 1;
  EXPECT_EQ(rr_get_ramp_tilt_info(&si, &h, 1, &plane), 0);
  EXPECT_EQ(plane.type, 0);
  EXPECT_EQ(plane.y_coef, 0);
  si.cameraType = 3;
  ASSERT_EQ(rr_get_ramp_tilt_info(&si, &h, 1, &plane), 0);
  // A quarter fringe per frame over 0.3 of the frame read out: -27 degrees over 500 rows.
  EXPECT_EQ(plane.type, 1);
  EXPECT_DOUBLE_EQ(plane.y_coef, 32768 * -27.0 / 500 / 360);
  EXPECT_DOUBLE_EQ(plane.x_coef, 32768 * -27.0 / (500.0 * 800) / 360);
  EXPECT_EQ(plane.center_x, -1);
  ASSERT_EQ(rr_get_ext_scan_tilt_info(&si, 0, 2, 0.25, &plane), 0);
  EXPECT_DOUBLE_EQ(plane.y_coef, 4096 * 27.0 / 500 / 360);
}

// The edges of the tilt and the interlace correction: which cameras read out while the ramp
// moves, the direction's sign, the whole frame when there is no camera-mode time, the three
// resolutions' counts, the refusals of no fringes; the half-frame offset rounded half away from
// zero, over the grab skip, and a corrected value equal to the counts kept.
TEST(RampGain, TiltAndInterlaceEdges) {
  sysInfo si{};
  si.camera_rate = 30;
  si.integrationPeriod = 10;  // 0.3 of the frame
  si.vertPeriod = 500;
  si.horzPeriod = 800;
  si.acqSubsample = 1;
  rr_ramp_hdr_t h{};
  h.fringesPerFrame = 0.25f;
  h.rampType = 1;
  surfInfo plane;
  for (int camera = 0; camera <= 17; ++camera) {
    si.cameraType = camera;
    const bool tilts = camera == 3 || camera == 4 || camera == 5 || camera == 10 || camera == 11 || camera == 16;
    ASSERT_EQ(rr_get_ramp_tilt_info(&si, &h, 0, &plane), 0);
    EXPECT_EQ(plane.type, tilts ? 1 : 0) << camera;
    EXPECT_EQ(plane.y_coef != 0, tilts) << camera;
    ASSERT_EQ(rr_get_ext_scan_tilt_info(&si, 0, 0, 0.25, &plane), 0);
    EXPECT_EQ(plane.y_coef != 0, tilts) << camera;
  }
  si.cameraType = 3;
  const struct Tilt {
    int resolution, direction, integration;
    double degrees;  // over the readout
    int32_t counts;
  } tilts[] = {{0, 1, 10, -27, 4096}, {0, 0, 10, 27, 4096}, {1, -1, 10, 27, 32768},
               {2, 0, 0, 90, 131072}, {0, 0, -5, 90, 4096}};
  for (const Tilt& t : tilts) {
    si.integrationPeriod = t.integration;
    ASSERT_EQ(rr_get_ext_scan_tilt_info(&si, t.resolution, t.direction, 0.25, &plane), 0);
    EXPECT_DOUBLE_EQ(plane.y_coef, t.counts * t.degrees / 500 / 360) << t.resolution << " " << t.direction;
  }
  // A scan ramp tilts against its direction: direction 1 (on system 22, a crossing sense other
  // than 0) subtracts, direction 2 adds; a phase-shift ramp always subtracts.
  si.integrationPeriod = 10;
  si.system_type = 22;
  const struct Sense {
    int32_t ramp_type, sense;
    double degrees;
  } senses[] = {{0, 1, -27}, {0, 0, 27}, {17, 1, -27}, {17, 0, 27}, {1, 0, -27}};
  for (const Sense& c : senses) {
    rr_ramp_hdr_t scan{};
    scan.fringesPerFrame = 0.25f;
    scan.rampType = c.ramp_type;
    scan.reserved180[1] = c.sense;
    ASSERT_EQ(rr_get_ramp_tilt_info(&si, &scan, 0, &plane), 0);
    EXPECT_DOUBLE_EQ(plane.y_coef, 4096 * c.degrees / 500 / 360) << c.ramp_type << " " << c.sense;
  }
  CapturePrintf log;
  for (float f : {0.0f, -0.25f}) {
    log.clear();
    h.fringesPerFrame = f;
    EXPECT_EQ(rr_get_ramp_tilt_info(&si, &h, 0, &plane), ERR_INVALID_PARAM);
    EXPECT_EQ(rr_get_ext_scan_tilt_info(&si, 0, 0, f, &plane), ERR_INVALID_PARAM);
    char want[160];
    std::snprintf(want, sizeof want,
                  "rr_get_ramp_tilt_info: invalid fringesPerFrame %g\nrr_get_ext_scan_tilt_info: invalid fringes_per_frame %g\n",
                  double(f), double(f));
    EXPECT_EQ(log.text(), want);
  }

  const struct Interlace {
    float fringes;
    int grab_skip, resolution;
    int32_t value, corrected;
  } cases[] = {{0.25f, 0, 0, 3584, 4096},          // 3584 + 512 is the counts: kept
               {0.25f, 0, 0, 3585, 1},             // one above: wrapped
               {0.25f, 1, 0, 100, 356},            // two frames a grab: half the offset, 256
               {1.0f / 4096, 0, 0, 100, 101},      // 0.5 rounds away from zero
               {0.25f, 0, 1, 100, 100 + 4096},     // 32768 counts: offset 4096
               {0.25f, 0, 2, 100, 100 + 16384}};   // 131072 counts
  for (const Interlace& c : cases) {
    int32_t values[2] = {7, c.value};
    datamat m{};
    m.window = {0, 0, 1, 2};  // camera rows 0 and 1
    m.matrix = values;
    m.size = 2;
    h.fringesPerFrame = c.fringes;
    h.grabSkip = c.grab_skip;
    ASSERT_EQ(rr_remove_interlace(&m, &h, c.resolution), 0);
    EXPECT_EQ(values[0], 7) << "an even row";
    EXPECT_EQ(values[1], c.corrected) << c.fringes << " " << c.grab_skip << " " << c.resolution;
  }
}

}  // namespace

namespace {

// On a board set to drive the PIFOC the played scan ramp moves the focus: rampSlope per frame at
// the camera rate, through zero where the table says the offset crossing lies.
TEST(RampSlots, PlayedScanMovesTheFocus) {
  RampRig rig;
  CapturePrintf log;
  ASSERT_EQ(rr_get_ramp_info(rig.si()), 0);
  sysInfo* si = rig.si();
  SimWorld world;
  rig.link.board().world = &world;
  ASSERT_EQ(uz_write_pzt_type(si, 1), 0);
  const rampInfo& e = si->rampTable[4];  // the 20 um scan at 81 nm per frame
  const double clk = e.hdr.sampleClkFreq * 1000.0, per_frame = clk / e.hdr.cameraRate;
  const int s = e.hdr.trigStartAddr;
  const double counts = (double(e.points[s + int(8 * per_frame)]) - e.points[s]) / 8;
  world.pifoc_m_per_count = e.hdr.rampSlope * 1e-9 / counts;
  ASSERT_EQ(rr_load_ramp(si, 4), 0);
  ASSERT_EQ(rr_select_instr_ramp(si, 4), 0);
  const double t0 = rig.link.clock().now();
  const double first = t0 + std::ceil(s / clk * e.hdr.cameraRate) / e.hdr.cameraRate;
  for (int k : {1, 50, 200}) {
    const double step = world.focus_at(first + (k + 1.5) / e.hdr.cameraRate) -
                        world.focus_at(first + (k + 0.5) / e.hdr.cameraRate);
    EXPECT_NEAR(step, 81e-9, 81e-9 * 1.1 / per_frame) << k;
  }
  // The crossing: zero focus after crossingTime from the first frame, within one point's move.
  EXPECT_NEAR(world.focus_at(first + e.crossingTime), 0, 81e-9 / per_frame * 1.5);
  EXPECT_EQ(world.reference_phase_at(first + 1), world.phase0);  // the reference stays put
}

}  // namespace

}  // namespace ramp_table_test
