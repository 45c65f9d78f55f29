/*
 * Turns the boxes placed in a window into lines of text and sends that text to a file the user
 * picks, to a log that grows, or to the printer; it also opens the log in an editor. Commands
 * arrive as changes announced by the configuration, updateBecause picks the method, and saving,
 * logging and printing meet in appendReportToFile, which collects texts and places, has them laid
 * out as rows and writes those. A failure travels up as an owned string, null meaning success,
 * until reportFailure passes it to the application or saveReportTo hands it to its caller. The
 * configuration holds the directory and name of the last log: writeLog sets them and editReport
 * looks there first.
 */
#include "views/report/report_vw.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/fs/dir_util.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/system/system_command.h"
#include "core/text/string_util.h"
#include "files/text_io.h"
#include "model/item_codes.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/program_entry.h"
#include "model/startup/remote_control.h"
#include "model/cells/data_set.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/events/timer.h"
#include "toolkit/graphics/font.h"
#include "toolkit/platform/gp_print.h"
#include "views/item_configs.h"
#include "views/item_vw.h"
#include "views/item_vw_cfg.h"
#include "views/report/report_layout.h"
#include "views/report/report_vw_cfg.h"
#include "views/value_items.h"

// saveReport passes the selector saveReportTo: on to be called back later, so that entry and the
// name used there have to stay the same.
TS_CLASS(ReportVw, ItemsVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("cloneOutputItem", cloneOutputItem),
         TS_OP("saveReport", saveReport), TS_OP("saveReportTo:", saveReportTo), TS_OP("logReport", logReport),
         TS_OP("printReport:", printReport), TS_OP("editReport", editReport));

