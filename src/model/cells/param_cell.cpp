/*
 * Keeps parameter cells in a tree whose links are a list of children going down and a plain back
 * pointer going up. Calls up the tree go through by-name operations, because a parent may be a
 * ParamCell or a DataCell; passes down it go through each_child, which hands both kinds to their
 * own operation. Paths are built from idents and cached, so a cell can keep its path after it
 * leaves the tree. Changes to the tree's shape announce themselves through cells::tree_changed.
 * Releasing a subtree is the work of freeChildren, while terminate only lets the children go.
 */
#include "model/cells/param_cell.h"

#include <cstring>
#include <string>

#include "core/hooks.h"
#include "model/cells/cell_text.h"
#include "model/cells/data_cell.h"
#include "model/cells/data_tree_dumper.h"
#include "model/cells/label_lookup.h"
#include "runtime/archive/archive_checks.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/owners.h"

TS_CLASS(ParamCell, rt::Object, TS_PARAMCELL_DESC, rt::Archivable::yes,
         TS_FIELDS(parent_, children_, label_, ident_, pathName_, readOnly_, valid_, invalidWhenFiled_, menuKey_),
         TS_OP("identSTR:", identSTR), TS_OP("identSTR", identSTR), TS_OP("labelSTR:", labelSTR),
         TS_OP("labelSTR", labelSTR), TS_OP("parent", parent), TS_OP("parent:", parent), TS_OP("children", children),
         TS_OP("root", root), TS_OP("pathName", pathName), TS_OP("lookupCell:", lookupCell),
         TS_LABEL_LOOKUP_OP(ParamCell),
         TS_OP("addChild:", addChildObject), TS_OP("addChild:after:", addChildAfter), TS_OP("removeItem:", removeItem),
         TS_OP("removeFromParent", removeFromParent), TS_OP("addAllToCltn:", addAllToCltn),
         TS_OP("describeContext:", describeContext), TS_OP("configClass", configClass), TS_OP("config", config),
         TS_OP("menuWithSelector:receiver:", menuWithSelectorReceiver), TS_OP("readOnly:", readOnly),
         TS_OP("readOnly", readOnly), TS_OP("dataValid", dataValid), TS_OP("reset", reset),
         TS_OP("resetAll", resetAll), TS_OP("share", share), TS_OP("shareAll", shareAll), TS_OP("revert", revert),
         TS_OP("revertAll", revertAll), TS_OP("copyContentsFrom:", copyContentsFrom),
         TS_OP("dataInvalidWhenFiledIn:", dataInvalidWhenFiledIn),
         TS_OP("dataInvalidWhenFiledIn", dataInvalidWhenFiledIn), TS_OP("menuKey:", menuKey),
         TS_OP("menuKey", menuKey), TS_OP("valueDescr", valueDescr), TS_OP("valueDescr:", valueDescr),
         TS_OP("addSettingsToCltn:level:", addSettingsToCltn), TS_OP("addTreeListToCltn:indent:", addTreeListToCltn),
         TS_OP("disconnectFromTree", disconnectFromTree), TS_OP("freeChildren", freeChildren));

// Label and ident start as empty texts here, but the ArchiveInit constructor leaves both null.
// That is why the setters make them on demand and the getters answer "" for null.
ParamCell::ParamCell() : label_(rt::make<rt::CharString>()), ident_(rt::make<rt::CharString>()) {}

ParamCell* ParamCell::identSTR(const char* text) {
  cells::tree_changed();
  if (!ident_) ident_ = rt::make<rt::CharString>();
  ident_->assignSTR(text);
  return this;
}

ParamCell* ParamCell::labelSTR(const char* text) {
  if (!label_) label_ = rt::make<rt::CharString>();
  label_->assignSTR(text);
  return this;
}

// Sets the back pointer alone and touches no child list; addChild calls it once the cell is in the
// list.
ParamCell* ParamCell::parent(rt::Object* p) {
  parent_ = p;
  return this;
}

