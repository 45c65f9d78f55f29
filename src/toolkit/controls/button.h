// The push button: a text layer with a raised border that follows a mouse press and then tells
// its client that it was pushed (userPushed:). What a push means is the client's affair: it reads
// the action of the mouse button used and whether the button latches, toggles or is a radio
// button, and asks the button for the state change it needs (push in and pop out with an optional
// minimum press time, latch, toggle, highlight, activate). DialogButton is the fixed-size button
// of dialogs and panels.
#pragma once
#include <cstdint>

#include "toolkit/controls/string_layer.h"

class Timer;

class Button : public StringLayer {
  TS_OBJECT(Button)
 public:
  static constexpr float kDefaultPressDelay = 0.15f;

  Button() = default;
  explicit Button(rt::ArchiveInit a) : StringLayer(a) {}

  static Button* create(const rt::Class* cls);
  static Button* str(const rt::Class* cls, const char* text);
  using StringLayer::str;

  Button* initialize() override;
  // Both state texts and the shown text.
  StringLayer* initialText(const char* text) override { return strs(text); }
  rt::Object* client() const { return client_; }
  Button* client(rt::Object* c);
  rt::Sel action() const;
  rt::Sel leftButtonAction() const { return leftAction_; }
  Button* action(rt::Sel op);
  Button* leftButtonAction(rt::Sel op);
  Button* middleButtonAction(rt::Sel op);
  Button* rightButtonAction(rt::Sel op);
  rt::Sel controlAction() const { return controlAction_; }
  Button* controlAction(rt::Sel op);
  int32_t group() const { return group_; }
  Button* group(int32_t g);
  int32_t latchButton() const { return latchButton_; }
  Button* latchButton(int32_t flag);
  int32_t toggleButton() const { return toggleButton_; }
  Button* toggleButton(int32_t flag);
  int32_t radioButton() const { return radioButton_; }
  Button* radioButton(int32_t flag);
  int32_t latched() const { return latched_; }
  int32_t toggled() const { return toggled_; }
  int32_t waitWhileMouseButtonDown() const { return waitWhileMouseButtonDown_; }
  Button* waitWhileMouseButtonDown(int32_t flag);
  int32_t mouseButtonPushed() const { return mouseButtonPushed_; }
  int32_t activated() const { return activated_; }
  Button* activate();
  Button* deactivate();
  Button* str1(const char* text);
  Button* str2(const char* text);
  Button* word1(rt::CharString* s);
  Button* word2(rt::CharString* s);
  Button* strs(const char* text);
  Button* words(rt::CharString* s);
  StringLayer* color(SolidColor* c) override;
  using StringLayer::color;
  Button* highlightColor(SolidColor* c);
  Button* highlight() override;
  Button* unhighlight();
  int32_t highlighted() const { return isHighlighted(); }
  int32_t pushedIn() const;
  int32_t poppedOut() const;
  Button* pushIn();
  Button* popOut();
  Button* latch();
  Button* unlatch();
  Button* switchLatchState();
  Button* toggle();
  Button* useDelay(int32_t flag);
  Button* delay(float seconds);
  float pressDelay() const { return pressDelay_; }
  Button* ignore() { return this; }
  Button* userPushed(Button*) { return this; }
  // Follows the press of the current event's mouse button: the button when the client is to be
  // told, else nil.
  Button* mouseButtonDown();
  // Follows the press of the current event until its mouse button is released, drawn sunken
  // while the pointer is on a button that was raised at the start; each event is judged at its
  // own position and read with the given reader (a modal window passes its own, so the work
  // between events and scripted input go on). Answers the button when released on it, else nil.
  // The action is not consulted: the caller decides what the release means.
  Button* followPress(uint32_t (*read)());
  int leftButtonDown() override;
  int middleButtonDown() override;
  int rightButtonDown() override;
  PT defaultExtent() const override;
  void terminate() override;

 private:
  int pressed();
  // The raised or sunken look, and redrawing only the border.
  void look(int near);
  int near() const;
  void redrawBorder();
  void showText(rt::CharString* s);
  void setKind(int32_t latch, int32_t toggle, int32_t radio);

  rt::Object* client_ = nullptr;
  rt::Sel leftAction_;
  rt::Sel middleAction_;
  rt::Sel rightAction_;
  rt::Sel controlAction_;
  int32_t group_ = 0;
  int32_t latchButton_ = 0;
  int32_t toggleButton_ = 0;
  int32_t radioButton_ = 0;
  int32_t latched_ = 0;
  int32_t toggled_ = 0;
  int32_t waitWhileMouseButtonDown_ = 1;
  rt::CharString* str1_ = nullptr;
  rt::CharString* str2_ = nullptr;
  int32_t mouseButtonPushed_ = 0;
  int32_t activated_ = 1;
  int32_t usesDelay_ = 0;
  float pressDelay_ = 0;
  Timer* pressTimer_ = nullptr;
  SolidColor* activeColor_ = nullptr;
  SolidColor* normalInsideColor_ = nullptr;
  SolidColor* highlightColor_ = nullptr;
};

class DialogButton : public Button {
  TS_OBJECT(DialogButton)
 public:
  DialogButton() = default;
  explicit DialogButton(rt::ArchiveInit a) : Button(a) {}
  PT defaultExtent() const override;
};
