/*
 * Holds the text cells for names and the counting, prompting and window lookup built on them. The
 * counting cells find a run of digits, build the next text and store it through take(), which logs
 * a refusal. The window-name cell turns a title into a window of its application and then keeps
 * text and window in step through dependency notices. Its window references change through
 * follow(), except where copying or loading first clears them so that follow() can register the
 * cell anew. Saving makes the current mode or window the one that revert restores.
 */
#include "views/params/fname_pc.h"

#include <cstring>
#include <string>

#include "core/hooks.h"
#include "model/cells/cell_text.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/string_edit.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/base_layer.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/layers/layer.h"
#include "model/cells/config.h"

TS_CLASS(FNamePC, StrPC, TS_PARAMCELL_DESC "**ii", rt::Archivable::yes, TS_FIELDS(), TS_OP("configClass", configClass),
         TS_OP("allBlanksAllowed", allBlanksAllowed), TS_OP("allBlanksAllowed:", allBlanksAllowed));
TS_CLASS(FName1PC, FNamePC, TS_PARAMCELL_DESC "**iicc", rt::Archivable::yes, TS_FIELDS(mode_, revertMode_),
         TS_OP("increment", increment), TS_OP("mode", mode), TS_OP("mode:", mode), TS_OP("fromUser", fromUser),
         TS_OP("counterKind", counterKind), TS_OP("counterMode", counterMode), TS_OP("configClass", configClass));
TS_CLASS(SerNumPC, StrPC, TS_PARAMCELL_DESC "**iicc", rt::Archivable::yes, TS_FIELDS(mode_, revertMode_),
         TS_OP("increment", increment), TS_OP("mode", mode), TS_OP("mode:", mode), TS_OP("fromUser", fromUser),
         TS_OP("counterKind", counterKind), TS_OP("counterMode", counterMode), TS_OP("configClass", configClass));
TS_CLASS(DirNamePC, StrPC, TS_PARAMCELL_DESC "**ii", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("formattedDirString", formattedDirString), TS_OP("configClass", configClass));
TS_CLASS(WinNamePC, StrPC, TS_PARAMCELL_DESC "**ii@@", rt::Archivable::yes, TS_FIELDS(windowCfg_, revertWindowCfg_),
         TS_OP("configClass", configClass), TS_OP("string:", string), TS_OP("windowCfg", windowCfg),
         TS_OP("windowCfg:", windowCfg), TS_OP("windowView", windowView), TS_OP("getCfgForTitle:", getCfgForTitle),
         TS_OP("validateTitle:", validateTitle), TS_OP("fromUser", fromUser));

namespace {
bool digit(char c) { return c >= '0' && c <= '9'; }
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The last run of at most 15 digits before position end: [*begin, end); false when none.
bool digits_before(const std::string& t, size_t end, size_t* begin) {
  // The digit run must touch end, so callers first move end back over whatever may follow the
  // number. For "SN0099" with end 6 the run is [2, 6).
  if (end == 0 || !digit(t[end - 1])) return false;
  size_t b = end;
  while (b > 0 && end - b < 15 && digit(t[b - 1])) --b;
  *begin = b;
  return true;
}

// The new text, or the log's word that it did not fit.
void take(StrPC* cell, const std::string& next, const char* kind) {
  // A null answer from string() is the refusal of a text that is too long.
  if (!cell->string(next.c_str()))
    tb_printf(" The %s \"%s\" cannot grow to \"%s\": it is longer than %d characters. \n", kind, cell->string(),
              next.c_str(), int(cell->maxLen()));
}
}  // namespace

// Text after the number is skipped and kept: "part009.dat" has its last digit before position 7,
// the run is [4, 7), and the result is "part010.dat".
FName1PC* FName1PC::increment() {
  const std::string t = string();
  size_t end = t.size();
  while (end > 0 && !digit(t[end - 1])) --end;
  size_t begin = 0;
  if (!digits_before(t, end, &begin)) return this;
  // Add one from the last digit, carrying; a carry out of the first digit is dropped (the wrap).
  std::string next = t;
  // Stays true only if every digit was a 9: "099" becomes "100" and clears it, "999" becomes "000"
  // and leaves it set.
  bool wrapped = true;
  // The test compares before it decrements, so the loop handles the digit at begin and also ends
  // correctly when begin is 0, although the index is unsigned.
  for (size_t i = end; i-- > begin;) {
    if (next[i] != '9') {
      ++next[i];
      wrapped = false;
      break;
    }
    next[i] = '0';
  }
  if (wrapped)
    tb_printf(" The numbered name \"%s\" wraps to \"%s\": files of the names that follow may exist already. \n",
              t.c_str(), next.c_str());
  take(this, next, "numbered name");
  return this;
}

