// Copies of the application's parameter cells, which the application file keeps.
#include "app/app.h"

#include "app/app_cell_search.h"
#include "model/cells/param_cell.h"

using app_cells::collect_tree_params;

rt::OrdCltn* App::masterParameterCltn() {
  auto* all = rt::make<rt::OrdCltn>();
  collect_tree_params(this, all, false);
  auto* copies = rt::make<rt::OrdCltn>();
  for (uint32_t i = 0; i < all->size(); ++i) {
    auto* p = static_cast<ParamCell*>(all->at(static_cast<int>(i)));
    if (ParamCell::isCustomControlIdent(p->identSTR())) continue;
    p->pathName();  // the copy keeps the path it is found again by
    if (rt::Object* c = p->copy()) copies->add(c);
  }
  all->free();
  return copies;
}
