// A box on the screen while something takes its time; none without a screen (background mode).
// What is drawn behind it meanwhile (a loaded map) shows when it goes: the layers behind repaint
// the place.
#pragma once
#include <chrono>
#include <string>

class MsgBox;

// A warning box instead with `warning`.
MsgBox* show_busy_box(const std::string& text, bool warning = false);
// The same in the error window's colours and title.
MsgBox* show_error_box(const std::string& text);
// Removes the box, if any, and nulls the pointer.
void remove_busy_box(MsgBox*& box);

// An information box kept on view at least a given time after it appeared, so that it can be
// read; none when `show` is false or there is no screen.
class ReadableBox {
 public:
  explicit ReadableBox(const std::string& text, bool show = true);
  ~ReadableBox() { remove_busy_box(box_); }
  ReadableBox(const ReadableBox&) = delete;
  ReadableBox& operator=(const ReadableBox&) = delete;
  // Waits (abortably) until `seconds` have passed since the box appeared.
  void keepFor(double seconds);

 private:
  MsgBox* box_;
  std::chrono::steady_clock::time_point shown_;
};

// The application host's busy cursor for the life of the object.
struct AppBusy {
  AppBusy();
  ~AppBusy();
  AppBusy(const AppBusy&) = delete;
  AppBusy& operator=(const AppBusy&) = delete;
};

// The busy box for the life of the object.
class StatusBox {
 public:
  explicit StatusBox(const char* text);
  ~StatusBox();
  StatusBox(const StatusBox&) = delete;
  StatusBox& operator=(const StatusBox&) = delete;

 private:
  MsgBox* box_ = nullptr;
};
