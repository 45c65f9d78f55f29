// A menu entry that carries a data object: its title, the operation sent to a receiver when it is
// chosen, the object handed along, and the entries cascading below it. Only what the cells use
// to build their menus is here yet.
#pragma once
#include "model/runtime/char_string.h"
#include "model/runtime/object.h"
#include "model/runtime/ord_cltn.h"

class Menu1 : public rt::Object {
  TS_OBJECT(Menu1)
 public:
  Menu1() = default;
  Menu1(const Menu1&) = delete;

  // Class "str:": a new entry titled with the text.
  static Menu1* str(const char* title);
  Menu1* selectorReceiver(rt::Sel op, rt::Object* receiver);
  Menu1* dataObject(rt::Object* o);
  Menu1* append(Menu1* entry);
  // Chooses the entry: sends the operation to the receiver with the data object.
  rt::Value choose();

  const char* title() const { return title_ ? title_->str() : ""; }
  rt::Sel selector() const { return selector_; }
  rt::Object* receiver() const { return receiver_; }
  rt::Object* dataObject() const { return dataObject_; }
  rt::OrdCltn* entries() const { return entries_; }
  void terminate() override;

 private:
  rt::CharString* title_ = nullptr;
  rt::Sel selector_;
  rt::Object* receiver_ = nullptr;
  rt::Object* dataObject_ = nullptr;
  rt::OrdCltn* entries_ = nullptr;
};
