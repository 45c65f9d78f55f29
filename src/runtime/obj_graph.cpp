#include "runtime/obj_graph.h"

#include <algorithm>
#include <unordered_map>

#include "runtime/class_def.h"
#include "runtime/flat_map.h"
#include "runtime/graph_walk.h"
#include "runtime/id_array.h"

namespace rt {

TS_CLASS(ObjGraph, Object, "#SS", Archivable::no, TS_FIELDS(), TS_FACTORY("over:unique:", over),
         TS_FACTORY("over:", over));

std::vector<Object*> ObjGraph::reachable(Object* root, bool unique) {
  std::vector<Object*> list;
  // A whole application's layout is walked before it is loaded: sets without a node per object.
  detail::FlatMap<Object*, bool, detail::AddressKey<Object>> listed, walked;
  if (!root) return list;
  list.push_back(root);
  listed.add(root);
  for (size_t i = 0; i < list.size(); ++i) {
    Object* o = list[i];
    if (!o || !walked.add(o)) continue;
    detail::visit_refs(o, [&](void* slot, const TypeOps& t) {
      Object* r = t.getRef(slot);
      if (unique && (!r || !listed.add(r))) return;
      list.push_back(r);
    });
  }
  return list;
}

Object* ObjGraph::sharedHolder(Object* root) {
  for (Object* o : reachable(root, true)) {
    if (o->shareCount() < 2) continue;
    bool holds = false;
    detail::visit_refs(o, [&](void* slot, const TypeOps& t) { holds = holds || t.getRef(slot); });
    if (holds) return o;
  }
  return nullptr;
}

IdArray* ObjGraph::over(Object* root, bool unique) {
  std::vector<Object*> list = reachable(root, unique);
  auto capacity = static_cast<uint32_t>((list.size() + 19) / 20 * 20);
  auto* a = make<IdArray>(capacity ? capacity : 20);
  for (size_t i = 0; i < list.size(); ++i) a->atPut(static_cast<uint32_t>(i), list[i]);
  return a;
}

Object* Object::deepCopy() {
  std::vector<Object*> list = ObjGraph::reachable(this, true);
  std::unordered_map<Object*, Object*> copies;
  for (Object* o : list) {
    Object* c = o->isA()->clone(o);
    if (!c) {
      for (auto& [from, to] : copies) destroy_now(to);
      error(sel<"deepCopy">, "instances of %s cannot be copied", o->name());
      return nullptr;
    }
    copies.emplace(o, c);
  }
  // As the archive reader does: every reference into the copy takes a share of what it names (the
  // root also has the caller's), so that an object several owners keep has a share for each; then
  // each copy gives back the shares of its links that own nothing, which only its class knows.
  // Owners outside the graph do not follow. A reference to itself, and a watching one, owns nothing.
  std::unordered_map<Object*, uint32_t> inside;
  inside[copies[this]] = 1;
  for (Object* o : list) {
    Object* from = copies[o];
    detail::visit_refs(from, [&](void* slot, const TypeOps& t) {
      Object* r = t.getRef(slot);
      auto it = r ? copies.find(r) : copies.end();
      if (it == copies.end()) return;
      t.setRef(slot, it->second);
      if (it->second != from && !t.watches) ++inside[it->second];
    });
  }
  for (Object* o : list) {
    Object* c = copies[o];
    for (uint32_t k = 1; k < inside[c] && c->sharable(); ++k) c->shared();
  }
  for (Object* o : list) copies[o]->disownLinks();
  for (Object* o : list) copies[o]->deepCopied();
  return copies[this];
}

}  // namespace rt
