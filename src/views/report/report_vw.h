// The report window: shows the report's items, copies output boxes of the application's other
// windows into itself, and carries out the commands its configuration announces: save the report
// to a file the user names, append it to the log file (with a command run after logging), print
// it, and open the log in the text editor. Report files are text-mode files: every line ends in
// CR LF; numbers are written in the "C" locale.
//
// Failures of logging, printing and editing are reported through the application: its error
// number becomes -1, its message the failure's text, and the user-abort flag is raised so that a
// running sequence or pattern stops at its next check.
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "views/data_vw.h"

class MsgBox;
class ReportVwCfg;
class Timer;

// A notice box shown while a report is written: up for at least 0.3 s when closed waiting; none
// for a nil message.
class ReportNotice {
 public:
  explicit ReportNotice(const char* message);
  ~ReportNotice() { close(false); }
  ReportNotice(const ReportNotice&) = delete;
  ReportNotice& operator=(const ReportNotice&) = delete;
  void close(bool waits);

 private:
  MsgBox* box_ = nullptr;
  Timer* timer_ = nullptr;
};

namespace report {

// The log directory of the user's text (item codes expanded already): '\' read as '/', a leading
// drive letter dropped, every character outside letters, digits and "!#%+-:_./@" made '_', runs of
// '/' made one, and a '/' at the end; "./" for an empty text. False (out untouched) when a ".."
// component would climb out of the place the user named.
bool log_dirname(const char* expanded, std::string* out);
// The log file name: a first character other than a letter or digit, and any later one outside
// letters, digits and "!#%+-_.", made '_'. An empty text stays empty.
std::string log_filename(const char* expanded);

// The texts every report window shows alike (printf formats).
inline constexpr const char* kLogFailed = " Error logging report. \n%s";
inline constexpr const char* kPrintFailed = " Error printing report: \n%s";
inline constexpr const char* kEditFailed = " Error editing report. \n%s";
inline constexpr const char* kNoDir = " Cannot create report log directory \n \"%s\" ";
inline constexpr const char* kNoLog = " Cannot open report log file \n \"%s\" \n%s";
inline constexpr const char* kNoTemp = " Cannot create temporary file \"%s\" \n%s\n";
inline constexpr const char* kPostLogFailed = " Post-log Command failed: \n %s \n %s ";
inline constexpr const char* kPrinting = " Printing report. ";

}  // namespace report

class ReportVw : public ItemsVw {
  TS_OBJECT(ReportVw)
 public:
  // Longest directory or file name the item codes may expand to.
  static constexpr size_t kLogNameLimit = 80;

  ReportVw() = default;
  explicit ReportVw(rt::ArchiveInit a) : ItemsVw(a) {}
  static ReportVw* createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView);
  const char* defaultWindowTypeSTR() override { return "Report Window"; }
  PT defaultExtent() const override;
  int32_t canUseGrid() override { return 0; }
  Menu1* defaultMenu() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

  // "Copy Output Box": each left click on a read-only single-value item or an annotation of any
  // window copies it here for the user to place; a right or middle click ends the copying.
  virtual ReportVw* cloneOutputItem();
  Layer* outputItemAt(PT p);

  // The commands. Each failure is reported as the header says; saveReportTo: answers its failure.
  virtual ReportVw* saveReport();
  virtual rt::CharString* saveReportTo(rt::CharString* path);
  virtual ReportVw* logReport();
  virtual ReportVw* printReport(int32_t useDialog);
  virtual ReportVw* editReport();
  // Nil, or the failure's text (the caller frees it); the name in *out.
  rt::CharString* createLogDirname(std::string* out);
  rt::CharString* createLogFilename(std::string* out);

  // Writes the report body at the file's position (the file stays open): nil, or the failure's
  // text (the caller frees it). "@W" rows write the output of the windows of that title instead.
  virtual rt::CharString* appendReportToFile(FILE* file, int32_t format);

  // The items' texts and places, for the layout.
  ReportVwCfg* reportConfig() const;

 protected:
  // The window's menu: its head entry and, with a configuration, the entries that add items (the
  // controls given here after "New Control ..."), copy one, annotate, copy to the clipboard when
  // clipboard says so, and the window control.
  struct ControlMenu {
    const char* label;
    rt::OrdCltn* cells;
  };
  Menu1* reportMenu(ReportVwCfg* cfg, std::initializer_list<ControlMenu> controls, bool clipboard);
  // A fresh file to print from in the program's temporary directory: its descriptor, with its path
  // in *name; or -1, with *failure saying why (the caller's to free).
  static int openPrintFile(std::string* name, rt::CharString** failure);
  // Every failure of logging, printing and editing ends here.
  void reportFailure(const char* format, rt::CharString* failure);
  // The log: nil or the failure's text.
  rt::CharString* writeLog();

 private:
  rt::CharString* includeWindows(FILE* file, const std::string& row, int32_t format, rt::OrdCltn** windows);
};
