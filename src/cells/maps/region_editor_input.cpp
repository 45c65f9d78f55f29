// The region map editor's interactive loops: copying data from any filled plot of the application
// window, selecting regions on the editor's own plot, and asking the user for an identifier (a
// number, or a name of the ABS table in the name dialog). They read the events themselves until
// the user ends them with the right or middle button or Escape.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cells/cell_makers.h"
#include "cells/maps/region_cells.h"
#include "cells/maps/region_map_info.h"
#include "core/errors.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "core/window.h"
#include "model/startup/abort_check.h"
#include "plot_cells/plot_data_cells.h"
#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/chooser.h"
#include "toolkit/dialogs/choose_dialog.h"
#include "toolkit/dialogs/input_dialogs.h"
#include "toolkit/display/cursor.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/layer.h"
#include "toolkit/platform/gp_event.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

constexpr int32_t kEscape = 27;

// The next left press (its point, shifted by the selection cursor's hot spot); false when the
// user ends the loop with the right or middle button or Escape. The selection leaves the button
// held for the plot's read-out, which follows the pointer until the release.
bool next_press(PT* at, bool waitRelease = true) {
  for (;;) {
    // A missing current event ends the loop in the same way as a cancel, so callers see one false
    // answer for both.
    EventQ::readEvent();
    const gpEvent* e = eventq_current();
    if (!e) return false;
    if (e->type == kEvRightButtonDown || e->type == kEvMiddleButtonDown) return false;
    // Escape is accepted either as the character or as the key code.
    if (e->type == kEvKeyboard && (e->character == kEscape || e->key_code == kEscape)) return false;
    if (e->type == kEvLeftButtonDown) {
      // With waitRelease the button is up again before the caller acts on the press, so a dialog
      // opened next does not start with it held.
      if (waitRelease) EventQ::waitNoButton();
      *at = pt_make(int16_t(pt_x(e->position) - 8), int16_t(pt_y(e->position) - 8));
      return true;
    }
  }
}

// The application's window, asked of the desktop by name; without a desktop, the whole screen.
Layer* app_window(rt::Object* model) {
  if (!baseLayer) return nullptr;
  if (!model || !baseLayer->respondsTo(rt::sel<"appViewForModel:">)) return baseLayer;
  rt::Object* v = baseLayer->perform(rt::sel<"appViewForModel:">, model).obj();
  // An answer that is not a layer becomes null. plot_view_at then finds no view, and the selecting
  // and copying loops end at their first press.
  return v && v->isKindOf(Layer::staticClass()) ? static_cast<Layer*>(v) : nullptr;
}

// The filled plot view under the point: from the front layer there back to the window itself.
Layer* plot_view_at(Layer* window, PT p) {
  // The view class is looked up by name at run time; while no such class is registered, no press
  // hits a plot.
  const rt::Class* plotView = rt::class_named("FcPlotVw");
  if (!window || !plotView) return nullptr;
  // The walk stops before the window itself, so a press on its bare background gives null.
  for (Layer* l = window->frontLayerAt(p); l && l != window; l = l->backLayer())
    if (l->isKindOf(plotView)) return l;
  return nullptr;
}

// The cell a view shows is its client. Comparing it with plot_ tells the editor's own plot from
// the others.
rt::Object* view_cell(Layer* view) { return rt::ask_obj(view, rt::sel<"client">); }

}  // namespace

// ---- identifiers from the user

int32_t RegionMapDC::parseRegionIdText(const char* text) {
  // Leading blanks are skipped and reading stops at the first character that is not a digit, so "
  // 12ab" gives 12. Blank text, a sign or a letter in front gives -1, which the caller takes as a
  // cancel.
  if (!text) return -1;
  while (*text == ' ') ++text;
  if (*text < '0' || *text > '9') return -1;
  long v = 0;
  // The test on v stops the loop as soon as the range is passed, so long input cannot overflow.
  // For "99999" v goes 9, 99, 999, 9999, 99999 and the answer is -1; 32767 is the largest id
  // accepted.
  for (; *text >= '0' && *text <= '9' && v <= 32767; ++text) v = v * 10 + (*text - '0');
  return v <= 32767 ? int32_t(v) : -1;
}

