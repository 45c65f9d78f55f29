// The file-type and machine-vision keywords as a script uses them: directories per file type,
// commands to the vision programs (their "ERROR" replies as the script's errors), the Sherlock
// client's settings and a data window's picture to a bitmap file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <tuple>

#include "analysis/texture/statistics/height_distribution.h"
#include "analysis/vision/vision_clients.h"
#include "app/app.h"
#include "app/file_manager/file_manager.h"
#include "app/script/app_script_interface.h"
#include "app_build.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "model/startup/error_text.h"
#include "runtime/class_def.h"
#include "script_run.h"
#include "sim/sim_vision_server.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

// A data window with a 40 x 30 height map and one intensity frame.
class VisWindow : public rt::Object {
  // Declared in this source file alone, so the script keywords cannot name the type: they are
  // handed its script id and reach the data through the operations registered below.
  TS_OBJECT(VisWindow)
 public:
  datamat map{};
  acmat frames{};
  // One flag answers both dataValid and acDataValid; clearing it turns the window into one without
  // data while its matrix stays allocated.
  int32_t valid = 1;
  void* datamatPtr() { return &map; }
  void* acmatPtr() { return &frames; }
  int32_t dataValid() const { return valid; }
  int32_t acDataValid() const { return valid; }
};
TS_CLASS(VisWindow, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("datamatPtr", datamatPtr),
         TS_OP("acmatPtr", acmatPtr), TS_OP("dataValid", dataValid), TS_OP("acDataValid", acDataValid));

namespace {

// Every test gets its own application and temporary directory, but the vision server and the
// Sherlock settings are globals, so TearDown has to put them back. The application is built in a
// member initializer, which cannot assert, so each test checks it for null first.
struct VisionScript : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  Options options;
  App* app = build("OrvaneApp");
  TempDir dir;
  void TearDown() override {
    // The simulated servers are locals of the test bodies and are gone by now; clearing the
    // pointer keeps the next test from reaching one.
    vision_set_server(nullptr);
    sherlockClientSettings = {0, 0, 0};
    if (app) app->free();
  }
  std::string run(const std::string& lines) { return run_script_lines(app, lines); }
};

TEST_F(VisionScript, FileTypeDirectories) {
  ASSERT_NE(app, nullptr);
  auto* fm = static_cast<FileManager*>(app->fileManager());
  ASSERT_NE(fm, nullptr);
  const std::string a = FileManager::fileTypeStrOf(0), b = FileManager::fileTypeStrOf(1);
  const std::string file = dir / "plain.txt";
  std::ofstream(file) << "x\n";
  // The reason a plain file is refused is taken from the file manager itself, so the expected
  // script error carries the same words. The string is the caller's to free, hence the copy first.
  rt::CharString* why = FileManager::testPathSTR(file.c_str());
  ASSERT_NE(why, nullptr);
  const std::string reason = why->str();
  why->free();
  // A refused statement prints "200:" and its message, and the script goes on. An empty type name
  // is an error for getdir$ but makes setdir apply to both types read back here. After the refused
  // setdir to a plain file the earlier directory still stands, as the last print shows.
  EXPECT_EQ(run("10 print getdir$(\"\")\n"
                "20 print getdir$(\"nonsense\")\n"
                "30 setdir(\"nonsense\", \"" + dir.path() + "\")\n"
                "40 setdir(\"\", \"" + dir.path() + "\")\n"
                "50 print getdir$(\"" + a + "\")\n"
                "60 print getdir$(\"" + b + "\")\n"
                "70 setdir(\"" + a + "\", \"" + file + "\")\n"
                "80 print getdir$(\"" + a + "\")\n"),
            "200:\n File type name not specified. \n"
            "200:\n 'nonsense' is not a valid file type name. \n"
            "200:\n 'nonsense' is not a valid file type name. \n" +
                dir.path() + "\n" + dir.path() + "\n"
                "200:\n '" + file + "' is not a valid directory pathname. \n " + reason + " \n" +
                dir.path() + "\n");
  // An empty directory is the file manager's default.
  const std::string printed = run("10 setdir(\"" + a + "\", \"\")\n20 print getdir$(\"" + a + "\")\n");
  EXPECT_EQ(printed, std::string(fm->getPathForType(0)->str()) + "\n");
  // Without this the check above would also pass if the empty setdir had been ignored, since both
  // sides would then still give the temporary directory.
  EXPECT_NE(std::string(fm->getPathForType(0)->str()), dir.path());
}

