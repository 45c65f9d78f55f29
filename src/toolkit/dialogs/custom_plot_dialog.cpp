#include "toolkit/dialogs/custom_plot_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/fname_edit.h"
#include "toolkit/display/cursor.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/graphics/font.h"
#include "toolkit/choosers/custom_plot_factory.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_event.h"

TS_CLASS(CustomPlotFactory, rt::Object, "#SS@@", rt::Archivable::no, TS_FIELDS(masterModel_, lastError_),
         TS_FACTORY("masterModel:", masterModelNew),
         TS_FACTORY("getCustomPlotDataCellIdentPrefixSTR", getCustomPlotDataCellIdentPrefixSTR),
         TS_FACTORY("isCustomPlotDataCellIdentSTR:", isCustomPlotDataCellIdentSTR),
         TS_OP("createCustomPlotDataCellUsingConfigFile:", createCustomPlotDataCellUsingConfigFile),
         TS_OP("createCustomPlotDataCellUsingConfigFile:index:", createCustomPlotDataCellUsingConfigFileIndex),
         TS_OP("createCustomPlotDataCellUsingConfigObject:", createCustomPlotDataCellUsingConfigObject),
         TS_OP("assignIdentForCustomPlotDataCell:index:", assignIdentForCustomPlotDataCellIndex),
         TS_OP("assignLabelForCustomPlotDataCell:index:", assignLabelForCustomPlotDataCellIndex),
         TS_OP("getErrorMessage", getErrorMessage));
TS_CLASS(CustomPlotDialog, Dialog, TS_BORDER_LAYER_DESC "@@@s@@@@ii", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew),
         TS_OP("createCustomPlotDataCellWithIndex:", createCustomPlotDataCellWithIndex),
         TS_OP("editConfigFilename", editConfigFilename), TS_OP("browseForConfigFile", browseForConfigFile),
         TS_OP("setConfigFilename:", setConfigFilename), TS_OP("fileDialogDone", fileDialogDone));

// The configuration file field: it holds a whole path but shows a field of 32 characters.
class ConfigPathEdit : public FNameEdit {
  TS_OBJECT(ConfigPathEdit)
 public:
  PT defaultExtent() const override {
    const PT e = FNameEdit::defaultExtent();
    Font* f = font();
    const int w = f ? f->widthOfM() * 32 : pt_x(e);
    return pt_make(int16_t(std::min<int>(w, pt_x(e))), pt_y(e));
  }
};
TS_CLASS(ConfigPathEdit, FNameEdit, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS());

namespace {

// The file type of custom plot configuration files in the file manager.
constexpr int32_t kConfigFileType = 36;
// The longest configuration path the field takes.
constexpr int32_t kMaxConfigPath = 1023;

const char* textOf(rt::Object* o) {
  return o && o->isKindOf(rt::CharString::staticClass()) ? static_cast<rt::CharString*>(o)->str() : nullptr;
}

}  // namespace

// ---- the factory

CustomPlotFactory* CustomPlotFactory::masterModelNew(const rt::Class* cls, rt::Object* app) {
  auto* f = static_cast<CustomPlotFactory*>((cls ? cls : staticClass())->create());
  f->masterModel_ = app;
  f->lastError();
  return f;
}

const char* CustomPlotFactory::getCustomPlotDataCellIdentPrefixSTR(const rt::Class*) { return fdlg::kCustomPlotPrefix; }

int32_t CustomPlotFactory::isCustomPlotDataCellIdentSTR(const rt::Class*, const char* text) {
  return fdlg::isCustomPlotIdent(text) ? 1 : 0;
}

rt::CharString* CustomPlotFactory::lastError() {
  if (!lastError_) lastError_ = rt::make<rt::CharString>("");
  return lastError_;
}

rt::CharString* CustomPlotFactory::getErrorMessage() { return lastError(); }

rt::Object* CustomPlotFactory::createCustomPlotDataCellUsingConfigFile(const char* file) {
  lastError()->assignSTR("");
  const std::string path = file ? file : "";
  const std::string m = fdlg::checkCustomPlotConfig(path);
  if (!m.empty()) {
    lastError_->assignSTR(m.c_str());
    return nullptr;
  }
  const rt::Class* cls = rt::class_named("CustomD2PlotDC");
  if (!cls) {
    lastError_->assignSTR(" Custom plots are not available. ");
    return nullptr;
  }
  return cls->perform(rt::sel<"masterModel:configFile:errorMessage:">, masterModel_, path.c_str(), lastError_).obj();
}

