// The built program on a private X server, seen as a person sees it: an interferometer
// application saved with one item the person added from its control window's menu, and the words
// an outside OCR program reads in the X server's screenshot, with their places on the screen.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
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
#include "support/ocr_words.h"
#include "support/program_on_display.h"
#include "toolkit/platform/gp_types.h"

namespace served {

// The menu entry (submenus searched too) that adds the item with the ident.
inline rt::Object* entryFor(rt::OrdCltn* list, const std::string& ident) {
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

// An interferometer application whose control window holds the item with the ident, added
// through the window's menu as a person adds it, saved as the program saves it. "" when written.
inline std::string writeAppWithItem(const std::string& dir, const char* name, const std::string& ident) {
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
  if (rt::Object* entry = entryFor(menu, ident)) {
    const uint32_t before = controls->frontConfigs() ? controls->frontConfigs()->size() : 0;
    controls->menuSelection(entry);
    rt::OrdCltn* items = controls->frontConfigs();
    if (items && items->size() > before)
      static_cast<Config*>(items->at(static_cast<int>(items->size() - 1)))->origin(uint32_t(pt_make(40, 80)));
    else
      why = "the entry added no item";
  } else {
    why = "no " + ident + " entry";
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

// The number that follows the words on their line, and the word after it (its unit).
inline bool value_after(const std::vector<Word>& seen, const std::vector<std::string>& label, double* value,
                        std::string* unit) {
  for (size_t i = 0; i + label.size() < seen.size(); ++i) {
    bool match = true;
    for (size_t k = 0; k < label.size() && match; ++k) match = seen[i + k].text.rfind(label[k], 0) == 0;
    if (!match) continue;
    const Word& last = seen[i + label.size() - 1];
    for (size_t j = i + label.size(); j < seen.size(); ++j) {
      const Word& w = seen[j];
      if (std::abs(w.y - last.y) > last.h || w.x < last.x) continue;
      // OCR reads a zero of the program's font as the letter o at times.
      std::string digits = w.text;
      for (char& c : digits)
        if (c == 'o' || c == 'O') c = '0';
      char* end = nullptr;
      const double v = std::strtod(digits.c_str(), &end);
      if (end == digits.c_str()) continue;
      *value = v;
      *unit = j + 1 < seen.size() && std::abs(seen[j + 1].y - w.y) <= w.h ? seen[j + 1].text : "";
      return true;
    }
  }
  return false;
}

// The value in a height unit as the programs show it, one of them in waves of wave_nm: its
// number per nanometre, 0 for a unit that is none of them.
inline double per_nanometre(const std::string& unit, double wave_nm) {
  if (unit == "nm") return 1.0;
  if (unit == "um") return 1e-3;
  if (unit == "wave" || unit == "Wave") return 1 / wave_nm;
  return 0.0;
}

// The commonest colour of the screenshot's rectangle [x0, x1) x [y0, y1) and its share of it.
inline std::pair<uint32_t, double> dominant_colour(const xvfb::Xwd& shot, int x0, int x1, int y0, int y1) {
  std::map<uint32_t, long> n;
  long all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ++n[shot.at(x, y)], ++all;
  if (!all) return {0, 0.0};
  auto best = std::max_element(n.begin(), n.end(), [](auto& a, auto& b) { return a.second < b.second; });
  return {best->first, double(best->second) / double(all)};
}

class ServedOnDisplay : public xvfb::ProgramOnDisplayTest {
 protected:
  // The words OCR reads in the X server's screenshot of the whole screen.
  // A screen alike to the last one read gives the same words: the OCR program, a second or more
  // of work, reads only what changed, and a wait for something to appear polls an unchanged
  // screen many times.
  std::vector<Word> words() {
    const std::string xwd = dir_ / "screen.xwd";
    xvfb::Xwd shot;
    if (xvfb::run_on(shared_->display(), {"xwd", "-silent", "-root", "-out", xwd}) != 0 ||
        !xvfb::read_xwd(xwd, &shot))
      return {};
    if (!read_.pixels.empty() && shot.width == read_.width && shot.height == read_.height &&
        shot.pixels == read_.pixels)
      return readWords_;
    readWords_ = ocr_words(shared_->display(), shot, dir_.path());
    read_ = std::move(shot);
    return readWords_;
  }
  static std::string joined(const std::vector<Word>& w) {
    std::string s;
    for (const Word& x : w) s += x.text + " ";
    return s;
  }
  std::string log() { return TempDir::read(dir_ / "work/TessaLog.txt") + TempDir::read(dir_ / "out.txt"); }

 private:
  xvfb::Xwd read_;               // the last screen the OCR program read
  std::vector<Word> readWords_;  // and what it read there
};

}  // namespace served
