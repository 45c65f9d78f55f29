// A layer whose inside rectangle is a real child window of the main window, so that outside code
// (a 3-D library) can draw into it with its own drawing context. The system draws the child window
// above everything the toolkit draws, so the layer shapes the window with a region equal to its
// clip list, hides it when it is wholly covered and repairs the toolkit drawing a changed region
// uncovers. It follows the tree through the layer-change notifications: every code sent before a
// change disables its drawing, the matching code after it restores it, and the closing code
// repairs and redisplays once.
#pragma once
#include <cstdint>

#include "platform/win/win_types.h"
#include "toolkit/layers/layer.h"

struct windowId;

// The message record a child window's procedure hands to its client.
struct MsWinMessage {
  win::HWND window;
  uint32_t message;
  uint64_t param1;
  uint64_t param2;
};

// The child window procedure's entry: the window's client answers processWndMsg: with the record;
// -1 when the window has no client (the default procedure then runs).
win::LRESULT mswin_dispatch(const MsWinMessage* m);

class MSWinLayer : public Layer {
  TS_OBJECT(MSWinLayer)
 public:
  MSWinLayer();
  explicit MSWinLayer(rt::ArchiveInit a);

  // A new layer with its child window; the client owns the window's content (may be nil).
  static MSWinLayer* newFrom(const rt::Class* cls, rt::Object* client);
  static const rt::Class* classInitialize();

  // ---- window and drawing context
  win::HWND MsWinHandle() const;
  struct windowId* windowRecord() const override { return window_; }
  rt::Object* client() const { return client_; }
  void* MsWinDC();
  MSWinLayer* MsWinReleaseDC(void* dc);
  int enableMessages(int flag);
  int MsWinMsgEnabled() const { return messagesEnabled_; }
  virtual int isClientMessage() { return 0; }
  virtual int MSWinProcedureMsgParam1Param2(void* window, uint32_t msg, uint64_t p1, uint64_t p2);
  int processWndMsg(void* record);

  // ---- drawing enable and disable
  int drawingEnabled() const { return drawingDisabled_ == 0 ? 1 : 0; }
  MSWinLayer* disableDrawing();
  int restoreDrawing();
  int disableDrawing(int32_t n);
  int enableDrawing();
  int enableBackground(int flag);
  int BackgroundEnabled() const { return backgroundEnabled_; }
  static int32_t drawingDisabledTotal();
  static RectList* damagedArea();

  // ---- geometry, visibility, events
  Quad* origin(PT p) override;
  Quad* extent(PT e) override;
  using Layer::extent;
  using Layer::origin;
  Layer* setVisible(int flag) override;
  MSWinLayer* setMSWinVisible(int flag);
  int UpdateWindowPosition();
  // The visible part of the inside rectangle (x, y, width, height into a GpRect); 1 when nothing
  // of it is visible.
  int getMinBackLayerSize(void* rect);
  RectList* minDisplayBox();
  int processEvent() override;
  void terminate() override;

  // ---- regions, repair and drawing
  Layer* processNotifyHas(Layer* l, int32_t code) override;
  int UpdateClipRegion();
  void* BuildClipRegion(RectList* list);
  MSWinLayer* repairDamagedRegions();
  MSWinLayer* RepairPrevLocation();
  int isCovered();
  int intersectsLayer(Layer* l);
  int intersectsVisibleArea(Layer* l);
  Layer* displayLayer() override;
  Layer* repaint(RectList* area) override;
  using Layer::repaint;
  virtual int displayMSWindow();
  MSWinLayer* updateDispIfRequired();
  Layer* moveByRedrawing(PT p, int force) override;
  int exposeEvent() override;
  Layer* paintBackground() override;
  MSWinLayer* fillBackground();
  MSWinLayer* printLayer();
  MSWinLayer* copyLayerImage();
  virtual int printMSWindowAtxAty(void*, int32_t, int32_t) { return 0; }

  int needsRepair() const { return needsRepair_; }
  int covered() const { return covered_; }
  int windowShown() const { return windowShown_; }
  int firstClipPending() const { return firstClipPending_; }
  int32_t pendingDisplays() const { return pendingDisplays_; }

 private:
  void updateRegion() { needsRepair_ = UpdateClipRegion(); }
  bool isBack(Layer* l) const { return isBackLayer(l) != 0; }
  void repairWithBase(RectList* area);

  int32_t messagesEnabled_ = 0;
  rt::Object* client_ = nullptr;
  struct windowId* window_ = nullptr;
  PT windowOrigin_ = 0;
  PT windowExtent_ = 0;
  int32_t drawingDisabled_ = 1;
  int32_t backgroundEnabled_ = 1;
  int32_t needsRepair_ = 0;
  int32_t covered_ = 0;
  int32_t windowShown_ = 0;
  int32_t firstClipPending_ = 1;
  int32_t pendingDisplays_ = 0;
  NotifiedLayer notified_{this};
};