// Takes the list as it is: the former list is not freed and the members' parents are not set, so
// both stay with the caller.
ParamCell* ParamCell::children(rt::OrdCltn* list) {
  cells::tree_changed();
  children_ = list;
  return this;
}

// A parent that does not answer "root" is itself taken as the root, so the climb ends there.
rt::Object* ParamCell::root() {
  if (!parent_) return this;
  if (parent_->respondsTo(rt::sel<"root">)) return parent_->perform(rt::sel<"root">).obj();
  return parent_;
}

// Built on the first call and then kept: under a parent whose path is "A", a cell with ident "B"
// answers "A/B". Callers that are about to drop parent_ call this first, while the full path can
// still be built.
rt::CharString* ParamCell::pathName() {
  if (pathName_) return pathName_;
  if (!parent_) {
    pathName_ = rt::make<rt::CharString>(identSTR());
  } else {
    std::string p = cells::text_of(parent_, "pathName");
    p += "/";
    p += identSTR();
    pathName_ = rt::make<rt::CharString>(p);
  }
  return pathName_;
}

namespace {
// A menu's children are parameter cells and, in attribute menus, result cells (data cells): every
// walk over them goes through here, each kind to its own operation.
template <class OnParam, class OnData>
void each_child(rt::OrdCltn* list, OnParam onParam, OnData onData) {
  // A null list counts as empty, so cells that never had a child need no test of their own.
  if (!list) return;
  for (uint32_t i = 0; i < list->size(); ++i) {
    rt::Object* o = list->at(static_cast<int>(i));
    if (o->isKindOf(ParamCell::staticClass()))
      onParam(static_cast<ParamCell*>(o));
    else if (o->isKindOf(DataCell::staticClass()))
      onData(static_cast<DataCell*>(o));
  }
}
}  // namespace

// With "/A/B" on cell A, the leading slash is skipped, the first part matches, and the children
// are asked for "B"; B then finds the path at its end and answers itself. The first child to
// answer wins, as the found test keeps later ones from being asked.
rt::Object* ParamCell::lookupCell(const char* path) {
  if (!path) return nullptr;
  if (*path == '/') ++path;
  const char* slash = cells::path_part_is(path, identSTR());
  if (!slash) return nullptr;
  if (!*slash) return this;
  rt::Object* found = nullptr;
  each_child(
      children_, [&](ParamCell* c) { if (!found) found = c->lookupCell(slash + 1); },
      [&](DataCell* c) { if (!found) found = c->lookupCell(slash + 1); });
  return found;
}

// Matches the label at cur against this cell, then passes cur + 1 to the children until max is
// reached. For three labels with max 2, the cell matching index 2 is the answer. An index outside
// the list, or an entry that is no CharString, matches nothing.
rt::Object* ParamCell::lookupCellViaLabelCltn(rt::OrdCltn* labels, int32_t cur, int32_t max, int32_t* fail) {
  if (!labels || cur < 0 || cur >= static_cast<int32_t>(labels->size())) return nullptr;
  auto* name = labels->at(cur)->isKindOf(rt::CharString::staticClass())
                   ? static_cast<rt::CharString*>(labels->at(cur))
                   : nullptr;
  int32_t reached = cur;
  rt::Object* found = nullptr;
  if (name && cells::labels_match(name->str(), labelSTR())) {
    if (cur == max) return this;
    if (cur > max) return nullptr;
    reached = cur + 1;
    each_child(
        children_,
        [&](ParamCell* c) { if (!found) found = c->lookupCellViaLabelCltn(labels, cur + 1, max, fail); },
        [&](DataCell* c) { if (!found) found = c->lookupCellViaLabelCltn(labels, cur + 1, max, fail); });
  }
  // Raised but never lowered, so after a failed look-up it holds the deepest index that was tried
  // without success. If labels 0 and 1 match and 2 does not, it ends at 2, provided the caller
  // started it no higher.
  if (!found && fail && *fail < reached) *fail = reached;
  return found;
}

// The marker may stand anywhere in the ident, not just at its start.
bool ParamCell::isCustomControlIdent(const char* ident) { return ident && strstr(ident, "P_CUSTOM_CONTROL_"); }

