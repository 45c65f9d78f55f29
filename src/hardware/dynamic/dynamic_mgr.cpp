// The dynamic manager's cells: creation from the tables below, the groups they reach the
// application's tree in, the shares the tree and the manager hold, the attributes recorded with
// each measurement or loaded frame, the notifications of its parameters and the dynamic plots
// that register with it.
#include "hardware/dynamic/dynamic_mgr.h"

#include <cmath>
#include <cstring>

#include "hardware/dynamic/dynamic_mgr_cells.h"
#include "hardware/interf_hw.h"
#include "model/startup/startup_options.h"
#include "units/no_value.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

using namespace dyn_cells;

// Binds message names to methods. The buttons made in createActuators() reach the manager through
// these names, so a button's selector must have its entry here. The names getLLCMode and
// lightLevelMode lead to the same method.
TS_CLASS(DynamicMgr, InstrumentMgr, "#SS", rt::Archivable::no, TS_FIELDS(),
         ::rt::class_op<"masterModel:client:freqUnCvtr:angleUnCvtr:voltUnCvtr:", &DynamicMgr::newForModelClient>(),
         TS_OP("client", client), TS_OP("createActuators", createActuators),
         TS_OP("createAttributes", createAttributes), TS_OP("createParams", createParams),
         TS_OP("createResults", createResults), TS_OP("getActuatorsCellCltn", getActuatorsCellCltn),
         TS_OP("getAttribsCellCltn", getAttribsCellCltn), TS_OP("getParamsCellCltn", getParamsCellCltn),
         TS_OP("getResultsCellCltn", getResultsCellCltn),
         TS_OP("getActuatorsCellCltnShared", getActuatorsCellCltnShared),
         TS_OP("getAttribsCellCltnShared", getAttribsCellCltnShared),
         TS_OP("getParamsCellCltnShared", getParamsCellCltnShared),
         TS_OP("getResultsCellCltnShared", getResultsCellCltnShared), TS_OP("addActuators", addActuators),
         TS_OP("addAttribs", addAttribs), TS_OP("addParams", addParams), TS_OP("addResults", addResults),
         TS_OP("addActuatorsShared", addActuatorsShared), TS_OP("addAttribsShared", addAttribsShared),
         TS_OP("addParamsShared", addParamsShared), TS_OP("addResultsShared", addResultsShared),
         TS_OP("shareActuators", shareActuators), TS_OP("shareAttribs", shareAttribs),
         TS_OP("shareParams", shareParams), TS_OP("shareResults", shareResults),
         TS_OP("freeActuators", freeActuators), TS_OP("freeAttribs", freeAttribs), TS_OP("freeParams", freeParams),
         TS_OP("freeResults", freeResults), TS_OP("setAttrCells", setAttrCells),
         TS_OP("setAttrCellsFromLoad", setAttrCellsFromLoad), TS_OP("reset:", reset), TS_OP("clear", clear),
         TS_OP("resetContextAttributes", resetContextAttributes), TS_OP("dependentToNumDC:", dependentToNumDC),
         TS_OP("updateDependents:", updateDependents), TS_OP("updateDependents:Index:", updateDependentsIndex),
         TS_OP("updateDependentsDynamicEnabled:", updateDependentsDynamicEnabled),
         TS_OP("updateDependentsSweepInfo", updateDependentsSweepInfo),
         TS_OP("getDynamicMoviePtr", dynamicMovieValue), TS_OP("setInstrHardware:", setInstrHardware),
         TS_OP("getLLCFormat", getLLCFormat), TS_OP("getLLCMode", getLLCMode), TS_OP("lightLevelMode", getLLCMode),
         TS_OP("setLLCModeSelections", setLLCModeSelections),
         TS_OP("setGeneratorOutputSelections", setGeneratorOutputSelections),
         TS_OP("setDriverAmplitudeMinimum", setDriverAmplitudeMinimum),
         TS_OP("setDynamicLLCMode", setDynamicLLCMode), TS_OP("updateDynamicWaveform", updateDynamicWaveform),
         TS_OP("updateDynamicWaveformOutput:", updateDynamicWaveformOutput),
         TS_OP("setDriverFrequencyTo:", setDriverFrequencyTo), TS_OP("setPhaseDelayTo:", setPhaseDelayTo),
         TS_OP("updateLLCInfo", updateLLCInfo), TS_OP("userStartSweep", userStartSweep),
         TS_OP("execStartSweep", execStartSweep), TS_OP("loadDynamicMovie", loadDynamicMovie),
         TS_OP("unloadDynamicMovie", unloadDynamicMovie), TS_OP("execForwardMovie", execForwardMovie),
         TS_OP("execBackMovie", execBackMovie), TS_OP("execPauseMovie", execPauseMovie),
         TS_OP("execPlayMovie", execPlayMovie), TS_OP("saveAviMovieTo:", saveAviMovieTo),
         TS_OP("userPlayMovie", userPlayMovie), TS_OP("userPauseMovie", userPauseMovie),
         TS_OP("userForwardMovie", userForwardMovie), TS_OP("userBackMovie", userBackMovie),
         TS_OP("userClearMovie", userClearMovie),
         TS_OP("userConvertMovie", userConvertMovie), TS_OP("getViewsFor:", getViewsFor), TS_OP("emptyMovieDirInScripts:", emptyMovieDirInScripts));

