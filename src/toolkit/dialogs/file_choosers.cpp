#include "toolkit/dialogs/file_choosers.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "toolkit/controls/chooser.h"
#include "toolkit/controls/fname_edit.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/button.h"
#include "toolkit/layers/layer_group.h"

TS_CLASS(SaveDialog, ChooseDialog, TS_BORDER_LAYER_DESC "@@@s@@@@ii", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("newFrom:addDirs:", newFromAddDirs), TS_FACTORY("rows:cols:choiceLen:", rowsColsChoiceLenRefused),
         TS_OP("doDirDialog", doDirDialog));
TS_CLASS(LoadDialog, ChooseDialog, TS_BORDER_LAYER_DESC "@@@s@@@@ii", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("newFrom:addDirs:", newFromAddDirs), TS_FACTORY("rows:cols:choiceLen:", rowsColsChoiceLenRefused),
         TS_OP("doDirDialog", doDirDialog));
TS_CLASS(FileOpsDialog, ChooseDialog, TS_BORDER_LAYER_DESC "@@@s@@@@ii", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("newFrom:", newFrom), TS_OP("doDirDialog", doDirDialog));
TS_CLASS(DirectoryDialog, ChooseDialog, TS_BORDER_LAYER_DESC "@@@s@@@@ii", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("newFrom:addNewBtn:", newFromAddNewBtn), TS_OP("theItems:", theItems),
         TS_OP("itemsSelected", itemsSelected), TS_OP("createNewDirectory", createNewDirectory));
TS_CLASS(PathsDialog, Dialog, TS_BORDER_LAYER_DESC "@@@s@@@@ii", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("newFrom:paths:labels:", newFromPathsLabels), TS_OP("thePaths", thePaths),
         TS_OP("thePaths:", thePaths), TS_OP("defaultEditor", defaultEditor));

namespace {

rt::CharString* newText(const char* s) { return rt::CharString::str(rt::CharString::staticClass(), s ? s : ""); }

const char* textAt(rt::OrdCltn* c, uint32_t i) {
  if (!c || i >= c->size()) return nullptr;
  rt::Object* o = c->at(int(i));
  return o && o->is<rt::CharString>() ? static_cast<rt::CharString*>(o)->str() : nullptr;
}

// A file-name field of the kind given, in a labelled line.
LabelValue* nameLine(const char* label, int32_t maxChars, int32_t kind, const char* text) {
  FNameEdit* e = FNameEdit::createMaxValueSize(nullptr, maxChars);
  e->editType(kind);
  if (text) e->assignSTR(text);
  return LabelValue::createInterfaceForLabelSTR(e, label);
}

// A button of the chooser's row whose action the chooser forwards to its client.
void addButton(ChooseDialog* d, const char* label, rt::Sel action) {
  DialogButton* k = newDialogButton(label, d);
  k->action(action);
  k->useDelay(1);
  d->buttonGroup()->addFrontLayer(k);
}

// The steps every chooser of the file manager shares once its grid exists.
template <class D>
D* finish(D* d, rt::Sel yes, rt::Sel choice, rt::Sel editor, rt::Object* client) {
  d->yesSelector(yes);
  d->choiceSelector(choice);
  d->editorSelector(editor);
  d->client(client);
  d->chooseOne(1);
  return d;
}

void place(ChooseDialog* d) {
  d->format();
  d->outsideCenter(desktopCenter());
}

// The save and load choosers: 8 x 4 names, "Dirs" only for a flag of exactly 1.
template <class D>
D* nameChooser(rt::Object* client, int32_t addDirs, rt::Sel choice, rt::Sel editor) {
  auto* d = static_cast<D*>(ChooseDialog::rowsColsChoiceLen(D::staticClass(), 8, 4, kMaxFilenameChars));
  finish(d, rt::sel<"saveLoadDialogDone">, choice, editor, client);
  if (addDirs == 1) addButton(d, "Dirs", rt::sel<"doDirDialog">);
  place(d);
  return d;
}

rt::Object* refuse(const rt::Class* cls) {
  rt::report(nullptr, "Class : |%s|\nMethod: |rows:cols:choiceLen:|\nMethod |rows:cols:choiceLen:| not implemented",
             cls ? cls->name() : "?");
  return nullptr;
}

}  // namespace

