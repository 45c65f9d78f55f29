/*
 * Shows a window's output items on a video monitor by way of a frame grabber's overlay. An update
 * request reaches the configuration, which announces displayResults when its client has a monitor
 * context; the view hears this, draws each output item into an 8-bit bitmap, translates the
 * colours and sends the bytes to the device. The functions in vid_mon do the geometry, colour and
 * device work and hold no state. The configuration owns the cells behind the Update, Clear and
 * Auto Update items; as no tree holds them, it must bind the items to them by label before clients
 * are engaged, and unbind them before the cells are freed.
 */
#include "views/monitor/vid_mon_vw.h"

#include <algorithm>
#include <cstring>

#include <string>

#include "core/hooks.h"
#include "core/text/byte_order.h"
#include "instrument/frame_grabber_overlay.h"
#include "model/cells/param_cell.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/coop_layer.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/disp_medium.h"
#include "toolkit/graphics/font.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/resources/bit_map.h"
#include "views/item_configs.h"
#include "views/item_vw.h"
#include "views/number/num_vw.h"
#include "views/own_cell_items.h"
#include "views/params/bool_pc.h"
#include "views/value_items.h"

namespace {

// The read-outs' font: "Courier New(-12)", the standard font table's entry 3.
constexpr int32_t kReadoutFontSlot = 3;
// The larger side of the standard coordinate extent is at most this many units.
constexpr int kStdExtentLimit = 333;
// The row of controls below the monitor area, and the least usable monitor area.
constexpr int kControlRowHeight = 80;
// Measured after the control row is taken off, so the application layer needs at least 100 by 180.
constexpr int kLeastArea = 100;
// The graphics command that writes an 8-bit image, and its fields.
constexpr int32_t kWriteImage = 7;
constexpr int kRowBytesAt = 4, kRowsAt = 8, kExtentXAt = 12, kExtentYAt = 16, kPosXAt = 24, kPosYAt = 28;
constexpr int kModeAt = 32, kOperationAt = 36, kImageAt = 72;

// A divisor of zero or less leaves the value undivided.
int divided(int v, int divisor) { return divisor > 0 ? v / divisor : v; }

}  // namespace