namespace {

using Entries = SelPC::Entries;
// The number is the key that is stored and compared, the text only what the user sees. Parameter
// and attribute cells share these tables, so a copied key selects the same entry in both. The
// waveform and sweep keys are also written straight from a movie's driverShape and sweepType, so
// renumbering them would make loaded movies show the wrong entry.
const Entries kWaveforms = {{1, "Sine"}, {2, "Triangle"}, {3, "Square"}, {20, "Custom"}};
const Entries kSubModes = {{0, "Fixed Duty Cycle"}, {1, "Fixed Pulse Width"}};
const Entries kSweepModes = {{1, "Frequency"}, {2, "Phase"}, {3, "Frequency & Phase"}};
const Entries kFailureActions = {{0, "Continue"}, {1, "Retry - Continue"}, {2, "Retry - Abort"}, {3, "Abort"}};
const Entries kPlaybackActions = {{0, "Once"}, {1, "Loop - Repeat"}, {2, "Loop - Bounce"}};

// With the default key no selection is made, which is how most attribute selections start: they
// stay unselected until a measurement or a loaded frame is recorded.
SelPC* selection(const char* ident, const char* label, Entries e, int32_t key, bool dropDown = true) {
  SelPC* c = SelPC::withEntries(ident, label, e);
  if (!dropDown) c->dropDownMenu(0);
  if (key != -1000000) c->selectionKey(key);
  return c;
}
// The same number is written out in selection() above, and the two must change together.
constexpr int32_t kNoKey = -1000000;

// Units of 0 give a plain number with no converter, as for counts and the custom waveform's
// number; otherwise the cell keeps its value in the given internal units and uses the converter
// for others.
NumPC* number(const char* ident, const char* label, int32_t units, rt::Object* cvtr, int32_t width, int32_t decimals) {
  NumPC* c = units ? NumPC::internalUnitsUnitsConverterNew(nullptr, units, cvtr) : rt::make<NumPC>();
  c->identSTR(ident)->labelSTR(label);
  c->defaultWidth(width)->defaultPrec(decimals);
  return c;
}
NumPC* number(const char* ident, const char* label, int32_t units, rt::Object* cvtr, int32_t width, int32_t decimals,
              double lo, double hi, double value) {
  // The limits, and for a cell that starts without a number the permission for huge values, are in
  // place before the value is written, so the value meets the cell's final rules.
  NumPC* c = number(ident, label, units, cvtr, width, decimals);
  c->minNumber(lo)->maxNumber(hi);
  if (value == kNoValue) c->hugeAllowed(1);
  c->number(value);
  return c;
}

// The groups: the four top cells, then three sub-groups of the given members.
struct Group {
  const char* ident;
  const char* label;
  std::initializer_list<int> members;
};

// Answers a new list holding a single top group, with the sub-groups hanging under it, and the
// caller must free the list. The integers are indices into the given cell array, so one function
// serves both the parameters and the attributes. The cells are the manager's own and not copies;
// only the groups are new at each call.
rt::OrdCltn* build_groups(ParamCell* const* cells, const char* ident, std::initializer_list<int> top,
                          std::initializer_list<Group> subs) {
  auto* list = rt::make<rt::OrdCltn>();
  auto* group = rt::make<MnuPC>();
  group->identSTR(ident)->labelSTR("Dynamic");
  list->add(group);
  for (int i : top) group->addChild(cells[i]);
  for (const Group& g : subs) {
    auto* sub = rt::make<MnuPC>();
    sub->identSTR(g.ident)->labelSTR(g.label);
    group->addChild(sub);
    for (int i : g.members) sub->addChild(cells[i]);
  }
  return list;
}

// Uses up the list: it is freed here even when the client is null or does not know the message, in
// which case its entries go to nobody. A null list is allowed and changes nothing.
DynamicMgr* hand_over(DynamicMgr* m, rt::Object* client, rt::OrdCltn* list, rt::Sel op) {
  if (!list) return m;
  for (uint32_t i = 0; i < list->size(); ++i)
    if (client && client->respondsTo(op)) client->perform(op, list->at(static_cast<int>(i)));
  list->free();
  return m;
}

// Gives each cell one more share, on behalf of the tree about to receive it. free_all() later
// takes one share back, so the two belong together.
void share_all(rt::OrdCltn* list) {
  for (uint32_t i = 0; list && i < list->size(); ++i) list->at(static_cast<int>(i))->shared();
}

// The manager gives up its own share of each cell: the tree that took a share keeps the cell. A
// cell never handed to a tree is the manager's alone and goes with it.
void free_all(rt::OrdCltn* list) {
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    auto* c = static_cast<ParamCell*>(list->at(static_cast<int>(i)));
    // Three cases: a cell with 2 shares drops to 1 and lives on in the tree; a cell without a
    // parent is freed; a cell that has a parent but only one share is left alone, because that
    // share belongs to the tree.
    if (c->shareCount() > 1 || !c->parent()) c->free();
  }
}

BoolPC* new_bool(const char* ident, const char* label) {
  auto* c = rt::make<BoolPC>();
  c->identSTR(ident)->labelSTR(label);
  return c;
}

// These casts check nothing. The index used must name a cell that createParams() or
// createAttributes() made with that very class, so changing a cell's class there means changing
// its uses here.
NumPC* num(ParamCell* c) { return static_cast<NumPC*>(c); }
SelPC* sel(ParamCell* c) { return static_cast<SelPC*>(c); }
BoolPC* boolean(ParamCell* c) { return static_cast<BoolPC*>(c); }
StrPC* text(ParamCell* c) { return static_cast<StrPC*>(c); }

// The last component of a path, after its last '/' or '\'.
const char* last_component(const char* path) {
  // For C:\data\Run1 this answers Run1, and a path without a separator comes back whole. The
  // answer points into the argument, so it lasts only as long as the path does.
  const char* last = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') last = p + 1;
  return last;
}

}  // namespace

