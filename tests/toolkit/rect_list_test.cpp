// Screen regions as lists of rectangles: subtraction and intersection, in-place clipping and
// merging that keep the caller's first node, and the node pool that recycles every node.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/archive/ascii_filer.h"
#include "runtime/class_def.h"
#include "support/rt_errors.h"
#include "toolkit/geometry/rect_list.h"

namespace rect_list_test {
namespace {

using rt::sel;

// Both corners are inclusive, so {0, 0, 0, 0} is a region of one pixel and not an empty one.
struct B {
  int l, t, r, b;
};

// Turns inclusive corners into the origin and extent that node() takes, hence the + 1: {2, 2, 5,
// 5} becomes origin (2,2) with extent 4 by 4.
RectList* node(B b) { return RectList::node(pt_make(b.l, b.t), pt_make(b.r - b.l + 1, b.b - b.t + 1)); }

// Keeps the order of the braces by joining each new node behind what is already there. The first
// round passes a null head, so concat must accept one. The caller owns the result and releases it.
RectList* list(std::initializer_list<B> bs) {
  RectList* head = nullptr;
  for (B b : bs) head = RectList::concat(head, node(b));
  return head;
}

// Follows the next links and prints inclusive corners, so one string comparison checks values,
// order and length together. A null list reads "nil", which lets the tables below expect an empty
// result in the same way.
std::string text(const Quad* q) {
  std::string s;
  for (; q; q = q->next()) {
    char one[48];
    std::snprintf(one, sizeof one, "%s(%d,%d)-(%d,%d)", s.empty() ? "" : " ", q->left(), q->top(), q->right(),
                  q->bottom());
    s += one;
  }
  return s.empty() ? "nil" : s;
}

// Every node taken during a test is back in the pool at its end.
class RectListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RectList::initialize();
    // The baselines are read after initialize(), so nodes made while the pool is set up do not
    // count as the test's own.
    pooled_ = RectList::poolSize();
    created_ = RectList::nodeCount();
  }
  void TearDown() override {
    // Compares two growths, because a test may enlarge the pool. If five nodes had to be made and
    // all were given back, both sides are 5; a node still held makes the left side smaller.
    EXPECT_EQ(RectList::poolSize() - pooled_, RectList::nodeCount() - created_) << "nodes not returned";
  }
  int32_t pooled_ = 0, created_ = 0;
};

TEST_F(RectListTest, PoolStartsWith2000NodesAndGrowsOnDemand) {
  EXPECT_GE(RectList::nodeCount(), 2000);
  std::vector<RectList*> held;
  int32_t before = RectList::nodeCount();
  // The first pooled_ calls empty the pool and the last five have to make nodes, so held.back()
  // below is a newly made one.
  for (int i = 0; i < pooled_ + 5; ++i) held.push_back(RectList::create());
  EXPECT_EQ(RectList::poolSize(), 0);
  EXPECT_EQ(RectList::nodeCount(), before + 5);
  RectList* fresh = held.back();
  EXPECT_EQ(fresh->origin(), 0);
  EXPECT_EQ(fresh->extent(), pt_make(1, 1));
  EXPECT_EQ(fresh->next(), nullptr);
  for (RectList* n : held) n->free();  // freeing a node puts it back
  EXPECT_EQ(RectList::poolSize(), pooled_ + 5);
  RectList::create()->free();
  EXPECT_EQ(RectList::nodeCount(), before + 5);  // reused, not made
}

TEST_F(RectListTest, PooledNodesAreReportedAsFreedAndNeverShared) {
  RtErrors errors;
  RectList* n = RectList::create();
  EXPECT_FALSE(n->sharable());
  n->free();
  EXPECT_TRUE(n->isReleased());
  // A message to a node lying in the pool must end as one recorded error. The count goes on to 2
  // with the refused addDependent: below.
  n->perform(sel<"size">);
  EXPECT_EQ(errors.count(), 1u);
  RectList* again = RectList::create();
  EXPECT_FALSE(again->isReleased());
  again->perform(sel<"addDependent:">, again);
  ASSERT_EQ(errors.count(), 2u);
  EXPECT_EQ(errors.last(), "RectLists cannot have dependents");
  EXPECT_EQ(again->dependents(), nullptr);
  again->free();
}

