/*
 * Keeps a tree of interface configurations, each with at most one back, an ordered list of fronts
 * and a client cell it can listen to as a dependent. The client is held as a pointer and as a path
 * of identifiers; lookupClients turns the path into the pointer again, starting from the master's
 * client, so the master has to be set before. Operations such as activateAll do the node itself
 * and then recurse through its fronts. Share counts and the ownership of the client decide what is
 * freed: terminate merely detaches the fronts, whereas freeFrontConfigs takes down those without
 * another holder.
 */
#include "model/cells/config.h"

#include <cstring>
#include <string>

#include "core/hooks.h"
#include "model/cells/cell_text.h"
#include "runtime/archive/archive_checks.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"

TS_CLASS(Config, rt::Object, "#SS@@@@@LLii", rt::Archivable::yes,
         TS_FIELDS(masterConfig_, client_, clientPathName_, backConfig_, frontConfigs_, origin_, extent_,
                   sharedWhenAttached_, active_),
         TS_FACTORY("createInterfaceFor:masterConfig:", createInterfaceFor), TS_OP("masterConfig:", masterConfig),
         TS_OP("masterConfig", masterConfig), TS_OP("client:", client), TS_OP("client", client),
         TS_OP("clientPathNameSTR:", clientPathNameSTR), TS_OP("clientPathNameSTR", clientPathNameSTR),
         TS_OP("clientPathName", clientPathName), TS_OP("lookupClients", lookupClients),
         TS_OP("engageClients", engageClients), TS_OP("engageClientsAll", engageClientsAll),
         TS_OP("disengageClients", disengageClients), TS_OP("disengageClientsAll", disengageClientsAll),
         TS_OP("takeOwnershipOfClients", takeOwnershipOfClients),
         TS_OP("takeOwnershipOfClientsAll", takeOwnershipOfClientsAll), TS_OP("activate", activate),
         TS_OP("deactivate", deactivate), TS_OP("activateAll", activateAll), TS_OP("deactivateAll", deactivateAll),
         TS_OP("active", active), TS_OP("viewClass", viewClass), TS_OP("view", view), TS_OP("config", config),
         TS_OP("backConfig:", backConfig), TS_OP("backConfig", backConfig), TS_OP("frontConfigs", frontConfigs),
         TS_OP("addFrontConfig:", addFrontConfig), TS_OP("attachTo:", attachTo),
         TS_OP("removeFrontConfig:", removeFrontConfig), TS_OP("removeFromBackConfig", removeFromBackConfig),
         TS_OP("moveToFront", moveToFront), TS_OP("moveToBack", moveToBack),
         TS_OP("moveToBackLayerOffset:", moveToBackLayerOffset), TS_OP("origin:", origin), TS_OP("origin", origin),
         TS_OP("extent:", extent), TS_OP("extent", extent), TS_OP("moveBy:", moveBy),
         TS_OP("originCompare:", originCompare), TS_OP("addToCltn:configsOfKind:", addToCltnConfigsOfKind),
         TS_OP("sharedWhenAttached:", sharedWhenAttached), TS_OP("patchConfigsAll", patchConfigsAll),
         TS_OP("delete", deleteConfig), TS_OP("freeFrontConfigs", freeFrontConfigs));

namespace {
Config* front_at(rt::OrdCltn* list, uint32_t i) { return static_cast<Config*>(list->at(static_cast<int>(i))); }
}  // namespace