// Builds the dialog without showing it. The strings in names_ and the dialog stay with this cell
// until endRegionNameSelectionDialog releases both. Without a name table nothing is built.
RegionMapDC* RegionMapDC::createRegionNameSelectionDialog() {
  const regionIdent* table = regionIdentTable();
  if (!table) return this;
  int32_t width = 0, n = 0;
  // A row with an empty name ends the table. The length is bounded by the field's size because a
  // name may fill the field and leave no room for a terminator.
  for (const regionIdent* row = table; row->name[0]; ++row, ++n)
    width = std::max<int32_t>(width, int32_t(strnlen(row->name, sizeof row->name)));
  names_ = rt::make<rt::OrdCltn>();
  for (const regionIdent* row = table; row->name[0]; ++row) {
    std::string padded(row->name, strnlen(row->name, sizeof row->name));
    // Names are filled with blanks to the longest one's width, the length given to the dialog for
    // its choices. The padding is why the chosen text is later compared over the row name's own
    // length.
    padded.resize(size_t(width), ' ');
    names_->add(rt::make<rt::CharString>(padded));
  }
  ChooseDialog* d = ChooseDialog::rowsColsChoiceLen(nullptr, (n + 2) / 4, 4, width);
  d->client(this);
  d->titleSTR("Select Region Name");
  d->simple(1);
  // The dialog's yes button carries the label Cancel. It runs the same ending method as a choice,
  // and with nothing selected in the chooser the id stays kFree.
  d->yesSTR("Cancel");
  d->yesSelector(rt::sel<"endRegionNameSelectionDialog">);
  d->choiceSelector(rt::sel<"setRegionNameSelected">);
  d->theItems(names_);
  nameDialog_ = d;
  nameChosen_ = 0;
  return this;
}

// The choice is just noted here. The loop in getRegionIdentFromUser closes the dialog after
// processEvent has returned, so the chooser is not deleted in the middle of this action.
RegionMapDC* RegionMapDC::setRegionNameSelected() {
  nameChosen_ = 1;
  return this;
}

// Turns the chooser's selection into a table row in chosen_, then takes the dialog down. Clearing
// nameDialog_ is also the signal that ends the loop in getRegionIdentFromUser.
RegionMapDC* RegionMapDC::endRegionNameSelectionDialog() {
  chosen_.id = RegionMapInfo::kFree;
  auto* d = static_cast<ChooseDialog*>(nameDialog_);
  const regionIdent* table = regionIdentTable();
  Chooser* chooser = d ? d->theChooser() : nullptr;
  // The selection has to be read before deleteLayer below, since the chooser belongs to the
  // dialog.
  if (chooser && table && !chooser->selected().empty()) {
    const char* text = chooser->selected().front()->str();
    if (text)
      for (const regionIdent* row = table; row->name[0]; ++row)
        if (std::strncmp(text, row->name, strnlen(row->name, sizeof row->name)) == 0) {
          chosen_ = *row;
          break;
        }
  }
  // The dialog goes before the strings it was given as items; after that the strings are freed,
  // then the collection that held them.
  if (d) d->deleteLayer();
  nameDialog_ = nullptr;
  if (names_) {
    names_->freeContents();
    names_->free();
    names_ = nullptr;
  }
  return this;
}

// Runs a dialog to its end and answers the identifier; a negative id means that the user
// cancelled. The prompt appears just in the typed form, not in the name dialog. userAbortFlag is
// cleared on entry and on return, so a cancel here is not taken by the callers' loops as an abort.
regionIdent RegionMapDC::getRegionIdentFromUser(const char* prompt, rt::Object* view) {
  userAbortFlag = 0;
  regionIdent answer{};
  answer.id = RegionMapInfo::kFree;
  if (regionIdentTable()) {
    chosen_ = {};
    chosen_.id = RegionMapInfo::kFree;
    createRegionNameSelectionDialog();
    auto* d = static_cast<Layer*>(nameDialog_);
    if (d) {
      if (view && view->isKindOf(Layer::staticClass())) d->hangOff(static_cast<Layer*>(view));
      d->show();
      Cursor::push(Cursor::selectCursor());
      bool accepted = false;
      while (nameDialog_) {
        EventQ::readEvent();
        const gpEvent* e = eventq_current();
        if (!e) break;
        // Return or line feed accepts what the chooser has selected at that moment; with no
        // selection the accepted answer still has the id kFree.
        if (e->type == kEvKeyboard && (e->character == 10 || e->character == 13)) {
          endRegionNameSelectionDialog();
          accepted = true;
        } else if ((e->type == kEvKeyboard && e->character == kEscape) || e->type == kEvRightButtonDown) {
          // The ending method fills chosen_ even on a cancel, but accepted stays false and the
          // answer keeps kFree.
          endRegionNameSelectionDialog();
        } else if (e->type == kEvLeftButtonDown) {
          d->processEvent();
          // The dialog's button may have ended the dialog inside processEvent. From then on d must
          // not be used, and the loop leaves because nameDialog_ is null.
          if (!nameDialog_) {
            accepted = true;
          } else if (nameChosen_) {
            endRegionNameSelectionDialog();
            accepted = true;
          }
        }
      }
      Cursor::pop();
      if (accepted) answer = chosen_;
    }
  } else {
    char text[256];
    std::snprintf(text, sizeof text, "%s%s%s Enter a region identifier \n in the range [%d,%d] or blank to cancel. ",
                  prompt ? " " : "", prompt ? prompt : "", prompt ? " \n" : "", 0, 32767);
    // Room for five characters and the terminator, which fits 32767, the longest id in range.
    char typed[6] = "";
    getInputFromUser(INPUT_TEXT, "Enter Region ID", text, "", 5, typed, view);
    if (userAbortFlag != 1) {
      const int32_t id = parseRegionIdText(typed);
      if (id >= 0) {
        answer.id = int16_t(id);
        std::strncpy(answer.name, "No Name", sizeof answer.name);
      }
    }
  }
  userAbortFlag = 0;
  return answer;
}

