// The map cell: windows and the value layout, the buffer kept when a window shrinks, copies,
// clearing, the listing, coordinate errors, and an allocation failure that is reported, not fatal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/app.h"
#include "cells/map_cell.h"
#include "runtime/class.h"
#include "support/counting_alloc.h"
#include "support/rt_errors.h"

namespace map_cell_test {

namespace {

struct Fixture : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  App* app = rt::make<App>();
  ~Fixture() override { app->free(); }
  MatDC* made(int x, int y, int w, int h) {
    return rt::class_named("MatDC")
        ->perform(rt::sel<"masterModel:orgX:orgY:width:height:">, app, x, y, w, h)
        .as<MatDC>();
  }
};

std::string listing(MatDC* c) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  c->printOn(f);
  std::fclose(f);
  std::string s(buf, len);
  free(buf);
  return s;
}

}  // namespace

TEST_F(Fixture, WindowValuesAndListing) {
  MatDC* c = made(10, -2, 3, 2);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->dataSelector(), rt::sel<"datamatPtr">);
  EXPECT_EQ(c->endX(), 12);
  EXPECT_EQ(c->endY(), -1);
  for (int y = -2; y <= -1; ++y)
    for (int x = 10; x <= 12; ++x) c->dataAtPut(x, y, 100 * y + x);
  // (x, y) lives at (x - orgX) + width * (y - orgY).
  EXPECT_EQ(c->matrixPtr()[(11 - 10) + 3 * (-1 + 2)], -100 + 11);
  EXPECT_EQ(c->dataAtPut(12, -1, 7), -100 + 12);
  EXPECT_EQ(c->dataAt(12, -1), 7);
  EXPECT_EQ(listing(c),
            "MatDC\n(  10,   -2)       -190\n(  11,   -2)       -189\n(  12,   -2)       -188\n"
            "(  10,   -1)        -90\n(  11,   -1)        -89\n(  12,   -1)          7\n");
  // Moving the origin keeps the values where they are stored.
  c->orgX(20);
  EXPECT_EQ(c->dataAt(21, -1), -89);
  c->free();
}

TEST_F(Fixture, EmptyWindowAndCoordinateErrors) {
  RtErrors errors;
  MatDC* c = made(4, 5, 0, 3);
  EXPECT_EQ(c->endX(), 3);
  EXPECT_EQ(listing(c), "MatDC\n");
  c->orgXOrgYWidthHeight(0, 0, 4, 2);
  (void)c->dataAt(9, 0);
  EXPECT_EQ(errors.last(), "X coordinate = 9 out of range 0 to 3");
  (void)c->dataAtPut(0, -1, 1);
  EXPECT_EQ(errors.last(), "Y coordinate = -1 out of range 0 to 1");
  c->free();
}

TEST_F(Fixture, ShrinkingKeepsTheLargerBufferAndCopiesOwnTheirValues) {
  MatDC* c = made(0, 0, 8, 8);
  c->orgXOrgYWidthHeight(0, 0, 2, 3);
  EXPECT_EQ(c->ownMap()->size, 64);
  for (int i = 0; i < 6; ++i) c->matrixPtr()[i] = i * 11;

  auto* full = static_cast<MatDC*>(c->copy());
  ASSERT_NE(full, nullptr);
  EXPECT_NE(full->matrixPtr(), c->matrixPtr());
  EXPECT_EQ(full->ownMap()->size, 6);
  EXPECT_EQ(full->dataAt(1, 2), 55);

  MatDC* shallow = c->copyWithoutValues();
  EXPECT_EQ(shallow->width(), 2);
  EXPECT_EQ(shallow->height(), 3);
  EXPECT_EQ(shallow->matrixPtr(), nullptr);
  EXPECT_EQ(shallow->ownMap()->size, 0);

  c->orgXOrgYWidthHeight(7, 9, 4, 4);
  c->clear();
  EXPECT_EQ(c->matrixPtr(), nullptr);
  EXPECT_EQ(c->width(), 0);
  EXPECT_EQ(c->orgX(), 7);
  EXPECT_EQ(c->orgY(), 9);
  c->clear();
  EXPECT_EQ(c->orgX(), 7);
  full->free();
  shallow->free();
  c->free();
}

// A window from a file or a camera setting may not fit in memory: the application hears of it and
// the program goes on with an empty map.
TEST_F(Fixture, OutOfMemoryIsReportedToTheApplication) {
  MatDC* c = made(0, 0, 0, 0);
  {
    CountingAllocator alloc;
    alloc.fail_after(0);
    EXPECT_NE(c->sizeTo(0, 0, 4000, 3000), 0);
  }
  EXPECT_EQ(app->errorNum(), 809);
  EXPECT_STREQ(app->errorMessageSTR(), " Out of memory. ");
  EXPECT_EQ(c->matrixPtr(), nullptr);
  c->free();
}

}  // namespace map_cell_test