namespace {

// Siblings may share an identifier (a cell's tilt of the test and of the reference area), and a
// path of identifiers then finds the first of them. Such a part of a client's path carries the
// cell's label too, "IDENT[Label]", and the look-up picks the sibling of that label; paths of
// cells with identifiers of their own stay as they were.
rt::Object* obj_of(rt::Object* o, rt::Sel op) {
  // Null stands both for a missing object and for an operation it does not know, so callers need
  // one test only.
  return o && o->respondsTo(op) ? o->perform(op).obj() : nullptr;
}

// The list of `parent` that holds cells of `ident`: a data cell keeps its buttons, controls,
// attributes and results apart by the identifier's first letter; a parameter has one list.
rt::Object* list_for(rt::Object* parent, const std::string& ident) {
  // Knowing "actuators" is what marks a data cell here; any other parent is asked for its
  // children.
  if (!parent->respondsTo(rt::sel<"actuators">)) return obj_of(parent, rt::sel<"children">);
  switch (ident.empty() ? 0 : ident[0]) {
    case 'A': return obj_of(parent, rt::sel<"attributes">);
    case 'B': return obj_of(parent, rt::sel<"actuators">);
    case 'D': return obj_of(parent, rt::sel<"children">);
    case 'P': return obj_of(parent, rt::sel<"parameters">);
    // With an empty identifier or another first letter there is no list, each_member visits
    // nothing and the look-up fails.
    default: return nullptr;
  }
}

template <class F>
void each_member(rt::Object* list, F f) {
  // The list comes from a call by name, so its class is tested before the cast.
  if (!list || !list->isKindOf(rt::OrdCltn::staticClass())) return;
  auto* l = static_cast<rt::OrdCltn*>(list);
  for (uint32_t i = 0; i < l->size(); ++i) f(l->at(static_cast<int>(i)));
}

bool shares_ident(rt::Object* parent, const std::string& ident) {
  int same = 0;
  each_member(list_for(parent, ident), [&](rt::Object* m) {
    if (m->respondsTo(rt::sel<"identSTR">) && cells::text_of(m, "identSTR") == ident) ++same;
  });
  // The parent's list normally includes the cell itself, so one match is expected and a second
  // makes the identifier ambiguous.
  return same > 1;
}

std::string qualified_path(rt::Object* cell) {
  const std::string ident = cells::text_of(cell, "identSTR");
  rt::Object* parent = obj_of(cell, rt::sel<"parent">);
  // The recursion climbs to the cell without a parent, whose identifier stands alone, and appends
  // the parts on the way back: "APP/P_TILT[Test]" when two siblings are called P_TILT,
  // "APP/P_TILT" when only one is.
  if (!parent) return ident;
  std::string part = ident;
  if (shares_ident(parent, ident)) part += "[" + cells::text_of(cell, "labelSTR") + "]";
  return qualified_path(parent) + "/" + part;
}

// Walks a path with labelled parts from the application down; nil when a part finds no cell.
rt::Object* lookup_qualified(rt::Object* app, const std::string& path) {
  rt::Object* at = nullptr;
  size_t pos = 0;
  while (pos <= path.size()) {
    const size_t open = path.find_first_of("[/", pos);
    std::string ident = path.substr(pos, open == std::string::npos ? std::string::npos : open - pos);
    std::string label;
    bool labelled = false;
    size_t next = open;
    if (open != std::string::npos && path[open] == '[') {
      // A label may contain '/', so its end is sought as "]/" and not as the next slash. In
      // "APP/P_X[a/b]" there is no "]/", the label runs to the last character and reads a/b; if
      // that character is not ']', the look-up fails.
      size_t close = path.find("]/", open);
      if (close == std::string::npos) {
        close = path.size() - 1;
        if (path[close] != ']') return nullptr;
      }
      label = path.substr(open + 1, close - open - 1);
      labelled = true;
      // This is the '/' after the bracket or the end of the path, so labelled and plain parts go
      // on alike below.
      next = close + 1;
    }
    rt::Object* found = nullptr;
    auto matches = [&](rt::Object* m) {
      return m->respondsTo(rt::sel<"identSTR">) && cells::text_of(m, "identSTR") == ident &&
             (!labelled || cells::text_of(m, "labelSTR") == label);
    };
    // The first part must name the application itself; later parts are sought among the members of
    // the cell found before.
    if (!at) {
      found = matches(app) ? app : nullptr;
    } else {
      each_member(list_for(at, ident), [&](rt::Object* m) {
        // each_member cannot stop early, so the test on found is what keeps the first match.
        if (!found && matches(m)) found = m;
      });
    }
    if (!found) return nullptr;
    at = found;
    if (next == std::string::npos || next >= path.size()) return at;
    pos = next + 1;
  }
  return at;
}

}  // namespace

