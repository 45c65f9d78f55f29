// The dynamic (stroboscopic) measurement manager of an application: a light source pulsed in step
// with a waveform generator that drives the part, at a set phase delay, so the camera sees the
// moving part frozen; sweeps of measurements over driver frequencies and phase delays; and movies
// made of the data files of a sweep. It owns its parameter, attribute and button cells and hands
// them to its application's tree in groups; the dynamic plots register with it as dependents and
// read the sweep record it keeps.
#pragma once
#include <cstdint>

#include "core/sys_info.h"
#include "files/movies/dyn_movie.h"
#include "hardware/instrument_managers.h"
#include "runtime/ord_cltn.h"

class ActPC;
class BoolPC;
class NumPC;
class SelPC;
class StrPC;
class ParamCell;
namespace rt {
class CharString;
}

class DynamicMgr : public InstrumentMgr {
  TS_OBJECT(DynamicMgr)
 public:
  DynamicMgr() = default;
  // "masterModel:client:freqUnCvtr:angleUnCvtr:voltUnCvtr:": a manager with all its cells and
  // its sweep record.
  static DynamicMgr* newForModelClient(rt::Object* model, rt::Object* client, rt::Object* freq, rt::Object* angle,
                                       rt::Object* volt);
  rt::Object* client() const { return client_; }
  rt::Object* instrHardware() const { return hw_; }

  // ---- cells (called by the factory)
  DynamicMgr* createActuators();
  DynamicMgr* createAttributes();
  DynamicMgr* createParams();
  DynamicMgr* createResults() { return this; }
  // New collections holding one new group cell around the manager's cells; the caller owns them.
  rt::OrdCltn* getActuatorsCellCltn();
  rt::OrdCltn* getAttribsCellCltn();
  rt::OrdCltn* getParamsCellCltn();
  rt::OrdCltn* getResultsCellCltn() { return nullptr; }
  rt::OrdCltn* getActuatorsCellCltnShared();
  rt::OrdCltn* getAttribsCellCltnShared();
  rt::OrdCltn* getParamsCellCltnShared();
  rt::OrdCltn* getResultsCellCltnShared() { return nullptr; }
  DynamicMgr* addActuators();
  DynamicMgr* addAttribs();
  DynamicMgr* addParams();
  DynamicMgr* addResults() { return this; }
  DynamicMgr* addActuatorsShared();
  DynamicMgr* addAttribsShared();
  DynamicMgr* addParamsShared();
  DynamicMgr* addResultsShared() { return this; }
  DynamicMgr* shareActuators();
  DynamicMgr* shareAttribs();
  DynamicMgr* shareParams();
  DynamicMgr* shareResults() { return this; }
  DynamicMgr* freeActuators();
  DynamicMgr* freeAttribs();
  DynamicMgr* freeParams();
  DynamicMgr* freeResults();
  rt::OrdCltn* actuatorCltn() const { return actuators_; }
  rt::OrdCltn* attribCltn() const { return attribs_; }
  rt::OrdCltn* paramCltn() const { return params_; }

  // ---- settings recorded with the data
  DynamicMgr* setAttrCells();
  DynamicMgr* setAttrCellsFromLoad();
  DynamicMgr* reset(int32_t flags);
  DynamicMgr* clear() { return this; }
  DynamicMgr* resetContextAttributes() { return this; }
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  int32_t updatesEnabled() const { return updatesEnabled_; }

  // ---- the dynamic plots
  rt::Object* addDependent(rt::Object* dependent) override;
  // The numeric result cell a dynamic plot configuration shows, or nil.
  rt::Object* dependentToNumDC(rt::Object* dependent) const;
  DynamicMgr* updateDependents(uint32_t index);
  DynamicMgr* updateDependentsIndex(double value, uint32_t index);
  DynamicMgr* updateDependentsDynamicEnabled(int32_t flag);
  DynamicMgr* updateDependentsSweepInfo();
  dynMovie* getDynamicMoviePtr() const { return movie_; }
  rt::Value dynamicMovieValue() const { return rt::Value::record(movie_, 0); }

  // ---- light source and waveform generator
  DynamicMgr* setInstrHardware(rt::Object* hw);
  int32_t getLLCFormat() const;
  int32_t getLLCMode() const;
  DynamicMgr* setLLCModeSelections();
  DynamicMgr* setGeneratorOutputSelections();
  DynamicMgr* setDriverAmplitudeMinimum();
  DynamicMgr* setDynamicLLCMode();
  DynamicMgr* updateDynamicWaveform();
  DynamicMgr* updateDynamicWaveformOutput(int32_t on);
  DynamicMgr* setDriverFrequencyTo(float hz);
  DynamicMgr* setPhaseDelayTo(int32_t degrees);
  DynamicMgr* updateLLCInfo();
  int32_t dynamicLLCModesSupported() const { return llcModesSupported_; }
  // The most error-queue entries one drain reads: a generator that never answers an empty queue
  // must not hold the program.
  static constexpr int kMaxQueueReads = 32;

