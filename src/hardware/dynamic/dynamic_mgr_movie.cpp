// Dynamic movies: the movie directory and its names, the frames a sweep saves, the movie file
// read back, one frame shown at a time (forward, back, jump, play with its playback actions),
// a reference frame subtracted, and the AVI file made by capturing a window for every frame.
//
// Paths use '/' inside the program; a '\' typed in the directory cell is read as '/'.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fs/dir_util.h"
#include "core/fs/path_util.h"
#include "core/hooks.h"
#include "core/key_codes.h"
#include "core/record_alloc.h"
#include "core/records.h"
#include "instrument/board_link.h"
#include "files/movies/avi_writer.h"
#include "files/data_file/data_file.h"
#include "files/movies/movie_file.h"
#include "hardware/dynamic/dynamic_mgr.h"
#include "hardware/dynamic/dynamic_mgr_cells.h"
#include "hardware/interf_hw.h"
#include "model/file_name_text.h"
#include "model/item_codes.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "platform/gdi/gdi.h"
#include "units/no_value.h"
#include "runtime/char_string.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "views/std_vw.h"
#include "runtime/ord_cltn.h"
#include "model/cells/config.h"
#include "toolkit/display/cursor.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/layer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_event.h"
#include "views/std_vw_cfg.h"

using namespace dyn_cells;

namespace dynamic_mgr_movie_local {
// A null view or an object that is not a Layer counts as a miss, so a list of mixed objects can be
// tested without checking each one first.
bool inside(rt::Object* view, PT p) {
  return view && view->isKindOf(Layer::staticClass()) && static_cast<Layer*>(view)->containsPt(p);
}

// What the user did while a playback showed its last frame: every waiting event is read and
// none is passed on. Escape pauses, and so does a left-button press on one of the Pause button's
// views; over those views the pointer is the arrow rather than the busy cursor.
void read_playback_events(DynamicMgr* mgr) {
  // With nobody to answer, the queue is left unread and playback runs on to its own end.
  if (modalNobodyToAnswer()) return;
  modalFeed();
  // getViewsFor builds a new list for the caller, or gives null when the button has no view on
  // screen; the list is freed below, the views in it are not.
  rt::OrdCltn* pause = mgr->getViewsFor(mgr->cellWithIdent("B_PAUSE_MOVIE"));
  Cursor* shown = Cursor::current();
  while (EventQ::eventReady()) {
    const uint32_t type = EventQ::readEvent();
    const gpEvent& e = gp_currentEvent;
    bool over = false;
    for (uint32_t i = 0; pause && i < pause->size() && !over; ++i) over = inside(pause->at(int(i)), e.position);
    Cursor* want = over ? Cursor::builtin(Cursor::kArrow) : Cursor::waitCursor();
    // `shown` remembers the last cursor set, so a run of pointer moves over the same area does not
    // set the same cursor again.
    if (want && want != shown) Cursor::currentCursor(shown = want);
    if ((type == kEvKeyboard && e.character == kKeyEscape) || (over && type == kEvLeftButtonDown)) {
      // Pausing only changes playState; execPlayMovie notices it after this hook returns and
      // leaves its loop. The answer is a message for a movie that is not playing, which has no use
      // here and is dropped.
      rt::CharString* said = mgr->execPauseMovie();
      if (said) said->free();
      EventQ::flush();
      break;
    }
  }
  if (pause) pause->free();
}
}  // namespace dynamic_mgr_movie_local

// A replaceable hook, called by execPlayMovie once after each frame that loads without a message
// or an abort. Null is allowed and means no events are read between frames.
void (*dynamic_movie_events)(DynamicMgr* mgr) = dynamic_mgr_movie_local::read_playback_events;

// Finds views in two steps: from the cell to its configs, then from each config to its views. Both
// links are checked in both directions, since a dependents list may also hold objects of other
// kinds. The answer is null, not an empty list, when nothing matches; otherwise the caller frees
// the list.
rt::OrdCltn* DynamicMgr::getViewsFor(rt::Object* cell) {
  if (!cell || !cell->isKindOf(ParamCell::staticClass())) return nullptr;
  const rt::Class* configClass = static_cast<ParamCell*>(cell)->configClass();
  rt::OrdCltn* views = nullptr;
  rt::OrdCltn* configs = cell->dependents();
  for (uint32_t i = 0; configs && i < configs->size(); ++i) {
    rt::Object* o = configs->at(int(i));
    // The exact-class test picks the cell's own kind of config; the isKindOf test is what makes
    // the cast below valid.
    if (!o->isMemberOf(configClass) || !o->isKindOf(Config::staticClass())) continue;
    auto* c = static_cast<Config*>(o);
    if (c->client() != cell) continue;
    const rt::Class* viewClass = c->viewClass();
    rt::OrdCltn* shown = c->dependents();
    for (uint32_t j = 0; shown && j < shown->size(); ++j) {
      rt::Object* v = shown->at(int(j));
      // A view can depend on a config without being its view, so its own `config` must lead back
      // to this one.
      if (!v->isMemberOf(viewClass) || !v->respondsTo(rt::sel<"config">) || v->perform(rt::sel<"config">).obj() != c)
        continue;
      if (!views) views = rt::make<rt::OrdCltn>();
      views->add(v);
    }
  }
  return views;
}