DynamicMgr* DynamicMgr::newForModelClient(rt::Object* model, rt::Object* client, rt::Object* freq, rt::Object* angle,
                                          rt::Object* volt) {
  auto* m = static_cast<DynamicMgr*>(newForModel(staticClass(), model));
  m->client_ = client;
  // The converters and the four collections must be set before the create calls below, which hand
  // the converters to the cells and add the cells to the collections.
  m->converters_[0] = freq, m->converters_[1] = angle, m->converters_[2] = volt;
  m->actuators_ = rt::make<rt::OrdCltn>();
  m->attribs_ = rt::make<rt::OrdCltn>();
  m->params_ = rt::make<rt::OrdCltn>();
  m->results_ = rt::make<rt::OrdCltn>();
  m->createActuators()->createAttributes()->createParams()->createResults();
  // The movie record belongs to the manager and lives as long as it does; terminate() frees its
  // contents and then the record itself.
  m->movie_ = new dynMovie;
  dyn_init_movie(m->movie_);
  m->playbackStep_ = 1, m->updatesEnabled_ = 1, m->llcModesSupported_ = 0;
  return m;
}

DynamicMgr* DynamicMgr::createActuators() {
  // The order of the rows is the order of b_ and of the buttons in the group, and there must be
  // kButtonCount rows.
  static const struct {
    const char* label;
    const char* ident;
    rt::Sel action;
  } kRows[] = {{"Start Sweep", "B_START_SWEEP", rt::sel<"userStartSweep">},
               {"Convert Movie", "B_CONVERT_MOVIE", rt::sel<"userConvertMovie">},
               {"Play", "B_PLAY_MOVIE", rt::sel<"userPlayMovie">},
               {"Pause", "B_PAUSE_MOVIE", rt::sel<"userPauseMovie">},
               {"Forward", "B_FORWARD_MOVIE", rt::sel<"userForwardMovie">},
               {"Back", "B_BACK_MOVIE", rt::sel<"userBackMovie">},
               {"Clear Movie", "B_CLEAR_MOVIE", rt::sel<"userClearMovie">}};
  for (int i = 0; i < kButtonCount; ++i) {
    auto* b = rt::make<ActPC>();
    b->identSTR(kRows[i].ident)->labelSTR(kRows[i].label);
    b->client(this)->actionSelector(kRows[i].action);
    // Each button is held twice, by index in b_ and in the collection. Sharing and freeing go
    // through the collection alone, so a button missing there would never be released.
    b_[i] = b;
    actuators_->add(b);
  }
  return this;
}

DynamicMgr* DynamicMgr::createParams() {
  rt::Object* hz = converters_[0];
  rt::Object* deg = converters_[1];
  rt::Object* volt = converters_[2];
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  // Diagnostics widen the driver range from 15 to 1000000 Hz to 0 to 50000000 Hz. The lower bound
  // doubles as the start value, so the cells start at 15 or at 0. The setting is read once, when
  // the cells are built; changing it later does not move the limits of existing cells.
  const double fLo = diag ? 0 : 15, fHi = diag ? 50000000 : 1000000;
  ParamCell** p = p_;
  // Only Static is offered at first. Key 1, which setAttrCells() takes as dynamic mode, is not
  // among the choices made here.
  p[kLlcMode] = selection("P_LLC_MODE", "LLC Mode:", {{0, "Static"}}, 0, false);
  p[kLedFrequency] = number("P_LED_FREQUENCY", "LED Frequency:", kHertz, hz, 8, 3, 0, 10000000, 35000);
  p[kPhaseDelay] = number("P_PHASE_DELAY", "Phase Delay:", kDegrees, deg, 3, 0, 0, 360, 0);
  p[kDynamicLlcMode] = selection("P_DMEMS_MODE", "Dynamic LLC Mode:", kSubModes, 1, false);
  p[kDriverFrequency] = number("P_DRIVER_FREQUENCY", "Driver Frequency:", kHertz, hz, 8, 3, fLo, fHi, fLo);
  p[kAmplitude] = number("P_AMPLITUDE", "Amplitude:", kVolts, volt, 5, 2, 0.01, 20, 0.01);
  p[kOffset] = number("P_OFFSET", "Offset:", kVolts, volt, 5, 2, -10, 10, 0);
  p[kWaveform] = selection("P_WAVEFORM", "Waveform:", kWaveforms, 1);
  p[kCustomWaveform] = number("P_CUST_NUM", "Custom Waveform:", 0, nullptr, 2, 0, 0, 99, 0);
  p[kGeneratorOutput] = selection("P_GEN_OUTPUT", "Generator Output:", {{0, "Disabled"}}, 0, false);
  p[kSweepMode] = selection("P_SWEEP_MODE", "Sweep Mode:", kSweepModes, 1);
  p[kStartFrequency] = number("P_START_FREQUENCY", "Start Frequency:", kHertz, hz, 8, 3, fLo, fHi, fLo);
  p[kEndFrequency] = number("P_END_FREQUENCY", "End Frequency:", kHertz, hz, 8, 3, fLo, fHi, fLo);
  p[kFrequencyIncrement] =
      number("P_FREQUENCY_INCREMENT", "Frequency Increment:", kHertz, hz, 8, 3, 0, 10000000, 0);
  p[kStartPhaseDelay] = number("P_START_PHASE_DELAY", "Start Phase Delay:", kDegrees, deg, 3, 0, 0, 360, 0);
  // The end may reach 720 degrees although the start stops at 360, so a sweep can run across the
  // full turn: 300 to 420 covers 120 degrees.
  p[kEndPhaseDelay] = number("P_END_PHASE_DELAY", "End Phase Delay:", kDegrees, deg, 3, 0, 0, 720, 0);
  p[kPhaseDelayIncrement] =
      number("P_PHASE_DELAY_INCREMENT", "Phase Delay Increment:", kDegrees, deg, 3, 0, 0, 360, 0);
  BoolPC* movie = new_bool("P_Movie", "Movie:");
  movie->state(0);
  p[kMovie] = movie;
  p[kMovieFileBase] = new_text_cell(StrPC::staticClass(), "P_MOVIE_FILE_BASE", "Movie File Base:", 20, 20, "MyMovie");
  p[kMovieDataDir] = new_text_cell(DirNamePC::staticClass(), "P_MOVIE_DATA_DIR", "Movie Data Dir:", 80, 40, ".\\");
  p[kMovieWindow] = new_text_cell(WinNamePC::staticClass(), "P_MOVIE_WINDOW", "Movie Window:", 80, 26,
                                  "Surface/Wavefront Map");
  p[kReferenceMeasurement] =
      number("P_REFERENCE_MEASURMENT", "Reference Measurement:", 0, nullptr, 3, 0, 1, kNoValue, kNoValue);
  p[kFailureAction] = selection("P_MOVIE_FAILURE_ACTION", "Failure Action:", kFailureActions, 0);
  p[kPlaybackAction] = selection("P_MOVIE_PLAYBACK_ACTION", "Playback Action:", kPlaybackActions, 0);
  p[kFramesPerSec] = number("P_FRAMES_PER_SEC", "Frames Per Sec:", 0, nullptr, 3, 0, 1, kNoValue, 15);
  p[kJumpToFrame] = number("P_JUMP_TO_FRAME", "Jump To Frame:", 0, nullptr, 3, 0, 1, kNoValue, kNoValue);
  // Only these cells report their changes to the manager. The sweep cells and the other movie
  // cells are just read when needed. A cell that updateBecause() is to react to must be listed
  // here as well, or its branch there never runs.
  static constexpr int kNotifying[] = {kLlcMode,       kLedFrequency,  kPhaseDelay, kDynamicLlcMode, kDriverFrequency,
                                       kAmplitude,     kOffset,        kWaveform,   kCustomWaveform, kGeneratorOutput,
                                       kMovieFileBase, kMovieDataDir,  kJumpToFrame};
  // Registration comes after the start values are written, so building the cells sends no change
  // to the light level control or the generator. The qualified call uses the plain registration of
  // rt::Object, whatever the cell's class does with its own.
  for (int i : kNotifying) p[i]->rt::Object::addDependent(this);
  // Every index below kParamCount must have been filled above, since the collection is walked
  // without null checks when sharing, searching and freeing.
  for (int i = 0; i < kParamCount; ++i) params_->add(p[i]);
  return this;
}

