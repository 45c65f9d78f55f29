// The 3-D model plot's control panel over a plot of a small map: the sliders' and fields' values
// as the working copy keeps them, the cycling buttons wrapping round, the lights' switches, the
// compass section's height and the lighting buttons' exclusions, "Set" writing the camera
// only when the plot has a model, the z limits' pairs, a marker's colour from the colour chooser,
// a held cycling button stepping every half second and the azimuth placing its marker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plots/vq/vq_library.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/circle_layer.h"
#include "toolkit/controls/compass.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/slider.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "views/plots/relief/d3s_model_cntrl_pnl.h"
#include "views/plots/relief/d3s_model_plot_vw.h"
#include "views/relief_plot_fixture.h"

namespace d3s_model_cntrl_pnl_test {
namespace {

using P = D3SModelCntrlPnl;

class ModelPanel : public relieftest::ReliefPlot {
 public:
  static void updateFromCompassOf(P* p, int32_t i) { p->updateFromCompass(i); }

 public:
  using ReliefPlot::drop;

 protected:
  P* open(bool draw) {
    std::vector<int32_t> v(64);
    for (int i = 0; i < 64; ++i) v[size_t(i)] = i;
    source(8, 8, v, 63, 0);
    cfg_ = configFor<D3SModelPlotDC>();
    cfg()->ambient(0.3);
    view_ = viewOf(cfg_);
    if (draw) {
      view_->show();
      view_->draw();
    }
    view_->createControlPanel();
    view_->setParamObject();
    auto* p = dynamic_cast<P*>(view_->controlPanel());
    EXPECT_NE(p, nullptr);
    return p;
  }
  D3SModelPlotVwCfg* cfg() const { return static_cast<D3SModelPlotVwCfg*>(cfg_); }
  // A press of the left mouse button: without an event the button answers its right action.
  static void leftClick(P* p, Button* b) {
    b->rightButtonAction(b->leftButtonAction());
    p->userPushed(b);
  }
  // A press of a mouse button in the middle of a layer, handed to it as the main loop does.
  void pressOn(Layer* l, int which) {
    pressAt(pt_make(int16_t(l->outsideLeft() + l->outsideWidth() / 2), int16_t(l->outsideTop() + l->outsideHeight() / 2)),
            which);
    release(which);
    which == present::kButtonLeft ? l->leftButtonDown() : l->rightButtonDown();
    EventQ::flush();
  }
};

TEST_F(ModelPanel, SlidersAndFieldsKeepTheirValuesWithoutEchoingEachOther) {
  P* p = open(false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(view_->paramObject(), p) << "the plot reads the panel";
  EXPECT_EQ(p->ambient(), double(0.3f)) << "reset goes through the slider";
  p->slider(P::kIntensity)->updateValue(0.537f);
  EXPECT_EQ(p->lightIntensity()[0], 54);
  p->slider(P::kElevation)->updateValue(0.5f);
  EXPECT_EQ(p->lightElevation()[0], 45);
  p->slider(P::kSpecular)->updateValue(0.2049f);
  EXPECT_EQ(p->specularPower(), 20);
  // Typed numbers: kept as typed, the slider follows without coming back.
  auto* e = static_cast<NumEdit*>(p->field(P::kIntensityF)->value());
  e->assignSTR("33.3");
  p->updateBecause(p->field(P::kIntensityF), rt::sel<"value:">);
  EXPECT_EQ(p->lightIntensity()[0], 33.3);
  EXPECT_NEAR(p->slider(P::kIntensity)->currentValue(), 0.333, 1e-6);
  p->updateFromCompass(0);
  EXPECT_EQ(p->lightIntensity()[0], 33) << "the marker's click rounds it through the slider";
}

// The commands that change what is kept (Update, Reset, Set) and the two lighting latches show
// their press for a moment; the cycling and display buttons answer at once.
TEST_F(ModelPanel, OnlyTheCommandsAndTheLightingLatchesShowTheirPress) {
  P* p = open(false);
  ASSERT_NE(p, nullptr);
  struct Case {
    int index;
    const char* text;
    bool delayed;
    bool latch;
  };
  const Case cases[] = {{P::kUpdate, "Update", true, false},       {P::kReset, "Reset", true, false},
                        {P::kSet, "Set", true, false},             {P::kStep, "Step", false, false},
                        {P::kColors, "Colors", false, false},      {P::kLimits, "Limits", false, false},
                        {P::kNorm, "SurfaceNorm", false, false},   {P::kAutoSize, "Auto Size", false, true},
                        {P::kColorFit, "Color Fit", false, true},  {P::kAxes, "Axes", false, true},
                        {P::kLegend, "Legend", false, true},       {P::kAutoLight, "Auto Light", true, true},
                        {P::kFixedLight, "Fixed Light", true, true}, {P::kCompass, "Compass Off", false, false}};
  for (const Case& c : cases) {
    Button* b = p->button(c.index);
    ASSERT_NE(b, nullptr) << c.text;
    EXPECT_EQ(b->pressDelay() > 0, c.delayed) << c.text;
    if (c.delayed) {
      EXPECT_FLOAT_EQ(b->pressDelay(), 0.15f) << c.text;
    }
    EXPECT_EQ(b->latchButton() != 0, c.latch) << c.text;
  }
  EXPECT_NE(p->button(P::kCompass)->toggleButton(), 0);
}

TEST_F(ModelPanel, CyclingButtonsWrapRound) {
  P* p = open(false);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 12; ++i) p->changeStepSizeUp();
  EXPECT_EQ(p->stepSize(), 12);
  p->changeStepSizeUp();
  EXPECT_EQ(p->stepSize(), 0);
  EXPECT_STREQ(P::stepSizeSTR(0), "AutoStep");
  p->changeStepSizeDown();
  EXPECT_EQ(p->stepSize(), 12);
  EXPECT_STREQ(P::stepSizeSTR(12), "Step 12");
  for (int i = 0; i < 9; ++i) p->changeNormSizeUp();
  EXPECT_EQ(p->normalsIndex(), 0) << "Up on Normals 1/40 gives Normals Off";
  p->changeNormSizeUp();
  EXPECT_EQ(p->surfaceNorm(), 0.25);
  EXPECT_STREQ(P::normalsSizeName(9), "Normals Err");
  // Every normals step by its name and its share of the data size.
  const struct {
    const char* name;
    double fraction;
  } normals[] = {{"Normals Off", 0},        {"Normals 1/4", 0.25},   {"Normals 1/8", 0.125},
                 {"Normals 1/10", 0.1},     {"Normals 1/16", 0.0625}, {"Normals 1/20", 0.05},
                 {"Normals 1/25", 0.04},    {"Normals 1/30", 1.0 / 30}, {"Normals 1/40", 0.025}};
  while (p->normalsIndex() != 0) p->changeNormSizeUp();
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(P::normalsSizeName(i), normals[i].name);
    EXPECT_DOUBLE_EQ(p->surfaceNorm(), normals[i].fraction);
    p->changeNormSizeUp();
  }
  for (int i = 0; i < 4; ++i) p->changeLimitModeUp();
  EXPECT_EQ(p->limitMode(), 0);
  const int32_t start = p->colorSetIndex();
  for (int i = 0; i < ColorMap::nColorSets(); ++i) p->changeColorSetUp();
  EXPECT_EQ(p->colorSetIndex(), start) << "all the way round";
}

// The fields' ranges end at 100, 360, 90, 1 and 100; a light made the edited one numbers the
// three light fields' labels and the light number button; the compass is 225 pixels square and
// the horizontal sliders weigh 1.1, the elevation slider 1.0.
TEST_F(ModelPanel, FieldRangesLabelsAndTheCompassSection) {
  P* p = open(false);
  ASSERT_NE(p, nullptr);
  const double upper[7] = {100, 360, 90, 1, 1, 1, 100};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    auto* e = dynamic_cast<NumEdit*>(p->field(i)->value());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->minNumber(), 0);
    EXPECT_EQ(e->maxNumber(), upper[i]);
  }
  ModelPanel::updateFromCompassOf(p, 2);
  EXPECT_STREQ(p->field(P::kIntensityF)->str(), "Intensity 3 ");
  EXPECT_STREQ(p->field(P::kAzimuthF)->str(), "Azimuth   3 ");
  EXPECT_STREQ(p->field(P::kElevationF)->str(), "Elevation 3 ");
  ASSERT_NE(p->compass(), nullptr);
  EXPECT_EQ(p->compass()->outsideWidth(), 225);
  EXPECT_EQ(p->compass()->outsideHeight(), 225);
  for (int s : {P::kIntensity, P::kAmbient, P::kDiffuse, P::kReflect, P::kSpecular})
    EXPECT_FLOAT_EQ(p->slider(s)->weight(), 1.1f) << s;
  EXPECT_FLOAT_EQ(p->slider(P::kElevation)->weight(), 1.0f);
  EXPECT_EQ(p->slider(P::kElevation)->outsideWidth(), 20);
  EXPECT_EQ(p->slider(P::kElevation)->outsideHeight(), 165);
}