ParamCell* ParamCell::addChild(ParamCell* cell) {
  if (!cell) return this;
  cells::tree_changed();
  if (cell == this || cell == parent_) {
    tb_printf(" paramCell recursion: %s\n", cell->identSTR());
    error("ParamCell recursion");
    return this;
  }
  if (!children_) children_ = rt::make<rt::OrdCltn>();
  // A cell stands in the list once at most; a second entry would be released twice by
  // freeChildren.
  if (children_->contains(cell)) return this;
  if (!*cell->identSTR()) error(rt::sel<"addChild:">, "ident not assigned");
  if (isCustomControlIdent(cell->identSTR())) {
    // A custom control whose ident has no number is reported; when the report returns it is
    // still added, counted as number 0.
    int32_t number = 0;
    if (!cells::custom_number(cell->identSTR(), &number)) error(rt::sel<"addChild:">, "invalid custom control number");
    // Custom controls stay at the front of the list in ascending number. Adding number 2 to
    // controls 1 and 3 followed by a plain cell passes 1, stops at 3 and inserts at index 1. The
    // first cell that is no custom control also ends the search, and an equal number puts the new
    // cell before the old one.
    uint32_t at = 0;
    for (; at < children_->size(); ++at) {
      rt::Object* o = children_->at(static_cast<int>(at));
      if (!o->isKindOf(staticClass())) break;
      auto* c = static_cast<ParamCell*>(o);
      if (!isCustomControlIdent(c->identSTR())) break;
      int32_t other = 0;
      if (cells::custom_number(c->identSTR(), &other) && other >= number) break;
    }
    children_->atInsert(static_cast<int>(at), cell);
    // Sent when the cell is already in the list but before its own parent is set.
    if (parent_ && parent_->respondsTo(rt::sel<"addCustomControl:">))
      parent_->perform(rt::sel<"addCustomControl:">, cell);
  } else {
    children_->add(cell);
  }
  cell->parent(this);
  return this;
}

ParamCell* ParamCell::addChild(DataCell* cell) {
  if (!cell) return this;
  cells::tree_changed();
  if (!children_) children_ = rt::make<rt::OrdCltn>();
  if (children_->contains(cell)) return this;
  if (!*cell->identSTR()) error(rt::sel<"addChild:">, "ident not assigned");
  children_->add(cell);
  return this;
}

// Null passes both tests and reaches the ParamCell overload, which ignores it.
ParamCell* ParamCell::addChildObject(rt::Object* cell) {
  if (cell && cell->isKindOf(DataCell::staticClass())) return addChild(static_cast<DataCell*>(cell));
  if (cell && !cell->isKindOf(staticClass())) {
    error(rt::sel<"addChild:">, "%s is neither a parameter nor a result cell", cell->name());
    return this;
  }
  return addChild(static_cast<ParamCell*>(cell));
}

// Appends when other is null or not a child here. The place is the caller's choice, so custom
// controls are not sorted by number as in addChild.
ParamCell* ParamCell::addChildAfter(ParamCell* cell, ParamCell* other) {
  if (!cell) return this;
  cells::tree_changed();
  if (cell == this || cell == parent_) {
    tb_printf(" paramCell recursion: %s\n", cell->identSTR());
    error("ParamCell recursion");
    return this;
  }
  if (!children_) children_ = rt::make<rt::OrdCltn>();
  if (children_->contains(cell)) return this;
  if (other && children_->contains(other))
    children_->insertAfter(cell, other);
  else
    children_->add(cell);
  cell->parent(this);
  return this;
}

// Answers null when the cell is not a child, and then changes nothing. A removed cell is handed
// back without being freed.
ParamCell* ParamCell::removeItem(ParamCell* cell) {
  if (!children_ || !cell || !children_->remove(cell)) return nullptr;
  cells::tree_changed();
  cell->parent_ = nullptr;
  return cell;
}