Config* Config::createInterfaceFor(const rt::Class* cls, rt::Object* cell, Config* master) {
  rt::Object* o = cls ? cls->create() : nullptr;
  if (!o || !o->isKindOf(staticClass())) {
    // The caller receives only null and could not free an object of the wrong class, so it is
    // freed here.
    if (o) o->free();
    return nullptr;
  }
  auto* c = static_cast<Config*>(o);
  c->client_ = cell;
  c->masterConfig_ = master;
  if (cell) {
    cell->perform(rt::sel<"addDependent:">, c);
    std::string path = cells::text_of(cell, "pathName");
    // The plain path is kept as long as it leads back to this very cell. When lookupCell: answers
    // something else, such as a sibling with the same identifier, the labelled path takes its
    // place, so that lookupClients can tell the siblings apart later.
    if (path.find('/') != std::string::npos && cell->respondsTo(rt::sel<"root">)) {
      rt::Object* root = cell->perform(rt::sel<"root">).obj();
      if (root && root->respondsTo(rt::sel<"lookupCell:">) &&
          root->perform(rt::sel<"lookupCell:">, path.c_str()).obj() != cell)
        path = qualified_path(cell);
    }
    if (!path.empty()) c->clientPathNameSTR(path.c_str());
  }
  // This runs last, so that it finds client, master and path in place.
  c->initInterface();
  return c;
}

Config* Config::masterConfig(Config* master) {
  masterConfig_ = master;
  // The whole subtree has to name the same master, because lookupClients starts each search from
  // the master's client.
  for (uint32_t i = 0; i < cells::count_of(frontConfigs_); ++i) front_at(frontConfigs_, i)->masterConfig(master);
  return this;
}

Config* Config::client(rt::Object* cell) {
  // An owned client is given up when another cell, or null, replaces it; passing the same cell
  // again keeps it and its ownership. The dependency goes before the free, so the client cannot
  // notify this object while it ends. The new cell is not listened to until activate.
  if (ownsClient_ && client_ && cell != client_) {
    client_->removeDependent(this);
    client_->free();
    ownsClient_ = false;
  }
  client_ = cell;
  return this;
}

// No text leaves no path, not an empty one: disengaging keeps a client that has no path.
Config* Config::clientPathNameSTR(const char* text) {
  if (!text) {
    if (clientPathName_) clientPathName_->free();
    clientPathName_ = nullptr;
    return this;
  }
  if (!clientPathName_) clientPathName_ = rt::make<rt::CharString>();
  clientPathName_->assignSTR(text);
  return this;
}

int32_t Config::lookupClients() {
  // A client already set, or no path at all, counts as success because there is nothing to look
  // up.
  if (client_ || !clientPathName_) return 1;
  const char* path = clientPathName_->str();
  rt::Object* app = masterConfig_ ? masterConfig_->client_ : nullptr;
  if (app && *path && std::strchr(path, '['))
    client_ = lookup_qualified(app, path);
  else if (app && *path && app->respondsTo(rt::sel<"lookupCell:">))
    client_ = app->perform(rt::sel<"lookupCell:">, path).obj();
  if (client_) return 1;
  // A path containing OBSOLETE passes without a message and leaves client_ null, so an answer of 1
  // does not promise a client.
  if (strstr(path, "OBSOLETE")) return 1;
  tb_printf("In %s |%s|\n", name(), "lookupClients");
  if (*path)
    tb_printf("\t%s cannot find this path:\n\t\t%s\n", name(), path);
  else
    tb_printf("\t%s client path name is NULL\n", name());
  return 0;
}

