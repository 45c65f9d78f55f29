/*
 * Writes the window's result boxes as a Q-DAS report, either one .dfq file or a .dfd header with a
 * .dfx values file. Logging, saving and printing all run writeHeaderTo, which matches the boxes to
 * characteristics in record_ by path name, and then appendReportToFile, which adds a value per box
 * and writes what the record holds. The log's record_ survives from log to log, so a log rewrites
 * the files with old and new values; saving and printing swap in an empty record. During a gage
 * test gageCounts_ and seqPart_ turn a log into a part, trial or reference number. Opening the
 * window or editing a file reads the files back into record_.
 */
#include "views/report/qdas_report_vw.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/fs/dir_util.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/sys_info.h"
#include "core/system/system_command.h"
#include "core/text/string_util.h"
#include "files/data_file/data_file_header.h"
#include "files/qdas/qdas_file.h"
#include "files/text_io.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/program_entry.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "toolkit/controls/menu.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/platform/gp_print.h"
#include "units/no_value.h"
#include "views/item_configs.h"
#include "views/item_vw.h"
#include "views/number/num_vw.h"
#include "views/number/num_vw_cfg.h"
#include "views/params/num_pc.h"
#include "views/report/qdas_report_vw_cfg.h"
#include "views/report/report_vw_cfg.h"
#include "model/cells/data_cell.h"
#include "model/cells/data_set.h"

TS_CLASS(QDasReportVw, ReportVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("editReportHeader", editReportHeader),
         TS_OP("readReport", readReport), TS_OP("readReportHeader", readReportHeader),
         TS_OP("updateControls", updateControls), TS_OP("clearReport", clearReport),
         TS_OP("clearReportIfMissing", clearReportIfMissing), TS_OP("startGage", startGage),
         TS_OP("stopGage", stopGage), TS_OP("updateCurrMeasAttributes", updateCurrMeasAttributes),
         TS_OP("updateNextMeasAttributes", updateNextMeasAttributes));

namespace {

constexpr const char* kQvEditHeaderFailed = " Error editing report header. \n%s";
constexpr const char* kQvStartFailed = " Error starting gage. \n%s";
constexpr const char* kQvDeleted = " The report file was deleted. \n Stopping gage test. ";
constexpr const char* kQvErase = " Q-DAS report data will be erased. \n OK to continue ? ";
constexpr const char* kQvNoResults = " There are no results to log. ";
constexpr const char* kQvNoRefs = " The Number of References Measurements must be set first. ";
constexpr const char* kQvNoParts = " The Number of Parts must be set first. ";
constexpr const char* kQvNoTrials = " The Number of Measurements must be set first. ";
constexpr const char* kQvNoPart = " The current Part must be set first. ";
constexpr const char* kQvPartRange = " The current Part must be between \n 1 and Number of Parts (=%d). ";
constexpr const char* kQvNotStarted = " Gage test must be started to output using gage format. ";
constexpr const char* kQvRunning = " A gage test is already running. ";
constexpr const char* kQvBadFormat = " The current report format is not valid for gage tests. \n Select one of the gage formats. ";
constexpr const char* kQvCannotClear = " Cannot clear the report while a gage test is running. ";
constexpr const char* kQvComplete =
    " The requirements for the gage test have been satisfied. \n Click OK to stop the gage test. ";
constexpr const char* kQvNoPartNumber = " The Part Number must be entered. ";
constexpr const char* kQvNoPartDesc = " The Part Description must be entered. ";

rt::CharString* qv_text(const std::string& s) { return rt::make<rt::CharString>(s); }
rt::CharString* qv_error(int err) { return qv_text(errorNumToText(err)); }

bool qv_set(double v) { return !is_no_value(v); }
// Turns a control's number into a count: the fraction is dropped and the result held to 16 bits.
// 3.9 gives 3, 70000 gives 65535, and unset, zero or negative gives 0.
unsigned qv_u16(double v) { return qv_set(v) && v > 0 ? unsigned(std::min(std::trunc(v), 65535.0)) : 0; }

bool qv_non_blank(const char* s) { return s && !strisblank(s); }

bool qv_readable_nonempty(const std::string& path) {
  // A directory or an empty file counts as no report, which is how the callers notice that the
  // user emptied it.
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

bool qv_opens(const std::string& path) {
  // Tests by really opening the file, so missing permission shows up as well as a missing file.
  FILE* f = u_fopen_reading(path.c_str(), kDataFileLimit);
  if (f) std::fclose(f);
  return f != nullptr;
}

// An empty file where the path is, made through the file replacer.
bool qv_truncate(const std::string& path) {
  ReplacingFile file;
  return file.open(path.c_str()) == 0 && file.commit(false) == 0;
}

double qv_by_name(rt::Object* o, rt::Sel op, int32_t unit) {
  // An object that is nil or does not know the operation yields no value instead of failing.
  return o && o->respondsTo(op) ? o->perform(op, unit).dbl() : kNoValue;
}

bool qv_flag(rt::Object* o, rt::Sel op) { return o && o->respondsTo(op) && o->perform(op).integer() != 0; }

// The unit of an item's unit text: its abbreviation, else its name, else none.
int32_t qv_unit_code(Layer* view) {
  // Only number views carry a unit text. A result of 0 tells the callers to take the value, limits
  // and resolution through the accessors without a unit.
  if (!view->isKindOf(NumVw::staticClass())) return 0;
  const std::string u = static_cast<NumVw*>(view)->unitsSTR();
  int32_t code = Units::lookupUnitAbbrev(u.c_str());
  if (code <= 0) code = Units::lookupUnitName(u.c_str());
  return code > 0 ? code : 0;
}

// A result's path name (the cell keeps the text); empty for anything else.
std::string qv_path_of(rt::Object* client) {
  // The path name is the key under which a result's characteristic is found again in a later log,
  // so a box without one cannot take part in the report.
  if (!client || !client->isKindOf(DataCell::staticClass())) return std::string();
  rt::CharString* p = static_cast<DataCell*>(client)->pathName();
  return p ? p->str() : "";
}

// When a result was measured: the time stamp of its application's data, so that a result
// logged after its data was loaded carries the time of the measurement; now when the
// application holds no data yet (a stamp of 0 would date the value 1970).
time_t qv_measured_at(rt::Object* client) {
  rt::Object* model = client && client->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(client)->masterModel() : nullptr;
  const auto* attr = model && model->respondsTo(rt::sel<"dfattrPtr">)
                         ? static_cast<const dfAttr*>(model->perform(rt::sel<"dfattrPtr">).ptr())
                         : nullptr;
  return attr && attr->time_stamp > 0 ? time_t(attr->time_stamp) : std::time(nullptr);
}

// Swaps a record in for the length of a write and back out again.
class RecordSwap {
 public:
  // The slot receives the substitute at once and the old record is only remembered. Every return
  // from the enclosing method therefore brings the old record back.
  RecordSwap(qdasFile** slot, qdasFile* with) : slot_(slot), saved_(*slot) { *slot_ = with; }
  ~RecordSwap() {
    // Frees whatever the write put into the slot, which may be a different record from the one
    // swapped in; the saved record must not be in the slot at this point.
    qd_free_file(slot_);
    *slot_ = saved_;
  }
  // A second copy would free and restore the same slot again.
  RecordSwap(const RecordSwap&) = delete;
  RecordSwap& operator=(const RecordSwap&) = delete;

 private:
  qdasFile** slot_;
  qdasFile* saved_;
};

}  // namespace

// ---- building

QDasReportVw* QDasReportVw::createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView) {
  auto* v = static_cast<QDasReportVw*>(
      ReportVw::createViewOf(cls && cls->isSubclassOf(staticClass()) ? cls : staticClass(), config, masterView));
  if (!v || !v->qdasConfig()) return v;
  // Without a split, this call already reads the whole .dfq, values included. Only a split pair
  // needs the second read, and it comes after the header so that the values find their
  // characteristics.
  v->readReportHeader();
  if (v->qdasConfig()->splitDataFile()) v->readReport();
  return v;
}

