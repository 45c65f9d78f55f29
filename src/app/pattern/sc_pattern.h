// A stage-control pattern as an object of the object layer: a rectangular grid, circles and
// radials, or a free list of positions, with its map, origin and load positions, the operation
// done at each position and the state of its run. The pattern editor owns one of each type and
// is the pattern's client, which keeps the status of every position; the stage control manager
// it is bound to reads and moves the stage. Every operation is also callable by name (scripts,
// the editor's windows).
//
// The description, the run state and the statuses are those of an AppPatternState, which the
// pattern owns; the run, the file reader and writer and the grid arithmetic work on it. Origin
// and load positions keep their coordinates in their own units and coordinate system; the
// origin's accessors by name deal in inches (X, Y) and the stage's angular unit (T), as the
// script attributes do. Operations that can fail answer nil or a new message text that the caller
// shows and frees.
#pragma once
#include <cstdint>
#include <string>

#include "app/app_pattern_host.h"
#include "runtime/object.h"
#include "runtime/owners.h"

class App;
class SCMgr;
class SCPosition;
namespace rt {
class CharString;
class OrdCltn;
}

class SCPattern : public rt::Object {
  TS_OBJECT(SCPattern)
 public:
  SCPattern() = default;
  SCPattern(const SCPattern&) = delete;

  // ---- creation and binding
  static SCPattern* newPatternOfType(int32_t type);
  static int32_t getMaxPositions() { return int32_t(kScPatMaxPositions); }
  // A new pattern from a file ("loadPatternFrom::"): the text object at err (a CharString*'s
  // address) receives the failure's text, when any; the caller frees both.
  static SCPattern* loadPatternFromErr(const char* path, void* err);
  // The client answers "setGridPt:status:"; any other object is a program error.
  SCPattern* setClient(rt::Object* client);
  rt::Object* client() const { return client_.get(); }
  // Binds the stage manager and its application; the first binding gives the pattern its
  // defaults in the stage's units. Answers nil or the failure's text.
  rt::CharString* setStageControlMgr(rt::Object* mgr);
  SCMgr* stageControlMgr() const;
  // Clears an origin or load position the bound stage cannot reach (another coordinate system,
  // or a coordinate on a slot without an axis or on the position instrument's axis), with one
  // warning; nil or the failure's text. Runs of a pattern without an origin stay allowed: an
  // unset position is not checked.
  rt::CharString* checkOriginAndLoadPos();
  App* masterModel() const { return app_; }
  AppPatternState& state() { return state_; }
  ScPatternDesc& desc() { return state_.desc; }
  const ScPatternDesc& desc() const { return state_.desc; }
  ScPatternSetup& setup() { return state_.setup; }