namespace vid_mon {

PT display_size(const sysInfo* si) {
  if (!si) return pt_make(0, 0);
  // With bit 2 of the type set the display's own size counts; otherwise the live image's size,
  // reduced by its subsampling.
  if (si->displayType & 2) return pt_make(si->displayWidth, si->displayHeight);
  return pt_make(divided(si->liveWidth, si->liveSubsample), divided(si->liveHeight, si->liveSubsample));
}

// Divides both sides by the smallest whole number that brings the larger one to the limit, which
// roughly keeps the proportions. For 640 by 480, 640 / 1 is too large and 640 / 2 = 320 fits,
// giving 320 by 240. A display without size gives 0 by 0.
PT std_coord_extent(const sysInfo* si) {
  const PT d = display_size(si);
  const int w = pt_x(d), h = pt_y(d), larger = std::max(w, h);
  if (larger <= 0) return pt_make(0, 0);
  int c = 1;
  while (larger / c > kStdExtentLimit) ++c;
  return pt_make(w / c, h / c);
}

// The monitor's size in the window, scaled by whole numbers only; 0 when the area is too small or
// the display has no size, which callers take as nothing to show.
PT cur_coord_extent(const sysInfo* si, PT applicationExtent) {
  const int aw = pt_x(applicationExtent), ah = pt_y(applicationExtent) - kControlRowHeight;
  if (aw < kLeastArea || ah < kLeastArea) return 0;
  const PT d = display_size(si);
  const int w = pt_x(d), h = pt_y(d);
  if (w <= 0 || h <= 0) return 0;
  // One side too large is enough to shrink both. An application layer of 700 by 480 leaves 700 by
  // 400; a 640 by 480 display is too high for it, so g = 2 gives 320 by 240.
  if (w > aw || h > ah) {
    int g = 2;
    while (w / g > aw || h / g > ah) ++g;
    return pt_make(w / g, h / g);
  }
  // Enlarged while both sides still fit: 320 by 240 in 700 by 500 doubles to 640 by 480, and 960
  // would be too wide. A display that already fills one side keeps its size.
  if (w < aw && h < ah) {
    int g = 1;
    while (w * (g + 1) <= aw && h * (g + 1) <= ah) ++g;
    return pt_make(w * g, h * g);
  }
  return pt_make(w, h);
}

// Finds the byte behind each colour by filling a small bitmap with it and reading the first pixel
// back. Without a colour map the values stay as VidMonColours sets them up.
VidMonColours colour_values() {
  VidMonColours v;
  ColorMap* map = ColorMap::current();
  if (!map) return v;
  // What each index becomes in an 8-bit image, as the drawing itself makes it.
  const struct {
    int16_t index;
    uint8_t* value;
  } colours[] = {{map->blackIndex(), &v.black},   {map->whiteIndex(), &v.white}, {map->redIndex(), &v.red},
                 {map->yellowIndex(), &v.yellow}, {map->greenIndex(), &v.green}, {map->blueIndex(), &v.blue},
                 {map->textIndex(), &v.text}};
  for (const auto& c : colours) {
    BitMap* b = BitMap::withOriginImage(0, pt_make(4, 4), nullptr, 8);
    b->fillColorIndexAtSizeRuleClipBy(c.index, 0, pt_make(4, 4), 3, b);
    // The index array belongs to the caller and is freed here; when none comes, the colour keeps
    // its initial value.
    if (int32_t* indexes = b->asColorIndexes()) {
      *c.value = uint8_t(indexes[0] & 0xFF);
      dm_free(indexes);
    }
    b->free();
  }
  return v;
}

// Fills the table that turns a bitmap's byte into the overlay's. A byte that matches no listed
// colour becomes 1. The order inside each list matters: in code 1, if text and white share a byte,
// it ends as the bright value and not as 0.
void translation_table(int code, const VidMonColours& c, uint32_t displayType, uint8_t table[256]) {
  std::memset(table, 1, 256);
  const uint8_t bright = displayType == 8 ? 128 : 228;
  // Later settings win where two colours share a value.
  auto set = [&](std::initializer_list<std::pair<uint8_t, uint8_t>> entries) {
    for (const auto& [colour, value] : entries) table[colour] = value;
  };
  switch (code) {
    case 0: set({{c.black, 0}, {c.text, 255}, {c.white, 255}}); break;
    case 1: set({{c.green, 2}, {c.black, 255}, {c.text, 0}, {c.white, bright}}); break;
    case 2: set({{c.red, 255}, {c.black, 0}, {c.text, 2}, {c.white, bright}}); break;
    case 3: set({{c.black, 0}, {c.red, 255}, {c.yellow, 255}, {c.blue, 2}, {c.text, 255}, {c.white, 255}}); break;
    case 4: set({{c.black, 255}, {c.yellow, 255}, {c.green, 2}, {c.blue, 2}, {c.text, bright}}); break;
    case 5: set({{c.red, 255}, {c.yellow, 2}, {c.blue, 255}, {c.text, 2}, {c.white, 2}}); break;
    // Taken by every code outside 0 to 5, such as that of an output that is not a number item.
    default: set({{c.text, 255}, {c.blue, 2}, {c.yellow, 255}}); break;
  }
}

// Sends the bitmap through the table (unchanged when the table is nil) to the device. The extent
// is not the bitmap's size: writeOutput passes that of the whole monitor area, in which the
// position lies. Answers false when there is no bitmap, no index array or no buffer; true means
// the command was issued, as its outcome is not checked.
bool write_bitmap(BitMap* bitmap, PT position, PT extent, const uint8_t* table) {
  if (!bitmap) return false;
  int32_t* indexes = bitmap->asColorIndexes();
  if (!indexes) return false;
  const int w = bitmap->width(), h = bitmap->height();
  // The device takes rows of an even length.
  const int row = w % 2 ? w + 1 : w;
  // An empty bitmap gets no buffer and so ends in the failure branch. The size is multiplied as
  // size_t to keep the product out of int range limits.
  auto* bytes = w > 0 && h > 0 ? static_cast<uint8_t*>(dm_alloc(size_t(row) * size_t(h))) : nullptr;
  if (!bytes) {
    dm_free(indexes);
    return false;
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* out = bytes + size_t(y) * size_t(row);
    for (int x = 0; x < w; ++x) {
      // Source rows are w entries long and output rows are row bytes long, so the two are indexed
      // separately.
      const uint8_t low = uint8_t(indexes[size_t(y) * size_t(w) + size_t(x)] & 0xFF);
      out[x] = table ? table[low] : low;
    }
    if (row != w) out[w] = 0;
  }
  fgGraphicsCommand cmd;
  // Fields that are not set below must read as zero.
  std::memset(cmd.bytes, 0, sizeof cmd.bytes);
  const struct {
    int at;
    int32_t value;
  } fields[] = {{0, kWriteImage},         {kRowBytesAt, row},         {kRowsAt, h},
                {kExtentXAt, pt_x(extent)}, {kExtentYAt, pt_y(extent)}, {kPosXAt, pt_x(position)},
                {kPosYAt, pt_y(position)},  {kModeAt, 1},               {kOperationAt, 2}};
  // Stored byte by byte in little-endian order, whatever the host's own order is.
  for (const auto& f : fields) u_store_le32(cmd.bytes + f.at, uint32_t(f.value));
  static_assert(sizeof(uint8_t*) == 8, "the record holds a 64-bit pointer to the image");
  // Copies the buffer's address into the record, not its pixels. The buffer is freed right after
  // the command, which must therefore be done with it on return.
  std::memcpy(cmd.bytes + kImageAt, &bytes, sizeof bytes);
  fg_graphics_command(&cmd);
  dm_free(bytes);
  dm_free(indexes);
  return true;
}

}  // namespace vid_mon