QDasReportVwCfg* QDasReportVw::qdasConfig() const {
  // Nil for a configuration of another class; callers test for it before touching gage or report
  // settings.
  StdVwCfg* c = config();
  return c && c->isKindOf(QDasReportVwCfg::staticClass()) ? static_cast<QDasReportVwCfg*>(c) : nullptr;
}

Menu1* QDasReportVw::defaultMenu() {
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg) return reportMenu(nullptr, {}, false);
  // The part, results and data attribute fields of the files; no clipboard copy.
  return reportMenu(cfg,
                    {{"New Parts Control ...", cfg->qDasParamMenuCltnParts()},
                     {"New Results Control ...", cfg->qDasParamMenuCltnResults()},
                     {"New Data Attr Control ...", cfg->qDasParamMenuCltnDataAttr()}},
                    false);
}

void QDasReportVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  ReportVw::updateBecause(sender, aspect);
  // The configuration announces the user's commands as aspects, which are turned into calls here.
  // Notices from other senders end with the base class.
  if (!sender || sender != config()) return;
  if (aspect == rt::Sel(rt::sel<"startGage">)) startGage();
  else if (aspect == rt::Sel(rt::sel<"stopGage">)) stopGage();
  else if (aspect == rt::Sel(rt::sel<"editReportHeader">)) editReportHeader();
  else if (aspect == rt::Sel(rt::sel<"clearReport">)) clearReport();
  else if (aspect == rt::Sel(rt::sel<"updateCurrMeasAttributes">)) updateCurrMeasAttributes();
}

void QDasReportVw::freeRecord() { qd_free_file(&record_); }

void QDasReportVw::terminate() {
  // Comes before the base class's terminate because stopping a test still writes to the
  // configuration.
  stopGage();
  gageCounts_.clear();
  freeRecord();
  ReportVw::terminate();
}

// ---- copying result boxes

bool QDasReportVw::okToDeleteData() {
  // A running test refuses outright, a report without a record needs no question, and otherwise
  // the user decides. Nothing is erased here: the record goes only when a box has actually been
  // copied.
  QDasReportVwCfg* cfg = qdasConfig();
  if (cfg && cfg->gageRunning()) {
    Dialog::confirmErrorSTR(Dialog::staticClass(), QDasReportVwCfg::kGageRunningError);
    return false;
  }
  if (!record_) return true;
  return Dialog::decideWarningSTR(Dialog::staticClass(), kQvErase) != 0;
}

ReportVw* QDasReportVw::cloneOutputItem() {
  if (!okToDeleteData()) return this;
  Layer* master = masterView();
  auto pick = [master](PT p) -> Layer* {
    if (!master) return nullptr;
    for (Layer* l = master->frontLayerAt(p); l && l != master; l = l->backLayer()) {
      // The frontmost item under the click decides, even if it is unsuitable, so a box hidden
      // behind another item is never picked.
      if (!l->isKindOf(ItemVw::staticClass())) continue;
      ItemVwCfg* c = static_cast<ItemVw*>(l)->config();
      const bool number = c && c->isKindOf(NumVwCfg::staticClass()) && c->readOnly();
      // An item that has no view mode counts as showing a single value.
      const bool single = c && (!c->respondsTo(rt::sel<"viewMode">) || c->perform(rt::sel<"viewMode">).integer() == 0);
      return number && single ? l : nullptr;
    }
    return nullptr;
  };
  copyItemsByClicks(pick, [this](ItemVwCfg* copy) {
    copy->fontNameSTR("Courier New(-16)");
    copy->borderWidth(-1);
    // Another box changes the set of characteristics, so the logged values are dropped and the
    // next log starts a new record. The user agreed to this in okToDeleteData.
    freeRecord();
  });
  return this;
}

// ---- the report's contents

std::vector<QDasReportVw::OutputItem> QDasReportVw::outputItems() {
  // Collects the read-only number boxes that have a path name, in the order of the layers, and has
  // the configuration give each its characteristic number.
  std::vector<OutputItem> items;
  QDasReportVwCfg* cfg = qdasConfig();
  Layer* area = applicationLayer();
  for (uint32_t i = 0; cfg && area && i < area->frontLayerCount(); ++i) {
    Layer* l = area->frontLayerAtIndex(i);
    if (!l->isKindOf(NumVw::staticClass())) continue;
    auto* item = static_cast<ItemVw*>(l);
    ItemVwCfg* c = item->config();
    rt::Object* client = item->client();
    if (!c || !c->readOnly() || qv_path_of(client).empty()) continue;
    items.push_back({l, cfg->addToHeader(l)});
  }
  return items;
}