int32_t Config::engageClientsAll() {
  // The first failure ends the walk: later fronts are not tried, and those engaged before it are
  // left engaged.
  if (!engageClients()) return 0;
  for (uint32_t i = 0; i < cells::count_of(frontConfigs_); ++i)
    if (!front_at(frontConfigs_, i)->engageClientsAll()) return 0;
  return 1;
}

Config* Config::disengageClients() {
  if (client_) {
    client_->removeDependent(this);
    // The pointer is dropped only when the path can find the cell again and the cell is not owned.
    // Clearing an owned one would lose the share that terminate has to free.
    if (clientPathName_ && !ownsClient_) client_ = nullptr;
  }
  return this;
}

Config* Config::disengageClientsAll() {
  disengageClients();
  for (uint32_t i = 0; i < cells::count_of(frontConfigs_); ++i) front_at(frontConfigs_, i)->disengageClientsAll();
  return this;
}

Config* Config::takeOwnershipOfClientsAll() {
  takeOwnershipOfClients();
  for (uint32_t i = 0; i < cells::count_of(frontConfigs_); ++i) front_at(frontConfigs_, i)->takeOwnershipOfClientsAll();
  return this;
}

Config* Config::activate() {
  active_ = 1;
  if (client_) client_->perform(rt::sel<"addDependent:">, this);
  return this;
}

Config* Config::deactivate() {
  active_ = 0;
  // Only the notifications stop; client_ stays, so activate can resume without a look-up.
  if (client_) client_->removeDependent(this);
  return this;
}

Config* Config::activateAll() {
  activate();
  for (uint32_t i = 0; i < cells::count_of(frontConfigs_); ++i) front_at(frontConfigs_, i)->activateAll();
  return this;
}

Config* Config::deactivateAll() {
  deactivate();
  for (uint32_t i = 0; i < cells::count_of(frontConfigs_); ++i) front_at(frontConfigs_, i)->deactivateAll();
  return this;
}

void Config::updateBecause(rt::Object* sender, rt::Sel aspect) {
  Object::updateBecause(sender, aspect);
  // The client is announcing its own end. Forgetting both the pointer and the ownership keeps
  // terminate from using or freeing it once more.
  if (sender && sender == client_ && aspect == rt::Sel(rt::sel<"free">)) {
    client_ = nullptr;
    ownsClient_ = false;
  }
}

const rt::Class* Config::viewClass() {
  subclassResponsibility(rt::sel<"viewClass">);
  return nullptr;
}

rt::Object* Config::view() {
  rt::OrdCltn* deps = dependents();
  if (!deps) return nullptr;
  const rt::Class* vc = viewClass();
  if (!vc) return nullptr;
  for (uint32_t i = 0; i < deps->size(); ++i) {
    rt::Object* d = deps->at(static_cast<int>(i));
    // Other objects can be dependents too, so the view must be of exactly the view class and name
    // this configuration as its own.
    if (d->isMemberOf(vc) && d->respondsTo(rt::sel<"config">) && d->perform(rt::sel<"config">).obj() == this) return d;
  }
  return nullptr;
}

Config* Config::backConfig(Config* back) {
  // With the flag set, the first attachment takes a share and detaching gives it back: a count of
  // 1 becomes 2, then 1 again. Passing from one back straight to another leaves the count alone.
  // Because more than one share is required, free only drops a share here and the object is still
  // there for the assignment below.
  if (sharedWhenAttached_) {
    if (!backConfig_ && back) {
      shared();
    } else if (backConfig_ && !back && shareCount() > 1) {
      free();
    }
  }
  backConfig_ = back;
  return this;
}

Config* Config::addFrontConfig(Config* front) {
  if (!front) return this;
  // Either case would close a loop, and the recursive walks through the fronts would not end.
  if (front == this || front == backConfig_) {
    error("Config recursion");
    return this;
  }
  if (!frontConfigs_) frontConfigs_ = rt::make<rt::OrdCltn>();
  // A front that is already here keeps its layer.
  if (frontConfigs_->contains(front)) return this;
  // Leaving the old back first keeps a configuration in one list at a time and returns the share
  // of the old attachment before the new one is taken.
  front->removeFromBackConfig();
  frontConfigs_->add(front);
  front->backConfig(this);
  return this;
}

