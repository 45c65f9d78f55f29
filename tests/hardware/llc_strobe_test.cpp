// The strobed light of the light-level dialog on a CAN instrument: the simulated LED node (phase,
// pulse width, set-up code) and the simulated SCPI generator (the pulse rate). The dialog's
// duty-cycle and phase sliders start where the node stands without writing it, the sliders write
// it, and a new pulse rate goes to the generator, its error queue read and logged and the node's
// set-up written back twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../instrument/can_sim.h"
#include "core/errors.h"
#include "gen_sim.h"
#include "hardware/llc_strobe.h"
#include "instrument/can/can_nodes.h"
#include "instrument/gpib/wave_gen.h"
#include "llc_dialog_fixture.h"
#include "support/capture_printf.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/slider_panel.h"
#include "test_data.h"

namespace llc_strobe_test {
namespace {

constexpr uint8_t kLedNode = 61;
constexpr uint32_t kDriverProduct = 0x26722381;

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

class LlcStrobeTest : public LlcDialogFixture<layertest::LayerFixture> {
 protected:
  void SetUp() override {
    LlcDialogFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    sysInfo* s = si();
    can_ = std::make_unique<SimCan>();
    can_->set_node(kLedNode, 1, 0);
    ASSERT_EQ(can_create_info(s), 0);
    s->can->ledProductId = int32_t(kDriverProduct);
    ASSERT_TRUE(can_->connect());
    gen_ = std::make_unique<GenSim>();
    gen_->reset(1, nullptr);
    gpib_set_library(TS_SIM_GPIB);
    ASSERT_EQ(gpib_alloc_dev(s), 0);
    s->gpibDev->board = 0, s->gpibDev->primary = 10, s->gpibDev->secondary = 0;
    dwg_reset_table(s);
    ASSERT_EQ(gpib_open_wave_gen(s, 0), 0);
    dwg_map_functions(s);
    // 100 us pulses at 2 kHz, 90 degrees after the generator's zero.
    ASSERT_EQ(dwg_function_table.set_frequency(s, 2000), 0);
    can_->set<uint16_t>(kLedNode, 0x2005, 0, 90);
    can_->set<float>(kLedNode, 0x2010, 0, 100e-6f);
    can_->set<uint8_t>(kLedNode, 0x2000, 0, 5);
    can_->clear_log();
  }
  void TearDown() override {
    if (sysInfo* s = rigRecord()) {
      gpib_close_wave_gen(s);
      gpib_free_dev(s);
      dwg_reset_table(s);
      can_free_info(s);
    }
    gpib_unbind_library();
    gen_.reset();
    can_.reset();
    LlcDialogFixture::TearDown();
  }
  sysInfo* rigRecord() { return hw_ ? si() : nullptr; }
  std::string canLog() { return can_->log(); }
  float pulseWidth() {
    const std::vector<uint8_t> b = can_->object(kLedNode, 0x2010, 0);
    float w = -1;
    if (b.size() == 4) std::memcpy(&w, b.data(), 4);
    return w;
  }
  std::unique_ptr<SimCan> can_;
  std::unique_ptr<GenSim> gen_;
};

TEST_F(LlcStrobeTest, SlidersStartAtTheNodeAndWriteIt) {
  float phase = -1, duty = -1;
  std::string frequency, width, unit, widthAfter, logAtOpen;
  // The dialog looks at its events while it sets itself up, in the pass each slider it sets
  // quietly runs (phase, duty cycle), then in its loop.
  script({[] {}, [] {}, [] {},
          [&] {
    LLCDialog* d = shown();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->phaseSlider(), nullptr);
    phase = d->phaseSlider()->getValue();
    duty = d->dutyCycleSlider()->getValue();
    frequency = d->frequencyItem()->valueAsStr();
    width = d->pulseWidthItem()->valueAsStr();
    unit = d->pulseWidthItem()->getLabel2STR();
    logAtOpen = canLog();
    // Escape waits in the queue while the sliders move (their passes take no event).
    screen.press(win::VK_ESCAPE);
    d->phaseSlider()->setValue(200);
    d->dutyCycleSlider()->setValue(35);
    widthAfter = d->pulseWidthItem()->valueAsStr();
  }});
  LLCDialog::newFromLlcFormat(nullptr, app_, 2);
  EXPECT_FLOAT_EQ(phase, 90);
  EXPECT_NEAR(duty, 2000 * 100e-6 * 100, 1e-3);  // frequency x pulse width x 100
  EXPECT_EQ(frequency, "  2.00");
  EXPECT_EQ(width, "100.000");
  EXPECT_EQ(unit, " us  ");
  EXPECT_EQ(logAtOpen.find("sdo 61 2005/0"), std::string::npos) << logAtOpen;
  EXPECT_EQ(logAtOpen.find("sdo 61 2010/0"), std::string::npos) << logAtOpen;
  // The node holds the sliders' values: the phase, and the pulse of 35 % at 2 kHz, not the one
  // the field showed before the slider moved.
  EXPECT_EQ(le(can_->object(kLedNode, 0x2005, 0)), 200u);
  EXPECT_NEAR(pulseWidth(), 0.35 / 2000, 1e-9);
  EXPECT_EQ(widthAfter, "175.000");
  EXPECT_TRUE(app_->errors.empty());
}

// A rate typed into the frequency field (kHz) goes to the generator, the node's set-up is written
// back twice, and the pulse-width field shows the duty cycle's width at the new rate.
TEST_F(LlcStrobeTest, ARateTypedIntoTheFrequencyFieldReachesTheGenerator) {
  std::string width, unit, frequency, log;
  script({[] {}, [] {}, [] {},
          [&] {
            LabelValueLabel* f = shown()->frequencyItem();
            screen.mouseMove(f->left() + f->width() / 2, f->top() + f->height() / 2);
            screen.button(present::kButtonLeft, true);
            screen.button(present::kButtonLeft, false);
            type("4");
            screen.press(win::VK_RETURN);
            can_->clear_log();
          },
          [&] {
            LLCDialog* d = shown();
            frequency = d->frequencyItem()->valueAsStr();
            width = d->pulseWidthItem()->valueAsStr();
            unit = d->pulseWidthItem()->getLabel2STR();
            log = canLog();
            screen.press(win::VK_ESCAPE);
          }});
  LLCDialog::newFromLlcFormat(nullptr, app_, 2);
  char shape[16];
  double hz = 0, amplitude = 0, offset = 0;
  int output = 0;
  gen_->state(shape, &hz, &amplitude, &offset, &output);
  EXPECT_EQ(hz, 4000);
  EXPECT_EQ(frequency, "  4.00");
  EXPECT_EQ(count(log, "sdo 61 2000/0 1 bytes = 5\n"), 2u) << log;
  EXPECT_EQ(width, "50.000");  // 20 % of a 4 kHz period, in microseconds
  EXPECT_EQ(unit, " us  ");
}

// A width typed into the pulse-width field sets the duty cycle to frequency x width x 100, to
// 0.01 % and at most 100 %; an entry that is not a number or names no unit is refused with its
// message and edited again, and Escape puts back the text from before the edit.
TEST_F(LlcStrobeTest, AWidthTypedIntoThePulseWidthFieldSetsTheDutyCycle) {
  std::vector<float> duty;
  std::string before, afterEscape;
  auto click = [&] {
    LabelValueLabel* f = shown()->pulseWidthItem();
    screen.mouseMove(f->left() + f->width() / 2, f->top() + f->height() / 2);
    screen.button(present::kButtonLeft, true);
    screen.button(present::kButtonLeft, false);
  };
  auto enter = [&](const char* text) {
    type(text);
    screen.press(win::VK_RETURN);
  };
  auto next = [&](const char* text) {
    duty.push_back(shown()->dutyCycleSlider()->getValue());
    click();
    enter(text);
  };
  script({[] {}, [] {}, [] {},
          [&] {
            click();
            enter("12x");  // not a number: edited again
          },
          [&] { enter("3 sec2"); },  // no unit: edited again
          [&] { enter("100 us"); },
          [&] { next("123 ns"); },
          [&] { next("1 s"); },
          [&] {
            duty.push_back(shown()->dutyCycleSlider()->getValue());
            before = shown()->pulseWidthItem()->valueAsStr();
            click();
            type("77");
            screen.press(win::VK_ESCAPE);
          },
          [&] {
            afterEscape = shown()->pulseWidthItem()->valueAsStr();
            screen.press(win::VK_ESCAPE);
          }});
  LLCDialog::newFromLlcFormat(nullptr, app_, 2);
  // Each refusal in turn (the key's release after Return may end the edit once more).
  std::vector<std::string> refusals = app_->messages;
  refusals.erase(std::unique(refusals.begin(), refusals.end()), refusals.end());
  EXPECT_EQ(refusals,
            (std::vector<std::string>{" Invalid number format. ", " Invalid unit. \n Use \"sec\", \"ms\", \"us\" or \"ns\". "}));
  EXPECT_EQ(app_->errors, std::vector<int32_t>(app_->messages.size(), -1));
  // 2 kHz: 100 us is 20 %, 123 ns 0.0246 % (0.02 to the hundredth), 1 s beyond 100 %.
  ASSERT_EQ(duty.size(), 3u);
  EXPECT_NEAR(duty[0], 20.0, 1e-4);
  EXPECT_NEAR(duty[1], 0.02, 1e-6);
  EXPECT_NEAR(duty[2], 100.0, 1e-4);
  EXPECT_EQ(afterEscape, before);
  EXPECT_EQ(before, "500.000") << "100 % of a 2 kHz period, in microseconds";
}

TEST_F(LlcStrobeTest, TheDialogOfAnotherFormatLeavesTheNodeAlone) {
  script({[&] { screen.press(win::VK_ESCAPE); }});
  LLCDialog::newFromLlcFormat(nullptr, app_, 1);
  EXPECT_EQ(canLog().find("sdo 61 20"), std::string::npos) << canLog();
}

TEST_F(LlcStrobeTest, ANewPulseRateReachesTheGeneratorAndTheNode) {
  struct Case {
    const char* name;
    std::vector<const char*> queued;
    const char* stuck;
    bool setupFails;
    int result;
    size_t logged, setupWrites;
  } cases[] = {
      {"an empty queue", {}, nullptr, false, 0, 0, 2},
      {"two entries", {"-222,\"Data out of range\"", "-221,\"Settings conflict\""}, nullptr, false, 0, 2, 2},
      {"a queue that never empties", {}, "-350,\"Queue overflow\"", false, 0, size_t(kLlcStrobeMaxQueueReads), 2},
      {"the node refuses its set-up", {}, nullptr, true, ERR_CAN_SDO_LED_ERROR, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* e : c.queued) gen_->queue_error(e);
    gen_->stuck(c.stuck);
    if (c.setupFails) can_->set_abort(kLedNode, 0x2000, 0, 0x06090011);
    can_->clear_log();
    const int64_t slept = can_sim::g_slept_ms;
    CapturePrintf log;
    EXPECT_EQ(llc_strobe_set_frequency(si(), 3500), c.result);
    char shape[16];
    double hz = 0, amplitude = 0, offset = 0;
    int output = 0;
    gen_->state(shape, &hz, &amplitude, &offset, &output);
    EXPECT_EQ(hz, 3500);
    EXPECT_EQ(count(log.text(), "Waveform Error - "), c.logged + (c.stuck ? 1 : 0)) << log.text();
    if (c.logged == 2) {
      EXPECT_NE(log.text().find("Waveform Error - -222, \"Data out of range\"\n"), std::string::npos);
      EXPECT_NE(log.text().find("Waveform Error - -221, \"Settings conflict\"\n"), std::string::npos);
    }
    EXPECT_EQ(count(canLog(), "sdo 61 2000/0 1 bytes = 5\n"), c.setupWrites) << canLog();
    EXPECT_EQ(can_sim::g_slept_ms - slept, c.setupWrites ? 500 : 250);
    EXPECT_EQ(llc_strobe_frequency(si()), 3500.0f);
    gen_->stuck(nullptr);
    if (c.setupFails) can_->set_abort(kLedNode, 0x2000, 0, 0);
  }
}

}  // namespace
}  // namespace llc_strobe_test