  // ---- the description
  int32_t getPatternType() const { return desc().type; }
  int32_t getCoordSys() const { return desc().patCoordSys; }
  const char* getTypeSTR() const { return sc_pat_type_str(desc().type); }
  int32_t getNumRowsOrCircles() const { return int32_t(desc().numRowsOrCircles); }
  int32_t getNumColsOrRadials() const { return int32_t(desc().numColsOrRadials); }
  int32_t getNumPositions() const { return int32_t(sc_pat_num_positions(desc())); }
  int32_t getNumPosIncl() const { return int32_t(sc_pat_num_included(desc())); }
  int32_t getNumAlign() const { return int32_t(sc_pat_num_align(desc())); }
  float getRowSpcOrRad1() const { return desc().rowSpcOrRad1; }
  float getColSpcOrRad2() const { return desc().colSpcOrRad2; }
  float getSecRowSpc() const { return desc().secRowSpc; }
  float getSecColSpc() const { return desc().secColSpc; }
  float getRotation() const { return desc().rotation; }
  float getPauseBefore() const { return desc().pauseBefore; }
  float getPauseAfter() const { return desc().pauseAfter; }
  // The same values stored at a float's address, answering the pattern.
  SCPattern* getRowSpcOrRad1(void* out) { return put(out, getRowSpcOrRad1()); }
  SCPattern* getColSpcOrRad2(void* out) { return put(out, getColSpcOrRad2()); }
  SCPattern* getSecRowSpc(void* out) { return put(out, getSecRowSpc()); }
  SCPattern* getSecColSpc(void* out) { return put(out, getSecColSpc()); }
  SCPattern* getRotation(void* out) { return put(out, getRotation()); }
  SCPattern* getPauseBefore(void* out) { return put(out, getPauseBefore()); }
  SCPattern* getPauseAfter(void* out) { return put(out, getPauseAfter()); }
  int32_t getSecNumRows() const { return int32_t(desc().secNumRows); }
  int32_t getSecNumCols() const { return int32_t(desc().secNumCols); }
  int32_t getRectOriginLoc() const { return desc().rectOriginLoc; }
  int32_t getOrder() const { return desc().order; }
  int32_t getOperation() const { return desc().operation; }
  int32_t getPrompt() const { return desc().prompt; }
  int32_t getFailureAction() const { return desc().failureAction; }
  const char* getRectOriginLocSTR();
  const char* getOrderSTR();
  const char* getOperationSTR() const { return sc_pat_operation_str(desc().operation); }
  const char* getPromptSTR() const { return sc_pat_prompt_str(desc().prompt); }
  const char* getFailureActionSTR() const { return sc_pat_failure_action_str(desc().failureAction); }
  // The three texts as text objects the pattern keeps (valid until the next such call); the
  // setters copy the characters of the text object given.
  rt::CharString* getScriptFilename() { return textOf(0, state_.setup.scriptFile); }
  rt::CharString* getStartCommand() { return textOf(1, state_.setup.startCmd); }
  rt::CharString* getEndCommand() { return textOf(2, state_.setup.endCmd); }
  SCPattern* setScriptFilename(rt::Object* text) { return setScriptFilenameSTR(charsOf(text)); }
  SCPattern* setStartCommand(rt::Object* text) { return setStartCommandSTR(charsOf(text)); }
  SCPattern* setEndCommand(rt::Object* text) { return setEndCommandSTR(charsOf(text)); }
  const char* getScriptFilenameSTR() const { return state_.setup.scriptFile.c_str(); }
  const char* getStartCommandSTR() const { return state_.setup.startCmd.c_str(); }
  const char* getEndCommandSTR() const { return state_.setup.endCmd.c_str(); }
  // The client's directory and file name of the pattern file ("" without a client).
  const char* getDirnameSTR();
  const char* getFilenameSTR();
  int32_t getLinUnit() const { return desc().linUnit; }
  // The length unit of the stage coordinates the position arrays hand out.
  int32_t getStageLinUnit() const { return stage().linUnit; }
  int32_t getAngUnit() const { return desc().angUnit; }
  // By name: the map (one text object per map row) and a free pattern's positions (new
  // SCPosition objects), each a collection the pattern keeps until the next such call; a pattern
  // of a grid kind has no positions (a program error, nil).
  rt::OrdCltn* getPatternMap();
  rt::OrdCltn* getPositions();

