// The file manager with its drawn choosers, driven headless: every modal wait that finds no event
// asks the script for the next input (a click on an item or a button, a line typed into the
// editor), so each chooser runs as a user would work it. What the choosers did is read back from
// the file system itself (files written, left alone, removed, directories made).
#include "app/file_manager/file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <climits>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "chooser_screen.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "support/capture_printf.h"
#include "support/rt_errors.h"
#include "support/special_files.h"
#include "support/temp_dir.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/chooser.h"
#include "toolkit/controls/fname_edit.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/dialogs/file_choosers.h"
#include "toolkit/choosers/file_dialog.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/events/timer.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/layer_group.h"
#include "toolkit/platform/gp_window.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "platform/win/window.h"

namespace fs = std::filesystem;

// The object a request saves or loads for: it records every path and what it was told.
class FileClient : public rt::Object {
  TS_OBJECT(FileClient)
 public:
  rt::CharString* saveTo(const char* path) {
    saved.push_back(path);
    std::ofstream(path) << "new";
    return nullptr;
  }
  rt::CharString* saveToAsWith(const char* path, int32_t type, int32_t option) {
    saved.push_back(std::string(path) + " " + std::to_string(type) + " " + std::to_string(option));
    return nullptr;
  }
  rt::CharString* loadFrom(const char* path) {
    loaded.push_back(path);
    abortAtLoad.push_back(userAbortFlag);
    if (abortWhileLoading) userAbortFlag = 1;  // the user pressed Escape during this load
    return failWith.empty() ? nullptr : rt::make<rt::CharString>(failWith.c_str());
  }
  FileClient* loadDone() {
    ++done;
    return this;
  }
  // A button it is the client of was pressed.
  FileClient* userPushed(rt::Object*) {
    ++pushed;
    return this;
  }
  FileClient* averaged(int32_t n) {
    log.push_back("done " + std::to_string(n));
    return this;
  }
  FileClient* avgLoadInProgress(int32_t on) {
    log.push_back("avg " + std::to_string(on));
    return this;
  }
  std::vector<std::string> saved, loaded, log;
  std::string failWith;
  std::vector<int32_t> abortAtLoad;  // the user-abort flag as each load began
  bool abortWhileLoading = false;
  int done = 0, pushed = 0;
};
TS_CLASS(FileClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("saveTo:", saveTo),
         TS_OP("saveTo:as:with:", saveToAsWith),
         TS_OP("loadFrom:", loadFrom), TS_OP("loadDone", loadDone), TS_OP("averaged:", averaged), TS_OP("userPushed:", userPushed),
         TS_OP("avgLoadInProgress:", avgLoadInProgress));

