// Who frees a record held by a record owner: the storage moves with the record from holder to
// holder (returned from a function, kept in a growing vector), the holder left behind frees
// nothing, a holder given another record frees its own first, and a released record is its new
// keeper's. Every block is counted back through the allocation hooks, and a second free of one is
// the sanitizer build's fault.
#include "core/record_owner.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

#include "support/counting_alloc.h"

namespace record_owner_test {

namespace {

constexpr windowInfo kWindow{2, 3, 8, 5};

int give(DataOwner& o) { return o.alloc(kWindow); }
int give(ShortOwner& o) { return o.alloc(kWindow); }
int give(MaskOwner& o) { return o.alloc(kWindow); }
int give(SliceOwner& o) { return o.alloc(12); }
int give(DblAryOwner& o) { return o.alloc(7); }

const void* storage(const DataOwner& o) { return o.m.matrix; }
const void* storage(const ShortOwner& o) { return o.m.matrix; }
const void* storage(const MaskOwner& o) { return o.m.matrix; }
const void* storage(const SliceOwner& o) { return o.a.items; }
const void* storage(const DblAryOwner& o) { return o.a.items; }

void free_record(datamat& r) { dm_free_data(&r); }
void free_record(shortmat& r) { dm_free_short(&r); }
void free_record(mask& r) { dm_free_mask(&r); }
void free_record(slice& r) { dm_free_slice(&r); }
void free_record(dbl_ary& r) { dm_free_dbl_ary(&r); }

template <class Owner>
class RecordOwner : public ::testing::Test {};
using Owners = ::testing::Types<DataOwner, ShortOwner, MaskOwner, SliceOwner, DblAryOwner>;
TYPED_TEST_SUITE(RecordOwner, Owners);

// A function answering the record it filled, as a reader answers the map of a file.
template <class Owner>
Owner filled() {
  Owner o;
  EXPECT_EQ(give(o), 0);
  return o;
}

TYPED_TEST(RecordOwner, TheStorageMovesWithTheRecordAndIsFreedOnce) {
  CountingAllocator counter;
  {
    TypeParam a = filled<TypeParam>();
    ASSERT_NE(storage(a), nullptr);
    ASSERT_EQ(counter.live_blocks(), 1u);
    const void* block = storage(a);
    TypeParam b(std::move(a));
    EXPECT_EQ(storage(b), block);
    EXPECT_EQ(storage(a), nullptr);  // NOLINT: the moved-from holder is empty and reusable
    EXPECT_EQ(counter.live_blocks(), 1u);
    ASSERT_EQ(give(a), 0);
    EXPECT_EQ(counter.live_blocks(), 2u);
  }
  EXPECT_EQ(counter.live_blocks(), 0u);
}

TYPED_TEST(RecordOwner, AHolderGivenAnotherRecordFreesItsOwnFirst) {
  CountingAllocator counter;
  {
    TypeParam a = filled<TypeParam>(), b = filled<TypeParam>();
    const void* kept = storage(b);
    ASSERT_EQ(counter.live_blocks(), 2u);
    a = std::move(b);
    EXPECT_EQ(storage(a), kept);
    EXPECT_EQ(storage(b), nullptr);  // NOLINT
    EXPECT_EQ(counter.live_blocks(), 1u);
    TypeParam& same = a;
    a = std::move(same);
    EXPECT_EQ(storage(a), kept);
    EXPECT_EQ(counter.live_blocks(), 1u);
  }
  EXPECT_EQ(counter.live_blocks(), 0u);
}

// A vector of holders moves them as it grows; each record is freed once, when the vector ends.
TYPED_TEST(RecordOwner, AGrowingVectorOfHoldersFreesEachRecordOnce) {
  CountingAllocator counter;
  {
    std::vector<TypeParam> v;
    for (int i = 0; i < 40; ++i) v.push_back(filled<TypeParam>());
    EXPECT_EQ(counter.live_blocks(), 40u);
    v.erase(v.begin() + 3, v.begin() + 13);
    EXPECT_EQ(counter.live_blocks(), 30u);
  }
  EXPECT_EQ(counter.live_blocks(), 0u);
}

TYPED_TEST(RecordOwner, AReleasedRecordIsItsKeepersToFree) {
  CountingAllocator counter;
  auto kept = [&] {
    TypeParam a = filled<TypeParam>();
    return a.release();
  }();
  EXPECT_EQ(counter.live_blocks(), 1u) << "the holder's end freed nothing";
  free_record(kept);
  EXPECT_EQ(counter.live_blocks(), 0u);
}

// A reader fills entry i of an array of records; a row of owners hands it that array, starts each
// entry empty, frees every filled one on the way out and leaves a released one to its keeper.
template <class Rec>
int fill_entries(Rec* entries, int n) {  // as df_r_mult_bin_dataset fills its data sets
  for (int i = 0; i < n; i += 2) {
    entries[i].window = kWindow;
    if constexpr (std::is_same_v<Rec, acmat>) {
      entries[i].n_frames = 3;
      if (int e = dm_alloc_ac(&entries[i])) return e;
    } else if (int e = dm_alloc_data(&entries[i])) {
      return e;
    }
  }
  return 0;
}

// Fills the row as a reader does and answers entry 2, released.
template <class Row>
auto fill_and_release(Row& row, CountingAllocator& counter) {
  for (auto& r : row.at) EXPECT_EQ(r.matrix, nullptr) << "every entry starts empty";
  EXPECT_EQ(fill_entries(row.data(), 5), 0);
  EXPECT_EQ(counter.live_blocks(), 3u);
  auto kept = row.release(2);
  EXPECT_NE(kept.matrix, nullptr);
  EXPECT_EQ(row[2].matrix, nullptr);
  return kept;
}

TEST(OwnedRecords, AReadersArrayIsFreedEntryByEntryButWhatIsReleased) {
  CountingAllocator counter;
  datamat map;
  {
    DataOwners<5> maps;
    map = fill_and_release(maps, counter);
  }
  EXPECT_EQ(counter.live_blocks(), 1u) << "the released map only";
  dm_free_data(&map);
  acmat frames;
  {
    AcOwners<5> row;
    frames = fill_and_release(row, counter);
  }
  EXPECT_EQ(counter.live_blocks(), 1u) << "the released frames only";
  dm_free_ac(&frames);
  EXPECT_EQ(counter.live_blocks(), 0u);
}

}  // namespace

}  // namespace record_owner_test
