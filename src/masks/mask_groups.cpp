/*
 * Keeps the lists of mask figures and fiducials that are edited, drawn and selected, and manages
 * who owns their entries. Ownership is by share: a figure standing in two lists carries two
 * shares, and a shape carries one for each figure that uses it. Clearing a list gives its shares
 * back, so code that adds an entry must take a share first. Deep copies rebuild these counts
 * through restoreShares, and archived groups have their lists checked before the casts here depend
 * on them.
 */
#include "masks/mask_groups.h"

#include <unordered_map>
#include <unordered_set>

#include "runtime/archive/archive_checks.h"
#include "runtime/class_def.h"

TS_CLASS(MasksGroup, rt::Object, "#SSs@@@@@@@@@@iii", rt::Archivable::yes,
         TS_FIELDS(version_, masterList_, drawList_, selectionList_, tstMaskList_, refMaskList_, acqMaskList_,
                   dfltCursor_, acqCursor_, tstCursor_, refCursor_, tstDefined_, refDefined_, acqDefined_),
         TS_OP("theMasterList", theMasterList), TS_OP("theDrawList", theDrawList),
         TS_OP("theSelectionList", theSelectionList), TS_OP("theTstMaskList", theTstMaskList),
         TS_OP("theRefMaskList", theRefMaskList), TS_OP("theAcqMaskList", theAcqMaskList),
         TS_OP("theDfltCursor", theDfltCursor), TS_OP("theAcqCursor", theAcqCursor),
         TS_OP("theTstCursor", theTstCursor), TS_OP("theRefCursor", theRefCursor), TS_OP("acqDefined", acqDefined),
         TS_OP("acqDefined:", acqDefined), TS_OP("tstDefined", tstDefined), TS_OP("tstDefined:", tstDefined),
         TS_OP("refDefined", refDefined), TS_OP("refDefined:", refDefined), TS_OP("freeContents", freeContents),
         TS_OP("freeNonAcqContents", freeNonAcqContents), TS_OP("freeDefaultFigures:", freeDefaultFigures));

TS_CLASS(FidsGroup, rt::Object, "#SSs@@@", rt::Archivable::yes,
         TS_FIELDS(version_, masterList_, drawList_, selectionList_), TS_OP("theMasterList", theMasterList),
         TS_OP("theDrawList", theDrawList), TS_OP("theSelectionList", theSelectionList),
         TS_OP("getNumFids", getNumFids), TS_OP("freeContents", freeContents));

TS_CLASS(FidsGroupCltn, rt::Object, "#SSs@", rt::Archivable::yes, TS_FIELDS(version_, groups_),
         TS_FACTORY("new:", withGroups), TS_OP("getNumFidsGroups", getNumFidsGroups),
         TS_OP("getPrimaryFidsGroup", getPrimaryFidsGroup), TS_OP("getFidsGroupAt:", getFidsGroupAt),
         TS_OP("replacePrimaryFidsGroupWith:", replacePrimaryFidsGroupWith),
         TS_OP("anySecondaryGroupNotEmpty", anySecondaryGroupNotEmpty),
         TS_OP("getTotalNumFiducials", getTotalNumFiducials), TS_OP("freeGroupContents", freeGroupContents));

namespace {

// Entries give up their shares before the list itself goes. The pointer is taken by reference and
// set to null, so a repeated call does nothing.
void freeList(rt::OrdCltn*& list) {
  if (!list) return;
  list->freeContents();
  list->free();
  list = nullptr;
}

// An empty list is accepted but a missing one is not, because the group methods use their lists
// without testing them. The first problem found is returned.
const char* listsError(std::initializer_list<rt::OrdCltn*> lists, const rt::Class* member) {
  for (rt::OrdCltn* l : lists) {
    if (!l) return "a group's list is missing";
    if (const char* why = rt::archived_members_error(l, member)) return why;
  }
  return nullptr;
}

// A deep copy gives every copied object that holds references one share, since only its class
// knows which links own it: here each list entry and background holds a share of its figure, and
// each figure one of its shape.
void restoreShares(std::initializer_list<rt::OrdCltn*> lists, std::initializer_list<Figure*> backgrounds) {
  std::unordered_map<rt::Object*, uint32_t> holds;
  std::unordered_map<Figure*, uint32_t> figures;
  for (rt::OrdCltn* l : lists)
    for (uint32_t i = 0; l && i < l->size(); ++i) ++figures[static_cast<Figure*>(l->at(static_cast<int>(i)))];
  for (Figure* f : backgrounds)
    if (f) ++figures[f];
  for (auto& [f, n] : figures) {
    holds[f] = n;
    if (f->geometric()) ++holds[f->geometric()];
  }
  for (auto& [o, n] : holds)
    while (o->shareCount() < n) o->shared();
}

}  // namespace