// Gives the selected regions a new id. Without valid data or a selection it reports 821 and asks
// nothing. The dialog hangs off selectionView_, the plot view that userSelect last worked in.
RegionMapDC* RegionMapDC::userChangeID() {
  if (!dataValid() || !info_ || info_->selectedRegionCount() == 0) {
    if (rt::Object* model = masterModel()) model->perform(rt::sel<"errorNum:">, 821);
    return this;
  }
  const regionIdent id = getRegionIdentFromUser(nullptr, selectionView_);
  if (id.id < 0) {
    // Cancelled: as the operation does, the undo copy is kept and nothing else changes.
    lastOperation_ = 2;
    (void)setupForUndo();
    return this;
  }
  changeSelectedRegionsID(id.id);
  return this;
}

// ---- selection

RegionMapDC* RegionMapDC::userSelect() {
  rt::Object* model = masterModel();
  if (!dataValid() || !info_) {
    report_message(model, 823);
    return this;
  }
  // In mode 1 a press toggles the one region under the point; in other modes it toggles all
  // regions that carry the same id.
  const int32_t mode = selectMode_ ? selectMode_->selectionKey() : 1;
  // A selection made under another mode is dropped first, so single regions and whole ids are not
  // mixed in one selection.
  if (mode != lastSelectMode_ && info_->selectedRegionCount() > 0) {
    info_->resetSelectedRegions();
    myUpdateAll();
    if (userAbortFlag == 1) return this;
  }
  lastSelectMode_ = mode;
  Layer* window = app_window(model);
  EventQ::waitNoButton();
  Cursor::push(Cursor::selectCursor());
  PT p;
  while (next_press(&p, false)) {
    Layer* view = plot_view_at(window, p);
    // A press outside the editor's own plot ends the selection, in contrast to a press on that
    // plot but off the map, which is ignored below.
    if (!view || view_cell(view) != static_cast<rt::Object*>(plot_)) break;
    selectionView_ = view;
    if (view->respondsTo(rt::sel<"interactiveRegionReadout:">))
      view->perform(rt::sel<"interactiveRegionReadout:">, static_cast<rt::Object*>(this));
    EventQ::waitNoButton();
    // 0x7FFF7FFF stands for no data point, and a view that cannot convert points gives the same
    // value. The point comes from where the button went down, not from where it was released.
    const PT d = view->respondsTo(rt::sel<"dataPtAt:">) ? PT(view->perform(rt::sel<"dataPtAt:">, rt::Value::point(uint32_t(p))).integer())
                                                        : PT(0x7FFF7FFF);
    const int32_t x = pt_x(d), y = pt_y(d);
    shortmat* map = info_->regionMapPtr();
    if (d == PT(0x7FFF7FFF) || x < 0 || y < 0 || x >= map->window.width || y >= map->window.height) continue;
    if (mode == 1) {
      // The matrix is stored row by row: with a width of 640, the point x 3, y 2 is element 1283.
      // A negative entry, such as kFree, means that no region covers the point.
      const int16_t r = map->matrix[y * map->window.width + x];
      if (r < 0) continue;
      (void)info_->toggleSelectedRegion(r);
    } else {
      // Here the id matrix is read, not the region map. If id 7 belongs to regions 2 and 5, both
      // are toggled, each according to its own present state.
      const int32_t id = info_->regionMatPtr()->matrix[y * map->window.width + x];
      const regionList* list = info_->regionListPtr();
      for (int32_t k = 0; k < list->count; ++k)
        if (list->items[k].value == id) (void)info_->toggleSelectedRegion(list->items[k].region);
    }
    myUpdateAll();
    if (userAbortFlag == 1) break;
  }
  Cursor::pop();
  return this;
}