ParamCell* ParamCell::removeFromParent() {
  if (parent_ && parent_->respondsTo(rt::sel<"removeItem:">)) parent_->perform(rt::sel<"removeItem:">, this);
  return this;
}

// This cell goes in before its descendants, so the list is in tree order.
ParamCell* ParamCell::addAllToCltn(rt::OrdCltn* list) {
  list->add(this);
  each_child(children_, [&](ParamCell* c) { c->addAllToCltn(list); }, [](DataCell*) {});
  return this;
}

// Goes from the nearest parent outwards: for a cell in B, itself in A, the text gains "\n B \n A
// ".
ParamCell* ParamCell::describeContext(rt::CharString* text) {
  if (!parent_ || !text) return this;
  text->concatSTR("\n ");
  text->concatSTR(cells::text_of(parent_, "labelSTR").c_str());
  text->concatSTR(" ");
  if (parent_->respondsTo(rt::sel<"describeContext:">)) parent_->perform(rt::sel<"describeContext:">, text);
  return this;
}

const rt::Class* ParamCell::configClass() {
  subclassResponsibility(rt::sel<"configClass">);
  return nullptr;
}

// Finds the dependent that is exactly of the configuration class, not of a subclass, and whose
// client is this cell.
rt::Object* ParamCell::config() {
  rt::OrdCltn* deps = dependents();
  if (!deps) return nullptr;
  const rt::Class* cc = nullptr;
  for (uint32_t i = 0; i < deps->size(); ++i) {
    rt::Object* d = deps->at(static_cast<int>(i));
    // Asked only once there is a dependent to compare, so a cell without dependents never reaches
    // the base configClass and its error report.
    if (!cc) cc = configClass();
    if (cc && d->isMemberOf(cc) && d->respondsTo(rt::sel<"client">) &&
        d->perform(rt::sel<"client">).obj() == this)
      return d;
  }
  return nullptr;
}

// The menu class is looked up by name at run time; if it is not registered, the answer is null and
// no entry is made.
rt::Object* ParamCell::menuWithSelectorReceiver(rt::Sel op, rt::Object* receiver) {
  const rt::Class* menu = rt::class_named("Menu1");
  if (!menu) return nullptr;
  rt::Object* entry = menu->perform(rt::sel<"str:">, labelSTR()).obj();
  if (!entry) return nullptr;
  entry->perform(rt::sel<"selector:receiver:">, op, receiver);
  entry->perform(rt::sel<"dataObject:">, this);
  return entry;
}

ParamCell* ParamCell::printOn(FILE* file) {
  fprintf(file, "%s %s\n", labelSTR(), pathName()->str());
  return this;
}

// Dependents hear of a real change only; setting the same flag again is silent.
ParamCell* ParamCell::readOnly(int32_t flag) {
  if (flag != readOnly_) {
    readOnly_ = flag;
    changed(rt::sel<"readOnly:">);
  }
  return this;
}

// Clears the valid flag and notifies once; a cell that is already invalid sends nothing.
ParamCell* ParamCell::reset() {
  if (valid_) {
    valid_ = 0;
    changed();
  }
  return this;
}

// The same operation of every child, parameter or result cell.
#define TS_EACH_CHILD(expr) each_child(children_, [&](ParamCell* c_) { c_->expr; }, [&](DataCell* c_) { c_->expr; })

ParamCell* ParamCell::resetAll() {
  reset();
  TS_EACH_CHILD(resetAll());
  return this;
}

ParamCell* ParamCell::share() {
  shared();
  return this;
}

ParamCell* ParamCell::shareAll() {
  share();
  TS_EACH_CHILD(shareAll());
  return this;
}

// Result cells are passed over here, unlike in resetAll and shareAll.
ParamCell* ParamCell::revertAll() {
  revert();
  each_child(children_, [](ParamCell* c) { c->revertAll(); }, [](DataCell*) {});
  return this;
}

// Takes effect in awakeFrom, which then clears the valid flag, and in addSettingsToCltn, which
// leaves out such a cell if it has no children.
ParamCell* ParamCell::dataInvalidWhenFiledIn(int32_t flag) {
  invalidWhenFiled_ = flag;
  return this;
}