TS_CLASS(VidMonVwCfg, StdVwCfg, TS_STD_VW_CFG_DESC "@@@@", rt::Archivable::yes,
         TS_FIELDS(actuators_, parameters_, reserved0_, reserved1_), TS_OP("normalViewClass", normalViewClass),
         TS_OP("defaultTitleSTR", defaultTitleSTR), TS_OP("defaultIconLabelSTR", defaultIconLabelSTR),
         TS_OP("setupControls", setupControls), TS_OP("actuators", actuators), TS_OP("parameters", parameters),
         TS_OP("actuatorMenuCltn", actuatorMenuCltn), TS_OP("paramMenuCltn", paramMenuCltn),
         TS_OP("menuCltnWithSelector:receiver:fromList:", menuCltnWithSelectorReceiverFromList),
         TS_OP("newConfig:", newConfigFrom), TS_OP("newAnnotation", newAnnotation),
         TS_OP("updateResults", updateResults), TS_OP("clearResults", clearResults),
         TS_OP("displayResults", displayResults));
// drawMonitorOutline has to be listed here because the application layer is given it by selector,
// as the menu is given cloneOutputItem.
TS_CLASS(VidMonVw, ItemsVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("drawMonitorOutline", drawMonitorOutline),
         TS_OP("displayResults", displayResults), TS_OP("cloneOutputItem", cloneOutputItem));

namespace {

// The own cells' items name their cell by this prefix and its label: no tree holds the cells, so
// the file keeps no client for them and the window binds them again.
constexpr const char* kOwnCellPath = "VIDEO_MONITOR/";

// The own cells, their actions and where their items start relative to the application layer.
struct OwnCell {
  const char* label;
  const char* action;  // nil for the boolean control
  uint32_t origin;
};
// The place in the table is also the cell's slot in the configuration's list, so the two must keep
// the same order.
constexpr OwnCell kActuators[] = {{"Update", "updateResults", 0x0042016A}, {"Clear", "clearResults", 0x00BA016A}};
constexpr OwnCell kParameters[] = {{"Auto Update:", nullptr, 0x00420182}};

using own_cells::trimmed;
using own_cells::label_of;

Config* own_item(rt::Object* cell, Config* master) { return own_cells::item_for(cell, master, kOwnCellPath); }

// Nil, and an object that does not know the operation, count as no.
bool answers_yes(rt::Object* o, rt::Sel op) { return o && o->respondsTo(op) && o->perform(op).integer() != 0; }

}  // namespace

