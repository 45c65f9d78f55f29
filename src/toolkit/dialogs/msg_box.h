// A small framed window-in-the-window that tells the user something: a title strip on top and a
// body below that holds the message text (or layers a caller adds). Four kinds serve the whole
// program: message, warning, error and help text, each with its own title and title colours; the
// message text itself is always white on black. A box reads no events of its own: it is a front
// layer of the root, and while shown it consumes every event that reaches it (a press on the title
// strip, or a middle press anywhere, drags it).
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/layers/border_layer.h"

class Font;
class SolidColor;
class StringLayer;
class TextLayer;

class MsgBox : public BorderLayer {
  TS_OBJECT(MsgBox)
 public:
  MsgBox() = default;
  explicit MsgBox(rt::ArchiveInit a) : BorderLayer(a) {}

  // ---- factories; none shows the box. "new", "title:", "messageSTR:" and the other kinds.
  static MsgBox* create(const rt::Class* cls);
  static MsgBox* newTitleSTR(const rt::Class* cls, const char* title);
  static MsgBox* newMessageSTR(const rt::Class* cls, const char* text);
  static MsgBox* newWarningMessageSTR(const rt::Class* cls, const char* text);
  static MsgBox* newErrorMessageSTR(const rt::Class* cls, const char* text);
  static MsgBox* newHelpMessageSTR(const rt::Class* cls, const char* text);
  // The Sprintf forms: the text formatted into at most 4,095 bytes (the result is then shown as
  // it is, never formatted again).
  static MsgBox* newMessageSprintf(const rt::Class* cls, const char* format, ...) __attribute__((format(printf, 2, 3)));
  static MsgBox* newWarningMessageSprintf(const rt::Class* cls, const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  static MsgBox* newErrorMessageSprintf(const rt::Class* cls, const char* format, ...)
      __attribute__((format(printf, 2, 3)));

  // ---- the parts
  StringLayer* titleLayer() const { return titleLayer_; }
  Layer* applicationLayer() const { return applicationLayer_; }
  TextLayer* textLayer() const { return textLayer_; }
  // The message as shown (a wide text through the code page), also while no text layer exists.
  const char* messageText() const { return messageText_.c_str(); }
  int16_t partBorderWidth() const { return partBorderWidth_; }
  MsgBox* partBorderWidth(int16_t w);
  MsgBox* titleLayer(StringLayer* l);
  MsgBox* applicationLayer(Layer* l);
  MsgBox* add(Layer* l, PT at);
  const char* title() const;
  MsgBox* titleSTR(const char* text);
  // Replaces the body's contents by a new text layer with the text (shown as it is).
  MsgBox* messageSTR(const char* text);
  MsgBox* messageSprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The box and its body take the colour together.
  MsgBox* insideColor(DispObject* c);
  using BorderLayer::insideColor;
  MsgBox* insideColorIndex(int32_t index);
  using BorderLayer::insideColorIndex;

  // Shows the box for that many seconds, then hides it and puts the screen back (the caller
  // deletes it).
  MsgBox* showFor(float seconds);

  // ---- layout
  virtual MsgBox* format();
  MsgBox* setApplicationLayer();
  virtual MsgBox* setSelf();
  MsgBox* resetTitleLayer();
  virtual MsgBox* resetApplicationLayer();
  PT defaultExtent() const override { return pt_make(80, 50); }
  Quad* extent(PT e) override;
  using BorderLayer::extent;
  virtual const char* defaultTitleSTR() const { return "Message"; }
  StringLayer* defaultTitleLayer();
  Layer* defaultApplicationLayer();

  // ---- events: all consumed
  int leftButtonDown() override;
  int middleButtonDown() override;
  int rightButtonDown() override { return 1; }
  int leftButtonUp() override { return 1; }
  int middleButtonUp() override { return 1; }
  int rightButtonUp() override { return 1; }
  int keyboardEvent() override { return 1; }
  int keyboardUp() override { return 1; }
  int unknownEvent() override { return 1; }
  int enterWindowEvent() override { return 1; }
  int leaveWindowEvent() override { return 1; }
  int mouseWheelEvent() override { return 1; }
  int cursorMove() override;

  Layer* paintBackground() override;
  void terminate() override;

  // The text a box of the kind shows in the log when nobody is there to read it.
  static void logText(const char* title, const char* text);

 protected:
  // A text layer for the message: font slot 0, white on black, border partBorderWidth, flat.
  TextLayer* messageTextLayer(const char* text);
  // Title strip colours and text layer of one kind, laid out and centred on the desktop.
  static MsgBox* ofKind(const rt::Class* cls, const char* title, SolidColor* titleInside, SolidColor* titleText,
                        TextLayer* text, const char* shown);
  MsgBox* centreOnDesktop();
  // What a subclass adds to a box made by create, after it is laid out and centred.
  virtual void madeNew() {}

  StringLayer* titleLayer_ = nullptr;
  Layer* applicationLayer_ = nullptr;
  TextLayer* textLayer_ = nullptr;
  int16_t partBorderWidth_ = 2;
  std::string messageText_;
};

// A text layer's text and inside colours, each left as it is while its shared colour is missing.
void setTextColors(StringLayer* l, SolidColor* text, SolidColor* inside);
// Formats into out (size bytes, cut and terminated); no format gives an empty text.
void vformatText(char* out, size_t size, const char* format, va_list ap) __attribute__((format(printf, 3, 0)));
