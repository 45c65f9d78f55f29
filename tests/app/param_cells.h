// Parameter cells of a test's application by ident: made and added the first time, set after.
#pragma once
#include "app/app.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

namespace test_cells {

// The application's cell of made's ident when it has one (made is then freed), else made added.
inline ParamCell* find_or(App* app, ParamCell* made) {
  if (ParamCell* old = app->valueCellWithIdent(made->identSTR())) {
    made->free();
    return old;
  }
  app->addParam(made);
  return made;
}
inline void num(App* app, const char* ident, double v) {
  auto* c = rt::make<NumPC>();
  c->identSTR(ident);
  static_cast<NumPC*>(find_or(app, c))->number(v);
}
// A selection of the keys the acquisition settings use.
inline void sel(App* app, const char* ident, int key) {
  ParamCell* old = app->valueCellWithIdent(ident);
  if (!old) {
    old = SelPC::withEntries(ident, ident, {{-3, "-3"}, {0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"},
                                            {7, "7"}, {8, "8"}, {20, "20"}, {21, "21"}, {22, "22"},
                                            {999, "999"}});
    app->addParam(old);
  }
  static_cast<SelPC*>(old)->selectionKey(key);
}
inline void on(App* app, const char* ident, bool state = true) {
  auto* c = rt::make<BoolPC>();
  c->identSTR(ident);
  static_cast<BoolPC*>(find_or(app, c))->state(state);
}
inline void text(App* app, const char* ident, const char* t, int capacity = 80) {
  StrPC* c = StrPC::newCapacity(StrPC::staticClass(), capacity);
  c->identSTR(ident);
  static_cast<StrPC*>(find_or(app, c))->string(t);
}

}  // namespace test_cells