TEST_F(VisionScript, VisionErrorRepliesAreScriptErrors) {
  ASSERT_NE(app, nullptr);
  VisionScenario upper;
  upper.failOn = "QV Bad";
  upper.failReply = "ERROR";
  SimVisionServer server(upper);
  vision_set_server(&server);
  // Only the command equal to failOn gets the failing reply; others get 0.875. Empty commands are
  // refused with a text that differs between the two keywords.
  EXPECT_EQ(run("10 print sherlockcmd(\"QV Bad\")\n"
                "20 print sherlockcmd(\"QV PatScore\")\n"
                "30 print sherlockcmd(\"\")\n"
                "40 print vpscmd(\"\")\n"
                "50 print vpscmd(\"QO Tool.Score\")\n"),
            "200:\nERROR\n0.875\n"
            "200:\n Sherlock Cmd not supplied. \n"
            "200:\nERROR, VisionPro Server command not supplied. \n"
            "0.875\n");
  VisionScenario lower;
  lower.failOn = "QV Bad";
  lower.failReply = "error: no pattern";
  SimVisionServer quiet(lower);
  vision_set_server(&quiet);
  // The match on the reply is case-sensitive: a lower-case "error" is printed as an ordinary
  // value, without the "200:" of a script error.
  EXPECT_EQ(run("10 print sherlockcmd(\"QV Bad\")\n"), "error: no pattern\n");
  // Any reply that begins with the five letters is a failure, whatever follows them.
  VisionScenario longer;
  longer.failOn = "QV Bad";
  longer.failReply = "ERROR: no pattern";
  SimVisionServer told(longer);
  vision_set_server(&told);
  EXPECT_EQ(run("10 print sherlockcmd(\"QV Bad\")\n20 print vpscmd(\"QV Bad\")\n"),
            "200:\nERROR: no pattern\n200:\nERROR: no pattern\n");
}

TEST_F(VisionScript, SherlockSettings) {
  ASSERT_NE(app, nullptr);
  // Blanks around a name and its letter case do not matter, so " Debug " sets debug. Allowed
  // values depend on the name: debug takes 3, while use_camera refuses 5 and then takes 1.
  EXPECT_EQ(run("10 setsherlockparam(\" Debug \", \"3\")\n"
                "20 setsherlockparam(\"bogus\", \"1\")\n"
                "30 setsherlockparam(\"use_camera\", \"5\")\n"
                "40 setsherlockparam(\"virtual\", \"7\")\n"
                "50 setsherlockparam(\"\", \"1\")\n"
                "60 setsherlockparam(\"time\", \"\")\n"
                "70 setsherlockparam(\"use_camera\", \"1\")\n"),
            "200:\nERROR: Param name 'bogus' is not valid\n"
            "200:\nERROR: Param value '5' is invalid\n"
            "200:\nERROR: Param value '7' is invalid\n"
            "200:\nSherlock Param not supplied. \n"
            "200:\nSherlock value not supplied. \n");
  EXPECT_EQ(sherlockClientSettings.debug, 3);
  EXPECT_EQ(sherlockClientSettings.use_camera, 1);
}