// ---- configuration

Config* VidMonVwCfg::initInterface() {
  StdVwCfg::initInterface();
  setupControls();
  return this;
}

const rt::Class* VidMonVwCfg::normalViewClass() { return VidMonVw::staticClass(); }

// Brings both lists to their fixed set of cells, for a new configuration and for one just read. A
// cell of the right class keeps its slot, so a boolean keeps its state; anything else is freed and
// replaced. Running it again changes nothing that is already in order.
VidMonVwCfg* VidMonVwCfg::setupControls() {
  actuators_ = trimmed(actuators_, 2);
  for (uint32_t i = 0; i < 2; ++i) {
    const OwnCell& own = kActuators[i];
    auto* cell = actuators_->at(i) && actuators_->at(i)->isKindOf(ActPC::staticClass())
                     ? static_cast<ActPC*>(actuators_->at(i))
                     : nullptr;
    if (!cell) {
      // atPut hands back the former occupant, so the slot is empty before that object is freed.
      if (rt::Object* other = actuators_->atPut(i, nullptr)) other->free();
      cell = rt::make<ActPC>();
      cell->labelSTR(own.label);
      actuators_->atPut(i, cell);
    }
    // Set on kept cells too, so that the action always goes to this configuration.
    cell->client(this);
    cell->actionSelector(rt::intern(own.action));
  }
  parameters_ = trimmed(parameters_, 1);
  // The boolean gets no client or action: autoUpdate reads its state when it is needed.
  if (!parameters_->at(0) || !parameters_->at(0)->isKindOf(BoolPC::staticClass())) {
    if (rt::Object* other = parameters_->atPut(0, nullptr)) other->free();
    auto* cell = rt::make<BoolPC>();
    cell->labelSTR(kParameters[0].label);
    cell->state(0);
    parameters_->atPut(0, cell);
  }
  return this;
}

rt::Object* VidMonVwCfg::awakeFrom(rt::AsciiFiler* filer) {
  // The base must read the lists first, or setupControls would fill them with new cells too early.
  rt::Object* answer = StdVwCfg::awakeFrom(filer);
  setupControls();
  return answer;
}

Config* VidMonVwCfg::backConfig(Config* back) {
  // Only a configuration never attached and still empty is new: one read from a file or moved
  // between windows has its items already.
  const bool fresh = back && !backConfig() && (!frontConfigs() || frontConfigs()->size() == 0);
  StdVwCfg::backConfig(back);
  if (!fresh) return this;
  const struct {
    rt::IdArray* list;
    const OwnCell* cells;
    uint32_t n;
  } lists[] = {{actuators_, kActuators, 2}, {parameters_, kParameters, 1}};
  for (const auto& l : lists)
    for (uint32_t i = 0; i < l.n; ++i)
      if (Config* item = own_item(l.list->at(i), masterConfig())) {
        // Still relative to the application layer; createViewOf turns it into window coordinates
        // when the window first opens.
        item->origin(l.cells[i].origin);
        addFrontConfig(item);
      }
  return this;
}

rt::OrdCltn* VidMonVwCfg::menuCltnWithSelectorReceiverFromList(rt::Sel op, rt::Object* receiver, rt::IdArray* list) {
  return own_cells::menu_entries(op, receiver, list);
}

rt::OrdCltn* VidMonVwCfg::actuatorMenuCltn() {
  return menuCltnWithSelectorReceiverFromList(rt::sel<"newConfig:">, this, actuators_);
}