// Only blanks may follow the number here, so "SN12A" stays as it is, while "SN99 " becomes "SN100"
// and may thus grow by a digit.
SerNumPC* SerNumPC::increment() {
  const std::string t = string();
  size_t end = t.size();
  while (end > 0 && blank(t[end - 1])) --end;
  size_t begin = 0;
  if (!digits_before(t, end, &begin)) return this;
  // The limit of 15 digits keeps the conversion and the addition within the range of unsigned long
  // long.
  const unsigned long long n = std::stoull(t.substr(begin, end - begin)) + 1;
  take(this, t.substr(0, begin) + std::to_string(n), "serial number");
  return this;
}

rt::CharString* DirNamePC::formattedDirString() const {
  std::string out;
  for (const char* p = string(); *p; ++p) {
    const char c = *p == '\\' ? '/' : *p;
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  if (out.empty()) out = ".";
  // Runs are already single, so removing one slash is enough; the size test keeps the root "/".
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return rt::make<rt::CharString>(out);
}

// ---- modes

const char* name_mode_text(int32_t code) {
  // The texts are padded to the same 14 characters. A code outside the table gives an empty text,
  // which matters because mode() stores its argument without a range check.
  static constexpr const char* kTexts[kNameModeCount] = {"Normal        ", "Auto-Increment", "Prompt        "};
  return code >= 0 && code < kNameModeCount ? kTexts[code] : "";
}

void name_from_user(StrPC* cell, const char* prompt) {
  const int32_t room = cell->maxLen();
  std::string caption = prompt;
  // Half of the spare room goes in front: the 19 characters of " Enter window name " over a field
  // of 80 get (80 - 19) / 2 = 30 blanks. A prompt as wide as the field or wider is left as it is.
  if (int32_t(caption.size()) < room) caption.insert(0, size_t((room - int32_t(caption.size())) / 2), ' ');
  StringEdit* field = StringEdit::createMaxValueSize(StringEdit::staticClass(), room);
  field->assignSTR(cell->dataValid() ? cell->string() : "");
  LabelValue* box = LabelValue::verticalInterfaceForLabelSTR(field, caption.c_str());
  if (stdBackground3D) box->insideColor(stdBackground3D);
  if (stdYellow) box->borderColor(stdYellow);
  box->looks3D(0);
  box->borderWidth(5);
  if (BaseLayer* desk = BaseLayer::current()) {
    const PT c = desk->displayCenter();
    box->outsideOrigin(pt_make(pt_x(c) - box->outsideWidth() / 2, pt_y(c) - box->outsideHeight() / 2));
  }
  EventQ::flush();
  box->edit();
  // Copied before the box is freed, because the text may lie in storage that goes with the field.
  const std::string typed = field->str() ? field->str() : "";
  box->free();
  // The field's text is stored however the editing ended. The call is virtual, so a window-name
  // cell looks up the window of the typed title; a refused text is not reported here.
  cell->string(typed.c_str());
}

const rt::Class* FNamePC::configClass() { return rt::class_named("FNameVwCfg"); }
const rt::Class* DirNamePC::configClass() { return rt::class_named("FNameVwCfg"); }
const rt::Class* FName1PC::configClass() { return rt::class_named("FName1VwCfg"); }
const rt::Class* SerNumPC::configClass() { return rt::class_named("SerNumVwCfg"); }

// Leaves revertMode_ alone, so revert() can bring back the mode of the last save or copy.
FName1PC* FName1PC::mode(int32_t code) {
  mode_ = int8_t(code);
  return this;
}
SerNumPC* SerNumPC::mode(int32_t code) {
  mode_ = int8_t(code);
  return this;
}

FName1PC* FName1PC::fromUser() {
  name_from_user(this, " Enter data file name ");
  return this;
}
SerNumPC* SerNumPC::fromUser() {
  // The temporary string lives until the call returns, so its characters stay valid while the user
  // types.
  name_from_user(this, (std::string("Enter ") + labelSTR()).c_str());
  return this;
}

ParamCell* FName1PC::revert() {
  FNamePC::revert();
  // The mode is saved with the cell and comes back with the text.
  if (dataValid() && !dataInvalidWhenFiledIn()) mode_ = revertMode_;
  return this;
}
ParamCell* SerNumPC::revert() {
  StrPC::revert();
  // A cell that is not valid, or was not when it was read, keeps its present mode.
  if (dataValid() && !dataInvalidWhenFiledIn()) mode_ = revertMode_;
  return this;
}

ParamCell* FName1PC::copyContentsFrom(ParamCell* other) {
  FNamePC::copyContentsFrom(other);
  // A source of another class can hand over its text through the base class, but it has no mode to
  // give, so both modes stay.
  if (other && other->isKindOf(staticClass()) && other->dataValid())
    mode_ = revertMode_ = static_cast<FName1PC*>(other)->mode_;
  return this;
}
ParamCell* SerNumPC::copyContentsFrom(ParamCell* other) {
  StrPC::copyContentsFrom(other);
  if (other && other->isKindOf(staticClass()) && other->dataValid())
    mode_ = revertMode_ = static_cast<SerNumPC*>(other)->mode_;
  return this;
}

rt::Object* FName1PC::fileOutFor(rt::AsciiFiler* filer) {
  // Must come before the base class writes the cell, or the file would hold the older revert mode.
  revertMode_ = mode_;
  return FNamePC::fileOutFor(filer);
}
rt::Object* SerNumPC::fileOutFor(rt::AsciiFiler* filer) {
  revertMode_ = mode_;
  return StrPC::fileOutFor(filer);
}

StrPC* new_text_cell(const rt::Class* cls, const char* ident, const char* label, int32_t capacity, int32_t width,
                     const char* text) {
  // The capacity is fixed before the first text is set, since string() checks the length against
  // it.
  StrPC* c = StrPC::newCapacity(cls, capacity);
  c->identSTR(ident)->labelSTR(label);
  c->defaultWidth(width);
  if (text) c->string(text);
  return c;
}

// ---- the window-name cell

const rt::Class* WinNamePC::configClass() { return rt::class_named("WinNameVwCfg"); }

namespace {
// Answers false for everything while no class of that name is registered.
bool is_window(rt::Object* c) {
  const rt::Class* window = rt::class_named("StdVwCfg");
  return c && window && c->isKindOf(window);
}
// Never null, so callers can compare or store the answer directly.
const char* title_of(Config* c) {
  const char* t = c ? c->perform(rt::sel<"titleSTR">).str() : nullptr;
  return t ? t : "";
}
}  // namespace

// The path runs from the item showing the cell to its master configuration, the client
// application, the desktop's view of it and that view's configuration, from which the windows are
// collected. A break anywhere gives null, which differs from an empty list. The caller frees the
// list.
rt::OrdCltn* WinNamePC::applicationWindows() {
  rt::Object* item = config();
  Config* master = item && item->isKindOf(Config::staticClass()) ? static_cast<Config*>(item)->masterConfig() : nullptr;
  rt::Object* app = master ? master->client() : nullptr;
  // The desktop knows the open application windows; the cell asks it by name, as it sits below.
  rt::Object* view = app && baseLayer && baseLayer->respondsTo(rt::sel<"appViewForModel:">)
                         ? baseLayer->perform(rt::sel<"appViewForModel:">, app).obj()
                         : nullptr;
  rt::Object* appCfg = view && view->respondsTo(rt::sel<"config">) ? view->perform(rt::sel<"config">).obj() : nullptr;
  if (!appCfg || !appCfg->isKindOf(Config::staticClass())) return nullptr;
  auto* list = rt::make<rt::OrdCltn>();
  if (const rt::Class* window = rt::class_named("StdVwCfg")) static_cast<Config*>(appCfg)->addToCltnConfigsOfKind(list, window);
  return list;
}

// A window comes back in found only when it is the single match: two windows titled "Plot" give 2
// and a null found.
int32_t WinNamePC::matching(const char* title, Config** found) {
  *found = nullptr;
  rt::OrdCltn* windows = applicationWindows();
  if (!windows) return -1;
  int32_t n = 0;
  for (uint32_t i = 0; i < windows->size(); ++i) {
    auto* w = static_cast<Config*>(windows->at(int(i)));
    if (!cells::labels_match(title_of(w), title ? title : "")) continue;
    if (n++ == 0) *found = w;
  }
  // The window in found is used after this, so only the collection may go here, not its elements.
  windows->free();
  if (n != 1) *found = nullptr;
  return n;
}

Config* WinNamePC::getCfgForTitle(const char* title) {
  Config* found = nullptr;
  matching(title, &found);
  return found;
}

rt::CharString* WinNamePC::validateTitle(const char* title) {
  Config* found = nullptr;
  const char* t = title ? title : "";
  switch (matching(t, &found)) {
    case 1: return nullptr;
    case -1: return rt::CharString::sprintf(" Cannot get app view for the app. ");
    case 0: return rt::CharString::sprintf(" Cannot find window with title \"%s\". ", t);
    default: return rt::CharString::sprintf(" There are multiple windows with title \"%s\". ", t);
  }
}

StrPC* WinNamePC::string(const char* title) {
  if (!title) return this;
  // Null tells the caller that the title is too long; the cell is then unchanged.
  if (std::strlen(title) > size_t(maxLen())) return nullptr;
  // Shown by no item, the cell belongs to no application yet (a default title set when it is
  // made): the title is kept for when it is.
  if (!config()) {
    follow(nullptr, dataValid() ? revertWindowCfg_.get() : nullptr);
    return StrPC::string(title);
  }
  // The cell takes the title from the window found, not the text passed in, so a differently
  // spelled match ends up in the window's own spelling. No match, or several, names no window, yet
  // the answer is still this cell.
  windowCfg(getCfgForTitle(title));
  return this;
}

// Registers the cell once per window even when both references name the same one. Going from {A,
// A} to {B, A} adds the cell to B and leaves A alone; going from {A, B} to {B, B} only removes it
// from A.
void WinNamePC::follow(Config* now, Config* revert) {
  Config* old[2] = {windowCfg_, revertWindowCfg_};
  windowCfg_ = now;
  revertWindowCfg_ = revert;
  for (Config* o : old)
    if (o && o != now && o != revert) o->removeDependent(this);
  if (now && now != old[0] && now != old[1]) now->addDependent(this);
  if (revert && revert != now && revert != old[0] && revert != old[1]) revert->addDependent(this);
}

WinNamePC* WinNamePC::windowCfg(rt::Object* c) {
  if (c && !is_window(c)) return this;
  auto* w = static_cast<Config*>(c);
  // Read before the text is set, since setting it can make the cell valid. The first window named
  // also becomes the revert window.
  const bool wasValid = dataValid();
  follow(w, wasValid ? revertWindowCfg_.get() : w);
  StrPC::string(w ? title_of(w) : "");
  // Naming no window is a value too: if setting the text left the cell not valid, it is made valid
  // and announced here.
  if (!wasValid && !dataValid()) {
    setValid(1);
    changed();
  }
  return this;
}

rt::Object* WinNamePC::windowView() const { return windowCfg_ ? windowCfg_->view() : nullptr; }

WinNamePC* WinNamePC::fromUser() {
  name_from_user(this, " Enter window name ");
  return this;
}

void WinNamePC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StrPC::updateBecause(sender, aspect);
  // Calls the base version on purpose: the override would search by title and lose the window if
  // another one had the same new title.
  if (sender && sender == windowCfg_ && aspect == rt::Sel(rt::sel<"titleSTR:">)) StrPC::string(title_of(windowCfg_));
}