  SCPattern* setRowSpcOrRad1(float v) { return set(desc().rowSpcOrRad1, v); }
  SCPattern* setColSpcOrRad2(float v) { return set(desc().colSpcOrRad2, v); }
  SCPattern* setSecNumRows(int32_t v) { return set(desc().secNumRows, uint32_t(v)); }
  SCPattern* setSecNumCols(int32_t v) { return set(desc().secNumCols, uint32_t(v)); }
  SCPattern* setSecRowSpc(float v) { return set(desc().secRowSpc, v); }
  SCPattern* setSecColSpc(float v) { return set(desc().secColSpc, v); }
  SCPattern* setRectOriginLoc(int32_t v) { return set(desc().rectOriginLoc, int8_t(v)); }
  SCPattern* setRotation(float v) { return set(desc().rotation, v); }
  SCPattern* setOrder(int32_t v) { return set(desc().order, int8_t(v)); }
  SCPattern* setOperation(int32_t v) { return set(desc().operation, int8_t(v)); }
  SCPattern* setPrompt(int32_t v) { return set(desc().prompt, int8_t(v)); }
  SCPattern* setPauseBefore(float v) { return set(desc().pauseBefore, v); }
  SCPattern* setPauseAfter(float v) { return set(desc().pauseAfter, v); }
  SCPattern* setFailureAction(int32_t v) { return set(desc().failureAction, int8_t(v)); }
  SCPattern* setScriptFilenameSTR(const char* s) { return set(state_.setup.scriptFile, std::string(s ? s : "")); }
  SCPattern* setStartCommandSTR(const char* s) { return set(state_.setup.startCmd, std::string(s ? s : "")); }
  SCPattern* setEndCommandSTR(const char* s) { return set(state_.setup.endCmd, std::string(s ? s : "")); }
  // Asks the client to make its pattern of that type current (1 to 3; others are ignored).
  SCPattern* setPatternType(int32_t type);
  // A new size rebuilds the map with every point included and tells the dependents.
  SCPattern* setNumRowsOrCirclesNumColsOrRadials(int32_t rows, int32_t cols);
  SCPattern* setNumRowsOrCircles(int32_t rows) { return setNumRowsOrCirclesNumColsOrRadials(rows, getNumColsOrRadials()); }
  SCPattern* setNumColsOrRadials(int32_t cols) { return setNumRowsOrCirclesNumColsOrRadials(getNumRowsOrCircles(), cols); }
  // The editor's choice buttons: each steps its value to the next of its cycle.
  SCPattern* changeRectOriginLoc();
  SCPattern* changePatternOrder();
  SCPattern* changePatternOperation() { return step(desc().operation, 3); }
  SCPattern* changePatternPrompt() { return step(desc().prompt, 4); }
  SCPattern* changePatternFailureAction() { return step(desc().failureAction, 3); }
  SCPattern* resetMapValues();
  // Names of the notices a free pattern sends its map windows when its positions change; as
  // operations they do nothing.
  SCPattern* addedOrDeletedPositions() { return nullptr; }
  SCPattern* reordered() { return nullptr; }
  SCPattern* setDefaultValues();
  rt::CharString* validateDescription();

  // ---- origin, load and free positions
  int32_t isOriginSet() const;
  int32_t isLoadSet() const;
  // A new position the caller frees, or nil when none is set.
  SCPosition* getOriginPosition() { return positionOf(state_.setup.origin); }
  SCPosition* getLoadPosition() { return positionOf(state_.setup.load); }
  // Take the stage's position (the origin also ends an interrupted run).
  rt::CharString* setOriginPosition();
  rt::CharString* setLoadPosition();
  rt::CharString* gotoOriginPosition();
  rt::CharString* gotoLoadPosition();
  SCPattern* clearOriginPosition();
  SCPattern* clearLoadPosition();
  float getOriginX() { return inInches(state_.setup.origin, SC_X); }
  float getOriginY() { return inInches(state_.setup.origin, SC_Y); }
  float getOriginT() { return inStageAngle(state_.setup.origin); }
  float getLoadX() { return inInches(state_.setup.load, SC_X); }
  float getLoadY() { return inInches(state_.setup.load, SC_Y); }
  float getLoadT() { return inStageAngle(state_.setup.load); }
  SCPattern* getOriginX(void* out) { return put(out, getOriginX()); }
  SCPattern* getOriginY(void* out) { return put(out, getOriginY()); }
  SCPattern* getOriginT(void* out) { return put(out, getOriginT()); }
  SCPattern* getLoadX(void* out) { return put(out, getLoadX()); }
  SCPattern* getLoadY(void* out) { return put(out, getLoadY()); }
  SCPattern* getLoadT(void* out) { return put(out, getLoadT()); }
  // X on a polar stage is the radius of the origin, always 0.
  SCPattern* setOriginX(float inches);
  SCPattern* setOriginY(float inches) { return setInInches(state_.setup.origin, SC_Y, inches); }
  SCPattern* setOriginT(float angle) { return setInStageAngle(state_.setup.origin, angle); }
  SCPattern* setLoadX(float inches) { return setInInches(state_.setup.load, SC_X, inches); }
  SCPattern* setLoadY(float inches) { return setInInches(state_.setup.load, SC_Y, inches); }
  SCPattern* setLoadT(float angle) { return setInStageAngle(state_.setup.load, angle); }
  // A copy of a free pattern's position appended to its list; nil or the failure's text.
  rt::CharString* addPosition(rt::Object* position);
  SCPattern* setFreeMapValAtVal(uint32_t pt, int32_t value);

  // ---- position statuses (kept by the client)
  int32_t getPosPt(uint32_t pt);
  SCPattern* setPosPtStatus(uint32_t pt, int32_t status);
  // A script's status of an included position: column (high 16 bits) and row count from 1.
  rt::CharString* setPatPosStatus(uint32_t pt, int32_t status);
  int32_t isGridPtIncluded(uint32_t pt);

