// Searches of an application's cell tree that several of the application's files share.
#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>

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

// The cells of a tree by identifier, as find_ident and find_attribute find them (the first in
// their order), made with one walk of the tree when first asked and made again when the tree has
// changed since (cells::tree_generation): a question is then one look-up, found or not, in place
// of a walk of the whole tree. The keys are the cells' own identifier texts, which last as long
// as the generation does.
class IdentIndex {
 public:
  ParamCell* param(DataCell* root, const char* ident);
  rt::Object* attribute(DataCell* root, const char* ident);
  // Walks of the tree and questions so far, for the measurements of its cost.
  uint64_t builds() const { return builds_; }
  uint64_t questions() const { return questions_; }

 private:
  struct Map {
    uint64_t generation = 0;
    DataCell* root = nullptr;
    std::unordered_map<std::string_view, rt::Object*> cells;
  };
  rt::Object* look_up(Map& m, DataCell* root, const char* ident, bool results);
  Map params_, attributes_;
  uint64_t builds_ = 0, questions_ = 0;
};

}  // namespace app_cells
