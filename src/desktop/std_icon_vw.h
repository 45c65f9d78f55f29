// The icon of a minimised window: a small labelled layer on the desktop that stands for its window.
// Pressed and released in place it opens the window again (after the event, so the icon never
// leaves the desktop inside its own event); dragged it moves, within its back layer. Where the
// icon has a configuration, the place is kept in it ("closePosition:"). A locked icon shows its
// label in red, and a window kept while the icon shows is locked with it.
// WindowIcon is the icon that a plain standard window makes for itself when it is minimised;
// PlotIconVw the icon class of plot windows.
#pragma once
#include <cstdint>
#include <vector>

#include "toolkit/controls/string_layer.h"

class BaseLayer;
class StdLayer2;

class StdIconVw : public StringLayer {
  TS_OBJECT(StdIconVw)
 public:
  static constexpr int16_t kWidth = 96, kHeight = 40;
  StdIconVw() = default;
  explicit StdIconVw(rt::ArchiveInit a) : StringLayer(a) {}
  // An icon of the class for an existing window, titled as the window; the configuration (or
  // nil) keeps its place and hears of the opening.
  static StdIconVw* forWindow(const rt::Class* cls, Layer* window, rt::Object* config);
  // Class "createViewOf:masterView:normalView:": the icon of a standard window's configuration,
  // labelled with its icon label, at its close position when it has one, locked when the master
  // view is.
  static StdIconVw* createViewOf(const rt::Class* cls, rt::Object* config, rt::Object* masterView, Layer* window);
  // Class "createViewOf:masterView:": the icon of a window that is not made yet (an application's
  // window saved as an icon): as above, a dependent of the configuration, with the window made at
  // once where the configuration requires it and otherwise when the icon is opened.
  static StdIconVw* createViewOfMaster(const rt::Class* cls, rt::Object* config, rt::Object* masterView);
  // An icon titled with the text (the window comes later).
  static StdIconVw* titled(const rt::Class* cls, const char* title, rt::Object* config);

  Layer* normalView() const { return window_; }
  StdIconVw* normalView(Layer* window);
  rt::Object* iconConfig() const { return config_; }
  using StringLayer::origin;
  Quad* origin(PT p) override;
  // Puts the window where the icon is (the window on the icon's back layer, shown when the icon
  // was, at its own place or centred), takes the icon away and answers the window.
  virtual Layer* open();
  // What a press and release in place asks for.
  virtual void openAfterEvent();
  int leftButtonDown() override;
  PT defaultExtent() const override { return pt_make(kWidth, kHeight); }
  StdIconVw* setLock(int32_t flag);
  int32_t locked() const { return locked_; }
  // The icon's rectangle glides as a rubber-band box to the window's (when the icon shows and
  // the desktop's icon animation is on).
  StdIconVw* glideTo(PT origin, PT extent);
  void terminate() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

 protected:
  // Sizes the icon to its label, at least kWidth wide.
  void fitLabel();

 private:
  Layer* buildWindow();
  Layer* window_ = nullptr;
  rt::Object* masterView_ = nullptr;
  bool hearsConfig_ = false;  // a dependent of the configuration (made by "createViewOf:masterView:")
  rt::Object* config_ = nullptr;
  int32_t locked_ = 0;
};

class WindowIcon : public StdIconVw {
  TS_OBJECT(WindowIcon)
 public:
  WindowIcon() = default;
  explicit WindowIcon(rt::ArchiveInit a) : StdIconVw(a) {}
  // The icon of the window layer.
  static WindowIcon* createInterfaceFor(StdLayer2* window);
  // The icon of the main window, whose root layer has no frame of its own: labelled with the main
  // window's title and handed, as its face, to the window system, which shows it for the
  // minimised main window.
  static WindowIcon* forRoot(BaseLayer* root);
  // The icon's face as the window system takes it: outside width x height pixels of 0xAARRGGBB,
  // rows from the top (empty when it cannot be drawn).
  std::vector<uint32_t> face(PT* size);
};

class PlotIconVw : public StdIconVw {
  TS_OBJECT(PlotIconVw)
 public:
  PlotIconVw() = default;
  explicit PlotIconVw(rt::ArchiveInit a) : StdIconVw(a) {}
};
