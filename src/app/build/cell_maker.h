// Making an application's data cells by class name: a class's factory called with the application
// as model, the cell named, attached under its parent and listed among the application's data sets.
#pragma once

#include <initializer_list>

#include "app/app.h"
#include "core/hooks.h"
#include "model/cells/data_cell.h"
#include "runtime/class.h"

namespace appbuild {

struct CellMaker {
  App* app;

  // The cell the class's factory makes, or nil (logged) when no such class answers it.
  DataCell* make(const char* cls, rt::Sel factory, std::initializer_list<rt::Value> args) const {
    const rt::Class* k = rt::class_named(cls);
    if (!k || !k->respondsTo(factory)) {
      tb_printf("createChildren: no class %s answering %s\n", cls, factory.name());
      return nullptr;
    }
    rt::Value made;
    switch (args.size()) {
      case 0: made = k->perform(factory, app); break;
      case 1: made = k->perform(factory, app, args.begin()[0]); break;
      case 2: made = k->perform(factory, app, args.begin()[0], args.begin()[1]); break;
      case 3: made = k->perform(factory, app, args.begin()[0], args.begin()[1], args.begin()[2]); break;
      default: made = k->perform(factory, app, args.begin()[0], args.begin()[1], args.begin()[2], args.begin()[3]);
    }
    rt::Object* o = made.obj();
    return o && o->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(o) : nullptr;
  }

  // Names the cell (nil keeps the class's), attaches it and lists it among the data sets.
  DataCell* attach(DataCell* c, DataCell* parent, const char* label, const char* ident = nullptr) const {
    if (!c) return nullptr;
    if (label) c->labelSTR(label);
    if (ident) c->identSTR(ident);
    parent->addChild(c);
    app->datasets()->add(c);
    return c;
  }

  static void data(DataCell* c, const char* op, const char* valid = nullptr) {
    if (!c) return;
    if (op) c->dataSelector(rt::intern(op));
    if (valid) c->dataValidSelector(rt::intern(valid));
  }

  // Sets a selector the cell reads through, when the cell has the setter.
  static void setSel(DataCell* c, const char* setter, const char* op) {
    const rt::Sel s = rt::intern(setter);
    if (c && c->respondsTo(s)) c->perform(s, rt::intern(op));
  }
};

}  // namespace appbuild