  // ---- coordinates (set up, turned by the rotation, converted to the stage's coordinate system
  // and moved by the origin, as sc_pat_build makes them)
  rt::CharString* validateCoords();
  // The full check before a move or a run: bindings, an active and homed stage with the axes of
  // its coordinate system, the description, the origin and every position's coordinates.
  rt::CharString* validateState();
  rt::CharString* getPosArrayXLen(void* buf, int32_t n) { return copyArray(buf, n, false, SC_X); }
  rt::CharString* getPosArrayYLen(void* buf, int32_t n) { return copyArray(buf, n, false, SC_Y); }
  rt::CharString* getAlignArrayXLen(void* buf, int32_t n) { return copyArray(buf, n, true, SC_X); }
  rt::CharString* getAlignArrayYLen(void* buf, int32_t n) { return copyArray(buf, n, true, SC_Y); }
  rt::CharString* getPosArrayIdLen(void* buf, int32_t n);

  // ---- runs
  rt::CharString* run();
  rt::CharString* continueRun();  // "continue"
  rt::CharString* gotoGridPt(uint32_t mapPt);
  // Moves to position n (from 1) of all the pattern's positions, or of the included ones, without
  // the operation; an interrupted run is given up first.
  rt::CharString* gotoPosAryIndex(int32_t n) { return gotoNumbered(n, 1); }
  rt::CharString* gotoInclPosAryIndex(int32_t n) { return gotoNumbered(n, 0); }
  // Moves to record `index` (from 0) of all the positions (full 1) or of the included ones (0),
  // as the status window's grid points are reached too; nil or the failure's text.
  rt::CharString* gotoPosAryIndexInFullAry(int32_t index, int32_t full);
  int32_t isPatternComplete() const { return state_.posAryIndex < 0 ? 1 : 0; }
  // Gives up an interrupted run; the statuses it recorded go with it.
  SCPattern* setPatternComplete();
  SCPattern* reset() { return setPatternComplete(); }

  // ---- files
  rt::CharString* savePatternTo(const char* path);

  void terminate() override;

 private:
  template <class T, class V>
  SCPattern* set(T& field, V v) {
    field = v;
    return this;
  }
  SCPattern* put(void* out, float v) {
    if (out) *static_cast<float*>(out) = v;
    return this;
  }
  SCPattern* step(int8_t& v, int count) {
    v = int8_t(v < 0 || v + 1 >= count ? (v < 0 ? v + 1 : 0) : v + 1);
    return this;
  }
  // The stage the pattern's coordinates go to: the manager's, else a Cartesian one in inches.
  ScPatStage stage() const;
  SCPosition* positionOf(const ScFreePos& p);
  float inInches(const ScFreePos& p, int slot) const;
  float inStageAngle(const ScFreePos& p) const;
  SCPattern* setInInches(ScFreePos& p, int slot, float inches);
  SCPattern* setInStageAngle(ScFreePos& p, float angle);
  rt::CharString* readStage(ScFreePos& p);
  rt::CharString* gotoPos(const ScFreePos& p, const char* notSet);
  // The arrays in stage coordinates (set-up, rotation, conversion, origin); "" or the failure.
  std::string build(ScPatArrays& a);
  rt::CharString* copyArray(void* buf, int32_t n, bool align, int slot);
  rt::CharString* gotoNumbered(int32_t n, int32_t full);
  rt::CharString* textOf(int k, const std::string& s);
  static const char* charsOf(rt::Object* text);

  AppPatternState state_;
  rt::Watch<rt::Object> client_;
  rt::Watch<rt::Object> mgr_;
  App* app_ = nullptr;
  int32_t initialised_ = 0;
  // The client's directory and file name while a caller reads them.
  std::string dirname_, filename_;
  rt::CharString* texts_[3] = {};
  rt::OrdCltn* lists_[2] = {};  // what getPatternMap and getPositions answered last
  rt::OrdCltn* freshList(int k);
  // 0, or the error of the stage's axis records; *cleared when the stage cannot reach p.
  int checkPos(ScFreePos& p, bool* cleared);
  // 0, or the error of the slot's axis record; *moves when a pattern moves that slot's axis.
  static int patternAxis(SCMgr* sc, int slot, bool* moves);
};
