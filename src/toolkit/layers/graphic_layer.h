// A bordered layer whose contents the graphics kernel draws. It owns three kernel devices: one
// on the main window, a memory device the client normally draws into, and a second memory device
// used instead while an image capture (printing, saving) is active. Every attribute the client
// sets is applied to all three and remembered, so the devices can be closed (sleep) and opened
// again (awake) without losing the drawing state. Exposed, the layer copies the memory image to
// the screen; when the image is out of date it asks the client to redraw into the memory device.
#pragma once
#include <cstdint>

#include "toolkit/layers/border_layer.h"
#include "toolkit/layers/graphic_kernel.h"

class Cursor;

class GraphicLayer : public BorderLayer {
  TS_OBJECT(GraphicLayer)
 public:
  GraphicLayer() = default;
  explicit GraphicLayer(rt::ArchiveInit a) : BorderLayer(a) {}

  // "xform:pixeldepth:": a layer with its devices open and a dependent of the desktop layer;
  // nil when a device cannot be opened.
  static GraphicLayer* xformPixeldepth(const rt::Class* cls, int32_t mode, int32_t depth);
  static GraphicLayer* newFromXformPixeldepth(const rt::Class* cls, rt::Object* client, int32_t mode, int32_t depth);
  // The report of a view that got no layer: "Cannot allocate graphic layer." through the view's
  // error report (logged, and shown in an error box on a screen); the view goes on without a
  // picture. Without a screen (background mode, no main window, no graphics kernel) no view
  // can draw, so there it says nothing.
  static void reportNoLayer(rt::Object* view);

  int openDevs();
  GraphicLayer* awake() override;
  GraphicLayer* sleep();
  int32_t isAwake() const { return awake_; }
  int32_t screen();
  int32_t memory();
  int32_t currentDev() { return memory(); }
  GraphicBuffer* imagePtr();
  int32_t screenDevice() const { return screenDevice_; }
  int32_t memoryDevice() const { return memoryDevice_; }
  int32_t printDevice() const { return printDevice_; }
  int32_t dirty() const { return dirty_; }

  GraphicLayer* updateGraphic();
  GraphicLayer* updateGraphic(int32_t device);
  GraphicLayer* memoryToScreen();
  GraphicLayer* screenToMemory();
  GraphicLayer* clear();
  GraphicLayer* setBounds();
  GraphicLayer* resetEnv();
  int clipped();
  int32_t setredraw(int32_t flag);
  // Subclasses that are their own client draw here.
  virtual GraphicLayer* redraw(int32_t device);

  rt::Object* client() const { return client_; }
  GraphicLayer* client(rt::Object* c);
  GraphicLayer* controlSelector(rt::Sel s);
  GraphicLayer* controlSelector2(rt::Sel s);
  GraphicLayer* redrawSelector(rt::Sel s);
  GraphicLayer* cursor(Cursor* c);
  Cursor* cursor() const { return cursor_; }
  GraphicLayer* setLock(int32_t flag);

  // ---- kernel attributes, applied to the three devices and remembered
  GraphicLayer* fillColorIndex(int32_t index);
  GraphicLayer* lineColorIndex(int32_t index);
  GraphicLayer* textColorIndex(int32_t index);
  GraphicLayer* perimeterColorIndex(int32_t index);
  GraphicLayer* edgeColorIndex(int32_t index);
  GraphicLayer* solidColorIndex(int32_t index);
  GraphicLayer* backgroundColorIndex(int32_t index);
  GraphicLayer* interiorStyle(int32_t filled, int32_t edged);
  GraphicLayer* drawingMode(int32_t mode);
  GraphicLayer* mappingMode(int32_t mode);
  GraphicLayer* clipIndicator(int32_t level);
  GraphicLayer* writeEnable(int32_t mask);
  GraphicLayer* intvdcExtent(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  GraphicLayer* vdcExtent(float x1, float y1, float z1, float x2, float y2, float z2);

  Quad* origin(PT p) override;
  Quad* extent(PT e) override;
  using BorderLayer::extent;
  using BorderLayer::origin;
  Layer* displayLayer() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  int leftButtonDown() override;
  int middleButtonDown() override;
  int cursorMove() override;
  void terminate() override;

 protected:
  // Reports "layer is not awake" and answers 0 when asleep.
  bool needAwake();
  // The three open devices in order: window, memory, print.
  template <class F>
  void eachDevice(F f) {
    for (int32_t d : {screenDevice_, memoryDevice_, printDevice_}) f(d);
  }
  void closeDevs();

  rt::Object* client_ = nullptr;
  rt::Sel controlSelector_{};
  rt::Sel controlSelector2_{};
  rt::Sel redrawSelector_{};
  int32_t screenDevice_ = -1;
  int32_t memoryDevice_ = -1;
  int32_t printDevice_ = -1;
  GraphicBuffer memoryBuffer_{};
  GraphicBuffer printBuffer_{};
  int32_t pixelDepth_ = 0;
  int32_t dirty_ = 1;
  int32_t awake_ = 0;
  Cursor* cursor_ = nullptr;
  int32_t xform_ = 0;
  int32_t perimeterColor_ = -1;
  int32_t lineColor_ = -1;
  int32_t fillColor_ = -1;
  int32_t textColor_ = -1;
  int32_t backgroundColor_ = -1;
  int32_t drawingMode_ = -1;
  int32_t mappingMode_ = -1;
  int32_t clipIndicator_ = -1;
  int32_t writeEnable_ = -1;
  int32_t interiorStyle_[2] = {-1, 0};
  int32_t vdcSet_ = 0;
  float vdcExtent_[6] = {};
  int32_t intVdcSet_ = 0;
  int32_t intVdcExtent_[4] = {};
  int32_t lockBits_ = 0;
};
