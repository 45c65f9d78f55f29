// The objective files of the microscope calibrators: "<base>.master", a set of the objectives the
// family can carry; "<base>.dflt", the default turret; "<base>.<id>", one instrument's turret with
// its calibrations. All are object archives, found by the configuration-file search (current
// directory, then configuration directory). Only the instrument's own turret file is ever written,
// and never for the instrument number -1.
#pragma once
#include <string>

namespace rt {
class Object;
class OrdCltn;
class Set;
}  // namespace rt

namespace app {

// The base name of an instrument's objective files. zoomPanel: the panel whose objectives carry
// per-zoom calibrations; zoomRequired and sysInfoType only matter without an instrument
// (instrumentId -1): a zoom panel then takes "objs6bzm", or "objs7bzm" when the system information
// names type 31.
const char* objective_base_name(int hardwareType, int instrumentId, bool zoomPanel, bool zoomRequired = false,
                                int sysInfoType = 0);
// The non-zoom base name a zoom base name falls back on when its master file is missing
// ("objs6bzm" -> "objs6b"), or null when there is none.
const char* objective_fallback_base_name(const char* base);

// Where a panel reads its objectives and stores its turret.
struct ObjectiveFilePlaces {
  std::string master;     // found master file, empty when none
  std::string dflt;       // found default turret, empty when none
  std::string turretRead; // the turret file read: the instrument's own when found, else the default
  std::string turretStore;// where the turret is written; empty for the instrument number -1
  bool haveObjectives() const { return !master.empty() && !dflt.empty(); }
};

ObjectiveFilePlaces objective_file_places(const char* base, int instrumentId);

// Reading. Each answers the root object (owned by the caller) or null with message set to the
// panels' text: "Cannot load ... '%s'" when the archive cannot be read, "Invalid ..." when the
// root is not of the right class, "Incompatible objectives cal file '%s'" when a turret holds a
// record of another kind than zoom asks (or none at all).
rt::Set* objective_master_read(const std::string& path, std::string* message);
rt::OrdCltn* objective_turret_read(const std::string& path, bool zoom, std::string* message);
// Writes the turret to places.turretStore; false (nothing written) for an empty place or a failed
// write.
bool objective_turret_store(rt::OrdCltn* turret, const ObjectiveFilePlaces& places);

}  // namespace app
