// The dialog operations of the script interface: a confirmation or yes/no box, a message shown
// for some seconds, an item's own entry box, a text input box, and the chooser behind the
// script's chooser statement, whose Done button hands the ticked choices back.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/script/app_script_call.h"
#include "app/script/app_script_interface.h"
#include "core/key_codes.h"
#include "model/startup/abort_check.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/chooser.h"
#include "toolkit/dialogs/choose_dialog.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/input_dialogs.h"
#include "toolkit/display/cursor.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_event.h"

int32_t scriptDebugSession = 0;

namespace {

constexpr const char* kAborted = " Processing aborted. ";
constexpr const char* kNotDuringDebug = "Operation not available during debug";
constexpr size_t kLabelMax = 511;

// What the chooser's Done action needs while a chooser of a script is open.
struct ChooserRegistration {
  ChooseDialog* dialog = nullptr;
  rt::OrdCltn* texts = nullptr;
  int32_t* flags = nullptr;
};
ChooserRegistration g_chooser;

}  // namespace

// The script module's object: the client of the chooser dialog, whose Done button performs
// endChooseDialog on it (the class answers the same operation).
class TessaScript : public rt::Object {
  TS_OBJECT(TessaScript)
 public:
  static TessaScript* create(const rt::Class*) { return rt::make<TessaScript>(); }
  // Every choice whose text equals a selected one is flagged; then the dialog goes and the
  // registration is cleared.
  static const rt::Class* endChooseDialog(const rt::Class* cls) {
    ChooserRegistration r = g_chooser;
    if (!r.dialog || !r.texts || !r.flags) return cls;
    std::vector<std::string> chosen;
    rt::Object* selection = r.dialog->theChooser() ? r.dialog->theChooser()->itemsSelected() : nullptr;
    const bool many = selection && selection->isKindOf(rt::OrdCltn::staticClass());
    if (many) {
      auto* list = static_cast<rt::OrdCltn*>(selection);
      for (uint32_t i = 0; i < list->size(); ++i)
        if (auto* s = dynamic_cast<rt::CharString*>(list->at(int(i)))) chosen.emplace_back(s->str());
    } else if (auto* s = dynamic_cast<rt::CharString*>(selection)) {
      chosen.emplace_back(s->str());
    }
    for (uint32_t i = 0; i < r.texts->size(); ++i) {
      const char* text = static_cast<rt::CharString*>(r.texts->at(int(i)))->str();
      if (std::find(chosen.begin(), chosen.end(), text) != chosen.end()) r.flags[i] = 1;
    }
    if (many) static_cast<rt::OrdCltn*>(selection)->freeContents();
    if (selection) selection->free();
    g_chooser = {};
    r.dialog->deleteLayer();
    r.texts->freeContents();
    r.texts->free();
    return cls;
  }
  TessaScript* endChooseDialogNow() {
    endChooseDialog(staticClass());
    return this;
  }
};

TS_CLASS(TessaScript, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("new", create),
         TS_FACTORY("endChooseDialog", endChooseDialog), TS_OP("endChooseDialog", endChooseDialogNow));