// The attributes mirror the parameters but record what was in effect, so the numbers get no limits
// and no start value. setAttrCells() fills them from the parameters after a measurement,
// setAttrCellsFromLoad() from a loaded movie.
DynamicMgr* DynamicMgr::createAttributes() {
  rt::Object* hz = converters_[0];
  rt::Object* deg = converters_[1];
  rt::Object* volt = converters_[2];
  ParamCell** a = a_;
  a[kALlcMode] = selection("A_LLC_MODE", "LLC Mode:", {{0, "Static"}, {1, "Dynamic"}}, kNoKey);
  a[kALedFrequency] = number("A_LED_FREQUENCY", "LED Frequency:", kHertz, hz, 8, 3);
  a[kAPhaseDelay] = number("A_PHASE_DELAY", "Phase Delay:", kDegrees, deg, 3, 0);
  a[kADynamicLlcMode] = selection("A_DMEMS_MODE", "Dynamic LLC Mode:", kSubModes, kNoKey);
  a[kADriverFrequency] = number("A_DRIVER_FREQUENCY", "Driver Frequency:", kHertz, hz, 8, 3);
  a[kAAmplitude] = number("A_AMPLITUDE", "Amplitude:", kVolts, volt, 5, 2);
  a[kAOffset] = number("A_OFFSET", "Offset:", kVolts, volt, 5, 2);
  a[kAWaveform] = selection("A_WAVEFORM", "Waveform:", kWaveforms, kNoKey);
  a[kACustomWaveform] = number("A_CUST_NUM", "Custom Waveform:", 0, nullptr, 2, 0);
  // Knows one key more than on and off, -1 for None, so that a recorded state of either kind can
  // be shown whatever the parameter cell offers at the moment.
  a[kAGeneratorOutput] =
      selection("A_GEN_OUTPUT", "Generator Output:", {{1, "Enabled"}, {0, "Disabled"}, {-1, "None"}}, kNoKey);
  a[kASweep] = new_bool("A_SWEEP", "Sweep:");
  a[kASweepMode] = selection("A_SWEEP_MODE", "Sweep Mode:", kSweepModes, kNoKey);
  a[kAStartFrequency] = number("A_START_FREQUENCY", "Start Frequency:", kHertz, hz, 8, 3);
  a[kAEndFrequency] = number("A_END_FREQUENCY", "End Frequency:", kHertz, hz, 8, 3);
  a[kAFrequencyIncrement] = number("A_FREQUENCY_INCREMENT", "Frequency Increment:", kHertz, hz, 8, 3);
  a[kAStartPhaseDelay] = number("A_START_PHASE_DELAY", "Start Phase Delay:", kDegrees, deg, 3, 0);
  a[kAEndPhaseDelay] = number("A_END_PHASE_DELAY", "End Phase Delay:", kDegrees, deg, 3, 0);
  a[kAPhaseDelayIncrement] = number("A_PHASE_DELAY_INCREMENT", "Phase Delay Increment:", kDegrees, deg, 3, 0);
  a[kACurrentSweepMeas] = number("A_CURRENT_SWEEP_MEAS", "Current Sweep Measurement:", 0, nullptr, 4, 0);
  a[kASweepMeasCount] = number("A_SWEEP_MEAS_COUNT", "Sweep Measurement Count:", 0, nullptr, 4, 0);
  a[kAMovie] = new_bool("A_MOVIE", "Movie:");
  a[kAMovieFileBase] =
      new_text_cell(FNamePC::staticClass(), "A_MOVIE_FILE_BASE", "Movie File Base:", 20, 20, nullptr);
  a[kAMovieFileName] =
      new_text_cell(FNamePC::staticClass(), "A_MOVIE_FILE_NAME", "Movie File Name:", 20, 20, nullptr);
  a[kAMovieDataDir] = new_text_cell(DirNamePC::staticClass(), "A_MOVIE_DATA_DIR", "Movie Data Dir:", 80, 40, nullptr);
  a[kAMovieWindow] = new_text_cell(StrPC::staticClass(), "A_MOVIE_WINDOW", "Movie Window:", 80, 26, nullptr);
  NumPC* ref = rt::make<NumPC>();
  ref->identSTR("A_REFERENCE_MEASURMENT")->labelSTR("Reference Measurement:");
  ref->defaultPrec(0);
  a[kAReferenceMeasurement] = ref;
  a[kAFailureAction] = selection("A_MOVIE_FAILURE_ACTION", "Failure Action:", kFailureActions, kNoKey);
  // Starts at key 0, Once, unlike the other selections. setAttrCells() does not write this cell;
  // setAttrCellsFromLoad() does.
  a[kAPlaybackAction] = selection("A_MOVIE_PLAYBACK_ACTION", "Playback Action:", kPlaybackActions, 0);
  a[kAFramesPerSec] = number("A_FRAMES_PER_SEC", "Frames Per Sec:", 0, nullptr, 3, 0);
  for (int i = 0; i < kAttribCount; ++i) {
    // Read-only holds for the user at the panel; the manager goes on writing these cells from its
    // own code.
    a[i]->readOnly(1);
    attribs_->add(a[i]);
  }
  return this;
}

