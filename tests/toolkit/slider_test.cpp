// Slider, slider panel and bar meter: the level-to-value mapping against the formula, scripted
// drags with the strips they paint and the notifications they send, the pointer held at the
// edges, the panel's texts, and the meter's bar, alarm colours and sinking peak.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/class_def.h"
#include "toolkit/controls/bar_meter.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/slider_panel.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layer_fixture.h"

namespace slider_test {
namespace {

class Recorder : public rt::Object {
  TS_OBJECT(Recorder)
 public:
  Recorder* changedValue() {
    calls.push_back("change");
    return this;
  }
  Recorder* endOfDrag() {
    calls.push_back("update");
    return this;
  }
  Recorder* held() {
    calls.push_back("loop");
    // Let go of the button after a few rounds of holding still.
    if (++loops == 3 && release) release();
    return this;
  }
  std::vector<std::string> calls;
  int loops = 0;
  std::function<void()> release;
};
TS_CLASS(Recorder, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("changedValue", changedValue),
         TS_OP("endOfDrag", endOfDrag), TS_OP("held", held));

// A dependent that keeps the aspects it is told about, by name.
class AspectLog : public rt::Object {
  TS_OBJECT(AspectLog)
 public:
  void updateBecause(rt::Object*, rt::Sel aspect) override { aspects.push_back(aspect.name()); }
  std::vector<std::string> aspects;
};
TS_CLASS(AspectLog, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

using layertest::kBlue;
using layertest::kGreen;
using layertest::kRed;

class SliderTest : public layertest::LayerFixture {
 protected:
  void TearDown() override {
    for (rt::Object* o : owned) o->free();
    LayerFixture::TearDown();
  }
  SolidColor* color(int index) {
    SolidColor* c = SolidColor::withColorIndex(uint16_t(index));
    owned.push_back(c);
    return c;
  }
  Slider* slider(PT at, PT size) {
    Slider* s = Slider::create(Slider::staticClass());
    s->onColor(color(kRed));
    s->offColor(color(kBlue));
    s->borderWidth(2);
    s->extent(size);
    s->attachTo(root);
    s->origin(at);
    s->show();
    owned.push_back(s);
    return s;
  }
  // Presses the left button at p and makes it the current event.
  void pressAt(PT p) {
    screen.mouseMove(pt_x(p), pt_y(p));
    screen.button(present::kButtonLeft, true);
    while (EventQ::readEvent() != kEvLeftButtonDown) {
    }
  }
  // Rows of a column that show the on colour, counted from the bottom.
  int onRows(Layer* l) {
    int n = 0;
    for (int y = l->bottom(); y >= l->top() && at(l->left() + 1, y) == kRed; --y) ++n;
    return n;
  }
  std::vector<rt::Object*> owned;
};

TEST_F(SliderTest, SetValueClampsAndIgnoresSmallChanges) {
  Slider* s = slider(pt_make(20, 20), pt_make(20, 200));
  struct Case {
    float from, to, expected;
  } cases[] = {{0.3f, -0.5f, 0}, {0.3f, 1.7f, 1}, {0.5f, 0.5005f, 0.5f}, {0.5f, 0.502f, 0.502f}};
  for (const Case& c : cases) {
    s->setValue(c.from);
    s->setValue(c.to);
    EXPECT_FLOAT_EQ(s->currentValue(), c.expected) << c.from << " -> " << c.to;
  }
  s->setValue(0.5f);
  char buf[16];
  EXPECT_STREQ(s->asIntSTRMaxSize(buf, sizeof buf), "180");
  EXPECT_STREQ(s->asFltSTRMaxSize(buf, sizeof buf), "0.500");
  // Drawn level: (1 - 0.5) * 200 rows stay empty.
  EXPECT_EQ(onRows(s), 100);
  s->disable();
  EXPECT_EQ(s->currentValue(), 0);
  EXPECT_EQ(onRows(s), 0);
  pressAt(s->center());
  EXPECT_EQ(s->leftButtonDown(), 0);
  screen.button(present::kButtonLeft, false);
  EventQ::flush();
}

TEST_F(SliderTest, DefaultsAndTheEdgesOfSetValue) {
  Slider* fresh = Slider::create(Slider::staticClass());
  owned.push_back(fresh);
  EXPECT_EQ(fresh->currentValue(), 0);
  EXPECT_FLOAT_EQ(fresh->smallestChange(), 0.001f);
  EXPECT_EQ(fresh->verticalLayout(), 1);
  EXPECT_EQ(fresh->enabled(), 1);
  EXPECT_EQ(fresh->weight(), 0);
  EXPECT_EQ(fresh->increasing(), 0);
  EXPECT_FALSE(fresh->updateSelector());
  EXPECT_FALSE(fresh->loopingSelector());
  // Bordered layers look 3D by default: a sunken border two wide.
  EXPECT_EQ(fresh->borderWidth(), 2);
  EXPECT_EQ(fresh->appearsNear(), 0);

  // Threshold 0.25 keeps every sum exact: a change of exactly the threshold is not larger than it.
  Slider* s = slider(pt_make(20, 20), pt_make(20, 200));
  struct Case {
    float threshold, from, to, expected;
  } cases[] = {
      {0.25f, 0.5f, 0.75f, 0.5f},        {0.25f, 0.5f, 0.25f, 0.5f},        {0.25f, 0.5f, 0.7500001f, 0.7500001f},
      {0.25f, 0.5f, 0.2499999f, 0.2499999f},
      // 0 and 1 themselves are in range, so the threshold still applies to them.
      {0.001f, 0.0005f, 0.0f, 0.0005f},  {0.001f, 0.9995f, 1.0f, 0.9995f},
      {0.001f, 0.0005f, -1e-6f, 0.0f},   {0.001f, 0.9995f, 1.000001f, 1.0f},
  };
  for (const Case& c : cases) {
    s->smallestChange(0);
    s->setValue(c.from);
    s->smallestChange(c.threshold);
    s->setValue(c.to);
    EXPECT_FLOAT_EQ(s->currentValue(), c.expected) << c.from << " -> " << c.to;
  }

  // updateValue announces also when the value stays.
  AspectLog* log = rt::make<AspectLog>();
  owned.push_back(log);
  s->addDependent(log);
  s->smallestChange(0.001f);
  s->updateValue(s->currentValue());
  EXPECT_EQ(log->aspects, (std::vector<std::string>{"changed"}));
  s->removeDependent(log);

  // Whole degrees truncate toward zero: 0.0027 turn is 0.972 degree.
  char buf[16];
  struct Text {
    float value;
    const char *degrees, *decimals;
  } texts[] = {{0.0027f, "  0", "0.003"}, {0.9999f, "359", "1.000"}, {0.25f, " 90", "0.250"}};
  for (const Text& t : texts) {
    s->smallestChange(0);
    s->setValue(t.value);
    EXPECT_STREQ(s->asIntSTRMaxSize(buf, sizeof buf), t.degrees) << t.value;
    EXPECT_STREQ(s->asFltSTRMaxSize(buf, sizeof buf), t.decimals) << t.value;
  }
}

TEST_F(SliderTest, DrawnLevelRoundsToTheNearestPixelOnBothLayouts) {
  // 5/16 of 8 pixels is 2.5: the vertical slider leaves nearest(5.5) = 6 rows empty, the
  // horizontal one fills nearest(2.5) = 3 columns.
  Slider* v = slider(pt_make(20, 20), pt_make(6, 8));
  v->setValue(0.3125f);
  EXPECT_EQ(onRows(v), 2);
  Slider* h = slider(pt_make(60, 20), pt_make(8, 6));
  h->verticalLayout(0);
  h->setValue(0.3125f);
  h->repaint();
  int columns = 0;
  for (int x = h->left(); x <= h->right() && at(x, h->top() + 1) == kRed; ++x) ++columns;
  EXPECT_EQ(columns, 3);
  EXPECT_EQ(at(h->left() + 3, h->top() + 1), kBlue);
}

TEST_F(SliderTest, DragEdgesOnBothLayouts) {
  AspectLog* log = rt::make<AspectLog>();
  owned.push_back(log);
  auto drag = [&](Slider* s, PT from, PT to) {
    log->aspects.clear();
    pressAt(from);
    screen.mouseMove(pt_x(to), pt_y(to));
    screen.button(present::kButtonLeft, false);
    EXPECT_EQ(s->leftButtonDown(), 1);
    EventQ::flush();
  };
  // Vertical, 8 rows: a level of 0.3125 starts 3 rows full (2.5 + 0.5), so a press on the
  // row 3 above the bottom changes nothing; the top row itself and anything above it is full;
  // the bottom row and anything below it is empty.
  Slider* v = slider(pt_make(20, 20), pt_make(6, 8));
  v->addDependent(log);
  v->updateSelector(rt::sel<"endOfDrag">);
  const int x = v->left() + 2, T = v->top(), B = v->bottom();
  v->setValue(0.3125f);
  drag(v, pt_make(x, B - 3), pt_make(x, B - 3));
  EXPECT_EQ(log->aspects, (std::vector<std::string>{"endOfDrag"}));
  EXPECT_FLOAT_EQ(v->currentValue(), 3.0f / 8);
  struct Case {
    int to;
    float value;
    int rows;
  } vcases[] = {{T - 1, 1, 8}, {T, 1, 8}, {T + 1, 6.0f / 8, 6}, {B - 1, 1.0f / 8, 1}, {B, 0, 0}, {B + 1, 0, 0}};
  for (const Case& c : vcases) {
    v->setValue(0.5f);
    v->repaint();
    drag(v, pt_make(x, B - 4), pt_make(x, c.to));
    EXPECT_FLOAT_EQ(v->currentValue(), c.value) << c.to - T;
    EXPECT_EQ(onRows(v), c.rows) << c.to - T;
    EXPECT_EQ(log->aspects.back(), "endOfDrag");
  }

  // Horizontal, 8 columns: the left column and anything left of it is empty, the right column
  // and anything right of it is full.
  Slider* h = slider(pt_make(60, 20), pt_make(8, 6));
  h->verticalLayout(0);
  h->addDependent(log);
  const int y = h->top() + 2, L = h->left(), R = h->right();
  auto columns = [&] {
    int n = 0;
    for (int cx = h->left(); cx <= h->right() && at(cx, h->top() + 1) == kRed; ++cx) ++n;
    return n;
  };
  Case hcases[] = {{L - 1, 0, 0}, {L, 0, 0}, {L + 1, 1.0f / 8, 1}, {R - 1, 6.0f / 8, 6}, {R, 1, 8}, {R + 1, 1, 8}};
  for (const Case& c : hcases) {
    h->setValue(0.5f);
    h->repaint();
    drag(h, pt_make(L + 4, y), pt_make(c.to, y));
    EXPECT_FLOAT_EQ(h->currentValue(), c.value) << c.to - L;
    EXPECT_EQ(columns(), c.rows) << c.to - L;
    EXPECT_EQ(log->aspects, (std::vector<std::string>{"changed"})) << c.to - L;
    // The pointer ends at the filled end, half way down.
    EXPECT_EQ(EventQ::origin(), pt_make(L + c.rows, h->top() + h->height() / 2)) << c.to - L;
  }
  v->removeDependent(log);
  h->removeDependent(log);
}

TEST_F(SliderTest, PanelMapsLevelsToRoundedValues) {
  SliderPanel* p = SliderPanel::create(SliderPanel::staticClass());
  owned.push_back(p);
  p->minValue(0);
  p->maxValue(100);
  p->setUnitSTR(" %");
  EXPECT_STREQ(p->minLayer()->str(), "0 %");
  EXPECT_STREQ(p->maxLayer()->str(), "100 %");
  struct Case {
    float resolution, level, value;
  } cases[] = {{1, 0.4567f, 46}, {0.01f, 0.4567f, 45.67f}, {0.5f, 0.4567f, 45.5f}, {-0.5f, 0.4567f, 45.5f},
               {0, 0.4567f, 46}};
  for (const Case& c : cases) {
    p->resolution(c.resolution);
    EXPECT_FLOAT_EQ(p->resolution(), std::fabs(c.resolution) > 0 ? std::fabs(c.resolution) : 1);
    EXPECT_NEAR(p->sliderToValue(c.level), c.value, 1e-4) << c.resolution;
  }
  p->resolution(0.01f);
  p->slider()->updateValue(0.4567f);
  EXPECT_NEAR(p->getValue(), 45.67, 1e-4);
  EXPECT_STREQ(p->valueLayer()->str(), "45.67 %");
  // Half a step in slider units: a change closer than that leaves the slider where it was.
  EXPECT_NEAR(p->slider()->smallestChange(), 0.01 / 200, 1e-9);
  p->setValue(45.674f);
  EXPECT_NEAR(p->getValue(), 45.67, 1e-4);
  p->setUnitSTR("");
  EXPECT_STREQ(p->minLayer()->str(), "0");
  // A format that would read a text from the number is not used.
  p->setValueFormatSTR("%s%s%s");
  EXPECT_STREQ(p->valueLayer()->str(), "45.67");
  p->setValueFormatSTR("%5.2f");
  EXPECT_STREQ(p->valueLayer()->str(), "45.67");
  p->minValue(SliderPanel::kNotSet);
  EXPECT_EQ(p->minLayer(), nullptr);
  EXPECT_STREQ(p->getTitleSTR(), "");
  // Equal limits: no range to divide by.
  p->minValue(100);
  EXPECT_EQ(p->valueToSlider(50), 0);
}

// Without limits a level is the value itself, rounded to the resolution half away from zero on
// both sides of zero. The smallest standard font labels the limits; a horizontal slider has them
// under its two ends, on the value's line.
TEST_F(SliderTest, PanelRoundsHalvesAwayFromZeroAndLaysOutAHorizontalSlider) {
  SliderPanel* p = SliderPanel::create(SliderPanel::staticClass());
  owned.push_back(p);
  const struct {
    float level, value;
  } rows[] = {{2.5f, 3}, {-2.5f, -3}, {2.4f, 2}, {-2.4f, -2}, {0.5f, 1}, {-0.5f, -1}, {-0.4f, 0}, {0, 0}};
  for (const auto& r : rows) EXPECT_FLOAT_EQ(p->sliderToValue(r.level), r.value) << r.level;

  ASSERT_NE(p->smallestFont(), nullptr);
  EXPECT_STREQ(p->smallestFont()->fontName(), "Courier New(-12)");
  Slider* s = p->slider();
  s->verticalLayout(0);
  s->extent(pt_make(200, 20));
  p->minValue(0);
  p->maxValue(100);
  EXPECT_STREQ(p->minLayer()->font()->fontName(), "Courier New(-12)");
  p->setValue(50);
  p->format();
  EXPECT_EQ(p->minLayer()->outsideLeft(), s->outsideLeft());
  EXPECT_EQ(p->maxLayer()->outsideRight(), s->outsideRight());
  EXPECT_EQ(p->minLayer()->outsideTop(), s->outsideBottom() + 1 + 5);
  EXPECT_EQ(p->maxLayer()->outsideTop(), s->outsideBottom() + 1 + 5);
  EXPECT_EQ(p->valueLayer()->outsideTop(), s->outsideBottom() + 1 + 5);
}

TEST_F(SliderTest, ScriptedDragDrivesThePanelAndItsClients) {
  SliderPanel* p = SliderPanel::create(SliderPanel::staticClass());
  owned.push_back(p);
  Recorder* r = rt::make<Recorder>();
  owned.push_back(r);
  Slider* s = p->slider();
  s->onColor(color(kRed));
  s->offColor(color(kBlue));
  s->extent(pt_make(20, 200));
  p->setTitleSTR("Duty Cycle");
  p->setValueFormatSTR("%5.2f");
  p->minValue(0);
  p->maxValue(100);
  p->resolution(0.01f);
  p->setUnitSTR(" %");
  p->changeSelectorFor(rt::sel<"changedValue">, r);
  p->updateSelectorFor(rt::sel<"endOfDrag">, r);
  p->format();
  p->attachTo(root);
  p->origin(pt_make(30, 10));
  p->show();
  // Title above the slider, value below it, limits beside its ends.
  EXPECT_EQ(s->outsideTop(), p->titleLayer()->outsideBottom() + 1 + 5);
  EXPECT_EQ(p->valueLayer()->outsideTop(), s->outsideBottom() + 1 + 5);
  EXPECT_EQ(p->minLayer()->outsideBottom(), s->outsideBottom());
  EXPECT_EQ(p->maxLayer()->outsideTop(), s->outsideTop());
  EXPECT_EQ(p->minLayer()->outsideLeft(), s->outsideRight() + 1 + 5);
  EXPECT_EQ(p->maxLayer()->outsideLeft(), s->outsideRight() + 1 + 5);

  const int B = s->bottom(), x = s->left() + 5;
  pressAt(pt_make(x, B - 91));  // 91 rows filled
  screen.mouseMove(x, B - 91);  // no movement: nothing announced
  screen.mouseMove(x, B - 40);  // 40 rows
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(p->leftButtonDown(), 1);
  // Each value against the formula: nearest(level * 100 / 0.01) * 0.01.
  EXPECT_EQ(r->calls, (std::vector<std::string>{"change", "change", "update"}));
  EXPECT_NEAR(p->getValue(), std::round(40.0 / 200 * 100 / 0.01) * 0.01, 1e-4);
  EXPECT_STREQ(p->valueLayer()->str(), "20.00 %");
  EXPECT_EQ(onRows(s), 40);
  // The pointer ends in the middle of the filled end.
  EXPECT_EQ(EventQ::origin(), pt_make(s->left() + s->width() / 2, B - 40));

  // Dragged above the top: full, and the pointer is held on the top edge.
  r->calls.clear();
  pressAt(pt_make(x, B - 40));
  screen.mouseMove(x, s->top() - 30);
  screen.button(present::kButtonLeft, false);
  p->leftButtonDown();
  EXPECT_FLOAT_EQ(s->currentValue(), 1);
  EXPECT_NEAR(p->getValue(), 100, 1e-4);
  EXPECT_EQ(onRows(s), 200);

  // Held still with a loop operation: it repeats until an event arrives.
  r->calls.clear();
  p->changeLoopSelectorFor(rt::sel<"held">, r);
  r->release = [&] { screen.button(present::kButtonLeft, false); };
  pressAt(pt_make(x, s->top()));
  p->leftButtonDown();
  EXPECT_EQ(r->loops, 3);
  EXPECT_EQ(r->calls.back(), "update");
  EventQ::flush();

  // A value within single-precision epsilon of the current one is no change: no operation runs.
  r->calls.clear();
  p->setValue(float(p->getValue()) + 1e-7f);
  EXPECT_TRUE(r->calls.empty());

  // Disabled, the texts take the standard white; enabled again, the standard black (stand-ins
  // here, where no colour map has made them).
  SolidColor* const oldWhite = stdWhite;
  SolidColor* const oldBlack = stdBlack;
  stdWhite = color(kGreen);
  stdBlack = color(kBlue);
  StringLayer* texts[] = {p->valueLayer(), p->titleLayer(), p->minLayer(), p->maxLayer()};
  p->disable();
  EXPECT_EQ(p->enabled(), 0);
  EXPECT_EQ(s->currentValue(), 0);
  for (StringLayer* t : texts) EXPECT_EQ(t->colorIndex(), stdWhite->colorIndex()) << t->str();
  p->enable();
  EXPECT_FLOAT_EQ(s->currentValue(), 1);
  for (StringLayer* t : texts) EXPECT_EQ(t->colorIndex(), stdBlack->colorIndex()) << t->str();
  stdWhite = oldWhite;
  stdBlack = oldBlack;
}

TEST_F(SliderTest, BarMeterShowsLevelAlarmsAndPeak) {
  BarMeter* m = BarMeter::create(BarMeter::staticClass());
  owned.push_back(m);
  m->insideColorIndex(kBlue);
  m->barColor(color(kGreen));
  m->hiAlarmColor(color(kRed));
  m->loAlarmColor(color(layertest::kBaseColor));
  m->extent(pt_make(20, 280));
  m->attachTo(root);
  m->origin(pt_make(300, 10));
  m->show();
  m->dblMin(0);
  m->dblMax(255);
  m->dblHiAlarm(255);
  m->dblLoAlarm(10);
  auto rows = [&](int color) {
    int n = 0;
    for (int y = m->bottom(); y >= m->top() && at(m->left() + 3, y) == color; --y) ++n;
    return n;
  };
  struct Case {
    double value;
    int color, rows;
  } cases[] = {{127.5, kGreen, 140}, {300, kRed, 280}, {255, kRed, 280}, {10, layertest::kBaseColor, 11},
               {-5, layertest::kBaseColor, 0}};
  for (const Case& c : cases) {
    m->dblValue(c.value);
    if (c.rows) {
      EXPECT_EQ(rows(c.color), c.rows) << c.value;
    }
    EXPECT_EQ(m->currentColor()->colorIndex(), c.color) << c.value;
  }
  // Replacing the colour in use: the meter draws with the new one, never the freed one.
  m->loAlarmColor(color(kGreen));
  m->repaint();
  EXPECT_EQ(m->currentColor()->colorIndex(), kGreen);

  // The peak, on a normalised meter: up at once, then one step down per accepted update.
  BarMeter* n = BarMeter::create(BarMeter::staticClass());
  owned.push_back(n);
  n->peakHold(1);
  const double levels[] = {0.8, 0.5, 0.4, 0.3, 0.9}, peaks[] = {0.8, 0.797, 0.794, 0.791, 0.9};
  for (int i = 0; i < 5; ++i) {
    n->dblValue(levels[i]);
    EXPECT_NEAR(n->peakValue(), peaks[i], 1e-12) << i;
  }
  // On a scale, the threshold compares normalised levels: a sub-threshold step is ignored.
  m->peakValue(1);
  m->dblValue(100);
  const double peak = m->peakValue();
  m->dblValue(100.1);
  EXPECT_EQ(m->peakValue(), peak);
  // Equal limits leave no scale: the bar is empty instead of a division by zero.
  m->dblMax(0);
  m->dblValue(5);
  EXPECT_EQ(m->level(), 0);
}

// The meter's edges: its defaults, the update threshold on and beside 0.001 of the level, the
// half-row rounding of both layouts, the alarm that wins when both match, and the peak line.
TEST_F(SliderTest, BarMeterEdgesAndDefaults) {
  BarMeter* m = BarMeter::create(BarMeter::staticClass());
  owned.push_back(m);
  EXPECT_EQ(m->borderWidth(), 2);
  EXPECT_EQ(m->appearsNear(), 0) << "sunken";
  EXPECT_EQ(m->scaleFactor(), 1);
  EXPECT_EQ(m->currentColor(), nullptr);
  m->barColor(color(kGreen));
  m->hiAlarmColor(color(kRed));
  m->loAlarmColor(color(kBlue));
  // No alarm levels by default: any value, however far out, takes the bar colour.
  for (double x : {1e300, -1e300, 0.0}) {
    m->dblValue(x);
    EXPECT_EQ(m->currentColor()->colorIndex(), kGreen) << x;
  }
  m->dblHiAlarm(0.5);
  m->dblLoAlarm(0.5);
  m->dblValue(0.5);
  EXPECT_EQ(m->currentColor()->colorIndex(), kRed) << "both alarms match: the high one wins";

  // Threshold: a step of less than 0.001 is ignored, one of exactly 0.001 is taken.
  m->dblValue(0);
  struct Step {
    double value;
    double level;
  } steps[] = {{0.0009, 0}, {0.001, 0.001}, {0.0015, 0.001}, {0.0021, 0.0021}, {0.0012, 0.0021}};
  for (const Step& st : steps) {
    m->dblValue(st.value);
    EXPECT_DOUBLE_EQ(m->level(), st.level) << st.value;
  }

  // Rounding to the nearest row: 0.125 of 20 rows is 2.5, which rounds up to 3.
  m->insideColorIndex(kBlue);
  m->dblHiAlarm(2);
  m->dblLoAlarm(-2);
  m->peakColor(color(kRed));
  m->extent(pt_make(20, 20));
  m->attachTo(root);
  m->origin(pt_make(300, 10));
  m->show();
  auto run = [&](int x0, int y0, int dx, int dy, int colour) {
    int n = 0;
    for (int x = x0, y = y0; at(x, y) == colour && n < 40; x += dx, y += dy) ++n;
    return n;
  };
  m->dblValue(0.875);  // the inside colour fills nearest(0.125 x 20) = 3 rows at the top
  EXPECT_EQ(run(m->left() + 3, m->top(), 0, 1, kBlue), 3);
  EXPECT_EQ(run(m->left() + 3, m->bottom(), 0, -1, kGreen), 17);
  m->verticalLayout(0);
  m->dblValue(0.125);  // the bar fills nearest(2.5) = 3 columns from the left
  EXPECT_EQ(run(m->left(), m->top() + 3, 1, 0, kGreen), 3);
  EXPECT_EQ(run(m->right(), m->top() + 3, -1, 0, kBlue), 17);

  // The peak line, drawn only with peak hold, at nearest((1 - peak) x H) rows from the top.
  m->verticalLayout(1);
  m->peakValue(0.5);
  m->dblValue(0.25);
  const double peak = m->peakValue();
  EXPECT_DOUBLE_EQ(peak, 0.497);
  m->repaint();
  const int y = m->top() + int(std::floor((1 - peak) * 20 + 0.5));
  EXPECT_NE(at(m->left() + 3, y), kRed) << "no marker without peak hold";
  m->peakHold(1);
  m->repaint();
  EXPECT_EQ(at(m->left() + 3, y), kRed);
  EXPECT_NE(at(m->left() + 3, y - 1), kRed);
  EXPECT_NE(at(m->left() + 3, y + 1), kRed);
}

// Unconfigured, the meter draws its bar green, both alarms red and its peak line white, on black
// (stand-ins for the standard colours, which no colour map has made here).
TEST_F(SliderTest, BarMeterDefaultColours) {
  SolidColor* const saved[] = {stdGreen, stdRed, stdWhite, stdBlack};
  stdGreen = color(kGreen);
  stdRed = color(kRed);
  stdWhite = color(layertest::kBaseColor);
  stdBlack = color(kBlue);
  BarMeter* m = BarMeter::create(BarMeter::staticClass());
  stdGreen = saved[0], stdRed = saved[1], stdWhite = saved[2], stdBlack = saved[3];
  owned.push_back(m);
  EXPECT_EQ(m->insideColorIndex(), kBlue);
  m->extent(pt_make(20, 20));
  m->attachTo(root);
  m->origin(pt_make(300, 10));
  m->show();
  m->dblHiAlarm(0.9);
  m->dblLoAlarm(0.1);
  const struct {
    double value;
    int colour;
  } rows[] = {{0.5, kGreen}, {0.95, kRed}, {0.05, kRed}};
  for (const auto& r : rows) {
    m->dblValue(r.value);
    EXPECT_EQ(m->currentColor()->colorIndex(), r.colour) << r.value;
  }
  m->dblValue(0.5);
  m->peakValue(0.75);
  m->peakHold(1);
  m->repaint();
  const int y = m->top() + int(std::floor((1 - 0.75) * 20 + 0.5));
  EXPECT_EQ(at(m->left() + 3, y), layertest::kBaseColor);
  EXPECT_EQ(at(m->left() + 3, m->top() + 1), kBlue);
}

}  // namespace
}  // namespace slider_test
