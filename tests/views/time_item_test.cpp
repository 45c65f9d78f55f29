// The time cell and its item on a headless screen: the saved time, the value texts in the five
// standard formats and a user format checked against date(1) in a pinned time zone and locale,
// the hours:minutes:seconds of an editable cell, the format menu and its "Change" entry, layouts,
// and a configuration read from a file without a user format.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "runtime/archive/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "support/run_shell.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/modal_script.h"
#include "views/params/time_pc.h"
#include "views/time_vw.h"
#include "views/plot_fixture.h"

namespace time_item_test {
namespace {

constexpr const char* kZone = "Europe/Berlin";

// The zone in force while in scope.
class Zone {
 public:
  explicit Zone(const char* tz) {
    const char* was = std::getenv("TZ");
    had_ = was != nullptr;
    if (had_) saved_ = was;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~Zone() {
    if (had_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  Zone(const Zone&) = delete;
  Zone& operator=(const Zone&) = delete;

 private:
  std::string saved_;
  bool had_ = false;
};

// What date(1) prints for the time in the format, in the zone and the C locale.
std::string date_of(long seconds, const std::string& format) {
  std::string out = run_shell(std::string("TZ=") + kZone + " LC_ALL=C date -d @" + std::to_string(seconds) +
                              " '+" + format + "'");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class Listener : public rt::Object {
 public:
  void updateBecause(rt::Object*, rt::Sel) override { ++heard; }
  int heard = 0;
};

TEST(TimeCell, SavedTimeRevertAndCopy) {
  auto* t = rt::make<TimePC>();
  auto* ear = rt::make<Listener>();
  t->addDependent(ear);
  t->time(100);
  EXPECT_EQ(ear->heard, 1) << "the first time is told";
  EXPECT_EQ(t->savedTime(), 100);
  t->time(100);
  EXPECT_EQ(ear->heard, 1) << "the same time again is not";
  t->time(NAN);
  t->time(NAN);
  EXPECT_EQ(ear->heard, 3) << "no value equals NaN";
  t->time(250);
  t->revert();
  EXPECT_EQ(t->time(), 100) << "back to the first time";
  t->time(250);
  rt::archive_text(t);  // saving makes the time the saved one
  t->time(300);
  t->revert();
  EXPECT_EQ(t->time(), 250);

  auto* other = rt::make<TimePC>();
  auto* never = rt::make<TimePC>();
  other->copyContentsFrom(never);  // an invalid source
  EXPECT_FALSE(other->dataValid());
  // A cell never set takes even the value it holds as new: it becomes valid and tells.
  auto* zero = rt::make<Listener>();
  never->addDependent(zero);
  never->time(never->time());
  EXPECT_EQ(zero->heard, 1);
  EXPECT_TRUE(never->dataValid());
  never->removeDependent(zero);
  zero->free();
  never->free();
  other->copyContentsFrom(t);
  other->time(9);
  other->revert();
  EXPECT_EQ(other->time(), 250) << "a copied time is the saved time too";
  t->dataInvalidWhenFiledIn(1)->perform(rt::sel<"time:">, 1.0);
  t->revert();
  EXPECT_EQ(t->time(), 1) << "a cell that refuses filed values keeps its time";
  t->removeDependent(ear);
  ear->free();
  t->free();
  other->free();
}

class TimeItem : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    stamp = rt::make<TimePC>();
    stamp->identSTR("A_TIME")->labelSTR("Time:");
    stamp->readOnly(1);
    delay = rt::make<TimePC>();
    delay->identSTR("P_AUTO_SEQ_DELAY")->labelSTR("Delay:");
  }
  void TearDown() override {
    for (TimeVw* v : views) {
      v->removeFromBackLayer();
      v->free();
    }
    for (TimeVwCfg* c : configs) c->free();
    stamp->free();
    delay->free();
    plottest::endDrawing(colors, [this] { ModalScriptFixture::TearDown(); });
  }
  TimeVw* item(TimePC* cell) {
    auto* cfg = static_cast<TimeVwCfg*>(Config::createInterfaceFor(cell->configClass(), cell, nullptr));
    configs.push_back(cfg);
    auto* v = static_cast<TimeVw*>(cfg->viewClass()->perform(rt::sel<"createViewOf:masterView:">, cfg, root).obj());
    views.push_back(v);
    v->attachTo(root);
    v->origin(pt_make(100, 100));
    return v;
  }
  std::string shown(TimeVw* v) { return v->valueLayer()->str(); }

  ColorMap* colors = nullptr;
  TimePC* stamp = nullptr;
  TimePC* delay = nullptr;
  std::vector<TimeVwCfg*> configs;
  std::vector<TimeVw*> views;
};

TEST_F(TimeItem, CalendarTextsAgreeWithDate) {
  Zone zone(kZone);
  TimeVw* v = item(stamp);
  auto* cfg = static_cast<TimeVwCfg*>(v->config());
  EXPECT_EQ(cfg->layout(), 16);
  EXPECT_EQ(cfg->formatKey(), 0);
  EXPECT_STREQ(cfg->labelSTR(), "Time:");
  const char* formats[] = {"%a %b %d %H:%M:%S %Y", "%m/%d/%y", "%H:%M:%S", "%d-%b-%y:%H:%M:%S", "%d/%m/%y:%H:%M:%S"};
  // No value yet: blanks as wide as the epoch in each format.
  for (int k = 0; k < 5; ++k) {
    cfg->formatKey(k);
    EXPECT_EQ(shown(v), std::string(date_of(0, formats[k]).size(), ' ')) << formats[k];
  }
  // A winter and a summer time in the zone.
  for (long t : {1234567890L, 1720000000L}) {
    stamp->time(double(t));
    for (int k = 0; k < 5; ++k) {
      cfg->formatKey(k);
      EXPECT_EQ(shown(v), date_of(t, formats[k])) << formats[k] << " " << t;
    }
    cfg->userFormatSTR("%Y-%j week %V %Z");
    EXPECT_EQ(cfg->formatKey(), -1);
    EXPECT_EQ(shown(v), date_of(t, "%Y-%j week %V %Z"));
  }
  // Empty, 79 and 80 characters.
  struct Case {
    std::string format, text;
  } cases[] = {{"", "******"},
               {std::string(79, 'x'), std::string(79, 'x')},
               {std::string(76, 'x') + "%Y", "******"}};
  for (const Case& c : cases) {
    cfg->userFormatSTR(c.format.c_str());
    EXPECT_EQ(shown(v), c.text) << c.format.size();
  }
  cfg->formatKey(2);
  EXPECT_STREQ(cfg->userFormatSTR(), (std::string(76, 'x') + "%Y").c_str()) << "a standard format keeps the user's";
  EXPECT_EQ(v->asText(2), "\"Time:\"\t\"" + date_of(1720000000L, "%H:%M:%S") + "\"\t");
}

TEST_F(TimeItem, EditableTimesInHoursMinutesSeconds) {
  TimeVw* v = item(delay);
  EXPECT_EQ(shown(v), "        ") << "no value: eight blanks";
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {{3725, "01:02:05"}, {0, "00:00:00"}, {86399, "23:59:59"}, {90061, "25:01:01"}};
  for (const Case& c : cases) {
    delay->time(c.seconds);
    EXPECT_EQ(shown(v), c.text) << c.seconds;
  }
  // Layouts: one width for label and value one over the other; the value alone frees the label.
  auto* cfg = static_cast<TimeVwCfg*>(v->config());
  cfg->layout(17);
  ASSERT_NE(v->labelLayer(), nullptr);
  EXPECT_EQ(v->labelLayer()->width(), v->valueLayer()->width());
  EXPECT_EQ(v->valueLayer()->outsideTop(), v->labelLayer()->outsideBottom() + 1);
  cfg->layout(2);
  EXPECT_EQ(v->labelLayer(), nullptr);
  EXPECT_EQ(v->asText(1), "\"25:01:01\",");
}

// Asking for the time: an entry under the caption " Enter time " holding the cell's time; what is
// accepted becomes the cell's time (1.5 hours here), and an emptied entry (no time) leaves it.
TEST_F(TimeItem, AnEntryBelowTheItemSetsTheTime) {
  TimeVw* v = item(delay);
  delay->time(60);
  std::string caption, held;
  auto entered = [&](const std::string& text) {
    then([&] {
      if (auto* box = layertest::shown_front<LabelValue>()) {
        caption = box->str();
        held = box->valueAsStr();
      }
    });
    for (int i = 0; i < 12; ++i) key(win::VK_BACK);
    for (char c : text) key(c == '.' ? 0xBE : c);
    key(win::VK_RETURN);
    v->timeFromUser();
  };
  entered("1.5");
  EXPECT_EQ(caption, " Enter time ");
  EXPECT_EQ(held, "00:01:00");
  EXPECT_EQ(delay->time(), 5400);
  entered("");
  EXPECT_EQ(held, "01:30:00");
  EXPECT_EQ(delay->time(), 5400);
}

TEST_F(TimeItem, FormatMenuAndChange) {
  Zone zone(kZone);
  TimeVw* v = item(stamp);
  auto* cfg = static_cast<TimeVwCfg*>(v->config());
  stamp->time(1234567890);
  cfg->formatKey(1);
  rt::OrdCltn* list = v->formatMenuCltn();
  ASSERT_EQ(list->size(), 6u);
  const char* formats[] = {"%a %b %d %H:%M:%S %Y", "%m/%d/%y", "%H:%M:%S", "%d-%b-%y:%H:%M:%S", "%d/%m/%y:%H:%M:%S"};
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(static_cast<Menu*>(list->at(k))->str(), std::string(k == 1 ? "* " : "  ") + date_of(1234567890, formats[k]));
  auto* special = static_cast<Menu*>(list->at(5));
  EXPECT_STREQ(special->str(), "  Special");
  ASSERT_EQ(special->children()->size(), 2u);
  EXPECT_EQ(static_cast<Menu*>(special->children()->at(0))->str(), date_of(1234567890, "%a %b %d %H:%M:%S %Y"));
  EXPECT_STREQ(static_cast<Menu*>(special->children()->at(1))->str(), "Change");
  EXPECT_EQ(static_cast<Menu*>(special->children()->at(1))->selector(), rt::Sel(rt::sel<"formatFromUser">));
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(static_cast<Menu*>(list->at(k))->selector(), rt::Sel(rt::sel<"selectFormat:">)) << k;
  v->selectFormat(list->at(3));
  EXPECT_EQ(cfg->formatKey(), 3);
  v->selectFormat(special->children()->at(0));
  EXPECT_EQ(cfg->formatKey(), -1);
  v->selectFormat(list->at(4));
  EXPECT_EQ(cfg->formatKey(), 4) << "the last standard format";
  v->selectFormat(list->at(5));
  EXPECT_EQ(cfg->formatKey(), -1) << "\"Special\" itself is the user format";
  v->selectFormat(list->at(0));
  list->freeContents()->free();

  // "Change" confirmed unchanged still selects the user format.
  key(win::VK_RETURN);
  v->formatFromUser();
  EXPECT_EQ(cfg->formatKey(), -1);
  EXPECT_STREQ(cfg->userFormatSTR(), "%a %b %d %H:%M:%S %Y");

  // A click on a read-only time opens nothing (no scripted input is asked for).
  clickNow(pt_make(v->centerX(), v->centerY()));
  EventQ::readEvent();
  EXPECT_EQ(v->leftButtonDown(), 1);
}

// The format box: its caption, the user format it holds and at most 30 characters of it; the
// time box's border; the "Value Format" entry only for a read-only item; a new format key told
// once and laid out again (a shorter value makes the item narrower).
TEST_F(TimeItem, FormatBoxTimeBoxMenuAndRelayout) {
  Zone zone(kZone);
  TimeVw* v = item(stamp);
  auto* cfg = static_cast<TimeVwCfg*>(v->config());
  std::string caption, held;
  int32_t border = -1;
  then([&] {
    if (auto* box = layertest::shown_front<LabelValue>()) {
      caption = box->str();
      held = box->valueAsStr();
    }
  });
  for (char c : std::string(35, 'X')) key(c);
  key(win::VK_RETURN);
  v->formatFromUser();
  EXPECT_EQ(caption, " Enter time format ");
  EXPECT_EQ(held.substr(0, 20), "%a %b %d %H:%M:%S %Y");
  EXPECT_EQ(std::string(cfg->userFormatSTR()).size(), 30u) << cfg->userFormatSTR();

  TimeVw* d = item(delay);
  delay->time(60);
  then([&] {
    if (auto* box = layertest::shown_front<LabelValue>()) border = box->borderWidth();
  });
  key(win::VK_RETURN);
  d->timeFromUser();
  EXPECT_EQ(border, 2);

  auto titles = [](Menu1* m) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < m->children()->size(); ++i) out.push_back(static_cast<Menu*>(m->children()->at(int(i)))->str());
    m->free();
    return out;
  };
  const std::vector<std::string> readOnly = titles(v->menu()), editable = titles(d->menu());
  EXPECT_NE(std::find(readOnly.begin(), readOnly.end(), "Value Format"), readOnly.end());
  EXPECT_EQ(std::find(editable.begin(), editable.end(), "Value Format"), editable.end());
  EXPECT_EQ(readOnly.size(), editable.size() + 1);

