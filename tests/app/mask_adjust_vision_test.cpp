// The target found by the outside vision programs, against the simulation's vision server: the
// commands of each conversation with the answers, the settings recorded and the messages, and the
// picture handed over, read by Pillow and checked against numpy's percentiles (the levels come from
// a 10000-bin histogram, so a grey level may differ by one).
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "cells/testref/mask_adjust_mgr.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "analysis/vision/vision_export.h"
#include "sim/sim_vision_server.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

// The application with a height map and intensity frames of 64 x 48.
class VisModel : public rt::Object {
  TS_OBJECT(VisModel)
 public:
  cameraParams cam{1e-5f, 1e-5f, 64, 48};
  datamat map{};
  acmat frames{};
  // RefusalsBeforeAnyCommand clears one of these flags per row to make a data source unavailable;
  // the buffers themselves stay allocated.
  int32_t heights = 1, intensity = 1;
  // The three pointers refer to members, so whoever asks for them must neither free them nor use
  // them after the model is gone.
  void* cameraParamsPtr() { return &cam; }
  void* datamatPtr() { return &map; }
  void* acmatPtr() { return &frames; }
  int32_t dataValid() const { return heights; }
  int32_t acDataValid() const { return intensity; }
};
// The manager gets the model as a plain object and knows nothing of this test class, so it reaches
// these operations by the quoted names, which must stay as they are.
TS_CLASS(VisModel, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("cameraParamsPtr", cameraParamsPtr),
         TS_OP("datamatPtr", datamatPtr), TS_OP("acmatPtr", acmatPtr), TS_OP("dataValid", dataValid),
         TS_OP("acDataValid", acDataValid));

namespace {

using namespace mask_adjust;

// Members are initialised in declaration order: the model must come before the manager built on
// it, and the temporary directory before the constructor body that enters it.
struct Vision : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  VisModel* model = rt::make<VisModel>();
  MaskAdjustMgr* mgr = MaskAdjustMgr::masterModelClient(nullptr, model, nullptr, nullptr, nullptr, nullptr, 0);
  TempDir dir;
  std::string cwd, here;
  // The tests use bare file names such as "Sherlock.inv", so the process moves into the temporary
  // directory and keeps the old one in cwd for the destructor.
  Vision() {
    char b[PATH_MAX];
    cwd = getcwd(b, sizeof b) ? b : ".";
    here = dir / "";
    // Drops the trailing slash, so that "@/Sherlock.inv" expands with a single one.
    here.pop_back();
    EXPECT_EQ(chdir(here.c_str()), 0);
    // Both default names must exist here, since the refusal test shows that an absent file stops
    // the search before any command is sent.
    std::ofstream("Sherlock.inv") << "investigation\n";
    std::ofstream("VisionPro.vpp") << "persistence\n";
    dm_init_data(&model->map);
    // The allocator is handed nothing but the map, so the window has to be set first; the same
    // holds for the frames below.
    model->map.window = {0, 0, 64, 48};
    EXPECT_EQ(dm_alloc_data(&model->map), 0);
    // Every seventh point, starting at 0, has no data. The others run from 1000 to 8770: point 1
    // gives 1037, and so does point 212, because 212 % 211 is 1.
    for (int i = 0; i < 64 * 48; ++i) model->map.matrix[i] = (i % 7 == 0) ? kNoData : 1000 + 37 * (i % 211);
    dm_init_ac(&model->frames);
    model->frames.window = {0, 0, 64, 48};
    model->frames.n_frames = 1;
    EXPECT_EQ(dm_alloc_ac(&model->frames), 0);
    // Valid samples lie between 100 and 3099, well below the 0xFFFF that marks a missing one:
    // sample 1 gives 107, and sample 430 gives 100 + 3010 % 3000 = 110.
    for (int i = 0; i < 64 * 48; ++i) model->frames.matrix[i] = uint16_t(i % 13 == 0 ? 0xFFFF : 100 + (i * 7) % 3000);
  }
  // The server is detached first because it was a local of the test body and no longer exists. The
  // manager goes before the model it was built on, and the directory is left before the TempDir
  // member is destroyed.
  ~Vision() override {
    vision_set_server(nullptr);
    mgr->free();
    dm_free_data(&model->map);
    dm_free_ac(&model->frames);
    model->free();
    EXPECT_EQ(chdir(cwd.c_str()), 0);
  }
  SelPC* sel(Cell c) { return static_cast<SelPC*>(mgr->param(c)); }
  // Takes over the message: its text is copied out before it is freed. Null becomes the empty
  // string, which the tests read as success.
  std::string answer(rt::Object* m) {
    std::string s = m ? static_cast<rt::CharString*>(m)->str() : "";
    if (m) m->free();
    return s;
  }
};

