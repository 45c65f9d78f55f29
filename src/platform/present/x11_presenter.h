// The back end for an X display (Xlib, with MIT-SHM when the server offers it): each top-level
// window of the window layer is a real X window showing a copy of its buffer. Presented areas
// are kept as damage and pushed to the server before a thread blocks and, by the presenter's own
// event thread, at most every 16 ms otherwise. That thread also turns X input into input events.
#pragma once
#include <memory>
#include <string>

#include "platform/present/presenter.h"

namespace present {

class X11Presenter final : public Presenter {
 public:
  // Opens the display (null or empty: $DISPLAY). Null, with the reason printed, when the display
  // cannot be opened or offers no 24-bit true-colour visual.
  static X11Presenter* open(const char* display_name);
  ~X11Presenter() override;
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  int32_t screenWidth() override;
  int32_t screenHeight() override;
  uint32_t tickCount() override;
  double calendarSeconds() override;
  void present(const gdi::Surface& buffer, int32_t x, int32_t y, const gdi::RECT& dirty) override;
  int messageBox(const char* text, const char* title, unsigned flags) override;
  void setInputSink(InputSink* sink) override;

  void topLevelCreate(TopLevel w, const gdi::RECT& r, const char* title) override;
  void topLevelShow(TopLevel w, bool shown) override;
  void topLevelPlace(TopLevel w, const gdi::RECT& r) override;
  void topLevelTitle(TopLevel w, const char* title) override;
  void topLevelIcon(TopLevel w, const char* name, int32_t width, int32_t height, const uint32_t* argb) override;
  void topLevelDestroy(TopLevel w) override;
  void presentTopLevel(TopLevel w, const gdi::Surface& buffer, int32_t x, int32_t y, const gdi::RECT& dirty) override;
  void flush() override;
  void wake() override;

  void setCursorShape(const CursorShape* shape) override;
  void capturePointer(TopLevel w) override;
  void confinePointer(const gdi::RECT* r) override;
  void warpPointer(int32_t x, int32_t y) override;
  void setClipboardBitmap(const gdi::Surface& bitmap) override;

  // The X window id of a top-level window (0 when unknown), and whether shared memory is used.
  unsigned long nativeWindow(TopLevel w);
  bool usesSharedMemory();
  // The clipboard's contents as a BMP file (empty when it holds nothing of ours).
  std::string clipboardBmp();

  struct Impl;

 private:
  explicit X11Presenter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> d_;
};

// At start-up: installs an X11 presenter for $DISPLAY unless background is set or no display is
// named; keeps the headless one (with a line saying why) when the display cannot be opened.
// Answers whether the X11 presenter is in use.
bool install_display_presenter(bool background);

}  // namespace present