rt::Object* CustomPlotFactory::createCustomPlotDataCellUsingConfigFileIndex(const char* file, int32_t n) {
  lastError()->assignSTR("");
  rt::Object* c = createCustomPlotDataCellUsingConfigFile(file);
  if (c) {
    assignLabelForCustomPlotDataCellIndex(c, n);
    assignIdentForCustomPlotDataCellIndex(c, n);
  }
  return c;
}

CustomPlotFactory* CustomPlotFactory::assignIdentForCustomPlotDataCellIndex(rt::Object* cell, int32_t n) {
  if (cell) cell->perform(rt::sel<"identSTR:">, fdlg::customPlotIdent(n).c_str());
  return this;
}

CustomPlotFactory* CustomPlotFactory::assignLabelForCustomPlotDataCellIndex(rt::Object* cell, int32_t n) {
  if (!cell) return this;
  const char* file = textOf(cell->perform(rt::sel<"getConfigFilename">).obj());
  cell->perform(rt::sel<"labelSTR:">, fdlg::customPlotLabel(n, file ? file : "").c_str());
  return this;
}

rt::Object* CustomPlotFactory::createCustomPlotDataCellUsingConfigObject(rt::Object* config) {
  lastError()->assignSTR("");
  const char* path = nullptr;
  if (config && config->respondsTo(rt::sel<"clientPathName">))
    path = textOf(config->perform(rt::sel<"clientPathName">).obj());
  std::string diagnostics, error;
  const int n = fdlg::customPlotNumberOfClientPath(path, name(), config ? config->name() : "nil", diagnostics, error);
  if (n <= 0) {
    tb_printf("%s", diagnostics.c_str());
    lastError_->assignSTR(error.c_str());
    return nullptr;
  }
  const char* file = config->respondsTo(rt::sel<"getConfigFilename">)
                         ? textOf(config->perform(rt::sel<"getConfigFilename">).obj())
                         : nullptr;
  return createCustomPlotDataCellUsingConfigFileIndex(file ? file : "", n);
}

void CustomPlotFactory::terminate() {
  if (lastError_) lastError_->free();
  lastError_ = nullptr;
  rt::Object::terminate();
}

// ---- the dialog

CustomPlotDialog* CustomPlotDialog::masterModelNew(const rt::Class* cls, rt::Object* app) {
  auto* d = static_cast<CustomPlotDialog*>(Dialog::create(cls ? cls : staticClass()));
  d->masterModel_ = app;
  d->fileDialog_ = nullptr;
  d->addNoButton();
  d->yesSTR(" OK ");
  d->noSTR(" Cancel ");
  d->addConfigFilenameField();
  d->addBrowseButton();
  return d;
}

void CustomPlotDialog::addConfigFilenameField() {
  // The field takes a whole path: a bare name would be looked for in the working directory.
  FNameEdit* editor = FNameEdit::strMaxValueSize(ConfigPathEdit::staticClass(), "CustomPlot.ini", kMaxConfigPath);
  editor->editType(FNameEdit::kPath);
  configField_ = LabelValue::createInterfaceForLabelSTR(editor, "Configuration File: ");
  if (stdYellow) configField_->color(stdYellow);
  configField_->borderWidth(1);
  add(configField_, pt_make(20, 30));
  configField_->enableEditing();
}

void CustomPlotDialog::addBrowseButton() {
  browseButton_ = newDialogButton("Browse", this);
  browseButton_->action(rt::sel<"browseForConfigFile">);
  browseButton_->useDelay(1);
  add(browseButton_, pt_make(0, 0));
  browseButton_->centerY(int16_t(configField_->centerY()));
  browseButton_->outsideLeft(int16_t(configField_->right() + 20));
}

const char* CustomPlotDialog::configFilenameSTR() const { return configField_ ? configField_->valueAsStr() : ""; }