// Ends in a dot because the expected log lines append the property asked for, such as "Score".
const std::string kTool = "QO Tools.Item[\"MaskAdjustTool\"].(Cognex.VisionPro.PMAlign.CogPMAlignTool).Results.Item[0].";

TEST_F(Vision, ConversationsByScenario) {
  struct Row {
    const char* what;
    int32_t method, kind;
    VisionScenario scenario;
    std::vector<std::string> log;  // "@" stands for the working directory
    std::string message;
    double x, y, score;  // found; kNoValue for none
    bool recorded;       // the method's attribute written
  };
  const double none = kNoValue;
  // The rows for failed searches reuse the leading entries by index and add their own last line,
  // so reordering this list changes those rows too.
  const std::vector<std::string> sherlockAll = {
      "S: LO @/Sherlock.inv -> ", "S: IO Sl soA @/MaskAdjust.bmp -> OK", "S: SV doMaskAdjust 1 -> OK",
      "S: IN1 -> OK",           "S: QV PatCtrX -> 320.5",              "S: QV PatCtrY -> 200.25",
      "S: QV PatScore -> 0.875"};
  VisionScenario vcam;
  vcam.virtualCamera = true;
  VisionScenario vcamDown = vcam;
  vcamDown.virtualCameraUp = false;
  // This reply is no error: the row expects an empty message, both coordinates kept and only the
  // score without a value.
  VisionScenario nullScore;
  nullScore.score = "NULL score";
  VisionScenario failIn;
  failIn.failOn = "IN1", failIn.failReply = "ERROR no pattern";
  VisionScenario junkX;
  junkX.x = "12abc";
  VisionScenario vpDown;
  vpDown.failOn = "LT ", vpDown.failReply = "ERROR, Not connected to server.";
  VisionScenario vpSilent;
  vpSilent.silentOn = "RT";
  std::vector<std::string> nullLog = sherlockAll;
  nullLog.back() = "S: QV PatScore -> NULL score";
  // The refusal arises on the client's side, so the log of that row stops after the LO command
  // although the message names SaveToBMP as the command.
  const std::string vcamMessage = std::string(" Sherlock Command: SaveToBMP \n ") +
                                  messageText(errorNumToMessage(ERR_SET_VCAM_BEFORE_SHERLOCK_INIT)) + " ";
  // All rows share one manager, so a failing row after a successful one also proves that old
  // results are cleared. The last column differs by method: a failed Sherlock search leaves no
  // method recorded, while a failed VisionPro search still records it.
  const Row rows[] = {
      {"sherlock by file", kSherlock, kScaledHeight, {}, sherlockAll, "", 320.5, 200.25, 0.875, true},
      {"sherlock by virtual camera", kSherlock, kHeightMask, vcam,
       {"S: LO @/Sherlock.inv -> ", "image virtual 64x48", "S: SV doMaskAdjust 1 -> OK", "S: IN1 -> OK",
        "S: QV PatCtrX -> 320.5", "S: QV PatCtrY -> 200.25", "S: QV PatScore -> 0.875"},
       "", 320.5, 200.25, 0.875, true},
      {"virtual camera not running", kSherlock, kIntensity, vcamDown, {"S: LO @/Sherlock.inv -> "}, vcamMessage,
       none, none, none, false},
      {"no score", kSherlock, kIntensity, nullScore, nullLog, "", 320.5, 200.25, none, true},
      {"search fails", kSherlock, kIntensity, failIn,
       {sherlockAll[0], sherlockAll[1], sherlockAll[2], "S: IN1 -> ERROR no pattern"},
       " Sherlock Command: IN1 \n ERROR no pattern ", none, none, none, false},
      {"position not a number", kSherlock, kIntensity, junkX,
       {sherlockAll[0], sherlockAll[1], sherlockAll[2], sherlockAll[3], "S: QV PatCtrX -> 12abc"},
       " Sherlock Command: QV PatCtrX \n 12abc ", 0, none, none, false},
      {"visionpro", kVisionPro, kScaledHeight, {},
       {"V: LT @/VisionPro.vpp -> OK", "image visionpro 64x48", "V: RT -> OK",
        "V: " + kTool + "GetPose().TranslationX -> 320.5", "V: " + kTool + "GetPose().TranslationY -> 200.25",
        "V: " + kTool + "Score -> 0.875"},
       "", 320.5, 200.25, 0.875, true},
      {"visionpro not connected", kVisionPro, kIntensity, vpDown,
       {"V: LT @/VisionPro.vpp -> ERROR, Not connected to server."},
       " VisionPro Command: LT @/VisionPro.vpp \n ERROR, Not connected to server. ", none, none, none, true},
      {"visionpro silent", kVisionPro, kIntensity, vpSilent,
       {"V: LT @/VisionPro.vpp -> OK", "image visionpro 64x48", "V: RT -> ERROR, Timeout waiting for response from server."},
       " VisionPro Command: RT \n ERROR, Timeout waiting for response from server. ", none, none, none, true},
  };
  // Each search starts again at the front of the string, which relies on the directory path
  // containing no '@' itself.
  auto at = [this](std::string s) {
    for (size_t p; (p = s.find('@')) != std::string::npos;) s.replace(p, 1, here);
    return s;
  };
  for (const Row& r : rows) {
    // A new server per row starts with an empty log. It must be installed before findTarget, as
    // the previous row's server has already been destroyed.
    SimVisionServer server(r.scenario);
    vision_set_server(&server);
    // Without this, a bitmap from an earlier row would satisfy the existence check at the end of
    // the loop.
    std::remove("MaskAdjust.bmp");
    sel(kMethod)->selectionKey(r.method);
    // Each method reads the kind of picture from its own cell, so the row's value has to go into
    // the matching one.
    sel(r.method == kSherlock ? kBitmapDataType : kDataSource)->selectionKey(r.kind);
    const std::string m = answer(mgr->findTarget());
    // findTarget puts this line in front of the method's message; the refusal test calls the two
    // methods directly and therefore expects none.
    const std::string head = " Error finding target for mask adjust. \n";
    EXPECT_EQ(m, r.message.empty() ? "" : head + at(r.message)) << r.what;
    std::vector<std::string> want;
    for (const std::string& l : r.log) want.push_back(at(l));
    EXPECT_EQ(server.log, want) << r.what;
    // Exact comparison works because 320.5, 200.25 and 0.875 have exact binary forms; a missing
    // value is recognised by is_no_value instead.
    auto same = [](double a, double b) { return is_no_value(b) ? is_no_value(a) : a == b; };
    EXPECT_TRUE(same(mgr->foundTargetCoordX(), r.x)) << r.what << ' ' << mgr->foundTargetCoordX();
    EXPECT_TRUE(same(mgr->foundTargetCoordY(), r.y)) << r.what << ' ' << mgr->foundTargetCoordY();
    EXPECT_TRUE(same(mgr->patternScore(), r.score)) << r.what << ' ' << mgr->patternScore();
    auto* method = static_cast<SelPC*>(mgr->attrib(kMethod));
    // The key is read only when the attribute is valid; -1 stands for a method that was not
    // recorded.
    EXPECT_EQ(method->dataValid() ? method->selectionKey() : -1, r.recorded ? r.method : -1) << r.what;
    if (r.recorded && r.method == kSherlock) {
      EXPECT_STREQ(static_cast<StrPC*>(mgr->attrib(kInvestigationFile))->string(), "Sherlock.inv") << r.what;
      EXPECT_EQ(static_cast<SelPC*>(mgr->attrib(kBitmapDataType))->selectionKey(), r.kind) << r.what;
    }
    if (r.recorded && r.method == kVisionPro) {
      EXPECT_STREQ(static_cast<StrPC*>(mgr->attrib(kInspectionFile))->string(), "VisionPro.vpp") << r.what;
    }
    // The bitmap file only when Sherlock reads files.
    EXPECT_EQ(std::ifstream("MaskAdjust.bmp").good(), r.method == kSherlock && !r.scenario.virtualCamera) << r.what;
  }
}