Config* Config::attachTo(Config* back) {
  if (back) back->addFrontConfig(this);
  return this;
}

Config* Config::removeFrontConfig(Config* front) {
#ifndef NDEBUG
  // A front that outlived its back and still points at it: the shipped build would read freed
  // memory here. Only the debug builds keep a released object's memory (in quarantine) to tell.
  if (isReleased()) {
    rt::report(nullptr, "Class : |%s|\nMethod: |removeFrontConfig:|\nmessage sent to a freed object", name());
    return nullptr;
  }
#endif
  // Without a list the answer is null and front is left untouched. Otherwise its entry and its
  // back link go together, and backConfig returns the share taken by the attachment.
  if (!frontConfigs_) return nullptr;
  frontConfigs_->remove(front);
  if (front) front->backConfig(nullptr);
  return front;
}

Config* Config::removeFromBackConfig() {
  if (backConfig_) backConfig_->removeFrontConfig(this);
  return this;
}

Config* Config::moveToFront() {
  // The end of the list is the foremost layer and its start the rearmost. The answer of remove
  // guards the add, so a configuration missing from its back's list is not slipped in.
  if (backConfig_ && backConfig_->frontConfigs_ && backConfig_->frontConfigs_->remove(this))
    backConfig_->frontConfigs_->add(this);
  return this;
}

Config* Config::moveToBack() {
  if (backConfig_ && backConfig_->frontConfigs_ && backConfig_->frontConfigs_->remove(this))
    backConfig_->frontConfigs_->addFirst(this);
  return this;
}

Config* Config::moveToBackLayerOffset(int32_t n) {
  if (!backConfig_ || !backConfig_->frontConfigs_ || !backConfig_->frontConfigs_->remove(this)) return this;
  rt::OrdCltn* l = backConfig_->frontConfigs_;
  if (n < 0) n = 0;
  // Positions are counted after this one has been taken out: of five fronts four remain, so 4 or
  // more puts it foremost, and 0 or less rearmost.
  if (n > static_cast<int32_t>(l->size())) n = static_cast<int32_t>(l->size());
  l->atInsert(n, this);
  return this;
}

// A point is packed with x in the high 16 bits and y in the low 16: 0x000A0014 is (10, 20).
Config* Config::origin(uint32_t pt) {
  origin_ = pt;
  return this;
}

Config* Config::extent(uint32_t pt) {
  extent_ = pt;
  return this;
}

Config* Config::moveBy(uint32_t delta) {
  // An unset origin stops the move for the fronts too, since the walk below is not reached.
  if (origin_ == kUnset || delta == 0) return this;
  // The halves are added separately and wrap at 16 bits, so negative steps work and y does not
  // carry into x: (10, 20) moved by 0xFFFF0005, that is (-1, 5), becomes 0x00090019, or (9, 25).
  uint32_t x = ((origin_ >> 16) + (delta >> 16)) & 0xFFFF;
  uint32_t y = ((origin_ & 0xFFFF) + (delta & 0xFFFF)) & 0xFFFF;
  origin_ = (x << 16) | y;
  for (uint32_t i = 0; i < cells::count_of(frontConfigs_); ++i) front_at(frontConfigs_, i)->moveBy(delta);
  return this;
}

int32_t Config::originCompare(Config* other) const {
  if (!other) return 0;
  // Each half is read as signed, so 0xFFFF is -1 and sorts before 0. The smaller y comes first,
  // and x decides only between equal y.
  auto y = [](uint32_t p) { return static_cast<int16_t>(p & 0xFFFF); };
  auto x = [](uint32_t p) { return static_cast<int16_t>(p >> 16); };
  if (y(origin_) != y(other->origin_)) return y(origin_) > y(other->origin_) ? 1 : -1;
  if (x(origin_) != x(other->origin_)) return x(origin_) > x(other->origin_) ? 1 : -1;
  return 0;
}

