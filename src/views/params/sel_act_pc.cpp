/*
 * Binds a selection cell to a client object and an operation, so that actuating the cell performs
 * that operation instead of stepping the choice.
 */
#include "views/params/sel_act_pc.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(SelActPC, SelPC, TS_PARAMCELL_DESC "iiii@*", rt::Archivable::yes, TS_FIELDS(client_, action_),
         TS_OP("client:", client), TS_OP("actionSelector:", actionSelector), TS_OP("actuate", actuate));

SelActPC* SelActPC::client(rt::Object* c) {
  client_ = c;
  return this;
}

SelActPC* SelActPC::actionSelector(rt::Sel s) {
  action_ = s;
  return this;
}

SelActPC* SelActPC::actuate() {
  if (client_ && action_) {
    // A client that lacks the operation makes the press do nothing; it does not fall back to
    // stepping.
    if (client_->respondsTo(action_)) client_->perform(action_);
    return this;
  }
  // Without an action to perform, a press steps to the next entry.
  nextSelection();
  return this;
}

rt::Object* SelActPC::fileOutFor(rt::AsciiFiler* filer) {
  rt::Object* client = client_;
  // The client is detached only while the base class writes the cell and is then put back, so the
  // live cell keeps its binding.
  client_ = nullptr;
  rt::Object* answer = SelPC::fileOutFor(filer);
  client_ = client;
  return answer;
}

const char* SelActPC::checkArchived() {
  if (const char* why = SelPC::checkArchived()) return why;
  return client_ ? "a selection cell carries the client it acts on, which no file holds" : nullptr;
}
