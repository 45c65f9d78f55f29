// The surface codes a data file's header carries, and the slot of the application's ten map
// slots each code names. Two constant tables of the same shape: the data surface types
// (`surface_type`: which map of a measurement a data set is) and the intensity surface types
// (`intens_surface_type` of the record: which intensity it holds; a file carries it in the one
// surface-type field of a set written without a map). Both are read-only and shared by every
// thread; a lookup takes the first row whose code matches.
#pragma once

#include <cstdint>
#include <span>

struct dfSurfTypeRow {
  int32_t code;
  const char* name;
  int32_t slot;  // the connected-map (or intensity) slot the code names, 0 to 9
};

// The codes the applications look their slots up by.
constexpr int16_t kDfSingleSurface = 0;         // "Single Surface Measurement"
constexpr int16_t kDfAcSingleSurface = 101;     // "Single Surface Intensity"
constexpr int16_t kDfAcFullCavity = 201;        // "Full Cavity Intensity"
constexpr int16_t kDfAcEmptyCavity = 202;       // "Empty Cavity Intensity"

// 18 rows: 0 the single surface; 1-10 the multi-surface maps; 101-102 the gauge's two
// measurements; 201-202 confocal and cat's eye; 301-303 the film surfaces.
extern const std::span<const dfSurfTypeRow> dfSurfTypeTable;
// 4 rows: 0 and 101 a single surface's intensity, 201 a full and 202 an empty cavity's.
extern const std::span<const dfSurfTypeRow> dfAcSurfTypeTable;

// The first row of the table with the code; nullptr when the table has none.
const dfSurfTypeRow* df_surf_type_row(std::span<const dfSurfTypeRow> table, int32_t code);
// The slot the code names in the table; a code the table lacks answers slot 0.
int32_t df_surf_type_slot(std::span<const dfSurfTypeRow> table, int32_t code);
