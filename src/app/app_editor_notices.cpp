// The application's editors (mask editor, calibrator, pattern editor): opened once each and
// announced to its dependents, the mask editor's files loaded when it is made and the maps that
// follow its masks, and the debug plot notices.
#include "app/app.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/app_cell_search.h"
#include "app/app_cell_values.h"
#include "app/busy_box.h"
#include "app/editor_window.h"
#include "app/masks/mask_editor.h"
#include "app/pattern/sc_pattern_editor.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/fs/config_dirs.h"
#include "model/cells/data_cell.h"
#include "model/startup/startup_services.h"
#include "runtime/char_string.h"
#include "runtime/owners.h"
#include "toolkit/choosers/file_dialog.h"

rt::Object* App::editorIn(rt::Object** slot, int index, const char* title) {
  if (!*slot) {
    if (!wins_.leastEditors[index]) {
      // The mask and pattern editors are the real ones; the calibrator keeps its least window.
      if (index == 0)
        wins_.leastEditors[index] = newMaskEditor();
      else if (index == 2)
        wins_.leastEditors[index] = SCPatternEditor::create();
      else
        wins_.leastEditors[index] = EditorWindow::titled(title);
      wins_.leastEditors[index]->addDependent(this);
      *slot = wins_.leastEditors[index];
      if (index == 0) {
        addMaskEditorChildDependents();
        autoLoadMaskEditorFiles();
      }
    }
    *slot = wins_.leastEditors[index];
  }
  return *slot;
}

App* App::openEditor(rt::Object** slot, int index, const char* title, rt::Sel notice) {
  rt::Object* e = editorIn(slot, index, title);
  if (e->isKindOf(Layer::staticClass()) && static_cast<Layer*>(e)->visible()) {
    static_cast<Layer*>(e)->toFront();
    return this;
  }
  if (e->respondsTo(rt::sel<"prepareToOpen">)) e->perform(rt::sel<"prepareToOpen">);
  changed(notice);
  return this;
}

rt::Object* App::newMaskEditor() { return MaskEditor::newFrom(MaskEditor::staticClass(), this); }

App* App::createMaskEditor() {
  editorIn(&wins_.maskEditor, 0, "Mask Editor");
  return this;
}

namespace {

// The directory and file cells of a mask-editor file kind, its loading operation and its texts.
struct EditorFileKind {
  int32_t kind;
  const char *dirCell, *fileCell;
  rt::Sel load;
  const char *loading, *failed;
};

const EditorFileKind kEditorFiles[] = {
    {3, "P_MASKS_DIR", "P_MASKS_FILE", rt::sel<"loadMasksFrom:">,
     " Loading masks file \n     %s \n from directory \n     %s ", " Error loading masks file \n     %s \n%s"},
    {7, "P_FIDUCIALS_DIR", "P_FIDUCIALS_FILE", rt::sel<"loadFiducialsFrom:">,
     " Loading fiducials file \n     %s \n from directory \n     %s ", " Error loading fiducials file \n     %s \n%s"},
    {30, "P_CAL_MARKERS_DIR", "P_CAL_MARKERS_FILE", rt::sel<"loadCalMarkersFrom:">,
     " Loading cal markers file \n     %s \n from directory \n     %s ",
     " Error loading cal markers file \n     %s \n%s"},
};

}  // namespace

namespace {
const EditorFileKind* editor_file_kind(int32_t kind) {
  for (const EditorFileKind& f : kEditorFiles)
    if (f.kind == kind) return &f;
  return nullptr;
}
}  // namespace