TEST_F(ModelPanel, TheLastLightStaysOnAndTheCompassSectionAddsItsHeight) {
  P* p = open(false);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->lightsOn(), 1);
  leftClick(p, p->lightButton(0));
  EXPECT_EQ(p->switchOnOff()[0], 1) << "the last light that is on";
  leftClick(p, p->lightButton(3));
  EXPECT_EQ(p->switchOnOff()[3], 1);
  EXPECT_EQ(p->editedLight(), 3);
  EXPECT_EQ(std::string(p->lightButton(3)->str()), "4");
  leftClick(p, p->lightButton(3));
  EXPECT_EQ(p->switchOnOff()[3], 0);
  EXPECT_EQ(p->editedLight(), 0) << "the lowest light still on";

  const int32_t h = pt_y(p->extent());
  EXPECT_EQ(p->heightWithCompass() - p->heightWithoutCompass(), 343);
  // With Auto Light on, Fixed Light and the compass wait.
  EXPECT_EQ(p->button(P::kFixedLight)->activated(), 0);
  EXPECT_EQ(p->button(P::kCompass)->activated(), 0);
  leftClick(p, p->button(P::kAutoLight));
  EXPECT_EQ(p->autoLight(), 0);
  EXPECT_EQ(p->button(P::kCompass)->activated(), 1);
  leftClick(p, p->button(P::kCompass));
  EXPECT_EQ(p->compassCtl(), 1);
  EXPECT_EQ(pt_y(p->extent()), h + 343);
  EXPECT_EQ(p->button(P::kAutoLight)->activated(), 0) << "inactive while the compass shows";
  leftClick(p, p->button(P::kCompass));
  EXPECT_EQ(pt_y(p->extent()), h);
}