namespace dynamic_mgr_movie_local {

// Compared with errorNum while userAbortFlag is set, to tell a user's abort from other failures.
constexpr int kProcessingAborted = 916;
constexpr char kSeparator = '/';
constexpr const char* kMovieExists =
    " The movie directory exists and has data. \n Do you want to delete the contents of the directory? ";
constexpr const char* kCannotCreate = " Cannot create movie. \n Select a new Movie File Base. ";

// These three casts are unchecked: the index used with p_ or a_ must belong to a cell of the
// matching type.
NumPC* num(ParamCell* c) { return static_cast<NumPC*>(c); }
SelPC* sel(ParamCell* c) { return static_cast<SelPC*>(c); }
StrPC* text(ParamCell* c) { return static_cast<StrPC*>(c); }

// The text goes through "%s" so that a percent sign in it is not read as a format. The result is a
// new string that the receiver must free; throughout these methods a null answer means success.
rt::CharString* message(const char* t) { return rt::CharString::sprintf("%s", t); }
rt::CharString* error_message(int err) { return message(messageText(errorNumToMessage(err))); }

// The first character must be a letter or digit; later ones may also be one of the listed marks.
// strchr would also match the terminating zero, so callers must stop before it, as
// expandDynamicMovieBase does.
bool base_char(char c, bool first) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return !first && std::strchr("!#%+-_.", c) != nullptr;
}