// ---- SaveDialog

SaveDialog* SaveDialog::newFromAddDirs(rt::Object* client, int32_t addDirs) {
  return nameChooser<SaveDialog>(client, addDirs, rt::sel<"doSave">, rt::sel<"doSave">);
}

rt::Object* SaveDialog::rowsColsChoiceLenRefused(const rt::Class* cls, int32_t, int32_t, int32_t) { return refuse(cls); }

rt::Object* SaveDialog::doDirDialog() {
  rt::Object* c = client();
  return c && c != this ? c->perform(rt::sel<"doDirDialog">).obj() : nullptr;
}

LabelValue* SaveDialog::defaultEditor() {
  return nameLine(" Current Selection: ", kMaxFilenameChars, FNameEdit::kPlainName, nullptr);
}

// ---- LoadDialog

LoadDialog* LoadDialog::newFromAddDirs(rt::Object* client, int32_t addDirs) {
  return nameChooser<LoadDialog>(client, addDirs, rt::sel<"doLoad">, rt::sel<"updateFiles">);
}

rt::Object* LoadDialog::rowsColsChoiceLenRefused(const rt::Class* cls, int32_t, int32_t, int32_t) { return refuse(cls); }

rt::Object* LoadDialog::doDirDialog() {
  rt::Object* c = client();
  return c && c != this ? c->perform(rt::sel<"doDirDialog">).obj() : nullptr;
}

LabelValue* LoadDialog::defaultEditor() {
  return nameLine(" Template: ", kMaxFilenameChars, FNameEdit::kPattern, "*");
}

// ---- FileOpsDialog

FileOpsDialog* FileOpsDialog::newFrom(rt::Object* client) {
  auto* d = static_cast<FileOpsDialog*>(rowsColsChoiceLen(staticClass(), 8, 4, kMaxFilenameChars));
  d->titleSTR("Select Files to Remove");
  finish(d, rt::sel<"fileOpsDialogDone">, rt::sel<"removeFiles">, rt::sel<"updateFiles">, client);
  addButton(d, "Dirs", rt::sel<"doDirDialog">);
  place(d);
  return d;
}

FileOpsDialog* FileOpsDialog::doDirDialog() {
  if (rt::Object* c = client(); c && c != this) c->perform(rt::sel<"doDirDialog">);
  return this;
}

LabelValue* FileOpsDialog::defaultEditor() {
  return nameLine(" Template: ", kMaxFilenameChars, FNameEdit::kPattern, "*");
}

// ---- DirectoryDialog

DirectoryDialog* DirectoryDialog::newFromAddNewBtn(rt::Object* client, int32_t addNew) {
  auto* d = static_cast<DirectoryDialog*>(rowsColsChoiceLen(staticClass(), 4, 4, kMaxFilenameChars));
  finish(d, rt::sel<"dirDialogDone">, rt::Sel{}, rt::sel<"changeDirectory">, client);
  if (addNew != 0) addButton(d, "New", rt::sel<"createNewDirectory">);
  place(d);
  return d;
}

DirectoryDialog* DirectoryDialog::theItems(rt::OrdCltn* items) {
  ChooseDialog::theItems(items);
  return this;
}

rt::Object* DirectoryDialog::itemsSelected() {
  return newText(editor() ? editor()->valueAsStr() : "");
}

void DirectoryDialog::updateBecause(rt::Object* sender, rt::Sel aspect) {
  ChooseDialog::updateBecause(sender, aspect);
  if (!sender || sender != theChooser() || aspect != rt::sel<"userPushed:">) return;
  rt::Owned<rt::Object> picked(theChooser()->itemsSelected());
  if (!picked) return;
  rt::Object* c = client();
  if (c && c != this && c->perform(rt::sel<"changeDirectoryTo:">, picked.get()).integer() == 1) {
    rt::Owned<rt::Object> path(c->perform(rt::sel<"currentPath">).obj());
    if (path && path->is<rt::CharString>()) assignSTR(static_cast<rt::CharString*>(path.get())->str());
  }
}

