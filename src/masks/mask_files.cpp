/*
 * Turns archive text into a checked group of masks, fiducials or markers, and writes groups back
 * out. Reading runs in stages: the filer parses the bytes with a fixed set of classes,
 * contentError looks at the objects it read, groupsError looks at how the groups share fiducials,
 * and the root is then matched against the kind asked for. The first reason found is the one
 * reported, and a refused root is freed before returning.
 */
#include "masks/mask_files.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/fs/whole_file.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/id_array.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "masks/mask_groups.h"

namespace {

const char kNotFiducials[] = " Not a fiducials file, \n requires conversion, \n or is corrupted. ";

bool finite(float v) { return std::isfinite(v); }

// Why the objects read break the files' rules, or null.
const char* contentError(const std::vector<rt::Object*>& objects) {
  for (rt::Object* o : objects) {
    if (o->is<PointF>()) {
      auto* p = static_cast<PointF*>(o);
      if (!finite(p->x()) || !finite(p->y())) return "a coordinate is not a finite number";
      if (p->shareCount() != 1) return "a point belongs to more than one place";
    } else if (o->is<rt::OrdCltn>()) {
      if (o->shareCount() != 1) return "a list belongs to more than one place";
    } else if (o->is<Geometric>()) {
      auto* g = static_cast<Geometric*>(o);
      if (!finite(g->storedRotation())) return "a shape's rotation is not a finite number";
      if (g->points()->size() > kMaxFileShapeVertices) return "a shape has too many vertices";
      // The axes are tested inside the shape branch, so a curve passes the rotation and vertex
      // count tests as well.
      if (o->is<ClosedCurve>()) {
        auto* c = static_cast<ClosedCurve*>(o);
        if (!finite(c->theMajorAxis()) || !finite(c->theMinorAxis())) return "an axis is not a finite number";
      }
    } else if (o->is<Fiducial>()) {
      auto* f = static_cast<Fiducial*>(o);
      if (!finite(f->numDist())) return "a label distance is not a finite number";
      if (f->crosshair() && f->crosshair()->shareCount() != 1) return "a crosshair belongs to more than one place";
    } else if (o->is<FidsGroup>() && o->shareCount() != 1) {
      return "a fiducial group belongs to more than one place";
    }
  }
  return nullptr;
}

// A fiducial belongs to one group of a collection (a group's copy restores the shares of its own).
const char* groupsError(rt::Object* root) {
  if (!root->is<FidsGroupCltn>()) return nullptr;
  auto* c = static_cast<FidsGroupCltn*>(root);
  std::unordered_map<rt::Object*, int32_t> owner;
  for (int32_t i = 0; i < c->getNumFidsGroups(); ++i) {
    FidsGroup* g = c->getFidsGroupAt(i);
    for (rt::OrdCltn* l : {g->theMasterList(), g->theDrawList(), g->theSelectionList()})
      for (uint32_t k = 0; k < l->size(); ++k) {
        auto [it, added] = owner.emplace(l->at(static_cast<int>(k)), i);
        if (!added && it->second != i) return "a fiducial belongs to more than one group";
      }
  }
  return nullptr;
}

}  // namespace

MaskFileRead read_mask_file_bytes(std::string_view bytes, MaskFileKind kind, const char* name) {
  rt::Owned<rt::AsciiFiler> filer(rt::make<rt::AsciiFiler>());
  filer->quiet(true);
  filer->onlyClasses({MasksGroup::staticClass(), FidsGroupCltn::staticClass(), FidsGroup::staticClass(),
                      rt::OrdCltn::staticClass(), rt::IdArray::staticClass(), Figure::staticClass(),
                      Fiducial::staticClass(), ClosedCurve::staticClass(), PolyGon::staticClass(),
                      Crosshair::staticClass(), PointF::staticClass()});
  if (name) filer->named(name);
  MaskFileRead out;
  rt::Object* root = filer->readBytes(bytes);
  if (!root) {
    // The reason is copied into the result while the filer still exists.
    out.error = filer->loadError();
    return out;
  }
  // The list of objects belongs to the filer, so it has to be examined before the filer is
  // released. The reasons are string constants and outlive it.
  const char* why = contentError(filer->objectsRead());
  filer.reset();
  // This reads the lists of each group without null tests, so it relies on the archive checks
  // having passed.
  if (!why) why = groupsError(root);
  const bool masks = root->isMemberOf(MasksGroup::staticClass());
  const bool cltn = root->isMemberOf(FidsGroupCltn::staticClass());
  const bool group = root->isMemberOf(FidsGroup::staticClass());
  if (!why && kind == MaskFileKind::masks && !masks) why = "the file holds no masks group";
  if (!why && kind == MaskFileKind::fiducials && !cltn && !group) why = kNotFiducials;
  if (!why && kind == MaskFileKind::markers && !group) why = "the file holds no marker group";
  if (why) {
    root->free();
    out.error = why;
    return out;
  }
  // A lone group is put in slot 0 of a new collection of five, and the empty group that stood
  // there is freed. The root then owns the group that was read.
  if (kind == MaskFileKind::fiducials && group)
    root = FidsGroupCltn::withGroups(5)->replacePrimaryFidsGroupWith(static_cast<FidsGroup*>(root));
  out.root = root;
  return out;
}

// The size limit applies before any parsing. A failed read reports the path with its reason, and
// the path also names the filer for a successful one.
MaskFileRead read_mask_file(const char* path, MaskFileKind kind) {
  std::string bytes;
  const WholeFile read = u_read_whole_file(path, rt::AsciiFiler::kMaxArchiveBytes, &bytes);
  if (!read) {
    MaskFileRead out;
    out.error = std::string(path) + ": " + read.why();
    return out;
  }
  return read_mask_file_bytes(bytes, kind, path);
}

std::string mask_file_text(rt::Object* group) { return rt::archive_text(group); }

bool store_mask_file(rt::Object* group, const char* path) { return rt::archive_store(group, path); }
