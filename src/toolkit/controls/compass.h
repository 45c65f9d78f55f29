// A round dial with up to seven numbered markers at angles on its circle, each in its own colour.
// The dial is drawn once into an off-screen image (and again for print colours); the ring of its
// circle pixels is kept for the markers to snap to and be dragged along. A left press on a marker
// selects it, a drag turns it, a right press picks its colour; the client hears of each.
#pragma once
#include <cstdint>
#include <memory>

#include "runtime/owners.h"
#include "toolkit/controls/circle_layer.h"
#include "toolkit/platform/gp_types.h"

class CircButton;
class ColorMap;
struct mp_pixmap;

class Compass : public CircleLayer {
  TS_OBJECT(Compass)
 public:
  static constexpr int32_t kSlots = 7;
  static constexpr int16_t kDialRadius = 80;

  // The colour chooser the right press opens: fills r, g, b (0..255) and answers 1, or 0 when
  // the user cancels. Without one the toolkit's colour chooser (win_choose_color) is shown.
  using ColorChooser = int (*)(int32_t rgb[3]);
  static void setColorChooser(ColorChooser chooser);
  // Where the ring's storage comes from (null: new[]); one that throws std::bad_alloc or answers
  // null stands for memory running out.
  using RingAllocator = CirclePoint* (*)(size_t count);
  static void setRingAllocator(RingAllocator allocator);

  Compass() = default;
  static Compass* create(const rt::Class* cls);
  Compass* initialize() override;
  using CircleLayer::extent;
  Quad* extent(PT e) override;
  rt::Object* client() const { return client_; }
  Compass* client(rt::Object* c);
  Compass* switchOnAtRedGreenBlue(int32_t slot, float angle, double r, double g, double b);
  Compass* switchOff(int32_t slot);
  Compass* createButtonAtRedGreenBlue(int32_t slot, float angle, double r, double g, double b);
  Compass* deleteButton(int32_t slot);
  int32_t buttonExist(int32_t slot) const;
  CircButton* marker(int32_t slot) const;
  Compass* setDirectionCurButton(float angle, int32_t slot);
  float compassDirection(int32_t slot) const;
  int32_t btnPushed() const { return btnPushed_; }
  double red() const { return red_; }
  double green() const { return green_; }
  double blue() const { return blue_; }
  CirclePoint* circleListPts() const override { return circleListPts_; }
  uint32_t numberOfPoints() const override { return numberOfPoints_; }
  Compass* userPushed(CircButton* marker);
  Compass* updateInfo();
  Compass* userChangeColor();
  Compass* chooseRGB();
  Compass* updateColor();
  Compass* updateValue() { return this; }
  static int32_t luminosityGreenBlue(int16_t r, int16_t g, int16_t b);
  static float hueGreenBlue(int16_t r, int16_t g, int16_t b);
  Compass* drawCompassBitmap();
  Compass* drawCircle2Radius(int32_t color, int16_t radius);
  Compass* drawCircle(int32_t color);
  mp_pixmap* compassImage() const { return compassImage_; }
  Layer* displayLayer() override;
  int isDropTarget() override { return 1; }
  int willAcceptDropOfAt(Layer*, PT) override { return 1; }
  Layer* acceptDropOfAt(Layer* l, PT p) override;
  Layer* removedLayerAt(Layer* l, PT) override;
  Compass* freeFrontLayers();
  void terminate() override;

 private:
  void plot(int x, int y, int32_t color);
  // Builds the ring for the present centre and radius into new storage; on success it replaces
  // the old ring and the markers are put on the new one.
  void buildRing(int32_t color);
  void releaseMarkers();
  int32_t digitColor(int32_t r, int32_t g, int32_t b) const;

  // A marker freed with the layers around the dial (not through deleteButton) is forgotten.
  rt::Watch<CircButton> markerButtons_[kSlots];
  rt::Object* client_ = nullptr;
  ColorMap* colorMap_ = nullptr;
  int32_t textColorIndex_ = 0;
  int32_t buttonColor_ = 0;
  double red_ = 1.0;
  double blue_ = 1.0;
  double green_ = 1.0;
  int32_t btnPushed_ = 0;
  CirclePoint* circleListPts_ = nullptr;
  uint32_t numberOfPoints_ = 0;
  mp_pixmap* compassImage_ = nullptr;
  GpPoint imageSize_{0, 0};
  GpRect imageClip_{0, 0, 0, 0};
  int32_t printMode_ = 0;
  int32_t printDrawn_ = 0;
  std::unique_ptr<CirclePoint[]> ring_;
  PT ringCentre_ = 0;
  int16_t ringRadius_ = -1;
};