TEST_F(ModelPanel, SetWritesTheCameraOnlyWithAModel) {
  P* p = open(false);
  ASSERT_NE(p, nullptr);
  p->slider(P::kDiffuse)->updateValue(0.5f);
  p->saveChanges();
  EXPECT_EQ(cfg()->xRotation(), -40) << "no model: the camera stays";
  EXPECT_EQ(cfg()->diffuse(), 0.5) << "the rest is written";
  view_->deleteControlPanel();
  P* q = open(true);
  ASSERT_NE(q, nullptr);
  auto* v = static_cast<D3SModelPlotVw*>(view_);
  ASSERT_EQ(v->modelAvail(), 1);
  q->saveChanges();
  EXPECT_EQ(cfg()->xRotation(), v->ViewXPosition());
  EXPECT_EQ(cfg()->zFocalPoint(), v->FocalZPosition());
  EXPECT_NE(cfg()->xRotation(), -40) << "the fitted camera";
}

// The plot's answers to the panel's notices, as the renderer hears them.
class Heard : public VqLibrary {
 public:
  std::vector<std::string> calls;
  bool placed() const {
    for (const std::string& c : calls)
      if (c.rfind("vqSetCameraPosition -40 -120 145", 0) == 0) return true;
    return false;
  }

 protected:
  void noted(const std::string& call) override { calls.push_back(call); }
};