// Each call wraps the same buttons in a new group and answers it in a new list, which the caller
// must free.
rt::OrdCltn* DynamicMgr::getActuatorsCellCltn() {
  auto* list = rt::make<rt::OrdCltn>();
  auto* group = rt::make<MnuPC>();
  group->identSTR("B_DYNAMIC")->labelSTR("Dynamic");
  list->add(group);
  for (ActPC* b : b_) group->addChild(b);
  return list;
}

rt::OrdCltn* DynamicMgr::getAttribsCellCltn() {
  // The braces set the order on display and which sub-group a cell appears in. An attribute left
  // out here would still be recorded, but would not reach the tree through this list.
  return build_groups(a_, "A_DYNAMIC", {kALlcMode, kALedFrequency, kADynamicLlcMode, kAPhaseDelay},
                      {{"A_DRIVER", "Driver",
                        {kADriverFrequency, kAAmplitude, kAOffset, kAWaveform, kACustomWaveform, kAGeneratorOutput}},
                       {"A_SWEEP", "Sweep",
                        {kASweep, kASweepMode, kAStartFrequency, kAEndFrequency, kAFrequencyIncrement,
                         kAStartPhaseDelay, kAEndPhaseDelay, kAPhaseDelayIncrement, kACurrentSweepMeas,
                         kASweepMeasCount}},
                       {"A_MOVIE", "Movie",
                        {kAMovie, kAMovieFileBase, kAMovieFileName, kAMovieDataDir, kAMovieWindow,
                         kAReferenceMeasurement, kAFailureAction, kAPlaybackAction, kAFramesPerSec}}});
}

rt::OrdCltn* DynamicMgr::getParamsCellCltn() {
  return build_groups(p_, "P_DYNAMIC", {kLlcMode, kLedFrequency, kDynamicLlcMode, kPhaseDelay},
                      {{"P_DRIVER", "Driver",
                        {kDriverFrequency, kAmplitude, kOffset, kWaveform, kCustomWaveform, kGeneratorOutput}},
                       {"P_SWEEP", "Sweep",
                        {kSweepMode, kStartFrequency, kEndFrequency, kFrequencyIncrement, kStartPhaseDelay,
                         kEndPhaseDelay, kPhaseDelayIncrement}},
                       {"P_MOVIE", "Movie",
                        {kMovie, kMovieFileBase, kMovieDataDir, kMovieWindow, kReferenceMeasurement, kFailureAction,
                         kPlaybackAction, kFramesPerSec, kJumpToFrame}}});
}