namespace {

constexpr const char* kDirError = " Error evaluating the Log Dir control value. \n%s";
constexpr const char* kFileError = " Error evaluating the Log File control value. \n%s";
constexpr const char* kLogging = " Logging report to file \n \"%s\" ";
constexpr const char* kNoTitle = " An @W specification in a Report window specifies no window title. ";
constexpr const char* kCannotLog =
    " An @W specification in a Report window failed: \n The window with title \"%s\" cannot log results to a file. ";
constexpr const char* kWindowFailed =
    " An @W specification in a Report window failed: \n Error logging the window with title \"%s\": \n%s";
constexpr const char* kNoWindow =
    " An @W specification in a Report window failed: \n No open window has a title matching \"%s\". ";
// The least time a notice stays up, so that it can be read.
constexpr float kNoticeSeconds = 0.3f;
constexpr size_t kTitleChars = 80;

rt::CharString* text(const std::string& s) { return rt::make<rt::CharString>(s); }

// Compares with ASCII ranges, so the answer does not depend on the locale, and a negative char,
// such as a byte of UTF-8 text, simply counts as no letter.
bool is_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Why the log at path could not be opened: what it is when it is no regular file, else the
// system's reason.
std::string log_not_opened(const std::string& path, const WholeFile& opened) {
  // An error number of 0 would give the text for success, so EIO stands in when none was recorded.
  const std::string why = opened.status == WholeFile::kNotRegular ? opened.why()
                                                                  : file_error_text(opened.error ? opened.error : EIO);
  return strprintf(report::kNoLog, path.c_str(), why.c_str());
}

// stat follows symbolic links, so a link to a regular file counts as one. A missing path gives
// false, the same as a directory or a device.
bool regular_file(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What the items' views deliver for the layout.
bool is_report_item(Layer* l) {
  // An annotation belongs to the report whatever its configuration says; another item must have a
  // configuration and be read-only, so an item that takes input is left out.
  if (l->isKindOf(AnnotVw::staticClass())) return true;
  if (!l->isKindOf(ItemVw::staticClass())) return false;
  ItemVwCfg* c = static_cast<ItemVw*>(l)->config();
  return c && c->readOnly();
}

}  // namespace

ReportNotice::ReportNotice(const char* message) {
  // No box while a remote client controls the program: nobody at the screen is being told.
  const bool quiet = noticesOff || getRemoteControlState() == kRemoteActive;
  // With no box no timer is made either, and close returns at once, so a silent notice never
  // delays its caller.
  box_ = message && !quiet ? MsgBox::newMessageSTR(MsgBox::staticClass(), message) : nullptr;
  if (!box_) return;
  timer_ = Timer::create(nullptr);
  // The background has to be saved before the box is drawn, or close would restore a picture of
  // the box itself.
  box_->saveBackground();
  box_->setVisible(1);
  box_->repaint();
}

// May be called twice: box_ is null after the first call, so the destructor's close(false) does
// nothing after a close(true). When a caller returns early on a failure, the destructor alone
// takes the box down, without the wait.
void ReportNotice::close(bool waits) {
  if (!box_) return;
  if (waits && timer_) timer_->sleepUntil(kNoticeSeconds);
  box_->setVisible(0);
  box_->restoreBackground();
  box_->deleteLayer();
  box_ = nullptr;
  if (timer_) timer_->free();
  timer_ = nullptr;
}

namespace report {

// The steps depend on their order: backslashes go first so that the later ones meet only '/'. For
// example "C:\logs\\day 1" becomes "C:/logs//day 1", then "/logs//day 1", then "/logs//day_1", and
// ends as "/logs/day_1/".
bool log_dirname(const char* expanded, std::string* out) {
  std::string s = expanded ? expanded : "";
  for (char& c : s)
    if (c == '\\') c = '/';
  // A drive has no meaning here.
  if (s.size() >= 2 && s[1] == ':' && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'))) s.erase(0, 2);
  static const char kAllowed[] = "!#%+-:_./@";
  for (char& c : s)
    if (!is_letter_or_digit(c) && !std::strchr(kAllowed, c)) c = '_';
  std::string squeezed;
  for (char c : s)
    if (c != '/' || squeezed.empty() || squeezed.back() != '/') squeezed.push_back(c);
  // Item codes come from cell values: a ".." they bring must not lead the log elsewhere.
  for (size_t at = 0; at <= squeezed.size();) {
    size_t end = squeezed.find('/', at);
    if (end == std::string::npos) end = squeezed.size();
    // Only a whole component counts: "a/../b" is refused, while "a..b" and "..." pass.
    if (squeezed.compare(at, end - at, "..") == 0 && end - at == 2) return false;
    at = end + 1;
  }
  // Reached not only for an empty text: a bare drive such as "C:" has nothing left by now either.
  if (squeezed.empty()) squeezed = ".";
  if (squeezed.back() != '/') squeezed.push_back('/');
  *out = squeezed;
  return true;
}

// As '/' is not among the allowed characters, the name cannot add a directory to the path: "../x
// y.rep" becomes "_._x_y.rep". The stricter rule for the first character also keeps the name from
// starting with '.' or '-'.
std::string log_filename(const char* expanded) {
  std::string s = expanded ? expanded : "";
  static const char kAllowed[] = "!#%+-_.";
  for (size_t i = 0; i < s.size(); ++i)
    if (!is_letter_or_digit(s[i]) && (i == 0 || !std::strchr(kAllowed, s[i]))) s[i] = '_';
  return s;
}

}  // namespace report

// ---- building

ReportVw* ReportVw::createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView) {
  // Read before the window is built, so that an origin the configuration may get while building
  // cannot hide that this is its first opening.
  const bool first = config && config->origin() == Config::kUnset;
  // A class that is null or unrelated is replaced by ReportVw, so the cast holds whatever class is
  // passed in.
  auto* v = static_cast<ReportVw*>(
      StdVw::createViewOf(cls && cls->isSubclassOf(staticClass()) ? cls : staticClass(), config, masterView));
  if (!v) return v;
  Layer* area = v->applicationLayer();
  rt::OrdCltn* fronts = config ? config->frontConfigs() : nullptr;
  for (uint32_t i = 0; area && fronts && i < fronts->size(); ++i)
    if (Layer* item = v->buildFront(fronts->at(static_cast<int>(i)))) {
      item->attachTo(area);
      // Item places are kept in window coordinates: a window opened for the first time takes its
      // default items' places as relative to the content area.
      if (first) item->origin(pt_add(item->origin(), area->origin()));
    }
  return v;
}

// Room for 20 lines of 80 characters in the default font. The fallback is the same size for
// characters 8 wide and 16 high: 80 * 8 = 640 and 20 * 16 = 320.
PT ReportVw::defaultExtent() const {
  Font* f = Font::defaultFont();
  return f ? pt_make(80 * f->widthOfM(), 20 * f->height()) : pt_make(640, 320);
}

// Null also when the window carries a configuration of another kind, so callers test the answer
// before using it.
ReportVwCfg* ReportVw::reportConfig() const {
  StdVwCfg* c = config();
  return c && c->isKindOf(ReportVwCfg::staticClass()) ? static_cast<ReportVwCfg*>(c) : nullptr;
}

Menu1* ReportVw::defaultMenu() { return reportMenu(reportConfig(), {}, true); }

Menu1* ReportVw::reportMenu(ReportVwCfg* cfg, std::initializer_list<ControlMenu> controls, bool clipboard) {
  const std::string head = std::string(defaultWindowTypeSTR()) + " ...";
  Menu1* menu = menuEntry(head.c_str(), rt::sel<"menuSelection:">, this);
  if (!cfg) return menu;
  appendCellMenu(menu, "New Button ...", cfg->actuatorMenuCltn());
  appendCellMenu(menu, "New Control ...", cfg->paramMenuCltn());
  for (const ControlMenu& c : controls) appendCellMenu(menu, c.label, c.cells);
  appendCellMenu(menu, "New Attribute ...", cfg->attrMenuCltn());
  menu->append(menuEntry("Copy Output Box", rt::sel<"cloneOutputItem">, this));
  // This entry goes to the configuration, not to the window, because annotations are made there.
  menu->append(menuEntry("New Annotation", rt::sel<"newAnnotation">, cfg));
  if (clipboard) menu->append(menuEntry("Copy to Clipboard", rt::sel<"copytoClipBoard">, this));
  menu->append(withChildren(menuEntry("Window Control", rt::Sel(), nullptr), windowControlMenuCltn()));
  return menu;
}

// Changes from other senders take the usual way through ItemsVw. Those of the window's own
// configuration go directly to StdVw, and the report commands are handled only after it has seen
// them.
void ReportVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  if (!sender || sender != config()) {
    ItemsVw::updateBecause(sender, aspect);
    return;
  }
  if (aspect == rt::Sel(rt::sel<"newConfig:">)) {
    // The base class has to deal with the new item before placeNewest can work on it.
    StdVw::updateBecause(sender, aspect);
    placeNewest();
    return;
  }
  StdVw::updateBecause(sender, aspect);
  // These names must match those announced by ReportVwCfg's command methods; one changed on a
  // single side would leave its command without effect.
  if (aspect == rt::Sel(rt::sel<"saveReport">)) saveReport();
  else if (aspect == rt::Sel(rt::sel<"logReport">)) logReport();
  else if (aspect == rt::Sel(rt::sel<"printReport">)) printReport(1);
  else if (aspect == rt::Sel(rt::sel<"printReportWithoutDialog">)) printReport(0);
  else if (aspect == rt::Sel(rt::sel<"editReport">)) editReport();
}

