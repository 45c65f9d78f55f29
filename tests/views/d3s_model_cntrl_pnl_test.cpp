// The 3-D model plot's control panel over a plot of a small map: the sliders' and fields' values
// as the working copy keeps them, the cycling buttons wrapping round, the lights' switches, the
// compass section's height and the lighting buttons' exclusions, and "Set" writing the camera
// only when the plot has a model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plots/vq/vq_library.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/slider.h"
#include "toolkit/graphics/color_map.h"
#include "views/plots/relief/d3s_model_cntrl_pnl.h"
#include "views/plots/relief/d3s_model_plot_vw.h"
#include "views/relief_plot_fixture.h"

namespace {

using P = D3SModelCntrlPnl;

class ModelPanel : public relieftest::ReliefPlot {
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
  for (int i = 0; i < 4; ++i) p->changeLimitModeUp();
  EXPECT_EQ(p->limitMode(), 0);
  const int32_t start = p->colorSetIndex();
  for (int i = 0; i < ColorMap::nColorSets(); ++i) p->changeColorSetUp();
  EXPECT_EQ(p->colorSetIndex(), start) << "all the way round";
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

}  // namespace