// The shares are taken before the cells go into their groups, so by the time the tree holds them
// the manager can give up its own share without destroying them.
rt::OrdCltn* DynamicMgr::getActuatorsCellCltnShared() { return shareActuators()->getActuatorsCellCltn(); }
rt::OrdCltn* DynamicMgr::getAttribsCellCltnShared() { return shareAttribs()->getAttribsCellCltn(); }
rt::OrdCltn* DynamicMgr::getParamsCellCltnShared() { return shareParams()->getParamsCellCltn(); }
DynamicMgr* DynamicMgr::addActuators() {
  // The list holds one entry, so the client gets a single message carrying the whole Dynamic group
  // and not one message per button.
  return hand_over(this, client_, getActuatorsCellCltn(), rt::sel<"addActuator:">);
}
DynamicMgr* DynamicMgr::addAttribs() { return hand_over(this, client_, getAttribsCellCltn(), rt::sel<"addAttrib:">); }
DynamicMgr* DynamicMgr::addParams() { return hand_over(this, client_, getParamsCellCltn(), rt::sel<"addParam:">); }
DynamicMgr* DynamicMgr::addActuatorsShared() { return shareActuators()->addActuators(); }
DynamicMgr* DynamicMgr::addAttribsShared() { return shareAttribs()->addAttribs(); }
DynamicMgr* DynamicMgr::addParamsShared() { return shareParams()->addParams(); }
DynamicMgr* DynamicMgr::shareActuators() { return share_all(actuators_), this; }
DynamicMgr* DynamicMgr::shareAttribs() { return share_all(attribs_), this; }
DynamicMgr* DynamicMgr::shareParams() { return share_all(params_), this; }
DynamicMgr* DynamicMgr::freeActuators() { return free_all(actuators_), this; }
DynamicMgr* DynamicMgr::freeAttribs() { return free_all(attribs_), this; }
DynamicMgr* DynamicMgr::freeParams() { return free_all(params_), this; }
DynamicMgr* DynamicMgr::freeResults() {
  // Unlike free_all(), this frees each result without looking at its shares or its parent.
  for (uint32_t i = 0; results_ && i < results_->size(); ++i) results_->at(static_cast<int>(i))->free();
  return this;
}

// Searches the cells themselves and not the groups around them, so an ident such as P_DRIVER is
// not found and answers null. The idents differ by their prefixes P_, A_ and B_, so the order of
// the three lists does not affect the answer.
ParamCell* DynamicMgr::cellWithIdent(const char* ident) const {
  for (rt::OrdCltn* list : {params_, attribs_, actuators_})
    for (uint32_t i = 0; list && i < list->size(); ++i) {
      auto* c = static_cast<ParamCell*>(list->at(static_cast<int>(i)));
      if (!std::strcmp(c->identSTR(), ident)) return c;
    }
  return nullptr;
}

// ---- attributes

namespace {
void copy_number(ParamCell* to, ParamCell* from, int32_t units) {
  // With units given, the value is read and written in that same unit, so the two cells agree on
  // the quantity whatever each one displays. Units of 0 copy the bare number, which is right only
  // when both cells were made with the same internal units or with none.
  if (units) num(to)->numberInUnits(num(from)->numberInUnits(units), units);
  else num(to)->number(num(from)->number());
}
}  // namespace

// Records the current parameters with a measurement. The two modes are copied in any case; what
// follows depends on the light level mode, then on whether a sweep is running, then on whether a
// movie is being made.
DynamicMgr* DynamicMgr::setAttrCells() {
  sel(a_[kALlcMode])->selectionKey(sel(p_[kLlcMode])->selectionKey());
  sel(a_[kADynamicLlcMode])->selectionKey(sel(p_[kDynamicLlcMode])->selectionKey());
  // Any key but 1 counts as static mode, where only the LED frequency and the phase delay are
  // recorded. The driver, sweep and movie attributes are left as they were.
  if (sel(p_[kLlcMode])->selectionKey() != 1) {
    copy_number(a_[kALedFrequency], p_[kLedFrequency], kHertz);
    copy_number(a_[kAPhaseDelay], p_[kPhaseDelay], kDegrees);
    return this;
  }
  copy_number(a_[kAPhaseDelay], p_[kPhaseDelay], kDegrees);
  copy_number(a_[kADriverFrequency], p_[kDriverFrequency], 0);
  copy_number(a_[kAAmplitude], p_[kAmplitude], 0);
  copy_number(a_[kAOffset], p_[kOffset], 0);
  copy_number(a_[kACustomWaveform], p_[kCustomWaveform], 0);
  sel(a_[kAWaveform])->selectionKey(sel(p_[kWaveform])->selectionKey());
  sel(a_[kAGeneratorOutput])->selectionKey(sel(p_[kGeneratorOutput])->selectionKey());
  boolean(a_[kASweep])->state(sequenceActive_);
  if (sequenceActive_) {
    const int32_t m = sel(p_[kSweepMode])->selectionKey();
    sel(a_[kASweepMode])->selectionKey(m);
    num(a_[kACurrentSweepMeas])->number(currentSweepMeas_);
    num(a_[kASweepMeasCount])->number(sweepMeasCount_);
    // Sweep keys 1 and 3 sweep the frequency. The loop takes start, end and increment as three
    // neighbouring indices in both enumerations, so reordering either one would copy values into
    // the wrong cells.
    if (m == 1 || m == 3)
      for (int i = 0; i < 3; ++i) copy_number(a_[kAStartFrequency + i], p_[kStartFrequency + i], kHertz);
    // Keys 2 and 3 sweep the phase, so key 3 runs both loops. The same rule of three neighbouring
    // indices applies here.
    if (m == 2 || m == 3)
      for (int i = 0; i < 3; ++i) copy_number(a_[kAStartPhaseDelay + i], p_[kStartPhaseDelay + i], kDegrees);
  }
  boolean(a_[kAMovie])->state(boolean(p_[kMovie])->state());
  // The on or off state is recorded each time, but the movie's details only when it is on, so with
  // it off they still show what was recorded before.
  if (boolean(p_[kMovie])->state()) {
    text(a_[kAMovieWindow])->string(text(p_[kMovieWindow])->string());
    copy_number(a_[kAReferenceMeasurement], p_[kReferenceMeasurement], 0);
    sel(a_[kAFailureAction])->selectionKey(sel(p_[kFailureAction])->selectionKey());
    copy_number(a_[kAFramesPerSec], p_[kFramesPerSec], 0);
  }
  return this;
}