// ---- MasksGroup

MasksGroup::MasksGroup()
    : masterList_(rt::make<rt::OrdCltn>()),
      drawList_(rt::make<rt::OrdCltn>()),
      selectionList_(rt::make<rt::OrdCltn>()),
      tstMaskList_(rt::make<rt::OrdCltn>()),
      refMaskList_(rt::make<rt::OrdCltn>()),
      acqMaskList_(rt::make<rt::OrdCltn>()) {
  PolyGon* background = PolyGon::rectangle(1.0f, 1.0f);
  Figure** cursors[] = {&dfltCursor_, &acqCursor_, &tstCursor_, &refCursor_};
  for (Figure** c : cursors) {
    // The rectangle comes with one share, which serves the first figure. The other three each need
    // their own, giving four shares for four figures.
    if (c != &dfltCursor_) background->shared();
    *c = rt::make<Figure>()->geometric(background)->isFilled(1);
  }
}

MasksGroup* MasksGroup::acqDefined(int32_t on) {
  acqDefined_ = on;
  return this;
}

MasksGroup* MasksGroup::tstDefined(int32_t on) {
  tstDefined_ = on;
  return this;
}

MasksGroup* MasksGroup::refDefined(int32_t on) {
  refDefined_ = on;
  return this;
}

// The lists stay in place, empty and ready for reuse; the background figures and the defined flags
// are not touched.
MasksGroup* MasksGroup::freeContents() {
  for (rt::OrdCltn* l : {acqMaskList_, tstMaskList_, refMaskList_, selectionList_, drawList_, masterList_})
    l->freeContents();
  return this;
}

// The new figure gets its own share of g. The figure starts with one share, which the draw list
// takes, and a second is taken for the master list.
void MasksGroup::addEditable(Geometric* g, int32_t filled) {
  g->shared();
  Figure* f = rt::make<Figure>()->geometric(g)->isFilled(filled);
  drawList_->add(f);
  masterList_->add(f->shared());
}

MasksGroup* MasksGroup::freeNonAcqContents() {
  // With no acquisition masks defined there is nothing to keep, so the acquisition list is emptied
  // too.
  if (!acqDefined_) return freeContents();
  for (rt::OrdCltn* l : {tstMaskList_, refMaskList_, selectionList_, drawList_, masterList_}) l->freeContents();
  // The editing lists are rebuilt with new figures on the kept shapes, each with the fill state of
  // its source. Editing a shape therefore also changes the acquisition mask that shares it.
  for (uint32_t i = 0; i < acqMaskList_->size(); ++i) {
    auto* f = static_cast<Figure*>(acqMaskList_->at(static_cast<int>(i)));
    if (f->geometric()) addEditable(f->geometric(), f->isFilled() ? 1 : 0);
  }
  return this;
}

// Rebuilds the master and draw lists from the three mask lists, which stay as they are. Emptying
// the editing lists first does not lose the shapes, since the mask figures hold shares of them.
MasksGroup* MasksGroup::freeDefaultFigures(int32_t filled) {
  for (rt::OrdCltn* l : {masterList_, drawList_, selectionList_}) l->freeContents();
  // One set serves all three lists, so a shape used by both the acquisition and test masks becomes
  // a single editable figure.
  std::unordered_set<Geometric*> seen;
  for (rt::OrdCltn* l : {acqMaskList_, tstMaskList_, refMaskList_})
    for (uint32_t i = 0; i < l->size(); ++i) {
      Geometric* g = static_cast<Figure*>(l->at(static_cast<int>(i)))->geometric();
      if (g && seen.insert(g).second) addEditable(g, filled);
    }
  return this;
}

// The backgrounds count as holders too, because the four figures may share one rectangle, as the
// constructor sets them up.
void MasksGroup::deepCopied() {
  restoreShares({masterList_, drawList_, selectionList_, tstMaskList_, refMaskList_, acqMaskList_},
                {dfltCursor_, acqCursor_, tstCursor_, refCursor_});
}

