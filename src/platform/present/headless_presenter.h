// The headless back end: a fixed-size screen held in memory, a clock that moves only when told,
// input injected by the caller and message boxes answered by a policy. Tests read the pixels
// that windows presented straight from its screen.
#pragma once
#include <functional>
#include <mutex>
#include <string>

#include "platform/present/presenter.h"

namespace present {

class HeadlessPresenter final : public Presenter {
 public:
  HeadlessPresenter(int32_t width, int32_t height);
  ~HeadlessPresenter() override;
  HeadlessPresenter(const HeadlessPresenter&) = delete;
  HeadlessPresenter& operator=(const HeadlessPresenter&) = delete;

  int32_t screenWidth() override { return width_; }
  int32_t screenHeight() override { return height_; }
  uint32_t tickCount() override;
  double calendarSeconds() override;
  void present(const gdi::Surface& buffer, int32_t x, int32_t y, const gdi::RECT& dirty) override;
  int messageBox(const char* text, const char* title, unsigned flags) override;
  void setInputSink(InputSink* sink) override;
  bool interactive() const override { return false; }

  // The screen pixel as 0x00RRGGBB (0 outside the screen).
  uint32_t pixel(int32_t x, int32_t y);

  // Time: the tick counter starts at 1000 ms and calendar time at 1e9 s; both advance together.
  void advance(uint32_t milliseconds);

  // Input, in screen coordinates. The pointer position is remembered between calls.
  void mouseMove(int32_t x, int32_t y);
  void button(int32_t which, bool down);
  void click(int32_t which);
  void wheel(int32_t delta);
  void key(int32_t vk, bool down);
  void press(int32_t vk);  // down then up

  // Message boxes: the policy answers; without one every box answers 1. The last text is kept.
  void setMessageBoxPolicy(std::function<int(const char* text, const char* title, unsigned flags)> p);
  std::string lastMessageBox();

 private:
  void send(const InputEvent& e);
  std::mutex mu_;
  int32_t width_, height_;
  gdi::Surface screen_;
  uint64_t ms_ = 1000;
  int32_t px_ = 0, py_ = 0;
  InputSink* sink_ = nullptr;
  std::function<int(const char*, const char*, unsigned)> policy_;
  std::string last_box_;
};

}  // namespace present