// Brings record_ up to date with the window and writes its header. A null result means success or
// that there was nothing to write; otherwise the caller gets the reason as text and must free it.
rt::CharString* QDasReportVw::writeHeaderTo(FILE* f, int32_t format) {
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg) return nullptr;
  // Stays in force until the method returns, so that numbers are written with a decimal point
  // whatever the user's locale.
  CNumericLocale numbers;
  // Must come before outputItems, which enters the boxes in the configuration's header information
  // again.
  cfg->resetHeaderInfo();
  const std::vector<OutputItem> items = outputItems();
  if (items.empty()) return nullptr;
  if (!record_)
    if (int err = qd_new_file(&record_)) return qv_error(err);
  // Characteristics met below are marked as used and the rest pruned before writing. A box removed
  // from the window thus disappears from the report along with its values.
  qd_clear_used_flags(record_);
  qdasPart* part = record_->front();
  // After the skipped field the configuration's slots lag one behind: field index 1 takes slot 1,
  // index 3 takes slot 2 and index 7 takes slot 6. updateControls uses the same table in the other
  // direction.
  for (int i = 0; i < kQdasPartTextCount; ++i) {
    // K1003 is not one of the configuration's: kept as read.
    static const int kSlot[kQdasPartTextCount] = {0, 1, -1, 2, 3, 4, 5, 6};
    if (kSlot[i] >= 0) qd_part_set_text(part, kQdasPartFields[i], cfg->partText(uint32_t(kSlot[i])));
  }
  // Characteristic 0 belongs to no box. It holds the fields common to all, serves as the pattern
  // for new characteristics and is where updateControls reads the result texts and study sizes.
  qdasChar* common = qd_find_char(record_, 0);
  if (!common) {
    if (int err = qd_new_char(&common)) return qv_error(err);
    common->number = 0;
    qd_attach_char(part, common);
  }
  // No box will mark it, so it would otherwise be pruned.
  common->used = true;
  time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  // tm_mon counts from 0 and tm_year from 1900, hence the additions: month 2 prints as 03.
  const std::string today = strprintf("%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  // Reaches the characteristics already in the record. Those created further down receive the same
  // texts by copying the common one, so these calls have to come before the loop over the boxes.
  auto all_text = [&](int k, const char* t) { qd_set_text_all(record_, k, t); };
  all_text(2303, cfg->resultText(0));
  all_text(2410, cfg->resultText(1));
  all_text(2211, cfg->resultText(2));
  all_text(2212, cfg->resultText(3));
  all_text(2411, today.c_str());
  all_text(2406, "Quor Corporation");
  // The instrument of the first result whose application has one names the gage and its model.
  for (const OutputItem& it : items) {
    rt::Object* client = static_cast<ItemVw*>(it.view)->client();
    rt::Object* model = client && client->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(client)->masterModel()
                                                                              : nullptr;
    const auto* si = model && model->respondsTo(rt::sel<"sysInfoPtr">)
                         ? static_cast<const sysInfo*>(model->perform(rt::sel<"sysInfoPtr">).ptr())
                         : nullptr;
    if (!si) continue;
    // A type outside 0 to 35 is looked up as type 0.
    const int type = si->system_type > 35 || si->system_type < 0 ? 0 : si->system_type;
    // The gage's identity: the serial number and the date code of the calibration file's
    // system line.
    all_text(2401, strprintf("%d-%d", int(si->sysSerial), int(si->systemCode)).c_str());
    all_text(2402, si_system_type_name(type));
    break;
  }
  // One row per K field with its value for each kind of report: field 2010 becomes 30 for both
  // gage types and 10 otherwise. Outside gage tests only 2004 and 2010 are set, and the other
  // fields keep what the record has.
  const struct {
    int k;
    long type1, type3, sample;
  } study[] = {{2004, 7, 9, 0}, {2010, 30, 30, 10}, {2202, 1, 3, 0}, {2205, 0, 0, 0}, {2220, 1, 1, 0}, {2221, 1, 0, 0},
               {2222, 0, 0, 0}};
  // Asked here as well as in studyChecks, because a save arrives without having called that first.
  // The number of measurements is checked only here and in startGage.
  if (format == QDasReportVwCfg::kGageType1 && !qv_set(cfg->numberOfReferences())) return qv_text(kQvNoRefs);
  if (format == QDasReportVwCfg::kGageType3) {
    if (!qv_set(cfg->numberOfParts())) return qv_text(kQvNoParts);
    if (!qv_set(cfg->numberOfMeasurements())) return qv_text(kQvNoTrials);
  }
  for (const auto& s : study) {
    if (format == QDasReportVwCfg::kGageType1) qd_set_int_all(record_, s.k, s.type1);
    else if (format == QDasReportVwCfg::kGageType3) qd_set_int_all(record_, s.k, s.type3);
    else if (s.k == 2004 || s.k == 2010) qd_set_int_all(record_, s.k, s.sample);
  }
  // Replaces the table's 0 with the real count; the two fields below do the same for parts and
  // measurements. Doing this before the table loop would lose the counts.
  if (format == QDasReportVwCfg::kGageType1) qd_set_int_all(record_, 2222, long(qv_u16(cfg->numberOfReferences())));
  if (format == QDasReportVwCfg::kGageType3) {
    qd_set_int_all(record_, 2205, long(qv_u16(cfg->numberOfParts())));
    qd_set_int_all(record_, 2221, long(qv_u16(cfg->numberOfMeasurements())));
  }
  NumPC* resolution = cfg->systemResolutionCell();
  for (const OutputItem& it : items) {
    auto* item = static_cast<ItemVw*>(it.view);
    rt::Object* client = item->client();
    const std::string path = qv_path_of(client);
    // Found by path and not by number, so a result keeps its characteristic and logged values when
    // the boxes are renumbered.
    qdasChar* c = qd_find_char_by_path(record_, path.c_str());
    if (!c) {
      if (int err = qd_new_char(&c)) return qv_error(err);
      // A new characteristic takes the common one's fields.
      for (int i = 0; i < kQdasCharFieldCount; ++i) {
        c->text[i] = common->text[i];
        c->num[i] = common->num[i];
      }
      c->number = uint16_t(it.number);
      qd_attach_char(part, c);
    }
    c->used = true;
    ItemVwCfg* ic = item->config();
    qd_char_set_text(c, 2001, std::to_string(it.number).c_str());
    // The label given to the box wins; if it is empty, the cell's own label is used.
    const char* label = ic->labelSTR() && ic->labelSTR()[0] ? ic->labelSTR() : "";
    if (!label[0] && client->isKindOf(DataCell::staticClass())) label = static_cast<DataCell*>(client)->labelSTR();
    qd_char_set_text(c, 2002, label);
    qd_char_set_text(c, 2892, path.c_str());
    const int32_t unit = qv_unit_code(it.view);
    const int32_t prec = ic->isKindOf(NumVwCfg::staticClass()) ? static_cast<NumVwCfg*>(ic)->numPrec() : 0;
    // A negative precision is written as 0 decimals.
    qd_char_set_int(c, 2022, prec < 0 ? 0 : prec);
    auto* result = client->isKindOf(NumDC::staticClass()) ? static_cast<NumDC*>(client) : nullptr;
    LimitsMgr* limits = result ? result->limitsMgr() : nullptr;
    rt::Object* qmgr = result ? result->qDasRsltDataMgr() : nullptr;
    // Translates the program's mark for a missing number into the one the Q-DAS record uses, which
    // would otherwise be written as a real measurement.
    auto real = [&](int k, double v) { qd_char_set_real(c, k, is_no_value(v) ? kQdasNoValue : v); };
    if (limits) {
      real(2111, unit ? limits->hiLimitInUnits(unit) : limits->hiLimit());
      real(2110, unit ? limits->loLimitInUnits(unit) : limits->loLimit());
      real(2101, unit ? limits->nominalValueInUnits(unit) : limits->nominalValue());
      real(2113, unit ? limits->hiAllowanceInUnits(unit) : limits->hiAllowance());
      real(2112, unit ? limits->loAllowanceInUnits(unit) : limits->loAllowance());
      // A limit counts as present if it is set itself or follows from a valid nominal value and
      // allowance. With no upper limit but both of those valid, the upper limit's type is still
      // written; with neither, the type is 0.
      const bool nominal = limits->nominalValueValid() != 0;
      qd_char_set_int(c, 2121, !is_no_value(limits->hiLimit()) || (nominal && limits->hiAllowanceValid())
                                   ? limits->hiLimitType() : 0);
      qd_char_set_int(c, 2120, !is_no_value(limits->loLimit()) || (nominal && limits->loAllowanceValid())
                                   ? limits->loLimitType() : 0);
    } else {
      // Written out explicitly because the characteristic may still hold limits from an earlier
      // log or from the common fields.
      for (int k : {2101, 2110, 2111, 2112, 2113}) qd_char_set_real(c, k, kQdasNoValue);
      qd_char_set_int(c, 2120, 0);
      qd_char_set_int(c, 2121, 0);
    }
    if (unit) qd_char_set_text(c, 2142, Units::abbrevSTR(unit));
    if (qmgr) {
      const bool std = qv_flag(qmgr, rt::sel<"standardValueValid">);
      const bool res = qv_flag(qmgr, rt::sel<"resolutionValid">);
      real(2213, !std ? kNoValue
                      : unit ? qv_by_name(qmgr, rt::sel<"standardValueInUnits:">, unit)
                             : qmgr->perform(rt::sel<"standardValue">).dbl());
      // The result's own resolution comes first. Failing that, the system resolution is converted
      // to the box's unit, provided the converter accepts both units; if not, the field is written
      // as missing.
      double r = kNoValue;
      if (res)
        r = unit ? qv_by_name(qmgr, rt::sel<"resolutionInUnits:">, unit) : qmgr->perform(rt::sel<"resolution">).dbl();
      else if (unit && resolution && resolution->dataValid() && !is_no_value(resolution->number())) {
        auto* cvt = resolution->unitsConverter();
        if (cvt && cvt->isKindOf(UnCvtr::staticClass()) && static_cast<UnCvtr*>(cvt)->isValidUnit(unit) &&
            static_cast<UnCvtr*>(cvt)->isValidUnit(resolution->internalUnits()))
          r = static_cast<UnCvtr*>(cvt)->convertFromTo(resolution->number(), resolution->internalUnits(), unit);
      }
      real(2404, r);
    }
  }
  // Only now are all boxes marked, so only now can the unmarked characteristics be told apart.
  qd_prune_chars(record_);
  if (int err = qd_write_header(f, record_)) return qv_error(err);
  return nullptr;
}