Config* Config::addToCltnConfigsOfKind(rt::OrdCltn* list, const rt::Class* cls) {
  // Subclasses count as well, and a configuration enters the list before its fronts.
  if (isKindOf(cls)) list->add(this);
  for (uint32_t i = 0; i < cells::count_of(frontConfigs_); ++i) front_at(frontConfigs_, i)->addToCltnConfigsOfKind(list, cls);
  return this;
}

Config* Config::sharedWhenAttached(int32_t flag) {
  sharedWhenAttached_ = flag;
  return this;
}

Config* Config::patchConfigsAll() {
  const rt::Class* strCfg = rt::class_named("StrVwCfg");
  const rt::Class* timeCfg = rt::class_named("TimeVwCfg");
  for (uint32_t i = 0; i < cells::count_of(frontConfigs_); ++i) {
    Config* f = front_at(frontConfigs_, i);
    const char* path = f->clientPathNameSTR();
    // Only a front of exactly this class and path is exchanged for a time configuration. If either
    // class is unknown, nothing is exchanged and the walk simply goes deeper.
    if (strCfg && timeCfg && f->isMemberOf(strCfg) && path && strcmp(path, "APP/A_MISC/A_TIME") == 0) {
      rt::Object* o = timeCfg->create();
      if (!o || !o->isKindOf(staticClass())) continue;
      auto* t = static_cast<Config*>(o);
      t->masterConfig_ = masterConfig_;
      t->clientPathNameSTR(path);
      t->backConfig(this);
      t->origin_ = f->origin_;
      t->extent_ = f->extent_;
      t->perform(rt::sel<"labelSTR:">, f->perform(rt::sel<"labelSTR">));
      t->perform(rt::sel<"fontNameSTR:">, f->perform(rt::sel<"fontNameSTR">));
      t->perform(rt::sel<"layout:">, f->perform(rt::sel<"layout">));
      t->perform(rt::sel<"borderWidth:">, f->perform(rt::sel<"borderWidth">));
      // Storing at the same index keeps the layer, where addFrontConfig would put the new front
      // foremost. The old one is unhooked before its free, so its terminate finds no back to
      // leave.
      frontConfigs_->atPut(static_cast<int>(i), t);
      f->backConfig(nullptr);
      f->free();
    } else {
      f->patchConfigsAll();
    }
  }
  return this;
}

rt::Object* Config::fileOutFor(rt::AsciiFiler* filer) {
  Config* master = masterConfig_;
  rt::Object* cl = client_;
  rt::CharString* path = clientPathName_;
  if (clientPathName_ && client_) {
    std::string ident = cells::text_of(client_, "identSTR");
    bool custom = ident.find("P_CUSTOM_CONTROL") != std::string::npos ||
                  ident.find("D_CUSTOM_RESULT") != std::string::npos;
    // A cell that can be found again by its path is hidden while the base writes, which leaves the
    // path to stand for it. A custom cell, told by its identifier, stays visible to the base. The
    // members are put back afterwards because the object remains in use.
    if (!custom) client_ = nullptr;
  }
  rt::Object* answer = Object::fileOutFor(filer);
  masterConfig_ = master;
  client_ = cl;
  clientPathName_ = path;
  return answer;
}

const char* Config::checkArchived() {
  if (const char* why = rt::archived_chain_error(this, [](rt::Object* o) -> rt::Object* {
        // An object of another class ends the chain, so the cast is not made on it.
        return o->isKindOf(staticClass()) ? static_cast<Config*>(o)->backConfig_ : nullptr;
      }))
    return why;
  // A configuration serves a cell; one that served a configuration would own it, and two serving
  // each other, or a front serving its back, would keep each other alive for ever.
  if (client_ && client_->isKindOf(staticClass())) return "its client is a configuration";
  // This check has to come first, because the next one casts the fronts to Config without a test.
  if (const char* why = rt::archived_members_error(frontConfigs_, staticClass())) return why;
  return rt::archived_fronts_error(this, frontConfigs_, [](rt::Object* o) { return static_cast<Config*>(o)->backConfig_; });
}