// ---- copying output boxes

Layer* ReportVw::outputItemAt(PT p) {
  Layer* master = masterView();
  if (!master) return nullptr;
  // Starts at the front layer under the point and walks back towards the master view, passing over
  // layers that are no items. The master view itself is never answered.
  for (Layer* l = master->frontLayerAt(p); l && l != master; l = l->backLayer()) {
    if (!l->isKindOf(ItemVw::staticClass())) continue;
    ItemVwCfg* c = static_cast<ItemVw*>(l)->config();
    if (!c) return nullptr;
    const bool kind = c->readOnly() || c->isKindOf(AnnotVwCfg::staticClass());
    // A box showing several values or the measurement memory is not copied.
    const bool single = !c->respondsTo(rt::sel<"viewMode">) || c->perform(rt::sel<"viewMode">).integer() == 0;
    // The first item met decides: if it does not qualify the answer is null, and whatever lies
    // behind it is not tried. A configuration that does not know viewMode counts as showing a
    // single value.
    return kind && single ? l : nullptr;
  }
  return nullptr;
}

// The first function chooses what a click copies, the second adjusts the copy's configuration; the
// original keeps its font and border.
ReportVw* ReportVw::cloneOutputItem() {
  copyItemsByClicks([this](PT p) { return outputItemAt(p); },
                    [](ItemVwCfg* copy) {
                      copy->fontNameSTR("Courier New(-16)");
                      copy->borderWidth(-1);
                    });
  return this;
}

