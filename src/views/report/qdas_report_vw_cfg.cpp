/*
 * Holds the settings, buttons and status cells of a Q-DAS report window as numbered slots in
 * lists, and turns button presses into notices for the window. On init, each list goes through a
 * make function, which knows the label, limits and default of every slot, and for most lists a
 * keep function that touches up cells already there. Accessors then read cells by slot number, so
 * slot order is a contract between the tables, the accessors and the message names. Watched cells
 * report back to updateBecause, which takes a change back while a study runs and otherwise makes
 * it the new fallback value. The lists must exist before cells are watched, and terminate undoes
 * this in reverse.
 */
#include "views/report/qdas_report_vw_cfg.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "results/unit_converters/un_cvtr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/id_array.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/dialog.h"
#include "units/no_value.h"
#include "views/own_cell_items.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "views/report/qdas_report_vw.h"

// The numbers in the templates are slots: testPartNumberSTR is slot 0 of parts_, "Test Part
// Number:", and logNextPart is slot 7 of attributes_, "Next Part:". Moving a cell to another slot
// means changing the make function and these entries together.
TS_CLASS(QDasReportVwCfg, ReportVwCfg, TS_STD_VW_CFG_DESC "@@@@i@@@@@", rt::Archivable::yes,
         TS_FIELDS(gageRunning_, headerItemsRef_, headerNumbersRef_, parts_, results_, dataAttr_),
         TS_OP("normalViewClass", normalViewClass), TS_OP("defaultTitleSTR", defaultTitleSTR),
         TS_OP("defaultIconLabelSTR", defaultIconLabelSTR), TS_OP("editReportHeader", editReportHeader),
         TS_OP("startGage", startGage), TS_OP("stopGage", stopGage), TS_OP("clearReport", clearReport),
         TS_OP("gageRunning", gageRunning), TS_OP("gageRunning:", gageRunning), TS_OP("addToHeader:", addToHeader),
         TS_OP("addToHeader:useNumber:", addToHeaderUseNumber), TS_OP("nextHeaderNumber", nextHeaderNumber),
         TS_OP("resetHeaderInfo", resetHeaderInfo), TS_OP("qDasParamMenuCltn_Parts", qDasParamMenuCltnParts),
         TS_OP("qDasParamMenuCltn_Results", qDasParamMenuCltnResults),
         TS_OP("qDasParamMenuCltn_DataAttr", qDasParamMenuCltnDataAttr), TS_OP("partsControls", partsControls),
         TS_OP("resultsControls", resultsControls), TS_OP("dataAttrControls", dataAttrControls),
         TS_OP("numberOfParts", numberOfParts), TS_OP("numberOfMeasurements", numberOfMeasurements),
         TS_OP("numberOfReferences", numberOfReferences), TS_OP("currentPart", currentPart),
         TS_OP("splitDataFile", splitDataFile), TS_OP("gageSequence", gageSequence),
         TS_OP("systemResolution", systemResolutionGet), TS_OP("systemResolution:", systemResolutionSet),
         TS_OP("systemResolutionInUnits:", systemResolutionInUnitsGet),
         TS_OP("systemResolution:inUnits:", systemResolutionInUnitsSet),
         TS_OP("systemResolutionUnits", systemResolutionUnits), TS_OP("systemResolutionUnCvt", systemResolutionUnCvt),
         TS_OP("testPartNumberSTR", partTextAt<0>), TS_OP("testPartNumberSTR:", setPartTextAt<0>),
         TS_OP("partDescriptionSTR", partTextAt<1>), TS_OP("partDescriptionSTR:", setPartTextAt<1>),
         TS_OP("amendmentStatusSTR", partTextAt<2>), TS_OP("amendmentStatusSTR:", setPartTextAt<2>),
         TS_OP("productSTR", partTextAt<3>), TS_OP("productSTR:", setPartTextAt<3>),
         TS_OP("sectorSTR", partTextAt<4>), TS_OP("sectorSTR:", setPartTextAt<4>),
         TS_OP("departmentSTR", partTextAt<5>), TS_OP("departmentSTR:", setPartTextAt<5>),
         TS_OP("testPlanCreatorSTR", partTextAt<6>), TS_OP("testPlanCreatorSTR:", setPartTextAt<6>),
         TS_OP("costAreaSTR", resultTextAt<0>), TS_OP("costAreaSTR:", setResultTextAt<0>),
         TS_OP("testLocationSTR", resultTextAt<1>), TS_OP("testLocationSTR:", setResultTextAt<1>),
         TS_OP("standardNumberSTR", resultTextAt<2>), TS_OP("standardNumberSTR:", setResultTextAt<2>),
         TS_OP("standardDescriptionSTR", resultTextAt<3>), TS_OP("standardDescriptionSTR:", setResultTextAt<3>),
         TS_OP("numberOfParts:", setResultNumberAt<4>),
         TS_OP("numberOfMeasurements:", setResultNumberAt<5>),
         TS_OP("numberOfReferences:", setResultNumberAt<6>),
         TS_OP("currentPart:", setResultNumberAt<7>),
         TS_OP("logCurrMeas", attributeNumberAt<2>), TS_OP("logCurrMeas:", setAttributeNumberAt<2>),
         TS_OP("logCurrRefMeas", attributeNumberAt<3>), TS_OP("logCurrRefMeas:", setAttributeNumberAt<3>),
         TS_OP("logCurrPart", attributeNumberAt<4>), TS_OP("logCurrPart:", setAttributeNumberAt<4>),
         TS_OP("logNextMeas", attributeNumberAt<5>), TS_OP("logNextMeas:", setAttributeNumberAt<5>),
         TS_OP("logNextRefMeas", attributeNumberAt<6>), TS_OP("logNextRefMeas:", setAttributeNumberAt<6>),
         TS_OP("logNextPart", attributeNumberAt<7>), TS_OP("logNextPart:", setAttributeNumberAt<7>),
         TS_OP("eventDataAttrSTR", dataAttrTextAt<0>), TS_OP("eventDataAttrSTR:", setDataAttrTextAt<0>),
         TS_OP("batchDataAttrSTR", dataAttrTextAt<1>), TS_OP("batchDataAttrSTR:", setDataAttrTextAt<1>),
         TS_OP("cavityDataAttr", dataAttrNumberAt<2>), TS_OP("cavityDataAttr:", setDataAttrNumberAt<2>),
         TS_OP("operatorDataAttr", dataAttrNumberAt<3>), TS_OP("operatorDataAttr:", setDataAttrNumberAt<3>),
         TS_OP("textDataAttrSTR", dataAttrTextAt<4>), TS_OP("textDataAttrSTR:", setDataAttrTextAt<4>),
         TS_OP("machineDataAttr", dataAttrNumberAt<5>), TS_OP("machineDataAttr:", setDataAttrNumberAt<5>),
         TS_OP("gageDataAttr", dataAttrNumberAt<6>), TS_OP("gageDataAttr:", setDataAttrNumberAt<6>),
         TS_OP("subgroupSizeDataAttr", dataAttrNumberAt<7>), TS_OP("subgroupSizeDataAttr:", setDataAttrNumberAt<7>));

