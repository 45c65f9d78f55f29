// The groups that masks, fiducial and calibration-marker files hold. Every group has a master list
// (every figure), a draw list (drawn and painted, in order) and a selection list; each list holds
// one share of each figure in it. The masks group adds the test, reference and acquisition mask
// lists (figures sharing their shapes with draw-list figures), a background figure per mask, all
// four on one shared rectangle, and a defined flag per mask.
#pragma once
#include <cstdint>

#include "runtime/object.h"
#include "runtime/ord_cltn.h"
#include "masks/figure.h"

class MasksGroup : public rt::Object {
  TS_OBJECT(MasksGroup)
 public:
  MasksGroup();
  explicit MasksGroup(rt::ArchiveInit) {}

  rt::OrdCltn* theMasterList() const { return masterList_; }
  rt::OrdCltn* theDrawList() const { return drawList_; }
  rt::OrdCltn* theSelectionList() const { return selectionList_; }
  rt::OrdCltn* theTstMaskList() const { return tstMaskList_; }
  rt::OrdCltn* theRefMaskList() const { return refMaskList_; }
  rt::OrdCltn* theAcqMaskList() const { return acqMaskList_; }
  Figure* theDfltCursor() const { return dfltCursor_; }
  Figure* theAcqCursor() const { return acqCursor_; }
  Figure* theTstCursor() const { return tstCursor_; }
  Figure* theRefCursor() const { return refCursor_; }
  int32_t acqDefined() const { return acqDefined_; }
  int32_t tstDefined() const { return tstDefined_; }
  int32_t refDefined() const { return refDefined_; }
  MasksGroup* acqDefined(int32_t on);
  MasksGroup* tstDefined(int32_t on);
  MasksGroup* refDefined(int32_t on);
  int16_t versionNumber() const { return version_; }

  // Empties the acquisition, test, reference, selection, draw and master lists.
  MasksGroup* freeContents();
  // Without an acquisition mask, freeContents; with one, every list but the acquisition mask's is
  // emptied and its figures come back as new editable figures on the same shapes.
  MasksGroup* freeNonAcqContents();
  // Empties the editable lists; every distinct shape of the three mask lists comes back once as a
  // new editable figure with the given filled flag.
  MasksGroup* freeDefaultFigures(int32_t filled);

  void deepCopied() override;
  void terminate() override;
  const char* checkArchived() override;

 private:
  // A new figure on a further share of g, added to the draw list and, with a further share of its
  // own, to the master list.
  void addEditable(Geometric* g, int32_t filled);

  int16_t version_ = 5;
  rt::OrdCltn* masterList_ = nullptr;
  rt::OrdCltn* drawList_ = nullptr;
  rt::OrdCltn* selectionList_ = nullptr;
  rt::OrdCltn* tstMaskList_ = nullptr;
  rt::OrdCltn* refMaskList_ = nullptr;
  rt::OrdCltn* acqMaskList_ = nullptr;
  Figure* dfltCursor_ = nullptr;
  Figure* acqCursor_ = nullptr;
  Figure* tstCursor_ = nullptr;
  Figure* refCursor_ = nullptr;
  int32_t tstDefined_ = 0;
  int32_t refDefined_ = 0;
  int32_t acqDefined_ = 0;
};

class FidsGroup : public rt::Object {
  TS_OBJECT(FidsGroup)
 public:
  FidsGroup();
  explicit FidsGroup(rt::ArchiveInit) {}

  rt::OrdCltn* theMasterList() const { return masterList_; }
  rt::OrdCltn* theDrawList() const { return drawList_; }
  rt::OrdCltn* theSelectionList() const { return selectionList_; }
  int32_t getNumFids() const { return static_cast<int32_t>(masterList_->size()); }
  FidsGroup* freeContents();

  void deepCopied() override;
  void terminate() override;
  const char* checkArchived() override;

 private:
  int16_t version_ = 4;
  rt::OrdCltn* masterList_ = nullptr;
  rt::OrdCltn* drawList_ = nullptr;
  rt::OrdCltn* selectionList_ = nullptr;
};

class FidsGroupCltn : public rt::Object {
  TS_OBJECT(FidsGroupCltn)
 public:
  FidsGroupCltn() = default;
  explicit FidsGroupCltn(rt::ArchiveInit) {}
  static FidsGroupCltn* withGroups(int32_t n);

  int32_t getNumFidsGroups() const { return groups_ ? static_cast<int32_t>(groups_->size()) : 0; }
  FidsGroup* getPrimaryFidsGroup() const;
  // Group i, or nil when there is no such group.
  FidsGroup* getFidsGroupAt(int32_t i) const;
  // Takes over the caller's hold on g and releases the group it replaces.
  FidsGroupCltn* replacePrimaryFidsGroupWith(FidsGroup* g);
  bool anySecondaryGroupNotEmpty() const;
  int32_t getTotalNumFiducials() const;
  FidsGroupCltn* freeGroupContents();

  void terminate() override;
  const char* checkArchived() override;

 private:
  int16_t version_ = 1;
  rt::OrdCltn* groups_ = nullptr;
};