// ---- the report body

rt::CharString* ReportVw::appendReportToFile(FILE* file, int32_t format) {
  // Stays in force until the method returns, so it also covers the texts made by asText: and the
  // output that includeWindows asks of other windows.
  CNumericLocale numbers;
  Layer* area = applicationLayer();
  Font* font = Font::defaultFont();
  if (!area || !font) return nullptr;
  std::vector<report::PlacedText> items;
  for (uint32_t i = 0; i < area->frontLayerCount(); ++i) {
    Layer* l = area->frontLayerAtIndex(i);
    if (!is_report_item(l) || !l->respondsTo(rt::sel<"asText:">)) continue;
    report::PlacedText t;
    // Places are taken relative to the content area, so moving the window on the screen does not
    // change the report's layout.
    const PT o = area->asRelative(l->origin()), c = area->asRelative(l->corner());
    t.left = pt_x(o);
    t.top = pt_y(o);
    t.right = pt_x(c);
    t.bottom = pt_y(c);
    // The answered string is owned and freed here. An item that answers null still takes part in
    // the layout, with an empty text at its place.
    rt::Owned<rt::CharString> s(l->perform(rt::sel<"asText:">, report::item_text_format(format)).as<rt::CharString>());
    if (s) t.text = s->str();
    items.push_back(std::move(t));
  }
  const std::vector<std::string> rows = report::compose_rows(std::move(items), format, font->widthOfM(), font->height());
  // A window without anything to lay out is no failure: nothing is written and null is answered.
  if (rows.empty()) return nullptr;
  // Filled by includeWindows at the first "@W" row and used again for later ones. Every way out of
  // the loop leads to the free below it.
  rt::OrdCltn* windows = nullptr;
  rt::CharString* failure = nullptr;
  for (const std::string& row : rows) {
    // Blank rows carry vertical spacing, which only the displayed layout keeps; the other formats
    // drop them.
    if (row.empty()) {
      if (format == report::kAsDisplayed) std::fputs("\n", file);
      continue;
    }
    if (row.find("@W") != std::string::npos) {
      // The first failure ends the report; the rows before it are already in the file.
      if ((failure = includeWindows(file, row, format, &windows))) break;
      continue;
    }
    // On a single line each row is followed by a tab and the line is closed after the loop, so
    // rows "a" and "b" give "a", tab, "b", tab, line end.
    std::fprintf(file, format == report::kOnSingleLine ? "%s\t" : "%s\n", row.c_str());
  }
  if (windows) windows->free();
  if (!failure && format == report::kOnSingleLine) std::fputs("\n", file);
  return failure;
}

