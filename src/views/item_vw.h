// The view of an item: built from its configuration when its window opens, freed when it closes.
// It moves with the middle button (snapping to its window's grid), gives its menu on the right
// button unless locked, and keeps its place in the configuration.
#pragma once
#include <cstdint>

#include "toolkit/layers/border_layer.h"

class ItemVwCfg;

class ItemVw : public BorderLayer {
  TS_OBJECT(ItemVw)
 public:
  static constexpr int32_t kLockMove = 1, kLockMenu = 2;
  ItemVw() = default;
  explicit ItemVw(rt::ArchiveInit a) : BorderLayer(a) {}

  // Class "createViewOf:masterView:": the base part every kind runs first.
  static ItemVw* createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView);
  ItemVwCfg* config() const { return config_; }
  rt::Object* client() const { return client_; }
  Layer* masterView() const { return masterView_; }
  int32_t charGridMode() const { return charGridMode_; }
  int32_t lockFlags() const { return lockFlags_; }
  ItemVw* setLock(int32_t flag);
  // 0 control, 1 attribute, 2 result, 3 other (by the first letter of the client's ident).
  int32_t defaultItemTypeCode();
  virtual const char* defaultItemTypeSTR();
  int32_t canResize() { return 0; }

  using BorderLayer::origin;
  Quad* origin(PT p) override;
  Layer* moveFromUser() override;
  // To the nearest grid point of the window (half a spacing rounds away from zero), never left
  // of or above the margin; margin and spacing are packed points.
  ItemVw* snapToGrid(uint32_t margin, uint32_t spacing);
  ItemVw* snapToGrid();

  int leftButtonDown() override { return 1; }
  int middleButtonDown() override;
  int leftButtonUp() override { return 1; }
  int middleButtonUp() override { return 1; }
  int rightButtonUp() override { return 1; }
  int cursorMove() override { return 1; }
  int enterWindowEvent() override { return 1; }
  int leaveWindowEvent() override { return 1; }
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 protected:
  ItemVwCfg* config_ = nullptr;
  rt::Object* client_ = nullptr;
  Layer* masterView_ = nullptr;
  int32_t charGridMode_ = 0;
  int32_t lockFlags_ = 0;
};