std::string App::maskEditorFilePath(int32_t kind) {
  const EditorFileKind* k = editor_file_kind(kind);
  if (!k) return {};
  // Directories written on the instrument's own systems end in a backslash, or none.
  std::string native = app_cells::textOf(this, k->dirCell);
  // Without a directory the file is looked for as the configuration files are: in the working
  // directory, then in the configuration directory (where a bundled application's masks lie).
  if (native.empty()) {
    const std::string file = app_cells::textOf(this, k->fileCell);
    const char* found = nullptr;
    if (!file.empty() && tb_find_config_file(file.c_str(), &found) == 0 && found) return found;
    return file;
  }
  for (char& c : native)
    if (c == '\\') c = '/';
  std::string path = fdlg::joinPath(native, app_cells::textOf(this, k->fileCell));
  // A relative name is the working directory's file; one that is not there may be a file shipped
  // with the configuration, beside the application files that name it.
  std::error_code ec;
  if (const char* cfg = tb_get_config_dir(); cfg && !path.empty() && path[0] != '/' &&
                                             !std::filesystem::exists(path, ec)) {
    std::string shipped = fdlg::joinPath(cfg, path);
    if (std::filesystem::is_regular_file(shipped, ec)) path = shipped;
  }
  return path;
}

rt::CharString* App::autoLoadMaskEditorFile(int32_t kind) {
  const EditorFileKind* k = editor_file_kind(kind);
  if (!wins_.maskEditor || !k) return nullptr;
  const std::string dir = app_cells::textOf(this, k->dirCell), file = app_cells::textOf(this, k->fileCell);
  const std::string path = maskEditorFilePath(kind);
  char text[1200];
  std::snprintf(text, sizeof text, k->loading, file.c_str(), dir.c_str());
  rt::Object* answer = nullptr;
  {
    ReadableBox box(text, interactiveMode != 0);
    if (wins_.maskEditor->respondsTo(k->load)) {
      rt::Owned<rt::CharString> arg(rt::make<rt::CharString>(path));
      answer = wins_.maskEditor->perform(k->load, static_cast<rt::Object*>(arg.get())).obj();
    } else {
      answer = rt::make<rt::CharString>(" Cannot open file. ");
    }
    // A loaded file's box stays long enough to be read.
    if (!answer) box.keepFor(1.0);
  }
  if (!answer) return nullptr;
  auto* why = answer->isKindOf(rt::CharString::staticClass()) ? static_cast<rt::CharString*>(answer) : nullptr;
  std::snprintf(text, sizeof text, k->failed, path.c_str(), why ? why->str() : "");
  answer->free();
  return rt::make<rt::CharString>(text);
}

rt::CharString* App::saveMasksWith(const std::string& appPath) {
  rt::Object* editor = wins_.maskEditor;
  if (!editor) return nullptr;
  auto defined = [editor](rt::Sel s) { return editor->respondsTo(s) && editor->perform(s).integer() != 0; };
  if (!defined(rt::sel<"acqMaskDefined">) && !defined(rt::sel<"tstMaskDefined">) && !defined(rt::sel<"refMaskDefined">))
    return nullptr;
  // The file takes the application's name where the file cell has room for it (20 characters).
  const size_t slash = appPath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : appPath.substr(0, slash + 1);
  std::string base = appPath.substr(slash == std::string::npos ? 0 : slash + 1);
  if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.erase(dot);
  const std::string file = base.size() + 4 <= 20 ? base + ".mas" : std::string("SavedMasks.mas");
  // The folder as the working directory sees it: the default ".\" when the application is saved
  // there, a folder below it by its relative name, else the folder as it is named.
  const char* cwd = u_getcwd();
  const std::string work = cwd && *cwd ? std::string(cwd) + "/" : std::string();
  std::string dir = folder;
  if (folder.empty() || folder == work)
    dir = ".\\";
  else if (!work.empty() && folder.compare(0, work.size(), work) == 0)
    dir = folder.substr(work.size());
  if (dir.size() > 80) return rt::make<rt::CharString>(" Cannot write file. ");
  rt::Owned<rt::CharString> arg(rt::make<rt::CharString>((folder + file)));
  rt::Object* answer = editor->respondsTo(rt::sel<"saveMasksTo:">)
                           ? editor->perform(rt::sel<"saveMasksTo:">, static_cast<rt::Object*>(arg.get())).obj()
                           : rt::make<rt::CharString>(" Cannot write file. ");
  if (answer) {
    if (answer->isKindOf(rt::CharString::staticClass())) return static_cast<rt::CharString*>(answer);
    answer->free();
    return rt::make<rt::CharString>(" Cannot write file. ");
  }
  app_cells::setText(this, "P_MASKS_DIR", dir.c_str());
  app_cells::setText(this, "P_MASKS_FILE", file.c_str());
  app_cells::setState(this, "P_AUTO_LOAD_MASKS", true);
  return nullptr;
}