// Each row breaks a single precondition and expects its message with no command sent. The server
// is shared, so one stray command would fail every later row as well.
TEST_F(Vision, RefusalsBeforeAnyCommand) {
  SimVisionServer server({});
  vision_set_server(&server);
  struct Row {
    const char* what;
    int32_t method;
    Cell file;
    const char* name;
    int32_t kind;
    int32_t heights, intensity;
    std::string message;
  } const rows[] = {
      {"no investigation", kSherlock, kInvestigationFile, "Other.inv", kIntensity, 1, 1,
       " Cannot access Sherlock investigation file \"Other.inv\" "},
      {"no persistence", kVisionPro, kInspectionFile, "Other.vpp", kIntensity, 1, 1,
       " Cannot access VisionPro persistence file \"Other.vpp\" "},
      {"a path for a name", kSherlock, kInvestigationFile, "../Sherlock.inv", kIntensity, 1, 1,
       " Cannot access Sherlock investigation file \"\" "},
      {"no heights", kSherlock, kInvestigationFile, "Sherlock.inv", kHeightMask, 0, 1, " Height data is not available. "},
      {"no intensity", kVisionPro, kInspectionFile, "VisionPro.vpp", kIntensity, 1, 0,
       " Intensity data is not available. "},
  };
  for (const Row& r : rows) {
    // The row with "../Sherlock.inv" expects a message quoting an empty name: the path is not kept
    // as the file name.
    static_cast<StrPC*>(mgr->param(r.file))->string(r.name);
    sel(kMethod)->selectionKey(r.method);
    sel(r.method == kSherlock ? kBitmapDataType : kDataSource)->selectionKey(r.kind);
    // Both flags are set in every row, so that a 0 from the row before does not carry over.
    model->heights = r.heights, model->intensity = r.intensity;
    EXPECT_EQ(answer(r.method == kSherlock ? mgr->findTargetUsingSherlock() : mgr->findTargetUsingVisionPro()),
              r.message)
        << r.what;
    EXPECT_TRUE(server.log.empty()) << r.what;
    // Puts the usual name back, so that a bad name cannot be the cause of a later row's refusal.
    static_cast<StrPC*>(mgr->param(r.file))->string(r.method == kSherlock ? "Sherlock.inv" : "VisionPro.vpp");
  }
  // An over-long command is refused by the client, never cut.
  EXPECT_STREQ(VisionProCmd(std::string(300, 'x').c_str()), "ERROR, Command string is too long.");
  EXPECT_TRUE(server.log.empty());
}