namespace {

// List numbers as ownList takes them and as the first column of kMoreItems gives them. Lower
// numbers belong to the base class, so these start above its own.
constexpr int kPartsList = 3, kResultsList = 4, kDataAttrList = 5;
// Each count must match what the make function of its list can build: kResultCount is 9 because
// make_result covers slots 0 to 7 and the resolution in slot 8.
constexpr uint32_t kButtonCount = 8, kParamCount = 8, kPartCount = 7, kResultCount = 9, kDataAttrCount = 8,
                   kAttrCount = 8;
// Slots of different lists: kSplitSlot and kSequenceSlot index parameters_, kCurrentPartSlot and
// kResolutionSlot index results_, kEventSlot indexes dataAttr_. The two 7s therefore do not clash.
constexpr uint32_t kSplitSlot = 6, kSequenceSlot = 7, kCurrentPartSlot = 7, kResolutionSlot = 8, kEventSlot = 0;
constexpr int32_t kMeters = 15;

// The position in this table is the button's slot. kMoreItems places slots 4 to 7 by number, so a
// new button goes at the end, with kButtonCount raised.
constexpr ReportVwCfg::Button kQButtons[kButtonCount] = {
    {"Save Report", "saveReport"},   {"Log Report", "logReport"},      {"Print Report", "printReport"},
    {"Edit Report", "editReport"},   {"Start Gage", "startGage"},      {"Stop Gage", "stopGage"},
    {"Edit Header", "editReportHeader"}, {"Clear Report", "clearReport"}};

// The one guard of every Q-DAS configuration: the notices of a change it makes itself.
bool g_changeGuard = false;

StrPC* text_cell(const char* label, int32_t maxLen, int32_t width) {
  return ReportVwCfg::textCell(rt::make<StrPC>(), label, maxLen, width);
}

// A plain number without units or converter. The limits are set before the value, so a default has
// to lie within them or be kNoValue for a cell that starts empty.
NumPC* count_cell(const char* label, double lowest, double highest, double value) {
  NumPC* n = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), 0, nullptr);
  n->labelSTR(label);
  n->minNumber(lowest);
  n->maxNumber(highest);
  n->hugeAllowed(1);
  n->defaultPrec(0);
  n->number(value);
  return n;
}

