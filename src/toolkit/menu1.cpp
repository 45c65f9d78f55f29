/*
 * Builds a tree of menu entries through setters that return the entry for chaining; choose then
 * sends the stored operation to the receiver with the data object.
 */
#include "toolkit/menu1.h"

#include "model/runtime/class_def.h"

TS_CLASS(Menu1, rt::Object, "#SS@*@@@", rt::Archivable::no,
         TS_FIELDS(title_, selector_, receiver_, dataObject_, entries_), TS_FACTORY("str:", str),
         TS_OP("selector:receiver:", selectorReceiver), TS_OP("dataObject:", dataObject), TS_OP("append:", append),
         TS_OP("dataObject", dataObject));

Menu1* Menu1::str(const char* title) {
  auto* m = rt::make<Menu1>();
  m->title_ = rt::make<rt::CharString>(title ? title : "");
  return m;
}

Menu1* Menu1::selectorReceiver(rt::Sel op, rt::Object* receiver) {
  selector_ = op;
  receiver_ = receiver;
  return this;
}

Menu1* Menu1::dataObject(rt::Object* o) {
  dataObject_ = o;
  return this;
}

Menu1* Menu1::append(Menu1* entry) {
  if (!entry) return this;
  // The list is made on the first append, so entries() stays null for an entry without a cascade.
  if (!entries_) entries_ = rt::make<rt::OrdCltn>();
  entries_->add(entry);
  return this;
}

rt::Value Menu1::choose() {
  if (!receiver_ || !selector_) return rt::Value();
  return receiver_->perform(selector_, dataObject_);
}

void Menu1::terminate() {
  if (title_) title_->free();
  title_ = nullptr;
  // Appended entries are freed with their parent, while the receiver and data object are left
  // alone.
  if (entries_) entries_->freeContents()->free();
  entries_ = nullptr;
  Object::terminate();
}