rt::Object* CustomPlotDialog::createCustomPlotDataCellWithIndex(int32_t n) {
  CustomPlotFactory* f = CustomPlotFactory::masterModelNew(nullptr, masterModel_);
  format();
  outsideCenter(desktopCenter());
  rt::Object* cell = nullptr;
  for (;;) {
    show();
    EventQ::flush();
    DialogButton* r = forceResponse();
    erase();
    if (!r || r != yesButton_) break;
    const std::string file = configFilenameSTR();
    cell = f->createCustomPlotDataCellUsingConfigFileIndex(file.c_str(), n);
    if (cell) break;
    Dialog::confirmErrorSTR(nullptr, f->getErrorMessage()->str());
    // Without a user to pick another file, asking again would never end.
    if (modalBackground() || modalNobodyToAnswer()) break;
  }
  f->free();
  return cell;
}

Cursor* CustomPlotDialog::responseCursor() { return Cursor::builtin(Cursor::kArrow); }

void CustomPlotDialog::pressOutsideButtons(PT p) {
  if (gp_currentEvent.left_down && configField_->containsPt(p)) {
    editConfigFilename();
  } else if (gp_currentEvent.left_down && browseButton_->containsPt(p)) {
    if (browseButton_->followPress(&modalRead)) browseForConfigFile();
  } else {
    Dialog::pressOutsideButtons(p);
  }
}

CustomPlotDialog* CustomPlotDialog::editConfigFilename() {
  configField_->activate();
  return this;
}

CustomPlotDialog* CustomPlotDialog::browseForConfigFile() {
  rt::Object* fm = masterModel_ && masterModel_->respondsTo(rt::sel<"fileManager">)
                       ? masterModel_->perform(rt::sel<"fileManager">).obj()
                       : nullptr;
  const bool withDone = fm && fm->respondsTo(rt::sel<"load:for:loadSelector:doneSelector:dfltName:dirs:">);
  if (!fm || (!withDone && !fm->respondsTo(rt::sel<"load:for:using:dfltName:dirs:">))) return this;
  for (rt::Sel s : {rt::Sel(rt::sel<"setup">)})
    if (fm->respondsTo(s)) fm->perform(s);
  if (fm->respondsTo(rt::sel<"notify:">)) fm->perform(rt::sel<"notify:">, 0);
  if (fm->respondsTo(rt::sel<"verbose:">)) fm->perform(rt::sel<"verbose:">, 0);
  rt::CharString* dflt = rt::make<rt::CharString>("CustomPlot.ini");
  // The picked path arrives whole; the file dialog has answered when the request returns, the
  // manager's own chooser at its Done (the done operation).
  if (withDone)
    fm->perform(rt::sel<"load:for:loadSelector:doneSelector:dfltName:dirs:">, kConfigFileType, this,
                rt::Sel(rt::sel<"setConfigFilename:">), rt::Sel(rt::sel<"fileDialogDone">), dflt, 0);
  else
    fm->perform(rt::sel<"load:for:using:dfltName:dirs:">, kConfigFileType, this,
                rt::Sel(rt::sel<"setConfigFilename:">), dflt, 0);
  // The manager's own chooser stays up after the request: it takes the events from here until its
  // done operation, since this dialog's wait would take them for itself.
  rt::Object* chooser = withDone && fm->respondsTo(rt::sel<"currentDialog">)
                            ? fm->perform(rt::sel<"currentDialog">).obj()
                            : nullptr;
  fileDialog_ = chooser && chooser->isKindOf(Layer::staticClass()) ? chooser : nullptr;
  while (fileDialog_ && fm->perform(rt::sel<"currentDialog">).obj() == fileDialog_) {
    if (modalNobodyToAnswer()) break;
    modalRead();
    static_cast<Layer*>(fileDialog_)->processEvent();
  }
  fileDialogDone();
  dflt->free();
  return this;
}

rt::CharString* CustomPlotDialog::setConfigFilename(const char* path) {
  if (path && configField_) {
    configField_->value()->perform(rt::sel<"assignSTR:">, path);
    if (visible()) configField_->repaint();
  }
  return nullptr;
}

CustomPlotDialog* CustomPlotDialog::fileDialogDone() {
  fileDialog_ = nullptr;
  return this;
}
