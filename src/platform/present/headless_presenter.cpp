#include "platform/present/headless_presenter.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace present {

namespace {
// The presenter in use and its installations: installed by the main thread (a test's fixture
// too), read there by the drawing and, through flush_presenter, by the timed waits of every
// thread (the device and window event threads among them). A flush holds g_flushing shared and
// set_presenter holds it alone, so that a presenter taken away is flushed by no thread once
// set_presenter returns, and may be destroyed.
std::atomic<Presenter*> g_presenter{nullptr};
std::atomic<uint64_t> g_installation{0};
std::shared_mutex g_flushing;
HeadlessPresenter* default_presenter() {
  // Kept for the life of the process: windows may present to it until the very end.
  static HeadlessPresenter* p = new HeadlessPresenter(1280, 1024);
  return p;
}
}  // namespace

Presenter* presenter() {
  Presenter* p = g_presenter.load(std::memory_order_acquire);
  return p ? p : default_presenter();
}
void set_presenter(Presenter* p) {
  std::unique_lock<std::shared_mutex> alone(g_flushing);
  g_presenter.store(p, std::memory_order_release);
  ++g_installation;
}
void flush_presenter() {
  std::shared_lock<std::shared_mutex> shared(g_flushing);
  presenter()->flush();
}
uint64_t presenter_installation() { return g_installation; }

HeadlessPresenter::HeadlessPresenter(int32_t width, int32_t height) : width_(width), height_(height) {
  // Without memory the screen stays empty and presenting draws nothing.
  (void)gdi::surface_init(&screen_, width, height, 32);
}

HeadlessPresenter::~HeadlessPresenter() { gdi::surface_free(&screen_); }

uint32_t HeadlessPresenter::tickCount() {
  std::lock_guard<std::mutex> l(mu_);
  return uint32_t(ms_);
}

double HeadlessPresenter::calendarSeconds() {
  std::lock_guard<std::mutex> l(mu_);
  return 1e9 + double(ms_) / 1000.0;
}

void HeadlessPresenter::present(const gdi::Surface& b, int32_t x, int32_t y, const gdi::RECT& dirty) {
  std::lock_guard<std::mutex> l(mu_);
  if (!screen_.bits || !b.bits || b.bpp != 32) return;
  int32_t x0 = std::max(dirty.left, 0), y0 = std::max(dirty.top, 0);
  int32_t x1 = std::min(dirty.right, b.width), y1 = std::min(dirty.bottom, b.height);
  x0 = std::max(x0, -x);
  y0 = std::max(y0, -y);
  x1 = std::min(x1, width_ - x);
  y1 = std::min(y1, height_ - y);
  for (int32_t r = y0; r < y1; ++r) {
    const uint32_t* src = gdi::surface_row32(&b, r);
    uint32_t* dst = gdi::surface_row32(&screen_, r + y);
    std::copy(src + x0, src + x1, dst + x0 + x);
  }
}

uint32_t HeadlessPresenter::pixel(int32_t x, int32_t y) {
  std::lock_guard<std::mutex> l(mu_);
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || !screen_.bits) return 0;
  return gdi::surface_row32(&screen_, y)[x] & 0x00FFFFFFu;
}

int HeadlessPresenter::messageBox(const char* text, const char* title, unsigned flags) {
  std::function<int(const char*, const char*, unsigned)> p;
  {
    std::lock_guard<std::mutex> l(mu_);
    last_box_ = text ? text : "";
    p = policy_;
  }
  return p ? p(text, title, flags) : 1;
}

void HeadlessPresenter::setMessageBoxPolicy(std::function<int(const char*, const char*, unsigned)> p) {
  std::lock_guard<std::mutex> l(mu_);
  policy_ = std::move(p);
}

std::string HeadlessPresenter::lastMessageBox() {
  std::lock_guard<std::mutex> l(mu_);
  return last_box_;
}

void HeadlessPresenter::setInputSink(InputSink* sink) {
  std::lock_guard<std::mutex> l(mu_);
  sink_ = sink;
}

void HeadlessPresenter::advance(uint32_t milliseconds) {
  InputSink* s;
  {
    std::lock_guard<std::mutex> l(mu_);
    ms_ += milliseconds;
    s = sink_;
  }
  if (s) s->timeAdvanced();
}

void HeadlessPresenter::send(const InputEvent& e) {
  InputSink* s;
  {
    std::lock_guard<std::mutex> l(mu_);
    s = sink_;
  }
  if (s) s->input(e);
}

void HeadlessPresenter::mouseMove(int32_t x, int32_t y) {
  {
    std::lock_guard<std::mutex> l(mu_);
    px_ = x;
    py_ = y;
  }
  InputEvent e;
  e.kind = InputKind::MouseMove;
  e.x = x;
  e.y = y;
  send(e);
}

void HeadlessPresenter::button(int32_t which, bool down) {
  InputEvent e;
  e.kind = InputKind::Button;
  {
    std::lock_guard<std::mutex> l(mu_);
    e.x = px_;
    e.y = py_;
  }
  e.button = which;
  e.down = down;
  send(e);
}

void HeadlessPresenter::click(int32_t which) {
  button(which, true);
  button(which, false);
}

void HeadlessPresenter::wheel(int32_t delta) {
  InputEvent e;
  e.kind = InputKind::Wheel;
  {
    std::lock_guard<std::mutex> l(mu_);
    e.x = px_;
    e.y = py_;
  }
  e.wheel = delta;
  send(e);
}

void HeadlessPresenter::key(int32_t vk, bool down) {
  InputEvent e;
  e.kind = InputKind::Key;
  {
    std::lock_guard<std::mutex> l(mu_);
    e.x = px_;
    e.y = py_;
  }
  e.vk = vk;
  e.down = down;
  send(e);
}

void HeadlessPresenter::press(int32_t vk) {
  key(vk, true);
  key(vk, false);
}

}  // namespace present
