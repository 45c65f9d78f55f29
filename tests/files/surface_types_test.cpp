// The two surface-code tables of the data file's header, row by row as the format defines them,
// and the lookups the readers and the applications place their data by.
#include <gtest/gtest.h>

#include <string>

#include "files/data_file/surface_types.h"

namespace surface_types_test {

struct Row {
  int32_t code;
  const char* name;
  int32_t slot;
};

// Transcribed from the format's definition of each table, in its order.
constexpr Row kData[] = {
    {0, "Single Surface Measurement", 0}, {1, "KVL Front Surface", 0},         {2, "KVL Back Surface", 1},
    {3, "KVL Wedge Surface", 2},          {4, "KVL Fizeau Surface", 3},        {5, "KVL Homogeneity Surface", 4},
    {6, "KVL Empty Cavity Surface", 5},   {7, "KVL FC Reference Surface", 6},  {8, "KVL Back RF Surface", 7},
    {9, "KVL Transmission Surface", 8},   {10, "KVL Trans 4S Gap Surface", 9}, {101, "FTP Meas Number 1 of 2", 1},
    {102, "FTP Meas Number 2 of 2", 2},   {201, "Confocal Surface", 0},        {202, "Catseye Surface", 1},
    {301, "Film Top Surface", 0},         {302, "Film Thickness Surface", 1},  {303, "Film Secondary Surface", 2},
};
constexpr Row kIntensity[] = {
    {0, "Single Surface Intensity", 0},
    {101, "Single Surface Intensity", 0},
    {201, "Full Cavity Intensity", 0},
    {202, "Empty Cavity Intensity", 5},
};

template <size_t N>
void expectTable(std::span<const dfSurfTypeRow> table, const Row (&want)[N]) {
  ASSERT_EQ(table.size(), N);
  for (size_t i = 0; i < N; ++i) {
    SCOPED_TRACE(want[i].code);
    EXPECT_EQ(table[i].code, want[i].code);
    ASSERT_NE(table[i].name, nullptr);
    EXPECT_EQ(std::string(table[i].name), want[i].name);
    EXPECT_EQ(table[i].slot, want[i].slot);
  }
}

TEST(SurfaceTypeTables, EachRowHasTheFormatsCodeNameAndSlotInOrder) {
  {
    SCOPED_TRACE("data surface types");
    expectTable(dfSurfTypeTable, kData);
  }
  {
    SCOPED_TRACE("intensity surface types");
    expectTable(dfAcSurfTypeTable, kIntensity);
  }
}

// A lookup answers the first row with the code: the slot it names, slot 0 for a code the table
// lacks (and no row). The same code names different slots in the two tables: 202 is the cat's
// eye's map in slot 1 and the empty cavity's intensity in slot 5.
TEST(SurfaceTypeTables, ALookupTakesTheFirstRowOfItsOwnTable) {
  const struct {
    const char* what;
    std::span<const dfSurfTypeRow> table;
    int32_t code;
    bool found;
    int32_t slot;
  } cases[] = {
      {"cat's eye map", dfSurfTypeTable, 202, true, 1},
      {"empty cavity intensity", dfAcSurfTypeTable, 202, true, 5},
      {"full cavity intensity", dfAcSurfTypeTable, 201, true, 0},
      {"transmission map", dfSurfTypeTable, 10, true, 9},
      {"second gauge measurement", dfSurfTypeTable, 102, true, 2},
      {"film secondary surface", dfSurfTypeTable, 303, true, 2},
      {"a map code the intensities lack", dfAcSurfTypeTable, 6, false, 0},
      {"an intensity code the maps lack", dfSurfTypeTable, 11, false, 0},
      {"negative", dfSurfTypeTable, -1, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const dfSurfTypeRow* row = df_surf_type_row(c.table, c.code);
    EXPECT_EQ(row != nullptr, c.found);
    if (row) {
      EXPECT_EQ(row->code, c.code);
    }
    EXPECT_EQ(df_surf_type_slot(c.table, c.code), c.slot);
  }
}

}  // namespace surface_types_test