// Says why a gage format cannot log now, or returns null. Missing settings are named before a test
// that has not been started, and formats outside the two gage types pass without questions.
rt::CharString* QDasReportVw::studyChecks(int32_t format) {
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg || (format != QDasReportVwCfg::kGageType1 && format != QDasReportVwCfg::kGageType3)) return nullptr;
  if (format == QDasReportVwCfg::kGageType1) {
    if (!qv_set(cfg->numberOfReferences())) return qv_text(kQvNoRefs);
  } else {
    if (!qv_set(cfg->numberOfParts())) return qv_text(kQvNoParts);
    // Only the manual sequence takes its part from the user; in the other two seqPart_ supplies
    // it.
    if (cfg->gageSequence() == QDasReportVwCfg::kManual) {
      if (!qv_set(cfg->currentPart())) return qv_text(kQvNoPart);
      if (cfg->currentPart() > cfg->numberOfParts())
        return qv_text(strprintf(kQvPartRange, int(qv_u16(cfg->numberOfParts()))));
    }
  }
  if (!cfg->gageRunning()) return qv_text(kQvNotStarted);
  return nullptr;
}

unsigned QDasReportVw::studyPart() {
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg) return 0;
  // Parts count from 1, so 0 stands for no part. An unset manual part comes out as 0 through
  // qv_u16.
  return cfg->gageSequence() == QDasReportVwCfg::kManual ? qv_u16(cfg->currentPart()) : seqPart_;
}

