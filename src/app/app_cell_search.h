// Searches of an application's cell tree that several of the application's files share.
#pragma once

class DataCell;
class ParamCell;
namespace rt {
class Object;
class OrdCltn;
}

namespace app_cells {

// Adds every parameter cell below the parameter list `params` to `out`, depth first.
void collect_params(rt::OrdCltn* params, rt::OrdCltn* out);
// Adds the parameter cells of every data cell of the tree below `root` (its attributes too when
// `withAttributes`) to `out`.
void collect_tree_params(DataCell* root, rt::OrdCltn* out, bool withAttributes);
// The first parameter or attribute cell of the tree whose identifier is `ident`, else null.
ParamCell* find_ident(DataCell* root, const char* ident);
// As find_ident, but the result cells that attribute menus hold count too.
rt::Object* find_attribute(DataCell* root, const char* ident);
// The first data cell below `root` whose identifier is `ident`, depth first, else null.
DataCell* find_data_cell(DataCell* root, const char* ident);

}  // namespace app_cells
