// A selection cell whose pick is an action: the client performs the action operation when the
// user picks an entry (the align/view and ring/spot switches).
#pragma once
#include "views/params/sel_pc.h"

class SelActPC : public SelPC {
  TS_OBJECT(SelActPC)
 public:
  SelActPC() = default;
  explicit SelActPC(rt::ArchiveInit a) : SelPC(a) {}
  SelActPC(const SelActPC&) = default;
  SelActPC* client(rt::Object* c);
  rt::Object* client() const { return client_; }
  SelActPC* actionSelector(rt::Sel s);
  rt::Sel actionSelector() const { return action_; }

 private:
  rt::Object* client_ = nullptr;
  rt::Sel action_;
};