// Starts on key 0, so every list of entries passed in needs an entry with that key.
SelPC* selection(const char* label, SelPC::Entries entries) {
  SelPC* s = SelPC::withEntries("", label, entries);
  s->selectionKey(0);
  return s;
}

// Builds the parameter for a slot with its default. keep_parameter calls it too, to get a fresh
// selection to go with a restored one.
rt::Object* make_parameter(uint32_t slot) {
  switch (slot) {
    case 0: {
      SelPC* s = selection("Logging:", {{0, "Off"}, {1, "On"}, {2, "On Load"}});
      s->dropDownMenu(1);
      return s;
    }
    case 1: return ReportVwCfg::textCell(rt::make<FNamePC>(), "Log File:", 40, 20)->string("MyQDasReport.dfq");
    case 2: return text_cell("Post-log Command:", 60, 60)->string("");
    // The keys are the study types and leave out 2, so code must compare the key and not the
    // position in the list.
    case 3: return selection("File Format:", {{0, "Sample Analysis"}, {1, "Gage - Type 1"}, {3, "Gage - Type 3"}});
    case 4:
    case 6: {
      // Slots 4 and 6 share this branch and differ in label and default: printing starts off,
      // splitting starts on.
      auto* b = rt::make<BoolPC>();
      b->labelSTR(slot == 4 ? "Printing:" : "Split Data File:");
      b->state(slot == 6 ? 1 : 0);
      return b;
    }
    case 5: return ReportVwCfg::textCell(rt::make<DirNamePC>(), "Log Dir:", 80, 40)->string(".");
    default: return selection("Gage Sequence:", {{0, "Manual"}, {1, "All Parts Per Trial"}, {2, "All Trials Per Part"}});
  }
}

// Touches up a parameter that already exists. The log file name gets the same limit of 40 as a new
// one, and the three selections are passed on with a newly made cell carrying the current entries;
// other cells stay as they are.
rt::Object* keep_parameter(uint32_t slot, rt::Object* cell) {
  if (slot == 1 && cell->isKindOf(StrPC::staticClass())) static_cast<StrPC*>(cell)->maxLen(40);
  if (slot == 0 || slot == 3 || slot == kSequenceSlot) return ReportVwCfg::restoredSelection(cell, make_parameter(slot));
  return cell;
}

// Row number is slot number: row 0 is what testPartNumberSTR reads. maxLen limits the text, width
// is the field's size, so a description of 80 characters sits in a field of 40.
constexpr struct {
  const char* label;
  int32_t maxLen, width;
} kParts[kPartCount] = {{"Test Part Number:", 30, 30}, {"Part Description:", 80, 40}, {"Amendment Status:", 20, 20},
                        {"Product:", 40, 40},          {"Sector:", 40, 40},           {"Department:", 40, 40},
                        {"Test Plan Creator:", 40, 40}};

rt::Object* make_part(uint32_t slot) { return text_cell(kParts[slot].label, kParts[slot].maxLen, kParts[slot].width); }

// Holds a length in metres and can be read in other units through its converter. It starts with no
// value, which keeps "not given" apart from a resolution of 0, the lowest number allowed.
NumPC* resolution_cell() {
  NumPC* n = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), kMeters, rt::make<LnUnCvtr>());
  n->labelSTR("System Resolution:");
  n->minNumber(0);
  n->hugeAllowed(1);
  n->number(kNoValue);
  return n;
}

