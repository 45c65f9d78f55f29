// Mask and fiducial groups: their list operations and share counts, and their files.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "runtime/ord_cltn.h"
#include "masks/mask_files.h"
#include "masks/mask_groups.h"

namespace groups_test {

namespace {

Figure* figureOn(Geometric* g, int32_t filled) { return rt::make<Figure>()->geometric(g)->isFilled(filled); }

// A copy of a draw-list figure for a mask list: its own figure on a further share of the shape.
Figure* maskCopy(Figure* f) {
  f->geometric()->shared();
  return figureOn(f->geometric(), f->isFilled() ? 1 : 0);
}

Figure* at(rt::OrdCltn* l, int i) { return static_cast<Figure*>(l->at(i)); }

TEST(MasksGroup, NewGroupAndItsBackgrounds) {
  auto* g = rt::make<MasksGroup>();
  EXPECT_EQ(g->versionNumber(), 5);
  for (rt::OrdCltn* l : {g->theMasterList(), g->theDrawList(), g->theSelectionList(), g->theTstMaskList(),
                         g->theRefMaskList(), g->theAcqMaskList()})
    EXPECT_TRUE(l->isEmpty());
  Geometric* rect = g->theDfltCursor()->geometric();
  EXPECT_EQ(rect->shareCount(), 4u);
  for (Figure* c : {g->theDfltCursor(), g->theAcqCursor(), g->theTstCursor(), g->theRefCursor()}) {
    EXPECT_TRUE(c->isFilled());
    EXPECT_EQ(c->geometric(), rect);
  }
  EXPECT_TRUE(rect->theWidth() == 1 && rect->theHeight() == 1 && rect->theCenterX() == 0);
  EXPECT_EQ(g->acqDefined() + g->tstDefined() + g->refDefined(), 0);
  g->free();
}

TEST(MasksGroup, FreeNonAcqContentsAndFreeDefaultFigures) {
  auto* g = rt::make<MasksGroup>();
  Figure* a = figureOn(ClosedCurve::circleOfRadius(2), 1);
  Figure* b = figureOn(PolyGon::squareOfLength(3), 0);
  for (Figure* f : {a, b}) {
    g->theDrawList()->add(f);
    g->theMasterList()->add(f->shared());
    g->theAcqMaskList()->add(maskCopy(f));
  }
  g->theSelectionList()->add(a->shared());
  g->theTstMaskList()->add(maskCopy(a));
  g->acqDefined(1)->tstDefined(1);
  g->freeNonAcqContents();
  EXPECT_TRUE(g->theTstMaskList()->isEmpty() && g->theSelectionList()->isEmpty());
  ASSERT_EQ(g->theDrawList()->size(), 2u);
  ASSERT_EQ(g->theMasterList()->size(), 2u);
  for (int i = 0; i < 2; ++i) {
    Figure* acq = at(g->theAcqMaskList(), i);
    EXPECT_TRUE(at(g->theDrawList(), i)->isEqual(acq));
    EXPECT_EQ(at(g->theDrawList(), i)->isFilled(), acq->isFilled());
    EXPECT_EQ(at(g->theMasterList(), i), at(g->theDrawList(), i));
  }
  EXPECT_EQ(g->tstDefined(), 1);  // flags are the caller's
  g->theAcqMaskList()->freeContents();
  EXPECT_EQ(at(g->theDrawList(), 0)->geometric()->theWidth(), 4);  // the shapes live on

  // Three test figures, two of whose shapes the reference mask shares: three editable figures.
  g->freeContents();
  std::vector<Figure*> made;
  for (float r : {1.0f, 2.0f, 3.0f}) {
    Figure* f = figureOn(ClosedCurve::circleOfRadius(r), 0);
    g->theTstMaskList()->add(maskCopy(f));
    made.push_back(f);
  }
  g->theRefMaskList()->add(maskCopy(made[0]));
  g->theRefMaskList()->add(maskCopy(made[2]));
  for (Figure* f : made) f->free();
  g->freeDefaultFigures(1);
  ASSERT_EQ(g->theDrawList()->size(), 3u);
  EXPECT_EQ(g->theMasterList()->size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(at(g->theDrawList(), i)->isFilled());
  g->acqDefined(0);
  g->freeNonAcqContents();
  for (rt::OrdCltn* l : {g->theMasterList(), g->theDrawList(), g->theSelectionList(), g->theTstMaskList(),
                         g->theRefMaskList(), g->theAcqMaskList()})
    EXPECT_TRUE(l->isEmpty());
  g->free();
}

// A long random run of adds, removes, copies and frees over the lists: every figure's share count
// stays the number of its holders, and at the end nothing is left (the leak checker sees it).
TEST(MasksGroup, ShareCountsStayBalanced) {
  auto* g = rt::make<MasksGroup>();
  rt::OrdCltn* lists[] = {g->theMasterList(), g->theDrawList(), g->theSelectionList(), g->theTstMaskList()};
  std::map<Figure*, uint32_t> holders;
  std::minstd_rand rng(86);
  for (int step = 0; step < 20000; ++step) {
    rt::OrdCltn* l = lists[rng() % 4];
    const unsigned op = rng() % 5;
    if (op == 0 || holders.empty()) {  // a new figure into a list
      Figure* f = figureOn(PolyGon::squareOfLength(1 + float(rng() % 9)), int32_t(rng() % 2));
      l->add(f);
      holders[f] = 1;
    } else if (op == 1) {  // a figure already held, into one more list
      auto it = std::next(holders.begin(), long(rng() % holders.size()));
      l->add(it->first->shared());
      ++it->second;
    } else if (op == 2 && !l->isEmpty()) {  // one out of a list
      auto* f = static_cast<Figure*>(l->removeAt(int(rng() % l->size())));
      if (--holders[f] == 0) holders.erase(f);
      f->free();
    } else if (op == 3 && !l->isEmpty()) {  // a deep copy, held by a list of its own
      auto* f = static_cast<Figure*>(l->at(int(rng() % l->size())));
      auto* copy = static_cast<Figure*>(f->deepCopy());
      ASSERT_FALSE(copy->isEqual(f));
      lists[3]->add(copy);
      holders[copy] = 1;
    } else if (op == 4 && rng() % 50 == 0) {  // a whole list emptied
      for (uint32_t i = 0; i < l->size(); ++i) {
        auto* f = static_cast<Figure*>(l->at(int(i)));
        if (--holders[f] == 0) holders.erase(f);
      }
      l->freeContents();
    }
  }
  for (auto& [f, n] : holders) EXPECT_EQ(f->shareCount(), n);
  g->free();
}

TEST(FidsGroupCltn, CountsAndPrimaryReplacement) {
  FidsGroupCltn* c = FidsGroupCltn::withGroups(5);
  EXPECT_EQ(c->getNumFidsGroups(), 5);
  EXPECT_FALSE(c->anySecondaryGroupNotEmpty());
  EXPECT_EQ(c->getTotalNumFiducials(), 0);
  auto addFid = [](FidsGroup* g, int n) {
    auto* f = static_cast<Fiducial*>(rt::make<Fiducial>()->geometric(Crosshair::size(4)));
    f->number(n);
    g->theDrawList()->add(f);
    g->theMasterList()->add(f->shared());
  };
  addFid(c->getPrimaryFidsGroup(), 1);
  addFid(c->getPrimaryFidsGroup(), 2);
  addFid(c->getFidsGroupAt(3), 3);
  EXPECT_TRUE(c->anySecondaryGroupNotEmpty());
  EXPECT_EQ(c->getTotalNumFiducials(), 3);
  EXPECT_EQ(c->getFidsGroupAt(5), nullptr);
  c->replacePrimaryFidsGroupWith(rt::make<FidsGroup>());
  EXPECT_EQ(c->getTotalNumFiducials(), 1);
  c->freeGroupContents();
  EXPECT_EQ(c->getTotalNumFiducials(), 0);
  EXPECT_EQ(c->getNumFidsGroups(), 5);
  c->free();
}

// A masks group as the editor leaves it: a figure in the master, draw and selection lists, its
// copy in the test mask on the same shape, a turned fiducial-free polygon and an ellipse.
MasksGroup* sampleMasks() {
  auto* g = rt::make<MasksGroup>();
  Figure* a = figureOn(ClosedCurve::ellipse(6, 2.5f), 1);
  Figure* b = figureOn(PolyGon::rectangle(4, 3), 0);
  b->rotateBy(0.3f);
  for (Figure* f : {a, b}) {
    g->theDrawList()->add(f);
    g->theMasterList()->add(f->shared());
  }
  g->theSelectionList()->add(a->shared());
  g->theTstMaskList()->add(maskCopy(a));
  g->tstDefined(1);
  PointF camera(640, 480);
  g->theDfltCursor()->geometric()->theExtent(&camera);
  return g;
}

TEST(MaskFiles, MasksGroupRoundTripKeepsSharedObjects) {
  MasksGroup* g = sampleMasks();
  const std::string text = mask_file_text(g);
  MaskFileRead read = read_mask_file_bytes(text, MaskFileKind::masks);
  ASSERT_NE(read.root, nullptr) << read.error;
  auto* r = static_cast<MasksGroup*>(read.root);
  Figure* drawn = at(r->theDrawList(), 0);
  EXPECT_EQ(at(r->theMasterList(), 0), drawn);
  EXPECT_EQ(at(r->theSelectionList(), 0), drawn);
  EXPECT_EQ(drawn->shareCount(), 3u);
  EXPECT_TRUE(drawn->isEqual(at(r->theTstMaskList(), 0)));  // one shape again
  EXPECT_EQ(drawn->geometric()->shareCount(), 2u);
  Geometric* rect = r->theDfltCursor()->geometric();
  for (Figure* c : {r->theAcqCursor(), r->theTstCursor(), r->theRefCursor()}) EXPECT_EQ(c->geometric(), rect);
  EXPECT_EQ(rect->shareCount(), 4u);
  EXPECT_EQ(rect->theWidth(), 640);
  EXPECT_EQ(r->tstDefined(), 1);
  auto* turned = at(r->theDrawList(), 1)->geometric();
  EXPECT_EQ(turned->storedRotation(), at(g->theDrawList(), 1)->geometric()->storedRotation());
  EXPECT_EQ(mask_file_text(r), text);
  // The editor's copy of a group holds as many shares as the group it was made from.
  auto* copy = static_cast<MasksGroup*>(r->deepCopy());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(at(copy->theDrawList(), 0)->shareCount(), 3u);
  EXPECT_EQ(copy->theDfltCursor()->geometric()->shareCount(), 4u);
  EXPECT_EQ(mask_file_text(copy), text);
  copy->free();
  r->free();
  g->free();
}

TEST(MaskFiles, FiducialsFileOfOneGroupBecomesFiveGroups) {
  auto* lone = rt::make<FidsGroup>();
  auto* f = static_cast<Fiducial*>(rt::make<Fiducial>()->geometric(PolyGon::squareOfLength(2)));
  f->number(65000)->numDist(1.25f);
  lone->theDrawList()->add(f);
  lone->theMasterList()->add(f->shared());
  MaskFileRead read = read_mask_file_bytes(mask_file_text(lone), MaskFileKind::fiducials);
  ASSERT_NE(read.root, nullptr) << read.error;
  auto* c = static_cast<FidsGroupCltn*>(read.root);
  EXPECT_EQ(c->getNumFidsGroups(), 5);
  EXPECT_EQ(c->getTotalNumFiducials(), 1);
  auto* back = static_cast<Fiducial*>(c->getPrimaryFidsGroup()->theMasterList()->at(0));
  EXPECT_EQ(back->number(), 65000);
  EXPECT_EQ(back->numDist(), 1.25f);
  EXPECT_NE(back->crosshair(), nullptr);
  c->free();
  // A masks file is not a fiducials file.
  MasksGroup* m = rt::make<MasksGroup>();
  MaskFileRead wrong = read_mask_file_bytes(mask_file_text(m), MaskFileKind::fiducials);
  EXPECT_EQ(wrong.root, nullptr);
  EXPECT_EQ(wrong.error, " Not a fiducials file, \n requires conversion, \n or is corrupted. ");
  m->free();
  lone->free();
}

// The version numbers the groups carry from their creation, as the archive writes them: a 16-bit
// token, first of each record's fields.
TEST(MaskFiles, GroupsAreWrittenWithTheVersionsOfTheirCreation) {
  auto count = [](const std::string& text, const std::string& token) {
    int n = 0;
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + 1)) ++n;
    return n;
  };
  FidsGroupCltn* c = FidsGroupCltn::withGroups(5);
  const std::string fids = mask_file_text(c);
  EXPECT_EQ(fids.rfind("#AsciiFiler i3 \n", 0), 0u) << fids;
  EXPECT_EQ(count(fids, " #FidsGroupCltn s1 @"), 1) << fids;
  EXPECT_EQ(count(fids, " #FidsGroup s4 @"), 5) << fids;
  c->free();
  auto* lone = rt::make<FidsGroup>();
  EXPECT_EQ(count(mask_file_text(lone), " #FidsGroup s4 @"), 1);
  lone->free();
  MasksGroup* m = rt::make<MasksGroup>();
  EXPECT_EQ(count(mask_file_text(m), " #MasksGroup s5 @"), 1);
  m->free();
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  if (at == std::string::npos) return "";
  return s.replace(at, from.size(), to);
}

TEST(MaskFiles, RefusesWhatTheGroupsAreNotMadeOf) {
  MasksGroup* g = sampleMasks();
  const std::string text = mask_file_text(g);
  g->free();
  struct Case {
    const char* what;
    std::string bytes;
    const char* why;  // part of the error
  } const cases[] = {
      {"a class the group has no field for", replaced(text, "PolyGon", "Config"), "may not be read from this file"},
      {"an abstract shape", replaced(text, "PolyGon", "Geometric"), "may not be read from this file"},
      {"an infinite coordinate", replaced(text, "f320 f240", "f1e39 f240"), "finite"},
      {"a NaN coordinate", replaced(text, "f320 f240", "fnan f240"), ""},
      {"a figure where a point belongs", replaced(text, "PointF f0 f0", "Figure @0 i0"), ""},
      {"a record nothing refers to", replaced(text, "PolyGon @27 @28", "PolyGon @27 @25"), "not referenced"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.what << ": the sample has no such text";
    MaskFileRead read = read_mask_file_bytes(c.bytes, MaskFileKind::masks);
    EXPECT_EQ(read.root, nullptr) << c.what;
    EXPECT_NE(read.error.find(c.why), std::string::npos) << c.what << ": " << read.error;
    if (read.root) read.root->free();
  }
  // A vertex in two shapes, as only a file can say: moving one shape would move the other.
  MasksGroup* shared = sampleMasks();
  Geometric* a = at(shared->theDrawList(), 1)->geometric();
  Geometric* b = at(shared->theDrawList(), 0)->geometric();
  rt::Object* vertex = a->points()->at(0);
  b->points()->add(vertex);
  MaskFileRead read = read_mask_file_bytes(mask_file_text(shared), MaskFileKind::masks);
  EXPECT_EQ(read.root, nullptr);
  EXPECT_FALSE(read.error.empty());
  b->points()->remove(vertex);
  shared->free();
  // With one holder per list, the deep layering of group, list, figure, shape and point leaves a
  // file no way to make a cycle: a list that holds its own group is refused by its member type.
  auto* self = rt::make<FidsGroupCltn>();
  FidsGroupCltn* five = FidsGroupCltn::withGroups(1);
  const std::string cyc = replaced(mask_file_text(five), "#FidsGroup s4", "#FidsGroupCltn s1 @0");
  self->free();
  five->free();
  ASSERT_FALSE(cyc.empty());
  MaskFileRead loop = read_mask_file_bytes(cyc, MaskFileKind::fiducials);
  EXPECT_EQ(loop.root, nullptr);
}

}  // namespace

}  // namespace groups_test