ParamCell* WinNamePC::revert() {
  StrPC::revert();
  // The revert window becomes the current one and stays the revert window.
  if (dataValid() && !dataInvalidWhenFiledIn()) follow(revertWindowCfg_, revertWindowCfg_);
  return this;
}

ParamCell* WinNamePC::copyContentsFrom(ParamCell* other) {
  StrPC::copyContentsFrom(other);
  if (other && other->isKindOf(staticClass()) && other->dataValid()) {
    // A cell that names no window (its title kept for later) leaves the title just copied.
    if (Config* w = static_cast<WinNamePC*>(other)->windowCfg_) windowCfg(w);
    follow(windowCfg_, windowCfg_);
  }
  return this;
}

rt::Object* WinNamePC::fileOutFor(rt::AsciiFiler* filer) {
  // Done before writing, so that the window saved as the revert window is the current one.
  follow(windowCfg_, windowCfg_);
  return StrPC::fileOutFor(filer);
}

rt::Object* WinNamePC::copy() {
  rt::Object* made = StrPC::copy();
  if (!made || !made->isKindOf(staticClass())) return made;
  // A copy follows the same windows, so that it too hears when one goes.
  auto* c = static_cast<WinNamePC*>(made);
  // The references came over with the copy, but the windows do not know the copy yet. Left in
  // place, they would look already followed to follow(), which would then skip addDependent().
  c->windowCfg_ = c->revertWindowCfg_ = nullptr;
  c->follow(windowCfg_, revertWindowCfg_);
  return c;
}

