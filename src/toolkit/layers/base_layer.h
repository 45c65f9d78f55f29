// The root layer of the toolkit: it covers the whole main window, lies behind every other layer,
// owns the system menu (opened by a right click no other layer takes) and runs the main event
// loop, which ends only when the user confirms the quit question. The desktop derives from it
// and adds its own work between events.
#pragma once
#include <cstdint>
#include <functional>

#include "toolkit/layers/border_layer.h"

class Cursor;
class Display;
class Menu1;
class PopUpMenu;

class BaseLayer : public BorderLayer {
  TS_OBJECT(BaseLayer)
 public:
  BaseLayer() = default;
  explicit BaseLayer(rt::ArchiveInit a) : BorderLayer(a) {}

  // The one base layer (nil when none exists).
  static BaseLayer* current();
  // "new": the display at the default place and size, then as originExtent.
  static BaseLayer* create(const rt::Class* cls);
  // Creates the display (the main window) and a base layer of the class over it; a second display
  // is refused with "Only one window available at a time" (answers nil).
  static BaseLayer* originExtent(const rt::Class* cls, PT origin, PT extent);
  // A base layer of the class over a display made elsewhere (the program's main window); the
  // layer frees the display when it ends.
  static BaseLayer* onDisplay(const rt::Class* cls, Display* display);
  static PT defaultWindowOrigin();
  static PT defaultWindowExtent();
  // The root covers the whole main window: there is no rectangle for the user to draw, so the
  // class's "fromUser" is refused as not implemented (nil) instead of running a layer's rubber band.
  static BaseLayer* fromUser(const rt::Class* cls);
  // The system menu's labels, operations and whether each can be chosen, in menu order.
  struct MenuItem {
    const char* label;
    const char* operation;
    bool selectable;
  };
  static const MenuItem* systemMenuItems(int* count);
  // Makes the loop's waiting event read return (any thread), so that it looks at what was asked
  // meanwhile.
  static void wakeEventRead();
  // The maker of the root's window icon: the icon class lives with the desktop, above the
  // toolkit, and hands its maker in before the root is made. Without one the root has no icon.
  using WindowIconMaker = rt::Object* (*)(BaseLayer* root);
  static void windowIconMaker(WindowIconMaker maker);
  rt::Object* windowIcon() const { return windowIcon_; }

  BaseLayer* initialize() override;
  void terminate() override;
  Display* displayMedium() const { return display_; }

  // ---- the main loop
  Layer* controlStart() override;
  Layer* controlTerminate() override;
  int keepControl() const { return keepControl_; }
  // An event handed over by the window procedure (paint, size): routed as the loop routes it.
  BaseLayer* dispatchEvent();
  // Asks whether to leave the loop: 1 leaves. The base asks "Do you really want to quit?".
  virtual int confirmQuit();
  // Work done after each event the loop (or a modal wait) reads; nothing here.
  virtual void betweenEvents() {}
  // The desktop's own handling of events, every window answering as in the main loop, until
  // done answers true; false when nobody can answer any more (no display, no scripted input). A
  // script or remote request that needs what a non-modal window finishes waits through this.
  static bool serveUntil(const std::function<bool()>& done);
  // A layer closed during one of its own events is hidden at once and deleted once the event that
  // closed it is over; deleteIfWaiting deletes it at once when its owner goes away first.
  static void deleteAfterEvent(Layer* l);
  static void deleteIfWaiting(Layer* l);
  static bool waitsForDeletion(const Layer* l);
  // The question of the quit confirmation.
  virtual const char* quitQuestion() const { return "Do you really want to quit?"; }

  // ---- events
  int keyboardEvent() override;
  int leftButtonDown() override { return 0; }
  int rightButtonDown() override;
  int cursorMove() override;

  // ---- menu, cursor, title
  Menu1* baseLayerMenu();
  Menu1* defaultMenu();
  // The pop-up that shows the system menu (made at the first use, kept for the base layer's life).
  PopUpMenu* systemMenu();
  Cursor* defaultCursor();
  Cursor* cursor() const { return cursor_; }
  BaseLayer* cursor(Cursor* c);
  BaseLayer* titleSTR(const char* text);
  BaseLayer* menuTitleSTR(const char* text);
  PT displayCenter();

  // ---- geometry: the layer follows the display
  BaseLayer* borderWidth(int16_t b) override;
  using BorderLayer::borderWidth;
  Quad* origin(PT p) override;
  Quad* extent(PT e) override;
  using BorderLayer::extent;
  using BorderLayer::origin;
  Layer* moveFromUser() override;
  Layer* sizeFromUser() override;
  int windowChanged();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;

  // ---- what the root cannot do
  BaseLayer* open();
  BaseLayer* close();
  BaseLayer* toFront();
  BaseLayer* toBack();
  BaseLayer* moveToFront() override;
  BaseLayer* moveToBack() override;

 private:
  // The system menu made once, and let go with the base layer (dialogs/base_layer_menu.cpp).
  void makeSystemMenu();
  static void freeSystemMenu();
  // baseLayerMenu and defaultMenu for the by-name calls, where the menu's class is not known.
  rt::Object* baseLayerMenuObject();
  rt::Object* defaultMenuObject();
  BaseLayer* cannot(const char* operation);
  // Routes the current event through the tree, then to the root itself.
  void route();

  int32_t keepControl_ = 0;
  bool quitAsked_ = false;  // controlTerminate since the loop last looked
  rt::Object* windowIcon_ = nullptr;
  Cursor* cursor_ = nullptr;
  Display* display_ = nullptr;
};

// The toolkit's start-up, once, before the first window is made: the class set-up of dependents
// and shares, the display (the platform layer), the fonts and the object archive.
void Init201();

// The desktop's centre: the desktop's, the root's or the display's, whichever exists first.
PT desktopCenter();
