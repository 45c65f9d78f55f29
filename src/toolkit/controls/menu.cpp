/*
 * Builds trees of menu entries, where an entry holds an image, an operation with its receiver, and
 * a list of child entries, and performs the operation on request. The factories funnel into two,
 * one for text and one for a ready image. An entry owns its image and its child list and frees
 * both when it ends, but only refers to its receiver. DepMenu changes its state through Menu first
 * and then tells its dependents; AdHocMenu fetches its children from another object whenever it is
 * asked.
 */
#include "toolkit/controls/menu.h"

#include <cstring>

#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"

TS_CLASS(Menu, rt::Object, "#SS@*@@ii", rt::Archivable::yes,
         TS_FIELDS(dispImage_, selector_, receiver_, children_, selectable_, highlighted_),
         TS_FACTORY("new", create), TS_FACTORY("str:", str), TS_FACTORY("str:font:", strFont),
         TS_FACTORY("str:selector:", strSelector), TS_FACTORY("str:selector:receiver:", strSelectorReceiver),
         TS_FACTORY("str:font:selector:", strFontSelector),
         TS_FACTORY("str:font:selector:receiver:", strFontSelectorReceiver), TS_FACTORY("dispImage:", dispImage),
         TS_FACTORY("dispImage:selector:", dispImageSelector),
         TS_FACTORY("dispImage:selector:receiver:", dispImageSelectorReceiver), TS_OP("assignSTR:", assignSTR),
         TS_OP("assignSTR:font:", assignSTRFont), TS_OP("dispImage:", dispImage), TS_OP("dispImage", dispImage),
         TS_OP("str", str), TS_OP("isEqualSTR:", isEqualSTR), TS_OP("selector:", selector),
         TS_OP("selector", selector), TS_OP("receiver:", receiver), TS_OP("receiver", receiver),
         TS_OP("selector:receiver:", selectorReceiver), TS_OP("selectable:", selectable),
         TS_OP("selectable", selectable), TS_OP("highlighted:", highlighted), TS_OP("isHighlighted", isHighlighted),
         TS_OP("append:", append), TS_OP("insert:after:", insertAfter), TS_OP("insert:before:", insertBefore),
         TS_OP("remove:", remove), TS_OP("children:", children), TS_OP("children", children), TS_OP("size", size),
         TS_OP("freeChildren", freeChildren), TS_OP("delayFormat", delayFormat),
         TS_OP("performActionOn:with:with:", performActionOnWithWith));
TS_CLASS(Menu1, Menu, "#SS@*@@ii@*", rt::Archivable::yes, TS_FIELDS(dataObject_, dataSelector_),
         TS_OP("dataObject:", dataObject), TS_OP("dataObject", dataObject), TS_OP("dataSelector:", dataSelector),
         TS_OP("dataSelector", dataSelector));