  auto* ear = rt::make<Listener>();
  cfg->formatKey(0);
  stamp->time(1234567890);
  cfg->addDependent(ear);
  const int16_t wide = v->width();
  cfg->formatKey(0);
  EXPECT_EQ(ear->heard, 0) << "the same key is not told";
  cfg->formatKey(2);  // "%H:%M:%S" is shorter than the default format
  EXPECT_EQ(ear->heard, 1);
  EXPECT_EQ(shown(v), date_of(1234567890, "%H:%M:%S"));
  EXPECT_LT(v->width(), wide);
  EXPECT_EQ(v->width(), v->valueLayer()->outsideRight() - v->left() + 1);
  cfg->removeDependent(ear);
  ear->free();
}

TEST(TimeVwCfgFile, ReadWithoutAUserFormatTakesTheDefault) {
  auto* cfg = rt::make<TimeVwCfg>();
  cfg->userFormatSTR("%H");
  cfg->formatKey(-1);
  std::string text = rt::archive_text(cfg);
  const size_t at = text.find("*2\"%H");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 5, "*0\"");
  cfg->free();
  rt::ReadResult r = rt::archive_read_bytes(text);
  ASSERT_NE(r.root, nullptr) << r.error << "\n" << text;
  auto* read = static_cast<TimeVwCfg*>(r.root);
  EXPECT_EQ(read->formatKey(), -1);
  EXPECT_STREQ(read->userFormatSTR(), "%a %b %d %H:%M:%S %Y");
  EXPECT_EQ(read->layout(), 16);
  read->free();
}

}  // namespace
}  // namespace time_item_test
