// The light-level dialog's tests: the instrument on the simulated camera (the camera view's
// fixture: a still 12-bit 640 x 480 frame with three stuck pixels, the light source's writes
// recorded), an application that hands the dialog the hardware and hears what it is told, and the
// camera frame's counts as the dialog should find them.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "camera_view_fixture.h"
#include "hardware/llc_dialog.h"
#include "runtime/class_def.h"

// The mask editor as the dialog sees it: its acquisition mask, or none.
class LlcMaskEditor : public rt::Object {
  TS_OBJECT(LlcMaskEditor)
 public:
  void* acquisitionMask() { return m; }
  mask* m = nullptr;
};
TS_CLASS(LlcMaskEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("acquisitionMask", acquisitionMask));

// The application as the dialog sees it: the hardware, its light-level settings and what it is told.
class LlcApp : public rt::Object {
  TS_OBJECT(LlcApp)
 public:
  rt::Object* assumeControlOfInstrHardware() { return hw; }
  rt::Object* maskEditor() { return editor; }
  double targetRange() { return range; }
  double maxSatPnts() { return maxSat; }
  double lightLevelPct() { return measure; }
  void setCtrlsToMatchLightLevel() { ++matched; }
  void errorNum(int32_t n) { errors.push_back(n); }
  void errorMessageSTR(const char* text) { messages.push_back(text); }
  rt::Object* hw = nullptr;
  rt::Object* editor = nullptr;
  double range = 0.2, maxSat = 5, measure = 30;
  int matched = 0;
  std::vector<int32_t> errors;
  std::vector<std::string> messages;
};
TS_CLASS(LlcApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("assumeControlOfInstrHardware", assumeControlOfInstrHardware), TS_OP("maskEditor", maskEditor),
         TS_OP("targetRange", targetRange),
         TS_OP("maxSatPnts", maxSatPnts), TS_OP("lightLevelPct", lightLevelPct),
         TS_OP("setCtrlsToMatchLightLevel", setCtrlsToMatchLightLevel), TS_OP("errorNum:", errorNum),
         TS_OP("errorMessageSTR:", errorMessageSTR));


template <class Base>
class LlcDialogFixture : public CameraViewFixture<Base> {
  using Fixture = CameraViewFixture<Base>;

 protected:
  void SetUp() override {
    Fixture::SetUp();
    if (testing::Test::IsSkipped() || testing::Test::HasFatalFailure()) return;
    hw_ = InterfHw::withSysInfo(InterfHw::staticClass(), this->si());
    app_ = rt::make<LlcApp>();
    app_->hw = hw_;
    this->useLedLight(0, 1000);
    ASSERT_EQ(ac_llc_set_level(this->si(), 600), 0);  // 40 %, the level before the dialog
    LLCDialog::plotType(nullptr, 2);
  }
  void TearDown() override {
    if (app_) app_->free();
    if (hw_) hw_->free();
    Fixture::TearDown();
  }
  // The camera frame as the dialog counts it: the 12-bit levels cut to 8 bits.
  struct Expected {
    uint32_t saturated = 0;
    int peak = 0;
  };
  Expected expectedCounts() {
    Expected e;
    for (uint16_t v : this->cameraFrame()) {
      const int b = v >> 4;
      if (b == 255)
        ++e.saturated;
      else
        e.peak = std::max(e.peak, b);
    }
    return e;
  }
  LLCDialog* shown() {
    for (uint32_t i = 0; i < this->root->frontLayerCount(); ++i)
      if (Layer* l = this->root->frontLayerAtIndex(i); l->isKindOf(LLCDialog::staticClass())) return static_cast<LLCDialog*>(l);
    return nullptr;
  }
  InterfHw* hw_ = nullptr;
  LlcApp* app_ = nullptr;
};