// Adds one value per box to the record, then writes the values. In a running test it also moves
// the counters, picks the next part and ends the test once it is complete. writeHeaderTo has to
// have run on the same record, since that is where the characteristics come from.
rt::CharString* QDasReportVw::appendReportToFile(FILE* f, int32_t format) {
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg) return nullptr;
  CNumericLocale numbers;
  // Stands before the counters are touched, so a refused log does not use up a trial or a
  // reference.
  if (rt::CharString* refused = studyChecks(format)) return refused;
  const std::vector<OutputItem> items = outputItems();
  if (items.empty()) return nullptr;
  // Outside a running test these stay 0 and the values carry no part, trial or reference.
  part_ = trial_ = reference_ = 0;
  const bool running = cfg->gageRunning() != 0;
  if (running && format == QDasReportVwCfg::kGageType1 && !gageCounts_.empty()) {
    // Counted up before use: the first log of a test gets reference 1.
    reference_ = unsigned(++gageCounts_[0]);
  } else if (running && format == QDasReportVwCfg::kGageType3) {
    part_ = studyPart();
    // Part n uses counter n - 1. The second log of part 3 takes gageCounts_[2] from 1 to 2 and
    // becomes trial 2. A part outside the counters keeps trial 0.
    if (part_ >= 1 && part_ <= gageCounts_.size()) trial_ = unsigned(++gageCounts_[part_ - 1]);
  }
  // After the counting, so the controls show the numbers of the values being logged now.
  updateCurrMeasAttributes();
  if (record_) {
    for (const OutputItem& it : items) {
      rt::Object* client = static_cast<ItemVw*>(it.view)->client();
      const std::string path = qv_path_of(client);
      qdasChar* c = qd_find_char_by_path(record_, path.c_str());
      // A box without a characteristic in the record is passed over, not treated as an error.
      if (!c) continue;
      const int32_t unit = qv_unit_code(it.view);
      auto* result = client->isKindOf(NumDC::staticClass()) ? static_cast<NumDC*>(client) : nullptr;
      // An invalid result is still entered, as a missing value, so its characteristic gets an
      // entry for this log like the others.
      double value = kQdasNoValue;
      if (result && result->dataValid()) {
        const double v = unit ? result->numberInUnits(unit) : result->number();
        if (!is_no_value(v)) value = v;
      }
      qdasValueAttrs attrs;
      attrs.text[0] = cfg->dataAttrText(0);
      attrs.text[1] = cfg->dataAttrText(1);
      attrs.text[4] = cfg->dataAttrText(4);
      const struct {
        int attr;
        uint32_t slot;
      } numbered[] = {{2, 2}, {3, 3}, {5, 5}, {6, 6}, {7, 7}};
      for (const auto& n : numbered) {
        const double v = cfg->dataAttrNumber(n.slot);
        if (!qv_set(v)) continue;
        // These attributes are written as whole numbers without sign: 2.6 and -2.6 both become 3.
        // An unset one leaves its text empty.
        const long long r = std::llround(std::fabs(v));
        attrs.text[n.attr] = std::to_string(r);
      }
      if (int err = qd_add_value(format, c, value, qv_measured_at(client), part_, trial_, reference_, &attrs))
        return qv_error(err);
    }
  }
  if (record_)
    if (int err = qd_write_values(f, record_)) return qv_error(err);
  bool complete = false;
  if (running && format == QDasReportVwCfg::kGageType3) {
    // A manual sequence never completes by itself, nor does a type 1 test: there the user has to
    // stop it.
    const unsigned parts = qv_u16(cfg->numberOfParts()), trials = qv_u16(cfg->numberOfMeasurements());
    if (cfg->gageSequence() == QDasReportVwCfg::kAllPartsPerTrial) {
      // Goes through all parts once per trial. With 3 parts and 2 trials the parts run 1, 2, 3, 1,
      // 2, 3. After the third log seqPart_ wraps to 1 while part 1 has one trial, so the test goes
      // on; after the sixth it has two and the test is complete.
      seqPart_ = uint16_t(seqPart_ >= parts ? 1 : seqPart_ + 1);
      complete = seqPart_ == 1 && !gageCounts_.empty() && unsigned(gageCounts_[0]) == trials;
    } else if (cfg->gageSequence() == QDasReportVwCfg::kAllTrialsPerPart) {
      // Stays on a part until it has all its trials. With 2 parts and 3 trials, the third log
      // moves seqPart_ to 2 and the sixth to 3, which is past the last part and completes the
      // test.
      if (part_ >= 1 && part_ <= gageCounts_.size() && unsigned(gageCounts_[part_ - 1]) == trials) ++seqPart_;
      complete = seqPart_ > parts;
    }
  }
  // Has to follow the step to the next part, as it reads seqPart_ and that part's counter.
  updateNextMeasAttributes();
  if (complete) {
    Dialog::confirmSTR(Dialog::staticClass(), kQvComplete);
    // The values are in the stream by now, so clearing the counters takes nothing from this
    // report.
    stopGage();
  }
  return nullptr;
}

// ---- files

std::string QDasReportVw::removeExtension(const std::string& path) {
  // Searches from the end and stops at a separator, so a dot in a directory name is left alone:
  // "/a/log.txt" becomes "/a/log", but "/a.b/log" stays. An empty path never enters the loop.
  for (size_t i = path.size(); i-- > 0;) {
    if (path[i] == '/' || path[i] == '\\') break;
    if (path[i] == '.') return path.substr(0, i);
  }
  return path;
}

bool QDasReportVw::reportPaths(std::string* dir, std::string* name, std::string* header, std::string* values,
                               rt::CharString** failure) {
  // Takes both names from the configuration, or builds both anew if either is empty. Without a
  // split, header and values come back as the same path, which callers use to tell the two layouts
  // apart.
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg) return false;
  *dir = cfg->logDirnameAttrSTR();
  *name = cfg->logFilenameAttrSTR();
  if (dir->empty() || name->empty()) {
    rt::Owned<rt::CharString> reason(createLogDirname(dir));
    if (!reason) reason.reset(createLogFilename(name));
    if (reason) {
      // The caller takes over the text. If it passed no place for it, the text is freed here.
      if (failure) *failure = reason.release();
      return false;
    }
  }
  const std::string base = removeExtension(*dir + *name);
  const bool split = cfg->splitDataFile() != 0;
  *header = base + (split ? ".dfd" : ".dfq");
  *values = base + (split ? ".dfx" : ".dfq");
  return true;
}

// Null means that the part number and the description are both filled in; a name of blanks alone
// counts as missing.
rt::CharString* QDasReportVw::checkRequiredInfo() {
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg) return nullptr;
  if (!qv_non_blank(cfg->testPartNumberSTR())) return qv_text(kQvNoPartNumber);
  if (!qv_non_blank(cfg->partDescriptionSTR())) return qv_text(kQvNoPartDesc);
  return nullptr;
}

