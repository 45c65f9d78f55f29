// Round widgets that sit on the circle of a compass. CircleLayer has a centre and a radius;
// CircleMarker is a disc bound to a client compass that snaps to the compass's ring of circle
// pixels, is dragged along it and works out its own direction (degrees clockwise from the top);
// CircleStrLayer adds a short number over the disc; CircButton makes it a button that reports a
// press to its client, with one action per mouse button.
#pragma once
#include <cstdint>

#include "toolkit/layers/layer.h"

class Font;

// One pixel of a compass ring, in the compass's own coordinates, linked both ways round.
struct CirclePoint {
  PT pt = 0;
  CirclePoint* cw = nullptr;
  CirclePoint* ccw = nullptr;
};

class CircleLayer : public Layer {
  TS_OBJECT(CircleLayer)
 public:
  CircleLayer() = default;
  explicit CircleLayer(rt::ArchiveInit a) : Layer(a) {}
  static CircleLayer* create(const rt::Class* cls);
  PT cPoint() const { return cPoint_; }
  CircleLayer* cPoint(PT p);
  int16_t xcenter() const { return pt_x(cPoint_); }
  int16_t ycenter() const { return pt_y(cPoint_); }
  CircleLayer* xcenter(int16_t x);
  CircleLayer* ycenter(int16_t y);
  int16_t radius() const { return radius_; }
  CircleLayer* radius(int16_t r);
  // The ring of circle pixels markers snap to (a compass keeps one); none for a plain circle.
  virtual CirclePoint* circleListPts() const { return nullptr; }
  virtual uint32_t numberOfPoints() const { return 0; }

 protected:
  PT cPoint_ = 0;
  int16_t radius_ = 0;
};

class CircleMarker : public CircleLayer {
  TS_OBJECT(CircleMarker)
 public:
  CircleMarker() = default;
  explicit CircleMarker(rt::ArchiveInit a) : CircleLayer(a) {}
  CircleMarker* initialize() override;
  rt::Object* client() const { return client_; }
  CircleMarker* client(rt::Object* c);
  int32_t edgeColor() const { return edgeColor_; }
  CircleMarker* edgeColor(int32_t rgb);
  int32_t fillColor() const { return fillColor_; }
  CircleMarker* fillColor(int32_t rgb);
  double theta() const { return theta_; }
  CircleMarker* theta(double degrees);
  CircleMarker* compassOrigin(PT p);
  CirclePoint* ringCursor() const { return ringCursor_; }
  CircleMarker* clientMetricInfo();
  PT calcMarkerLocation(float angle);
  CircleMarker* moveMarkerTo(float angle);
  CircleMarker* findMarkerAngleOnCompass(PT p);
  int dragFromUser() override;
  int isDropSource() override { return 1; }
  int containsPt(PT p) override;
  Layer* displayLayer() override;

 protected:
  // The compass centre in display coordinates, and the origin of a 20 x 20 marker centred on it.
  PT compassCentreOnDisplay() const;
  void setHomeOrigin();
  // The marker origin that centres it on a ring point.
  PT originOn(const CirclePoint* p) const;
  void placeOn(CirclePoint* p);

  rt::Object* client_ = nullptr;
  int32_t edgeColor_ = 0x070707;
  int32_t fillColor_ = 0xFFFFFF;
  double theta_ = 0;
  CirclePoint* ringCursor_ = nullptr;
  PT compassOrigin_ = 0;
  PT homeOrigin_ = 0;
  PT compassCentre_ = 0;
  uint16_t compassRadius_ = 0;
  uint32_t compassPoints_ = 0;
};

class CircleStrLayer : public CircleMarker {
  TS_OBJECT(CircleStrLayer)
 public:
  CircleStrLayer() = default;
  explicit CircleStrLayer(rt::ArchiveInit a) : CircleMarker(a) {}
  CircleStrLayer* initialize() override;
  CircleStrLayer* numStrLength(const char* s, int32_t count);
  const char* numStr() const { return numStr_; }
  PT strLocPt() const { return strLocPt_; }
  CircleStrLayer* strLocPt(PT p);
  Font* strFont() const { return strFont_; }
  CircleStrLayer* strFont(Font* f);
  int32_t strColor() const { return strColor_; }
  CircleStrLayer* strColor(int32_t index);
  int32_t strBgColor() const { return strBgColor_; }
  CircleStrLayer* strBgColor(int32_t index);
  Layer* displayLayer() override;
  void terminate() override;

 private:
  char numStr_[32] = {};
  PT strLocPt_ = 0;
  Font* strFont_ = nullptr;
  int32_t strColor_ = 0;
  int32_t strBgColor_ = -1;
};

class CircButton : public CircleStrLayer {
  TS_OBJECT(CircButton)
 public:
  CircButton() = default;
  explicit CircButton(rt::ArchiveInit a) : CircleStrLayer(a) {}
  static CircButton* create(const rt::Class* cls);
  CircButton* initialize() override;
  CircButton* leftButtonAction(rt::Sel s);
  CircButton* middleButtonAction(rt::Sel s);
  CircButton* rightButtonAction(rt::Sel s);
  CircButton* action(rt::Sel s);
  rt::Sel action() const;
  int32_t waitWhileMouseButtonDown() const { return waitWhileMouseButtonDown_; }
  CircButton* waitWhileMouseButtonDown(int32_t flag);
  int32_t mouseButtonPushed() const { return mouseButtonPushed_; }
  int32_t activated() const { return activated_; }
  CircButton* activate();
  CircButton* deactivate();
  CircButton* mouseButtonDown();
  int leftButtonDown() override;
  int middleButtonDown() override;
  int rightButtonDown() override;
  CircButton* userPushed(CircButton*) { return this; }
  CircButton* ignore() { return this; }

 private:
  rt::Sel leftAction_;
  rt::Sel middleAction_;
  rt::Sel rightAction_;
  int32_t waitWhileMouseButtonDown_ = 1;
  int32_t mouseButtonPushed_ = 0;
  int32_t activated_ = 1;
};
