/*
 * Translates surface codes into names and slot numbers by a linear search through two constant
 * tables. Callers pass the table that suits their code, since 101, 201 and 202 occur in both with
 * different meanings.
 */
#include "files/data_file/surface_types.h"

namespace {

// Slots are not unique: codes 2, 101, 202 and 302 all name slot 1, so a slot cannot be turned back
// into a code.
constexpr dfSurfTypeRow kSurfTypes[] = {
    {0, "Single Surface Measurement", 0},
    {1, "KVL Front Surface", 0},
    {2, "KVL Back Surface", 1},
    {3, "KVL Wedge Surface", 2},
    {4, "KVL Fizeau Surface", 3},
    {5, "KVL Homogeneity Surface", 4},
    {6, "KVL Empty Cavity Surface", 5},
    {7, "KVL FC Reference Surface", 6},
    {8, "KVL Back RF Surface", 7},
    {9, "KVL Transmission Surface", 8},
    {10, "KVL Trans 4S Gap Surface", 9},
    {101, "FTP Meas Number 1 of 2", 1},
    {102, "FTP Meas Number 2 of 2", 2},
    {201, "Confocal Surface", 0},
    {202, "Catseye Surface", 1},
    {301, "Film Top Surface", 0},
    {302, "Film Thickness Surface", 1},
    {303, "Film Secondary Surface", 2},
};

constexpr dfSurfTypeRow kAcSurfTypes[] = {
    {0, "Single Surface Intensity", 0},
    {101, "Single Surface Intensity", 0},
    {201, "Full Cavity Intensity", 0},
    {202, "Empty Cavity Intensity", 5},
};

}  // namespace

// constinit guarantees initialisation at compile time, so other static initialisers can use the
// tables.
constinit const std::span<const dfSurfTypeRow> dfSurfTypeTable{kSurfTypes};
constinit const std::span<const dfSurfTypeRow> dfAcSurfTypeTable{kAcSurfTypes};

const dfSurfTypeRow* df_surf_type_row(std::span<const dfSurfTypeRow> table, int32_t code) {
  for (const dfSurfTypeRow& r : table)
    if (r.code == code) return &r;
  return nullptr;
}

// Slot 0 is also a regular answer; use df_surf_type_row to tell an unknown code apart.
int32_t df_surf_type_slot(std::span<const dfSurfTypeRow> table, int32_t code) {
  const dfSurfTypeRow* r = df_surf_type_row(table, code);
  return r ? r->slot : 0;
}