// Writes into replacement files that take the place of the real ones only on commit. Both are
// opened before anything is written, so a values file that cannot be opened stops the report
// before the record has changed.
rt::CharString* QDasReportVw::writeFiles(const std::string& header, const std::string& values, int32_t format, FileUse use,
                                         const std::function<void()>& opened) {
  auto notOpened = [use](const std::string& path, int err) {
    // Falls back to a general input/output error when the replacer left no error number.
    const std::string said = file_error_text(err ? err : EIO);
    return qv_text(use == FileUse::Log ? strprintf(report::kNoLog, path.c_str(), said.c_str()) : said);
  };
  ReplacingFile head;
  if (head.open(header.c_str()) != 0) return notOpened(header, head.error());
  const bool split = header != values;
  ReplacingFile tail;
  if (split && tail.open(values.c_str()) != 0) return notOpened(values, tail.error());
  // Runs once both files are open and before the contents are written.
  if (opened) opened();
  rt::CharString* failure = nullptr;
  {
    // The stream has its own block so that it is finished and gone before the commits below.
    CrLfStream h(head.file());
    failure = writeHeaderTo(h.file(), format);
    if (!failure) {
      if (split) {
        CrLfStream v(tail.file());
        failure = appendReportToFile(v.file(), format);
        // A failed finish is reported only if nothing failed earlier, so the first cause is the
        // one shown.
        if (!v.finish() && !failure) failure = qv_error(ERR_FILE_IO);
      } else {
        failure = appendReportToFile(h.file(), format);
      }
    }
    if (!h.finish() && !failure) failure = qv_error(ERR_FILE_IO);
  }
  // A refused or failed report leaves the files as they were.
  if (failure) return failure;
  if (head.commit() != 0) return notOpened(header, head.error());
  if (split && tail.commit() != 0) return notOpened(values, tail.error());
  return nullptr;
}

ReportVw* QDasReportVw::logReport() {
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg) return this;
  // With both names emptied, reportPaths has to build them anew for this log, and a failure on the
  // way leaves them empty.
  cfg->logDirnameAttrSTR("");
  cfg->logFilenameAttrSTR("");
  rt::CharString* failure = nullptr;
  std::string dir, name, header, values;
  auto fail = [&](rt::CharString* f) {
    reportFailure(report::kLogFailed, f);
    return this;
  };
  if (!reportPaths(&dir, &name, &header, &values, &failure)) return fail(failure);
  if (u_make_dir_path(dir.c_str()) != 0) return fail(qv_text(strprintf(report::kNoDir, dir.c_str())));
  // Comes before the study is asked, so a missing part number is reported even if no test is
  // running.
  if ((failure = checkRequiredInfo())) return fail(failure);
  const int32_t format = cfg->reportFormatType();
  // Everything that can refuse the log is asked before a report file is touched.
  if ((failure = studyChecks(format))) return fail(failure);
  if (outputItems().empty()) return fail(qv_text(kQvNoResults));
  const bool wasRunning = cfg->gageRunning() != 0;
  clearReportIfMissing();
  // The report files had vanished and the test was stopped over it, which the user has been told.
  // Logging now would begin a report outside the test.
  if (wasRunning && !cfg->gageRunning()) return this;
  ReportNotice notice(" Logging report ");
  // The log names the files it logs to once they are open: a log that cannot open them leaves
  // the last-logged names empty.
  const auto logged = [&] {
    cfg->logDirnameAttrSTR(dir.c_str());
    cfg->logFilenameAttrSTR(name.c_str());
  };
  if ((failure = writeFiles(header, values, format, FileUse::Log, logged))) return fail(failure);
  notice.close(true);
  // A copy that can be changed, with its closing zero, because strtrim works in place on the text.
  std::vector<char> command(cfg->postLogCmdSTR(), cfg->postLogCmdSTR() + std::strlen(cfg->postLogCmdSTR()) + 1);
  strtrim(command.data());
  // A blank command is not run. If the command fails, the failure is shown but the report stays
  // logged, as the files were committed before.
  if (command[0]) {
    char said[kScCommandMessageBytes] = "";
    if (sc_run_system_command(command.data(), nullptr, 0, said) != 0)
      return fail(qv_text(strprintf(report::kPostLogFailed, command.data(), said)));
  }
  return this;
}

ReportVw* QDasReportVw::saveReport() {
  // Asked before the file manager appears, so the user does not choose a name in vain.
  // saveReportTo asks again because it is called by its selector, after the settings may have
  // changed.
  if (rt::Owned<rt::CharString> missing(checkRequiredInfo()); missing) {
    Dialog::confirmErrorSTR(Dialog::staticClass(), missing->str());
    return this;
  }
  save_through_file_manager(client(), this, nullptr, 25, rt::sel<"saveReportTo:">);
  return this;
}

rt::CharString* QDasReportVw::saveReportTo(rt::CharString* path) {
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg || !path) return nullptr;
  if (rt::CharString* missing = checkRequiredInfo()) return missing;
  const bool wasRunning = cfg->gageRunning() != 0;
  clearReportIfMissing();
  if (wasRunning && !cfg->gageRunning()) return nullptr;
  // Whatever extension the user typed gives way to the report's own: "part.txt" becomes part.dfq,
  // or part.dfd and part.dfx when split.
  const std::string base = removeExtension(path->str());
  const bool split = cfg->splitDataFile() != 0;
  // A record of its own: the log's record keeps every value it logged.
  RecordSwap own(&record_, nullptr);
  return writeFiles(base + (split ? ".dfd" : ".dfq"), base + (split ? ".dfx" : ".dfq"), cfg->reportFormatType(), FileUse::Save);
}

ReportVw* QDasReportVw::printReport(int32_t useDialog) {
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg) return this;
  if (rt::CharString* missing = checkRequiredInfo()) {
    reportFailure(report::kPrintFailed, missing);
    return this;
  }
  const bool wasRunning = cfg->gageRunning() != 0;
  clearReportIfMissing();
  if (wasRunning && !cfg->gageRunning()) return this;
  std::string name;
  rt::CharString* failure = nullptr;
  // Only the name is wanted. The descriptor is closed at once, and each job then writes the file
  // anew under that name.
  const int fd = openPrintFile(&name, &failure);
  if (fd < 0) {
    reportFailure(report::kPrintFailed, failure);
    return this;
  }
  ::close(fd);
  // Spans both jobs of a split report: the values job finds its characteristics in the record that
  // the header job filled.
  RecordSwap own(&record_, nullptr);
  ReportNotice notice(useDialog ? nullptr : report::kPrinting);
  // Printing shows the plain report: header and values of "Sample Analysis", counting nothing; a
  // split report prints as its two files, one job each.
  auto print = [&](bool header, bool values) {
    ReplacingFile file;
    if (file.open(name.c_str()) != 0) return qv_text(strprintf(report::kNoTemp, name.c_str(), file_error_text(file.error()).c_str()));
    rt::CharString* said = nullptr;
    {
      // Closed at the end of its block, so buffered text has reached the file before the commit.
      CrLfStream out(file.file());
      if (header) said = writeHeaderTo(out.file(), QDasReportVwCfg::kSampleAnalysis);
      if (!said && values) said = appendReportToFile(out.file(), QDasReportVwCfg::kSampleAnalysis);
    }
    if (!said && file.commit(false) != 0) said = qv_error(ERR_FILE_IO);
    if (!said)
      if (const int err = gp_printText(name.c_str(), useDialog)) said = qv_text(messageText(err));
    return said;
  };
  if (cfg->splitDataFile()) {
    failure = print(true, false);
    // Skipped when the header job failed, so no values are printed without their header.
    if (!failure) failure = print(false, true);
  } else {
    failure = print(true, true);
  }
  // The temporary file is removed whether or not the printing worked.
  unlink(name.c_str());
  if (failure) reportFailure(report::kPrintFailed, failure);
  else notice.close(true);
  return this;
}

