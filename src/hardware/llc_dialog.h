// The light-level dialog: the user sets the instrument's light against live frames. Every pass of
// its loop grabs a frame, counts the saturated pixels and finds the brightest unsaturated one, and
// shows them as a saturation read-out, a peak read-out and a bar meter, green when acceptable; a
// plot area shows the 8-bit frame, its histogram or nothing. Sliders set the light level and, for
// strobed light, the pulses' duty cycle and phase; fields show and set the pulse frequency and
// width. The dialog lives for one call of newFrom:llcFormat:.
#pragma once
#include <cstdint>
#include <vector>

#include "core/records.h"
#include "plots/tidegraph/tg_types.h"
#include "toolkit/dialogs/dialog.h"

struct sysInfo;
class BarMeter;
class D2PlotVw;
class D2PlotVwCfg;
class DataCell;
class DialogButton;
class FcPlotVwCfg;
class LabelValueLabel;
class MultiHistPlotDC;
class PlotVw;
class SliderPanel;
class StringLayer;
class UCFcPlotDC;
class UCFcPlotVw;

// The pulse width a field's text asks for, in seconds: a number of digits with at most one point,
// then an optional unit word ("s", "sec", "ms", "msec", "us", "usec", "ns", "nsec", any case);
// without a word the unit label is the unit. -1 for a malformed number, -2 for an unknown unit.
double llc_pulse_width_seconds(const char* text, const char* unitLabel);
// How a pulse width is shown: the value in its unit and the unit label.
struct llcPulseText {
  double value;
  const char* unitLabel;  // " sec ", " ms  ", " us  " or " ns  "
};
llcPulseText llc_pulse_width_text(double seconds);

// One frame's counts over a window: pixels at 255 inside the mask (every pixel without one), the
// brightest below 255, and, when asked, the counted pixels in row order (every second row with
// step 2, also every second column with step 4). Pixels outside the mask are set to 0.
struct llcFrameCounts {
  uint32_t saturated;
  uint8_t peak;
};
llcFrameCounts llc_count_frame(uint8_t* const* rows, int width, int height, const uint8_t* const* maskRows,
                               uint8_t maskBits, int histStep, std::vector<uint8_t>* samples);

class LLCDialog : public Dialog {
  TS_OBJECT(LLCDialog)
 public:
  LLCDialog() = default;
  // Runs the whole dialog modally for the application and frees it; answers nil.
  static rt::Object* newFromLlcFormat(const rt::Class* cls, rt::Object* app, int32_t format);
  // The plot the next dialog shows: 2 image, 1 histogram, 0 none.
  static void plotType(const rt::Class* cls, int32_t type);
  static int32_t plotType(const rt::Class* cls);

  int loopingOn() override { return 1; }
  int doLoopEvent(int32_t* pending) override;
  MsgBox* setSelf() override;

  int32_t acquireAndAnalyzeIntensityData();
  LLCDialog* updateNumbers();
  LLCDialog* updateDynamicNumbers();
  LLCDialog* updateLightLevel();
  LLCDialog* updateDutyCycle();
  LLCDialog* updatePhase();
  LLCDialog* changeLightLevel();
  LLCDialog* changeDutyCycle();
  LLCDialog* changePhase();
  LLCDialog* changeLoopLightLevel();
  LLCDialog* changeLoopDutyCycle();
  LLCDialog* changeLoopPhase();
  double getPulseWidthValue() const;
  int32_t switchPlots();

  // ---- the plot cells' data source
  int32_t dataValid() const { return dataValid_; }
  typed_vec* arrayPtr() { return &histVec_; }
  tg_byte_image* matrixPtr() { return &imageMatrix_; }
  void* arrayRecord() { return arrayPtr(); }
  void* matrixRecord() { return matrixPtr(); }
  uint32_t worldCoordExtent() const;

