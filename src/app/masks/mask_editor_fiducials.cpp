/*
 * Keeps track of the current fiducial group and moves fiducial positions between figures and plain
 * coordinate arrays. Group switches here go through changeFidsGroup, which keeps the index and the
 * group pointer in step. Figures are placed in camera real coordinates and the arrays hold camera
 * pixels, so the getter and the setter convert in opposite directions. After refilling groups a
 * caller ends with endSetFiducialCoordsForGroup, which goes back to group 0, redraws in mode 1 and
 * calls changed().
 */
#include "app/masks/mask_editor.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/file_manager/file_manager.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/text/byte_order.h"
#include "hardware/interf_hw.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/menu.h"
#include "toolkit/layers/graphic_layer.h"

// ---- fiducial groups

std::string MaskEditor::getFidsGroupNameSTR() const {
  char name[16];
  std::snprintf(name, sizeof name, "Group %c", char('A' + fidsGroupIndex_));
  return name;
}

// Answers 1 only when the group really changed. The current index or a null group gives 0 and
// leaves fidsGroupIndex_ and currentFids_ paired as they were. Both are set before setLists so
// that the refresh works on the new group.
int32_t MaskEditor::changeFidsGroup(uint32_t i) {
  if (i == fidsGroupIndex_) return 0;
  FidsGroup* g = fids_->getFidsGroupAt(int32_t(i));
  if (!g) return 0;
  fidsGroupIndex_ = i;
  currentFids_ = g;
  if (basicMode_ == 1) {
    setLists();
    updateView();
    updateVideoMonitor();
    if (MaskEdCntrlr* p = panel()) p->reset();
  }
  return 1;
}

MaskEditor* MaskEditor::nextFidsGroup() {
  const uint32_t n = uint32_t(fids_->getNumFidsGroups());
  // Wraps at the end: with five groups, index 4 goes to 0. The n > 1 test also keeps n - 1 from
  // wrapping round when there are no groups.
  if (n > 1) changeFidsGroup(fidsGroupIndex_ >= n - 1 ? 0 : fidsGroupIndex_ + 1);
  return this;
}

MaskEditor* MaskEditor::renumberFids() {
  rt::OrdCltn* l = currentFids_->theMasterList();
  for (uint32_t i = 0; i < l->size(); ++i) static_cast<Fiducial*>(l->at(int(i)))->number(int32_t(i + 1));
  return this;
}

// The caller owns the result and must release both the items and the record, as
// saveFiducialsToCsvFile does. An empty or absent group gives null, not an array of count 0.
flt_pnt2_ary* MaskEditor::getFiducialCoordsForGroup(int32_t g) {
  FidsGroup* group = g >= 0 && g < fids_->getNumFidsGroups() ? fids_->getFidsGroupAt(g) : nullptr;
  rt::OrdCltn* l = group ? group->theMasterList() : nullptr;
  if (!l || l->isEmpty()) return nullptr;
  auto* a = new (std::nothrow) flt_pnt2_ary{};
  if (!a) return nullptr;
  a->count = int32_t(l->size());
  // Short of memory the caller gets no coordinates rather than the program ending.
  if (dm_alloc_flt_pnt2_ary(a) != 0) {
    tb_printf("getFiducialCoordsForGroup: no memory for %d fiducials\n", int(l->size()));
    delete a;
    return nullptr;
  }
  for (uint32_t i = 0; i < l->size(); ++i) {
    auto* f = static_cast<Figure*>(l->at(int(i)));
    const realPoint p = cameraRealToCameraPixelCoord({f->theCenterX(), f->theCenterY()});
    a->items[i] = flt_pnt2{p.x, p.y};
  }
  return a;
}

// Replaces the group's contents, so a null or empty array just clears it. The array carries
// positions only, and every cross is made at the default fiducial size.
MaskEditor* MaskEditor::setFiducialCoordsForGroup(int32_t g, const flt_pnt2_ary* coords) {
  FidsGroup* group = g >= 0 && g < fids_->getNumFidsGroups() ? fids_->getFidsGroupAt(g) : nullptr;
  if (!group) return this;
  const int32_t n = coords ? coords->count : 0;
  if (n == 0 && group->getNumFids() == 0) return this;
  group->freeContents();
  if (n <= 0) return this;
  const float s = viewPixelToCameraRealWidth(getDefaultFiducialSize());
  for (int32_t i = 0; i < n; ++i) {
    const realPoint p = cameraPixelToCameraRealCoord({coords->items[i].x, coords->items[i].y});
    addFiducialToGroup(makeCrossFiducialOf(s, p), group);
  }
  return this;
}

MaskEditor* MaskEditor::endSetFiducialCoordsForGroup() {
  // changeFidsGroup(0) refreshes by itself when it switches in mode 1. The refresh is needed here
  // when it answers 0, as when group 0 was already current but its fiducials were replaced.
  if (changeFidsGroup(0) == 0 && basicMode_ == 1) {
    if (MaskEdCntrlr* p = panel()) p->reset();
    updateView();
    updateVideoMonitor();
  }
  changed();
  return this;
}

Menu1* MaskEditor::defaultMenu() {
  Menu1* menu = InterfVw::defaultMenu();
  menu->assignSTR("Mask Editor");
  return menu;
}

MaskEditor* MaskEditor::printMasksGroup() {
  // Objects are told apart by a number of their own: the same figure or shape in two lists
  // shows the same number.
  auto number = [](const void* p) { return int(reinterpret_cast<uintptr_t>(p) & 0x7FFFFFFF); };
  tb_printf("theMasksGroup\n");
  const struct {
    const char* name;
    rt::OrdCltn* list;
  } lists[] = {{"theMasterList", group_->theMasterList()},       {"theDrawList", group_->theDrawList()},
               {"theSelectionList", group_->theSelectionList()}, {"theTstMaskList", group_->theTstMaskList()},
               {"theRefMaskList", group_->theRefMaskList()},     {"theAcqMaskList", group_->theAcqMaskList()}};
  for (const auto& l : lists) {
    tb_printf("%s\n", l.name);
    for (uint32_t i = 0; l.list && i < l.list->size(); ++i) {
      auto* f = static_cast<Figure*>(l.list->at(int(i)));
      const Geometric* g = f->geometric();
      // Share counts are printed less one. A null geometric shows 0 for both its number and its
      // count.
      tb_printf("%d) Figure = %d sCnt = %d  Geometric = %d sCnt = %d\n", int(i + 1), number(f),
                int(f->shareCount() - 1), number(g), g ? int(g->shareCount() - 1) : 0);
    }
  }
  return this;
}