rt::CharString* ReportVw::includeWindows(FILE* file, const std::string& row, int32_t format, rt::OrdCltn** windows) {
  // Two forms of the title are kept: shown, as the user typed it, for messages, and match, with
  // quotes turned to blanks, for the search. Whatever precedes "@W" in the row is not written, and
  // at most 80 characters after it are used.
  std::string shown = row.substr(row.find("@W") + 2, kTitleChars);
  std::vector<char> buf(shown.begin(), shown.end());
  buf.push_back('\0');
  strtrim(buf.data());
  shown = buf.data();
  for (char& c : buf)
    if (c == '"' || c == '\'') c = ' ';
  strsqueeze(buf.data());
  const std::string match = buf.data();
  if (match.empty()) return text(kNoTitle);
  // Collected once per report and handed back through the pointer; appendReportToFile frees the
  // list.
  if (!*windows) {
    *windows = rt::make<rt::OrdCltn>();
    // The standard windows of the master view: itself when it is one, and the windows inside it
    // (an application window keeps them in its application layer).
    Layer* m = masterView();
    if (m && m->isKindOf(StdVw::staticClass())) {
      static_cast<StdVw*>(m)->addToCltnLayersOfKind(*windows, StdVw::staticClass());
    } else if (m) {
      Layer* area = m->respondsTo(rt::sel<"applicationLayer">)
                        ? static_cast<Layer*>(m->perform(rt::sel<"applicationLayer">).obj())
                        : m;
      StdVw::addWindowsOfKind(area, *windows, StdVw::staticClass());
    }
  }
  // Every window whose title matches is written, one after another. The first that cannot write or
  // fails ends the search, leaving the output of earlier ones in the file.
  bool matched = false;
  for (uint32_t i = 0; i < (*windows)->size(); ++i) {
    auto* w = static_cast<StdVw*>((*windows)->at(static_cast<int>(i)));
    StringLayer* title = w->titleLayer();
    // A window without a title layer is compared as if its title were empty.
    const char* titleText = title ? title->str() : "";
    // The user's text may add a colon to the title.
    if (strxcmp(match.c_str(), titleText) != 0) continue;
    matched = true;
    if (!w->respondsTo(rt::sel<"printToFile:format:">)) return text(strprintf(kCannotLog, shown.c_str()));
    rt::Owned<rt::CharString> said(
        w->perform(rt::sel<"printToFile:format:">, rt::Value::record(file, 0), format).as<rt::CharString>());
    if (said) return text(strprintf(kWindowFailed, shown.c_str(), said->str()));
  }
  return matched ? nullptr : text(strprintf(kNoWindow, shown.c_str()));
}

// ---- saving

ReportVw* ReportVw::saveReport() {
  // Writes nothing itself: the chosen path comes back through saveReportTo:.
  save_through_file_manager(client(), this, nullptr, 5, rt::sel<"saveReportTo:">);
  return this;
}

rt::CharString* ReportVw::saveReportTo(rt::CharString* path) {
  ReportVwCfg* cfg = reportConfig();
  if (!path || !cfg) return nullptr;
  ReplacingFile file;
  if (file.open(path->str()) != 0) return text(file_error_text(file.error() ? file.error() : EIO));
  rt::CharString* failure = nullptr;
  {
    // The block ends the stream's life before the commit, so all converted text has reached the
    // file by then. Text goes to out.file(), not to file.file(), or its line ends would not be
    // converted.
    CrLfStream out(file.file());
    const int32_t format = cfg->reportFormatType();
    std::fputs(report::save_title(format).c_str(), out.file());
    failure = appendReportToFile(out.file(), format);
    // An earlier failure is kept, as it tells more than the one that follows from it.
    if (!out.finish() && !failure) failure = text(file_error_text(EIO));
  }
  // A failed body keeps what was written, as a plain file would.
  if (file.commit() != 0 && !failure) failure = text(file_error_text(file.error() ? file.error() : EIO));
  return failure;
}

// ---- logging