void Config::disownLinks() {
  Object::disownLinks();
  // terminate frees neither the master nor the back, so these links must not count as owned.
  for (rt::Object* o : {static_cast<rt::Object*>(masterConfig_), static_cast<rt::Object*>(backConfig_)})
    if (o) o->notOwner();
}

rt::Object* Config::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object* answer = Object::awakeFrom(filer);
  // The saver writes a client only for a custom cell, which no tree holds: its share is ours.
  ownsClient_ = client_ != nullptr;
  return answer;
}

rt::Object* Config::copy() {
  auto* c = static_cast<Config*>(shallowCopy());
  if (!c) return nullptr;
  // Each terminate frees its own path text, so the copy needs a separate one. It also starts
  // detached, without a back or fronts, but with the same master.
  c->clientPathName_ = clientPathName_ ? rt::make<rt::CharString>(clientPathName_->str()) : nullptr;
  c->backConfig_ = nullptr;
  c->frontConfigs_ = nullptr;
  // The original and the copy will each free an owned client in terminate, so the copy takes a
  // share of its own.
  if (c->client_ && c->ownsClient_) c->client_->shared();
  if (c->client_) c->client_->perform(rt::sel<"addDependent:">, c);
  return c;
}

Config* Config::freeFrontConfigs() {
  rt::OrdCltn* list = frontConfigs_;
  // Clearing the member first means that a front calling removeFrontConfig meets no list, and not
  // one being taken apart.
  frontConfigs_ = nullptr;
  if (!list) return this;
  rt::OrdCltn* doomed = rt::make<rt::OrdCltn>();
  for (uint32_t i = 0; i < list->size(); ++i) {
    Config* f = front_at(list, i);
    // A front without another holder is gathered for freeing, the others are only detached. A
    // front with count 1 goes, while one shared when attached with count 2 lives on with 1.
    if (f->shareCount() < 2) {
      doomed->add(f);
      f->backConfig_ = nullptr;
    } else {
      f->backConfig(nullptr);
    }
  }
  list->free();
  for (uint32_t i = 0; i < doomed->size(); ++i) {
    Config* f = front_at(doomed, i);
    // Its own fronts have to go first, since terminate would merely detach them and leave them
    // behind.
    f->freeFrontConfigs();
    f->free();
  }
  doomed->free();
  return this;
}

Config* Config::deleteConfig() {
  if (client_) client_->removeDependent(this);
  client_ = nullptr;
  // A plain free would leave the fronts detached but alive, so they are taken down before it. The
  // null answer lets a caller clear its pointer in the same statement.
  freeFrontConfigs();
  free();
  return nullptr;
}

void Config::terminate() {
  flushEventsIfDue();
  // This comes while the object is still whole, because the back calls backConfig on it in return.
  removeFromBackConfig();
  // The dependency is removed before an owned client is freed, so that its end does not reach
  // updateBecause on an object already being dismantled.
  if (client_) client_->removeDependent(this);
  if (client_ && ownsClient_) client_->free();
  client_ = nullptr;
  ownsClient_ = false;
  if (clientPathName_) clientPathName_->free();
  clientPathName_ = nullptr;
  if (frontConfigs_) {
    // The fronts can outlive this object, so their back links are cleared lest they point at freed
    // memory. After freeFrontConfigs there is no list and nothing to do.
    for (uint32_t i = 0; i < frontConfigs_->size(); ++i) front_at(frontConfigs_, i)->backConfig(nullptr);
    frontConfigs_->free();
    frontConfigs_ = nullptr;
  }
  Object::terminate();
}
