// One level shown as a bar on the inside colour, with alarm colours at or beyond a high and a low
// level and an optional peak marker that jumps to new maxima and sinks a step per later update.
// Values arrive in scale units and are mapped through the scale's minimum and maximum.
#pragma once
#include <cstdint>

#include "toolkit/layers/border_layer.h"

class SolidColor;

class BarMeter : public BorderLayer {
  TS_OBJECT(BarMeter)
 public:
  BarMeter() = default;
  explicit BarMeter(rt::ArchiveInit a) : BorderLayer(a) {}
  static BarMeter* create(const rt::Class* cls);
  BarMeter* initialize() override;

  BarMeter* dblValue(double x);
  BarMeter* dblMax(double x);
  BarMeter* dblMin(double x);
  BarMeter* dblHiAlarm(double x);
  BarMeter* dblLoAlarm(double x);
  BarMeter* verticalLayout(int32_t flag);
  BarMeter* peakHold(int32_t flag);
  BarMeter* peakDecay(double x);
  BarMeter* peakValue(double x);
  BarMeter* barColor(SolidColor* c);
  BarMeter* hiAlarmColor(SolidColor* c);
  BarMeter* loAlarmColor(SolidColor* c);
  BarMeter* peakColor(SolidColor* c);
  double level() const { return level_; }
  double peakValue() const { return peakValue_; }
  double scaleFactor() const { return scaleFactor_; }
  // The bar colour in use: one of the meter's own three, nil before the first value.
  SolidColor* currentColor() const { return currentColor_; }
  Layer* displayLayer() override;
  void terminate() override;

 private:
  void rescale();
  // Replaces the colour of one role; the colour in use follows when it was that role's.
  void replace(SolidColor*& slot, SolidColor* c);

  SolidColor* barColor_ = nullptr;
  SolidColor* peakColor_ = nullptr;
  SolidColor* hiAlarmColor_ = nullptr;
  SolidColor* loAlarmColor_ = nullptr;
  SolidColor* currentColor_ = nullptr;
  double level_ = 0;
  double peakValue_ = 0;
  double smallestChange_ = 0.001;
  double peakDecay_ = 0.003;
  double dblMax_ = 1;
  double dblMin_ = 0;
  double dblHiAlarm_ = 0;
  double dblLoAlarm_ = 0;
  double scaleFactor_ = 1;
  int32_t verticalLayout_ = 1;
  int32_t peakHold_ = 0;
  int32_t scaled_ = 0;
};
