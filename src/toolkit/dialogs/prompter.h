// A framed text that stays on the screen until the user presses a key or a mouse button, or for a
// fixed time: instructions such as " Press a key or mouse button. ". It opens over a saved copy of
// the screen and puts it back when it closes. In background mode it logs its text and does not
// wait.
#pragma once
#include <cstdint>

#include "toolkit/controls/string_layer.h"

class Prompter : public StringLayer {
  TS_OBJECT(Prompter)
 public:
  Prompter() = default;
  explicit Prompter(rt::ArchiveInit a) : StringLayer(a) {}

  // The styled prompter (black on yellow, border 4), not shown; the caller places, shows and frees it.
  static Prompter* showStr(const char* text);
  // A plain prompter with the text, prompted at the pointer and freed.
  static const rt::Class* promptSTR(const char* text);
  static const rt::Class* promptFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // Shown at the pointer for that many milliseconds (0..32767), then freed.
  static const rt::Class* waitForPromptSTR(int32_t milliseconds, const char* text);
  static const rt::Class* waitForPromptFormat(int32_t milliseconds, const char* format, ...)
      __attribute__((format(printf, 2, 3)));

  PT defaultExtent() const override;
  Layer* displayLayer() override;
  // Centres the prompter on the pointer and waits for the user.
  Prompter* prompt();
  Prompter* waitForUser();
  Prompter* waitFor(int32_t milliseconds);

 private:
  static Prompter* plain(const char* text);
  Prompter* open();
  Prompter* close();
};