rt::OrdCltn* VidMonVwCfg::paramMenuCltn() {
  return menuCltnWithSelectorReceiverFromList(rt::sel<"newConfig:">, this, parameters_);
}

// Accepts either a finished configuration, which is added as it is, or a menu entry that stands
// for one of the own cells.
VidMonVwCfg* VidMonVwCfg::newConfigFrom(rt::Object* selection) {
  if (!selection) return this;
  if (selection->isKindOf(Config::staticClass())) {
    newConfig(static_cast<Config*>(selection));
    return this;
  }
  rt::Object* cell = own_cells::cell_of_entry(selection);
  // The cell must be the very object this configuration holds under that label, not just one
  // labelled alike. The extra test of cell rejects the case where both sides are nil.
  if (Config* made = ownCellLabelled(label_of(cell)) == cell && cell ? own_item(cell, masterConfig()) : nullptr)
    newConfig(made);
  return this;
}

VidMonVwCfg* VidMonVwCfg::newAnnotation() {
  AnnotVwCfg* a = AnnotVwCfg::masterConfig(nullptr, masterConfig());
  if (!a) return this;
  a->borderWidth(0);
  newConfig(a);
  return this;
}

bool VidMonVwCfg::monitorContext() { return answers_yes(client(), rt::sel<"videoMonitorContext">); }

// Draws nothing itself: the view does so on hearing the aspect.
VidMonVwCfg* VidMonVwCfg::displayResults() {
  if (monitorContext()) changed(rt::sel<"displayResults">);
  return this;
}

VidMonVwCfg* VidMonVwCfg::clearResults() {
  // monitorContext has already shown that there is a client.
  if (monitorContext()) client()->perform(rt::sel<"resetVideoMonitor">);
  return this;
}

// Clears first, as clearing afterwards would wipe out what was just drawn.
VidMonVwCfg* VidMonVwCfg::updateResults() {
  clearResults();
  return displayResults();
}

// Answers 0 as well when the list is gone, as it is during terminate, or its slot holds no
// boolean.
int32_t VidMonVwCfg::autoUpdate() const {
  rt::Object* cell = parameters_ ? parameters_->at(0) : nullptr;
  return cell && cell->isKindOf(BoolPC::staticClass()) ? static_cast<BoolPC*>(cell)->state() : 0;
}

void VidMonVwCfg::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StdVwCfg::updateBecause(sender, aspect);
  // New results are drawn over the old ones here, without the clearing that updateResults does.
  if (sender && sender == client() && aspect == rt::Sel(rt::sel<"resultsToVideoMonitor">) && autoUpdate())
    displayResults();
}

// Searches the actuators before the parameters and passes over empty slots; the first match wins,
// so the labels have to stay distinct across both lists.
rt::Object* VidMonVwCfg::ownCellLabelled(const char* label) const {
  for (rt::IdArray* list : {actuators_, parameters_})
    for (uint32_t i = 0; list && i < list->capacity(); ++i)
      if (rt::Object* cell = list->at(i); cell && std::strcmp(label_of(cell), label) == 0) return cell;
  return nullptr;
}

void VidMonVwCfg::bindOwnItems() {
  own_cells::bind_items(this, kOwnCellPath, [this](const char* label) { return ownCellLabelled(label); });
}

int32_t VidMonVwCfg::engageClientsAll() {
  // Has to come before the base engages the clients, because the own cells' items cannot find
  // theirs through a tree.
  bindOwnItems();
  const int32_t engaged = StdVwCfg::engageClientsAll();
  // An iconized window that renders on its own stays active, with its items.
  if (engaged && iconized() == 1 && autoUpdate()) {
    // The flag is lowered only around activateAll and then put back, so the window still counts as
    // iconized.
    iconized(0);
    StdVwCfg::activateAll();
    iconized(1);
  }
  return engaged;
}

Config* VidMonVwCfg::deactivateAll() {
  // With auto update on, the whole call does nothing, in keeping with engageClientsAll.
  if (!autoUpdate()) StdVwCfg::deactivateAll();
  return this;
}