namespace layertest {
namespace {

using namespace win;

std::deque<std::function<void()>> g_script;

// The clock the boxes wait on: each reading moves it on by a millisecond, a sleep by its length,
// so a wait of a second passes at once. Every reading notes the message boxes on the screen, with
// the time, as a user would see them come and go.
double g_now = 0;
struct Seen {
  std::string text;
  double from, to;
};
std::vector<Seen> g_seen;
void noteBoxes() {
  Layer* root = baseLayer;
  for (uint32_t i = 0; root && i < root->frontLayerCount(); ++i) {
    auto* l = root->frontLayerAtIndex(i);
    if (!l->is<MsgBox>() || l->isKindOf(Dialog::staticClass()) || !l->visible()) continue;
    const std::string text = static_cast<MsgBox*>(l)->messageText();
    if (!g_seen.empty() && g_seen.back().text == text && g_seen.back().to >= g_now - 0.02)
      g_seen.back().to = g_now;
    else
      g_seen.push_back({text, g_now, g_now});
  }
}
double fakeClock() {
  g_now += 0.001;
  noteBoxes();
  return g_now;
}
void fakeSleep(int32_t ms) { g_now += ms / 1000.0; }
const TimerHooks kFakeTime{&fakeClock, &fakeSleep, nullptr};

void nextInput() {
  if (g_script.empty()) {
    ADD_FAILURE() << "a modal wait asked for more input than the script holds";
    std::abort();
  }
  auto step = std::move(g_script.front());
  g_script.pop_front();
  step();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileManagerTest : public ChooserScreen<LayerFixture, 1280, 800> {
 public:  // the script steps of the case tables call the helpers
  void SetUp() override {
    LayerFixture::SetUp();
    coverScreen();
    g_script.clear();
    modalInputSource = nextInput;
    modalServeBetweenEvents = [] {};
    gp_backgroundModeFlag = 0;
    // An earlier case's reported error may have left the abort set; a load of several files stops at it.
    userAbortFlag = 0;
    keepDialogs = startupSettings.useWindowsDialogs;
    startupSettings.useWindowsDialogs = 0;
    timer_set_hooks(&kFakeTime);
    g_seen.clear();
    fm = rt::make<FileManager>();
    client = rt::make<FileClient>();
    for (int t = 0; t < FileManager::kTypes; ++t) fm->setPathForTypeTo(t, dir.path().c_str());
  }
  void TearDown() override {
    uncoverScreen();
    fm->free();
    client->free();
    modalInputSource = nullptr;
    modalServeBetweenEvents = nullptr;
    timer_set_hooks(nullptr);
    startupSettings.useWindowsDialogs = keepDialogs;
    EXPECT_TRUE(g_script.empty()) << "scripted input left over";
    g_script.clear();
    LayerFixture::TearDown();
  }
  void file(const std::string& name, const std::string& text = "old") { std::ofstream(dir / name) << text; }

  // The chooser the input goes to: the directories dialog when it is open.
  ChooseDialog* open() {
    if (fm->dirDialog()) return fm->dirDialog();
    return fm->currentDialog();
  }
  void clickAt(PT p) {
    screen.mouseMove(pt_x(p), pt_y(p));
    screen.click(present::kButtonLeft);
  }
  void press(int vk, bool shift = false) {
    if (shift) screen.key(VK_SHIFT, true);
    screen.press(vk);
    if (shift) screen.key(VK_SHIFT, false);
  }
  void typeText(const std::string& text) {
    for (char c : text) {
      if (c >= 'a' && c <= 'z') press(c - 'a' + 'A');
      else if (c >= '0' && c <= '9') press(c);
      else if (c == '.') press(0xBE);
      else if (c == '/') press(0xBF);
      else if (c == '_') press(0xBD, true);
      else if (c == '-') press(0xBD);
      else if (c == '*') press('8', true);
      else if (c == '?') press(0xBF, true);
      else ADD_FAILURE() << "no key for " << c;
    }
  }
  // A click on the grid item with that text (on the page shown).
  void pick(const std::string& item) {
    g_script.push_back([this, item] {
      Chooser* c = open()->theChooser();
      for (int i = 0; i < c->slots(); ++i)
        if (c->buttonAt(i)->str() == item) {
          return clickAt(c->buttonAt(i)->center());
        }
      ADD_FAILURE() << "no item " << item;
      press(VK_ESCAPE);
    });
  }
  // A line typed into the chooser's editor and accepted with Return.
  void type(const std::string& text) {
    g_script.push_back([this, text] {
      const PT at = open()->editor()->value()->center();
      clickAt(at);
      typeText(text);
      press(VK_RETURN);
    });
  }
  // A click on a button of the chooser's row ("Done", "Dirs", "New", "Next").
  void button(const std::string& label, const std::function<std::string()>& typed = nullptr) {
    g_script.push_back([this, label, typed] {
      LayerGroup* g = open()->buttonGroup();
      for (uint32_t i = 0; i < g->frontLayerCount(); ++i)
        if (auto* k = static_cast<Button*>(g->frontLayerAtIndex(i)); k->str() && label == k->str()) {
          clickAt(k->center());
          // A question the button asks is answered in the same breath.
          if (typed) {
            typeText(typed());
            press(VK_RETURN);
          }
          return;
        }
      ADD_FAILURE() << "no button " << label;
      press(VK_ESCAPE);
    });
  }
  // A line typed into the input box that is waiting, accepted with Return.
  void answer(const std::string& line) {
    g_script.push_back([this, line] {
      typeText(line);
      press(VK_RETURN);
    });
  }
  void key(int vk) {
    g_script.push_back([this, vk] { press(vk); });
  }
  std::vector<std::string> items() {
    std::vector<std::string> v;
    Chooser* c = open()->theChooser();
    for (int i = 0; i < c->slots(); ++i)
      if (*c->buttonAt(i)->str()) v.push_back(c->buttonAt(i)->str());
    return v;
  }
  // A request through an own dialog answers at once with the dialog open; the desktop's loop then
  // serves it, as the script works it, until every dialog of the manager is closed.
  void served(int32_t shown = 1) {
    EXPECT_EQ(shown, 1) << "the request answers with its dialog shown";
    EXPECT_NE(fm->openDialog(), nullptr) << "the dialog stays open after the request";
    EXPECT_TRUE(BaseLayer::serveUntil([this] { return !fm->openDialog() && !fm->dirDialog(); }));
  }
  // A look at the dialogs between inputs; the input after it follows at once (a wait needs one).
  void check(std::function<void()> f) {
    g_script.push_back([f] {
      f();
      nextInput();
    });
  }

  static constexpr int kWidth = 1280, kHeight = 800;
  present::Presenter* presenter() override { return &screen; }
  present::HeadlessPresenter screen{kWidth, kHeight};
  int32_t keepDialogs = 1;
  TempDir dir;
  FileManager* fm = nullptr;
  FileClient* client = nullptr;
};

TEST_F(FileManagerTest, SaveChooserChecksThePathAndAsksBeforeReplacing) {
  struct Case {
    const char* what;
    std::function<void(FileManagerTest&)> script;
    std::string savedName;  // empty: nothing saved
    std::string status;
  };
  const Case cases[] = {
      {"a typed new name is saved", [](FileManagerTest& t) { t.type("run1.set"); }, "run1.set", " Save complete "},
      {"an existing file picked, the question answered No",
       [](FileManagerTest& t) {
         t.pick("old.set");
         t.key(VK_ESCAPE);
       },
       "", " Save cancelled "},
      {"an existing file picked, the question answered Yes",
       [](FileManagerTest& t) {
         t.pick("old.set");
         t.key(VK_RETURN);
       },
       "old.set", " Save complete "},
      {"a typed existing name asks too",
       [](FileManagerTest& t) {
         t.type("old.set");
         t.key(VK_ESCAPE);
       },
       "", " Save cancelled "},
      {"a directory is refused",
       [](FileManagerTest& t) {
         t.type("sub");
         t.key(VK_RETURN);  // the error box
       },
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "run1.set");
    file("old.set");
    file("note.txt");
    fs::create_directories(dir / "sub");
    client->saved.clear();
    check([this] {
      EXPECT_EQ(items(), (std::vector<std::string>{"old.set"})) << "only the type's files are listed";
    });
    c.script(*this);
    button("Done");
    served(fm->saveForUsing(9, client, rt::sel<"saveTo:">, nullptr, 0));
    EXPECT_EQ(fm->currentDialog(), nullptr);
    if (c.savedName.empty()) {
      EXPECT_TRUE(client->saved.empty());
      EXPECT_EQ(slurp(dir / "old.set"), "old");
      EXPECT_FALSE(fs::exists(dir / "run1.set"));
    } else {
      EXPECT_EQ(client->saved, (std::vector<std::string>{dir / c.savedName}));
      EXPECT_EQ(slurp(dir / c.savedName), "new");
    }
    if (!c.status.empty()) {
      EXPECT_EQ(fm->status(), c.status);
    }
  }
}

// The own chooser is no modal wait: the request answers with it open, the other windows go on
// answering, each name the user enters is saved, and only Done ends the request, with the done
// operation once. A new request while it is open closes it first; its client still hears done.
TEST_F(FileManagerTest, OwnChooserStaysOpenWhileTheDesktopGoesOn) {
  FileClient* bystander = rt::make<FileClient>();
  Button* other = Button::str(Button::staticClass(), " Other window ");
  other->client(bystander)->leftButtonAction(rt::sel<"loadDone">);
  other->attachTo(baseLayer, pt_make(8, 8));
  other->show();
  EXPECT_EQ(fm->saveForSaveSelectorDoneSelector(9, client, rt::sel<"saveTo:">, rt::sel<"loadDone">, nullptr, 0), 1);
  ASSERT_NE(fm->currentDialog(), nullptr);
  EXPECT_TRUE(fm->currentDialog()->is<SaveDialog>() && fm->currentDialog()->visible());
  EXPECT_TRUE(client->saved.empty());
  EXPECT_EQ(client->done, 0) << "the done operation waits for the chooser's Done";
  g_script.push_back([this, other] { clickAt(other->center()); });
  type("one.set");
  type("two.set");
  check([&] {
    EXPECT_EQ(bystander->pushed, 1) << "another window answers while the chooser is open";
    EXPECT_EQ(client->saved, (std::vector<std::string>{dir / "one.set", dir / "two.set"}));
    EXPECT_EQ(client->done, 0);
    ASSERT_NE(fm->currentDialog(), nullptr);
    EXPECT_TRUE(fm->currentDialog()->visible()) << "shown again after each save";
  });
  button("Done");
  EXPECT_TRUE(BaseLayer::serveUntil([this] { return !fm->openDialog(); }));
  EXPECT_EQ(client->done, 1);
  EXPECT_EQ(fm->currentDialog(), nullptr);

  // A load asked for while the save chooser is open replaces it.
  fm->saveForSaveSelectorDoneSelector(9, client, rt::sel<"saveTo:">, rt::sel<"loadDone">, nullptr, 0);
  file("three.set");
  EXPECT_EQ(fm->loadForUsing(9, bystander, rt::sel<"loadFrom:">, nullptr, 0), 1);
  EXPECT_EQ(client->done, 2) << "the closed chooser's client hears its done operation";
  ASSERT_NE(fm->currentDialog(), nullptr);
  EXPECT_TRUE(fm->currentDialog()->is<LoadDialog>());
  // A command elsewhere that failed meanwhile leaves the abort flag raised; the pick is a command
  // of its own all the same.
  check([] { userAbortFlag = 1; });
  pick("three.set");
  button("Done");
  served();
  EXPECT_EQ(bystander->loaded, (std::vector<std::string>{dir / "three.set"}));
  EXPECT_EQ(bystander->abortAtLoad, std::vector<int32_t>{0});
  EXPECT_EQ(bystander->done, 0) << "the load has no done operation";

  // Closed from outside by the next request's setup, the chooser still tells its client.
  client->done = 0;
  EXPECT_EQ(fm->saveForSaveSelectorDoneSelector(9, client, rt::sel<"saveTo:">, rt::sel<"loadDone">, nullptr, 0), 1);
  ASSERT_NE(fm->currentDialog(), nullptr);
  fm->setup();
  EXPECT_EQ(fm->currentDialog(), nullptr);
  EXPECT_EQ(client->done, 1);

  // A client that goes away (freed, closed, deactivated) takes its open chooser with it, unheard.
  for (const char* aspect : {"free", "close", "deactivate"}) {
    SCOPED_TRACE(aspect);
    FileClient* going = rt::make<FileClient>();
    EXPECT_EQ(fm->saveForSaveSelectorDoneSelector(9, going, rt::sel<"saveTo:">, rt::sel<"loadDone">, nullptr, 0), 1);
    ASSERT_NE(fm->currentDialog(), nullptr);
    if (std::string(aspect) == "free") {
      going->free();
      going = nullptr;
    } else {
      going->changed(rt::intern(aspect));
    }
    EXPECT_EQ(fm->currentDialog(), nullptr);
    if (going) {
      EXPECT_EQ(going->done, 0) << "no done operation for a client that went";
      going->free();
    }
  }
  other->free();
  bystander->free();
}

// The text of the box in front (a question, an error), as the user reads it.
std::string frontBoxText() {
  Layer* root = baseLayer;
  std::string text;
  for (uint32_t i = 0; root && i < root->frontLayerCount(); ++i)
    if (auto* l = root->frontLayerAtIndex(i); l->is<MsgBox>() || l->isKindOf(Dialog::staticClass()))
      if (l->visible() && !l->isKindOf(ChooseDialog::staticClass())) text = static_cast<MsgBox*>(l)->messageText();
  return text;
}

// A directory that cannot be listed opens no dialog: the request answers 0 after saying why.
TEST_F(FileManagerTest, ADirectoryThatCannotBeListedOpensNoDialog) {
  // A file where the directory should be (a missing one would fall back to the working one).
  file("plain");
  fm->setPathForTypeTo(-1, (dir / "plain").c_str());
  struct Case {
    const char* what;
    std::function<int32_t(FileManagerTest&)> ask;
  };
  const Case cases[] = {
      {"save", [](FileManagerTest& t) { return t.fm->saveForUsing(9, t.client, rt::sel<"saveTo:">, nullptr, 1); }},
      {"load", [](FileManagerTest& t) { return t.fm->loadForUsing(9, t.client, rt::sel<"loadFrom:">, nullptr, 1); }},
      {"file operations", [](FileManagerTest& t) { return t.fm->doFileOpsDialog(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    check([] { EXPECT_EQ(frontBoxText().rfind(" Unable to open directory ", 0), 0u) << frontBoxText(); });
    key(VK_RETURN);
    EXPECT_EQ(c.ask(*this), 0);
    EXPECT_TRUE(g_script.empty()) << "the failure was shown";
    EXPECT_EQ(fm->openDialog(), nullptr);
    EXPECT_EQ(fm->dirDialog(), nullptr);
  }
}

TEST_F(FileManagerTest, ProgressAndCompletionBoxesStayTheirTimeOnTheClock) {
  const std::string root = fs::canonical(dir.path());
  file("x.set");
  struct Box {
    std::string text;
    double seconds;  // at least this long on the clock; completion boxes at most 10 ms more
  };
  struct Case {
    const char* what;
    int32_t verbose;
    std::function<void(FileManagerTest&)> run;
    std::vector<Box> boxes;
  };
  const Case cases[] = {
      {"a save through the own chooser", 1,
       [](FileManagerTest& t) {
         t.type("run.set");
         t.button("Done");
         t.served(t.fm->saveForUsing(9, t.client, rt::sel<"saveTo:">, nullptr, 0));
       },
       {{" Saving Settings file \n     run.set \n to directory \n     " + root + " ", 1.0},
        {" Save complete ", 0.3}}},
      {"the same, not verbose", 0,
       [](FileManagerTest& t) {
         t.type("run2.set");
         t.button("Done");
         t.served(t.fm->saveForUsing(9, t.client, rt::sel<"saveTo:">, nullptr, 0));
       },
       {}},
      {"a named load", 1,
       [](FileManagerTest& t) {
         auto* name = rt::make<rt::CharString>("x.set");
         EXPECT_EQ(t.fm->loadForUsingName(9, t.client, rt::sel<"loadFrom:">, name), 1);
         name->free();
       },
       {{" Loading Settings file \n     x.set \n from directory \n     " + root + " ", 1.0},
        {" Load complete ", 0.3}}},
      {"an overwrite declined", 1,
       [](FileManagerTest& t) {
         t.pick("x.set");
         t.key(VK_ESCAPE);
         t.button("Done");
         t.served(t.fm->saveForUsing(9, t.client, rt::sel<"saveTo:">, nullptr, 0));
       },
       {{" Save cancelled ", 0.3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_seen.clear();
    fm->setup()->verbose(c.verbose);
    c.run(*this);
    ASSERT_EQ(g_seen.size(), c.boxes.size());
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(g_seen[i].text, c.boxes[i].text);
      const double shown = g_seen[i].to - g_seen[i].from;
      EXPECT_GE(shown, c.boxes[i].seconds - 0.002);
      if (c.boxes[i].seconds < 1.0) {
        EXPECT_LE(shown, c.boxes[i].seconds + 0.012);
      }
    }
  }
}

TEST_F(FileManagerTest, ListingsFollowTheRequestAndSortInDictionaryOrder) {
  for (const char* n : {"b10.dat", "B2.dat", "a_1.dat", "B.DAT", "C.dat.bak", ".hidden.dat", "a b.dat"}) file(n, "text");
  // (A blank is passed over like any other character but a letter or digit: "a b" is "ab".)
  // Two files begin as binary data files do, one of them without the extension.
  for (const char* n : {"A.dat", "D"}) file(n, std::string("\x88\x1B\x03\x71", 4));
  fs::create_directories(dir / "sub");
  fs::create_directories(dir / ".git");
  // A FIFO nobody writes is listed as a file, but has no type to recognise.
  ASSERT_TRUE(make_special(Special::kFifo, dir / "E.dat"));
  struct Case {
    const char* what;
    std::function<void(FileManagerTest&)> open;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"save: the type's extension, exactly",
       [](FileManagerTest& t) { t.served(t.fm->saveForUsing(2, t.client, rt::sel<"saveTo:">, nullptr, 0)); },
       {"a_1.dat", "a b.dat", "A.dat", "b10.dat", "B2.dat", "E.dat"}},
      {"save with the type verified from the first bytes",
       [](FileManagerTest& t) {
         t.fm->setup()->verifyFileType(1);
         t.served(t.fm->saveForUsing(2, t.client, rt::sel<"saveTo:">, nullptr, 0));
       },
       {"A.dat", "D"}},
      {"load: the template, case-blind",
       [](FileManagerTest& t) { t.served(t.fm->loadForUsing(2, t.client, rt::sel<"loadFrom:">, nullptr, 0)); },
       {"a_1.dat", "a b.dat", "A.dat", "b10.dat", "B2.dat", "B.DAT", "E.dat"}},
      {"file operations: every file", [](FileManagerTest& t) { t.served(t.fm->doFileOpsDialog()); },
       {"a_1.dat", "a b.dat", "A.dat", "b10.dat", "B2.dat", "B.DAT", "C.dat.bak", "D", "E.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    check([this, &c] {
      EXPECT_EQ(items(), c.files);
      EXPECT_EQ(fm->dirItems(), (std::vector<std::string>{"..", "sub"})) << "no names with a leading dot";
    });
    button("Done");
    c.open(*this);
    EXPECT_TRUE(client->saved.empty() && client->loaded.empty());
  }
}

// An entry whose status cannot be read is passed over; with the diagnostics on the user is told
// which entry of which directory could not be opened, in words that name no file type.
TEST_F(FileManagerTest, AnEntryWithoutStatusIsPassedOverAndSaidWithDiagnostics) {
  const std::string root = fs::canonical(dir.path());
  file("a.dat");
  fs::create_symlink("loop", dir / "loop");  // a link to itself: its status is a loop error
  const int32_t keep = startupSettings.diagnosticsEnabled;
  for (const bool diagnostics : {false, true}) {
    SCOPED_TRACE(diagnostics ? "diagnostics" : "plain");
    startupSettings.diagnosticsEnabled = diagnostics;
    if (diagnostics) {
      check([&root] {
        EXPECT_EQ(frontBoxText(), " Unable to open directory file \n     loop \n in directory \n     " + root +
                                      " \n Too many levels of symbolic links. ");
      });
      key(VK_RETURN);
    }
    check([this] { EXPECT_EQ(items(), (std::vector<std::string>{"a.dat"})); });
    button("Done");
    served(fm->doFileOpsDialog());
    EXPECT_TRUE(g_script.empty());
  }
  startupSettings.diagnosticsEnabled = keep;
}

TEST_F(FileManagerTest, NamedRequestsTakeTheTypesDirectory) {
  // An application saved by name goes to the start directory, and is loaded from its type's.
  fs::create_directories(dir / "start");
  fs::create_directories(dir / "apps");
  const fs::path here = fs::current_path();
  fs::current_path(dir / "start");
  FileManager* named = rt::make<FileManager>();
  fs::current_path(here);
  named->setPathForTypeTo(1, (dir / "apps").c_str());
  named->setPathForTypeTo(9, dir.path().c_str());
  auto* app = rt::make<rt::CharString>("my.app");
  EXPECT_EQ(named->saveForUsingName(1, client, rt::sel<"saveTo:">, app), 1);
  EXPECT_EQ(client->saved, (std::vector<std::string>{fs::canonical(dir / "start").string() + "/my.app"}));
  client->failWith.clear();
  key(VK_RETURN);  // the failure box
  EXPECT_EQ(named->loadForUsingName(1, client, rt::sel<"loadFrom:">, app), 0) << "not in the type's directory";
  std::ofstream(dir / "apps/my.app") << "app";
  EXPECT_EQ(named->loadForUsingName(1, client, rt::sel<"loadFrom:">, app), 1);
  EXPECT_EQ(client->loaded.back(), fs::canonical(dir / "apps").string() + "/my.app");
  app->free();

  // Over an existing file: the own dialogs' setting asks, the file dialog's does not.
  file("kept.set");
  auto* kept = rt::make<rt::CharString>("kept.set");
  const time_t when = 1700000000;
  const utimbuf times{when, when};
  ::utime((dir / "kept.set").c_str(), &times);
  std::string stamp = std::ctime(&when);
  stamp.pop_back();
  check([&] {
    EXPECT_EQ(frontBoxText(), " The file \n     kept.set \n exists in directory \n     " +
                                  fs::canonical(dir.path()).string() + " \n Creation date is \n     " + stamp +
                                  " \n Do you want to overwrite this file ? ");
  });
  key(VK_ESCAPE);
  client->saved.clear();
  EXPECT_EQ(named->saveForUsingName(9, client, rt::sel<"saveTo:">, kept), 0);
  EXPECT_TRUE(client->saved.empty());
  EXPECT_EQ(slurp(dir / "kept.set"), "old");
  startupSettings.useWindowsDialogs = 1;
  EXPECT_EQ(named->saveForUsingName(9, client, rt::sel<"saveTo:">, kept), 1);
  EXPECT_EQ(slurp(dir / "kept.set"), "new");
  kept->free();

  // A name with a directory in it reaches no other place.
  auto* sneaky = rt::make<rt::CharString>("../escape.set");
  check([] { EXPECT_NE(frontBoxText().find(" A file name holds no directory. "), std::string::npos); });
  key(VK_RETURN);
  EXPECT_EQ(named->saveForUsingName(9, client, rt::sel<"saveTo:">, sneaky), 0);
  EXPECT_FALSE(fs::exists(dir.path() + "/../escape.set"));
  sneaky->free();
  named->free();
}

TEST_F(FileManagerTest, InTheBackgroundNothingIsChosenAndTheLogSaysSo) {
  gp_backgroundModeFlag = 1;
  CapturePrintf log;
  fm->saveForUsing(9, client, rt::sel<"saveTo:">, nullptr, 0);
  gp_backgroundModeFlag = 0;
  EXPECT_TRUE(client->saved.empty());
  EXPECT_EQ(fm->status(), " Save cancelled ");
  EXPECT_NE(log.text().find("Select Settings File to Save"), std::string::npos) << log.text();
}

TEST_F(FileManagerTest, LoadChooserLoadsPickedFilesAndNarrowsByTemplate) {
  for (int i = 0; i < 40; ++i) file("f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".dat");
  file("a.txt");
  file("b.txt");
  struct Case {
    const char* what;
    std::function<void(FileManagerTest&)> script;
    std::vector<std::string> loaded;
  };
  const Case cases[] = {
      {"a pick on the first page",
       [](FileManagerTest& t) {
         t.check([&t] {
           EXPECT_STREQ(t.fm->currentDialog()->editor()->valueAsStr(), "*.dat") << "the template starts on the type";
           EXPECT_EQ(t.items().size(), 32u);
         });
         t.pick("f03.dat");
       },
       {"f03.dat"}},
      {"a pick on the second page",
       [](FileManagerTest& t) {
         t.button("Next");
         t.pick("f39.dat");
       },
       {"f39.dat"}},
      {"a template narrows the listing",
       [](FileManagerTest& t) {
         t.type("*.txt");
         t.check([&t] { EXPECT_EQ(t.items(), (std::vector<std::string>{"a.txt", "b.txt"})); });
         t.type("?.txt");
         t.pick("b.txt");
       },
       {"b.txt"}},
      {"a file gone since the listing is not opened",
       [](FileManagerTest& t) {
         t.check([&t] { fs::remove(t.dir / "f01.dat"); });
         t.pick("f01.dat");
         t.key(VK_RETURN);  // the error box
         t.pick("f02.dat");
       },
       {"f02.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    client->loaded.clear();
    client->done = 0;
    c.script(*this);
    button("Done");
    const int32_t shown =
        fm->loadForLoadSelectorDoneSelector(2, client, rt::sel<"loadFrom:">, rt::sel<"loadDone">, nullptr, 1);
    EXPECT_TRUE(client->loaded.empty() && client->done == 0) << "nothing is loaded or done before the user acts";
    served(shown);
    std::vector<std::string> want;
    for (const std::string& n : c.loaded) want.push_back(dir / n);
    EXPECT_EQ(client->loaded, want);
    EXPECT_EQ(client->done, 1) << "the done operation follows the chooser's closing";
    EXPECT_EQ(fm->status(), want.empty() ? fm->status() : " Load complete ");
  }
  // A load that answers a message is reported, not taken for success.
  client->failWith = " Not a data file ";
  pick("f00.dat");
  key(VK_RETURN);  // the failure box
  button("Done");
  client->loaded.clear();
  served(fm->loadForUsing(2, client, rt::sel<"loadFrom:">, nullptr, 0));
  EXPECT_EQ(client->loaded, (std::vector<std::string>{dir / "f00.dat"}));
  EXPECT_EQ(fm->lastMessage(), " Not a data file ");
  EXPECT_EQ(fm->status(), " Unable to load  Data file \n     f00.dat \n from directory \n     " +
                              fs::canonical(dir.path()).string() + " \n Not a data file ");
}

TEST_F(FileManagerTest, FileOpsRemovesOnlyWhatTheUserConfirms) {
  file("keep.txt");
  file("gone.txt");
  file("ro.txt");
  ::chmod((dir / "ro.txt").c_str(), 0444);
  check([this] { EXPECT_STREQ(open()->titleLayer()->str(), "Select Files to Remove"); });
  pick("ro.txt");
  key(VK_RETURN);  // " Protected file. "
  pick("keep.txt");
  key(VK_ESCAPE);  // the question answered No
  pick("gone.txt");
  key(VK_RETURN);  // Yes
  check([this] { EXPECT_EQ(items(), (std::vector<std::string>{"keep.txt", "ro.txt"})) << "the list follows"; });
  button("Done");
  fm->setPathForTypeTo(23, dir.path().c_str());
  served(fm->doFileOpsDialog());
  EXPECT_TRUE(fs::exists(dir / "keep.txt"));
  EXPECT_TRUE(fs::exists(dir / "ro.txt"));
  EXPECT_FALSE(fs::exists(dir / "gone.txt"));
  EXPECT_EQ(fm->currentDialog(), nullptr);
}

TEST_F(FileManagerTest, DirectoriesDialogMovesTheChooserAndMakesDirectories) {
  fs::create_directories(dir / "sub");
  fs::create_directories(dir / "vanished");
  file("sub/inner.set");
  file("top.set");
  const std::string root = fs::canonical(dir.path());
  struct Step {
    std::function<void(FileManagerTest&)> input;
    std::string path;  // the editor line afterwards
  };
  // A directory whose path is 39 characters long, entered by name.
  ASSERT_LT(root.size() + 5, 39u);
  const std::string deepName(39 - (root.size() + 5), 'd');
  const std::string deep = root + "/sub/" + deepName;
  fs::create_directories(deep);
  button("Dirs");
  check([&] { EXPECT_EQ(std::string(open()->editor()->valueAsStr()), root); });
  const Step steps[] = {
      {[](FileManagerTest& t) { t.pick("sub"); }, root + "/sub"},
      {[](FileManagerTest& t) { t.pick(".."); }, root},
      {[](FileManagerTest& t) {
         // A directory that went away since the listing cannot be entered: the line stays.
         t.check([&t] { fs::remove(t.dir / "vanished"); });
         t.pick("vanished");
         t.key(VK_RETURN);  // " Unable to open directory ..."
       },
       root},
      {[](FileManagerTest& t) { t.type("sub"); }, root + "/sub"},
      {[](FileManagerTest& t) {
         t.type("nowhere");
         t.key(VK_RETURN);  // the error box; the line is put back
       },
       root + "/sub"},
      {[](FileManagerTest& t) {
         t.button("New");
         t.answer("made");
       },
       root + "/sub"},
      {[](FileManagerTest& t) {
         // A name that is there already is refused and asked for again.
         t.button("New");
         t.answer("made");
         t.key(VK_RETURN);  // " A directory with that name already exists. "
         t.answer("other");
       },
       root + "/sub"},
      {[&deepName](FileManagerTest& t) { t.type(deepName); }, deep},
      {[](FileManagerTest& t) {
         // The directory, its separator and the longest name the box takes come to 60.
         t.button("New");
         t.answer(std::string(20, 'x'));
         t.key(VK_RETURN);
         t.check([&t] { EXPECT_EQ(t.fm->status(), " Path name is too long. "); });
       },
       deep},
      {[](FileManagerTest& t) {
         t.button("New");
         t.answer(std::string(19, 'y'));
       },
       deep},
      {[](FileManagerTest& t) { t.pick(".."); }, root + "/sub"},
  };
  for (const Step& s : steps) {
    s.input(*this);
    check([this, path = s.path] { EXPECT_EQ(std::string(open()->editor()->valueAsStr()), path); });
  }
  check([&] { EXPECT_EQ(items(), (std::vector<std::string>{"..", deepName, "made", "other"})); });
  button("Done");  // the directories dialog
  check([this] { EXPECT_EQ(items(), (std::vector<std::string>{"inner.set"})) << "the save chooser moved along"; });
  type("next.set");
  button("Done");
  served(fm->saveForUsing(9, client, rt::sel<"saveTo:">, nullptr, 1));
  EXPECT_TRUE(fs::is_directory(dir / "sub/made"));
  EXPECT_TRUE(fs::is_directory(dir / "sub/other"));
  std::vector<std::string> madeDeep;
  for (const auto& e : fs::directory_iterator(deep)) madeDeep.push_back(e.path().filename());
  EXPECT_EQ(madeDeep, std::vector<std::string>{std::string(19, 'y')}) << "the path that was too long was not made";
  EXPECT_EQ(client->saved, (std::vector<std::string>{root + "/sub/next.set"}));
  // A change of directory moves every type there but the configuration, which stays at the start.
  for (int t = 0; t < FileManager::kTypes; ++t)
    EXPECT_EQ(fm->pathForType(t), t == 0 ? std::string(fm->startDir()->str()) : root + "/sub") << t;
}

// The directories dialog closed together with its companion comes back with the next save, load
// (with "Dirs" asked for) or file operations dialog; closed by its own Done it stays away.
TEST_F(FileManagerTest, DirectoriesDialogComesBackUnlessItsOwnDoneClosedIt) {
  file("a.set");
  // A click on the Done of the save, load or file operations dialog, the directories dialog open
  // beside it or not.
  auto companionDone = [this] {
    g_script.push_back([this] {
      LayerGroup* g = fm->currentDialog()->buttonGroup();
      for (uint32_t i = 0; i < g->frontLayerCount(); ++i)
        if (auto* k = static_cast<Button*>(g->frontLayerAtIndex(i)); k->str() && std::string(k->str()) == "Done")
          return clickAt(k->center());
      ADD_FAILURE() << "no Done";
      press(VK_ESCAPE);
    });
  };
  auto dirsShown = [this](bool shown) { check([this, shown] { EXPECT_EQ(fm->dirDialog() != nullptr, shown); }); };
  // Only beside a save dialog does the directories dialog offer "New".
  auto offersNew = [this](bool offered) {
    check([this, offered] {
      ASSERT_NE(fm->dirDialog(), nullptr);
      LayerGroup* g = fm->dirDialog()->buttonGroup();
      bool found = false;
      for (uint32_t i = 0; i < g->frontLayerCount(); ++i)
        if (auto* k = static_cast<Button*>(g->frontLayerAtIndex(i)); k->str() && std::string(k->str()) == "New")
          found = true;
      EXPECT_EQ(found, offered);
    });
  };
  struct Round {
    const char* what;
    std::function<int32_t(FileManagerTest&)> ask;
    bool reopened;     // the directories dialog opened with the request
    bool clickDirs;    // the user opens it with "Dirs"
    bool closeItself;  // its own Done before the companion's
  };
  const Round rounds[] = {
      {"save, Dirs clicked, closed with the save dialog",
       [](FileManagerTest& t) { return t.fm->saveForUsing(9, t.client, rt::sel<"saveTo:">, nullptr, 1); }, false, true,
       false},
      {"file operations: back, closed with it", [](FileManagerTest& t) { return t.fm->doFileOpsDialog(); }, true,
       false, false},
      {"load: back, closed by its own Done",
       [](FileManagerTest& t) { return t.fm->loadForUsing(9, t.client, rt::sel<"loadFrom:">, nullptr, 1); }, true,
       false, true},
      {"save: stays away", [](FileManagerTest& t) { return t.fm->saveForUsing(9, t.client, rt::sel<"saveTo:">, nullptr, 1); },
       false, false, false},
  };
  for (const Round& r : rounds) {
    SCOPED_TRACE(r.what);
    dirsShown(r.reopened);
    if (r.clickDirs) {
      button("Dirs");
      dirsShown(true);
    }
    if (r.reopened || r.clickDirs) offersNew(std::string(r.what).rfind("save", 0) == 0);
    if (r.closeItself) {
      button("Done");
      dirsShown(false);
    }
    companionDone();
    served(r.ask(*this));
    EXPECT_EQ(fm->dirDialog(), nullptr);
  }
}

// Each file type's own operations, by name: its default file name from the class, its directory
// from the manager (the slot itself, which a directory change fills).
TEST_F(FileManagerTest, EachTypeAnswersItsDefaultNameAndDirectoryByName) {
  const struct {
    const char *defaultOp, *defaultName, *dirOp;
    int type;
  } rows[] = {
      {"dfltConfigName", "Tessaray.cfg", "configDir", 0},     {"dfltAppName", "MyApp.app", "appsDir", 1},
      {"dfltDataName", "MyData.dat", "dataDir", 2},           {"dfltMaskName", "MyMasks.mas", "masksDir", 3},
      {"dfltPatposName", "MyPatpos.pos", "patposDir", 8},     {"dfltRegionsName", "MyRegions.rgn", "regionsDir", 14},
      {"dfltSwliName", "MyData.swl", "swliDir", 24},          {"dfltQDasValuesName", "MyQDasReport.dfx", "qDasValuesDir", 27},
      {"dfltCalPixMarkersName", "MyCalMarkers.clm", "calPixMarkersDir", 30},
      {"dfltSysCharName", "InstrSysChar.syc", nullptr, 33},   {"dfltFiducialsCsvName", "MyFids.csv", nullptr, 37},
  };
  for (int t = 0; t < FileManager::kTypes; ++t) fm->setPathForTypeTo(t, ("/dirs/" + std::to_string(t)).c_str());
  for (const auto& r : rows) {
    SCOPED_TRACE(r.defaultOp);
    EXPECT_STREQ(FileManager::staticClass()->perform(rt::intern(r.defaultOp)).str(), r.defaultName);
    if (!r.dirOp) continue;  // a type without a directory of its own
    auto* dir = static_cast<rt::CharString*>(fm->perform(rt::intern(r.dirOp)).obj());
    ASSERT_NE(dir, nullptr);
    EXPECT_STREQ(dir->str(), ("/dirs/" + std::to_string(r.type)).c_str());
  }
}

// The directories by type: codes 0 to 37 have one each, -1 and 38 none; the Q-DAS header and
// values files (26 and 27) share theirs, and a code outside the table sets every directory, to
// the start directory when none is given.
TEST_F(FileManagerTest, DirectoriesByTypeAndTheirPairs) {
  for (int32_t t : {-1, 38, 100}) EXPECT_EQ(fm->getPathForType(t), nullptr) << t;
  ASSERT_NE(fm->getPathForType(0), nullptr);
  ASSERT_NE(fm->getPathForType(37), nullptr);
  auto dirs = [&] {
    std::vector<std::string> d;
    for (int t = 0; t < FileManager::kTypes; ++t) d.push_back(fm->getPathForType(t)->str());
    return d;
  };
  for (int t = 0; t < FileManager::kTypes; ++t) fm->setPathForTypeTo(t, "/before");
  const struct {
    int32_t type;
    std::vector<int> changed;
  } rows[] = {{26, {26, 27}}, {27, {26, 27}}, {25, {25}}, {28, {28}}, {0, {0}}, {37, {37}}};
  for (const auto& r : rows) {
    for (int t = 0; t < FileManager::kTypes; ++t) fm->setPathForTypeTo(t, "/before");
    rt::CharString* held = fm->getPathForType(r.type);
    fm->setPathForTypeTo(r.type, "/after");
    const std::vector<std::string> d = dirs();
    for (int t = 0; t < FileManager::kTypes; ++t) {
      const bool changed = std::find(r.changed.begin(), r.changed.end(), t) != r.changed.end();
      EXPECT_EQ(d[size_t(t)], changed ? "/after" : "/before") << "set " << r.type << ", type " << t;
    }
    EXPECT_STREQ(held->str(), "/after") << "the object answered before shows the new directory";
  }
  fm->setPathForTypeTo(38, "/all");
  for (const std::string& d : dirs()) EXPECT_EQ(d, "/all");
  fm->setPathForTypeTo(-1, nullptr);
  for (const std::string& d : dirs()) EXPECT_EQ(d, fm->startDir()->str());
}

// Every row of the file-type table: name, extension, default file name, directory label and the
// titles of the load and save dialogs.
TEST_F(FileManagerTest, EveryFileTypeRow) {
  const rt::Class* c = FileManager::staticClass();
  const struct {
    int code;
    const char *name, *ext, *dflt, *label, *load, *save;
  } rows[] = {
      {0, "Config", ".cfg", "Tessaray.cfg", "         Config: ", "Select Configuration File to Load", "Select Configuration File to Save"},
      {1, "App", ".app", "MyApp.app", "           Apps: ", "Select Application to Load", "Select Application to Save"},
      {2, "Data", ".dat", "MyData.dat", "           Data: ", "Select Data File to Load", "Select Data File to Save"},
      {3, "Masks", ".mas", "MyMasks.mas", "          Masks: ", "Select Masks File to Load", "Select Masks File to Save"},
      {4, "Zernikes", ".zfr", "MyZernikes.zfr", "       Zernikes: ", "Select Zernikes File to Load", "Select Zernikes File to Save"},
      {5, "Report", ".rep", "MyReport.rep", "         Report: ", "Select Report File to Load", "Select Report File to Save"},
      {6, "Pattern", ".pat", "MyPattern.pat", "        Pattern: ", "Select Pattern File to Load", "Select Pattern File to Save"},
      {7, "Fiducials", ".fid", "MyFids.fid", "      Fiducials: ", "Select Fiducials File to Load", "Select Fiducials File to Save"},
      {8, "Pattern Position", ".pos", "MyPatpos.pos", "    Pattern Pos: ", "Select Pattern Position File to Load", "Select Pattern Position File to Save"},
      {9, "Settings", ".set", "MySettings.set", "       Settings: ", "Select Settings File to Load", "Select Settings File to Save"},
      {10, "Geometry", ".geo", "MyGeom.geo", "       Geometry: ", "Select Geometry File to Load", "Select Geometry File to Save"},
      {11, "PSF", ".psf", "MyPSF.psf", "            PSF: ", "Select PSF File to Load", "Select PSF File to Save"},
      {12, "Script", ".scr", "MyScript.scr", "         Script: ", "Select Script File to Load", "Select Script File to Save"},
      {13, "Model", ".mdl", "MyModel.mdl", "          Model: ", "Select Model File to Load", "Select Model File to Save"},
      {14, "Regions", ".rgn", "MyRegions.rgn", "        Regions: ", "Select Regions File to Load", "Select Regions File to Save"},
      {15, "ASCII", ".asc", "MyData.asc", "          ASCII: ", "Select ASCII File to Load", "Select ASCII File to Save"},
      {16, "CVG", ".cvg", "MyData.cvg", "            CVG: ", "Select CVG File to Load", "Select CVG File to Save"},
      {17, "SDF", ".sdf", "MyData.sdf", "            SDF: ", "Select SDF File to Load", "Select SDF File to Save"},
      {18, "ZEMAX", ".zxg", "MyData.zxg", "          ZEMAX: ", "Select ZEMAX File to Load", "Select ZEMAX File to Save"},
      {19, "Oslo", ".zrs", "MyData.zrs", "           Oslo: ", "Select OSLO File to Load", "Select Oslo File to Save"},
      {20, "XYZ", ".xyz", "MyData.xyz", "            XYZ: ", "Select XYZ File to Load", "Select XYZ File to Save"},
      {21, "Bitmap", ".bmp", "MyBitmap.bmp", "         Bitmap: ", "Select Bitmap File to Load", "Select Bitmap File to Save"},
      {22, "", ".*", "MyFile.txt", "          Files: ", "Select File to Load", "Select File to Save"},
      {23, "Unknown", ".*", "MyFile.txt", "          Files: ", "Select File to Load", "Select File to Save"},
      {24, "SWLI Data", ".swl", "MyData.swl", "           SWLI: ", "Select SWLI File to Load", "Select SWLI File to Save"},
      {25, "Q-DAS Report", ".dfq", "MyQDasReport.dfq", "   Q-DAS Report: ", "Select Q-DAS Report File to Load", "Select Q-DAS Report File to Save"},
      {26, "Q-DAS Header", ".dfd", "MyQDasReport.dfd", "   Q-DAS Header: ", "Select Q-DAS Header File to Load", "Select Q-DAS Header File to Save"},
      {27, "Q-DAS Values", ".dfx", "MyQDasReport.dfx", "   Q-DAS Values: ", "Select Q-DAS Values File to Load", "Select Q-DAS Values File to Save"},
      {28, "Tiff", ".tif", "MyTiff.tif", "           Tiff: ", "Select Tiff File to Load", "Select Tiff File to Save"},
      {29, "FTPSI Data", ".ftpsi", "MyData.ftpsi", "          FTPSI: ", "Select FTPSI File to Load", "Select FTPSI File to Save"},
      {30, "Cal Pixel Markers", ".clm", "MyCalMarkers.clm", "        Markers: ", "Select Calibration Pixel Marker File to Load", "Select Calibration Pixel Marker File to Save"},
      {31, "AVI Movie", ".avi", "MyAviMovie.avi", "      AVI Movie: ", "Select AVI File to Load", "Select AVI Movie File to Save"},
      {32, "Text", ".txt", "MyFile.txt", "           Text: ", "Select Text File to Load", "Select Text File to Save"},
      {33, "Sys Char", ".syc", "InstrSysChar.syc", "   SysChar File: ", "Select System Characterization File to Load", "Select System Characterization File to Save"},
      {34, "Anti-Vibration Cal", ".avc", "InstrAvcal.avc", "       AVC File: ", "Select Anti Vibration Calibration File to Load", "Select Anti Vibration Calibration File to Save"},
      {35, "Asphere Job", ".asj", "MyAsphereJob.asj", "    Asphere Job: ", "Select Asphere Job File to Load", "Select Asphere Job File to Save"},
      {36, "Configuration Settings", ".ini", "MyConfig.ini", "Config Settings: ", "Select Configuration Settings File to Load", "Select Configuration Settings File to Save"},
      {37, "Fiducials CSV", ".csv", "MyFids.csv", "      Fiducials: ", "Select Fiducials CSV File to Load", "Select Fiducials CSV File to Save"},
  };
  auto text = [](rt::Value v) {
    const char* t = v.str();
    return std::string(t ? t : "<none>");
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(text(c->perform(rt::sel<"fileTypeStrOf:">, r.code)), r.name);
    EXPECT_EQ(text(c->perform(rt::sel<"fileExtStrOf:">, r.code)), r.ext);
    EXPECT_EQ(text(c->perform(rt::sel<"dfltFilenameFor:">, r.code)), r.dflt);
    EXPECT_EQ(text(c->perform(rt::sel<"directoryLabelAt:">, r.code)), r.label);
    EXPECT_EQ(text(c->perform(rt::sel<"loadTitleFor:">, r.code)), r.load);
    EXPECT_EQ(text(c->perform(rt::sel<"saveTitleFor:">, r.code)), r.save);
    EXPECT_EQ(std::strlen(r.label), 17u);
  }
}

// The table's lookups and the path tests by name, as the file dialogs and scripts send them: the
// answers of the tests are new texts (none for success).
TEST_F(FileManagerTest, TableLookupsAndPathTestsByName) {
  const rt::Class* c = FileManager::staticClass();
  EXPECT_STREQ(c->perform(rt::sel<"fileTypeStrOf:">, 2).str(), "Data");
  EXPECT_STREQ(c->perform(rt::sel<"fileExtStrOf:">, 2).str(), ".dat");
  EXPECT_STREQ(c->perform(rt::sel<"loadTitleFor:">, 19).str(), "Select OSLO File to Load");
  EXPECT_STREQ(c->perform(rt::sel<"saveTitleFor:">, 19).str(), "Select Oslo File to Save");
  EXPECT_STREQ(c->perform(rt::sel<"directoryLabelAt:">, 0).str(), "         Config: ");
  EXPECT_EQ(c->perform(rt::sel<"isUnicodeAllowed:">, 37).integer(), 1);
  EXPECT_EQ(c->perform(rt::sel<"isUnicodeAllowed:">, 1).integer(), 0);
  EXPECT_EQ(c->perform(rt::sel<"isSame:asType:">, "part.dat", 2).integer(), 1);
  EXPECT_EQ(fm->perform(rt::sel<"getFileTypeForNameSTR:">, "Data").integer(), 2);
  auto text = [](rt::Value v) {
    auto* t = static_cast<rt::CharString*>(v.obj());
    std::string s = t ? t->str() : "<none>";
    if (t) t->free();
    return s;
  };
  EXPECT_EQ(text(c->perform(rt::sel<"errorMsg:">, 2)), " Some component of pathname does not exist. ");
  // Every number worded specially, the volume test's "not ready", and the C library's own words
  // for the rest (0 included).
  for (const auto& [n, words] : std::initializer_list<std::pair<int32_t, std::string>>{
           {ENOMEM, " Ran out of memory during processing. "},
           {EACCES, " Access permission denied.\n Owner has protected this file or directory. "},
           {EEXIST, " File exists. "},
           {ENOTDIR, " Some component of pathname is not a directory. "},
           {EISDIR, " Name refers to a directory. "},
           {ENFILE, " Too many open files on system. "},
           {EMFILE, " Too many open files for process. "},
           {EFBIG, " File too large for system. "},
           {ENOSPC, " No space left on storage device. "},
           {ENAMETOOLONG, " Pathname too long for system. "},
           {ENOTEMPTY, " Directory not empty. "},
           {1112, " Drive not ready. "},
           {EPERM, " " + std::string(std::strerror(EPERM)) + ". "},
           {0, " " + std::string(std::strerror(0)) + ". "},
           {1111, " " + std::string(std::strerror(1111)) + ". "},
       })
    EXPECT_EQ(text(c->perform(rt::sel<"errorMsg:">, n)), words) << n;
  EXPECT_EQ(c->perform(rt::sel<"maxFilenameChars">).integer(), 20);
  EXPECT_EQ(c->perform(rt::sel<"maxPathnameChars">).integer(), 60);
  EXPECT_EQ(text(c->perform(rt::sel<"sysErrorMsg:">, 28)), " No space left on storage device. ");
  TempDir dir;
  const std::string file = dir / "here.txt";
  TempDir::write(file, "x");
  rt::CharString* name = rt::make<rt::CharString>(file.c_str());
  rt::CharString* folder = rt::make<rt::CharString>(dir.path().c_str());
  EXPECT_EQ(text(c->perform(rt::sel<"testFileSTR:for:">, file.c_str(), 0)), "<none>");
  EXPECT_EQ(text(c->perform(rt::sel<"testFile:for:">, static_cast<rt::Object*>(name), 0)), "<none>");
  EXPECT_EQ(text(c->perform(rt::sel<"testFileSTR:for:">, (dir / "gone").c_str(), 0)),
            " Some component of pathname does not exist. ");
  // A FIFO named as the file is looked at without waiting for a writer: for reading it passes (its
  // reader refuses it), for writing without a reader it is no device to write to.
  const std::string fifo = dir / "pipe.dat";
  ASSERT_TRUE(make_special(Special::kFifo, fifo));
  for (const auto& [mode, words] : {std::pair<int32_t, std::string>{O_RDONLY, "<none>"},
                                    {O_WRONLY, " " + std::string(std::strerror(ENXIO)) + ". "}}) {
    auto answer = std::make_shared<std::promise<std::string>>();
    std::future<std::string> told = answer->get_future();
    const int32_t flags = mode;
    std::thread([answer, fifo, flags] {
      rt::CharString* why = FileManager::testFileSTRFor(fifo.c_str(), flags);
      answer->set_value(why ? why->str() : "<none>");
      if (why) why->free();
    }).detach();
    ASSERT_EQ(told.wait_for(std::chrono::seconds(2)), std::future_status::ready) << "the test waits on the FIFO";
    EXPECT_EQ(told.get(), words) << flags;
  }
  EXPECT_EQ(text(c->perform(rt::sel<"testPath:">, static_cast<rt::Object*>(folder))), "<none>");
  EXPECT_EQ(text(c->perform(rt::sel<"testPath:">, static_cast<rt::Object*>(name))), " " + file + " is not a directory. ");
  EXPECT_EQ(text(c->perform(rt::sel<"testPathSTR:">, "relative/path")), " Some component of pathname does not exist. ");
  EXPECT_EQ(c->perform(rt::sel<"isRootDir:">, "/").integer(), 1);
  // The path patch trims blanks, tabs and line ends in the text object itself; a letter before a
  // colon is a file name's own (names are case-sensitive here). Names are UTF-8: always wide.
  for (const auto& [in, out] : {std::pair<const char*, const char*>{" \t/data/a b\n ", "/data/a b"},
                                {"c:/x\n", "c:/x"}, {"\t\n", ""}, {"/\u00e9t\u00e9", "/\u00e9t\u00e9"}}) {
    rt::CharString* path = rt::make<rt::CharString>(in);
    EXPECT_EQ(fm->perform(rt::sel<"patchPathSTR:">, static_cast<rt::Object*>(path)).obj(), fm);
    EXPECT_STREQ(path->str(), out) << in;
    path->free();
  }
  EXPECT_EQ(c->perform(rt::sel<"unicodeSupport">).integer(), 1);
  name->free();
  folder->free();
}

TEST_F(FileManagerTest, PathsDialogShowsTheTypesThatHaveADirectory) {
  for (int t = 0; t < FileManager::kTypes; ++t) fm->setPathForTypeTo(t, "");
  fm->setPathForTypeTo(2, "/data/maps");
  fm->setPathForTypeTo(9, "/home/settings/long/path");
  check([this] {
    PathsDialog* p = fm->pathsDialog();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->rowCount(), 2);
    rt::OrdCltn* paths = p->thePaths();
    ASSERT_EQ(paths->size(), 2u);
    EXPECT_STREQ(static_cast<rt::CharString*>(paths->at(0))->str(), "/data/maps");
    EXPECT_STREQ(static_cast<rt::CharString*>(paths->at(1))->str(), "/home/settings/long/path");
    paths->freeContents();
    paths->free();
    EXPECT_EQ(p->rowAt(0)->value()->width(), p->rowAt(1)->value()->width()) << "the longest path sets every row";
    // The working directory heads the rows.
    const std::string here = " Current Directory (.): " + fs::current_path().string() + " ";
    const StringLayer* line = nullptr;
    const Layer* rows = p->rowAt(0)->backLayer();
    for (uint32_t i = 0; i < rows->frontLayerCount(); ++i)
      if (auto* l = rows->frontLayerAtIndex(i); l->isMemberOf(StringLayer::staticClass()) &&
                                             static_cast<StringLayer*>(l)->str() == here)
        line = static_cast<StringLayer*>(l);
    ASSERT_NE(line, nullptr);
    EXPECT_LT(line->outsideTop(), p->rowAt(0)->outsideTop());
    // By name: the two lists the dialog was made from, and the reset of a row typed over.
    fm->perform(rt::sel<"setPathCltn">);
    fm->perform(rt::sel<"setLabels">);
    EXPECT_EQ(fm->pathCltn(), (std::vector<std::string>{"/data/maps", "/home/settings/long/path"}));
    ASSERT_EQ(fm->labelCltn().size(), 2u);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(std::string(p->rowAt(i)->str()), fm->labelCltn()[size_t(i)]) << i;
      EXPECT_FALSE(fm->labelCltn()[size_t(i)].empty()) << i;
    }
    p->rowAt(1)->value()->perform(rt::sel<"assignSTR:">, "/typed/over");
    EXPECT_STREQ(p->rowAt(1)->valueAsStr(), "/typed/over");
    EXPECT_EQ(fm->perform(rt::sel<"pathsDialogReset">).obj(), fm);
    EXPECT_STREQ(p->rowAt(1)->valueAsStr(), "/home/settings/long/path");
    EXPECT_EQ(fm->perform(rt::sel<"setPaths">).obj(), fm);
  });
  g_script.push_back([this] { clickAt(fm->pathsDialog()->yesButton()->center()); });
  fm->doPathsDialog();
  served();
  // The dialog only shows: its close keeps the directories.
  EXPECT_EQ(fm->pathForType(9), "/home/settings/long/path");
  EXPECT_EQ(fm->pathsDialog(), nullptr);
}

TEST_F(FileManagerTest, PathsDialogRowsAndTheirMismatchReport) {
  auto texts = [](std::vector<const char*> v) {
    auto* c = rt::make<rt::OrdCltn>();
    for (const char* s : v) c->add(rt::make<rt::CharString>(s));
    return c;
  };
  rt::OrdCltn* paths = texts({"/a", "/bb", "/ccc"});
  rt::OrdCltn* labels = texts({" A: ", "", " C: "});
  PathsDialog* d = PathsDialog::newFromPathsLabels(fm, paths, labels);
  EXPECT_EQ(d->rowCount(), 2);
  EXPECT_STREQ(d->title(), "Directories");
  {
    // Its default editor names the working directory between the fixed texts.
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    Layer* here = d->defaultEditor();
    ASSERT_NE(here, nullptr);
    EXPECT_EQ(std::string(static_cast<StringLayer*>(here)->str()),
              std::string(" Current Directory (.): ") + cwd + " ");
    EXPECT_EQ(here->borderWidth(), 2);
    here->free();
  }
  rt::OrdCltn* three = texts({"/x", "/y", "/z"});
  {
    RtErrors errors;
    d->thePaths(three);
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_NE(errors.last().find("collection doesn't match the number of editors"), std::string::npos);
  }
  EXPECT_STREQ(d->rowAt(0)->valueAsStr(), "/x");
  EXPECT_STREQ(d->rowAt(1)->valueAsStr(), "/y");
  // The longest path shown (4 characters of "/ccc") sets the length of every row; rows stack
  // 4 apart in one column.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(static_cast<FNameEdit*>(d->rowAt(i)->value())->maxValueSize(), 4) << i;
  EXPECT_EQ(pt_x(d->rowAt(1)->origin()), pt_x(d->rowAt(0)->origin()));
  EXPECT_EQ(pt_y(d->rowAt(1)->origin()), pt_y(d->rowAt(0)->origin()) + d->rowAt(0)->outsideHeight() + 4);
  d->deleteLayer();
  for (rt::OrdCltn* c : {paths, labels, three}) {
    c->freeContents();
    c->free();
  }
  // The buttons each chooser carries.
  struct Row {
    const char* what;
    ChooseDialog* d;
    const char* extra;  // the button after Done, Next and Prev, or null
    int32_t rows, cols;
    const char* label;  // the editor line's
    int32_t maxChars, kind;
    const char* text;   // what the editor starts with
  };
  const Row rows[] = {
      {"save with 1", SaveDialog::newFromAddDirs(fm, 1), "Dirs", 8, 4, " Current Selection: ", 20, 0, ""},
      {"save with 2", SaveDialog::newFromAddDirs(fm, 2), nullptr, 8, 4, " Current Selection: ", 20, 0, ""},
      {"load with 1", LoadDialog::newFromAddDirs(fm, 1), "Dirs", 8, 4, " Template: ", 20, 2, "*"},
      {"load with 0", LoadDialog::newFromAddDirs(fm, 0), nullptr, 8, 4, " Template: ", 20, 2, "*"},
      {"file ops", FileOpsDialog::newFrom(fm), "Dirs", 8, 4, " Template: ", 20, 2, "*"},
      {"directories with 2", DirectoryDialog::newFromAddNewBtn(fm, 2), "New", 4, 4, "", 60, 1, ""},
      {"directories with 0", DirectoryDialog::newFromAddNewBtn(fm, 0), nullptr, 4, 4, "", 60, 1, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.d->theChooser()->rows(), r.rows);
    EXPECT_EQ(r.d->theChooser()->columns(), r.cols);
    ASSERT_NE(r.d->editor(), nullptr);
    EXPECT_STREQ(r.d->editor()->str() ? r.d->editor()->str() : "", r.label);
    auto* e = static_cast<FNameEdit*>(r.d->editor()->value());
    EXPECT_EQ(e->maxValueSize(), r.maxChars);
    EXPECT_EQ(e->editType(), r.kind);
    EXPECT_STREQ(e->str() ? e->str() : "", r.text);
    LayerGroup* g = r.d->buttonGroup();
    std::string last = static_cast<Button*>(g->frontLayerAtIndex(g->frontLayerCount() - 1))->str();
    EXPECT_EQ(last, r.extra ? r.extra : "Prev");
    r.d->deleteLayer();
  }
  RtErrors errors;
  EXPECT_TRUE(SaveDialog::staticClass()->perform(rt::sel<"rows:cols:choiceLen:">, 8, 4, 20).isNil());
  EXPECT_EQ(errors.count(), 1u) << "the generic factory is refused";
}

// The file dialog's side: several files at once, and the average over them.
struct PickSeveral : fdlg::FileDialogUser {
  std::vector<std::string> names;
  std::string in;  // the directory the files are picked in; empty: where the dialog opened
  fdlg::Answer run(fdlg::Session& s, uint32_t&) override {
    s.selectFiles(in.empty() ? s.directory() : in, names);
    return fdlg::Answer::Ok;
  }
  void message(const std::string&, const std::string&) override {}
  bool ask(const std::string&) override { return false; }
};

TEST_F(FileManagerTest, SeveralDataFilesAreLoadedOneByOneAndAveraged) {
  for (const char* n : {"a.dat", "b.dat", "c.dat"}) file(n);
  startupSettings.useWindowsDialogs = 1;
  PickSeveral user;
  user.names = {"a.dat", "c.dat"};
  fdlg::setFileDialogUser(&user);
  fm->loadForUsing(2, client, rt::sel<"loadFrom:">, nullptr, 1);
  EXPECT_EQ(client->loaded, (std::vector<std::string>{dir / "a.dat", dir / "c.dat"}));
  client->loaded.clear();
  user.names = {"a.dat", "b.dat", "c.dat"};
  fm->averageForUsingDone(2, client, rt::sel<"loadFrom:">, rt::sel<"averaged:">);
  EXPECT_EQ(client->loaded.size(), 3u);
  EXPECT_EQ(client->log, (std::vector<std::string>{"avg 1", "avg 0", "done 3"}));

  // The user stops the run while the first of two files loads, in another directory: that file
  // is kept and the run ends there, a success that says no " Load complete " and leaves the
  // type's directory where it was.
  const std::string sub = dir / "sub";
  fs::create_directory(sub);
  for (const char* n : {"a.dat", "b.dat"}) std::ofstream(sub + "/" + n) << "old";
  const std::string before = fm->getPathForType(2)->str();
  client->loaded.clear();
  client->abortWhileLoading = true;
  user.in = sub;
  user.names = {"a.dat", "b.dat"};
  fm->setup()->verbose(1);
  g_seen.clear();
  EXPECT_EQ(fm->loadForUsing(2, client, rt::sel<"loadFrom:">, nullptr, 1), 1);
  EXPECT_EQ(client->loaded, (std::vector<std::string>{sub + "/a.dat"}));
  EXPECT_EQ(fm->getPathForType(2)->str(), before);
  ASSERT_FALSE(g_seen.empty()) << "the progress box shows while the file loads";
  EXPECT_NE(g_seen.front().text.find("Loading Data file"), std::string::npos) << g_seen.front().text;
  EXPECT_LT(g_seen.front().to - g_seen.front().from, 0.5) << "a stopped run does not wait out the box's second";
  for (const Seen& box : g_seen) EXPECT_NE(box.text, " Load complete ");
  fakeClock();  // one more look at the screen
  EXPECT_LT(g_seen.back().to, g_now) << "no box stays up after the run: " << g_seen.back().text;
  userAbortFlag = 0;
  fdlg::setFileDialogUser(nullptr);
}

// One file asked for by name (the bitmap windows' question): the dialog starts on the default's
// name, a pick answers its path and moves the type's directory there, cancelling answers nil.
struct PickOne : fdlg::FileDialogUser {
  std::string offered, dir, name;
  bool cancel = false;
  fdlg::Answer run(fdlg::Session& s, uint32_t&) override {
    offered = s.nameText();
    if (cancel) return fdlg::Answer::Cancel;
    s.selectFiles(dir, {name});
    return fdlg::Answer::Ok;
  }
  void message(const std::string&, const std::string&) override {}
  bool ask(const std::string&) override { return false; }
};

// The type directories by name: the collection of the slots' own objects, and a collection whose
// texts the slots take; the root is "/" on this file system.
TEST_F(FileManagerTest, ThePathsAnswerByName) {
  auto* all = fm->perform(rt::sel<"thePaths">).as<rt::OrdCltn>();
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->size(), 38u);
  for (int t : {0, 2, 37}) EXPECT_EQ(all->at(t), static_cast<rt::Object*>(fm->getPathForType(t))) << t;
  all->free();
  auto* given = rt::make<rt::OrdCltn>();
  for (int t = 0; t < 38; ++t) given->add(rt::make<rt::CharString>(("/dir" + std::to_string(t)).c_str()));
  rt::CharString* slot5 = fm->getPathForType(5);
  fm->perform(rt::sel<"thePaths:">, static_cast<rt::Object*>(given));
  EXPECT_EQ(fm->getPathForType(5), slot5) << "the slot keeps its object";
  EXPECT_STREQ(fm->getPathForType(5)->str(), "/dir5");
  EXPECT_STREQ(fm->getPathForType(37)->str(), "/dir37");
  fm->perform(rt::sel<"thePaths:">, static_cast<rt::Object*>(nullptr));
  EXPECT_STREQ(fm->getPathForType(5)->str(), "/dir5");
  given->freeContents();
  given->free();
  EXPECT_STREQ(FileManager::staticClass()->perform(rt::sel<"rootDirSTR">).str(), "/");
}

TEST_F(FileManagerTest, OneFileNameIsAskedForWithoutLoadingIt) {
  fs::create_directory(dir / "pictures");
  std::ofstream(dir / "pictures/logo.bmp") << "BM";
  PickOne user;
  user.dir = dir / "pictures";
  user.name = "logo.bmp";
  fdlg::setFileDialogUser(&user);
  const rt::Sel ask = rt::sel<"getFileName:for:dfltName:">;
  auto* dflt = rt::make<rt::CharString>("/elsewhere/MyBitmap.bmp");
  struct Case {
    int32_t type;
    bool cancel;
    std::string answer, typeDir;
  };
  const std::string logo = dir / "pictures/logo.bmp";
  for (const Case& c : {Case{21, false, logo, dir / "pictures"}, Case{0, false, logo, dir.path()},
                        Case{28, true, "", dir.path()}}) {
    SCOPED_TRACE(c.type);
    user.cancel = c.cancel;
    user.offered.clear();
    rt::Object* chosen = fm->perform(ask, c.type, static_cast<rt::Object*>(client), static_cast<rt::Object*>(dflt)).obj();
    EXPECT_EQ(user.offered, "MyBitmap.bmp") << "the default's name, without its directory";
    EXPECT_EQ(chosen ? static_cast<rt::CharString*>(chosen)->str() : std::string(), c.answer);
    EXPECT_EQ(fm->pathForType(c.type), c.typeDir);
    if (chosen) chosen->free();
  }
  EXPECT_TRUE(client->loaded.empty()) << "nothing is loaded";
  // Without a default the type's own default name is offered.
  user.cancel = true;
  EXPECT_EQ(fm->getFileNameForDfltName(21, client, nullptr), nullptr);
  EXPECT_EQ(user.offered, FileManager::dfltFilenameFor(21));
  dflt->free();
  fdlg::setFileDialogUser(nullptr);
}

// The file dialog's save: the filter picked chooses the format, which the client is told with
// what that format needs (a sag grid width, a vector letter).
struct SaveAs : fdlg::FileDialogUser {
  std::string filter, name, extra;
  fdlg::Answer run(fdlg::Session& s, uint32_t&) override {
    const auto& filters = s.request().filters;
    for (size_t i = 0; i < filters.size(); ++i)
      if (filters[i].description == filter) s.pickFilter(int(i) + 1);
    s.typeName(name);
    if (s.sagEnabled()) s.typeSagWidth(extra);
    if (s.vectorEnabled()) s.pickVector(extra);
    return fdlg::Answer::Ok;
  }
  void message(const std::string&, const std::string&) override {}
  bool ask(const std::string&) override { return true; }
};

TEST_F(FileManagerTest, FileDialogSaveSendsTheChosenType) {
  startupSettings.useWindowsDialogs = 1;
  SaveAs user;
  fdlg::setFileDialogUser(&user);
  const struct {
    int32_t type;
    const char *filter, *name, *extra, *op;
    std::string sent;
  } cases[] = {
      {2, "ASCII File (*.asc)", "a.asc", "", "saveTo:as:with:", dir / "a.asc 15 -1"},
      {2, "Binary File (*.dat)", "b.dat", "", "saveTo:as:with:", dir / "b.dat 2 -1"},
      {2, "Zemax File (*.zxg)", "z.zxg", "7", "saveTo:as:with:", dir / "z.zxg 18 7"},
      {7, "Fiducials CSV File (*.csv)", "f.csv", "", "saveTo:as:with:", dir / "f.csv 37 -1"},
      // An operation that takes the path alone is given the path alone.
      {2, "ASCII File (*.asc)", "p.asc", "", "saveTo:", dir / "p.asc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    user.filter = c.filter;
    user.name = c.name;
    user.extra = c.extra;
    client->saved.clear();
    EXPECT_EQ(fm->saveForUsing(c.type, client, rt::intern(c.op), nullptr, 1), 1);
    EXPECT_EQ(client->saved, std::vector<std::string>{c.sent});
  }
  fdlg::setFileDialogUser(nullptr);
}

// Each text variant of the dialogs keeps its own memory: a type whose files may carry wide names
// (data, 2) remembers its filter across a dialog of a type that may not (bitmap, 21).
struct FilterMemory : fdlg::FileDialogUser {
  std::vector<int> startFilters;
  std::string pickDir, pickName;
  fdlg::Answer run(fdlg::Session& s, uint32_t&) override {
    startFilters.push_back(s.filterIndex());
    if (s.request().save) {
      s.pickFilter(2);
      s.typeName("kept.dat");
    } else {
      s.selectFiles(pickDir, {pickName});
    }
    return fdlg::Answer::Ok;
  }
  void message(const std::string&, const std::string&) override {}
  bool ask(const std::string&) override { return true; }
};

TEST_F(FileManagerTest, EachDialogVariantRemembersItsOwnTypesFilter) {
  ASSERT_EQ(FileManager::isUnicodeAllowed(2), 1);
  ASSERT_EQ(FileManager::isUnicodeAllowed(21), 0);
  startupSettings.useWindowsDialogs = 1;
  std::ofstream(dir / "logo.bmp") << "BM";
  FilterMemory user;
  user.pickDir = dir.path();
  user.pickName = "logo.bmp";
  fdlg::setFileDialogUser(&user);
  EXPECT_EQ(fm->saveForUsing(2, client, rt::sel<"saveTo:">, nullptr, 1), 1);
  rt::Object* chosen = fm->getFileNameForDfltName(21, client, nullptr);
  ASSERT_NE(chosen, nullptr);
  chosen->free();
  EXPECT_EQ(fm->saveForUsing(2, client, rt::sel<"saveTo:">, nullptr, 1), 1);
  ASSERT_EQ(user.startFilters.size(), 3u);
  EXPECT_EQ(user.startFilters[2], 2) << "the data save starts at the filter picked last time";
  fdlg::setFileDialogUser(nullptr);
}

TEST_F(FileManagerTest, SettingsButtonsSaveAndLoadThroughTheChoosers) {
  AppScope s;
  RecordingHost host;
  s.app->fileManager(fm);
  s.app->comment->valueDescr("first");
  type("mine.set");
  button("Done");
  s.app->perform(rt::sel<"saveSettings">);
  served();
  const std::string path = dir / "mine.set";
  EXPECT_EQ(slurp(path).rfind("# Tessaray Settings File Version 1.0\n", 0), 0u);
  EXPECT_NE(slurp(path).find("Comment = first"), std::string::npos);
  EXPECT_TRUE(host.has("area: Saving Settings file \n     mine.set \n to directory \n     " +
                       fs::canonical(dir.path()).string() + " "));
  EXPECT_TRUE(host.has("area: Save complete "));

  s.app->comment->valueDescr("changed");
  pick("mine.set");
  button("Done");
  s.app->perform(rt::sel<"loadSettings">);
  served();
  EXPECT_EQ(s.app->comment->value_.text(), std::string("first"));
  EXPECT_EQ(interactiveMode, 1);

  // The second save starts where the first went, with its name, and asks before replacing.
  check([this] { EXPECT_STREQ(fm->currentDialog()->editor()->valueAsStr(), "mine.set"); });
  pick("mine.set");
  key(VK_ESCAPE);
  button("Done");
  s.app->comment->valueDescr("third");
  s.app->perform(rt::sel<"saveSettings">);
  served();
  EXPECT_NE(slurp(path).find("Comment = first"), std::string::npos) << "not replaced unasked";
  s.app->fileManager(nullptr);
}

// The automatic sequence's "Load Data" runs end at the chooser's Done: the sequence waits for the
// user there before it counts the run.
TEST_F(FileManagerTest, AutoSequenceLoadWaitsForTheChoosersDone) {
  AppScope s;
  RecordingHost host;
  s.app->fileManager(fm);
  auto* op = SelPC::withEntries("P_AUTO_SEQ_OP", "Auto Seq Operation:", {{5, "Load Data"}});
  op->selectionKey(App::kSeqLoadData);
  auto* count = rt::make<NumPC>();
  count->identSTR("P_AUTO_SEQ_MAX_COUNT");
  count->number(1);
  s.app->autoSeq->addChild(op);
  s.app->autoSeq->addChild(count);
  auto* counted = rt::make<NumPC>();
  counted->identSTR("A_AUTO_SEQ_COUNT");
  s.app->addAttrib(counted);
  check([this, counted] {
    ASSERT_NE(fm->currentDialog(), nullptr);
    EXPECT_TRUE(fm->currentDialog()->is<LoadDialog>());
    EXPECT_EQ(counted->number(), 0) << "the run is not counted before the user is done";
  });
  button("Done");
  s.app->userAutoSeq();
  EXPECT_EQ(fm->currentDialog(), nullptr);
  EXPECT_EQ(counted->number(), 1);
  s.app->fileManager(nullptr);
}

}  // namespace
}  // namespace layertest