// Slots 0 to 3 are texts, 4 to 7 whole numbers from 1 up, 8 the resolution. A new configuration
// thus describes 25 parts, 25 trials and 25 reference measurements, and stands at part 1.
rt::Object* make_result(uint32_t slot) {
  switch (slot) {
    case 0: return text_cell("Cost Area:", 40, 40);
    case 1: return text_cell("Test Location:", 40, 40);
    case 2: return text_cell("Standard Number:", 20, 20);
    case 3: return text_cell("Standard Description:", 40, 40);
    // Study sizes above 65535 are refused: parts and counters are 16-bit numbers.
    case 4: return count_cell("Number of Parts:", 1, QDasReportVwCfg::kStudySizeMax, 25);
    case 5: return count_cell("Number of Trials:", 1, QDasReportVwCfg::kStudySizeMax, 25);
    case 6: return count_cell("Number of Reference Measurements:", 1, QDasReportVwCfg::kStudySizeMax, 25);
    case 7: return count_cell("Current Part:", 1, QDasReportVwCfg::kStudySizeMax, 1);
    default: return resolution_cell();
  }
}

// A resolution read from a file has no converter, or only its class name.
rt::Object* keep_result(uint32_t slot, rt::Object* cell) {
  // Only a missing converter is replaced; one already in the cell stays. Without a converter the
  // resolution could not be read or set in units other than its own. The one made here is freed in
  // terminate.
  if (slot == kResolutionSlot && cell->isKindOf(NumPC::staticClass()) && !static_cast<NumPC*>(cell)->unitsConverter())
    static_cast<NumPC*>(cell)->internalUnitsUnitsConverter(kMeters, rt::make<LnUnCvtr>());
  return cell;
}

// Texts, the subgroup size and the numbered attributes are made apart. The numeric ones start with
// no value, so an attribute nobody filled in can be told from a number.
rt::Object* make_data_attr(uint32_t slot) {
  switch (slot) {
    case 0: return text_cell("Event:", 1024, 30);
    case 1: return text_cell("Batch Number:", 14, 14);
    case 4: return text_cell("Text:", 255, 25);
    // The upper limit is the no-value marker itself, which leaves the subgroup size without a
    // practical maximum.
    case 7: return count_cell("Subgroup Size:", 1, kNoValue, kNoValue);
    default: {
      // Indexed by slot. The empty strings only fill the places of slots 0, 1 and 4, which are
      // handled above, and slot 7 never gets here, so seven entries are enough.
      const char* labels[] = {"", "", "Cavity Number:", "Operator Number:", "", "Machine Number:", "Gage Number:"};
      return count_cell(labels[slot], 1, 524287, kNoValue);
    }
  }
}

// Gives existing event and text cells the limits make_data_attr uses, so a cell saved with another
// limit still takes long entries. The two places must be changed together.
rt::Object* keep_data_attr(uint32_t slot, rt::Object* cell) {
  if ((slot == 0 || slot == 4) && cell->isKindOf(StrPC::staticClass()))
    static_cast<StrPC*>(cell)->maxLen(slot == 0 ? 1024 : 255);
  return cell;
}

// Status cells the user can read but not edit. Slots 0 and 1 name the log's file and directory;
// the others show the place in the study and are written through attributeNumber.
rt::Object* make_attr(uint32_t slot) {
  if (slot < 2) {
    StrPC* s = text_cell(slot == 0 ? "Log File:" : "Log Dir:", 80, 40);
    s->readOnly(1);
    return s;
  }
  const char* labels[] = {"", "", "Current Trial:", "Current Reference Measurement:", "Current Part:", "Next Trial:",
                          "Next Reference Measurement:", "Next Part:"};
  // The range runs from -kNoValue to kNoValue, so the cell itself does not restrict what the
  // program reports. It is made read-only after its starting value is in.
  NumPC* n = count_cell(labels[slot], -kNoValue, kNoValue, kNoValue);
  n->readOnly(1);
  return n;
}

// Existing status cells are reset on init, since a place in a study or a log name from an earlier
// session does not describe the present one.
rt::Object* reset_attr(uint32_t, rt::Object* cell) {
  if (cell->isKindOf(ParamCell::staticClass())) static_cast<ParamCell*>(cell)->reset();
  return cell;
}

// Answers nil for a missing list and for a slot beyond its end, so the accessors also work before
// init, after terminate and on a short list.
rt::Object* at(rt::IdArray* list, uint32_t slot) { return list && slot < list->capacity() ? list->at(slot) : nullptr; }

// A missing cell and an empty text both read as "". The pointer comes from the cell, so copy the
// text before changing the cell.
const char* text_in(rt::Object* cell) {
  return cell && cell->isKindOf(StrPC::staticClass()) ? static_cast<StrPC*>(cell)->string() : "";
}