// Stored in eight bits, so a key outside -128 to 127 does not keep its value. Key 0 keeps the cell
// and its subtree out of the settings listing.
ParamCell* ParamCell::menuKey(int32_t key) {
  menuKey_ = static_cast<int8_t>(key);
  return this;
}

namespace {
// Trimming comes first so that a colon followed by blanks is still the last character; "Width: "
// gives "Width". One colon at most is removed.
std::string label_without_colon(const char* label) {
  std::string l = cells::trimmed(label);
  if (!l.empty() && l.back() == ':') l.pop_back();
  return l;
}
}  // namespace

ParamCell* ParamCell::addSettingsToCltn(rt::OrdCltn* list, int32_t level) {
  if (menuKey_ == 0) return this;
  bool hasChildren = children_ && children_->size() > 0;
  // A group with children is still written despite the flag, since its line heads the settings
  // below it.
  if (!hasChildren && invalidWhenFiled_) return this;
  std::string line = cells::level_prefix(level) + label_without_colon(labelSTR());
  // A cell never set writes its label alone: its "?" would not read back as it was (a number
  // takes it as a set no-value, a surface selection refuses it), and a label line reads as nothing.
  if (rt::CharString* v = dataValid() ? valueDescr() : nullptr) {
    // valueDescr answers a new text that belongs to the caller, hence the free after its contents
    // are copied.
    line += " = " + cells::trimmed(v->str());
    v->free();
  }
  cells::add_line(list, line);
  TS_EACH_CHILD(addSettingsToCltn(list, level + 1));
  return this;
}

ParamCell* ParamCell::addTreeListToCltn(rt::OrdCltn* list, int32_t indent) {
  std::string l = labelSTR();
  if (!l.empty() && l.back() == ':') l.pop_back();
  // Bounds the blanks written to 0 to 256, so a negative indent cannot turn into a huge size_t; -3
  // gives 0 and 300 gives 256.
  int32_t n = indent < 0 ? 0 : indent > 256 ? 256 : indent;
  cells::add_line(list, std::string(static_cast<size_t>(n), ' ') + l);
  TS_EACH_CHILD(addTreeListToCltn(list, indent + 2));
  return this;
}

// A group writes no line of its own but adds its label to the prefix: prefix "Scan" and label
// "Area" give "Scan / Area" for the children. A cell without children writes one line, and only if
// there is a dumper to format it.
ParamCell* ParamCell::addDataTreeDescrToCltn(rt::OrdCltn* list, rt::CharString* dataSetName, rt::CharString* prefix,
                                              DataTreeDumper* dumper) {
  if (!dataSetName) error("dataSetNameIn = nil");
  if (children_ && children_->size() > 0) {
    std::string p = prefix && *prefix->str() ? std::string(prefix->str()) + " / " + labelSTR() : labelSTR();
    rt::Owned<rt::CharString> childPrefix(rt::make<rt::CharString>(p));
    each_child(
        children_, [&](ParamCell* c) { c->addDataTreeDescrToCltn(list, dataSetName, childPrefix.get(), dumper); },
        [&](DataCell* c) { c->addDataTreeDescrToCltn(list, dataSetName, childPrefix.get(), dumper); });
    return this;
  }
  if (!dumper) return this;
  rt::Owned<rt::CharString> component(rt::make<rt::CharString>());
  rt::Owned<rt::CharString> operation(rt::make<rt::CharString>());
  dumper->getCellTypeInfo(this, component.get(), operation.get());
  list->add(dumper->formatCellDescr(dataSetName, prefix, component.get(), operation.get(), label_));
  return this;
}

// Writes the cell without its tree. The path is built first, while the parent is known; both links
// are then hidden from the base method and put back afterwards.
rt::Object* ParamCell::fileOutFor(rt::AsciiFiler* filer) {
  pathName();
  rt::Object* p = parent_;
  rt::OrdCltn* c = children_;
  parent_ = nullptr;
  children_ = nullptr;
  rt::Object* answer = Object::fileOutFor(filer);
  parent_ = p;
  children_ = c;
  return answer;
}