// ---- copying data

int32_t RegionMapDC::initRegionMapInfoForCopy() {
  rt::Object* model = masterModel();
  if (!rt::ask_int(model, rt::sel<"anyDataValid">, 0)) return 790;
  // The extent packs the width in the upper 16 bits and the height in the lower: 0x028001E0 is 640
  // by 480.
  const uint32_t extent = camera_extent(model);
  const windowInfo camera{0, 0, int16_t(extent >> 16), int16_t(extent & 0xFFFF)};
  // A valid map is kept, since copying adds to it, but it must have the camera's window. Otherwise
  // the records are sized anew and emptied, with 100 selection slots.
  if (info_ && dataValid()) {
    if (!same_window(info_->regionMatPtr()->window, camera)) return 286;
    return 0;
  }
  if (!info_) info_ = rt::make<RegionMapInfo>();
  if (int err = info_->dataWindowMaxUniqRegionIDs(&camera, 100)) return -err;
  if (int err = dm_resize_data(&display_, &camera, 0)) return -err;
  return 0;
}

// Repeats press, copy, ask for an id and paint until the user ends it. The variable message keeps
// the sign rule of initRegionMapInfoForCopy, so one place at the end reports both kinds of
// failure.
RegionMapDC* RegionMapDC::userCopyData() {
  rt::Object* model = masterModel();
  Cursor::push(Cursor::selectCursor());
  int32_t message = initRegionMapInfoForCopy();
  const int32_t mode = copyMode_ ? copyMode_->selectionKey() : 1;
  const int32_t minSize = minRegionSize();
  Layer* window = app_window(model);
  rt::Object* outline = nullptr;
  datamat copied, painted;
  dm_init_data(&copied);
  dm_init_data(&painted);
  // The undo copy is set up once, before the first painting, so later paintings in the same run do
  // not replace it.
  bool pushed = false;
  PT p;
  if (!message) EventQ::waitNoButton();
  while (!message && next_press(&p)) {
    Layer* view = plot_view_at(window, p);
    // Sources are the other plots; a press on the editor's own plot, or on no plot, ends the
    // copying.
    if (!view || view_cell(view) == static_cast<rt::Object*>(plot_)) break;
    if (outline) {
      outline->perform(rt::sel<"erase">);
      outline->free();
      outline = nullptr;
    }
    // The record is emptied before the view fills it again. A view that cannot copy, or answers
    // zero, leads to the next press.
    dm_free_data(&copied);
    if (!view->respondsTo(rt::sel<"copyData:::::">) ||
        !view->perform(rt::sel<"copyData:::::">, rt::Value::point(uint32_t(p)), mode, minSize,
                       rt::Value::record(&copied, 0), rt::Value::record(&outline, 0))
             .integer())
      continue;
    int32_t count = 0;
    const size_t n = size_t(copied.window.width) * size_t(copied.window.height);
    for (size_t k = 0; k < n; ++k) count += copied.matrix[k] < kNoDataMin;
    if (outline) outline->perform(rt::sel<"show">);
    char prompt[96];
    std::snprintf(prompt, sizeof prompt, "The selected %s contains %d points.", mode == 1 ? "data" : "region", count);
    const regionIdent id = getRegionIdentFromUser(prompt, view);
    if (outline) outline->perform(rt::sel<"erase">);
    // After a cancel the outline is hidden but still held; the next press or the end of the method
    // frees it.
    if (id.id < 0) continue;
    dm_free_data(&painted);
    painted.window = copied.window;
    int err = dm_alloc_data(&painted);
    if (!err) {
      // The id stands where the copy has data and kNoData elsewhere: with id 7 the points 0.4, no
      // data, 1.2 become 7, no data, 7.
      for (size_t k = 0; k < n; ++k) painted.matrix[k] = copied.matrix[k] < kNoDataMin ? id.id : kNoData;
      if (!pushed) err = setupForUndo();
      pushed = true;
    }
    if (!err) err = mt_insert_valid(&painted, info_->regionMatPtr());
    if (err) {
      message = -err;
      break;
    }
    // The list was made from the matrix before this insertion, so it is dropped before the update.
    info_->resetRegionList();
    lastOperation_ = 1;
    myUpdateAll();
    if (userAbortFlag == 1) break;
  }
  Cursor::pop();
  // The loop's exits all lead here, which is why errors leave it by break and not by return.
  if (outline) outline->free();
  dm_free_data(&copied);
  dm_free_data(&painted);
  if (message > 0) report_message(model, message);
  if (message < 0) report_library_error(model, -message);
  return this;
}