namespace script_ops {

void show_timed_message(const char* text, int32_t kind, float seconds) {
  Locked lock;
  if (!lock.held()) return;
  EventQ::flush();
  const rt::Class* cls = MsgBox::staticClass();
  MsgBox* box = kind == 2   ? MsgBox::newErrorMessageSTR(cls, text)
                : kind == 3 ? MsgBox::newWarningMessageSTR(cls, text)
                            : MsgBox::newMessageSTR(cls, text);
  box->showFor(seconds);
  box->deleteLayer();
}

namespace {

// dialog: the box of the type; its answer, and a failure when the user escaped.
int dialog(const Call& call) {
  const char* text = call.text(0);
  int32_t type = 0;
  const bi_app_arg* result = call.arg(2, 'I');
  if (!text || !call.integer(1, &type) || !result) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  EventQ::flush();
  const rt::Class* cls = Dialog::staticClass();
  int32_t answer = 0;
  switch (type) {
    case 2: Dialog::confirmErrorSTR(cls, text); break;
    case 3: Dialog::confirmWarningSTR(cls, text); break;
    case 4: answer = Dialog::decideSTR(cls, text) ? 1 : 0; break;
    case 5: answer = Dialog::decideErrorSTR(cls, text) ? 1 : 0; break;
    case 6: answer = Dialog::decideWarningSTR(cls, text) ? 1 : 0; break;
    default: Dialog::confirmSTR(cls, text); break;
  }
  *static_cast<int32_t*>(result->p) = answer;
  return Dialog::wasEscaped() ? call.fail(kAborted) : 0;
}

// message: the box of the kind for that many seconds; nothing is ever reported.
int showMessage(const Call& call) {
  const char* text = call.text(0);
  int32_t kind = 0;
  const bi_app_arg* seconds = call.arg(2, 'f');
  if (text && call.integer(1, &kind) && seconds) show_timed_message(text, kind, float(seconds->d));
  return 0;
}

// promptentry: the item's own entry box; whatever the user did, the call succeeds.
int promptEntry(const Call& call) {
  int32_t id = 0;
  if (!call.integer(0, &id)) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  if (scriptDebugSession) return call.fail(kNotDuringDebug);
  rt::Object* item = script_object_of(id, rt::Object::staticClass());
  if (!item) return call.fail(" Invalid item id ");
  if (!item->respondsTo(rt::sel<"fromUser">)) return call.fail(" Invalid item type ");
  userAbortFlag = 0;
  item->perform(rt::sel<"fromUser">);
  return 0;
}

// promptstr$: the text input box; the text entered, cut to the length.
int promptText(const Call& call) {
  const char* prompt = call.text(0);
  const char* given = call.text(1);
  int32_t length = 0;
  const bi_app_arg* result = call.arg(3, 'T');
  if (!prompt || !given || !call.integer(2, &length) || !result) return call.malformed();
  char* out = static_cast<char*>(result->p);
  out[0] = '\0';
  Locked lock;
  if (!lock.held()) return call.fail("");
  if (scriptDebugSession) return call.fail(kNotDuringDebug);
  getTextFromUser(prompt, given, std::min(length, kInputMaxLength), out, nullptr);
  return userAbortFlag ? call.fail(kAborted) : 0;
}

// The chooser statement: the labels (column by column) padded to the longest, ticked by the user,
// the flags set for the choices chosen when Done, Return or the right button ends it.
int choose(const Call& call) {
  const char* title = call.text(0);
  int32_t several = 0, rows = 0, cols = 0;
  const bi_app_arg* labels = call.arg(4, 'P');
  const bi_app_arg* flagsArg = call.arg(5, 'P');
  if (!title || !call.integer(1, &several) || !call.integer(2, &rows) || !call.integer(3, &cols) || !labels ||
      !flagsArg)
    return call.malformed();
  if (g_chooser.dialog) return call.fail(" Another chooser is open. ");
  userAbortFlag = 0;
  Locked lock;
  if (!lock.held()) return call.fail("");
  const auto* texts = static_cast<const char* const*>(labels->p);
  auto* flags = static_cast<int32_t*>(flagsArg->p);
  const int32_t count = labels->i;
  size_t width = 0;
  for (int32_t i = 0; i < count; ++i) {
    flags[i] = 0;
    width = std::max(width, std::strlen(texts[i] ? texts[i] : ""));
  }
  // A label is never cut into another one.
  if (width > kLabelMax) return call.failf(" A chooser label is longer than %zu characters. ", kLabelMax);
  auto* items = rt::make<rt::OrdCltn>();
  for (int32_t i = 0; i < count; ++i) {
    std::string label(texts[i] ? texts[i] : "");
    label.resize(width, ' ');
    items->add(rt::make<rt::CharString>(label));
  }
  ChooseDialog* d = ChooseDialog::rowsColsChoiceLen(nullptr, rows, cols, int32_t(width));
  auto* client = TessaScript::create(nullptr);
  d->client(client);
  d->titleSTR(title);
  d->chooseOne(several == 0 ? 1 : 0);
  d->simple(1);
  d->theItems(items);
  d->yesSTR("Done");
  d->yesSelector(rt::sel<"endChooseDialog">);
  d->format();
  d->outsideCenter(desktopCenter());
  d->show();
  g_chooser = {d, items, flags};
  Cursor* cursor = Cursor::selectCursor();
  Cursor::push(cursor);
  while (g_chooser.dialog) {
    // Nobody at the screen to end it: taken as Return in the background, as Escape otherwise.
    bool done = modalBackground();
    if (!done && modalNobodyToAnswer()) {
      call.fail(kAborted);
      done = true;
    }
    if (!done) {
      const uint32_t type = modalRead();
      const int32_t key = gp_currentEvent.key_code;
      if (type == kEvKeyboard && is_return_key(key)) {
        done = true;
      } else if (type == kEvRightButtonDown) {
        done = true;
      } else if (type == kEvKeyboard && key == kKeyEscape) {
        call.fail(kAborted);
        done = true;
      } else if (!(type == kEvKeyboard ? d->keyboardEvent() : d->processEvent())) {
        Cursor::currentCursor(cursor);
      }
    }
    if (done && g_chooser.dialog) TessaScript::endChooseDialog(TessaScript::staticClass());
  }
  Cursor::pop();
  client->free();
  userAbortFlag = 0;
  return call.message()[0] ? 1 : 0;
}

}  // namespace

const Operation kDialogOperations[] = {
    {"tqs_dialog", dialog},           {"tqs_show_message", showMessage}, {"tqs_prompt_entry", promptEntry},
    {"tqs_prompt_text", promptText}, {"tqs_choose", choose},
};
const size_t kDialogOperationCount = sizeof kDialogOperations / sizeof kDialogOperations[0];

}  // namespace script_ops