// Missing, of another kind or not valid all come out as kNoValue, so callers have a single case to
// test.
double number_in(rt::Object* cell) {
  if (!cell || !cell->isKindOf(NumPC::staticClass())) return kNoValue;
  auto* n = static_cast<NumPC*>(cell);
  return n->dataValid() ? n->number() : kNoValue;
}

// Each row gives list, slot and position. List 1 holds the parameters, list 0 the buttons: buttons
// 4 and 5 stand in the column at 6, buttons 6 and 7 in the one at 166, in rows at 98 and 122.
constexpr ReportVwCfg::DefaultItem kMoreItems[] = {{1, kSplitSlot, 346, 74}, {kPartsList, 0, 346, 98},
                                                   {kPartsList, 1, 346, 122}, {0, 4, 6, 98},
                                                   {0, 5, 6, 122},            {0, 6, 166, 98},
                                                   {0, 7, 166, 122}};

}  // namespace

const rt::Class* QDasReportVwCfg::normalViewClass() { return QDasReportVw::staticClass(); }

// Lets base class code reach the three added lists by number; other numbers are answered by the
// base class.
rt::IdArray* QDasReportVwCfg::ownList(int list) const {
  switch (list) {
    case kPartsList: return parts_;
    case kResultsList: return results_;
    case kDataAttrList: return dataAttr_;
    default: return ReportVwCfg::ownList(list);
  }
}

// The base class goes first, then the added lists are completed. repaired may put in new cells, so
// anything that holds on to a cell must come after it.
ReportVwCfg* QDasReportVwCfg::init() {
  ReportVwCfg::init();
  parts_ = repaired(parts_, kPartCount, make_part, nullptr);
  results_ = repaired(results_, kResultCount, make_result, keep_result);
  dataAttr_ = repaired(dataAttr_, kDataAttrCount, make_data_attr, keep_data_attr);
  headerItems_.clear();
  headerNumbers_.clear();
  // The flag is among the archived fields. Left set by a configuration saved during a study, it
  // would make updateBecause take back every watched edit though no study runs.
  gageRunning_ = 0;
  // Last, because only cells in their final slots may be registered.
  watchCells();
  return this;
}

ReportVwCfg* QDasReportVwCfg::initActuators() {
  repairButtons(kQButtons, kButtonCount);
  return this;
}

ReportVwCfg* QDasReportVwCfg::initParameters() {
  parameters_ = repaired(parameters_, kParamCount, make_parameter, keep_parameter);
  return this;
}

ReportVwCfg* QDasReportVwCfg::initAttributes() {
  attributes_ = repaired(attributes_, kAttrCount, make_attr, reset_attr);
  return this;
}

rt::Object* QDasReportVwCfg::fileOutFor(rt::AsciiFiler* filer) { return ReportVwCfg::fileOutFor(filer); }

// Tells which cells are locked during a study. "Split Data File:", the part texts, the cost area,
// the test location and the resolution are left out and stay editable; the status cells are not
// listed as the user cannot edit them.
bool QDasReportVwCfg::watches(rt::Object* cell) const {
  if (!cell) return false;
  for (uint32_t i = 0; i < kParamCount; ++i)
    if (i != kSplitSlot && at(parameters_, i) == cell) return true;
  for (uint32_t i = 2; i < 8; ++i)
    if (at(results_, i) == cell) return true;
  for (uint32_t i = 0; i < kDataAttrCount; ++i)
    if (at(dataAttr_, i) == cell) return true;
  return false;
}

// Removing before adding keeps one registration per cell when init runs again; a cell registered
// twice could report each change twice.
void QDasReportVwCfg::watchCells() {
  for (rt::IdArray* list : {parameters_, results_, dataAttr_})
    for (uint32_t i = 0; list && i < list->capacity(); ++i)
      if (rt::Object* cell = list->at(i); watches(cell)) {
        cell->removeDependent(this);
        cell->addDependent(this);
      }
}

// The four requests here only announce themselves under their own name. The window, as the
// receiver of the notice, holds the methods that do the work.
QDasReportVwCfg* QDasReportVwCfg::editReportHeader() {
  changed(rt::sel<"editReportHeader">);
  return this;
}
QDasReportVwCfg* QDasReportVwCfg::startGage() {
  changed(rt::sel<"startGage">);
  return this;
}
QDasReportVwCfg* QDasReportVwCfg::stopGage() {
  changed(rt::sel<"stopGage">);
  return this;
}
QDasReportVwCfg* QDasReportVwCfg::clearReport() {
  changed(rt::sel<"clearReport">);
  return this;
}

