// Dynamic movies made by a sweep of a client that saves and loads real data files: frame and
// movie file names, the movie file listing every frame, forward, back, jump and play with the
// playback actions, a reference frame, the movie directory emptied only when it is the movie's
// own, frame names that would leave the directory, and the AVI file as ffprobe reads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file.h"
#include "files/movies/movie_file.h"
#include "hardware/dynamic/dynamic_mgr.h"
#include "hardware/interf_hw.h"
#include "instrument/board_link.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_services.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "files/movies/avi_writer.h"
#include "platform/gdi/gdi.h"
#include "app/file_manager/file_manager.h"
#include "model/startup/startup_options.h"
#include "toolkit/choosers/file_dialog.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_palette.h"
#include "views/std_vw.h"
#include "views/act_vw.h"
#include "views/item_configs.h"
#include "model/cells/config.h"
#include "toolkit/layers/modal_wait.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "views/plot_fixture.h"

namespace fs = std::filesystem;

// A view that hands out a small picture of the frame shown, as a bitmap the caller deletes.
class MovieView : public rt::Object {
  TS_OBJECT(MovieView)
 public:
  rt::Object* printBitmapTo(rt::Value bitmap, int32_t) {
    const std::vector<uint32_t> bits(8 * 6, uint32_t(shown) * 0x010101u);
    *static_cast<gdi::HBITMAP*>(bitmap.ptr()) = gdi::CreateBitmap(8, 6, 1, 32, bits.data());
    return nullptr;
  }
  int32_t shown = 0;
};
TS_CLASS(MovieView, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("printBitmapTo::", printBitmapTo));

// Each measurement is a 2 x 2 map of its number; a load records the frame's first value and,
// with a reference, the reference's.
class MovieClient : public rt::Object {
  TS_OBJECT(MovieClient)
 public:
  // A measurement listed in failing fails, as a measurement that sets the abort flag does.
  void execMeasure() {
    ++measured;
    if (std::find(failing.begin(), failing.end(), measured) != failing.end()) userAbortFlag = 1;
  }
  std::vector<int32_t> failing;
  rt::CharString* saveDataTo(const char* path) {
    int32_t v[4] = {measured, measured, measured, measured};
    datamat m{4, windowInfo{0, 0, 2, 2}, v, nullptr};
    return df_write_data_file(path, nullptr, nullptr, nullptr, &m) ? rt::CharString::sprintf("save failed") : nullptr;
  }
  int32_t first(const char* path) {
    datamat m{};
    if (df_read_data_file(path, nullptr, nullptr, nullptr, &m)) return -1;
    const int32_t v = m.matrix[0];
    dm_free_data(&m);
    return v;
  }
  rt::CharString* loadDataFrom(const char* path) {
    // As the application: a frame that cannot be read answers its message and raises the abort
    // flag; showing the message is left to whoever asked. One whose failure the application
    // showed itself while loading (an analysis that failed) answers the message it holds.
    if (first(path) == -1) {
      userAbortFlag = 1;
      if (failure == Failure::kShownByLoad) say(" Analysis failed. ");
      if (failure == Failure::kUserAbort) errorNumber = 916, say(" Processing aborted. ");
      return rt::CharString::sprintf("%s", failure == Failure::kUnread ? " Cannot open file. " : current.c_str());
    }
    shown.push_back(first(path));
    view->shown = shown.back();
    if (window && paint) paint(window, shown.back());
    // As the application does after loading a data file.
    if (mgr) mgr->perform(rt::sel<"setAttrCellsFromLoad">);
    return nullptr;
  }
  rt::CharString* loadDataFromSubtract(const char* path, rt::Value ref, rt::Value) {
    shown.push_back(first(path) - static_cast<datamat*>(ref.ptr())->matrix[0]);
    return nullptr;
  }
  rt::Object* appViewForModel(rt::Object*) { return window ? window : view; }
  rt::Object* fileManager() { return files; }
  rt::Object* files = nullptr;
  rt::Object* window = nullptr;
  std::function<void(rt::Object*, int)> paint;
  void errorMessage(rt::Object* t) { say(static_cast<rt::CharString*>(t)->str()); }
  void say(const std::string& text) {
    current = text;
    messages.push_back(text);
  }
  const char* errorMessageSTR() { return current.c_str(); }
  std::string current;
  enum class Failure { kUnread, kShownByLoad, kUserAbort } failure = Failure::kUnread;
  int32_t errorNumber = 0;
  void errorNum(int32_t n) { errorNumber = n; }
  int32_t errorNumGet() { return errorNumber; }
  int32_t measured = 0;
  std::vector<int32_t> shown;
  std::vector<std::string> messages;
  MovieView* view = rt::make<MovieView>();
  rt::Object* mgr = nullptr;
  void terminate() override {
    view->free();
    rt::Object::terminate();
  }
};
TS_CLASS(MovieClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("execMeasure", execMeasure),
         TS_OP("saveDataTo:", saveDataTo), TS_OP("loadDataFrom:", loadDataFrom),
         TS_OP("loadDataFrom:subtractData:subtractAttr:", loadDataFromSubtract),
         TS_OP("appViewForModel:", appViewForModel), TS_OP("errorMessage:", errorMessage),
         TS_OP("fileManager", fileManager), TS_OP("errorMessageSTR", errorMessageSTR),
         TS_OP("errorNum:", errorNum), TS_OP("errorNum", errorNumGet));

