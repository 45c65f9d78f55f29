// The light-level dialog's tests: the instrument on the simulated camera (the camera view's
// fixture: live video in the still 12-bit 640 x 480 mode, the light source's writes recorded;
// acquisition in the 8-bit 320 x 240 mode, whose frames the dialog grabs; three stuck pixels
// inside both), an application that hands the dialog the hardware and hears what it is told, and
// the acquisition frame's counts as the dialog should find them.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "camera_view_fixture.h"
#include "hardware/llc_dialog.h"
#include "instrument/frame_grabber.h"
#include "runtime/class_def.h"

// The mask editor as the dialog sees it: its acquisition mask, or none.
class LlcMaskEditor : public rt::Object {
  TS_OBJECT(LlcMaskEditor)
 public:
  void* acquisitionMask() { return m; }
  mask* m = nullptr;
};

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

template <class Base>
class LlcDialogFixture : public CameraViewFixture<Base> {
  using Fixture = CameraViewFixture<Base>;

 protected:
  void SetUp() override {
    Fixture::SetUp();
    if (testing::Test::IsSkipped() || testing::Test::HasFatalFailure()) return;
    // The dialog's buttons, pressed for the user, spin through their press delay, which these
    // tests do not judge.
    this->hurryClock();
    ASSERT_EQ(this->si()->acqWidth, 320);
    ASSERT_EQ(this->si()->modeParams[12 + this->si()->acqModeSlot], 8);
    this->world_->bad_pixels = {{160, 120, true}, {161, 120, true}, {100, 150, true}};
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
  // The acquisition mode's frame as the simulated camera delivers it, in 8-bit levels (a deeper
  // mode's cut to its top 8 bits), row by row.
  std::vector<int> acqFrame8() {
    sysInfo* s = this->si();
    const int bits = s->modeParams[12 + s->acqModeSlot], w = s->acqWidth, h = s->acqHeight;
    std::vector<uint16_t> f(size_t(w) * size_t(h));
    this->world_->at_depth(bits).render(0, w, h, 0, 0, w, h, f.data(), w);
    std::vector<int> levels;
    for (uint16_t v : f) levels.push_back(v >> (bits - 8));
    return levels;
  }
  // Switches acquisition to a mode slot (0: 12-bit 640 x 480, 1: 8-bit 320 x 240), live video on
  // again in the full mode.
  void useAcqMode(int slot) {
    acqWindowSettings req{slot, this->si()->grab_skip, this->si()->acqSubsample, {}};
    ASSERT_EQ(pl_set_acq_window(this->si(), nullptr, &req, nullptr, nullptr), 0);
    ASSERT_EQ(pl_update_sysinfo(this->si(), 0), 0);
    this->si()->liveModeSlot = 0;
    ASSERT_EQ(fg_set_live(this->si(), 1), 0);
  }
  // The frame's counts as the dialog makes them.
  struct Expected {
    uint32_t saturated = 0;
    int peak = 0;
  };
  Expected expectedCounts() {
    Expected e;
    for (int b : acqFrame8()) {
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