TEST_F(ModelPanel, AColourSetKeepsTheUsersCameraAndResetPutsTheConfiguredOneBack) {
  Heard heard;
  vq_install(&heard);
  // The plot goes back to the library that made it.
  struct Restore {
    ModelPanel* t;
    ~Restore() {
      t->drop();
      vq_install(nullptr);
    }
  } restore{this};
  P* p = open(true);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(heard.placed()) << "the first drawing applies the configured camera";
  heard.calls.clear();
  p->changeColorSetUp();
  EXPECT_FALSE(heard.placed()) << "a new colour set leaves the camera where the user put it";
  EXPECT_FALSE(heard.calls.empty()) << "but redraws";
  heard.calls.clear();
  p->changeLimitModeUp();
  EXPECT_TRUE(heard.calls.empty()) << "limits wait for Update";
  p->userReset();
  EXPECT_TRUE(heard.placed()) << "Reset restores the configured camera";
}

TEST_F(ModelPanel, ARightClickInAZFieldStepsThePairAndTheRecordSetsTheRange) {
  P* p = open(false);
  ASSERT_NE(p, nullptr);
  LabelValueLabel* up = p->upperZField();
  LabelValueLabel* lo = p->lowerZField();
  fsValsInfo* fs = p->zFsVals();
  ASSERT_EQ(fs->mode, 0);
  fs->first = {1, 40};
  fs->second = {1, 10};
  p->updateZFsCntrls();
  pressOn(lo, present::kButtonRight);
  EXPECT_EQ(fs->mode, 1);
  EXPECT_EQ(fs->first.set, 0) << "a new pair starts unset";
  EXPECT_EQ(fs->second.set, 0);
  EXPECT_EQ(std::string(up->getLabel1STR()), " zCtr: ");
  EXPECT_EQ(std::string(lo->getLabel1STR()), " zRng: ");
  EXPECT_STREQ(up->valueAsStr(), "");
  for (int i = 0; i < 3; ++i) pressOn(up, present::kButtonRight);
  EXPECT_EQ(fs->mode, 0) << "after the fourth pair the first again";
  EXPECT_EQ(std::string(up->getLabel1STR()), " zMax: ");

  // The panel's record, not the configuration's, applied by the pair's rule to the data range
  // 0..63 of the map. With D = 63 and C = 31.5 before the change:
  struct Case {
    int8_t mode;
    fsEntry first, second;
    int32_t answer;
    double min, max;
  } const cases[] = {
      {0, {0, 0}, {0, 0}, 0, 0, 63},        // nothing set: the range stays
      {0, {1, 50}, {0, 0}, 1, 0, 50},       // maximum only
      {1, {1, 40}, {1, 20}, 1, 30, 50},     // centre 40, range 20
      {1, {0, 0}, {1, -10}, 1, 26.5, 36.5}, // range only, about C, |R|
      {2, {1, 20}, {0, 0}, 1, -43, 20},     // maximum 20: min(0, 20 - 63)
      {3, {0, 0}, {1, -5}, 1, 5, 63},       // range -5 only: min + |R|, the maximum stays as D >= R
  };
  cfg()->zFsVals()->mode = 0;
  cfg()->zFsVals()->first = {1, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    fs->mode = c.mode;
    fs->first = c.first;
    fs->second = c.second;
    double lo_ = 0, hi = 63;
    const rt::Value r = p->perform(rt::sel<"setMinMax:::">, int32_t(3), rt::Value::record(&lo_, 0), rt::Value::record(&hi, 0));
    EXPECT_EQ(r.integer(), c.answer);
    EXPECT_DOUBLE_EQ(lo_, c.min);
    EXPECT_DOUBLE_EQ(hi, c.max);
  }
  double v = 12.5;
  EXPECT_EQ(p->perform(rt::sel<"zCnvrt:dir:">, rt::Value::record(&v, 0), int32_t(1)).integer(), 1);
  EXPECT_EQ(v, 12.5) << "the panel keeps the display unit";
}

