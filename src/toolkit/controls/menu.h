// The menu model: a tree of entries. The root carries the title, every other entry is a choice,
// and an entry with children is a sub-menu. An entry says what is shown (a text image or another
// displayable), whether it can be chosen, and which operation (by name) goes to which receiver.
// The menu layers show such a tree and ask the chosen entry to perform its action.
//
// Menu1 entries carry a data object (a cell the receiver learns was chosen); a DepMenu tells its
// dependents of every change, so a shown menu follows; an AdHocMenu asks an object for a fresh
// collection of entries each time its sub-menu is formatted.
#pragma once
#include <cstdint>

#include "runtime/object.h"
#include "runtime/str.h"

namespace rt {
class OrdCltn;
}
class Font;

class Menu : public rt::Object {
  TS_OBJECT(Menu)
 public:
  Menu() = default;
  Menu(const Menu&) = delete;

  // ---- factories (each answers an instance of the receiving class)
  static Menu* create(const rt::Class* cls);
  static Menu* str(const rt::Class* cls, const char* text);
  static Menu* strFont(const rt::Class* cls, const char* text, Font* font);
  static Menu* strSelector(const rt::Class* cls, const char* text, rt::Sel op);
  static Menu* strSelectorReceiver(const rt::Class* cls, const char* text, rt::Sel op, rt::Object* receiver);
  static Menu* strFontSelector(const rt::Class* cls, const char* text, Font* font, rt::Sel op);
  static Menu* strFontSelectorReceiver(const rt::Class* cls, const char* text, Font* font, rt::Sel op,
                                       rt::Object* receiver);
  static Menu* dispImage(const rt::Class* cls, rt::Object* image);
  static Menu* dispImageSelector(const rt::Class* cls, rt::Object* image, rt::Sel op);
  static Menu* dispImageSelectorReceiver(const rt::Class* cls, rt::Object* image, rt::Sel op, rt::Object* receiver);
  // The standard menu font ("Courier New(-12)").
  static Font* menuFont();
  // The entry an action was chosen with: the argument menus pass (a row answering its entry with
  // "menu", or the entry itself); nil for anything else.
  static Menu* ofChoice(rt::Object* chosen);

  bool sharable() const override { return true; }

  virtual Menu* assignSTR(const char* text);
  Menu* assignSTRFont(const char* text, Font* font);
  virtual Menu* dispImage(rt::Object* image);
  rt::Object* dispImage() const { return dispImage_; }
  const char* str() const;
  int isEqualSTR(const char* text) const;
  virtual Menu* selector(rt::Sel op);
  rt::Sel selector() const { return selector_; }
  virtual Menu* receiver(rt::Object* r);
  rt::Object* receiver() const { return receiver_; }
  Menu* selectorReceiver(rt::Sel op, rt::Object* r);
  Menu* selectable(int32_t flag);
  int32_t selectable() const { return selectable_; }
  Menu* highlighted(int32_t flag);
  int32_t isHighlighted() const { return highlighted_; }

  virtual Menu* append(Menu* entry);
  virtual Menu* insertAfter(Menu* entry, Menu* existing);
  virtual Menu* insertBefore(Menu* entry, Menu* existing);
  virtual Menu* remove(Menu* entry);
  Menu* children(rt::OrdCltn* list);
  virtual rt::OrdCltn* children();
  virtual uint32_t size() const;
  virtual Menu* freeChildren();
  // 1 when the children are produced afresh on each formatting (ad-hoc entries).
  virtual int32_t delayFormat() const { return 0; }
  // Sends the operation to the target (the entry's own receiver when nil) with two arguments.
  int32_t performActionOnWithWith(rt::Object* target, rt::Object* item, rt::Object* argument);

  void disownLinks() override;
  void terminate() override;

 protected:
  rt::OrdCltn* ownChildren() const { return children_; }
  // The collection, made at the first addition.
  rt::OrdCltn* childList();
  // The field that an ad-hoc entry uses for its child object.
  rt::OrdCltn*& childrenField() { return children_; }

 private:
  rt::Object* dispImage_ = nullptr;
  rt::Sel selector_;
  rt::Object* receiver_ = nullptr;
  rt::OrdCltn* children_ = nullptr;
  int32_t selectable_ = 1;
  int32_t highlighted_ = 0;
};

class Menu1 : public Menu {
  TS_OBJECT(Menu1)
 public:
  Menu1() = default;
  Menu1* dataObject(rt::Object* o);
  rt::Object* dataObject() const { return dataObject_; }
  Menu1* dataSelector(rt::Sel s);
  rt::Sel dataSelector() const { return dataSelector_; }

 private:
  rt::Object* dataObject_ = nullptr;
  rt::Sel dataSelector_;
};

class DepMenu : public Menu {
  TS_OBJECT(DepMenu)
 public:
  DepMenu() = default;
  Menu* dispImage(rt::Object* image) override;
  using Menu::dispImage;
  Menu* selector(rt::Sel op) override;
  using Menu::selector;
  Menu* receiver(rt::Object* r) override;
  using Menu::receiver;
  Menu* append(Menu* entry) override;
  Menu* insertAfter(Menu* entry, Menu* existing) override;
  Menu* insertBefore(Menu* entry, Menu* existing) override;
  Menu* remove(Menu* entry) override;
};

class AdHocMenu : public Menu {
  TS_OBJECT(AdHocMenu)
 public:
  AdHocMenu() = default;
  AdHocMenu* childObject(rt::Object* o);
  rt::Object* childObject() const { return childObject_; }
  AdHocMenu* childSelector(rt::Sel op);
  rt::Sel childSelector() const { return childSelector_; }
  // A new collection of new entries from the child object; the caller owns them.
  rt::OrdCltn* children() override;
  using Menu::children;
  uint32_t size() const override { return 0; }
  int32_t delayFormat() const override { return 1; }
  Menu* append(Menu* entry) override { return entry; }
  Menu* insertAfter(Menu* entry, Menu*) override { return entry; }
  Menu* insertBefore(Menu* entry, Menu*) override { return entry; }
  Menu* remove(Menu*) override { return nullptr; }
  Menu* freeChildren() override { return this; }
  void disownLinks() override;
  void terminate() override;

 private:
  // Not owned: the object asked for the entries.
  rt::Object* childObject_ = nullptr;
  rt::Sel childSelector_;
};