// Stores 0 or 1 and sends no notice. From then on updateBecause uses the flag to decide whether a
// watched cell may change.
QDasReportVwCfg* QDasReportVwCfg::gageRunning(int32_t flag) {
  gageRunning_ = flag ? 1 : 0;
  return this;
}

// Asking again for an item already in the header gives its old number, so the new number worked
// out here is then simply not used.
int32_t QDasReportVwCfg::addToHeader(rt::Object* item) { return addToHeaderUseNumber(item, nextHeaderNumber()); }

// Items are compared by identity, and a known item keeps its first number whatever is passed. With
// A at 1 and B at 5, adding B with 9 answers 5. A result of 0 means the header is full. The number
// itself is not checked against those in use.
int32_t QDasReportVwCfg::addToHeaderUseNumber(rt::Object* item, int32_t number) {
  for (size_t i = 0; i < headerItems_.size(); ++i)
    if (headerItems_[i] == item) return headerNumbers_[i];
  if (headerItems_.size() >= size_t(kStudySizeMax)) return 0;
  headerItems_.push_back(item);
  headerNumbers_.push_back(number);
  return number;
}

// One above the largest number, not the count plus one: with 1 and 5 in use the answer is 6, and
// gaps are not filled. An empty header gives 1.
int32_t QDasReportVwCfg::nextHeaderNumber() const {
  int32_t largest = 0;
  for (int32_t n : headerNumbers_) largest = std::max(largest, n);
  return largest + 1;
}

// Both vectors are emptied together because entry i of one belongs to entry i of the other.
QDasReportVwCfg* QDasReportVwCfg::resetHeaderInfo() {
  headerItems_.clear();
  headerNumbers_.clear();
  return this;
}

// The three menus differ only in their list; a choice in any of them arrives at this configuration
// as menuSelection:.
rt::OrdCltn* QDasReportVwCfg::qDasParamMenuCltnParts() {
  return menuCltnWithSelectorReceiverFromList(rt::sel<"menuSelection:">, this, parts_);
}
rt::OrdCltn* QDasReportVwCfg::qDasParamMenuCltnResults() {
  return menuCltnWithSelectorReceiverFromList(rt::sel<"menuSelection:">, this, results_);
}
rt::OrdCltn* QDasReportVwCfg::qDasParamMenuCltnDataAttr() {
  return menuCltnWithSelectorReceiverFromList(rt::sel<"menuSelection:">, this, dataAttr_);
}

// The text and number accessors from here on share one pattern: a read of a missing cell gives the
// empty answer, and a write to a missing cell or one of another kind does nothing and reports
// nothing.
const char* QDasReportVwCfg::partText(uint32_t slot) const { return text_in(at(parts_, slot)); }
QDasReportVwCfg* QDasReportVwCfg::partText(uint32_t slot, const char* text) {
  if (rt::Object* c = at(parts_, slot); c && c->isKindOf(StrPC::staticClass())) static_cast<StrPC*>(c)->string(text);
  return this;
}
const char* QDasReportVwCfg::resultText(uint32_t slot) const { return text_in(at(results_, slot)); }
QDasReportVwCfg* QDasReportVwCfg::resultText(uint32_t slot, const char* text) {
  if (rt::Object* c = at(results_, slot); c && c->isKindOf(StrPC::staticClass())) static_cast<StrPC*>(c)->string(text);
  return this;
}
double QDasReportVwCfg::resultNumber(uint32_t slot) const { return number_in(at(results_, slot)); }
QDasReportVwCfg* QDasReportVwCfg::resultNumber(uint32_t slot, double v) {
  if (rt::Object* c = at(results_, slot); c && c->isKindOf(NumPC::staticClass())) static_cast<NumPC*>(c)->number(v);
  return this;
}
const char* QDasReportVwCfg::dataAttrText(uint32_t slot) const { return text_in(at(dataAttr_, slot)); }
QDasReportVwCfg* QDasReportVwCfg::dataAttrText(uint32_t slot, const char* text) {
  if (rt::Object* c = at(dataAttr_, slot); c && c->isKindOf(StrPC::staticClass())) static_cast<StrPC*>(c)->string(text);
  return this;
}
double QDasReportVwCfg::dataAttrNumber(uint32_t slot) const { return number_in(at(dataAttr_, slot)); }
QDasReportVwCfg* QDasReportVwCfg::dataAttrNumber(uint32_t slot, double v) {
  if (rt::Object* c = at(dataAttr_, slot); c && c->isKindOf(NumPC::staticClass())) static_cast<NumPC*>(c)->number(v);
  return this;
}
double QDasReportVwCfg::attributeNumber(uint32_t slot) const { return number_in(at(attributes_, slot)); }
// Whatever is_no_value accepts is stored as kNoValue, so the status cells hold one single marker
// for "nothing to show".
QDasReportVwCfg* QDasReportVwCfg::attributeNumber(uint32_t slot, double v) {
  if (rt::Object* c = at(attributes_, slot); c && c->isKindOf(NumPC::staticClass()))
    static_cast<NumPC*>(c)->number(is_no_value(v) ? kNoValue : v);
  return this;
}

