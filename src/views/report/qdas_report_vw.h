// The Q-DAS report window: the user places number items of results in it, and every log writes
// the whole report (header and every value logged so far) as Q-DAS transfer files: one ".dfq", or
// ".dfd" and ".dfx" when "Split Data File:" is on. The report lives in a record in memory, read
// back from the files when the window opens and after the user edits them; a gage study (type 1:
// reference measurements of one standard; type 3: parts times trials) gives every value its
// place in the study and steps through the parts as "Gage Sequence:" says.
//
// Saving and printing write from a record of their own, so the log's record keeps every value
// logged; every check that can refuse a log runs before a report file is touched, and a log with
// no result item leaves the files as they are and says so.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "views/report/report_vw.h"

class QDasReportVwCfg;
struct qdasFile;

class QDasReportVw : public ReportVw {
  TS_OBJECT(QDasReportVw)
 public:
  QDasReportVw() = default;
  explicit QDasReportVw(rt::ArchiveInit a) : ReportVw(a) {}
  static QDasReportVw* createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView);
  const char* defaultWindowTypeSTR() override { return "Q-DAS Report Window"; }
  Menu1* defaultMenu() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

  ReportVw* cloneOutputItem() override;
  bool okToDeleteData();
  // The number items of results, with the characteristic numbers the configuration gives them.
  struct OutputItem {
    Layer* view;
    int32_t number;
  };
  std::vector<OutputItem> outputItems();
  // Nil or the failure's text (the caller frees it).
  rt::CharString* writeHeaderTo(FILE* f, int32_t format);
  rt::CharString* appendReportToFile(FILE* f, int32_t format) override;

  ReportVw* logReport() override;
  ReportVw* saveReport() override;
  rt::CharString* saveReportTo(rt::CharString* path) override;
  ReportVw* printReport(int32_t useDialog) override;
  ReportVw* editReport() override;
  QDasReportVw* editReportHeader();
  QDasReportVw* readReport();
  QDasReportVw* readReportHeader();
  QDasReportVw* updateControls();
  // Nil, or why the part fields do not allow a header.
  rt::CharString* checkRequiredInfo();
  QDasReportVw* clearReport();
  QDasReportVw* clearReportIfMissing();
  // The path cut at its last "." after its last directory separator.
  static std::string removeExtension(const std::string& path);

  QDasReportVw* startGage();
  QDasReportVw* stopGage();
  QDasReportVw* updateCurrMeasAttributes();
  QDasReportVw* updateNextMeasAttributes();

  qdasFile* record() const { return record_; }
  const std::vector<int32_t>& gageCounts() const { return gageCounts_; }
  QDasReportVwCfg* qdasConfig() const;
  void terminate() override;

 private:
  // The header and values files' paths (from the log attributes, else evaluated); false with
  // *failure on an evaluation error (the caller's to free; dropped when failure is null).
  bool reportPaths(std::string* dir, std::string* name, std::string* header, std::string* values,
                   rt::CharString** failure = nullptr);
  // The checks of a study before values are appended: nil or the refusal.
  rt::CharString* studyChecks(int32_t format);
  // The part of a type 3 measurement.
  unsigned studyPart();
  // Writes header and values into the files; nil or the failure. A file that does not open is
  // named in the failure when logging; a save answers the system's text alone, since the file
  // manager that reports it names the file itself.
  enum class FileUse { Log, Save };
  // opened runs once both files are open, before anything is written to them.
  rt::CharString* writeFiles(const std::string& header, const std::string& values, int32_t format, FileUse use,
                             const std::function<void()>& opened = {});
  rt::CharString* readBack(const std::string& path, bool header);
  QDasReportVw* editReportFile(bool header);
  QDasReportVw* readReportFile(bool header);
  // A report whose file is gone or emptied: the report and the log names are cleared, after the
  // study logging to it is stopped (with a warning) when stopping says so.
  void forgetReport(bool stopping);
  void freeRecord();

  std::vector<int32_t> gageCounts_;
  qdasFile* record_ = nullptr;
  uint16_t seqPart_ = 1;
  // Set for the length of one append: the part, trial and reference numbers of its values.
  unsigned part_ = 0, trial_ = 0, reference_ = 0;
};