// Loads one file into record_ and returns null or the reason for the failure. Callers must have
// made sure of the configuration, which is used without a test.
rt::CharString* QDasReportVw::readBack(const std::string& path, bool header) {
  QDasReportVwCfg* cfg = qdasConfig();
  FILE* f = u_fopen_reading(path.c_str(), kDataFileLimit);
  if (!f) return qv_error(ERR_FILE_IO);
  int err;
  if (cfg->splitDataFile())
    err = header ? qd_read_header(f, &record_) : qd_read_values(f, &record_);
  else
    err = qd_read_file(f, &record_, 0);
  std::fclose(f);
  // A report without a header is accepted as it stands; other errors are passed on as text.
  return err && err != ERR_QDAS_HEADER_DOES_NOT_EXIST ? qv_error(err) : nullptr;
}

ReportVw* QDasReportVw::editReport() {
  editReportFile(false);
  return this;
}

QDasReportVw* QDasReportVw::editReportHeader() { return editReportFile(true); }

// Opens the values file (or the header file) in the text editor, then reads back what the user
// saved; a file the user emptied clears the report and the log names.
QDasReportVw* QDasReportVw::editReportFile(bool header) {
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg) return this;
  const char* const failed = header ? kQvEditHeaderFailed : report::kEditFailed;
  std::string dir, name, headerPath, values;
  rt::CharString* failure = nullptr;
  if (!reportPaths(&dir, &name, &headerPath, &values, &failure)) {
    reportFailure(failed, failure);
    return this;
  }
  const std::string& path = header ? headerPath : values;
  // Makes an empty file if there is none that opens, so that the editor has something to show.
  if (!qv_opens(path) && !qv_truncate(path)) {
    reportFailure(failed, qv_text(strprintf(report::kNoLog, path.c_str(), file_error_text(errno).c_str())));
    return this;
  }
  openInTextEditor(path.c_str());
  // Looks at the file as the user left it. What is saved in the editor after this point is not
  // read.
  if (qv_readable_nonempty(path)) {
    if ((failure = readBack(path, header))) {
      reportFailure(failed, failure);
      return this;
    }
    cfg->logDirnameAttrSTR(dir.c_str());
    cfg->logFilenameAttrSTR(name.c_str());
    // Only the header holds the part and result fields shown in the controls.
    if (header) updateControls();
    return this;
  }
  forgetReport(true);
  return this;
}

void QDasReportVw::forgetReport(bool stopping) {
  QDasReportVwCfg* cfg = qdasConfig();
  if (stopping && cfg->gageRunning()) {
    Dialog::confirmWarningSTR(Dialog::staticClass(), kQvDeleted);
    // Must come before clearReport, which refuses while a test is running.
    stopGage();
  }
  clearReport();
  // After clearReport and not before it, because that method stores the names again.
  cfg->logDirnameAttrSTR("");
  cfg->logFilenameAttrSTR("");
}

QDasReportVw* QDasReportVw::readReportHeader() { return readReportFile(true); }

QDasReportVw* QDasReportVw::readReport() { return readReportFile(false); }

// Reads the header file (or the values file) back into the report; a file gone empty or
// unreadable forgets the report, and the study logging to the header stops.
QDasReportVw* QDasReportVw::readReportFile(bool header) {
  QDasReportVwCfg* cfg = qdasConfig();
  std::string dir, name, headerPath, values;
  if (!cfg || !reportPaths(&dir, &name, &headerPath, &values)) return this;
  const std::string& path = header ? headerPath : values;
  struct stat st {};
  // A file that is not there leaves the report and names as they are, unlike one that exists but
  // is empty or cannot be opened.
  if (stat(path.c_str(), &st) != 0) return this;
  if (!qv_readable_nonempty(path) || !qv_opens(path)) {
    forgetReport(header);
    return this;
  }
  // A failure to read is not shown: the window opens with what it could keep.
  if (rt::Owned<rt::CharString> said(readBack(path, header)); said) return this;
  cfg->logDirnameAttrSTR(dir.c_str());
  cfg->logFilenameAttrSTR(name.c_str());
  if (header) updateControls();
  return this;
}

// The reverse of writeHeaderTo: carries the part texts, result texts and study sizes from the
// record to the configuration. Values are compared first, so that unchanged fields are not set
// again.
QDasReportVw* QDasReportVw::updateControls() {
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg || !record_) return this;
  qdasPart* part = record_->front();
  static const int kSlot[kQdasPartTextCount] = {0, 1, -1, 2, 3, 4, 5, 6};
  for (int i = 0; part && i < kQdasPartTextCount; ++i)
    if (kSlot[i] >= 0 && part->text[i] != cfg->partText(uint32_t(kSlot[i])))
      cfg->partText(uint32_t(kSlot[i]), part->text[i].c_str());
  qdasChar* common = qd_find_char(record_, 0);
  const struct {
    uint32_t slot;
    int k;
  } texts[] = {{0, 2303}, {1, 2410}, {2, 2211}, {3, 2212}};
  const struct {
    uint32_t slot;
    int k;
  } sizes[] = {{4, 2205}, {5, 2221}, {6, 2222}};
  for (const auto& t : texts) {
    // Without a common characteristic the four texts become empty, and the sizes below become
    // unset.
    const std::string v = common ? common->textOf(t.k) : std::string();
    if (v != cfg->resultText(t.slot)) cfg->resultText(t.slot, v.c_str());
  }
  if (!common) {
    for (const auto& s : sizes) cfg->resultNumber(s.slot, kNoValue);
  } else if (!cfg->gageRunning()) {
    // Left alone during a test, whose counters and completion check depend on the sizes it was
    // started with.
    for (const auto& s : sizes)
      if (common->numberOf(s.k) != cfg->resultNumber(s.slot)) cfg->resultNumber(s.slot, common->numberOf(s.k));
  }
  return this;
}