void MasksGroup::terminate() {
  for (rt::OrdCltn** l : {&tstMaskList_, &refMaskList_, &acqMaskList_, &selectionList_, &drawList_, &masterList_})
    freeList(*l);
  for (Figure** c : {&dfltCursor_, &acqCursor_, &tstCursor_, &refCursor_}) {
    if (*c) (*c)->free();
    *c = nullptr;
  }
  rt::Object::terminate();
}

// The background figures are tested separately, as they are single links and not list entries.
const char* MasksGroup::checkArchived() {
  if (const char* why = listsError({masterList_, drawList_, selectionList_, tstMaskList_, refMaskList_, acqMaskList_},
                                   Figure::staticClass()))
    return why;
  if (!dfltCursor_ || !acqCursor_ || !tstCursor_ || !refCursor_) return "a background figure is missing";
  return nullptr;
}

// ---- FidsGroup

FidsGroup::FidsGroup()
    : masterList_(rt::make<rt::OrdCltn>()), drawList_(rt::make<rt::OrdCltn>()), selectionList_(rt::make<rt::OrdCltn>()) {}

FidsGroup* FidsGroup::freeContents() {
  for (rt::OrdCltn* l : {selectionList_, drawList_, masterList_}) l->freeContents();
  return this;
}

// A fiducial group has no background figures, so its three lists account for every link counted.
void FidsGroup::deepCopied() { restoreShares({masterList_, drawList_, selectionList_}, {}); }

void FidsGroup::terminate() {
  for (rt::OrdCltn** l : {&selectionList_, &drawList_, &masterList_}) freeList(*l);
  rt::Object::terminate();
}

const char* FidsGroup::checkArchived() {
  return listsError({masterList_, drawList_, selectionList_}, Fiducial::staticClass());
}

// ---- FidsGroupCltn

FidsGroupCltn* FidsGroupCltn::withGroups(int32_t n) {
  auto* c = rt::make<FidsGroupCltn>();
  c->groups_ = rt::make<rt::OrdCltn>();
  for (int32_t i = 0; i < n; ++i) c->groups_->add(rt::make<FidsGroup>());
  return c;
}

FidsGroup* FidsGroupCltn::getPrimaryFidsGroup() const { return getFidsGroupAt(0); }

// An index outside the list gives null, so callers need not check the range first. The loops below
// stay within it and use the result directly.
FidsGroup* FidsGroupCltn::getFidsGroupAt(int32_t i) const {
  if (i < 0 || i >= getNumFidsGroups()) return nullptr;
  return static_cast<FidsGroup*>(groups_->at(i));
}

// The collection takes over the caller's share of g. If there is no group yet, g is added as the
// first.
FidsGroupCltn* FidsGroupCltn::replacePrimaryFidsGroupWith(FidsGroup* g) {
  if (!groups_) groups_ = rt::make<rt::OrdCltn>();
  if (groups_->isEmpty()) {
    // The displaced group is freed unless it is g itself; freeing it then would release the group
    // just put in the slot.
    groups_->add(g);
  } else if (rt::Object* old = groups_->atPut(0, g); old && old != g) {
    old->free();
  }
  return this;
}

// The loop starts at 1 because group 0 is the primary one. A collection with fewer than two groups
// answers false.
bool FidsGroupCltn::anySecondaryGroupNotEmpty() const {
  for (int32_t i = 1; i < getNumFidsGroups(); ++i)
    if (getFidsGroupAt(i)->getNumFids() > 0) return true;
  return false;
}

int32_t FidsGroupCltn::getTotalNumFiducials() const {
  int32_t n = 0;
  for (int32_t i = 0; i < getNumFidsGroups(); ++i) n += getFidsGroupAt(i)->getNumFids();
  return n;
}

// The groups remain in the collection with their lists emptied, so the number of groups does not
// change.
FidsGroupCltn* FidsGroupCltn::freeGroupContents() {
  for (int32_t i = 0; i < getNumFidsGroups(); ++i) getFidsGroupAt(i)->freeContents();
  return this;
}

void FidsGroupCltn::terminate() {
  freeList(groups_);
  rt::Object::terminate();
}

// Checking the members' class here is what lets getFidsGroupAt cast an entry without a test.
const char* FidsGroupCltn::checkArchived() {
  return listsError({groups_}, FidsGroup::staticClass());
}