// Same need as in copy(): the references are held in locals and cleared so that follow() sees them
// as new and registers this cell.
void WinNamePC::deepCopied() {
  StrPC::deepCopied();
  Config* now = windowCfg_;
  Config* revert = revertWindowCfg_;
  windowCfg_ = revertWindowCfg_ = nullptr;
  follow(now, revert);
}

rt::Object* WinNamePC::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object* answer = StrPC::awakeFrom(filer);
  Config* now = windowCfg_;
  Config* revert = revertWindowCfg_;
  windowCfg_ = revertWindowCfg_ = nullptr;
  // Registers the cell with the windows read from the file; without it a retitled window would not
  // reach the cell.
  follow(now, revert);
  return answer;
}

// Null means the cell is acceptable; a missing window is allowed, an object of another kind is
// not.
const char* WinNamePC::checkArchived() {
  if (const char* why = StrPC::checkArchived()) return why;
  for (Config* w : {windowCfg_.get(), revertWindowCfg_.get()})
    if (w && !is_window(w)) return "a window name names no window";
  return nullptr;
}

void WinNamePC::terminate() {
  // Withdraws the cell from its windows before the base class ends it, so that they do not notify
  // a cell that is gone.
  follow(nullptr, nullptr);
  StrPC::terminate();
}