QDasReportVw* QDasReportVw::clearReport() {
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg) return this;
  if (cfg->gageRunning()) {
    Dialog::confirmErrorSTR(Dialog::staticClass(), kQvCannotClear);
    return this;
  }
  // Drops the logged values and then empties the files, so record and disk agree. The files are
  // created if they do not exist yet.
  freeRecord();
  std::string dir, name, header, values;
  if (!reportPaths(&dir, &name, &header, &values)) return this;
  cfg->logDirnameAttrSTR(dir.c_str());
  cfg->logFilenameAttrSTR(name.c_str());
  qv_truncate(header);
  // Without a split both paths are the same file, which has been emptied already.
  if (values != header) qv_truncate(values);
  return this;
}

QDasReportVw* QDasReportVw::clearReportIfMissing() {
  QDasReportVwCfg* cfg = qdasConfig();
  std::string dir, name, header, values;
  if (!cfg || !reportPaths(&dir, &name, &header, &values)) return this;
  // Both files have to open; one missing half of a split pair makes the report count as lost.
  if (qv_opens(header) && qv_opens(values)) return this;
  if (cfg->gageRunning()) {
    Dialog::confirmWarningSTR(Dialog::staticClass(), kQvDeleted);
    stopGage();
  } else {
    // Otherwise the next log would write the values of the vanished report into the new file.
    clearReport();
  }
  return this;
}

// ---- gage studies

QDasReportVw* QDasReportVw::startGage() {
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg) return this;
  const int32_t format = cfg->reportFormatType();
  const char* refusal = nullptr;
  // Type 1 counts its references in a single counter. Type 3 needs a counter of trials per part,
  // so 5 parts give 5 counters.
  size_t counters = 0;
  if (cfg->gageRunning()) refusal = kQvRunning;
  else if (format == QDasReportVwCfg::kGageType1) {
    if (!qv_set(cfg->numberOfReferences())) refusal = kQvNoRefs;
    counters = 1;
  } else if (format == QDasReportVwCfg::kGageType3) {
    if (!qv_set(cfg->numberOfParts())) refusal = kQvNoParts;
    else if (!qv_set(cfg->numberOfMeasurements())) refusal = kQvNoTrials;
    counters = qv_u16(cfg->numberOfParts());
  } else {
    refusal = kQvBadFormat;
  }
  // Nothing has been changed up to here, so a refused start leaves the old report and a running
  // test untouched.
  if (refusal) {
    reportFailure(kQvStartFailed, qv_text(refusal));
    return this;
  }
  gageCounts_.assign(counters, 0);
  seqPart_ = 1;
  // Before the running flag is set, because clearReport refuses during a test. The test thus
  // begins with empty files and no record.
  clearReport();
  cfg->gageRunning(1);
  updateCurrMeasAttributes();
  updateNextMeasAttributes();
  if (MsgBox* box = MsgBox::newMessageSTR(MsgBox::staticClass(), " Starting gage test.")) {
    box->showFor(0.5f);
    box->deleteLayer();
  }
  return this;
}

QDasReportVw* QDasReportVw::stopGage() {
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg || !cfg->gageRunning()) return this;
  // The flag goes first: with it down, the two updates below set their attributes to no value.
  cfg->gageRunning(0);
  gageCounts_.clear();
  // The report keeps its values: the next log writes them again.
  updateCurrMeasAttributes();
  updateNextMeasAttributes();
  if (MsgBox* box = MsgBox::newMessageSTR(MsgBox::staticClass(), " Stopping gage test.")) {
    box->showFor(0.5f);
    box->deleteLayer();
  }
  return this;
}

// Shows where the test stands, as the counts reached so far: right after the start a type 1 test
// shows reference 0. Attributes that do not apply are set to no value.
QDasReportVw* QDasReportVw::updateCurrMeasAttributes() {
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg) return this;
  double trial = kNoValue, reference = kNoValue, part = kNoValue;
  if (cfg->gageRunning()) {
    const int32_t format = cfg->reportFormatType();
    if (format == QDasReportVwCfg::kGageType1 && !gageCounts_.empty()) {
      reference = gageCounts_[0];
    } else if (format == QDasReportVwCfg::kGageType3) {
      const unsigned p = studyPart();
      if (p) part = p;
      // The trial is shown only for a part that lies within the number of parts and has a counter;
      // a manual part beyond that is shown without one.
      if (p && qv_set(cfg->numberOfParts()) && p <= qv_u16(cfg->numberOfParts()) && p <= gageCounts_.size())
        trial = gageCounts_[p - 1];
    }
  }
  // All three are written on every call, so numbers from an earlier format or a stopped test do
  // not linger.
  cfg->attributeNumber(2, trial);
  cfg->attributeNumber(3, reference);
  cfg->attributeNumber(4, part);
  return this;
}

// Shows what the next log will be counted as, one more than the counter. In a manual sequence this
// stays empty, since the user chooses the part.
QDasReportVw* QDasReportVw::updateNextMeasAttributes() {
  QDasReportVwCfg* cfg = qdasConfig();
  if (!cfg) return this;
  double trial = kNoValue, reference = kNoValue, part = kNoValue;
  if (cfg->gageRunning()) {
    const int32_t format = cfg->reportFormatType();
    if (format == QDasReportVwCfg::kGageType1 && qv_set(cfg->numberOfReferences()) && !gageCounts_.empty()) {
      const double next = gageCounts_[0] + 1;
      // Past the last reference nothing is announced: with 10 references and a count of 10, the
      // next would be 11 and is left unset.
      if (next <= qv_u16(cfg->numberOfReferences())) reference = next;
    } else if (format == QDasReportVwCfg::kGageType3 && cfg->gageSequence() != QDasReportVwCfg::kManual &&
               qv_set(cfg->numberOfParts()) && seqPart_ <= qv_u16(cfg->numberOfParts()) &&
               qv_set(cfg->numberOfMeasurements()) && seqPart_ >= 1 && seqPart_ <= gageCounts_.size()) {
      // With seqPart_ at 2, one trial logged for that part and 3 measurements wanted, this
      // announces part 2, trial 2.
      const double next = gageCounts_[seqPart_ - 1] + 1;
      if (next <= qv_u16(cfg->numberOfMeasurements())) {
        part = seqPart_;
        trial = next;
      }
    }
  }
  cfg->attributeNumber(5, trial);
  cfg->attributeNumber(6, reference);
  cfg->attributeNumber(7, part);
  return this;
}