void VidMonVwCfg::terminate() {
  // Items still showing an own cell let go of it first.
  own_cells::unbind_items(this, [this](rt::Object* c) { return ownCellLabelled(label_of(c)) == c; });
  for (rt::IdArray** list : {&actuators_, &parameters_}) {
    if (!*list) continue;
    // Each slot is emptied before its cell is freed, and each list pointer is cleared below, so
    // autoUpdate and ownCellLabelled still answer 0 and nil while the base terminates.
    for (uint32_t i = 0; i < (*list)->capacity(); ++i)
      if (rt::Object* cell = (*list)->atPut(i, nullptr)) cell->free();
    (*list)->free();
    *list = nullptr;
  }
  StdVwCfg::terminate();
}

// ---- view

VidMonVw* VidMonVw::createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView) {
  // Read before the base builds the view, while an unset origin still tells that the window was
  // never placed.
  const bool first = config && config->origin() == Config::kUnset;
  auto* v = static_cast<VidMonVw*>(
      StdVw::createViewOf(cls && cls->isSubclassOf(staticClass()) ? cls : staticClass(), config, masterView));
  v->keepMenus(1);
  Layer* area = v->applicationLayer();
  rt::OrdCltn* fronts = config ? config->frontConfigs() : nullptr;
  for (uint32_t i = 0; area && fronts && i < fronts->size(); ++i)
    if (Layer* item = v->buildFront(fronts->at(static_cast<int>(i)))) {
      item->attachTo(area);
      // Item places are kept in window coordinates: a window opened for the first time takes its
      // fixed items' places as relative to the application layer.
      if (first) item->origin(pt_add(item->origin(), area->origin()));
    }
  return v;
}

// The standard window's application layer, drawing the monitor frame before the grid.
Layer* VidMonVw::defaultApplicationLayer() {
  Layer* a = StdVw::defaultApplicationLayer();
  // Only a CoopLayer takes an update selector; any other layer is left as it is and shows no
  // monitor frame.
  if (a && a->isKindOf(CoopLayer::staticClass())) static_cast<CoopLayer*>(a)->updateSelector(rt::sel<"drawMonitorOutline">);
  return a;
}

// Nil when the client offers no hardware or the hardware is not of the expected class; callers
// take that as no monitor.
sysInfo* VidMonVw::monitorSysInfo() {
  rt::Object* app = client();
  rt::Object* hw = app && app->respondsTo(rt::sel<"instrHardwareIfAny">)
                       ? app->perform(rt::sel<"instrHardwareIfAny">).obj()
                       : nullptr;
  // The instrument hardware lies above this folder: it is known by name.
  const rt::Class* interf = rt::class_named("InterfHw");
  if (!hw || !interf || !hw->isKindOf(interf)) return nullptr;
  // Borrowed from the hardware object, so it is not freed here.
  return static_cast<sysInfo*>(hw->perform(rt::sel<"sysInfoPtr">).ptr());
}

PT VidMonVw::getVidMonVwCurCoordExtent(const sysInfo* si) {
  Layer* area = applicationLayer();
  return area && si ? vid_mon::cur_coord_extent(si, area->extent()) : 0;
}

VidMonVw* VidMonVw::drawMonitorOutline() {
  Layer* area = applicationLayer();
  const sysInfo* si = monitorSysInfo();
  const PT e = getVidMonVwCurCoordExtent(si);
  if (area && e && ColorMap::current()) {
    const int32_t white = ColorMap::current()->whiteIndex();
    const int w = pt_x(e), h = pt_y(e);
    // Five points make four lines, the first corner being repeated to close the frame. The far
    // corners lie one unit inside: 320 by 240 ends at 319, 239.
    const PT corners[] = {pt_make(0, 0), pt_make(w - 1, 0), pt_make(w - 1, h - 1), pt_make(0, h - 1), pt_make(0, 0)};
    for (int i = 0; i < 4; ++i) area->drawLineFromToColorIndex(corners[i], corners[i + 1], white);
  }
  // Drawn even when there is no monitor to outline, since this method stands in for the layer's
  // update.
  drawGrid();
  return this;
}