// Nil when the slot is empty or holds another kind of cell; each caller below has its own answer
// for that.
NumPC* QDasReportVwCfg::systemResolutionCell() const {
  rt::Object* c = at(results_, kResolutionSlot);
  return c && c->isKindOf(NumPC::staticClass()) ? static_cast<NumPC*>(c) : nullptr;
}

double QDasReportVwCfg::systemResolution() const {
  NumPC* c = systemResolutionCell();
  return c ? c->number() : kNoValue;
}
QDasReportVwCfg* QDasReportVwCfg::systemResolution(double metres) {
  if (NumPC* c = systemResolutionCell()) c->number(metres);
  return this;
}
// The cell's converter does the conversion, which is why keep_result makes sure there is one.
double QDasReportVwCfg::systemResolutionInUnits(int32_t units) const {
  NumPC* c = systemResolutionCell();
  return c ? c->numberInUnits(units) : kNoValue;
}
QDasReportVwCfg* QDasReportVwCfg::systemResolutionInUnits(double v, int32_t units) {
  if (NumPC* c = systemResolutionCell()) c->numberInUnits(v, units);
  return this;
}
int32_t QDasReportVwCfg::systemResolutionUnits() const {
  NumPC* c = systemResolutionCell();
  return c ? c->internalUnits() : kMeters;
}
// The converter still belongs to this configuration, which frees it in terminate; callers must not
// free it.
rt::Object* QDasReportVwCfg::systemResolutionUnCvt() const {
  NumPC* c = systemResolutionCell();
  return c ? c->unitsConverter() : nullptr;
}

// Answers 0 when the cell is missing, although a newly made cell starts at 1.
int32_t QDasReportVwCfg::splitDataFile() const {
  rt::Object* c = at(parameters_, kSplitSlot);
  return c && c->isKindOf(BoolPC::staticClass()) ? static_cast<BoolPC*>(c)->state() : 0;
}

// Answers the entry's key, and 0, "Manual", when there is no selection.
int32_t QDasReportVwCfg::gageSequence() const {
  rt::Object* c = at(parameters_, kSequenceSlot);
  return c && c->isKindOf(SelPC::staticClass()) ? static_cast<SelPC*>(c)->selectionKey() : 0;
}

// Reduces free text to event numbers from 0 to 255, separated by single spaces, keeping the first
// of equal values. "007, 7 300 x 12" becomes "007 12": 7 repeats the value of 007, 300 is too
// large and x is no number.
std::string QDasReportVwCfg::normalizedEvents(const char* text) {
  std::string out, token;
  std::vector<int> kept;
  const std::string s = text ? text : "";
  // Ends the current token. The comma and the blank in "1, 2" end a token each, and the empty one
  // between them is dropped here.
  auto take = [&] {
    if (token.empty()) return;
    const bool digits = token.find_first_not_of("0123456789") == std::string::npos;
    // Leading zeros are kept as written and do not count: the value decides.
    const size_t first = token.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "0" : token.substr(first);
    // std::stol only sees one to three digits, so it can neither fail nor overflow. Anything else
    // becomes 1000, which the test against 255 rejects. "00000012" has the significant part "12"
    // and passes as 12.
    const long v = digits && significant.size() <= 3 ? std::stol(significant) : 1000;
    if (digits && v <= 255 && std::find(kept.begin(), kept.end(), int(v)) == kept.end()) {
      kept.push_back(int(v));
      if (!out.empty()) out += ' ';
      out += token;
    }
    token.clear();
  };
  for (char c : s) {
    // std::strchr also finds the terminating zero of its string, so the test of c keeps a zero
    // character from counting as a separator.
    if (std::strchr("\t\n\v\f\r ,", c) && c)
      take();
    else
      token.push_back(c);
  }
  // The last token has no separator after it and would be lost without this call.
  take();
  return out;
}