  // ---- sweeps
  DynamicMgr* userStartSweep();
  rt::CharString* execStartSweep();
  int32_t sequenceActive() const { return sequenceActive_; }
  int32_t currentSweepMeas() const { return currentSweepMeas_; }
  int32_t sweepMeasCount() const { return sweepMeasCount_; }

  // ---- movies
  DynamicMgr* expandDynamicMovieBase(char* base);
  rt::CharString* expandDynamicMovieDir(char* dir, const char* base, int32_t maxLen);
  // Makes the movie directory, or empties the one that holds this movie's file after asking
  // (outside scripts and remote commands, only when emptyMovieDirInScripts: allows it).
  rt::CharString* createDynamicMovieDir(const char* dir, const char* base);
  rt::CharString* getDynamicMovieFile(char* path, int32_t maxLen);
  // The cleaned base (32 bytes) and the movie directory (96 bytes), the directory made.
  rt::CharString* prepareDynamicMovie(char* base, char* dir);
  rt::CharString* saveDynamicMovieData(const char* base, const char* dir, int32_t number, int32_t digits);
  // The frame saved, its entry added and the movie file written again.
  rt::CharString* saveDynamicMovieFrame(const char* base, const char* dir, int32_t number, int32_t digits,
                                        float frequency, int32_t phase);
  rt::CharString* loadDynamicMovie();
  DynamicMgr* unloadDynamicMovie();
  rt::CharString* loadDynamicMovieEntry(int64_t index);
  rt::CharString* execForwardMovie();
  rt::CharString* execBackMovie();
  rt::CharString* execPauseMovie();
  rt::CharString* execPlayMovie();
  rt::CharString* saveAviMovieTo(const char* path);
  DynamicMgr* userPlayMovie();
  DynamicMgr* userPauseMovie();
  DynamicMgr* userForwardMovie();
  DynamicMgr* userBackMovie();
  DynamicMgr* userClearMovie();
  // The views on screen showing the cell (nil when none): the dependents of exactly the cell's
  // configuration class that have it as client, and theirs of exactly its view class.
  rt::OrdCltn* getViewsFor(rt::Object* cell);
  // The AVI of the movie through the file manager's save dialog, in the movie directory.
  DynamicMgr* userConvertMovie();
  DynamicMgr* emptyMovieDirInScripts(int32_t flag) { return emptyMovieDirInScripts_ = flag, this; }
  int32_t playbackStep() const { return playbackStep_; }

  // The cell of an ident among the manager's cells, or nil.
  ParamCell* cellWithIdent(const char* ident) const;
  void terminate() override;

 private:
  friend struct DynamicMgrCells;
  sysInfo* hwRecord() const;
  bool generatorGate() const;
  void reportError(int err);
  void reportText(rt::CharString* text);
  // A button's operation: exec under the busy cursor; an answer that came back goes to the master
  // model as its message, and the user-abort flag is set.
  DynamicMgr* underBusyCursor(rt::CharString* (DynamicMgr::*exec)());
  int drain(int e, rt::CharString** t);
  int rearmLed();
  void finalReport(int e, rt::CharString* t);
  rt::CharString* showEntry(int64_t index);
  void jumpToFrame();
  rt::Object* windowViewOfMovie() const;
  void readBackDriver();

  rt::Object* client_ = nullptr;
  rt::Object* hw_ = nullptr;
  rt::Object* converters_[3] = {nullptr, nullptr, nullptr};  // frequency, angle, voltage
  ParamCell* p_[26] = {};
  ParamCell* a_[29] = {};
  ActPC* b_[7] = {};
  dynMovie* movie_ = nullptr;
  int32_t sequenceActive_ = 0;
  int32_t currentSweepMeas_ = 0;
  int32_t sweepMeasCount_ = 0;
  rt::OrdCltn* actuators_ = nullptr;
  rt::OrdCltn* attribs_ = nullptr;
  rt::OrdCltn* params_ = nullptr;
  rt::OrdCltn* results_ = nullptr;
  int32_t updatesEnabled_ = 1;
  int32_t llcModesSupported_ = 0;
  int32_t playbackStep_ = 1;
  int32_t emptyMovieDirInScripts_ = 0;
};

// Called after each frame a playback shows, where the events waiting are read: Escape or a click
// on the Pause button pauses. None until the event layer reads them for the manager.
extern void (*dynamic_movie_events)(DynamicMgr* mgr);