// A window's mask to a bitmap: the argument counts, the modes refused before the data is read.
TEST_F(VisionScript, SaveToBmp) {
  ASSERT_NE(app, nullptr);
  auto* w = rt::make<VisWindow>();
  dm_init_data(&w->map);
  // The window gives the size, 40 columns by 30 rows, so it is set before the allocation; the loop
  // below then fills 1200 points.
  w->map.window = {0, 0, 40, 30};
  ASSERT_EQ(dm_alloc_data(&w->map), 0);
  // Points 0, 9, 18 and so on have no data, the others hold their own index. As 40 is no multiple
  // of 9, the gaps shift from row to row, so a picture with its rows out of place would not match.
  for (int i = 0; i < 40 * 30; ++i) w->map.matrix[i] = i % 9 == 0 ? kNoData : i;
  // Initialized but given no picture, which is why mode 0 below ends in ERR_INTENSITY_REQUIRED.
  dm_init_ac(&w->frames);
  const std::string id = std::to_string(script_id_of(w));
  const std::string bmp = dir / "mask.bmp";
  // Mode 2 succeeds and prints nothing, so five statements give four messages. Clipping 60 and 50
  // percent would take 110 percent in all and is out of range.
  EXPECT_EQ(run("10 savetobmp(" + id + ", \"" + bmp + "\", 2)\n"
                "20 savetobmp(" + id + ", \"" + bmp + "\", 3)\n"
                "30 savetobmp(999999, \"" + bmp + "\", 2)\n"
                "40 savetobmp(" + id + ", \"" + bmp + "\", 1, 60, 50)\n"
                "50 savetobmp(" + id + ", \"" + bmp + "\", 0)\n"),
            "200:\n Feature is not implemented. \n"
            "200:\n Invalid data window id \n"
            "200:\n" + std::string(messageText(errorNumToMessage(ERR_PARAM_OUT_OF_RANGE))) + "\n"
            "200:\n" + std::string(messageText(errorNumToMessage(ERR_INTENSITY_REQUIRED))) + "\n");
  // The mask is 0 where there is no data and 250 elsewhere. The refused calls named the same file,
  // so this also shows that they left it alone.
  EXPECT_EQ(run_shell(std::string("/usr/bin/python3 -c \"import numpy as np; from PIL import Image; "
                                  "a = np.asarray(Image.open('") + bmp +
                      "')); i = np.arange(1200).reshape(30, 40); print(a.shape, int((a == np.where(i % 9 == 0, 0, "
                      "250)).all()))\""),
            "(30, 40) 1\n");
  // Four arguments: the fourth is both clip percentages; five: upper, then lower.
  std::ofstream(dir / "values.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(w->map.matrix), std::streamsize(sizeof(int32_t)) * 40 * 30);
  for (const auto& [args, upper, lower] : {std::tuple{std::string("10"), 10.0, 10.0}, {"20, 2", 20.0, 2.0}}) {
    ASSERT_EQ(run("10 savetobmp(" + id + ", \"" + bmp + "\", 1, " + args + ")\n"), "") << args;
    int32_t hi = kNoData, lo = kNoData;
    // The limits are worked out again from the map: clipping 20 above and 2 below puts hi at the
    // 80th percentile and lo at the 2nd. The reference script gets these heights along with the
    // raw values and compares the bitmap.
    ASSERT_EQ(mt_hist_percentile_range(&w->map, 100 - upper, &hi, lower, &lo, 0), 0);
    EXPECT_EQ(run_shell("/usr/bin/python3 " + std::string(TS_TOOLS_DIR) + "/vision_image_reference.py " + bmp + " " +
                        (dir / "values.bin") + " 1 40 30 0 0 40 30 " + std::to_string(hi) + " " + std::to_string(lo) +
                        " " + std::to_string(upper) + " " + std::to_string(lower)),
              "ok\n")
        << args;
  }
  // To the VisionPro server's camera, the text argument accepted and not used.
  SimVisionServer server({});
  vision_set_server(&server);
  EXPECT_EQ(run("10 savetovpscam(" + id + ", 2)\n20 savetovpscam(" + id + ", 1, 2, 3, \"unused\")\n"), "");
  // One entry per call, giving the size of the image but not its pixels.
  EXPECT_EQ(server.log, (std::vector<std::string>{"image visionpro 40x30", "image visionpro 40x30"}));
  w->valid = 0;
  // Mode 3 is refused as before even without data, so the mode is checked ahead of the data; mode
  // 1 gets as far as the missing data.
  EXPECT_EQ(run("10 savetobmp(" + id + ", \"" + bmp + "\", 3)\n20 savetobmp(" + id + ", \"" + bmp + "\", 1)\n"),
            "200:\n Feature is not implemented. \n200:\n There is no data to save. \n");
  // The id is dropped while the window still exists, then the matrix is freed through it, and the
  // window itself goes last.
  script_id_forget(w);
  dm_free_data(&w->map);
  w->free();
}

}  // namespace