// Fills the attributes from the loaded movie record instead of the parameters. When no sequence is
// active only the Movie flag is cleared and the rest keeps its contents.
DynamicMgr* DynamicMgr::setAttrCellsFromLoad() {
  boolean(a_[kAMovie])->state(sequenceActive_);
  if (!sequenceActive_) return this;
  const dynMovie* m = movie_;
  sel(a_[kALlcMode])->selectionKey(1);
  // The frame is used only if the index lies inside the measured entries: with 10 measured, 0 to 9
  // are valid and 10 gives null. The sign is tested before the cast, since a negative index would
  // turn into a huge unsigned one. Without a frame its phase, frequency and file name are not
  // written.
  const dynMovieEntry* entry =
      m->entries && m->currentEntry >= 0 && uint32_t(m->currentEntry) < m->actualMeasureCount
          ? &m->entries[m->currentEntry]
          : nullptr;
  if (entry) {
    num(a_[kAPhaseDelay])->numberInUnits(entry->phase, kDegrees);
    num(a_[kADriverFrequency])->numberInUnits(entry->frequency, kHertz);
  }
  // Amplitude, offset and shape are held once for the whole movie, while phase and frequency come
  // from the single frame above.
  num(a_[kAAmplitude])->number(m->driverAmplitude);
  num(a_[kAOffset])->number(m->driverOffset);
  // There is no waveform with key 0, so a movie without a recorded shape leaves the selection
  // alone. The sweep type below is treated the same way.
  if (m->driverShape) sel(a_[kAWaveform])->selectionKey(m->driverShape);
  num(a_[kACustomWaveform])->number(m->driverCustomNumber);
  boolean(a_[kASweep])->state(1);
  const int32_t mode = m->sweepType;
  if (mode) sel(a_[kASweepMode])->selectionKey(mode);
  // Frames count from 0 in the record and from 1 on the panel, so entry 4 shows as 5. The count
  // beside it is the number of measurements asked for, which can be more than were actually made.
  num(a_[kACurrentSweepMeas])->number(double(uint32_t(m->currentEntry)) + 1);
  num(a_[kASweepMeasCount])->number(m->desiredMeasureCount);
  if (mode == 1 || mode == 3) {
    num(a_[kAStartFrequency])->numberInUnits(m->frequencyStart, kHertz);
    num(a_[kAEndFrequency])->numberInUnits(m->frequencyEnd, kHertz);
    num(a_[kAFrequencyIncrement])->numberInUnits(m->frequencyIncrement, kHertz);
  }
  if (mode == 2 || mode == 3) {
    num(a_[kAStartPhaseDelay])->numberInUnits(m->phaseStart, kDegrees);
    num(a_[kAEndPhaseDelay])->numberInUnits(m->phaseEnd, kDegrees);
    num(a_[kAPhaseDelayIncrement])->numberInUnits(m->phaseIncrement, kDegrees);
  }
  // The window, the reference measurement and the playback action are taken from the present
  // parameters, not from the movie record.
  text(a_[kAMovieWindow])->string(text(p_[kMovieWindow])->string());
  copy_number(a_[kAReferenceMeasurement], p_[kReferenceMeasurement], 0);
  // A null directory is replaced because last_component() reads its argument without a check. For
  // a directory .\Movies\Run1 the file base becomes Run1, and the data directory shows the whole
  // path.
  const char* dir = m->movieDataDir ? m->movieDataDir : "";
  text(a_[kAMovieFileBase])->string(last_component(dir));
  if (entry && entry->fileName) text(a_[kAMovieFileName])->string(entry->fileName);
  text(a_[kAMovieDataDir])->string(dir);
  sel(a_[kAPlaybackAction])->selectionKey(sel(p_[kPlaybackAction])->selectionKey());
  return this;
}

DynamicMgr* DynamicMgr::reset(int32_t flags) {
  // Bit 1 of the flags turns the reset off: 2 and 3 return at once, 0 and 1 go on. The movie is
  // unloaded first, then the light level control is set, then the waveform.
  if (flags & 2) return this;
  return unloadDynamicMovie()->setDynamicLLCMode()->updateDynamicWaveform();
}

// ---- notifications

void DynamicMgr::updateBecause(rt::Object* sender, rt::Sel aspect) {
  // Notifications are dropped while updatesEnabled_ is 0, so code that writes several cells can
  // hold back the reactions. Aspects other than changed are ignored too.
  if (!updatesEnabled_ || aspect != rt::sel<"changed"> || !sender) return;
  auto is = [&](std::initializer_list<int> which) {
    for (int i : which)
      if (sender == p_[i]) return true;
    return false;
  };
  // Runs an operation with a message box around it. A cell whose data is not valid starts nothing,
  // so a half-typed value never reaches the hardware. The box is optional: without an installed
  // show function the operation still runs, and only a box that was really made is removed.
  auto busy = [&](const char* message, DynamicMgr* (DynamicMgr::*op)()) {
    if (!static_cast<ParamCell*>(sender)->dataValid()) return;
    void* box = interf_hw_ui.show ? interf_hw_ui.show(message) : nullptr;
    (this->*op)();
    if (box && interf_hw_ui.remove) interf_hw_ui.remove(box);
  };
  // Each group of cells leads to one operation that applies the whole group, so changing the
  // offset alone also resends the amplitude, the frequency and the shape. The generator output has
  // its own call and shows no box.
  if (is({kLlcMode, kLedFrequency, kPhaseDelay, kDynamicLlcMode}))
    busy(" Changing dynamic light level control settings. ", &DynamicMgr::setDynamicLLCMode);
  else if (is({kDriverFrequency, kAmplitude, kOffset, kWaveform, kCustomWaveform}))
    busy(" Changing waveform generator settings. ", &DynamicMgr::updateDynamicWaveform);
  else if (sender == p_[kGeneratorOutput])
    updateDynamicWaveformOutput(sel(p_[kGeneratorOutput])->selectionKey());
  else if (is({kMovieFileBase, kMovieDataDir}))
    unloadDynamicMovie();
  else if (sender == p_[kJumpToFrame])
    jumpToFrame();
}