// A frame name from a movie file must name a file inside the movie directory.
bool plain_file_name(const char* name) {
  // Separators and ':' are refused because the name is later joined to the movie directory, and
  // "." and ".." because they name directories.
  if (!name || !*name || !std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') return false;
  return true;
}

double now_ms() {
  using namespace std::chrono;
  // steady_clock does not jump when the system time is changed, so differences are reliable; the
  // value itself is not a time of day.
  return double(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace dynamic_mgr_movie_local

DynamicMgr* DynamicMgr::expandDynamicMovieBase(char* base) {
  // Works in place and keeps the length. For example "-my run" becomes "_my_run": '-' is not
  // allowed first, and the blank is not allowed anywhere. Null and empty text pass through
  // unchanged.
  for (char* p = base; p && *p; ++p)
    if (!dynamic_mgr_movie_local::base_char(*p, p == base)) *p = '_';
  return this;
}

rt::CharString* DynamicMgr::expandDynamicMovieDir(char* dir, const char* base, int32_t maxLen) {
  // Rewrites `dir` in place as directory plus base, so the buffer needs maxLen + 1 bytes. With
  // base "scan", the text data\\runs (two backslashes) becomes "data/runs/scan", and an empty text
  // becomes "./scan".
  char expanded[81] = "";
  // Item codes are expanded first, so the characters they produce go through the same replacement
  // and separator handling as typed ones.
  if (rt::CharString* why = expandItemCodes(client_, dir, expanded, sizeof expanded)) {
    rt::CharString* m = rt::CharString::sprintf(" Error evaluating the directory value. \n%s", why->str());
    why->free();
    return m;
  }
  replaceInvalidChars(expanded, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#%+-:_.\\/@", '_');
  std::string d;
  for (const char* p = expanded; *p; ++p) {
    const char c = *p == '\\' ? dynamic_mgr_movie_local::kSeparator : *p;
    // A separator straight after another is dropped, so doubled ones, typed or produced by an item
    // code, leave a single '/'.
    if (c == dynamic_mgr_movie_local::kSeparator && !d.empty() && d.back() == dynamic_mgr_movie_local::kSeparator) continue;
    d += c;
  }
  if (d.empty()) d = ".";
  // A path already ending in '/' gets no second one before the base is added.
  if (d.back() != dynamic_mgr_movie_local::kSeparator) d += dynamic_mgr_movie_local::kSeparator;
  d += base;
  std::snprintf(dir, size_t(maxLen) + 1, "%s", d.c_str());
  return nullptr;
}

rt::CharString* DynamicMgr::createDynamicMovieDir(const char* dir, const char* base) {
  // A directory that does not exist yet is simply made, further down; the checks in this branch
  // guard the deletion of existing contents.
  if (u_dir_status(dir)) {
    // Only a directory that holds this movie's own file is emptied, and never the current
    // directory, a parent or the root; a script or remote run empties none unless told to.
    char movieFile[300];
    std::snprintf(movieFile, sizeof movieFile, "%s%c%s.mpm", dir, dynamic_mgr_movie_local::kSeparator, base);
    const std::string last = fileNameOfPath(dir);
    const bool special = !std::strcmp(dir, "/") || last == "." || last == ".." || last.empty();
    // The movie's own .mpm file is the proof of ownership: a directory without it is refused even
    // if it is empty.
    const bool ours = u_file_status(movieFile);
    if (special || !ours) return dynamic_mgr_movie_local::message(dynamic_mgr_movie_local::kCannotCreate);
    // In interactive mode the question must be both available and answered yes; with no
    // decideWarning hook the directory is left alone.
    const bool allowed = interactiveMode ? interf_hw_ui.decideWarning && interf_hw_ui.decideWarning(dynamic_mgr_movie_local::kMovieExists)
                                         : emptyMovieDirInScripts_ != 0;
    if (!allowed) return dynamic_mgr_movie_local::message(dynamic_mgr_movie_local::kCannotCreate);
    if (int e = u_remove_dir_contents(dir, "*.*")) return dynamic_mgr_movie_local::message(errorNumToText(e));
    return nullptr;
  }
  if (int e = u_make_dir_path(dir)) return dynamic_mgr_movie_local::message(errorNumToText(e));
  return nullptr;
}

namespace dynamic_mgr_movie_local {
// The cleaned base and the movie directory from the two cells.
rt::CharString* movie_names(DynamicMgr* m, ParamCell* baseCell, ParamCell* dirCell, char* base, size_t baseSize,
                            char* dir) {
  // The base is cleaned before the directory is built because it becomes the directory's last
  // part. `dir` must hold at least 81 bytes, the 80 characters passed on plus the terminator.
  std::snprintf(base, baseSize, "%s", text(baseCell)->string());
  m->expandDynamicMovieBase(base);
  std::snprintf(dir, 81, "%s", text(dirCell)->string());
  return m->expandDynamicMovieDir(dir, base, 80);
}
}  // namespace dynamic_mgr_movie_local

rt::CharString* DynamicMgr::getDynamicMovieFile(char* path, int32_t maxLen) {
  // The path is worked out anew from the two cells on each call, so it follows their present text.
  // Directory "data" and base "scan" give "data/scan/scan.mpm". maxLen does not count the
  // terminator.
  char base[32], dir[96];
  if (rt::CharString* m = dynamic_mgr_movie_local::movie_names(this, p_[kMovieFileBase], p_[kMovieDataDir], base, sizeof base, dir)) return m;
  std::snprintf(path, size_t(maxLen) + 1, "%s%c%s.mpm", dir, dynamic_mgr_movie_local::kSeparator, base);
  return nullptr;
}

rt::CharString* DynamicMgr::prepareDynamicMovie(char* base, char* dir) {
  // Fills the caller's buffers with the cleaned names, which saveDynamicMovieFrame later takes as
  // arguments. `base` must hold 32 bytes and `dir` 81.
  if (rt::CharString* m = dynamic_mgr_movie_local::movie_names(this, p_[kMovieFileBase], p_[kMovieDataDir], base, 32, dir)) return m;
  if (rt::CharString* m = createDynamicMovieDir(dir, base)) return m;
  char path[261];
  return getDynamicMovieFile(path, 260);
}

rt::CharString* DynamicMgr::saveDynamicMovieData(const char* base, const char* dir, int32_t number, int32_t digits) {
  char name[64], path[400];
  // The number is padded with zeros to `digits` places: base "scan", number 7 and 3 digits give
  // "scan007.dat". A longer number is written in full.
  std::snprintf(name, sizeof name, "%s%0*d.dat", base, int(digits), int(number));
  void* box = nullptr;
  if (interactiveMode && interf_hw_ui.show) {
    rt::CharString* t = rt::CharString::sprintf(" Saving data file \"%s\" to directory \n \"%s\" ", name, dir);
    box = interf_hw_ui.show(t->str());
    t->free();
  }
  std::snprintf(path, sizeof path, "%s%c%s", dir, dynamic_mgr_movie_local::kSeparator, name);
  rt::CharString* answer = nullptr;
  if (client_ && client_->respondsTo(rt::sel<"saveDataTo:">))
    answer = client_->perform(rt::sel<"saveDataTo:">, static_cast<const char*>(path)).as<rt::CharString>();
  // The answer cells change only when no message came back. saveDynamicMovieFrame relies on this
  // order, since it reads the file name back from kAMovieFileName.
  if (!answer) {
    dynamic_mgr_movie_local::text(a_[kAMovieFileBase])->string(base);
    dynamic_mgr_movie_local::text(a_[kAMovieFileName])->string(name);
    dynamic_mgr_movie_local::text(a_[kAMovieDataDir])->string(dir);
  }
  // Reached after success and failure alike, so the box does not stay on screen.
  if (box && interf_hw_ui.remove) interf_hw_ui.remove(box);
  return answer;
}

rt::CharString* DynamicMgr::saveDynamicMovieFrame(const char* base, const char* dir, int32_t number, int32_t digits,
                                                  float frequency, int32_t phase) {
  // The data file comes first, so a frame whose save reports a failure gets no entry in the movie.
  if (rt::CharString* m = saveDynamicMovieData(base, dir, number, digits)) return m;
  char path[261];
  if (rt::CharString* m = getDynamicMovieFile(path, 260)) return m;
  int e = dyn_append_movie_entry(movie_, dynamic_mgr_movie_local::text(a_[kAMovieFileName])->string(), frequency, uint16_t(phase));
  // The movie file is written after each added entry, so a sweep that stops early still leaves a
  // movie that lists its frames so far.
  if (!e) e = dyn_write_movie_file(movie_, path);
  return e ? dynamic_mgr_movie_local::error_message(e) : nullptr;
}

namespace dynamic_mgr_movie_local {
void set_frame_limits(ParamCell* ref, ParamCell* jump, double limit) {
  // Both cells take 1-based frame numbers and share one upper limit: the frame count while a movie
  // is loaded, kNoValue after it is unloaded.
  num(ref)->maxNumber(limit);
  num(jump)->maxNumber(limit);
}
}  // namespace dynamic_mgr_movie_local

rt::CharString* DynamicMgr::loadDynamicMovie() {
  char path[261];
  // The path is settled before the old movie is freed, so a bad directory value leaves the loaded
  // movie as it was.
  if (rt::CharString* m = getDynamicMovieFile(path, 260)) return m;
  dyn_free_movie(movie_);
  int e = dyn_read_movie_file(movie_, path);
  // One unacceptable name rejects the whole movie. The loop also ends at once when the read itself
  // failed, and so does not look at entries that may not be there.
  for (uint32_t i = 0; !e && i < movie_->actualMeasureCount; ++i)
    if (!dynamic_mgr_movie_local::plain_file_name(movie_->entries[i].fileName)) e = ERR_CORRUPT_DATA_FILE;
  // Frames are looked for beside the movie file just read, whatever directory they were first
  // saved in.
  if (!e) e = dyn_set_data_dir(movie_, getdirname(path));
  if (e) {
    // A movie that fails part way is dropped, so that no later step works on half of it.
    dyn_free_movie(movie_);
    return dynamic_mgr_movie_local::error_message(e);
  }
  playbackStep_ = 1;
  // playState 0 makes play, forward, back and jump load the movie first; 1 means it is playing; 2
  // means it is loaded and standing still.
  movie_->playState = 2;
  updateDependentsSweepInfo();
  dynamic_mgr_movie_local::set_frame_limits(p_[kReferenceMeasurement], p_[kJumpToFrame], movie_->actualMeasureCount);
  return nullptr;
}

DynamicMgr* DynamicMgr::unloadDynamicMovie() {
  dyn_free_movie(movie_);
  updateDependentsSweepInfo();
  dynamic_mgr_movie_local::set_frame_limits(p_[kReferenceMeasurement], p_[kJumpToFrame], kNoValue);
  return this;
}

rt::CharString* DynamicMgr::loadDynamicMovieEntry(int64_t k) {
  dynMovie* m = movie_;
  // `k` counts from 0, while the numbers users type count from 1. This check also catches steps in
  // an empty movie, where the buttons ask for entry 0 or -1.
  if (k < 0 || k >= int64_t(m->actualMeasureCount)) return dynamic_mgr_movie_local::message(" Invalid movie entry. ");
  const double r = dynamic_mgr_movie_local::num(p_[kReferenceMeasurement])->number();
  const bool wantRef = r != kNoValue;
  // The reference is read again only when the wanted frame differs from the one held, so a
  // playback does not reload it for each frame. A cell value of 3 means index 2; referenceIndex -2
  // means no reference.
  if (wantRef && int64_t(r) - 1 != m->referenceIndex) {
    const int64_t ri = int64_t(r) - 1;
    if (ri < 0 || ri >= int64_t(m->actualMeasureCount))
      return rt::CharString::sprintf(" Invalid Reference Measurement. \n Must be between 1 and %d. ",
                                     int(m->actualMeasureCount));
    std::string path = std::string(m->movieDataDir) + dynamic_mgr_movie_local::kSeparator + m->entries[ri].fileName;
    datamat map;
    dfAttr attr{};
    dm_init_data(&map);
    int e = df_read_data_file(path.c_str(), nullptr, &attr, nullptr, &map);
    if (!e) e = dyn_set_ref_info(m, &map, &attr, int32_t(ri));
    // Runs whether the read worked or not; dm_init_data above makes the record valid before the
    // attempt.
    dm_free_data(&map);
    if (e) return dynamic_mgr_movie_local::message(e == ERR_NO_MEM ? " Out of memory. " : " Cannot read file. ");
  } else if (!wantRef && m->referenceIndex != -2) {
    (void)dyn_set_ref_info(m, nullptr, nullptr, -2);
  }
  // Set before the load, so a frame that cannot be read still counts as the current one and the
  // next step moves past it. A bad reference returns earlier and leaves the position alone.
  m->currentEntry = int32_t(k);
  const std::string path = std::string(m->movieDataDir ? m->movieDataDir : ".") + dynamic_mgr_movie_local::kSeparator + m->entries[k].fileName;
  if (client_ && client_->respondsTo(rt::sel<"resetContextAttributes">))
    client_->perform(rt::sel<"resetContextAttributes">);
  rt::Object* app = model_;
  // Returns a copy of the text, because the load that follows may replace the application's
  // message.
  auto held = [app]() -> std::string {
    const char* t = app && app->respondsTo(rt::sel<"errorMessageSTR">) ? app->perform(rt::sel<"errorMessageSTR">).str() : nullptr;
    return t ? t : "";
  };
  const std::string before = held();
  rt::CharString* answer = nullptr;
  // Subtraction needs both a reference and a client that offers the longer selector; otherwise the
  // frame is loaded as it is.
  if (m->referenceIndex == -2 || !client_->respondsTo(rt::sel<"loadDataFrom:subtractData:subtractAttr:">)) {
    if (client_ && client_->respondsTo(rt::sel<"loadDataFrom:">))
      answer = client_->perform(rt::sel<"loadDataFrom:">, path.c_str()).as<rt::CharString>();
  } else {
    answer = client_
                 ->perform(rt::sel<"loadDataFrom:subtractData:subtractAttr:">, path.c_str(),
                           rt::Value::record(m->referenceMap, 0), rt::Value::record(m->referenceAttr, 0))
                 .as<rt::CharString>();
  }
  // The application answers a failed load with its message and leaves the showing to whoever
  // asked, as the file manager shows it after a Load: the frame's failure becomes the
  // application's error, shown by its report mode (during a playback logged and boxed for a
  // second). A message the load itself gave the application was shown when it was set, and a
  // user's abort was told when it was asked for; its error number, which pauses a playback, is
  // left as it is.
  if (answer) {
    const std::string now = held();
    // The message counts as already shown only if the held text changed during the load and now
    // equals the answer. An old message with the same words does not count, so a second frame
    // failing in the same way is still reported.
    const bool shown = now != before && now == answer->str();
    const bool aborted = userAbortFlag && app && app->respondsTo(rt::sel<"errorNum">) &&
                         app->perform(rt::sel<"errorNum">).integer() == dynamic_mgr_movie_local::kProcessingAborted;
    if (!shown && !aborted && app && app->respondsTo(rt::sel<"errorMessage:">))
      app->perform(rt::sel<"errorMessage:">, answer);
    answer->free();
  }
  // After an abort the answer cells and dependents keep what they showed before.
  if (!userAbortFlag) {
    dynamic_mgr_movie_local::text(a_[kAMovieFileBase])->string(fileNameOfPath(m->movieDataDir));
    dynamic_mgr_movie_local::text(a_[kAMovieFileName])->string(m->entries[k].fileName);
    dynamic_mgr_movie_local::text(a_[kAMovieDataDir])->string(m->movieDataDir);
    updateDependents(uint32_t(k));
  }
  // A failed frame load also ends here with null, so playback goes on to the next frame. Messages
  // are returned only for a bad entry number or a reference problem, and those stop the caller.
  return nullptr;
}

rt::CharString* DynamicMgr::showEntry(int64_t k) {
  // sequenceActive_ and the dependents' enabled state are switched together around the load and
  // switched back whatever it answers.
  sequenceActive_ = 1;
  updateDependentsDynamicEnabled(1);
  rt::CharString* answer = loadDynamicMovieEntry(k);
  sequenceActive_ = 0;
  updateDependentsDynamicEnabled(0);
  return answer;
}

rt::CharString* DynamicMgr::execForwardMovie() {
  dynMovie* m = movie_;
  if (!m->playState) {
    if (rt::CharString* e = loadDynamicMovie()) return e;
    // -1 stands for "before the first frame", so the step at the end shows entry 0.
    m->currentEntry = -1;
  }
  const int32_t action = dynamic_mgr_movie_local::sel(p_[kPlaybackAction])->selectionKey();
  // The signed casts matter: with no frames the count minus 1 must be -1, not a huge unsigned
  // number. With 5 frames and current entry 4, action 1 goes back to -1 and shows entry 0, while
  // the other actions answer that the end is reached.
  if (m->currentEntry != -1 && int64_t(m->currentEntry) >= int64_t(m->actualMeasureCount) - 1) {
    if (action != 1) return dynamic_mgr_movie_local::message(" Dynamic movie is at the end of the playback. ");
    m->currentEntry = -1;
  }
  return showEntry(int64_t(m->currentEntry) + 1);
}

rt::CharString* DynamicMgr::execBackMovie() {
  dynMovie* m = movie_;
  if (!m->playState) {
    if (rt::CharString* e = loadDynamicMovie()) return e;
    // One past the last frame, so the first step back shows the last one.
    m->currentEntry = int32_t(m->actualMeasureCount);
  }
  const int32_t action = dynamic_mgr_movie_local::sel(p_[kPlaybackAction])->selectionKey();
  // -1, the position before the first frame, is treated like entry 0: there is nothing further
  // back, and only action 1 goes round to the last frame.
  if (m->currentEntry == 0 || m->currentEntry == -1) {
    if (action != 1) return dynamic_mgr_movie_local::message(" Dynamic movie is at the beginning of the playback. ");
    m->currentEntry = int32_t(m->actualMeasureCount);
  }
  return showEntry(int64_t(m->currentEntry) - 1);
}

rt::CharString* DynamicMgr::execPauseMovie() {
  if (!movie_->playState) return dynamic_mgr_movie_local::message(" Dynamic movie is not playing. ");
  // Nothing is interrupted here; a running playback sees the 2 after its current frame and stops.
  movie_->playState = 2;
  return nullptr;
}

rt::CharString* DynamicMgr::execPlayMovie() {
  dynMovie* m = movie_;
  const int32_t action = dynamic_mgr_movie_local::sel(p_[kPlaybackAction])->selectionKey();
  const int32_t savedMode =
      client_ && client_->respondsTo(rt::sel<"errorReportMode">) ? int32_t(client_->perform(rt::sel<"errorReportMode">).integer()) : 0;
  auto setMode = [&](int32_t mode) {
    if (client_ && client_->respondsTo(rt::sel<"errorReportMode:">)) client_->perform(rt::sel<"errorReportMode:">, mode);
  };
  // Mode 6 holds for the whole playback, so the saved mode has to be restored on each way out,
  // including the early return after a failed load.
  setMode(6);
  int64_t index = 0;
  const bool fresh = !m->playState;
  if (fresh) {
    if (rt::CharString* e = loadDynamicMovie()) {
      setMode(savedMode);
      return e;
    }
    playbackStep_ = 1;
  }
  // Counted after the load: a movie loaded here has its frames only now.
  const int64_t n = m->actualMeasureCount;
  // Action 2 runs to and fro. Resuming at either end turns the direction inward: with 4 frames and
  // current entry 3 the step becomes -1 and playback starts at 2. In between, the earlier
  // direction is kept.
  if (!fresh && action == 2) {
    const int64_t at = m->currentEntry;
    if (at >= n - 1) playbackStep_ = -1;
    if (at <= 0) playbackStep_ = 1;
    index = at + playbackStep_;
  } else if (!fresh) {
    // Other actions resume at the next frame and start over after the last one. The test on n
    // avoids a division by zero for an empty movie.
    index = n ? (int64_t(m->currentEntry) + 1) % n : 0;
  }
  if (index == 0) updateDependentsSweepInfo();
  const double fps = dynamic_mgr_movie_local::num(p_[kFramesPerSec])->number();
  // Milliseconds per frame, cut to a whole number: 20 frames per second give 50, and an empty cell
  // counts as 15 and gives 66.
  const int64_t period = int64_t(1.0 / (fps == kNoValue ? 15 : fps) * 1000);
  m->playState = 1;
  sequenceActive_ = 1;
  updateDependentsDynamicEnabled(1);
  rt::CharString* answer = nullptr;
  while (index >= 0 && index < n) {
    const double start = dynamic_mgr_movie_local::now_ms();
    answer = loadDynamicMovieEntry(index);
    // An abort becomes a pause: any message is freed and replaced by the pause's answer, which is
    // null because playState is 1 here. The movie stays loaded and can be resumed.
    if (userAbortFlag && client_ && client_->respondsTo(rt::sel<"errorNum">) &&
        client_->perform(rt::sel<"errorNum">).integer() == dynamic_mgr_movie_local::kProcessingAborted) {
      if (answer) answer->free();
      answer = execPauseMovie();
      break;
    }
    if (answer) break;
    if (dynamic_movie_events) dynamic_movie_events(this);
    // The event hook may have paused the movie; checking before the index moves leaves
    // currentEntry on the frame last shown.
    if (m->playState != 1) break;
    if (action == 1) index = (index + 1) % n;
    else if (action == 2) {
      // The direction turns before the step, so the end frames are not shown twice in a row: 3
      // frames run 0, 1, 2, 1, 0, 1.
      if ((playbackStep_ > 0 && index >= n - 1) || (playbackStep_ < 0 && index <= 0)) playbackStep_ = -playbackStep_;
      index += playbackStep_;
    } else {
      ++index;
    }
    // Loading and event time count towards the period: a frame that took 30 of 50 ms waits 20
    // more, and one that took longer is followed at once.
    const int64_t wait = period - int64_t(dynamic_mgr_movie_local::now_ms() - start);
    if (wait > 0) inst_sleep_ms(int32_t(wait));
  }
  sequenceActive_ = 0;
  updateDependentsDynamicEnabled(0);
  setMode(savedMode);
  // A playback that ran out or stopped on a message is left loaded and standing, so the next step
  // or play goes on from currentEntry without reading the file again.
  if (m->playState == 1) m->playState = 2;
  return answer;
}

void DynamicMgr::jumpToFrame() {
  rt::CharString* error = nullptr;
  // The load comes first because the range check needs the frame count.
  if (!movie_->playState) error = loadDynamicMovie();
  const double v = dynamic_mgr_movie_local::num(p_[kJumpToFrame])->number();
  if (!error && v != kNoValue) {
    // A negative number turns into a very large unsigned one and so fails the upper limit test
    // below.
    const uint32_t n = uint32_t(int64_t(v));
    if (n > movie_->actualMeasureCount) {
      error = rt::CharString::sprintf(" Invalid Jump To Frame. \n Must be between 1 and %d. ",
                                      int(movie_->actualMeasureCount));
    } else {
      // The 1-based number is one more than the wanted index, and execBackMovie steps back by one:
      // 3 sets currentEntry to 3 and shows entry 2, the third frame.
      movie_->currentEntry = int32_t(n);
      error = execBackMovie();
    }
  }
  if (error) {
    if (model_ && model_->respondsTo(rt::sel<"errorNum:">)) model_->perform(rt::sel<"errorNum:">, int32_t(-1));
    if (model_ && model_->respondsTo(rt::sel<"errorMessage:">)) model_->perform(rt::sel<"errorMessage:">, error);
    error->free();
  }
  // The cell is emptied whatever the outcome, and updatesEnabled_ is 0 only around this write.
  updatesEnabled_ = 0;
  dynamic_mgr_movie_local::num(p_[kJumpToFrame])->number(kNoValue);
  updatesEnabled_ = 1;
}

// ---- the buttons

DynamicMgr* DynamicMgr::underBusyCursor(rt::CharString* (DynamicMgr::*exec)()) {
  // Shared by the four buttons whose work can answer a message. The busy cursor is taken off
  // before the message is handed over, and the message is freed here after the model has had it.
  Cursor::push(Cursor::waitCursor());
  rt::CharString* answer = (this->*exec)();
  Cursor::pop();
  if (!answer) return this;
  rt::Object* model = model_;
  if (model && model->respondsTo(rt::sel<"errorNum:">)) model->perform(rt::sel<"errorNum:">, int32_t(-1));
  if (model && model->respondsTo(rt::sel<"errorMessage:">)) model->perform(rt::sel<"errorMessage:">, answer);
  answer->free();
  // Set after each command that answered a message, even one that only says the movie is at its
  // end.
  userAbortFlag = 1;
  return this;
}

DynamicMgr* DynamicMgr::userPlayMovie() { return underBusyCursor(&DynamicMgr::execPlayMovie); }
DynamicMgr* DynamicMgr::userPauseMovie() { return underBusyCursor(&DynamicMgr::execPauseMovie); }
DynamicMgr* DynamicMgr::userForwardMovie() { return underBusyCursor(&DynamicMgr::execForwardMovie); }
DynamicMgr* DynamicMgr::userBackMovie() { return underBusyCursor(&DynamicMgr::execBackMovie); }
DynamicMgr* DynamicMgr::userClearMovie() {
  // Does not go through underBusyCursor, since unloading has no message to report.
  Cursor::push(Cursor::waitCursor());
  unloadDynamicMovie();
  Cursor::pop();
  return this;
}

// ---- AVI

namespace dynamic_mgr_movie_local {
// The window in screen colours as one movie frame: the view draws itself into a bitmap
// (printBitmapTo:: with 255), read here bottom row first at 24 bits a pixel, rows padded to
// four bytes, as the AVI's frames are stored; the bitmap is deleted here, once.
int capture_window(rt::Object* view, std::vector<uint8_t>* pixels, AviBitmap* out) {
  gdi::HBITMAP bm = nullptr;
  const rt::Value said = view->perform(rt::sel<"printBitmapTo::">, rt::Value::record(&bm, 0), int32_t(255));
  // The view's answer is only freed; success is judged by whether a bitmap arrived in `bm`.
  if (auto* m = said.as<rt::CharString>()) m->free();
  if (!bm) return ERR_MOVIE_OPERATION_FAILED;
  gdi::BITMAP info{};
  int e = gdi::GetObjectBitmap(bm, &info) && info.bmWidth > 0 && info.bmHeight > 0 ? 0 : ERR_MOVIE_OPERATION_FAILED;
  if (!e) {
    gdi::BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(gdi::BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = info.bmWidth;
    bi.bmiHeader.biHeight = info.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = gdi::BI_RGB;
    // Rounds a row up to a multiple of 4 bytes: 101 pixels take 303 bytes and are stored in 304.
    const size_t stride = (size_t(info.bmWidth) * 3 + 3) / 4 * 4;
    // `out` will point into this buffer and not own it, so the frame must be added to the AVI
    // before the next capture refills the vector.
    pixels->assign(stride * size_t(info.bmHeight), 0);
    // GetDIBits returns the number of rows copied; fewer than the full height counts as a failure.
    if (gdi::GetDIBits(nullptr, bm, 0, gdi::UINT(info.bmHeight), pixels->data(), &bi, gdi::DIB_RGB_COLORS) !=
        info.bmHeight)
      e = ERR_MOVIE_OPERATION_FAILED;
    *out = AviBitmap{info.bmWidth, info.bmHeight, 24, pixels->data()};
  }
  gdi::DeleteObject(bm);
  return e;
}
}  // namespace dynamic_mgr_movie_local

DynamicMgr* DynamicMgr::userConvertMovie() {
  rt::CharString* said = nullptr;
  rt::Object* window = windowViewOfMovie();
  char base[32], dir[96];
  // Only an iconized window is refused here. A missing one passes, since saveAviMovieTo can ask
  // the client for a view instead.
  if (window && window->isKindOf(StdVw::staticClass()) && static_cast<StdVw*>(window)->config() &&
      static_cast<StdVw*>(window)->config()->iconized()) {
    said = dynamic_mgr_movie_local::message(" The movie window is closed. \n The movie window must be open to convert. ");
  } else {
    said = dynamic_mgr_movie_local::movie_names(this, p_[kMovieFileBase], p_[kMovieDataDir], base, sizeof base, dir);
  }
  rt::Object* files = !said && model_ && model_->respondsTo(rt::sel<"fileManager">)
                          ? model_->perform(rt::sel<"fileManager">).obj()
                          : nullptr;
  if (files) {
    std::string where = dir;
    // A movie in the current directory is sought where the program runs.
    if (where.rfind("./", 0) == 0) where = getdirname("") + where.substr(1);
    rt::CharString* name = rt::CharString::sprintf("%s.avi", base);
    files->perform(rt::sel<"setup">);
    files->perform(rt::sel<"confirmOverwrite:">, int32_t(1));
    files->perform(rt::sel<"verbose:">, int32_t(0));
    files->perform(rt::sel<"setPathForType:to:">, int32_t(31), where.c_str());
    // The file manager gets this object and the saveAviMovieTo: selector to call with the path;
    // the conversion itself happens there, not in this method.
    files->perform(rt::sel<"save:for:using:dfltName:dirs:">, int32_t(31), static_cast<rt::Object*>(this),
                   rt::Sel(rt::sel<"saveAviMovieTo:">), static_cast<rt::Object*>(name), int32_t(1));
    name->free();
  }
  if (said) {
    if (model_ && model_->respondsTo(rt::sel<"errorNum:">)) model_->perform(rt::sel<"errorNum:">, int32_t(-1));
    if (model_ && model_->respondsTo(rt::sel<"errorMessage:">)) model_->perform(rt::sel<"errorMessage:">, said);
    said->free();
  }
  return this;
}

rt::CharString* DynamicMgr::saveAviMovieTo(const char* path) {
  const int32_t action = dynamic_mgr_movie_local::sel(p_[kPlaybackAction])->selectionKey();
  // The movie is read again even if one is loaded, so the AVI matches the file named by the cells
  // now.
  movie_->playState = 0;
  if (rt::CharString* e = loadDynamicMovie()) return e;
  movie_->playState = 1;
  const int64_t n = movie_->actualMeasureCount;
  const double fpsValue = dynamic_mgr_movie_local::num(p_[kFramesPerSec])->number();
  const int64_t fps = fpsValue == kNoValue ? 0 : int64_t(fpsValue);
  // The rate is cut to a whole number, so 12.9 counts as 12. An empty cell becomes 0 and is
  // refused, and an empty movie is refused at any rate because n is 0.
  if (fps < 1 || fps > n) {
    unloadDynamicMovie();
    return rt::CharString::sprintf(" Invalid Frames Per Sec. \n Must be between 1 and %d. ", int(n));
  }
  CAviFile* avi = nullptr;
  int e = dyn_avi_start_create(&avi, path, uint32_t(fps));
  rt::Object* view = nullptr;
  if (!e) {
    view = windowViewOfMovie();
    // The movie window comes first; the client's own view is used when there is none. It must be
    // able to draw itself into a bitmap.
    if (!view && client_ && client_->respondsTo(rt::sel<"appViewForModel:">))
      view = client_->perform(rt::sel<"appViewForModel:">, client_).obj();
    if (!view || !view->respondsTo(rt::sel<"printBitmapTo::">)) e = ERR_MOVIE_OPERATION_FAILED;
  }
  rt::CharString* answer = nullptr;
  sequenceActive_ = 1;
  updateDependentsDynamicEnabled(1);
  // Action 2 adds the way back without repeating the last frame: 4 frames make 7, in the order 0,
  // 1, 2, 3, 2, 1, 0.
  const int64_t frames = action == 2 && n > 1 ? 2 * n - 1 : n;
  std::vector<uint8_t> pixels;
  for (int64_t t = 0; !e && t < frames; ++t) {
    const int64_t k = t < n ? t : 2 * (n - 1) - t;
    // The abort flag is tested as well because an aborted load answers null, and the window would
    // then be captured without its new frame.
    if ((answer = loadDynamicMovieEntry(k)) || userAbortFlag) break;
    AviBitmap bitmap{};
    e = dynamic_mgr_movie_local::capture_window(view, &pixels, &bitmap);
    if (!e) e = dyn_avi_add_bitmap(avi, &bitmap);
  }
  sequenceActive_ = 0;
  updateDependentsDynamicEnabled(0);
  // Closes the AVI after a failure or an abort too, whenever it was created.
  if (avi) (void)dyn_avi_end_create(avi);
  // Conversion leaves no movie loaded, so a later play or step reads the movie file again.
  unloadDynamicMovie();
  if (answer) return answer;
  if (e) return dynamic_mgr_movie_local::message(e == ERR_NO_MEM ? " Out of memory. " : " Internal error ");
  return nullptr;
}

rt::Object* DynamicMgr::windowViewOfMovie() const {
  ParamCell* w = p_[kMovieWindow];
  // Null when there is no window cell or it has no view to offer; both callers handle that.
  return w && w->respondsTo(rt::sel<"windowView">) ? w->perform(rt::sel<"windowView">).obj() : nullptr;
}