// Draws one item off screen, translates its colours and writes it at its place on the monitor.
// Answers whether the write was issued.
bool VidMonVw::writeOutput(Layer* item, const VidMonColours& colours, const sysInfo* si, PT extent) {
  // The bitmap starts at the item's outside origin, so the item can draw with its usual
  // coordinates, border included.
  BitMap* bitmap = BitMap::withOriginImage(item->outsideOrigin(), item->outsideExtent(), nullptr, 8);
  // The item draws itself into the bitmap, alone: taken off its back layer, shown.
  const int visible = item->visible();
  item->setVisibleFlag(1);
  Layer* back = item->backLayer();
  item->backLayer(nullptr);
  // currentMedium is shared by all drawing, so it has to be put back at once, as do the back layer
  // and the visible flag.
  DispMedium* medium = currentMedium;
  currentMedium = bitmap;
  item->display();
  currentMedium = medium;
  item->backLayer(back);
  item->setVisibleFlag(visible);
  int code = vid_mon::kOtherOutput;
  if (item->isKindOf(NumVw::staticClass()) && ColorMap::current()) {
    auto* number = static_cast<NumVw*>(item);
    ColorMap* map = ColorMap::current();
    const int32_t value = number->numLayer() ? number->numLayer()->insideColorIndex() : -1;
    const int32_t label = number->labelLayer() ? number->labelLayer()->insideColorIndex() : -1;
    // The value's colour gives 0, 1 for green or 2 for red, and a yellow label adds 3: a green
    // value with a yellow label is 1 + 3 = 4. A missing layer counts as -1.
    code = value == map->greenIndex() ? 1 : value == map->redIndex() ? 2 : 0;
    if (label == map->yellowIndex()) code += 3;
  }
  uint8_t table[256];
  vid_mon::translation_table(code, colours, si->displayType, table);
  // The place on the monitor is relative to the layer the item lies on, which is why the back
  // layer was kept aside.
  const PT at = back ? back->asRelative(item->outsideOrigin()) : item->outsideOrigin();
  const bool written = vid_mon::write_bitmap(bitmap, at, extent, table);
  bitmap->free();
  return written;
}

// Writes all output items of the application layer and answers how many writes were issued; 0
// without a frame grabber or a usable area.
int32_t VidMonVw::displayResults() {
  sysInfo* si = monitorSysInfo();
  if (!si || !si->frameGrabberType) return 0;
  const PT extent = getVidMonVwCurCoordExtent(si);
  Layer* area = applicationLayer();
  if (!extent || !area) return 0;
  // Worked out once for all items, as it draws and reads back a bitmap for each colour.
  const VidMonColours colours = vid_mon::colour_values();
  int32_t written = 0;
  for (uint32_t i = 0; i < area->frontLayerCount(); ++i) {
    Layer* l = area->frontLayerAtIndex(i);
    const bool annotation = l->isKindOf(AnnotVw::staticClass());
    rt::Object* cell = l->isKindOf(ItemVw::staticClass()) ? static_cast<ItemVw*>(l)->client() : nullptr;
    // An annotation always counts as output. Another item does so only when its cell is read-only
    // and holds valid data, which leaves out the buttons and controls.
    const bool output = annotation || (answers_yes(cell, rt::sel<"dataValid">) && answers_yes(cell, rt::sel<"readOnly">));
    if (output && writeOutput(l, colours, si, extent)) ++written;
  }
  // The mark is added to those already there, and only when something was really written.
  if (written) si->videoMonitorUsed |= kOverlayResults;
  return written;
}