TEST_F(Vision, BitmapReadByPillowEqualsNumpysScaling) {
  // For scaled pictures the 1st and 99th percentiles of the valid values map to 0 and 250: with
  // limits 1000 and 5000, a value of 3000 becomes 250 / 4000 * 2000 = 125. Values outside are
  // clamped and missing ones are 0. A mask is 250 where data is valid and 0 elsewhere.
  const std::string py =
      "import sys, numpy as np\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1]); a = np.asarray(im)\n"
      "v = np.fromfile(sys.argv[2], dtype='<i4').reshape(a.shape).astype(np.int64)\n"
      "ok = v < 0x7FFFFFF8\n"
      "if sys.argv[3] == 'mask':\n"
      "    want = np.where(ok, 250, 0)\n"
      "else:\n"
      "    hi = np.percentile(v[ok], 99, method='inverted_cdf'); lo = np.percentile(v[ok], 1, method='inverted_cdf')\n"
      "    s = np.floor(250.0 / (hi - lo) * (v - lo)).clip(0, 250)\n"
      "    want = np.where(~ok | (v < lo), 0, np.where(v > hi, 250, s))\n"
      "print(im.mode, im.size[0], im.size[1], int(np.abs(a.astype(np.int64) - want).max() <= 1))\n";
  std::ofstream(dir / "check.py") << py;
  struct Row {
    const char* what;
    int32_t mode;
    const char* kind;
  } const rows[] = {{"scaled height", kVisionScaledHeight, "scaled"}, {"height mask", kVisionHeightMask, "mask"},
                    {"intensity", kVisionIntensity, "scaled"}};
  for (const Row& r : rows) {
    ASSERT_EQ(SaveToBMP(&model->map, &model->frames, 0, 0, "MaskAdjust.bmp", r.mode, 1, 1, 1), 0) << r.what;
    {
      // The enclosing block closes the stream, so all the values are on disk before Python opens
      // the file.
      std::ofstream o(dir / "values.bin", std::ios::binary);
      for (int i = 0; i < 64 * 48; ++i) {
        // Missing intensity is translated to the height map's marker, so the script needs only one
        // validity test for both sources.
        const int32_t v = r.mode == kVisionIntensity
                              ? (model->frames.matrix[i] == 0xFFFF ? kNoData : int32_t(model->frames.matrix[i]))
                              : model->map.matrix[i];
        // Writes the host's byte order, which must be little-endian to match the script's '<i4'.
        o.write(reinterpret_cast<const char*>(&v), 4);
      }
    }
    // Expects an 8-bit grey picture, 64 wide and 48 high, with the final 1 meaning agreement.
    // Values are compared in matrix order, so the first matrix row must be the top row of the
    // picture.
    EXPECT_EQ(run_shell("/usr/bin/python3 " + (dir / "check.py") + " MaskAdjust.bmp " + (dir / "values.bin") + " " +
                        r.kind),
              "L 64 48 1\n")
        << r.what;
  }
  // Only the source that the mode draws from is required: a mask without heights and an intensity
  // picture without frames each return their own error.
  EXPECT_EQ(SaveToBMP(nullptr, &model->frames, 0, 0, "x.bmp", kVisionHeightMask, 1, 1, 1), ERR_HEIGHT_REQUIRED);
  EXPECT_EQ(SaveToBMP(&model->map, nullptr, 0, 0, "x.bmp", kVisionIntensity, 1, 1, 1), ERR_INTENSITY_REQUIRED);
  // A mode that matches no kind of picture returns 0, yet the check below shows that it writes no
  // file.
  EXPECT_EQ(SaveToBMP(&model->map, nullptr, 0, 0, "x.bmp", 7, 1, 1, 1), 0);
  EXPECT_FALSE(std::ifstream("x.bmp").good());
}

}  // namespace
