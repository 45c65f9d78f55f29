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
  // The pick's action: the client performs the action operation (what the item's press and a
  // script's click both do); a cell without a client or without an action steps to its next entry.
  SelActPC* actuate();
  // The client is the application or one of its cells, bound again when the application is built:
  // a saved copy leaves it out, and a cell read with one is refused.
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  const char* checkArchived() override;

 private:
  rt::Object* client_ = nullptr;
  rt::Sel action_;
};