TEST_F(RectListTest, SubtractCutsUpToFourPiecesRightPieceFirst) {
  RectList* r = list({{0, 0, 9, 9}});
  // The receiver is used up by the call, so the result has to replace r; the old pointer must not
  // be released as well.
  r = r->subtract(2, 2, 5, 5);
  // The side pieces span only the rows of the cut, 2 to 5, while the bands below and above take
  // the full width. The areas 16 + 8 + 40 + 20 give 84, which is 100 less the 16 pixels cut out,
  // so no pieces overlap.
  EXPECT_EQ(text(r), "(6,2)-(9,5) (0,2)-(1,5) (0,6)-(9,9) (0,0)-(9,1)");
  RectList::release(r);

  struct Case {
    B cut;
    const char* want;
  } cases[] = {
      {{-5, -5, 30, 20}, "nil"},                           // covers the whole region
      {{0, 0, 9, 9}, "(20,0)-(29,9)"},                     // covers one node
      {{50, 50, 60, 60}, "(20,0)-(29,9) (0,0)-(9,9)"},     // disjoint: copies, reversed
      {{5, 0, 24, 9}, "(25,0)-(29,9) (0,0)-(4,9)"},        // across both nodes
      {{0, 0, 29, 4}, "(20,5)-(29,9) (0,5)-(9,9)"},        // top bands of both
      // Cuts that share one column or row with a node meet it; one further they do not.
      {{10, 0, 20, 9}, "(21,0)-(29,9) (0,0)-(9,9)"},
      {{9, 0, 19, 9}, "(20,0)-(29,9) (0,0)-(8,9)"},
      {{10, 0, 19, 9}, "(20,0)-(29,9) (0,0)-(9,9)"},
      {{0, 9, 29, 20}, "(20,0)-(29,8) (0,0)-(9,8)"},
      {{0, -5, 29, 0}, "(20,1)-(29,9) (0,1)-(9,9)"},
      {{0, 10, 29, 20}, "(20,0)-(29,9) (0,0)-(9,9)"},
      {{0, -5, 29, -1}, "(20,0)-(29,9) (0,0)-(9,9)"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, since subtract consumes it. In the expected texts what is left of
    // the second node comes first.
    RectList* two = list({{0, 0, 9, 9}, {20, 0, 29, 9}});
    RectList* out = two->subtract(c.cut.l, c.cut.t, c.cut.r, c.cut.b);
    EXPECT_EQ(text(out), c.want);
    EXPECT_NE(out, two);  // the receiver's nodes went back to the pool
    RectList::release(out);
  }
}

TEST_F(RectListTest, SubtractByRectanglesAndLists) {
  RectList* r = list({{0, 0, 9, 9}});
  // The cast selects the overload that takes a Quad. With a null cut the receiver itself comes
  // back instead of copies, so r stays valid for the next step.
  EXPECT_EQ(r->subtract(static_cast<Quad*>(nullptr)), r);  // nothing to cut
  Quad* q = rt::make<Quad>()->originCorner(pt_make(0, 0), pt_make(9, 4));
  r = r->subtract(q);
  EXPECT_EQ(text(r), "(0,5)-(9,9)");
  q->free();

  RectList* cuts = list({{0, 5, 4, 9}, {5, 5, 9, 6}});
  // The cuts apply one after the other: the first removes columns 0 to 4 and leaves (5,5)-(9,9),
  // the second removes rows 5 and 6 of that.
  r = r->subtractList(cuts);
  EXPECT_EQ(text(r), "(5,7)-(9,9)");
  EXPECT_EQ(text(cuts), "(0,5)-(4,9) (5,5)-(9,6)");  // the argument stays
  RectList* all = list({{0, 0, 20, 20}});
  // Nothing is left, so the result is null and r's nodes are already back in the pool. Releasing r
  // here would return them twice.
  EXPECT_EQ(r->subtractList(all), nullptr);
  EXPECT_EQ(RectList::subtractListFrom(nullptr, cuts), nullptr);
  RectList::release(cuts);
  RectList::release(all);
}

TEST_F(RectListTest, SubtractAreaOutsideKeepsTheFirstNodeObject) {
  Quad* clip = rt::make<Quad>()->originCorner(pt_make(0, 0), pt_make(9, 9));
  RectList* r = list({{20, 0, 29, 9}, {5, 5, 14, 14}, {30, 30, 40, 40}, {-5, 2, 3, 3}});
  RectList* head = r;
  // The first node lies wholly outside the clip, yet its object must remain the head, so it has to
  // take over the rectangle of a later node that survives. Pointers to the head held elsewhere
  // then stay good.
  EXPECT_EQ(r->subtractAreaOutside(clip), head);
  EXPECT_EQ(text(head), "(5,5)-(9,9) (0,2)-(3,3)");
  RectList::release(head);

  RectList* gone = list({{20, 0, 29, 9}, {30, 0, 39, 9}});
  // With no survivor the head goes back to the pool too, and gone must not be used again.
  EXPECT_EQ(gone->subtractAreaOutside(clip), nullptr);
  clip->free();
}

TEST_F(RectListTest, IntersectListCollectsPiecesAfterTheHead) {
  RectList* r = list({{0, 0, 9, 9}, {20, 0, 29, 9}, {40, 0, 49, 9}});
  Quad* band = rt::make<Quad>()->originCorner(pt_make(5, 5), pt_make(45, 6));
  // The first piece becomes the head and each later one is put directly behind it, so the piece of
  // the third node ends up before that of the second.
  RectList* cut = r->intersectList(band);
  EXPECT_EQ(text(cut), "(5,5)-(9,6) (40,5)-(45,6) (20,5)-(29,6)");
  EXPECT_EQ(text(r), "(0,0)-(9,9) (20,0)-(29,9) (40,0)-(49,9)");  // receiver unchanged
  RectList::release(cut);

  RectList* other = list({{25, 2, 45, 3}, {0, 0, 0, 0}});
  RectList* both = r->intersectList(other);
  // For each node of the argument, each node of the receiver.
  EXPECT_EQ(text(both), "(25,2)-(29,3) (0,0)-(0,0) (40,2)-(45,3)");
  RectList::release(both);
  EXPECT_EQ(r->intersectList(nullptr), nullptr);
  EXPECT_EQ(RectList::intersectionOf(nullptr, band), nullptr);

  EXPECT_EQ(r->intersectsList(band), 1);
  EXPECT_EQ(r->intersectsList(other), 1);
  // Fills exactly the gap between the first two nodes, columns 10 to 19, so an edge test that is
  // off by one would report a hit.
  Quad* far = rt::make<Quad>()->originCorner(pt_make(10, 0), pt_make(19, 9));
  EXPECT_EQ(r->intersectsList(far), 0);
  EXPECT_EQ(r->intersectsList(nullptr), 0);
  RectList::release(other);
  RectList::release(r);
  band->free();
  far->free();
}

TEST_F(RectListTest, CombineListMergesNeighboursIntoTheFirstNodeObject) {
  struct Case {
    std::initializer_list<B> in;
    const char* want;
  } cases[] = {
      {{{0, 0, 4, 9}, {5, 0, 9, 9}, {10, 0, 14, 9}}, "(0,0)-(14,9)"},
      {{{10, 0, 14, 9}, {0, 0, 4, 9}, {5, 0, 9, 9}}, "(0,0)-(14,9)"},  // joined out of order
      {{{5, 0, 9, 9}, {0, 0, 4, 9}, {20, 0, 24, 9}}, "(0,0)-(9,9) (20,0)-(24,9)"},
      {{{0, 0, 9, 4}, {0, 5, 9, 9}, {10, 0, 14, 9}}, "(0,0)-(14,9)"},   // rows, then columns
      {{{0, 0, 4, 4}, {10, 10, 14, 14}}, "(0,0)-(4,4) (10,10)-(14,14)"},
  };
  for (const Case& c : cases) {
    RectList* head = list(c.in);
    EXPECT_EQ(head->combineList(), head);
    EXPECT_EQ(text(head), c.want);
    RectList::release(head);
  }
  // A later node absorbs the head: the head object still names the merged list.
  RectList* head = list({{0, 0, 4, 9}, {5, 0, 9, 4}, {5, 5, 9, 9}, {50, 50, 51, 51}});
  // Read once the four nodes are taken, so the growth checked below comes from merging alone.
  int32_t pooled = RectList::poolSize();
  // The head (0,0)-(4,9) matches neither half beside it in height. Only when the halves have
  // joined to (5,0)-(9,9) can they merge with it, which leaves two of four nodes.
  EXPECT_EQ(head->combineList(), head);
  EXPECT_EQ(text(head), "(0,0)-(9,9) (50,50)-(51,51)");
  EXPECT_EQ(RectList::poolSize(), pooled + 2);
  RectList::release(head);
}

TEST_F(RectListTest, ListStructureAndCopies) {
  RectList* a = list({{0, 0, 1, 1}});
  RectList* b = node({5, 5, 6, 6});
  a->append(b);
  a->append(node({2, 2, 3, 3}));  // directly after a
  EXPECT_EQ(text(a), "(0,0)-(1,1) (2,2)-(3,3) (5,5)-(6,6)");
  // Unlike append, this adds at the end and keeps the order of the added nodes, as the moved copy
  // below shows.
  a->appendList(list({{8, 8, 8, 8}, {9, 9, 9, 9}}));
  EXPECT_EQ(a->size(), 5u);
  RectList* c = a->copyList();
  EXPECT_EQ(text(c), text(a));
  EXPECT_NE(c, a);
  c->moveBy(pt_make(1, -1));
  EXPECT_EQ(text(c), "(1,-1)-(2,0) (3,1)-(4,2) (6,4)-(7,5) (9,7)-(9,7) (10,8)-(10,8)");
  // Setting a null successor cuts the list behind a and hands back the other four nodes. They now
  // belong to the caller, so rest is released separately at the end.
  RectList* rest = a->successor(nullptr);
  EXPECT_EQ(a->size(), 1u);
  EXPECT_EQ(RectList::sizeOf(rest), 4u);
  EXPECT_EQ(RectList::sizeOf(nullptr), 0u);

  char buffer[256] = {};
  FILE* f = fmemopen(buffer, sizeof buffer, "w");
  ASSERT_NE(f, nullptr);
  RectList* two = list({{1, 2, 3, 4}, {-1, 0, -1, 0}});
  two->printOn(f);
  // Closing flushes the stream into buffer, so it has to come before the comparison.
  std::fclose(f);
  // The second pair is the extent, not the corner: 1 to 3 and 2 to 4 give 3@3.
  EXPECT_STREQ(buffer, "RectList=(1@2),(3@3) next= RectList=(-1@0),(1@1)\n");
  for (RectList* l : {a, rest, c, two}) RectList::release(l);
}

TEST_F(RectListTest, SingleNodeOperationsReadTheNodeOnly) {
  RectList* r = list({{0, 0, 9, 9}, {100, 100, 109, 109}});
  // The point lies in the second node, which this call does not look at.
  EXPECT_EQ(r->containsPt(pt_make(105, 105)), 0);
  EXPECT_EQ(r->containsPt(pt_make(9, 9)), 1);
  Quad* q = rt::make<Quad>()->originCorner(pt_make(100, 100), pt_make(101, 101));
  EXPECT_EQ(r->intersects(q), 0);
  EXPECT_EQ(r->containsRect(q), 0);
  EXPECT_EQ(r->intersect(q), nullptr);
  q->originCorner(pt_make(9, 0), pt_make(20, 9));
  Quad* piece = r->intersect(q);
  ASSERT_NE(piece, nullptr);
  EXPECT_TRUE(piece->is<RectList>());
  EXPECT_EQ(text(piece), "(9,0)-(9,9)");
  piece->free();
  q->originCorner(pt_make(10, 0), pt_make(20, 9));
  // The rectangle starts at column 10, next to the node's last column 9, and has the same rows, so
  // the node grows in place and keeps its link. The test still frees q itself.
  EXPECT_EQ(r->combineWith(q), 1);
  EXPECT_EQ(text(r), "(0,0)-(20,9) (100,100)-(109,109)");
  q->free();
  RectList::release(r);
}

TEST_F(RectListTest, ArchivedListReadsBackWithOneOwnerPerNode) {
  RectList* r = list({{1, 2, 3, 4}, {-5, 0, 5, 9}});
  std::string archived = rt::archive_text(r);
  // Released before reading, so the list read back cannot lean on the original nodes.
  RectList::release(r);
  rt::ReadResult back = rt::archive_read_bytes(archived);
  ASSERT_NE(back.root, nullptr) << back.error;
  auto* head = static_cast<RectList*>(back.root);
  EXPECT_EQ(text(head), "(1,2)-(3,4) (-5,0)-(5,9)");
  EXPECT_EQ(head->next()->shareCount(), 1u);  // the link is not an extra owner
  RectList::release(head);
}

// An owner that frees the first node it holds (a collection, a deep-copied graph) gives the whole
// list back: the fixture counts every node, the leak checker every copy.
TEST_F(RectListTest, FreeingTheFirstNodeGivesBackTheList) {
  RectList* r = list({{1, 2, 3, 4}, {-5, 0, 5, 9}, {7, 7, 8, 8}});
  rt::Object* copy = r->deepCopy();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(text(static_cast<RectList*>(copy)), text(r));
  // Called through the base class pointer, free() must still give back the linked nodes, not just
  // the first.
  copy->free();
  r->free();
}

}  // namespace
}  // namespace rect_list_test