App* App::autoLoadMaskEditorFiles() {
  auto report = [this](rt::CharString* m) {
    errorNum(-1);
    errorMessage(m);
    m->free();
  };
  bool masksLoaded = true;
  if (app_cells::stateOf(this, "P_AUTO_LOAD_MASKS"))
    if (rt::CharString* m = autoLoadMaskEditorFile(3)) report(m), masksLoaded = false;
  if (masksLoaded && app_cells::stateOf(this, "P_AUTO_LOAD_FIDUCIALS"))
    if (rt::CharString* m = autoLoadMaskEditorFile(7)) report(m);
  return this;
}

rt::Object* App::maskEditorWithAutoLoadedMasks() {
  if (wins_.maskEditor || !app_cells::stateOf(this, "P_AUTO_LOAD_MASKS")) return wins_.maskEditor;
  // Made unseen, the editor loads the masks as it does when first opened, and takes the
  // instrument's camera as opening it would: the loaded figures are painted on the camera the
  // measurement uses.
  createMaskEditor();
  if (wins_.maskEditor && wins_.maskEditor->respondsTo(rt::sel<"newContext">)) wins_.maskEditor->perform(rt::sel<"newContext">);
  return wins_.maskEditor;
}

App* App::freeMaskEditor() {
  if (!wins_.maskEditor) return this;
  rt::Object* e = wins_.maskEditor;
  e->removeDependent(this);
  removeMaskEditorChildDependents();
  wins_.maskEditor = nullptr;
  if (e == wins_.leastEditors[0]) {
    wins_.leastEditors[0] = nullptr;
    static_cast<Layer*>(e)->deleteLayer();
  }
  return this;
}

namespace {

// The map cells that hear the mask editor's changes.
template <class F>
void each_mask_dependent(App* app, F f) {
  const appFeatures* features = app->appFeaturesPtr();
  const bool films = features && features->filmsFeature;
  static const struct {
    const char* ident;
    bool film;
  } kDependents[] = {
      {"D_REF_TST_MAT", false}, {"D_PH_TST_MAT", false}, {"D_PH_FTHICK_SURF_MAT", true}, {"D_PH_BOT_SURF_MAT", true}};
  for (const auto& d : kDependents)
    if (!d.film || films)
      if (DataCell* c = app_cells::find_data_cell(app, d.ident)) f(c);
}

}  // namespace

App* App::addMaskEditorChildDependents() {
  if (rt::Object* editor = wins_.maskEditor) each_mask_dependent(this, [editor](DataCell* c) { editor->addDependent(c); });
  return this;
}

App* App::removeMaskEditorChildDependents() {
  if (rt::Object* editor = wins_.maskEditor) each_mask_dependent(this, [editor](DataCell* c) { editor->removeDependent(c); });
  return this;
}
App* App::openMaskEditor() { return openEditor(&wins_.maskEditor, 0, "Mask Editor", rt::sel<"openMaskEditor">); }
App* App::closeMaskEditor() {
  changed(rt::sel<"closeMaskEditor">);
  return this;
}
App* App::adoptCalibrator(rt::Object* cal) {
  if (!cal || wins_.leastEditors[1]) return this;
  wins_.leastEditors[1] = wins_.calibrator = cal;
  cal->addDependent(this);
  return this;
}
App* App::openCalibrator() { return openEditor(&wins_.calibrator, 1, "Calibrator", rt::sel<"openCalibrator">); }
App* App::closeCalibrator() {
  changed(rt::sel<"closeCalibrator">);
  return this;
}
App* App::openSCPatternEditor() {
  // The editor is bound to the application and its stage before it is first shown.
  createSCPatternEditor();
  return openEditor(&stage_.patternEditor, 2, "Pattern Editor", rt::sel<"openSCPatternEditor">);
}
App* App::closeSCPatternEditor() {
  changed(rt::sel<"closeSCPatternEditor">);
  return this;
}