// ---- dynamic plots

rt::Object* DynamicMgr::dependentToNumDC(rt::Object* d) const {
  // The plot classes are looked up by name at run time, so this code needs none of their headers.
  // If one of them is not known, no dependent counts as a plot.
  const rt::Class* cfg = rt::class_named("DynamicPlotVwCfg");
  const rt::Class* plot = rt::class_named("DynamicPlotDC");
  const rt::Class* numDC = rt::class_named("NumDC");
  // Follows the chain from the plot's configuration through its client, a DynamicPlotDC, to that
  // one's source, a NumDC. Any link that is missing, of another class or unable to answer the
  // message gives null, which callers take as an ordinary dependent.
  if (!d || !cfg || !plot || !numDC || !d->isKindOf(cfg) || !d->respondsTo(rt::sel<"client">)) return nullptr;
  rt::Object* c = d->perform(rt::sel<"client">).obj();
  if (!c || !c->isKindOf(plot) || !c->respondsTo(rt::sel<"source">)) return nullptr;
  rt::Object* s = c->perform(rt::sel<"source">).obj();
  return s && s->isKindOf(numDC) ? s : nullptr;
}

rt::Object* DynamicMgr::addDependent(rt::Object* d) {
  if (rt::Object* r = dependentToNumDC(d)) {
    // Looks for an earlier dependent with the same result cell, and must do so before the new one
    // is registered, or the new one would find itself. With two plots on one cell, only the first
    // to register sends it the sweep information.
    bool bound = false;
    if (rt::OrdCltn* deps = dependents())
      for (uint32_t i = 0; i < deps->size() && !bound; ++i) bound = dependentToNumDC(deps->at(static_cast<int>(i))) == r;
    if (!bound && r->respondsTo(rt::sel<"updateSweepInfo:">))
      r->perform(rt::sel<"updateSweepInfo:">, rt::Value::record(movie_, 0));
  }
  // Every dependent is registered, whether or not a result cell stands behind it.
  return rt::Object::addDependent(d);
}

namespace {
// Sends op with the arguments to the numeric result cell behind every dependent that has one.
void to_result_cells(const DynamicMgr* m, rt::Sel op, const rt::Value* args, unsigned count) {
  // The list of dependents is freed at the end of this function, so it must not be kept.
  // Dependents without a result cell, or whose cell does not know the message, are passed over.
  rt::OrdCltn* deps = m->eachDependent();
  for (uint32_t i = 0; i < deps->size(); ++i) {
    rt::Object* r = m->dependentToNumDC(deps->at(static_cast<int>(i)));
    if (r && r->respondsTo(op)) r->performv(op, args, count);
  }
  deps->free();
}
}  // namespace

DynamicMgr* DynamicMgr::updateDependents(uint32_t index) {
  const rt::Value args[] = {rt::Value(int64_t(index))};
  to_result_cells(this, rt::sel<"appendDynamicData:">, args, 1);
  return this;
}
// Sends the value together with its index, while updateDependents() above sends the index alone;
// the argument order must match the selector's two parts.
DynamicMgr* DynamicMgr::updateDependentsIndex(double value, uint32_t index) {
  const rt::Value args[] = {rt::Value(value), rt::Value(int64_t(index))};
  to_result_cells(this, rt::sel<"appendDynamicData:Index:">, args, 2);
  return this;
}
DynamicMgr* DynamicMgr::updateDependentsDynamicEnabled(int32_t flag) {
  const rt::Value args[] = {rt::Value(int64_t(flag))};
  to_result_cells(this, rt::sel<"dynamicEnabled:">, args, 1);
  return this;
}
DynamicMgr* DynamicMgr::updateDependentsSweepInfo() {
  const rt::Value args[] = {rt::Value::record(movie_, 0)};
  to_result_cells(this, rt::sel<"updateSweepInfo:">, args, 1);
  return this;
}

void DynamicMgr::terminate() {
  // Cells shared with the tree outlive the manager, so it must leave their dependents first, or a
  // later change would notify a freed object. All parameters are asked, including those it never
  // registered with.
  for (uint32_t i = 0; params_ && i < params_->size(); ++i) params_->at(static_cast<int>(i))->removeDependent(this);
  // The cells are released while the collections still exist, since the collections are the way to
  // reach them.
  freeActuators()->freeParams()->freeResults()->freeAttribs();
  for (rt::OrdCltn** list : {&actuators_, &attribs_, &params_, &results_}) {
    if (*list) (*list)->free();
    *list = nullptr;
  }
  if (movie_) {
    dyn_free_movie(movie_);
    delete movie_;
    movie_ = nullptr;
    // Sent after the pointer is cleared, so the result cells are told that there is no movie any
    // more and not given the freed record. It has to come before the base class terminates, while
    // the dependents can still be reached.
    updateDependentsSweepInfo();
  }
  InstrumentMgr::terminate();
}
