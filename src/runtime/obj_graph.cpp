#include "runtime/obj_graph.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "runtime/class_def.h"
#include "runtime/graph_walk.h"
#include "runtime/id_array.h"

namespace rt {

TS_CLASS(ObjGraph, Object, "#SS", Archivable::no, TS_FIELDS(), TS_FACTORY("over:unique:", over),
         TS_FACTORY("over:", over));

std::vector<Object*> ObjGraph::reachable(Object* root, bool unique) {
  std::vector<Object*> list;
  std::unordered_set<Object*> listed, walked;
  if (!root) return list;
  list.push_back(root);
  listed.insert(root);
  for (size_t i = 0; i < list.size(); ++i) {
    Object* o = list[i];
    if (!o || !walked.insert(o).second) continue;
    detail::visit_refs(o, [&](void* slot, const TypeOps& t) {
      Object* r = t.getRef(slot);
      if (unique && (!r || !listed.insert(r).second)) return;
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
  // The copies' references into the copy, per copy (the root also has the caller's), and which
  // copies hold references of their own.
  std::unordered_map<Object*, uint32_t> inside;
  std::unordered_set<Object*> holders;
  inside[copies[this]] = 1;
  for (Object* o : list) {
    Object* from = copies[o];
    detail::visit_refs(from, [&](void* slot, const TypeOps& t) {
      Object* r = t.getRef(slot);
      auto it = r ? copies.find(r) : copies.end();
      if (it == copies.end()) return;
      t.setRef(slot, it->second);
      holders.insert(from);
      if (it->second != from) ++inside[it->second];  // a reference to itself owns nothing
    });
  }
  // A copy that holds no references (a text) is shared as often as its original, as far as its
  // owners are inside the copy: a text two fields of a cell share gets two shares, so that each
  // field can let go of it once. Owners outside the graph do not follow. An object that holds
  // references keeps one share: links to it may own nothing (a parent, a back layer), which only
  // its class knows.
  for (Object* o : list) {
    Object* c = copies[o];
    if (holders.count(c)) continue;
    uint32_t shares = std::min(o->shareCount(), std::max<uint32_t>(inside[c], 1));
    for (uint32_t k = 1; k < shares && c->sharable(); ++k) c->shared();
  }
  for (Object* o : list) copies[o]->deepCopied();
  return copies[this];
}

}  // namespace rt
