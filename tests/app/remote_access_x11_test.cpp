// The built program serving an application to a remote-access client on a private X server: a
// person presses the application's "Remote Access" item, the client in tools/ connects to the
// program's socket and has it work out a command, and the served window's title strip, read from
// the X server's screenshot by an outside OCR program, tells of the client.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/views/app_vw.h"
#include "app/application_file.h"
#include "views/data_vw.h"
#include "runtime/char_string.h"
#include "model/cells/cell_text.h"
#include "model/startup/abort_check.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "support/program_on_display.h"
#include "test_data.h"
#include "toolkit/platform/gp_types.h"

namespace {

// The menu entry (submenus searched too) that adds the item with the ident.
rt::Object* entryFor(rt::OrdCltn* list, const std::string& ident) {
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    rt::Object* e = list->at(static_cast<int>(i));
    rt::Object* cell = e->respondsTo(rt::sel<"dataObject">) ? e->perform(rt::sel<"dataObject">).obj() : nullptr;
    if (cell && cells::text_of(cell, "identSTR") == ident) return e;
    rt::Object* kids = e->respondsTo(rt::sel<"children">) ? e->perform(rt::sel<"children">).obj() : nullptr;
    if (kids && kids->isKindOf(rt::OrdCltn::staticClass()))
      if (rt::Object* found = entryFor(static_cast<rt::OrdCltn*>(kids), ident)) return found;
  }
  return nullptr;
}

// An interferometer application whose control window holds the "Remote Access" item, saved as
// the program saves it. "" when written.
std::string writeServedApp(const std::string& dir, const char* name) {
  if (!rt::freeze_classes()) return "no classes";
  const rt::Class* cls = rt::class_named("OrvaneApp");
  App* app = cls ? cls->perform(rt::sel<"new">).as<App>() : nullptr;
  userAbortFlag = 0;
  if (!app) return "no interferometer application class";
  auto* cfg = rt::make<AppVwCfg>();
  cfg->client(app);
  cfg->createSystemConfigs();
  cfg->appIdNum(1);
  cfg->origin(uint32_t(pt_make(8, 8)))->extent(uint32_t(pt_make(900, 600)));
  cfg->newParamViewConfig();
  rt::OrdCltn* fronts = cfg->frontConfigs();
  auto* controls = static_cast<ItemsVwCfg*>(fronts->at(static_cast<int>(fronts->size() - 1)));
  controls->origin(uint32_t(pt_make(10, 30)))->extent(uint32_t(pt_make(220, 120)));
  rt::OrdCltn* menu = controls->actuatorMenuCltn();
  std::string why;
  if (rt::Object* entry = entryFor(menu, "B_REMOTE_ACCESS")) {
    const uint32_t before = controls->frontConfigs() ? controls->frontConfigs()->size() : 0;
    controls->menuSelection(entry);
    rt::OrdCltn* items = controls->frontConfigs();
    if (items && items->size() > before)
      static_cast<Config*>(items->at(static_cast<int>(items->size() - 1)))->origin(uint32_t(pt_make(40, 80)));
    else
      why = "the entry added no item";
  } else {
    why = "no Remote Access entry";
  }
  if (menu) menu->freeContents()->free();
  char cwd[4096];
  if (why.empty() && getcwd(cwd, sizeof cwd) && chdir(dir.c_str()) == 0) {
    if (rt::CharString* saved = saveAppTo(app, cfg, name)) {
      why = saved->str();
      saved->free();
    }
    if (chdir(cwd) != 0) why = "no way back";
  }
  cfg->freeFrontConfigs();
  cfg->free();
  app->free();
  return why;
}

struct Word {
  std::string text;
  int x, y, w, h;
};