// Current Part comes first and leaves early; the other watched cells are then either reverted or
// given a new fallback value.
void QDasReportVwCfg::updateBecause(rt::Object* sender, rt::Sel aspect) {
  ReportVwCfg::updateBecause(sender, aspect);
  if (!sender) return;
  // This cell passes before the test for a running study, so the part can be changed during one.
  // The window is told to refresh what it shows for the current measurement.
  if (sender == at(results_, kCurrentPartSlot)) {
    if (aspect == rt::Sel(rt::sel<"changed">)) changed(rt::sel<"updateCurrMeasAttributes">);
    return;
  }
  if (!watches(sender) || aspect != rt::Sel(rt::sel<"changed">) || g_changeGuard) return;
  // Reverting, resetting and setting the cell can raise the same notice again, which would lead
  // back here without end. Every path below must reach the line that clears the guard, so do not
  // return in between.
  g_changeGuard = true;
  auto* cell = static_cast<ParamCell*>(sender);
  // The old value is put back before the message appears. It is the one stored by the branches
  // below at the last permitted change.
  if (gageRunning_) {
    cell->revert();
    Dialog::confirmErrorSTR(Dialog::staticClass(), kGageRunningError);
  } else if (sender->isKindOf(NumPC::staticClass())) {
    // Set again into the reset cell, the value becomes the one a blocked change falls back to.
    auto* n = static_cast<NumPC*>(sender);
    // Read before the reset, which would otherwise lose the value the user just entered.
    const double v = n->number();
    n->reset();
    n->number(v);
  } else if (sender->isKindOf(StrPC::staticClass())) {
    auto* t = static_cast<StrPC*>(sender);
    // Copied into a string of its own, because the reset may change the text behind the cell's
    // pointer.
    std::string v = t->string();
    // Only the event cell is rewritten, so the user sees the cleaned list; the other texts go back
    // as typed.
    if (sender == at(dataAttr_, kEventSlot)) v = normalizedEvents(v.c_str());
    t->reset();
    t->string(v.c_str());
  } else if (sender->isKindOf(SelPC::staticClass())) {
    auto* s = static_cast<SelPC*>(sender);
    const int32_t key = s->selectionKey();
    s->reset();
    s->selectionKey(key);
  }
  g_changeGuard = false;
}

Config* QDasReportVwCfg::backConfig(Config* back) {
  // Has to be worked out before the base class call, which sets the back configuration and so
  // would make the test fail. Default items go only to a configuration that had neither back nor
  // fronts; one with items of its own keeps its layout.
  const bool fresh = back && !backConfig() && (!frontConfigs() || frontConfigs()->size() == 0);
  ReportVwCfg::backConfig(back);
  if (fresh) placeDefaultItems(kMoreItems, sizeof kMoreItems / sizeof kMoreItems[0]);
  return this;
}

// The items are unbound first, while the lists are still filled, since the test finds each cell by
// its label. The base class goes last, with parameters_ and attributes_ still in place.
void QDasReportVwCfg::terminate() {
  own_cells::unbind_items(this, [this](rt::Object* c) { return ownCellLabelled(own_cells::label_of(c)) == c; });
  // Every cell lets go of this configuration before any is freed, so none can notify it while it
  // is being taken down. Cells that were never watched are included.
  for (rt::IdArray* list : {parameters_, results_, dataAttr_})
    for (uint32_t i = 0; list && i < list->capacity(); ++i)
      if (rt::Object* cell = list->at(i)) cell->removeDependent(this);
  // Must run before results_ is emptied, as the cell is found through that list. The converter is
  // taken out of the cell before it is freed, so the cell never points to freed memory.
  if (NumPC* r = systemResolutionCell()) {
    rt::Object* cvt = r->unitsConverter();
    r->internalUnitsUnitsConverter(r->internalUnits(), nullptr);
    if (cvt) cvt->free();
  }
  // Only the lists added by this class. Each slot is emptied before its cell is freed, and the
  // list pointer ends up null, so a later read through at() answers nil.
  for (rt::IdArray** list : {&parts_, &results_, &dataAttr_}) {
    if (!*list) continue;
    for (uint32_t i = 0; i < (*list)->capacity(); ++i)
      if (rt::Object* cell = (*list)->atPut(i, nullptr)) cell->free();
    (*list)->free();
    *list = nullptr;
  }
  headerItems_.clear();
  headerNumbers_.clear();
  ReportVwCfg::terminate();
}