TEST_F(ModelPanel, ARightClickOnAMarkerChoosesTheLightsColour) {
  P* p = open(false);
  ASSERT_NE(p, nullptr);
  leftClick(p, p->lightButton(2));
  ASSERT_EQ(p->switchOnOff()[2], 1);
  updateFromCompassOf(p, 0);
  ASSERT_EQ(p->editedLight(), 0);
  static int asked = 0;
  asked = 0;
  Compass::setColorChooser([](int32_t rgb[3]) {
    ++asked;
    rgb[0] = 255;
    rgb[1] = 51;
    rgb[2] = 0;
    return 1;
  });
  struct Restore {
    ~Restore() { Compass::setColorChooser(nullptr); }
  } restore;
  CircButton* m = p->compass()->marker(2);
  ASSERT_NE(m, nullptr);
  pressOn(m, present::kButtonRight);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(p->editedLight(), 2) << "the marker's light is edited first";
  const double* red = static_cast<const double*>(p->perform(rt::sel<"lightRed">).ptr());
  const double* green = static_cast<const double*>(p->perform(rt::sel<"lightGreen">).ptr());
  const double* blue = static_cast<const double*>(p->perform(rt::sel<"lightBlue">).ptr());
  EXPECT_DOUBLE_EQ(red[2], 1.0);
  EXPECT_DOUBLE_EQ(green[2], 0.2);
  EXPECT_DOUBLE_EQ(blue[2], 0.0);
  EXPECT_DOUBLE_EQ(red[0], 1.0) << "the other lights keep theirs";
  EXPECT_DOUBLE_EQ(blue[0], 1.0);
  p->saveChanges();
  EXPECT_DOUBLE_EQ(cfg()->lightGreen()[2], 0.2) << "Set keeps it";
  // A cancelled choice changes nothing.
  Compass::setColorChooser([](int32_t*) { return 0; });
  pressOn(m, present::kButtonRight);
  EXPECT_DOUBLE_EQ(green[2], 0.2);
}

TEST_F(ModelPanel, AHeldCyclingButtonStepsEveryHalfSecondUntilLetGo) {
  P* p = open(false);
  ASSERT_NE(p, nullptr);
  useFakeClock();
  ASSERT_EQ(PCntrlPnl::cycleButtons(), 0);
  Button* step = p->button(P::kStep);
  step->rightButtonAction(rt::sel<"changeStepSizeDown">);
  pressOn(step, present::kButtonLeft);
  EXPECT_EQ(p->stepSize(), 1) << "without auto-repeat one step a click";
  PCntrlPnl::cycleButtons(1);
  struct Restore {
    ~Restore() { PCntrlPnl::cycleButtons(0); }
  } restore;
  pressAt(pt_make(int16_t(step->outsideLeft() + 20), int16_t(step->outsideTop() + 10)));
  holdFor(1.2);
  step->leftButtonDown();
  EventQ::flush();
  EXPECT_EQ(p->stepSize(), 4) << "steps at 0, 0.5 and 1.0 s";
  EXPECT_EQ(std::string(step->str()), "Step 4");
  pressAt(pt_make(int16_t(step->outsideLeft() + 20), int16_t(step->outsideTop() + 10)), present::kButtonRight);
  holdFor(0.7, present::kButtonRight);
  step->rightButtonDown();
  EventQ::flush();
  EXPECT_EQ(p->stepSize(), 2) << "the right button steps back, twice in 0.7 s";
}

TEST_F(ModelPanel, AzimuthsPutTheMarkerClockwiseFromTheTopAnd360IsTheTop) {
  P* p = open(false);
  ASSERT_NE(p, nullptr);
  Compass* compass = p->compass();
  CircButton* m = compass->marker(0);
  ASSERT_NE(m, nullptr);
  auto typed = [&](const char* text) {
    auto* e = static_cast<NumEdit*>(p->field(P::kAzimuthF)->value());
    e->assignSTR(text);
    p->updateBecause(p->field(P::kAzimuthF), rt::sel<"value:">);
  };
  typed("0");
  const PT top = m->outsideOrigin();
  EXPECT_NEAR(m->centerX(), compass->centerX(), 1) << "0 is straight up";
  EXPECT_LT(m->centerY(), compass->centerY());
  typed("90");
  EXPECT_GT(m->centerX(), compass->centerX()) << "90 is to the right";
  EXPECT_NEAR(m->centerY(), compass->centerY(), 1);
  typed("360");
  EXPECT_EQ(p->lightAzimuth()[0], 360);
  EXPECT_EQ(m->outsideOrigin(), top) << "360 at the top, like 0";
}

}  // namespace
}  // namespace d3s_model_cntrl_pnl_test