// Without a configuration of this window's kind the menu is the head entry alone, because the
// entries after it need one.
Menu1* VidMonVw::defaultMenu() {
  const std::string head = std::string(defaultWindowTypeSTR()) + " ...";
  Menu1* menu = menuEntry(head.c_str(), rt::sel<"menuSelection:">, this);
  auto* cfg = config() && config()->isKindOf(VidMonVwCfg::staticClass()) ? static_cast<VidMonVwCfg*>(config()) : nullptr;
  if (!cfg) return menu;
  // The two cell menus have no action of their own: they cannot be torn off.
  if (rt::OrdCltn* buttons = cfg->actuatorMenuCltn()) menu->append(withChildren(menuEntry("New Button", rt::Sel(), nullptr), buttons));
  if (rt::OrdCltn* controls = cfg->paramMenuCltn()) menu->append(withChildren(menuEntry("New Control", rt::Sel(), nullptr), controls));
  menu->append(menuEntry("Copy Output Box", rt::sel<"cloneOutputItem">, this));
  menu->append(menuEntry("New Annotation", rt::sel<"newAnnotation">, cfg));
  menu->append(menuEntry("Copy to Clipboard", rt::sel<"copytoClipBoard">, this));
  menu->append(withChildren(menuEntry("Window Control", rt::Sel(), nullptr), windowControlMenuCltn()));
  return menu;
}

void VidMonVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  if (sender && sender == config() && aspect == rt::Sel(rt::sel<"newConfig:">)) {
    // The pointer is not moved to the new item, and one the user sizes is sized where it stands.
    StdVw::updateBecause(sender, aspect);
    placeNewest(false, false);
    return;
  }
  // The other end of the configuration's displayResults: its announcement becomes drawing here.
  if (sender && sender == config() && aspect == rt::Sel(rt::sel<"displayResults">)) {
    displayResults();
    return;
  }
  ItemsVw::updateBecause(sender, aspect);
}

// Climbs from the foremost layer at the point to the first item and lets that one decide, so a
// click on an item's inner label finds the item. An item that does not qualify ends the search
// with nil, even if another lies behind it.
Layer* VidMonVw::outputItemAt(PT p) {
  Layer* master = masterView();
  if (!master) return nullptr;
  for (Layer* l = master->frontLayerAt(p); l && l != master; l = l->backLayer()) {
    if (!l->isKindOf(ItemVw::staticClass())) continue;
    ItemVwCfg* c = static_cast<ItemVw*>(l)->config();
    if (!c) return nullptr;
    const bool kind = c->readOnly() || c->isKindOf(AnnotVwCfg::staticClass());
    // A configuration that does not know viewMode counts as single.
    const bool single = !c->respondsTo(rt::sel<"viewMode">) || c->perform(rt::sel<"viewMode">).integer() == 0;
    return kind && single ? l : nullptr;
  }
  return nullptr;
}

VidMonVw* VidMonVw::cloneOutputItem() {
  // Copies lose their border, as new annotations do.
  copyItemsByClicks([this](PT p) { return outputItemAt(p); }, [](ItemVwCfg* copy) { copy->borderWidth(0); });
  return this;
}

// ---- the read-out services

DispText* VidMonVw::createReadoutDispText(const char* text) {
  return DispText::strFont(text ? text : "", Font::standard(kReadoutFontSlot));
}

// Made just large enough for the text, so the two belong together when passed to displayReadout.
BitMap* VidMonVw::createReadoutBitMap(DispText* text) {
  if (!text) return nullptr;
  return BitMap::withOriginImage(0, text->defaultExtent(), nullptr, 8);
}

// Writes the text into the bitmap and sends that to the overlay. The answer is 0 in every case and
// says nothing about success.
int32_t VidMonVw::displayReadout(sysInfo*, DispText* text, BitMap* bitmap, PT at, PT extent) {
  if (!text || !bitmap) return 0;
  bitmap->textWriteLengthAtFontForegroundBackgroundRuleClipBy(text->str(), int16_t(text->length()), 0, text->font(), 1,
                                                              0, 3, bitmap);
  uint8_t table[256];
  std::memset(table, 2, sizeof table);
  // The text is written with foreground 1 and background 0, so its strokes become 255 and
  // everything else 2.
  table[1] = 255;
  vid_mon::write_bitmap(bitmap, at, extent, table);
  return 0;
}