TS_CLASS(DepMenu, Menu, "#SS@*@@ii", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(AdHocMenu, Menu, "#SS@*@@ii@*", rt::Archivable::yes, TS_FIELDS(childObject_, childSelector_),
         TS_OP("childObject:", childObject), TS_OP("childObject", childObject),
         TS_OP("childSelector:", childSelector), TS_OP("childSelector", childSelector));

namespace {
// Lets the factories be called with a null class, which then means a plain Menu.
const rt::Class* or_menu(const rt::Class* cls) { return cls ? cls : Menu::staticClass(); }
}  // namespace

// ---- factories

Font* Menu::menuFont() { return Font::standard(1); }

Menu* Menu::strFontSelectorReceiver(const rt::Class* cls, const char* text, Font* font, rt::Sel op,
                                    rt::Object* receiver) {
  rt::Object* o = or_menu(cls)->create();
  // The class is chosen by the caller, so the new object is checked before the cast; a class that
  // is no Menu gives null.
  auto* m = o && o->is<Menu>() ? static_cast<Menu*>(o) : nullptr;
  if (!m) return nullptr;
  m->assignSTRFont(text, font ? font : menuFont());
  // The qualified calls run Menu's own setters, so a DepMenu being built sends no "selector:" or
  // "receiver:" notice.
  m->Menu::selector(op);
  m->Menu::receiver(receiver);
  m->selectable_ = 1;
  return m;
}

Menu* Menu::create(const rt::Class* cls) { return strFontSelectorReceiver(cls, "Untitled", nullptr, rt::Sel(), nullptr); }
Menu* Menu::str(const rt::Class* cls, const char* text) {
  return strFontSelectorReceiver(cls, text, nullptr, rt::Sel(), nullptr);
}
Menu* Menu::strFont(const rt::Class* cls, const char* text, Font* font) {
  return strFontSelectorReceiver(cls, text, font, rt::Sel(), nullptr);
}
Menu* Menu::strSelector(const rt::Class* cls, const char* text, rt::Sel op) {
  return strFontSelectorReceiver(cls, text, nullptr, op, nullptr);
}
Menu* Menu::strSelectorReceiver(const rt::Class* cls, const char* text, rt::Sel op, rt::Object* receiver) {
  return strFontSelectorReceiver(cls, text, nullptr, op, receiver);
}
Menu* Menu::strFontSelector(const rt::Class* cls, const char* text, Font* font, rt::Sel op) {
  return strFontSelectorReceiver(cls, text, font, op, nullptr);
}

Menu* Menu::dispImageSelectorReceiver(const rt::Class* cls, rt::Object* image, rt::Sel op, rt::Object* receiver) {
  rt::Object* o = or_menu(cls)->create();
  auto* m = o && o->is<Menu>() ? static_cast<Menu*>(o) : nullptr;
  if (!m) return nullptr;
  // The entry takes the image over and will free it, so the caller must not free it or give it to
  // a second entry.
  m->Menu::dispImage(image);
  m->Menu::selector(op);
  m->Menu::receiver(receiver);
  m->selectable_ = 1;
  m->highlighted_ = 0;
  return m;
}
Menu* Menu::dispImage(const rt::Class* cls, rt::Object* image) {
  return dispImageSelectorReceiver(cls, image, rt::Sel(), nullptr);
}
Menu* Menu::dispImageSelector(const rt::Class* cls, rt::Object* image, rt::Sel op) {
  return dispImageSelectorReceiver(cls, image, op, nullptr);
}

// ---- the entry

Menu* Menu::assignSTR(const char* text) { return assignSTRFont(text, menuFont()); }

Menu* Menu::assignSTRFont(const char* text, Font* font) {
  // Text is just another image: a new DispText is handed to dispImage, which frees the one before.
  // Null text becomes an empty string and a null font the menu font.
  return dispImage(DispText::strFontColor(text ? text : "", font ? font : menuFont(), stdText));
}

Menu* Menu::dispImage(rt::Object* image) {
  // Setting the image already held must not free it, as it is stored again on the next line.
  if (dispImage_ && dispImage_ != image) dispImage_->free();
  dispImage_ = image;
  return this;
}

const char* Menu::str() const {
  // An image need not hold text, so it is asked first; one without text reads as an empty string.
  if (!dispImage_ || !dispImage_->respondsTo(rt::sel<"str">)) return "";
  rt::Value v = dispImage_->perform(rt::sel<"str">);
  const char* s = v.str();
  return s ? s : "";
}

int Menu::isEqualSTR(const char* text) const {
  if (!text) return 0;
  // The image's own comparison is used when it has one. Failing that the texts are compared
  // exactly, so an image without text equals "".
  if (dispImage_ && dispImage_->respondsTo(rt::sel<"isEqualSTR:">))
    return dispImage_->perform(rt::sel<"isEqualSTR:">, text).integer() != 0;
  return std::strcmp(str(), text) == 0;
}

Menu* Menu::selector(rt::Sel op) {
  selector_ = op;
  return this;
}

Menu* Menu::receiver(rt::Object* r) {
  receiver_ = r;
  return this;
}

Menu* Menu::selectorReceiver(rt::Sel op, rt::Object* r) { return selector(op)->receiver(r); }

Menu* Menu::selectable(int32_t flag) {
  // Dependents are told only of a real change, so repeating the same flag causes no notice.
  if (flag == selectable_) return this;
  selectable_ = flag;
  changed(rt::sel<"selectable:">);
  return this;
}

Menu* Menu::highlighted(int32_t flag) {
  // Unlike selectable, this stores the flag without telling dependents.
  highlighted_ = flag;
  return this;
}

rt::OrdCltn* Menu::childList() {
  // The list is made on the first insertion, so an entry that never had children keeps a null list
  // and size() gives 0.
  if (!children_) children_ = rt::make<rt::OrdCltn>();
  return children_;
}

Menu* Menu::append(Menu* entry) {
  if (entry) childList()->add(entry);
  return entry;
}

Menu* Menu::insertAfter(Menu* entry, Menu* existing) {
  if (!entry) return entry;
  rt::OrdCltn* c = childList();
  const int at = c->offsetOf(existing);
  // In a list A, B, inserting X after A gives A, X, B. When the existing entry is not found, X
  // goes to the end.
  if (at < 0) c->add(entry);
  else c->atInsert(at + 1, entry);
  return entry;
}

Menu* Menu::insertBefore(Menu* entry, Menu* existing) {
  if (!entry) return entry;
  rt::OrdCltn* c = childList();
  const int at = c->offsetOf(existing);
  // An existing entry that is not found sends the new one to the front, the opposite end from
  // insertAfter.
  c->atInsert(at < 0 ? 0 : at, entry);
  return entry;
}

Menu* Menu::remove(Menu* entry) {
  // Null means nothing was removed, which DepMenu::remove uses to decide on its notice. A removed
  // entry is not freed; it passes to the caller.
  if (!children_ || !entry || children_->offsetOf(entry) < 0) return nullptr;
  children_->remove(entry);
  return entry;
}

Menu* Menu::children(rt::OrdCltn* list) {
  // The new list is taken over. The old entries are freed before the list that leads to them, and
  // passing the list already held leaves it untouched.
  if (children_ && children_ != list) {
    freeChildren();
    children_->free();
  }
  children_ = list;
  return this;
}

Menu* Menu::ofChoice(rt::Object* chosen) {
  // A choice may be an object that stands for an entry and answers "menu", or the entry itself;
  // both lead to the entry.
  if (chosen && chosen->respondsTo(rt::sel<"menu">)) return chosen->perform(rt::sel<"menu">).as<Menu>();
  return rt::Value(chosen).as<Menu>();
}

rt::OrdCltn* Menu::children() { return children_; }
uint32_t Menu::size() const { return children_ ? children_->size() : 0; }

Menu* Menu::freeChildren() {
  // Works on the field, not on children(), so a list that AdHocMenu fetches from its childObject_
  // is not freed here.
  if (children_) children_->freeContents();
  return this;
}

int32_t Menu::performActionOnWithWith(rt::Object* target, rt::Object* item, rt::Object* argument) {
  if (!selector_) return 1;
  // A target given by the caller takes precedence over the entry's own receiver; with neither,
  // nothing is performed. The result is 1 in every case.
  rt::Object* to = target ? target : receiver_;
  // An operation that declares fewer arguments gets only those.
  const rt::Value args[] = {rt::Value(item), rt::Value(argument), rt::Value()};
  // Arity 0 passes nothing, arity 1 the item, and arity 2 or more the item and the argument.
  if (to) to->performv(selector_, args, selector_.arity() < 2 ? selector_.arity() : 2);
  return 1;
}

void Menu::disownLinks() {
  rt::Object::disownLinks();
  // The image and the children are not marked here, because the entry does own those.
  if (receiver_) receiver_->notOwner();
}

void Menu::terminate() {
  // The entries go first, while the list that reaches them still exists.
  freeChildren();
  if (dispImage_) dispImage_->free();
  dispImage_ = nullptr;
  if (children_) children_->free();
  children_ = nullptr;
  rt::Object::terminate();
}

// ---- Menu1

Menu1* Menu1::dataObject(rt::Object* o) {
  dataObject_ = o;
  return this;
}

Menu1* Menu1::dataSelector(rt::Sel s) {
  dataSelector_ = s;
  return this;
}

// ---- DepMenu

Menu* DepMenu::dispImage(rt::Object* image) {
  // The change is made before the notice, so dependents that look at the entry see the new image.
  // assignSTR ends here too and so is also reported.
  Menu::dispImage(image);
  changed(rt::sel<"dispImage:">);
  return this;
}

Menu* DepMenu::selector(rt::Sel op) {
  Menu::selector(op);
  changed(rt::sel<"selector:">);
  return this;
}

Menu* DepMenu::receiver(rt::Object* r) {
  Menu::receiver(r);
  changed(rt::sel<"receiver:">);
  return this;
}

Menu* DepMenu::append(Menu* entry) {
  Menu::append(entry);
  changed(rt::sel<"append:">);
  return entry;
}

// Both insertions report append:: to a shown menu it means an entry was added somewhere, and the
// menu finds its place itself.
Menu* DepMenu::insertAfter(Menu* entry, Menu* existing) {
  Menu::insertAfter(entry, existing);
  changed(rt::sel<"append:">);
  return entry;
}

Menu* DepMenu::insertBefore(Menu* entry, Menu* existing) {
  Menu::insertBefore(entry, existing);
  changed(rt::sel<"append:">);
  return entry;
}

Menu* DepMenu::remove(Menu* entry) {
  Menu* removed = Menu::remove(entry);
  // No notice is sent when the entry was not among the children.
  if (removed) changed(rt::sel<"remove:">);
  return removed;
}

// ---- AdHocMenu

AdHocMenu* AdHocMenu::childObject(rt::Object* o) {
  childObject_ = o;
  return this;
}

AdHocMenu* AdHocMenu::childSelector(rt::Sel op) {
  childSelector_ = op;
  return this;
}

rt::OrdCltn* AdHocMenu::children() {
  // Both the object and the operation are needed; without either there are no children. The list
  // is asked for anew on each call and not kept, so it can follow the object's state.
  if (!childObject_ || !childSelector_) return nullptr;
  rt::Value v = childObject_->perform(childSelector_);
  return v.as<rt::OrdCltn>();
}

void AdHocMenu::disownLinks() {
  Menu::disownLinks();
  // The object that supplies the children is only referred to, like the receiver handled by the
  // base.
  if (childObject_) childObject_->notOwner();
}

void AdHocMenu::terminate() {
  // The reference is dropped without freeing the object, and Menu then frees what the entry does
  // own.
  childObject_ = nullptr;
  Menu::terminate();
}