class RemoteAccessOnDisplay : public xvfb::ProgramOnDisplayTest {
 protected:
  // The words an outside OCR program reads in the X server's screenshot, scaled up three times
  // (the program's small fonts), with their places on the screen.
  std::vector<Word> words() {
    const std::string xwd = dir_ / "screen.xwd", ppm = dir_ / "screen.pgm";
    std::vector<Word> out;
    xvfb::Xwd shot;
    if (xvfb::run_on(shared_->display(), {"xwd", "-silent", "-root", "-out", xwd}) != 0 ||
        !xvfb::read_xwd(xwd, &shot))
      return out;
    // Light text (white on the title bars' blue, on the buttons' teal) as black on white, which
    // the OCR program reads best.
    {
      std::FILE* f = std::fopen(ppm.c_str(), "wb");
      if (!f) return out;
      std::fprintf(f, "P5\n%d %d\n255\n", shot.width * 3, shot.height * 3);
      std::vector<unsigned char> row(size_t(shot.width) * 3);
      for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
          const uint32_t p = shot.at(x, y);
          const int luma = (299 * int((p >> 16) & 255) + 587 * int((p >> 8) & 255) + 114 * int(p & 255)) / 1000;
          for (int k = 0; k < 3; ++k) row[size_t(x * 3 + k)] = luma > 160 ? 0 : 255;
        }
        for (int k = 0; k < 3; ++k) std::fwrite(row.data(), 1, row.size(), f);
      }
      std::fclose(f);
    }
    std::string tsv;
    if (xvfb::run_on(shared_->display(), {"tesseract", ppm, "-", "--psm", "11", "tsv"}, &tsv) != 0) return out;
    std::istringstream in(tsv);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f;
      std::istringstream cols(line);
      for (std::string c; std::getline(cols, c, '\t');) f.push_back(c);
      if (f.size() < 12 || f[0] != "5" || f[11].empty()) continue;
      out.push_back({f[11], std::stoi(f[6]) / 3, std::stoi(f[7]) / 3, std::stoi(f[8]) / 3, std::stoi(f[9]) / 3});
    }
    return out;
  }
  static std::string joined(const std::vector<Word>& w) {
    std::string s;
    for (const Word& x : w) s += x.text + " ";
    return s;
  }
  std::string log() { return TempDir::read(dir_ / "work/TessaLog.txt") + TempDir::read(dir_ / "out.txt"); }
};

TEST_F(RemoteAccessOnDisplay, AClientsCommandAndTheTitleStrip) {
  if (xvfb::find_program("tesseract").empty()) GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  ASSERT_EQ(writeServedApp(dir_ / "work", "served.app"), "");
  TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n+served.app,-\n");
  ASSERT_EQ(mkdir((dir_ / "transfer").c_str(), 0700), 0);
  TempDir::write(dir_ / "cfg/traserver.cfg", "READ TIMEOUT = 30\nTRANSFER DIR = " + (dir_ / "transfer") + "\n");
  start(TS_TESSARAY_BIN, {});
  // The person presses "Remote Access".
  std::vector<Word> seen;
  int at = -1;
  ASSERT_TRUE(wait_for([&] {
    seen = words();
    for (size_t i = 0; i + 1 < seen.size() && at < 0; ++i)
      if (seen[i].text == "Remote" && seen[i + 1].text.rfind("Access", 0) == 0) at = int(i);
    return at >= 0;
  }, 8 * xvfb::kPatience)) << joined(seen) << "\n" << log();
  const Word& w = seen[size_t(at)];
  ASSERT_EQ(xdotool({"mousemove", std::to_string(w.x + w.w), std::to_string(w.y + w.h / 2), "click", "1"}), 0);
  const std::string socket = dir_ / "xdg/tessaray/ras.sock";
  struct stat st;
  ASSERT_TRUE(wait_for([&] { return stat(socket.c_str(), &st) == 0; })) << log();
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(wait_for([&] { return joined(seen = words()).find("No Host") != std::string::npos; })) << joined(seen) << log();
  // The client connects, has "x = 6*7" worked out and stays until it is told to go.
  const std::string reply = dir_ / "reply.txt";
  const std::string code = "import sys; sys.path.insert(0, '" + std::string(TS_TOOLS_DIR) +
                           "'); import ras_client as r; c = r.RasClient(path='" + socket +
                           "'); c.handshake('benchhost'); k, t = c.command('x = 6*7'); open('" + reply +
                           "', 'w').write(k + ':' + t.strip()); sys.stdin.readline(); c.offline()";
  FILE* client = popen(("/usr/bin/python3 -c \"" + code + "\"").c_str(), "w");
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(wait_for([&] { return TempDir::read(reply).find(':') != std::string::npos; })) << log();
  EXPECT_EQ(TempDir::read(reply), "output:42");
  EXPECT_TRUE(wait_for([&] {
    const std::string s = joined(seen = words());
    return s.find("Controlled by") != std::string::npos && s.find("benchhost") != std::string::npos;
  })) << joined(seen);
  std::fputs("\n", client);
  EXPECT_EQ(pclose(client), 0);
  EXPECT_TRUE(wait_for([&] { return joined(seen = words()).find("No Host") != std::string::npos; })) << joined(seen);
}

}  // namespace