// A parameter cell's parent is a parameter cell or a data cell: the chain goes through both.
const char* ParamCell::checkArchived() {
  if (const char* why = rt::archived_chain_error(this, [](rt::Object* o) -> rt::Object* {
        if (o->isKindOf(staticClass())) return static_cast<ParamCell*>(o)->parent_;
        if (o->isKindOf(DataCell::staticClass())) return static_cast<DataCell*>(o)->parent();
        return nullptr;
      }))
    return why;
  if (!children_) return nullptr;
  // The list checks itself before its members are read. The loop then refuses nil, which
  // each_child would call through, and other classes, which each_child would silently skip.
  if (const char* why = children_->checkArchived()) return why;
  for (uint32_t i = 0; i < children_->size(); ++i) {
    rt::Object* m = children_->at(static_cast<int>(i));
    if (!m) return "a list of its members holds nil";
    if (!m->isKindOf(staticClass()) && !m->isKindOf(DataCell::staticClass()))
      return "a list of its members holds an object of another class";
  }
  return nullptr;
}

// The parent link is only a back pointer, so it must not count as an owner of the parent.
void ParamCell::disownLinks() {
  Object::disownLinks();
  if (parent_) parent_->notOwner();
}

rt::Object* ParamCell::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object* answer = Object::awakeFrom(filer);
  // Cleared directly, without telling dependents as reset would.
  if (invalidWhenFiled_) valid_ = 0;
  return answer;
}

// The copy stands outside any tree, with neither parent nor children, but keeps the path text. The
// three texts are duplicated because terminate frees them, and a shared pointer would be freed by
// both cells.
rt::Object* ParamCell::copy() {
  auto* c = static_cast<ParamCell*>(shallowCopy());
  if (!c) return nullptr;
  c->parent_ = nullptr;
  c->children_ = nullptr;
  c->label_ = label_ ? rt::make<rt::CharString>(label_->str()) : nullptr;
  c->ident_ = ident_ ? rt::make<rt::CharString>(ident_->str()) : nullptr;
  c->pathName_ = pathName_ ? rt::make<rt::CharString>(pathName_->str()) : nullptr;
  return c;
}

ParamCell* ParamCell::disconnectFromTree() {
  cells::tree_changed();
  // Must come before removeFromParent, which clears parent_ by way of removeItem; afterwards the
  // path would be the bare ident.
  pathName();
  removeFromParent();
  freeChildren();
  parent_ = nullptr;
  children_ = nullptr;
  return this;
}

ParamCell* ParamCell::freeChildren() {
  cells::tree_changed();
  rt::OrdCltn* list = children_;
  // Detached before the walk, so that a child calling back into removeItem finds no list and
  // cannot shift the entries being walked.
  children_ = nullptr;
  if (!list) return this;
  each_child(
      list,
      [this](ParamCell* c) {
        c->freeChildren();
        // A child that another holder keeps alive outlives this group and must not point back at it.
        if (c->parent_ == this) c->parent_ = nullptr;
        c->free();
      },
      [](DataCell* c) {
        c->freeChildren();
        c->free();
      });
  // Goes last, when the walk over its members is done.
  list->free();
  return this;
}

void ParamCell::terminate() {
  cells::tree_changed();
  // Done while parent_ is still set, so that the parent's list does not keep a pointer to a dead
  // cell.
  removeFromParent();
  if (children_) {
    // The children are released by freeChildren of their owner; they only lose their parent.
    each_child(
        children_, [this](ParamCell* c) { if (c->parent_ == this) c->parent_ = nullptr; }, [](DataCell*) {});
    children_->free();
    children_ = nullptr;
  }
  // Each pointer is freed if present and nulled through its address, so no field is left pointing
  // at a released text.
  for (rt::CharString** t : {&label_, &ident_, &pathName_}) {
    if (*t) (*t)->free();
    *t = nullptr;
  }
  Object::terminate();
}
