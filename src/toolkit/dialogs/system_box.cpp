/*
 * Answers message-box requests with a modal Dialog and returns the Windows code (IDOK, IDYES and
 * so on) of the choice. Installing puts dialogs_box into u_box_presenter and keeps the former
 * presenter in g_previous, which takes the requests that no dialog can serve. g_showing is set
 * while a box is up.
 */
#include "toolkit/dialogs/system_box.h"

#include "core/system/message_box.h"
#include "platform/win/sync.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/controls/button.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/layer.h"
#include "toolkit/platform/gp_window.h"

namespace {

u_box_presenter_fn g_previous = nullptr;
bool g_showing = false;

struct Buttons {
  const char *yes, *no;
  int yesAnswer, noAnswer, escapeAnswer;
};

}  // namespace

int dialogs_box(uint16_t style, const char* caption, const char* text) {
  u_box_presenter_fn fallback = g_previous ? g_previous : u_headless_box;
  // The low four bits of the style choose the buttons, the next four the icon.
  const int kind = style & 0xF;
  const bool usable = baseLayer && !modalBackground() && !g_showing && win::GetCurrentThreadId() == gp_mainThreadId() &&
                      kind != MB_ABORTRETRYIGNORE && kind != MB_YESNOCANCEL;
  if (!usable) return fallback(style, caption, text);

  // A plain OK box has no second button: no stays null and every way out answers IDOK.
  Buttons b{"OK", nullptr, IDOK, IDOK, IDOK};
  if (kind == MB_OKCANCEL) b = {"OK", "Cancel", IDOK, IDCANCEL, IDCANCEL};
  if (kind == MB_YESNO) b = {"YES", "NO", IDYES, IDNO, IDNO};
  if (kind == MB_RETRYCANCEL) b = {"Retry", "Cancel", IDRETRY, IDCANCEL, IDCANCEL};
  // A box raised while a box is up (a report about the report) goes to the previous presenter.
  g_showing = true;
  MsgBox* (*make)(const rt::Class*, const char*) = &MsgBox::newMessageSTR;
  if (style & MB_ICONERROR) make = &MsgBox::newErrorMessageSTR;
  // MB_ICONWARNING (0x30) contains the bit of MB_ICONERROR (0x10), so a warning passes the test
  // above as well; this one has to come second to win.
  if ((style & 0xF0) == MB_ICONWARNING) make = &MsgBox::newWarningMessageSTR;
  auto* d = static_cast<Dialog*>(make(Dialog::staticClass(), text ? text : ""));
  if (caption && *caption) d->titleSTR(caption);
  if (b.no) {
    d->addNoButton();
    d->noSTR(b.no);
  }
  d->yesSTR(b.yes);
  d->format();
  d->outsideCenter(desktopCenter());
  d->show();
  EventQ::flush();
  DialogButton* answer = d->forceResponse();
  int result = answer == d->yesButton() ? b.yesAnswer : b.noAnswer;
  // Escape is looked at last, so it overrides the button's answer.
  if (Dialog::wasEscaped()) result = b.escapeAnswer;
  d->deleteLayer();
  g_showing = false;
  return result;
}

void dialogs_install_box_presenter() {
  // A second installation would store dialogs_box as its own predecessor, and the fallback would
  // then call itself without end.
  if (u_box_presenter == dialogs_box) return;
  g_previous = u_box_presenter;
  u_box_presenter = dialogs_box;
}