rt::CharString* ReportVw::createLogDirname(std::string* out) {
  ReportVwCfg* cfg = reportConfig();
  // Without a configuration or a client the text stays empty, which log_dirname turns into "./".
  char buf[kLogNameLimit + 1] = "";
  if (cfg && client()) {
    if (rt::Owned<rt::CharString> said(expandItemCodes(client(), cfg->logDirnameParamSTR(), buf, sizeof buf)); said)
      return text(strprintf(kDirError, said->str()));
  }
  // The message quotes the expanded text, because out has not been set when the directory is
  // refused.
  if (!report::log_dirname(buf, out)) return text(strprintf(report::kNoDir, buf));
  return nullptr;
}

rt::CharString* ReportVw::createLogFilename(std::string* out) {
  ReportVwCfg* cfg = reportConfig();
  char buf[kLogNameLimit + 1] = "";
  if (cfg && client()) {
    if (rt::Owned<rt::CharString> said(expandItemCodes(client(), cfg->logFilenameParamSTR(), buf, sizeof buf)); said)
      return text(strprintf(kFileError, said->str()));
  }
  *out = report::log_filename(buf);
  return nullptr;
}

// Takes over the failure string and frees it; null is allowed and gives an empty reason. The
// format must hold exactly one %s.
void ReportVw::reportFailure(const char* format, rt::CharString* failure) {
  const std::string message = strprintf(format, failure ? failure->str() : "");
  if (failure) failure->free();
  if (rt::Object* app = client()) {
    if (app->respondsTo(rt::sel<"errorNum:">)) app->perform(rt::sel<"errorNum:">, -1);
    if (app->respondsTo(rt::sel<"errorMessageSTR:">)) app->perform(rt::sel<"errorMessageSTR:">, message.c_str());
  }
  // Raised even when there is no client to take the message.
  userAbortFlag = 1;
}

rt::CharString* ReportVw::writeLog() {
  ReportVwCfg* cfg = reportConfig();
  if (!cfg) return nullptr;
  // Cleared first, so that a failure before the file is open leaves no name of an earlier log
  // behind.
  cfg->logDirnameAttrSTR("");
  cfg->logFilenameAttrSTR("");
  std::string dir, name;
  if (rt::CharString* failure = createLogDirname(&dir)) return failure;
  if (rt::CharString* failure = createLogFilename(&name)) return failure;
  if (u_make_dir_path(dir.c_str()) != 0) return text(strprintf(report::kNoDir, dir.c_str()));
  // Joined without a separator, since log_dirname guarantees the '/' at the end.
  const std::string path = dir + name;
  WholeFile opened;
  FILE* f = u_fopen_regular_writing(path.c_str(), "ab", &opened);
  if (!f) return text(log_not_opened(path, opened));
  // Set as soon as the file is open, so a log whose body fails later can still be found by
  // editReport.
  cfg->logDirnameAttrSTR(dir.c_str());
  cfg->logFilenameAttrSTR(name.c_str());
  ReportNotice notice(strprintf(kLogging, path.c_str()).c_str());
  const int32_t format = cfg->reportFormatType();
  rt::CharString* failure = nullptr;
  {
    CrLfStream out(f);
    // The position right after opening for append need not be the end, hence the seek. Offset 0 at
    // the end means an empty file, so the title is written once and not before each appended
    // report.
    if (std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) == 0) std::fputs(report::log_title(format).c_str(), out.file());
    failure = appendReportToFile(out.file(), format);
    if (!out.finish() && !failure) failure = text(file_error_text(EIO));
  }
  // Closing flushes what is still buffered, so a full disk may show up only here.
  if (std::fclose(f) != 0 && !failure) failure = text(file_error_text(errno));
  // The command after logging is skipped on a failure, and the notice goes away without its wait.
  if (failure) return failure;
  notice.close(true);
  // strtrim changes its argument, so it works on a copy and the configuration's text stays as it
  // is; the 1 added takes the terminating zero along.
  std::vector<char> command(cfg->postLogCmdSTR(), cfg->postLogCmdSTR() + std::strlen(cfg->postLogCmdSTR()) + 1);
  strtrim(command.data());
  if (!command[0]) return nullptr;
  char said[kScCommandMessageBytes] = "";
  // A failing command makes logging fail as a whole, though the report is already in the log.
  if (sc_run_system_command(command.data(), nullptr, 0, said) != 0)
    return text(strprintf(report::kPostLogFailed, command.data(), said));
  return nullptr;
}

