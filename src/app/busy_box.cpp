/*
 * Puts message boxes on view and takes them down again. The makers answer null in background mode,
 * and removal and waiting accept that null, so callers need no test of their own.
 */
#include "app/busy_box.h"

#include "app/app_host.h"

#include "toolkit/dialogs/msg_box.h"
#include "toolkit/layers/modal_wait.h"

namespace {
MsgBox* on_view(MsgBox* box) {
  if (!box) return nullptr;
  box->setVisible(1);
  box->repaint();
  return box;
}
}  // namespace

MsgBox* show_busy_box(const std::string& text, bool warning) {
  if (modalBackground()) return nullptr;
  return on_view(warning ? MsgBox::newWarningMessageSTR(nullptr, text.c_str())
                         : MsgBox::newMessageSTR(nullptr, text.c_str()));
}

MsgBox* show_error_box(const std::string& text) {
  return modalBackground() ? nullptr : on_view(MsgBox::newErrorMessageSTR(nullptr, text.c_str()));
}

void remove_busy_box(MsgBox*& box) {
  if (!box) return;
  box->erase();
  box->deleteLayer();
  // Nulling the caller's pointer makes a second removal do nothing.
  box = nullptr;
}

ReadableBox::ReadableBox(const std::string& text, bool show)
    : box_(show ? show_busy_box(text) : nullptr), shown_(std::chrono::steady_clock::now()) {}

void ReadableBox::keepFor(double seconds) {
  if (!box_) return;  // nothing on the screen to read
  // Counts from the box's appearance: asked for 1 s after 0.4 s have gone, it waits 0.6 s.
  const std::chrono::duration<double> left =
      shown_ + std::chrono::duration<double>(seconds) - std::chrono::steady_clock::now();
  if (left.count() > 0) app_host().waitAbortable(left.count());
}