  // ---- what the dialog shows, for its callers
  int32_t llcFormat() const { return llcFormat_; }
  uint8_t peakLevel() const { return peakLevel_; }
  uint32_t satCount() const { return satCount_; }
  int32_t satGreen() const { return satGreen_; }
  int32_t peakGreen() const { return peakGreen_; }
  int32_t histStep() const { return histStep_; }
  int32_t refreshCount() const { return refreshCount_; }
  SliderPanel* lightLevelSlider() const { return lightLevelSlider_; }
  SliderPanel* dutyCycleSlider() const { return dutyCycleSlider_; }
  SliderPanel* phaseSlider() const { return phaseSlider_; }
  LabelValueLabel* frequencyItem() const { return frequencyItem_; }
  LabelValueLabel* pulseWidthItem() const { return pulseWidthItem_; }
  LabelValueLabel* saturationItem() const { return saturationItem_; }
  LabelValueLabel* peakItem() const { return peakItem_; }
  PlotVw* shownView() const { return shownView_; }
  UCFcPlotVw* imageView() const { return imageView_; }
  D2PlotVw* histView() const { return histView_; }
  MultiHistPlotDC* histCell() const { return histCell_; }
  DialogButton* plotsButton() const { return plotsButton_; }

  void terminate() override;

 private:
  enum class Shown { kNone, kHistogram, kImage };
  static constexpr int kPlotWidth = 360, kPlotHeight = 280;

  void createCommonObjects(rt::Object* app);
  void createFormatObjects();
  void addButtons();
  int32_t init();
  int32_t initGrab();
  void layout();
  void cleanUp();
  int giveBackGrabMode();
  void gatherViews();
  void releasePanels();
  int run();
  void fail(const char* text);
  void failWith(int err);
  bool handleKey(int32_t* pending);
  bool handlePress(int32_t* pending);
  bool editFrequency();
  void editPulseWidth();
  void showPlot();
  void drawPlot();
  void setSliderQuietly(SliderPanel* s, float v);
  void setReadoutColours(StringLayer* value, bool green, bool red);
  double appNumber(const char* op, double fallback) const;
  void appSend(const char* op) const;
  void appError(const char* text) const;

  rt::Object* application_ = nullptr;
  rt::Object* hardware_ = nullptr;
  sysInfo* sysInfo_ = nullptr;
  DialogButton* plotsButton_ = nullptr;
  std::string* errorText_ = nullptr;
  UCFcPlotDC* imageCell_ = nullptr;
  MultiHistPlotDC* histCell_ = nullptr;
  DataCell* shownCell_ = nullptr;
  FcPlotVwCfg* imageConfig_ = nullptr;
  D2PlotVwCfg* histConfig_ = nullptr;
  UCFcPlotVw* imageView_ = nullptr;
  D2PlotVw* histView_ = nullptr;
  PlotVw* shownView_ = nullptr;
  Shown shown_ = Shown::kNone;
  BarMeter* peakMeter_ = nullptr;
  LabelValueLabel* saturationItem_ = nullptr;
  LabelValueLabel* peakItem_ = nullptr;
  SliderPanel* lightLevelSlider_ = nullptr;
  SliderPanel* dutyCycleSlider_ = nullptr;
  SliderPanel* phaseSlider_ = nullptr;
  LabelValueLabel* frequencyItem_ = nullptr;
  LabelValueLabel* pulseWidthItem_ = nullptr;
  int32_t llcFormat_ = 0;
  int32_t dataValid_ = 0;
  float startLevel_ = 0;
  float measureLevel_ = 0;
  float fineStep_ = 1;
  uint8_t peakLevel_ = 0;
  uint8_t targetLevel_ = 0;
  uint32_t satCount_ = 0;
  uint32_t maxSatPoints_ = 0;
  int32_t histStep_ = 1;
  int32_t satGreen_ = 1;
  int32_t peakGreen_ = 0;
  int32_t refreshCount_ = 0;
  int32_t singleLevel_ = 0;
  int32_t hwWritesOn_ = 1;
  uint32_t pixelCount_ = 0;
  windowInfo grabWindow_{};
  fbmat frame8_{};
  fbmat frameWide_{};
  bool wide_ = false;
  std::vector<uint8_t*> frameRows_;
  std::vector<const uint8_t*> maskRows_;
  uint8_t maskBits_ = 0;
  int32_t liveGrabState_[2] = {-1, -1};  // live mode slot and subsampling kept while grabbing
  std::vector<uint8_t> histSamples_;
  typed_vec histVec_{};  // the histogram cell's view of histSamples_
  tg_byte_image imageMatrix_{};  // the image cell's view of frame8_ through frameRows_
  int contentRight_ = 0, contentBottom_ = 0;
};