ReportVw* ReportVw::logReport() {
  if (rt::CharString* failure = writeLog()) reportFailure(report::kLogFailed, failure);
  return this;
}

// ---- printing and editing

int ReportVw::openPrintFile(std::string* name, rt::CharString** failure) {
  const std::string dir = startupTempDir[0] ? startupTempDir : "/tmp";
  *name = dir + (dir.back() == '/' ? "" : "/") + "REPXXXXXX";
  // mkstemp writes the name it finds over the X's, so it needs a writable, zero-terminated buffer;
  // the result is copied back to name.
  std::vector<char> tmpl(name->begin(), name->end());
  tmpl.push_back('\0');
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) {
    *failure = text(strprintf(report::kNoTemp, name->c_str(), file_error_text(errno).c_str()));
    return -1;
  }
  *name = tmpl.data();
  return fd;
}

ReportVw* ReportVw::printReport(int32_t useDialog) {
  std::string name;
  rt::CharString* failure = nullptr;
  const int fd = openPrintFile(&name, &failure);
  if (fd < 0) {
    reportFailure(report::kPrintFailed, failure);
    return this;
  }
  // Once fdopen succeeds, fclose closes the descriptor too; only when it fails is the descriptor
  // closed by hand.
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    failure = text(strprintf(report::kNoTemp, name.c_str(), file_error_text(errno).c_str()));
  } else {
    {
      // Printing always takes the layout the user sees.
      CrLfStream out(f);
      failure = appendReportToFile(out.file(), report::kAsDisplayed);
      if (!out.finish() && !failure) failure = text(file_error_text(EIO));
    }
    if (std::fclose(f) != 0 && !failure) failure = text(file_error_text(errno));
  }
  // A file that was not written completely is not printed.
  if (!failure) {
    // With a dialog the message is null and no notice appears.
    ReportNotice notice(useDialog ? nullptr : report::kPrinting);
    if (const int said = gp_printText(name.c_str(), useDialog); said != 0)
      failure = text(messageText(said));
    else
      notice.close(true);
  }
  // Every path since the file was made comes through here, after gp_printText has returned, so the
  // temporary file does not stay behind.
  unlink(name.c_str());
  if (failure) reportFailure(report::kPrintFailed, failure);
  return this;
}

ReportVw* ReportVw::editReport() {
  ReportVwCfg* cfg = reportConfig();
  if (!cfg) return this;
  std::string dir = cfg->logDirnameAttrSTR(), name = cfg->logFilenameAttrSTR();
  // The last log is preferred. If either part is missing, both are worked out anew from the
  // parameters, so that directory and name belong together.
  if (dir.empty() || name.empty()) {
    rt::CharString* failure = createLogDirname(&dir);
    if (!failure) failure = createLogFilename(&name);
    if (failure) {
      reportFailure(report::kEditFailed, failure);
      return this;
    }
  }
  const std::string path = dir + name;
  if (!regular_file(path)) {
    // Made when missing; what is there and no regular file is refused, not waited on.
    WholeFile opened;
    FILE* f = u_fopen_regular_writing(path.c_str(), "ab", &opened);
    if (!f) {
      reportFailure(report::kEditFailed, text(log_not_opened(path, opened)));
      return this;
    }
    // The file was opened only to make it exist. While it is still empty, a later writeLog begins
    // it with the title.
    std::fclose(f);
  }
  openInTextEditor(path.c_str());
  // Looked at again after the editor call: if no regular file is there now, empty names are
  // recorded and the next call starts from the parameters.
  if (!regular_file(path)) dir.clear(), name.clear();
  cfg->logDirnameAttrSTR(dir.c_str());
  cfg->logFilenameAttrSTR(name.c_str());
  return this;
}
