// The mask editor as the map cells use it on a 320 x 240 camera: camera millimetres are pixels
// about the camera's centre, and the default mask is what its figures paint (every pixel without
// figures), or a rectangle or nothing when the test says so. It counts the calls it gets.
#pragma once
#include <utility>
#include <vector>

#include "core/records.h"
#include "masks/mask_raster.h"
#include "runtime/object.h"
#include "runtime/ord_cltn.h"

constexpr int kFakeCamW = 320, kFakeCamH = 240;

class FakeMaskEditor : public rt::Object {
  TS_OBJECT(FakeMaskEditor)
 public:
  FakeMaskEditor();
  ~FakeMaskEditor() override;
  rt::Object* toReal(rt::Object* p);
  double toRealWidth(double w) const { return w; }
  FakeMaskEditor* setDefaultMask(rt::OrdCltn* list);
  FakeMaskEditor* clearDefaultMask();
  FakeMaskEditor* updateView() { return ++views, this; }
  FakeMaskEditor* updateVideoMonitor() { return ++monitors, this; }
  FakeMaskEditor* dfltCursorExclude() { return ++excluded, included = 0, this; }
  FakeMaskEditor* dfltCursorInclude() { return included = 1, this; }
  int32_t dfltCursorIncluded() const { return included; }
  // The default figures as the editor lists them; nil while it has none.
  rt::OrdCltn* drawList() const { return figures; }
  void* defaultMask();
  // The corners of figure i in camera pixels (y up).
  std::vector<std::pair<double, double>> corners(int i) const;
  rt::OrdCltn* figures = nullptr;
  int cleared = 0, views = 0, monitors = 0, excluded = 0;
  int32_t included = 1;
  bool empty = false;
  windowInfo rect{0, 0, 0, 0};

 private:
  void dropFigures();
  mask mask_{};
  MaskRaster raster_;
};
