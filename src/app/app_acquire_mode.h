// The application's acquisition mode: the user's last choice of "P_ACQUISITION_MODE" kept by key
// over rebuilds of the choices (0x7FFFFFFF: never saved), and the operations that offer the modes
// an instrument and an application family allow and carry a change to the instrument (the PIFOC
// switch between scan and phase with its preparation) and to every application sharing it. The
// application holds it and keeps the operations' names as its entries.
#pragma once
#include <cstdint>

class App;

struct AppAcquireMode {
  static constexpr int32_t kNeverSaved = 0x7FFFFFFF;
  int32_t saved = kNeverSaved;

  // The yes-or-no question of a PIFOC switch (1 yes); a test puts its own in place. Answers the
  // previous one; null restores the screen's question.
  using AskYesNo = int (*)(const char* question);
  static AskYesNo setQuestion(AskYesNo ask);

  // instrument/app_acquire_mode.cpp, on the application that holds the mode.
  void save(App* app);
  void setSelections(App* app);
  void setPC(App* app);
  void set(App* app);
};
