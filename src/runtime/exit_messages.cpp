#include "runtime/exit_messages.h"

#include <vector>

#include "runtime/class_def.h"
#include "runtime/error_hook.h"

namespace rt {

// The list watches its receivers, so that one freed early is never sent its message.
class ExitMessageList : public Object {
  TS_OBJECT(ExitMessageList)
 public:
  struct Entry {
    Object* receiver;
    Sel op;
    Value arg;
  };
  std::vector<Entry> entries;

  void updateBecause(Object* sender, Sel aspect) override {
    Object::updateBecause(sender, aspect);
    if (aspect != sel<"free">) return;
    std::erase_if(entries, [&](const Entry& e) { return e.receiver == sender; });
  }
};

TS_CLASS(ExitMessageList, Object, "#SS", Archivable::no, TS_FIELDS());

namespace {
ExitMessageList& list() {
  static ExitMessageList* l = make<ExitMessageList>();  // never freed: it outlives every receiver
  return *l;
}
}  // namespace

void add_exit_message(Object* receiver, Sel op, Value arg) {
  if (!receiver || !op) return;
  unsigned need = arg.isNil() ? 1 : 2;
  if (op.arity() != need) {
    report(receiver, "Class : |%s|\nMethod: |%s|\nan exit message takes %u arguments", receiver->name(), op.name(),
           need);
    return;
  }
  list().entries.push_back({receiver, op, arg});
  receiver->addDependent(&list());
}

void deliver_exit_messages(int status) {
  ExitMessageList& l = list();
  while (!l.entries.empty()) {
    ExitMessageList::Entry e = l.entries.back();
    l.entries.pop_back();
    bool again = false;
    for (const auto& x : l.entries) again = again || x.receiver == e.receiver;
    if (!again) e.receiver->removeDependent(&l);
    // A receiver freed by an earlier message has left the list through update:because:.
    if (e.arg.isNil())
      e.receiver->perform(e.op, status);
    else
      e.receiver->perform(e.op, e.arg, status);
  }
}

size_t exit_message_count() { return list().entries.size(); }

}  // namespace rt
