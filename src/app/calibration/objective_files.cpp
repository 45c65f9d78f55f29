/*
 * Names, finds, reads and writes the archives that hold objective records. A base name chosen from
 * the hardware is turned into paths by objective_file_places; the readers load a root object and
 * check its class, and objective_turret_store writes to the place settled earlier. A reader that
 * refuses an archive frees what it loaded and answers null, so the caller has nothing to release.
 */
#include "app/calibration/objective_files.h"

#include <cstdio>
#include <cstring>

#include "app/calibration/objective.h"
#include "core/fs/config_dirs.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/char_string.h"
#include "runtime/id_array.h"
#include "runtime/set.h"

namespace app {

const char* objective_base_name(int hardwareType, int instrumentId, bool zoomPanel, bool zoomRequired,
                                int sysInfoType) {
  // Without an instrument the hardware type is not looked at; with one, zoomRequired and
  // sysInfoType are not.
  if (instrumentId == -1) {
    if (zoomPanel && zoomRequired) return sysInfoType == 31 ? "objs7bzm" : "objs6bzm";
    return "objs4b";
  }
  switch (hardwareType) {
    case 3: return "objs2b";
    case 5: case 6: case 7: case 10: return "objs3b";
    case 11: case 12: case 13: return "objs4b";
    case 20: return "objs5b";
    case 22: return zoomPanel ? "objs6bzm" : "objs6b";
    // A zoom panel takes "objsb" for these types, a name for which objective_fallback_base_name
    // has no substitute.
    case 28: case 29: case 34: case 35: return zoomPanel ? "objsb" : "objs6b";
    case 31: return zoomPanel ? "objs7bzm" : "objs7b";
    default: return "objsb";
  }
}

const char* objective_fallback_base_name(const char* base) {
  if (!base) return nullptr;
  if (std::strcmp(base, "objs6bzm") == 0) return "objs6b";
  if (std::strcmp(base, "objs7bzm") == 0) return "objs7b";
  return nullptr;
}

namespace {

// A failed search becomes an empty string, which is what callers test for; a found path is copied.
std::string found(const std::string& name) {
  const char* path = nullptr;
  if (tb_find_config_file(name.c_str(), &path) != 0 || !path) return {};
  return path;
}

std::string file_name(const char* base, const char* suffix) { return std::string(base) + "." + suffix; }

// Reads an archive that may hold only collections, texts and objective records (of either kind:
// the caller tells a turret of the other kind apart as incompatible).
rt::Object* read_objectives(const std::string& path) {
  auto* f = rt::make<rt::AsciiFiler>();
  f->quiet(true);
  f->onlyClasses({rt::Set::staticClass(), rt::OrdCltn::staticClass(), rt::IdArray::staticClass(),
                  rt::CharString::staticClass(), Objective::staticClass(), Objective2::staticClass()});
  rt::Object* root = f->readFrom(path.c_str());
  f->free();
  return root;
}

// The format must hold a single %s, and a message beyond 1199 characters is cut short.
std::string with_path(const char* fmt, const std::string& path) {
  char buf[1200];
  std::snprintf(buf, sizeof buf, fmt, path.c_str());
  return buf;
}

}  // namespace

ObjectiveFilePlaces objective_file_places(const char* base, int instrumentId) {
  ObjectiveFilePlaces p;
  p.master = found(file_name(base, "master"));
  p.dflt = found(file_name(base, "dflt"));
  // turretStore stays empty on this path, which makes objective_turret_store refuse to write.
  if (instrumentId == -1) {
    p.turretRead = p.dflt;
    return p;
  }
  const std::string own = file_name(base, std::to_string(instrumentId).c_str());
  const std::string ownFound = found(own);
  // An existing file is written back where the search found it, which need not be the
  // configuration directory.
  if (!ownFound.empty()) {
    p.turretRead = ownFound;
    p.turretStore = ownFound;
    return p;
  }
  // The default is only read. For base "objs3b" and instrument 12 the store goes to "objs3b.12" in
  // the configuration directory, or in the current directory when none is known.
  p.turretRead = p.dflt;
  const char* cfg = tb_get_config_dir();
  p.turretStore = (cfg ? std::string(cfg) : std::string(".")) + "/" + own;
  return p;
}

namespace {

// The root of an objective archive when it is a member of cls; else null with the message.
rt::Object* read_root(const std::string& path, const rt::Class* cls, const char* cannot, const char* invalid,
                      std::string* message) {
  rt::Object* root = read_objectives(path);
  // The null test comes first because isMemberOf needs an object; a null result here means the
  // root is accepted.
  const char* why = !root ? cannot : !root->isMemberOf(cls) ? invalid : nullptr;
  if (!why) return root;
  // A collection of the other kind still owns the records read into it.
  if (root && root->isKindOf(rt::OrdCltn::staticClass())) static_cast<rt::OrdCltn*>(root)->freeContents();
  if (root) root->free();
  if (message) *message = with_path(why, path);
  return nullptr;
}

}  // namespace

rt::Set* objective_master_read(const std::string& path, std::string* message) {
  return static_cast<rt::Set*>(read_root(path, rt::Set::staticClass(), "Cannot load master objectives file '%s'",
                                         "Invalid master objectives file '%s'", message));
}

rt::OrdCltn* objective_turret_read(const std::string& path, bool zoom, std::string* message) {
  rt::Object* root = read_root(path, rt::OrdCltn::staticClass(), "Cannot load objectives cal file '%s'",
                               "Invalid objectives cal file '%s'", message);
  if (!root) return nullptr;
  auto* turret = static_cast<rt::OrdCltn*>(root);
  const rt::Class* kind = zoom ? Objective2::staticClass() : Objective::staticClass();
  // An empty turret is refused as incompatible, and the loop stops at the first record that is
  // null or not exactly of the wanted kind.
  bool ok = turret->size() > 0;
  for (uint32_t i = 0; ok && i < turret->size(); ++i) {
    rt::Object* o = turret->at(static_cast<int>(i));
    ok = o && o->isMemberOf(kind);
  }
  if (!ok) {
    // The records go first, while the collection can still reach them.
    turret->freeContents();
    turret->free();
    if (message) *message = with_path("Incompatible objectives cal file '%s'", path);
    return nullptr;
  }
  return turret;
}

bool objective_turret_store(rt::OrdCltn* turret, const ObjectiveFilePlaces& places) {
  if (!turret || places.turretStore.empty()) return false;
  return rt::archive_store(turret, places.turretStore.c_str());
}

}  // namespace app
