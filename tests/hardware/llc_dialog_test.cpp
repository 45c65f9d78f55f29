// The light-level dialog: the pulse-width entry's parsing and display as tables, the frame counts
// over a mask, and the dialog's loop over the simulated camera on a headless screen: its read-outs
// against the camera's known frame, the keys moving the light, and what Set and Cancel leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "instrument/phase_acquisition/gain_control.h"
#include "llc_dialog_fixture.h"
#include "model/startup/error_text.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/slider_panel.h"
#include "toolkit/controls/button.h"
#include "views/plots/fc_cntrl_pnl.h"
#include "views/plots/fc_uc_plot_vw.h"

namespace llc_dialog_test {
namespace {

TEST(PulseWidthEntry, TextsAndUnits) {
  struct Case {
    const char* text;
    const char* label;
    double seconds;  // -1 bad number, -2 bad unit
  } cases[] = {
      {"100 us", " ns  ", 100e-6},   {"100us", " ns  ", -1},        {"2.5", " ms  ", 2.5e-3},
      {"  7 NSEC", " sec ", 7e-9},   {"1e-3 s", " sec ", -1},      {"3 sec2", " us  ", -2},
      {"0.25 Sec", " ns  ", 0.25},   {"12 msec ", " sec ", 12e-3}, {"4 uSec", " sec ", 4e-6},
      {"1.2.3 ms", " ms  ", -1},     {"5 s extra", " ns  ", 5},    {"8", " us  ", 8e-6},
      {"-1 ms", " ms  ", -1},        {".5 ms", " sec ", 0.5e-3},   {"9 kHz", " ms  ", -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const double got = llc_pulse_width_seconds(c.text, c.label);
    if (c.seconds < 0)
      EXPECT_EQ(got, c.seconds);
    else
      EXPECT_NEAR(got, c.seconds, c.seconds * 1e-12);
  }
  // 100 us at 2 kHz is a duty cycle of 20 %.
  EXPECT_NEAR(2000 * llc_pulse_width_seconds("100 us", " ns  ") * 100, 20.0, 1e-9);
}

TEST(PulseWidthEntry, ShownInTheLargestUnitBelowTheWidth) {
  struct Case {
    double duty, hz;
    const char* text;
    const char* label;
  } cases[] = {{0.01, 1000, "10.000", " us  "}, {0.5, 1, "500.000", " ms  "},  {0.2, 2000, "100.000", " us  "},
               {0.5, 0, "0.000", " sec "},     {1.0, 0.5, "2.000", " sec "}, {0.001, 1e6, "1.000", " ns  "},
               {0.999, 1e3, "0.999", " ms  "}, {0.998, 1e3, "998.000", " us  "}, {0.999, 1e6, "0.999", " us  "},
               {0.998, 1e6, "998.000", " ns  "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const llcPulseText t = llc_pulse_width_text(c.hz > 0 ? c.duty / c.hz : 0);
    char text[40];
    std::snprintf(text, sizeof text, "%5.3f", t.value);
    EXPECT_STREQ(text, c.text);
    EXPECT_STREQ(t.unitLabel, c.label);
  }
}

TEST(FrameCounts, SaturationPeakMaskAndSamples) {
  // Rows of a 4 x 4 frame; the mask keeps all but the right column.
  uint8_t px[4][4] = {{255, 10, 20, 255}, {30, 254, 40, 50}, {60, 70, 255, 80}, {90, 100, 110, 255}};
  uint8_t mk[4][4] = {{1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}};
  uint8_t* rows[4] = {px[0], px[1], px[2], px[3]};
  const uint8_t* masks[4] = {mk[0], mk[1], mk[2], mk[3]};
  std::vector<uint8_t> samples;
  llcFrameCounts c = llc_count_frame(rows, 4, 4, masks, 1, 1, &samples);
  EXPECT_EQ(c.saturated, 2u);
  EXPECT_EQ(c.peak, 254);
  EXPECT_EQ(samples, (std::vector<uint8_t>{255, 10, 20, 30, 254, 40, 60, 70, 255, 90, 100, 110}));
  EXPECT_EQ(px[1][3], 0) << "outside the mask shows black";
  // Without a mask every pixel counts; step 2 samples every second row, step 4 also every second column.
  c = llc_count_frame(rows, 4, 4, nullptr, 0, 2, &samples);
  EXPECT_EQ(c.saturated, 2u);
  EXPECT_EQ(samples, (std::vector<uint8_t>{255, 10, 20, 0, 60, 70, 255, 0}));
  llc_count_frame(rows, 4, 4, nullptr, 0, 4, &samples);
  EXPECT_EQ(samples, (std::vector<uint8_t>{255, 20, 60, 255}));
}

// ---- the dialog on the simulated camera

class LlcDialogTest : public LlcDialogFixture<layertest::LayerFixture> {};

TEST_F(LlcDialogTest, ReadoutsFollowTheFrameAndKeysMoveTheLight) {
  const Expected want = expectedCounts();
  ASSERT_EQ(want.saturated, 3u) << "the three stuck pixels";
  std::string sat, peak;
  int32_t satGreen = -1, peakLevel = -1;
  float slider = -1;
  script({[&] {
            LLCDialog* d = shown();
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->satCount(), want.saturated);
            peakLevel = d->peakLevel();
            satGreen = d->satGreen();
            sat = d->saturationItem()->valueAsStr();
            peak = d->peakItem()->valueAsStr();
            EXPECT_EQ(d->dutyCycleSlider(), nullptr);
            screen.press('5');
          },
          [&] {
            slider = shown()->lightLevelSlider()->getValue();
            screen.press(win::VK_ESCAPE);
          }});
  LLCDialog::newFromLlcFormat(nullptr, app_, 7);  // an unknown format is the plain dialog
  EXPECT_EQ(peakLevel, want.peak);
  EXPECT_EQ(satGreen, 1) << "3 saturated pixels are within the 5 allowed";
  char text[40];
  std::snprintf(text, sizeof text, "%6.2f", std::min(100.0f, 3.0f / float(320 * 240) * 100.0f));
  EXPECT_EQ(sat, text);
  std::snprintf(text, sizeof text, "%6.0f ", float(want.peak) / 255.0f * 100.0f);
  EXPECT_EQ(peak, text);
  EXPECT_FLOAT_EQ(slider, 50);
  // The measuring level (30 %) first, the digit's 50 % (the scale runs down: 500 counts), and
  // after Escape the level from before the dialog.
  const std::vector<int>& w = camview::g_led_writes;
  ASSERT_GE(w.size(), 4u);
  EXPECT_NE(std::find(w.begin(), w.end(), 700), w.end());
  EXPECT_NE(std::find(w.begin(), w.end(), 500), w.end());
  EXPECT_EQ(w.back(), 600);
  EXPECT_EQ(app_->matched, 0);
  EXPECT_TRUE(app_->messages.empty());
  EXPECT_EQ(shown(), nullptr);
}

TEST_F(LlcDialogTest, TooManySaturatedPixelsShowAFullPeakAndSetKeepsTheControls) {
  app_->maxSat = 2;
  int32_t satGreen = -1, peakGreen = -1, peakLevel = -1;
  script({[&] {
            LLCDialog* d = shown();
            peakLevel = d->peakLevel();
            satGreen = d->satGreen();
            peakGreen = d->peakGreen();
            screen.press(win::VK_MULTIPLY);
          },
          [&] { screen.press(win::VK_RETURN); }});
  LLCDialog::newFromLlcFormat(nullptr, app_, 0);
  EXPECT_EQ(peakLevel, 255);
  EXPECT_EQ(satGreen, 0);
  EXPECT_EQ(peakGreen, 1);
  EXPECT_EQ(app_->matched, 1);
  // The coarse step up from the measuring level, then back to the viewing level.
  const std::vector<int>& w = camview::g_led_writes;
  EXPECT_NE(std::find(w.begin(), w.end(), 700 - 10), w.end());
  EXPECT_EQ(w.back(), 600);
}

// Saturated pixels up to the allowed count leave the peak at the brightest pixel below full scale
// and the saturation read-out green; one more than allowed shows a full peak and a red read-out.
TEST_F(LlcDialogTest, SaturatedPixelsUpToTheAllowedCountKeepThePeakBelowFull) {
  const Expected want = expectedCounts();
  ASSERT_EQ(want.saturated, 3u);
  ASSERT_LT(want.peak, 255);
  struct Case {
    double maxSat;
    int peak, satGreen;
  } const cases[] = {{3, want.peak, 1}, {2, 255, 0}, {4, want.peak, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxSat);
    app_->maxSat = c.maxSat;
    int32_t peakLevel = -1, satGreen = -1;
    script({[&] {
      peakLevel = shown()->peakLevel();
      satGreen = shown()->satGreen();
      screen.press(win::VK_ESCAPE);
    }});
    LLCDialog::newFromLlcFormat(nullptr, app_, 0);
    EXPECT_EQ(peakLevel, c.peak);
    EXPECT_EQ(satGreen, c.satGreen);
  }
}

// The histogram is drawn on every third pass, the image on every pass: the pass count since the
// last drawing runs 1, 2, 0 with the histogram and stays 0 with the image.
TEST_F(LlcDialogTest, TheHistogramIsDrawnEveryThirdPassAndTheImageEveryPass) {
  for (int32_t type : {1, 2}) {
    SCOPED_TRACE(type);
    LLCDialog::plotType(nullptr, type);
    std::vector<int32_t> counts;
    std::vector<std::function<void()>> steps(7, [&] { counts.push_back(shown()->refreshCount()); });
    steps.push_back([&] { screen.press(win::VK_ESCAPE); });
    script(steps);
    LLCDialog::newFromLlcFormat(nullptr, app_, 0);
    ASSERT_EQ(counts.size(), 7u);
    for (size_t i = 1; i < counts.size(); ++i)
      EXPECT_EQ(counts[i], type == 1 ? (counts[i - 1] + 1) % 3 : 0) << "pass " << i;
  }
  LLCDialog::plotType(nullptr, 2);
}

// The peak read-out is the peak level in percent of 255, in whole percent, over surfaces of
// several reflectivities.
TEST_F(LlcDialogTest, ThePeakReadoutIsThePeakInPercentOfFullScale) {
  std::vector<int> peaks;
  for (double reflectivity : {0.35, 0.45, 0.5, 0.55, 0.6, 0.65, 0.7, 0.8}) {
    SCOPED_TRACE(reflectivity);
    world_->reflectivity = reflectivity;
    int level = -1;
    std::string text;
    script({[&] {
      level = shown()->peakLevel();
      text = shown()->peakItem()->valueAsStr();
      screen.press(win::VK_ESCAPE);
    }});
    LLCDialog::newFromLlcFormat(nullptr, app_, 0);
    char want[40];
    std::snprintf(want, sizeof want, "%6.0f ", double(level) / 255.0 * 100.0);
    EXPECT_EQ(text, want) << level;
    peaks.push_back(level);
  }
  std::sort(peaks.begin(), peaks.end());
  EXPECT_GT(std::unique(peaks.begin(), peaks.end()) - peaks.begin(), 4) << "the surface moves the peak";
}

// The light-level keys: digits 1 to 9 are 10 to 90 percent and 0 is 100; keypad + and * raise the
// level by the fine and the coarse step, - and / lower it by them; Tab takes the mode's default.
TEST_F(LlcDialogTest, EachLightKeyMovesTheLevelItsWay) {
  std::vector<float> levels;
  auto level = [&] { levels.push_back(shown()->lightLevelSlider()->getValue()); };
  script({[&] { screen.press('0'); }, [&] { level(), screen.press('1'); }, [&] { level(), screen.press('9'); },
          [&] { level(), screen.press('5'); }, [&] { level(), screen.press(win::VK_ADD); },
          [&] { level(), screen.press(win::VK_SUBTRACT); }, [&] { level(), screen.press(win::VK_MULTIPLY); },
          [&] { level(), screen.press(win::VK_DIVIDE); }, [&] { level(), screen.press(win::VK_TAB); },
          [&] { level(), screen.press(win::VK_ESCAPE); }});
  LLCDialog::newFromLlcFormat(nullptr, app_, 0);
  ASSERT_EQ(levels.size(), 9u);
  EXPECT_FLOAT_EQ(levels[0], 100);
  EXPECT_FLOAT_EQ(levels[1], 10);
  EXPECT_FLOAT_EQ(levels[2], 90);
  EXPECT_FLOAT_EQ(levels[3], 50);
  const float fine = levels[4] - 50, coarse = levels[6] - levels[5];
  EXPECT_GT(fine, 0);
  EXPECT_FLOAT_EQ(levels[5], 50);
  EXPECT_GT(coarse, fine);
  EXPECT_FLOAT_EQ(levels[7], 50);
  // The default level of the mode: its target count, within the mode's range.
  const sysLlcSet* mode = inst_current_llc(si());
  ASSERT_GE(mode->target, int(mode->rangeLow));
  ASSERT_LE(mode->target, int(mode->rangeHigh));
  EXPECT_NE(std::find(camview::g_led_writes.begin(), camview::g_led_writes.end(), mode->target),
            camview::g_led_writes.end());
  EXPECT_NE(levels[8], 50);
}

// The dialog keeps the formats 0, 1 and 2 it is opened with and takes any other as 0.
TEST_F(LlcDialogTest, FormatsBesideZeroToTwoAreTheDefault) {
  for (auto [given, kept] : {std::pair{-1, 0}, {0, 0}, {1, 1}, {3, 0}}) {
    SCOPED_TRACE(given);
    int32_t format = -2;
    script({[&] {
      LLCDialog* d = shown();
      ASSERT_NE(d, nullptr);
      format = d->llcFormat();
      screen.press(win::VK_ESCAPE);
    }});
    LLCDialog::newFromLlcFormat(nullptr, app_, given);
    EXPECT_EQ(format, kept);
  }
}

// The plot a dialog opens with is the one the last dialog left: 2 the image, 1 the histogram,
// anything else none.
TEST_F(LlcDialogTest, TheDialogOpensWithThePlotTheLastOneLeft) {
  for (int32_t type : {2, 1, 0, 3}) {
    SCOPED_TRACE(type);
    LLCDialog::plotType(nullptr, type);
    const void* shownView = nullptr;
    const void* image = nullptr;
    const void* histogram = nullptr;
    script({[&] {
      LLCDialog* d = shown();
      ASSERT_NE(d, nullptr);
      shownView = d->shownView();
      image = d->imageView();
      histogram = d->histView();
      screen.press(win::VK_ESCAPE);
    }});
    LLCDialog::newFromLlcFormat(nullptr, app_, 0);
    EXPECT_EQ(shownView, type == 2 ? image : type == 1 ? histogram : static_cast<const void*>(nullptr));
  }
  LLCDialog::plotType(nullptr, 2);
}

// The live image is not sliced: its cell offers no slicing, and the panel the middle button
// brings up has its slice-mode control switched off.
TEST_F(LlcDialogTest, TheLiveImageOffersNoSlicing) {
  LLCDialog::plotType(nullptr, 2);
  int32_t ability = -1;
  int sliceButton = -1;
  script({[&] {
    LLCDialog* d = shown();
    ASSERT_NE(d, nullptr);
    UCFcPlotVw* v = d->imageView();
    ASSERT_NE(v, nullptr);
    if (v->client() && v->client()->isKindOf(FcPlotDC::staticClass()))
      ability = static_cast<FcPlotDC*>(v->client())->sliceAbility();
    v->createControlPanel();
    if (v->controlPanel() && v->controlPanel()->isKindOf(FcCntrlPnl::staticClass()))
      sliceButton = static_cast<FcCntrlPnl*>(v->controlPanel())->button(FcCntrlPnl::kSliceMode)->activated() ? 1 : 0;
    screen.press(win::VK_ESCAPE);
  }});
  LLCDialog::newFromLlcFormat(nullptr, app_, 0);
  EXPECT_EQ(ability, 1);
  EXPECT_EQ(sliceButton, 0);
}

TEST_F(LlcDialogTest, FailuresAreShownByTheApplicationAfterwards) {
  app_->hw = nullptr;
  LLCDialog::newFromLlcFormat(nullptr, app_, 0);
  ASSERT_EQ(app_->messages.size(), 1u);
  EXPECT_EQ(app_->messages[0], " Error in Light Level dialog: \n  There is no active instrument.  ");
  EXPECT_EQ(app_->errors, std::vector<int32_t>{-1});
  app_->hw = hw_;
  app_->messages.clear();
  si()->system_type = 1;  // a system without the dialog
  LLCDialog::newFromLlcFormat(nullptr, app_, 0);
  ASSERT_EQ(app_->messages.size(), 1u);
  EXPECT_NE(app_->messages[0].find("Light Level View is incompatible with instrument type."), std::string::npos)
      << app_->messages[0];
}

// On the instrument without a board (system type 21) the slider moves the camera's shutter: a
// level of 50 % of 0..1000 is 500 counts, a shutter of 800 - 500 on camera type 18.
TEST_F(LlcDialogTest, TheSliderMovesTheBoardlessInstrumentsShutter) {
  si()->board_type = 9, si()->system_type = 21, si()->cameraType = 18;
  double shutter = -1;
  script({[&] {
            ASSERT_NE(shown(), nullptr);
            screen.press('5');
          },
          [&] {
            EXPECT_FLOAT_EQ(shown()->lightLevelSlider()->getValue(), 50);
            EXPECT_EQ(pl_get_shutter(si(), &shutter), 0);
            screen.press(win::VK_ESCAPE);
          }});
  LLCDialog::newFromLlcFormat(nullptr, app_, 0);
  EXPECT_EQ(shutter, 300);
  EXPECT_TRUE(app_->messages.empty()) << app_->messages[0];
  EXPECT_TRUE(app_->errors.empty());
}

// Each refusal before the dialog shows, in the application's words afterwards.
TEST_F(LlcDialogTest, EachRefusalHasItsMessage) {
  rt::Object* stranger = rt::make<LlcMaskEditor>();
  struct Case {
    const char* name;
    rt::Object* hw;
    int grabber;
    const char* message;
  } const cases[] = {
      {"not an interferometer", stranger, si()->frameGrabberType, " Active instrument is not an interferometer. "},
      {"no frame grabber", hw_, 0, " There is no frame grabber. "},
  };
  const int grabber = si()->frameGrabberType;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app_->messages.clear();
    app_->hw = c.hw;
    si()->frameGrabberType = c.grabber;
    script({});
    LLCDialog::newFromLlcFormat(nullptr, app_, 0);
    si()->frameGrabberType = grabber;
    ASSERT_EQ(app_->messages.size(), 1u);
    EXPECT_EQ(app_->messages[0], std::string(" Error in Light Level dialog: \n ") + c.message + " ");
  }
  app_->hw = hw_;
  stranger->free();
}

// One light level serves viewing and measuring when live video and acquisition share a mode and
// bit 0 of the options is set: then the title says so and "Set" leaves the instrument at the
// adjusted level; otherwise "Set" returns it to its viewing level (40 %, 600 counts).
TEST_F(LlcDialogTest, OneLevelForViewingAndMeasuringOrTwo) {
  struct Case {
    int slot, options;
    bool single;
  } const cases[] = {{1, 1, false}, {0, 0, false}, {0, 1, true}, {0, 2, false}, {0, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " options " << c.options);
    if (c.slot != si()->acqModeSlot) useAcqMode(c.slot);
    si()->llcOptions = c.options;
    ASSERT_EQ(ac_llc_set_level(si(), 600), 0);
    camview::g_led_writes.clear();
    app_->matched = 0;
    std::string title;
    script({[&] {
              title = shown()->title();
              screen.press(win::VK_MULTIPLY);
            },
            [&] { screen.press(win::VK_RETURN); }});
    LLCDialog::newFromLlcFormat(nullptr, app_, 0);
    EXPECT_EQ(title, c.single ? "        Light Level        " : "  Light Level For Measure  ");
    EXPECT_EQ(app_->matched, 1);
    ASSERT_FALSE(camview::g_led_writes.empty());
    EXPECT_EQ(camview::g_led_writes.back(), c.single ? 700 - 10 : 600);
  }
  si()->llcOptions = 0;
}

// The lowest acceptable peak is (1 - target range) x 255 cut to a whole level: a peak on it is
// green, one below it is not.
TEST_F(LlcDialogTest, TheTargetLevelIsTheRangeBelowFullScale) {
  const int peak = expectedCounts().peak;
  ASSERT_GT(peak, 10);
  struct Case {
    double target;  // (1 - range) x 255
    int green;
  } const cases[] = {{peak - 0.5, 1}, {peak + 0.5, 1}, {peak + 1.25, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    app_->range = 1 - c.target / 255;
    int32_t green = -1;
    script({[&] {
      green = shown()->peakGreen();
      screen.press(win::VK_ESCAPE);
    }});
    LLCDialog::newFromLlcFormat(nullptr, app_, 0);
    EXPECT_EQ(green, c.green);
  }
}

// The stage's position reports are switched off on the motion controller's report stack while the
// dialog runs and the state from before is sent again when it closes.
std::string g_reports;
int report_on(mcInfo*) { return g_reports += "on;", 0; }
int report_off(mcInfo*) { return g_reports += "off;", 0; }

TEST_F(LlcDialogTest, TheStagesPositionReportsAreOffWhileTheDialogRuns) {
  mcInfo mc{};
  mc.pos_report_top = -1;
  mc.pos_report_on = 1;
  const mcDriverTable kept = mc_driver_table;
  mc_driver_table.enable_pos_report = report_on;
  mc_driver_table.disable_pos_report = report_off;
  si()->motionCtrlInfo = &mc;
  g_reports.clear();
  std::string during;
  script({[] {},  // the pass of the light slider's first setting, as the dialog opens
          [&] {
            during = g_reports;
            screen.press(win::VK_ESCAPE);
          }});
  LLCDialog::newFromLlcFormat(nullptr, app_, 0);
  si()->motionCtrlInfo = nullptr;
  mc_driver_table = kept;
  dm_free(mc.pos_report_stack);
  EXPECT_EQ(during, "off;");
  EXPECT_EQ(g_reports, "off;on;");
  EXPECT_EQ(mc.pos_report_top, -1);
}

// With the mask editor's acquisition mask only the pixels inside count, over the mask's bounding
// window: the saturated ones, the brightest below 255 and, by how many there are, the histogram's
// subsampling. Each mask is the first n pixels of the acquisition frame in row order, or whole
// rows; the largest needs the 12-bit 640 x 480 mode for acquisition, whose frames come through the
// 16-bit frame cut to their top 8 bits.
TEST_F(LlcDialogTest, TheAcquisitionMaskChoosesThePixelsCounted) {
  struct Case {
    int slot;          // the acquisition mode
    int first, count;  // pixels from first (row-major index) on
    int histStep;
  } const cases[] = {{1, 130 * 320, 81 * 320, 1}, {1, 0, 65000, 1}, {1, 0, 65001, 2},
                     {0, 0, 250000, 2},           {0, 0, 250001, 4}, {0, 0, 300000, 4}};
  auto* editor = rt::make<LlcMaskEditor>();
  app_->editor = editor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    if (c.slot != si()->acqModeSlot) useAcqMode(c.slot);
    const std::vector<int> frame = acqFrame8();
    const int W = si()->acqWidth, H = si()->acqHeight;
    mask m;
    dm_init_mask(&m);
    const windowInfo camera{0, 0, int16_t(W), int16_t(H)};
    ASSERT_EQ(dm_resize_mask(&m, &camera, 0), 0);
    m.bits = 4;
    std::vector<uint8_t*> rows(static_cast<size_t>(H));
    mt_get_mask_rows(&m, &camera, rows.data());
    uint32_t saturated = 0;
    int peak = 0;
    for (int i = 0; i < W * H; ++i) {
      const bool inside = i >= c.first && i < c.first + c.count;
      rows[size_t(i / W)][i % W] = inside ? 0xFC : 0x03;  // other bits, not the mask's, outside
      const int v = frame[size_t(i)];
      if (!inside) continue;
      if (v == 255)
        ++saturated;
      else
        peak = std::max(peak, v);
    }
    editor->m = &m;
    uint32_t sat = 0;
    int level = -1, step = -1;
    double histTop = -1;
    std::string readout;
    script({[&] {
              LLCDialog* d = shown();
              sat = d->satCount();
              level = d->peakLevel();
              step = d->histStep();
              histTop = d->histCell()->yAxisMax();
              readout = d->saturationItem()->valueAsStr();
            },
            [&] { screen.press(win::VK_ESCAPE); }});
    LLCDialog::newFromLlcFormat(nullptr, app_, 0);
    dm_free_mask(&m);
    EXPECT_EQ(sat, saturated);
    EXPECT_EQ(level, peak);
    EXPECT_EQ(step, c.histStep);
    EXPECT_EQ(histTop, double((c.count / c.histStep) / 4)) << "a quarter of the samples taken";
    char text[40];
    std::snprintf(text, sizeof text, "%6.2f", std::min(100.0f, float(saturated) / float(c.count) * 100.0f));
    EXPECT_EQ(readout, text);
  }
  // A mask without an inside pixel ends the dialog before it shows.
  mask none;
  dm_init_mask(&none);
  const windowInfo camera{0, 0, int16_t(si()->acqWidth), int16_t(si()->acqHeight)};
  ASSERT_EQ(dm_resize_mask(&none, &camera, 0), 0);
  std::vector<uint8_t*> noneRows(size_t(camera.height));
  mt_get_mask_rows(&none, &camera, noneRows.data());
  for (uint8_t* r : noneRows) std::fill(r, r + camera.width, uint8_t(0xFB));  // every bit but the mask's
  none.bits = 4;
  editor->m = &none;
  script({});
  LLCDialog::newFromLlcFormat(nullptr, app_, 0);
  dm_free_mask(&none);
  ASSERT_EQ(app_->messages.size(), 1u);
  EXPECT_EQ(app_->messages[0], " Error in Light Level dialog: \n  Empty acquisition mask.  ");
  app_->editor = nullptr;
  editor->free();
}

// While the dialog grabs, live video is in the acquisition mode: this camera (type 20) cannot
// switch modes live, so live video stops and single frames are grabbed; one that can (type 9)
// runs live in the acquisition mode. Either way the dialog counts the acquisition frame, and
// after it live video runs again in its own mode. Without live video the dialog does not open and
// leaves live video off; a first grab that fails still gives live video back.
TEST_F(LlcDialogTest, LiveVideoIsInTheAcquisitionModeWhileTheDialogGrabs) {
  const Expected want = expectedCounts();
  const int acqSlot = si()->acqModeSlot;
  struct Case {
    int cameraType;
    bool live, firstGrabFails;
    int runningDuring, slotDuring;  // -1: the dialog never ran
    int runningAfter;
  } const cases[] = {{20, true, false, 0, 0, 1},
                     {9, true, false, 1, acqSlot, 1},
                     {20, false, false, -1, -1, 0},
                     {20, true, true, -1, -1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cameraType) + (c.live ? " live" : " still") + (c.firstGrabFails ? " failing" : ""));
    si()->cameraType = c.cameraType;
    ASSERT_EQ(fg_set_live(si(), c.live ? 1 : 0), 0);
    if (c.firstGrabFails) acq("never_frame", 0);
    app_->messages.clear();
    int running = -1, slot = -1;
    uint32_t sat = 0;
    int peak = -1;
    if (c.runningDuring < 0)
      script({});
    else
      script({[&] {
        running = si()->acqRunning;
        slot = si()->liveModeSlot;
        sat = shown()->satCount();
        peak = shown()->peakLevel();
        screen.press(win::VK_ESCAPE);
      }});
    LLCDialog::newFromLlcFormat(nullptr, app_, 0);
    acq("never_frame", -1);
    EXPECT_EQ(running, c.runningDuring);
    EXPECT_EQ(slot, c.slotDuring);
    if (c.runningDuring >= 0) {
      EXPECT_EQ(sat, want.saturated);
      EXPECT_EQ(peak, want.peak);
      EXPECT_TRUE(app_->messages.empty());
    } else {
      ASSERT_EQ(app_->messages.size(), 1u);
      // Without live video the start is refused; the frame that never comes times out.
      EXPECT_EQ(app_->messages[0], std::string(" Error in Light Level dialog: \n ") +
                                       errorNumToText(c.live ? ERR_ACQ_TIMEOUT : ERR_INVALID_PARAM) + " ");
    }
    EXPECT_EQ(int(si()->acqRunning), c.runningAfter);
    EXPECT_EQ(int(si()->liveModeSlot), 0);
  }
  si()->cameraType = 20;
  ASSERT_EQ(fg_set_live(si(), 1), 0);
}

// The static gain control judges frames in the acquisition mode: a camera that switches modes
// live (type 9) keeps the monitor running in that mode while the light is set, and gets its own
// live mode back afterwards.
std::vector<std::pair<int, int>> g_live_at_writes;  // live video running, its slot, at each write
int write_led_seeing_live(sysInfo* s, uint16_t level, int invert) {
  g_live_at_writes.emplace_back(s->acqRunning, s->liveModeSlot);
  return camview::write_led(s, level, invert);
}

TEST_F(LlcDialogTest, TheStaticGainControlKeepsTheMonitorLive) {
  const int acqSlot = si()->acqModeSlot;
  si()->cameraType = 9;
  ASSERT_EQ(fg_set_live(si(), 1), 0);
  ASSERT_NE(si()->liveModeSlot, acqSlot);
  g_live_at_writes.clear();
  llc_can_ops.write_led = write_led_seeing_live;
  EXPECT_EQ(ag_static_agc(si(), 1, nullptr, 96, 5), 0);
  llc_can_ops.write_led = camview::write_led;
  ASSERT_FALSE(g_live_at_writes.empty()) << "the light was moved";
  for (const auto& [running, slot] : g_live_at_writes) {
    EXPECT_EQ(running, 1);
    EXPECT_EQ(slot, acqSlot);
  }
  EXPECT_EQ(int(si()->acqRunning), 1);
  EXPECT_EQ(int(si()->liveModeSlot), 0);
  si()->cameraType = 20;
}

// Grabbing from live video: the start keeps the live mode and brings live video to the
// acquisition mode, the end gives the kept mode back. A camera that switches modes live (type 9)
// takes the acquisition slot and keeps running; this one (type 20) stops live video while the
// modes differ; without live video the start is refused and keeps nothing.
TEST_F(LlcDialogTest, GrabModeAroundLiveVideo) {
  const int acqSlot = si()->acqModeSlot;
  ASSERT_NE(si()->liveModeSlot, acqSlot) << "live video runs in another mode than acquisition";
  struct Case {
    int cameraType;
    bool live;
    int answer;
    int runningDuring, slotDuring;
  } const cases[] = {{20, true, 0, 0, 0}, {9, true, 0, 1, acqSlot}, {20, false, ERR_INVALID_PARAM, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cameraType);
    ASSERT_EQ(fg_set_live(si(), c.live ? 1 : 0), 0);
    si()->cameraType = c.cameraType;
    int32_t slot = -7, sub = -7;
    EXPECT_EQ(fg_set_live_grab_mode(si(), 1, &slot, &sub), c.answer);
    EXPECT_EQ(int(si()->acqRunning), c.runningDuring);
    EXPECT_EQ(int(si()->liveModeSlot), c.slotDuring);
    EXPECT_EQ(slot, c.live ? 0 : -7);
    if (!c.live) continue;
    EXPECT_EQ(sub, int(si()->acqSubsample));
    EXPECT_EQ(fg_set_live_grab_mode(si(), 0, &slot, &sub), 0);
    EXPECT_EQ(int(si()->acqRunning), 1);
    EXPECT_EQ(int(si()->liveModeSlot), 0);
  }
  si()->cameraType = 20;
  ASSERT_EQ(fg_set_live(si(), 1), 0);
}

}  // namespace
}  // namespace llc_dialog_test