LabelValue* DirectoryDialog::defaultEditor() {
  return nameLine("", kMaxPathnameChars, FNameEdit::kPath, nullptr);
}

DirectoryDialog* DirectoryDialog::createNewDirectory() {
  if (rt::Object* c = client(); c && c != this) c->perform(rt::sel<"createNewDirectory">);
  return this;
}

// ---- PathsDialog

PathsDialog* PathsDialog::newFromPathsLabels(rt::Object* client, rt::OrdCltn* paths, rt::OrdCltn* labels) {
  auto* d = static_cast<PathsDialog*>(Dialog::create(staticClass()));
  d->client(client);
  d->titleSTR("Directories");
  d->yesSelector(rt::sel<"pathsDialogDone">);
  d->editors_ = rt::make<rt::OrdCltn>();
  int32_t longest = 0;
  for (uint32_t i = 0; paths && i < paths->size(); ++i) {
    const char* label = textAt(labels, i);
    const char* path = textAt(paths, i);
    if (!label || !*label || !path || !*path) continue;
    FNameEdit* e = FNameEdit::strMaxValueSize(nullptr, path, 80);
    e->editType(FNameEdit::kPath);
    e->client(client);
    LabelValue* row = LabelValue::createInterfaceForLabelSTR(e, label);
    row->appearsNear(0);
    row->disableEditing();
    d->editors_->add(row);
    longest = std::max<int32_t>(longest, int32_t(std::string(path).size()));
  }
  // The working directory heads the list: it is where a relative path starts.
  Layer* here = d->defaultEditor();
  d->add(here, pt_make(4, 4));
  int32_t y = 4 + here->outsideHeight() + 4;
  for (uint32_t i = 0; i < d->editors_->size(); ++i) {
    auto* row = static_cast<LabelValue*>(d->editors_->at(int(i)));
    row->maxValueSize(longest);
    row->extent(row->defaultExtent());
    d->add(row, pt_make(4, y));
    y += row->outsideHeight() + 4;
  }
  d->format();
  return d;
}

int32_t PathsDialog::rowCount() const { return editors_ ? int32_t(editors_->size()) : 0; }

LabelValue* PathsDialog::rowAt(int32_t i) const {
  return i >= 0 && i < rowCount() ? static_cast<LabelValue*>(editors_->at(i)) : nullptr;
}

rt::OrdCltn* PathsDialog::thePaths() {
  auto* out = rt::make<rt::OrdCltn>();
  for (int32_t i = 0; i < rowCount(); ++i) out->add(newText(rowAt(i)->valueAsStr()));
  return out;
}

PathsDialog* PathsDialog::thePaths(rt::OrdCltn* paths) {
  const uint32_t n = paths ? paths->size() : 0;
  if (int64_t(n) != rowCount()) error("collection doesn't match the number of editors");
  for (int32_t i = 0; i < rowCount() && uint32_t(i) < n; ++i)
    if (Layer* v = rowAt(i)->value()) v->perform(rt::sel<"assignSTR:">, textAt(paths, uint32_t(i)) ? textAt(paths, uint32_t(i)) : "");
  return this;
}

Layer* PathsDialog::defaultEditor() {
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) {
    error("getcwd() failed");
    cwd[0] = 0;
  }
  StringLayer* s = StringLayer::create(nullptr);
  s->sprintf(" Current Directory (.): %s ", cwd);
  s->borderWidth(2);
  s->appearsNear(0);
  s->format();
  return s;
}

void PathsDialog::terminate() {
  if (frontLayers()) {
    error("must use |-delete| to free this object");
    return;
  }
  if (editors_) editors_->free();  // the rows are the dialog's layers and go with it
  editors_ = nullptr;
  Dialog::terminate();
}
