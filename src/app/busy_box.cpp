#include "app/busy_box.h"

#include "toolkit/dialogs/msg_box.h"
#include "toolkit/layers/modal_wait.h"

MsgBox* show_busy_box(const std::string& text) {
  if (modalBackground()) return nullptr;
  MsgBox* box = MsgBox::newMessageSTR(nullptr, text.c_str());
  box->setVisible(1);
  box->repaint();
  return box;
}

void remove_busy_box(MsgBox*& box) {
  if (!box) return;
  box->erase();
  box->deleteLayer();
  box = nullptr;
}
