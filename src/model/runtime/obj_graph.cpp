#include "model/runtime/obj_graph.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "model/runtime/class_def.h"
#include "model/runtime/graph_walk.h"
#include "model/runtime/id_array.h"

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
  // The copies' references into the copy, per copy: the root also has the caller's.
  std::unordered_map<Object*, uint32_t> inside;
  inside[copies[this]] = 1;
  for (Object* o : list)
    detail::visit_refs(copies[o], [&](void* slot, const TypeOps& t) {
      Object* r = t.getRef(slot);
      auto it = r ? copies.find(r) : copies.end();
      if (it == copies.end()) return;
      t.setRef(slot, it->second);
      ++inside[it->second];
    });
  // A copy is shared as often as its original, as far as the owners are inside the copy: a text
  // two cells of the graph share gets two shares, so that each copy can let go of it once. Owners
  // outside the graph do not follow, and references that own nothing (a parent) are bounded by
  // the original's count.
  for (Object* o : list) {
    Object* c = copies[o];
    uint32_t shares = std::min(o->shareCount(), std::max<uint32_t>(inside[c], 1));
    for (uint32_t k = 1; k < shares && c->sharable(); ++k) c->shared();
  }
  for (Object* o : list) copies[o]->deepCopied();
  return copies[this];
}

}  // namespace rt