namespace dynamic_movie_test {
namespace {

void no_sleep(int32_t) {}
void* quiet_box(const char*) { return nullptr; }
std::vector<int> g_answers;
int answer(const char*) {
  const int a = g_answers.empty() ? 0 : g_answers.front();
  if (!g_answers.empty()) g_answers.erase(g_answers.begin());
  return a;
}

struct MovieRig {
  TempDir tmp;
  rt::Object* cv[3] = {rt::make<FreqUnCvtr>(), rt::make<AnUnCvtr>(), rt::make<VoltageUnCvtr>()};
  MovieClient* app = rt::make<MovieClient>();
  DynamicMgr* mgr = DynamicMgr::newForModelClient(app, app, cv[0], cv[1], cv[2]);
  void (*savedSleep)(int32_t) = inst_sleep_ms;
  void (*savedEvents)(DynamicMgr*) = dynamic_movie_events;
  // A phase sweep of n steps of 10 degrees, saved as a movie in the temporary directory.
  explicit MovieRig(int phases = 4, int frequencies = 1) {
    inst_sleep_ms = no_sleep;
    interf_hw_ui.decideWarning = answer;
    interf_hw_ui.show = quiet_box;
    g_answers.clear();
    sel("P_SWEEP_MODE")->selectionKey(frequencies > 1 ? 3 : 2);
    num("P_START_FREQUENCY")->number(100);
    num("P_END_FREQUENCY")->number(100 + 10 * (frequencies - 1));
    num("P_FREQUENCY_INCREMENT")->number(10);
    num("P_END_PHASE_DELAY")->number(10 * (phases - 1));
    num("P_PHASE_DELAY_INCREMENT")->number(10);
    static_cast<BoolPC*>(mgr->cellWithIdent("P_Movie"))->state(1);
    static_cast<StrPC*>(mgr->cellWithIdent("P_MOVIE_DATA_DIR"))->string(tmp.path().c_str());
    userAbortFlag = 0;
  }
  ~MovieRig() {
    mgr->free();
    app->free();
    for (rt::Object* c : cv) c->free();
    inst_sleep_ms = savedSleep;
    interf_hw_default_ui();
    dynamic_movie_events = savedEvents;
    userAbortFlag = 0;
  }
  NumPC* num(const char* ident) { return static_cast<NumPC*>(mgr->cellWithIdent(ident)); }
  SelPC* sel(const char* ident) { return static_cast<SelPC*>(mgr->cellWithIdent(ident)); }
  std::string movieDir() const { return tmp.path() + "/MyMovie"; }
  std::string sweep() {
    rt::CharString* m = mgr->execStartSweep();
    std::string t = m ? m->str() : "";
    if (m) m->free();
    return t;
  }
  std::string text(rt::CharString* m) {
    std::string t = m ? m->str() : "";
    if (m) m->free();
    return t;
  }
  template <class T>
  T* cell(const char* ident) {
    return static_cast<T*>(mgr->cellWithIdent(ident));
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(movieDir())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(DynamicMovie, NamesOfBaseAndDirectory) {
  MovieRig r;
  struct {
    const char* base;
    const char* cleaned;
  } bases[] = {{"My Movie", "My_Movie"}, {"#first", "_first"}, {"a!#%+-_.b", "a!#%+-_.b"}, {"x/y", "x_y"}};
  for (const auto& b : bases) {
    char t[32];
    std::snprintf(t, sizeof t, "%s", b.base);
    r.mgr->expandDynamicMovieBase(t);
    EXPECT_STREQ(t, b.cleaned);
  }
  struct {
    const char* dir;
    const char* movie;
  } dirs[] = {{"", "./MyMovie"}, {".\\", "./MyMovie"}, {"data\\\\runs\\", "data/runs/MyMovie"},
              {"/tmp//x", "/tmp/x/MyMovie"}, {"a b", "a_b/MyMovie"}};
  for (const auto& d : dirs) {
    char t[96];
    std::snprintf(t, sizeof t, "%s", d.dir);
    EXPECT_EQ(r.text(r.mgr->expandDynamicMovieDir(t, "MyMovie", 80)), "");
    EXPECT_STREQ(t, d.movie) << d.dir;
  }
}

TEST(DynamicMovie, SweepSavesNumberedFramesAndTheMovieFile) {
  struct {
    int phases, frequencies;
    const char* first;
    const char* last;
  } cases[] = {{9, 1, "MyMovie1.dat", "MyMovie9.dat"}, {10, 1, "MyMovie01.dat", "MyMovie10.dat"},
               {5, 5, "MyMovie01.dat", "MyMovie25.dat"}};
  for (const auto& c : cases) {
    MovieRig r(c.phases, c.frequencies);
    // Both swept over less than a turn: the analysis plots cannot follow, and the user goes on.
    g_answers = {1};
    ASSERT_EQ(r.sweep(), "");
    const int n = c.phases * c.frequencies;
    std::vector<std::string> files = r.files();
    ASSERT_EQ(files.size(), size_t(n + 1));
    EXPECT_EQ(files.front(), "MyMovie.mpm");
    EXPECT_EQ(files[1], c.first);
    EXPECT_EQ(files.back(), c.last);
    // The movie file names every frame with its frequency and phase.
    dynMovie m;
    dyn_init_movie(&m);
    ASSERT_EQ(dyn_read_movie_file(&m, (r.movieDir() + "/MyMovie.mpm").c_str()), 0);
    ASSERT_EQ(m.actualMeasureCount, uint32_t(n));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(m.entries[i].phase, 10 * (i % c.phases)) << i;
      // A phase sweep keeps the driver frequency it found (the lowest, 15 Hz).
      EXPECT_EQ(m.entries[i].frequency, c.frequencies > 1 ? 100 + 10 * (i / c.phases) : 15) << i;
    }
    dyn_free_movie(&m);
    EXPECT_EQ(r.mgr->getDynamicMoviePtr()->playState, 0);
  }
}

// A step whose measurement fails and is skipped ("Continue") saves no frame, and its frame number
// is left out: the movie lists the other steps under their own numbers.
TEST(DynamicMovie, ASkippedStepSavesNoFrame) {
  MovieRig r(4, 1);
  r.sel("P_MOVIE_FAILURE_ACTION")->selectionKey(0);
  r.app->failing = {2};
  ASSERT_EQ(r.sweep(), "");
  EXPECT_EQ(r.app->measured, 4);
  EXPECT_EQ(r.files(), (std::vector<std::string>{"MyMovie.mpm", "MyMovie1.dat", "MyMovie3.dat", "MyMovie4.dat"}));
  dynMovie m;
  dyn_init_movie(&m);
  ASSERT_EQ(dyn_read_movie_file(&m, (r.movieDir() + "/MyMovie.mpm").c_str()), 0);
  ASSERT_EQ(m.actualMeasureCount, 3u);
  EXPECT_EQ((std::vector<int>{m.entries[0].phase, m.entries[1].phase, m.entries[2].phase}), (std::vector<int>{0, 20, 30}));
  dyn_free_movie(&m);
}

// A sweep by a step that no float holds exactly: 100 to 100.5 Hz by 0.1 Hz is six frequencies, and
// the movie loaded back counts the six frames the sweep saved, so its analysis holds every one.
TEST(DynamicMovie, LoadedMovieCountsTheFrequenciesTheSweepSaved) {
  MovieRig r(1, 2);
  r.num("P_START_FREQUENCY")->number(100);
  r.num("P_END_FREQUENCY")->number(100.5);
  r.num("P_FREQUENCY_INCREMENT")->number(0.1);
  g_answers = {1};
  ASSERT_EQ(r.sweep(), "");
  ASSERT_EQ(r.files().size(), size_t(6 + 1));
  EXPECT_EQ(r.text(r.mgr->execBackMovie()), "");
  const dynMovie* m = r.mgr->getDynamicMoviePtr();
  ASSERT_EQ(m->actualMeasureCount, 6u);
  EXPECT_EQ(m->frequencyCount, 6);
  EXPECT_EQ(int64_t(m->frequencyCount) * m->phaseCount, int64_t(m->actualMeasureCount));
}

TEST(DynamicMovie, StepJumpAndPlayback) {
  MovieRig r(5);
  ASSERT_EQ(r.sweep(), "");
  // Back right after the sweep loads the movie and shows the last frame.
  EXPECT_EQ(r.text(r.mgr->execBackMovie()), "");
  EXPECT_EQ(r.app->shown.back(), 5);
  EXPECT_EQ(r.text(r.mgr->execForwardMovie()), " Dynamic movie is at the end of the playback. ");
  r.sel("P_MOVIE_PLAYBACK_ACTION")->selectionKey(1);
  EXPECT_EQ(r.text(r.mgr->execForwardMovie()), "");
  EXPECT_EQ(r.app->shown.back(), 1);  // Loop - Repeat wraps to the first frame
  // Jump to frame 3, to the last frame, then past the end: the cell takes no larger number than
  // the frames.
  r.num("P_JUMP_TO_FRAME")->number(3);
  EXPECT_EQ(r.app->shown.back(), 3);
  EXPECT_EQ(r.num("P_JUMP_TO_FRAME")->number(), HUGE_VAL);
  r.app->messages.clear();
  r.num("P_JUMP_TO_FRAME")->number(5);
  EXPECT_EQ(r.app->shown.back(), 5);
  EXPECT_EQ(r.app->messages, std::vector<std::string>{});
  r.num("P_JUMP_TO_FRAME")->number(6);
  EXPECT_EQ(r.app->shown.back(), 5);
  // Playback: "Once" from the start shows every frame and stops.
  r.app->shown.clear();
  r.sel("P_MOVIE_PLAYBACK_ACTION")->selectionKey(0);
  r.mgr->getDynamicMoviePtr()->currentEntry = -1;
  EXPECT_EQ(r.text(r.mgr->execPlayMovie()), "");
  EXPECT_EQ(r.app->shown, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(r.mgr->getDynamicMoviePtr()->playState, 2);
  // "Loop - Bounce" turns at both ends until paused; playing again goes on in the same direction.
  r.app->shown.clear();
  r.sel("P_MOVIE_PLAYBACK_ACTION")->selectionKey(2);
  static int frames = 0;
  frames = 0;
  dynamic_movie_events = [](DynamicMgr* m) {
    if (++frames == 11) m->execPauseMovie();
  };
  r.mgr->getDynamicMoviePtr()->currentEntry = 4;
  EXPECT_EQ(r.text(r.mgr->execPlayMovie()), "");
  EXPECT_EQ(r.app->shown, (std::vector<int32_t>{4, 3, 2, 1, 2, 3, 4, 5, 4, 3, 2}));
  frames = 8;
  r.app->shown.clear();
  EXPECT_EQ(r.text(r.mgr->execPlayMovie()), "");
  EXPECT_EQ(r.app->shown, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(r.text(r.mgr->execPauseMovie()), "");
  r.mgr->unloadDynamicMovie();
  EXPECT_EQ(r.text(r.mgr->execPauseMovie()), " Dynamic movie is not playing. ");
}

// A frame shown records its place in the sweep in the attributes.
TEST(DynamicMovie, AttributesOfTheFrameShown) {
  MovieRig r(3);
  ASSERT_EQ(r.sweep(), "");
  r.app->mgr = r.mgr;
  EXPECT_EQ(r.text(r.mgr->execForwardMovie()), "");
  EXPECT_EQ(r.text(r.mgr->execForwardMovie()), "");
  EXPECT_EQ(r.cell<BoolPC>("A_MOVIE")->state(), 1);
  EXPECT_EQ(r.cell<SelPC>("A_LLC_MODE")->selectionKey(), 1);
  EXPECT_EQ(r.cell<NumPC>("A_PHASE_DELAY")->number(), 10);
  EXPECT_EQ(r.cell<NumPC>("A_DRIVER_FREQUENCY")->number(), 15);
  EXPECT_EQ(r.cell<SelPC>("A_SWEEP_MODE")->selectionKey(), 2);
  EXPECT_EQ(r.cell<NumPC>("A_CURRENT_SWEEP_MEAS")->number(), 2);
  EXPECT_EQ(r.cell<NumPC>("A_SWEEP_MEAS_COUNT")->number(), 3);
  EXPECT_EQ(r.cell<NumPC>("A_START_PHASE_DELAY")->number(), 0);
  EXPECT_EQ(r.cell<NumPC>("A_END_PHASE_DELAY")->number(), 20);
  EXPECT_EQ(r.cell<NumPC>("A_PHASE_DELAY_INCREMENT")->number(), 10);
  EXPECT_STREQ(r.cell<StrPC>("A_MOVIE_FILE_NAME")->string(), "MyMovie2.dat");
  EXPECT_STREQ(r.cell<StrPC>("A_MOVIE_FILE_BASE")->string(), "MyMovie");
  EXPECT_EQ(r.cell<StrPC>("A_MOVIE_DATA_DIR")->string(), r.movieDir());
  // Outside a movie step only the movie flag is recorded.
  r.mgr->setAttrCellsFromLoad();
  EXPECT_EQ(r.cell<BoolPC>("A_MOVIE")->state(), 0);
  EXPECT_EQ(r.cell<NumPC>("A_CURRENT_SWEEP_MEAS")->number(), 2);
}

// A frame whose data file will not load is the application's error: the application answers its
// message, the playback hands it to the application to show (each failed frame once) and goes on
// with the next frame. A failure the load showed itself is not shown again, nor a user's abort,
// which pauses the playback even when the abort's message was already held before.
TEST(DynamicMovie, AFrameThatWillNotLoadIsShownAsTheApplicationsError) {
  using Failure = MovieClient::Failure;
  struct Case {
    Failure failure;
    std::string heldBefore;
    std::vector<std::string> removed;
    std::vector<std::string> messages;
    std::vector<int32_t> shown;
  } cases[] = {
      {Failure::kUnread, "", {"MyMovie2.dat", "MyMovie4.dat"}, {" Cannot open file. ", " Cannot open file. "}, {1, 3}},
      {Failure::kShownByLoad, "", {"MyMovie3.dat"}, {" Analysis failed. "}, {1, 2, 4}},
      {Failure::kUserAbort, " Processing aborted. ", {"MyMovie2.dat"}, {" Processing aborted. "}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.failure));
    MovieRig r(4);
    ASSERT_EQ(r.sweep(), "");
    r.app->failure = c.failure;
    r.app->current = c.heldBefore;
    for (const std::string& f : c.removed) ASSERT_TRUE(fs::remove(r.movieDir() + "/" + f));
    r.sel("P_MOVIE_PLAYBACK_ACTION")->selectionKey(0);
    EXPECT_EQ(r.text(r.mgr->execPlayMovie()), "");
    EXPECT_EQ(r.app->messages, c.messages);
    EXPECT_EQ(r.app->shown, c.shown);
    EXPECT_EQ(userAbortFlag, 1);
  }
}

TEST(DynamicMovie, ReferenceFrameSubtracted) {
  MovieRig r(3);
  ASSERT_EQ(r.sweep(), "");
  r.num("P_REFERENCE_MEASURMENT")->number(1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.text(r.mgr->execForwardMovie()), "");
  EXPECT_EQ(r.app->shown, (std::vector<int32_t>{0, 1, 2}));
  // Above the frame count: the cell refuses it while the movie is loaded; unloaded, the frame
  // load answers the reference message.
  r.mgr->unloadDynamicMovie();
  r.num("P_REFERENCE_MEASURMENT")->number(7);
  EXPECT_EQ(r.text(r.mgr->execForwardMovie()), " Invalid Reference Measurement. \n Must be between 1 and 3. ");
  r.mgr->unloadDynamicMovie();
  r.num("P_REFERENCE_MEASURMENT")->number(4);
  EXPECT_EQ(r.text(r.mgr->execForwardMovie()), " Invalid Reference Measurement. \n Must be between 1 and 3. ");
  r.mgr->unloadDynamicMovie();
  r.num("P_REFERENCE_MEASURMENT")->number(3);
  EXPECT_EQ(r.text(r.mgr->execForwardMovie()), "") << "the last frame as the reference";
  r.mgr->unloadDynamicMovie();
  r.num("P_REFERENCE_MEASURMENT")->number(HUGE_VAL);
  r.app->shown.clear();
  EXPECT_EQ(r.text(r.mgr->execForwardMovie()), "");
  EXPECT_EQ(r.app->shown, (std::vector<int32_t>{1}));
}

// The movie directory is emptied only when it holds this movie's file, after the user said yes;
// a script run empties nothing unless told to.
TEST(DynamicMovie, MovieDirectoryEmptiedOnlyWhenItIsTheMovies) {
  struct Case {
    const char* name;
    bool movieFile;
    int interactive;
    int answer;
    int allowScripts;
    bool emptied;
  } cases[] = {
      {"the movie's own directory, yes", true, 1, 1, 0, true},
      {"the movie's own directory, no", true, 1, 0, 0, false},
      {"a directory without the movie file", false, 1, 1, 0, false},
      {"a script run", true, 0, 1, 0, false},
      {"a script run that allows it", true, 0, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovieRig r;
    fs::create_directories(r.movieDir());
    std::ofstream(r.movieDir() + "/keep.txt") << "data";
    if (c.movieFile) std::ofstream(r.movieDir() + "/MyMovie.mpm") << "x";
    interactiveMode = c.interactive;
    g_answers = {c.answer};
    r.mgr->emptyMovieDirInScripts(c.allowScripts);
    const std::string said = r.sweep();
    interactiveMode = 1;
    EXPECT_EQ(fs::exists(r.movieDir() + "/keep.txt"), !c.emptied);
    EXPECT_EQ(said, c.emptied ? "" : " Cannot create movie. \n Select a new Movie File Base. ");
    EXPECT_EQ(r.app->measured, c.emptied ? 4 : 0);
  }
  // Never the current directory or a parent.
  MovieRig r;
  for (const char* dir : {".", "..", "/"}) EXPECT_NE(r.text(r.mgr->createDynamicMovieDir(dir, "MyMovie")), "") << dir;
}

TEST(DynamicMovie, FrameNamesThatLeaveTheDirectoryAreRefused) {
  for (const char* name : {"../outside.dat", "/etc/passwd", "C:evil.dat", "sub\\x.dat", ".."}) {
    MovieRig r;
    fs::create_directories(r.movieDir());
    dynMovie m;
    dyn_init_movie(&m);
    m.desiredMeasureCount = 1;
    ASSERT_EQ(dyn_alloc_movie_entries(&m), 0);
    ASSERT_EQ(dyn_append_movie_entry(&m, name, 100, 0), 0);
    ASSERT_EQ(dyn_write_movie_file(&m, (r.movieDir() + "/MyMovie.mpm").c_str()), 0);
    dyn_free_movie(&m);
    EXPECT_NE(r.text(r.mgr->execForwardMovie()), "") << name;
    EXPECT_TRUE(r.app->shown.empty()) << name;
    EXPECT_EQ(r.mgr->getDynamicMoviePtr()->playState, 0) << name;
  }
}

bool have_ffprobe() { return std::system("command -v ffprobe >/dev/null 2>&1") == 0; }

std::string probe(const std::string& path) {
  std::string out;
  const std::string cmd = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                          "stream=width,height,r_frame_rate,nb_read_frames -of default=noprint_wrappers=1 '" +
                          path + "' 2>&1";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(DynamicMovie, AviAsTheOutsideReaderSeesIt) {
  if (!have_ffprobe()) GTEST_SKIP() << "ffprobe is not installed (scripts/setup installs ffmpeg)";
  struct Case {
    int32_t action;
    int fps;
    const char* said;
    const char* probed;
  } cases[] = {
      {0, 2, "", "width=8\nheight=6\nr_frame_rate=2/1\nnb_read_frames=5\n"},
      {2, 5, "", "width=8\nheight=6\nr_frame_rate=5/1\nnb_read_frames=9\n"},
      {0, 6, " Invalid Frames Per Sec. \n Must be between 1 and 5. ", ""},
      {1, 1, "", "width=8\nheight=6\nr_frame_rate=1/1\nnb_read_frames=5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    MovieRig r(5);
    ASSERT_EQ(r.sweep(), "");
    r.sel("P_MOVIE_PLAYBACK_ACTION")->selectionKey(c.action);
    r.num("P_FRAMES_PER_SEC")->number(c.fps);
    const std::string path = r.tmp.path() + "/MyMovie.avi";
    EXPECT_EQ(r.text(r.mgr->saveAviMovieTo(path.c_str())), c.said);
    EXPECT_EQ(fs::exists(path), *c.probed != 0);
    if (*c.probed) {
      EXPECT_EQ(probe(path), c.probed);
    }
    EXPECT_EQ(r.mgr->getDynamicMoviePtr()->playState, 0);
  }
}

// The application window a conversion captures: a real view on the headless screen painting
// the frame shown in one of three colours; the client's loads repaint it and note what the
// screen then shows at its centre.
struct ScreenMovie : layertest::LayerFixture {
  // The display's colour map, which gives a capture the screen's colours.
  void SetUp() override {
    layertest::LayerFixture::SetUp();
    map = ColorMap::createFor(display);
  }
  void TearDown() override {
    plottest::endDrawing(map, [this] { layertest::LayerFixture::TearDown(); });
  }
  ColorMap* map = nullptr;
  StdVw* window = nullptr;
  std::vector<uint32_t> seen;  // the screen's pixel at the window's centre after each load
};

// The user of the save dialog: notes what it was asked and saves under the name offered.
struct SaveAsOffered : fdlg::FileDialogUser {
  fdlg::Request asked;
  fdlg::Answer run(fdlg::Session& s, uint32_t&) override {
    asked = s.request();
    return fdlg::Answer::Ok;
  }
  void message(const std::string&, const std::string&) override {}
  bool ask(const std::string&) override { return true; }
};

// Each frame of a file the decoder reads, as 24-bit RGB rows from the top.
std::vector<std::vector<uint8_t>> decoded_frames(const std::string& path, int w, int h) {
  std::vector<std::vector<uint8_t>> frames;
  const std::string cmd = "ffmpeg -nostdin -v error -i '" + path + "' -f rawvideo -pix_fmt rgb24 - </dev/null 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return frames;
  std::vector<uint8_t> f(size_t(w) * size_t(h) * 3);
  while (std::fread(f.data(), 1, f.size(), p) == f.size()) frames.push_back(f);
  pclose(p);
  return frames;
}

TEST_F(ScreenMovie, ConvertMovieSavesTheWindowAsTheDialogChose) {
  if (!have_ffprobe()) GTEST_SKIP() << "ffprobe is not installed (scripts/setup installs ffmpeg)";
  window = rt::make<StdVw>();
  window->originExtent(pt_make(20, 10), pt_make(64, 48));
  window->borderWidth(0);
  root->addFrontLayer(window);
  window->show();
  MovieRig r(5);
  ASSERT_EQ(r.sweep(), "");
  r.sel("P_MOVIE_PLAYBACK_ACTION")->selectionKey(2);  // Loop - Bounce: 9 frames
  r.num("P_FRAMES_PER_SEC")->number(5);
  auto* files = rt::make<FileManager>();
  r.app->files = files;
  r.app->window = window;
  // The loads of the conversion repaint the window in the frame's colour.
  r.app->paint = [this](rt::Object* w, int shown) {
    static_cast<StdVw*>(w)->insideColorIndex(layertest::kRed + shown % 3);
    static_cast<StdVw*>(w)->display();
    EventQ::sync();
    seen.push_back(screen.pixel(20 + 32, 10 + 24));
  };
  SaveAsOffered user;
  fdlg::setFileDialogUser(&user);
  const int savedDialogs = startupSettings.useWindowsDialogs;
  startupSettings.useWindowsDialogs = 1;
  r.mgr->userConvertMovie();
  startupSettings.useWindowsDialogs = savedDialogs;
  fdlg::setFileDialogUser(nullptr);
  EXPECT_TRUE(user.asked.save);
  EXPECT_EQ(user.asked.defaultName, "MyMovie.avi");
  EXPECT_EQ(user.asked.initialDir, r.movieDir());
  const std::string avi = r.movieDir() + "/MyMovie.avi";
  ASSERT_TRUE(fs::exists(avi));
  EXPECT_EQ(dynamic_movie_test::probe(avi), "width=64\nheight=48\nr_frame_rate=5/1\nnb_read_frames=9\n");
  // Every frame is the window as the screen showed it for that step of the bounce.
  const auto frames = decoded_frames(avi, 64, 48);
  ASSERT_EQ(frames.size(), 9u);
  ASSERT_EQ(seen.size(), 9u);
  for (size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE(k);
    const uint8_t* px = &frames[k][(24 * 64 + 32) * 3];
    EXPECT_EQ(uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2], seen[k] & 0xFFFFFF);
  }
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_TRUE(r.app->messages.empty());
  window->removeFromBackLayer();
  window->free();
  files->free();
}

// What the user does at the n-th look at the events during a playback.
std::function<void()> g_at_look;
int g_looks = 0;
void look() {
  ++g_looks;
  if (g_at_look) g_at_look();
}

// Playback reads the events after each frame: Escape pauses, a click on the Pause button's view
// pauses, a click elsewhere is swallowed and the playback goes on.
TEST_F(ScreenMovie, EscapeOrTheViewOfPauseStopsAPlayback) {
  MovieRig r(5);
  ASSERT_EQ(r.sweep(), "");
  auto* pauseCell = r.mgr->cellWithIdent("B_PAUSE_MOVIE");
  auto* cfg = static_cast<ActVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), pauseCell, nullptr));
  ActVw* pause = ActVw::createViewOf(ActVw::staticClass(), cfg, nullptr);
  pause->attachTo(root);
  pause->outsideOrigin(pt_make(200, 100));
  pause->show();
  rt::OrdCltn* views = r.mgr->getViewsFor(pauseCell);
  ASSERT_NE(views, nullptr);
  EXPECT_EQ(views->size(), 1u);
  EXPECT_EQ(views->at(0), pause);
  views->free();
  const PT on = pt_make(pause->centerX(), pause->centerY());
  struct Case {
    const char* name;
    int32_t action;
    int at;  // the look at which the user acts
    std::function<void()> act;
    std::vector<int32_t> shown;
    int32_t state;
  } cases[] = {
      {"Escape during a bounce", 2, 3, [this] { screen.press(win::VK_ESCAPE); }, {1, 2, 3}, 2},
      {"Pause clicked", 2, 2,
       [this, on] {
         screen.mouseMove(pt_x(on), pt_y(on));
         screen.click(present::kButtonLeft);
       },
       {1, 2}, 2},
      {"a click elsewhere goes unheeded", 0, 2,
       [this] {
         screen.mouseMove(5, 5);
         screen.click(present::kButtonLeft);
       },
       {1, 2, 3, 4, 5}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r.mgr->unloadDynamicMovie();
    r.app->shown.clear();
    r.sel("P_MOVIE_PLAYBACK_ACTION")->selectionKey(c.action);
    g_looks = 0;
    g_at_look = [&] {
      if (g_looks == c.at) c.act();
      if (g_looks > 20) screen.press(win::VK_ESCAPE);  // a runaway playback ends
    };
    modalInputSource = look;
    EXPECT_EQ(r.text(r.mgr->execPlayMovie()), "");
    modalInputSource = nullptr;
    EXPECT_EQ(r.app->shown, c.shown);
    EXPECT_EQ(r.mgr->getDynamicMoviePtr()->playState, c.state);
  }
  g_at_look = nullptr;
  pause->free();
  cfg->free();
}

}  // namespace
}  // namespace dynamic_movie_test
