/*
 * Holds the display settings of a number item (width, precision, format letter, view mode, rows
 * shown) and a set of manager objects that normally belong to its client as well. Value requests
 * and sets go straight through to the client, so no number is kept here. The managers are handled
 * by slot number: shared with the client while engaged, replaced by private copies on disengaging,
 * and merged back into the client's own on the next engaging. Changes in a manager or the client
 * arrive in updateBecause, which passes selected ones on to the configuration's dependents.
 */
#include "views/number/num_vw_cfg.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "model/cells/cell_text.h"
#include "units/no_value.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/num_pc.h"

TS_CLASS(NumVwCfg, ItemVwCfg, TS_NUM_VW_CFG_DESC, rt::Archivable::yes,
         TS_FIELDS(limitsMgr_, mappingMgr_, normalizationMgr_, numWidth_, numPrec_, fmtType_, nResultsShown_,
                   reserved_, viewMode_, standardValue_, numResolution_, qDasRsltDataMgr_),
         TS_OP("viewClass", viewClass), TS_OP("viewMode", viewMode), TS_OP("viewMode:", viewMode),
         TS_OP("nResultsInUse", nResultsInUse), TS_OP("nResultsShown", nResultsShown),
         TS_OP("nResultsShown:", nResultsShown), TS_OP("numWidth", numWidth), TS_OP("numWidth:", numWidth),
         TS_OP("numPrec", numPrec), TS_OP("numPrec:", numPrec), TS_OP("fmtType", fmtType), TS_OP("fmtType:", fmtType),
         TS_OP("number", number), TS_OP("number:", number), TS_OP("numberValid", numberValid),
         TS_OP("limitsMgr", limitsMgr), TS_OP("qDasRsltDataMgr", qDasRsltDataMgr), TS_OP("mappingMgr", mappingMgr),
         TS_OP("normalizationMgr", normalizationMgr), TS_OP("standardValue", standardValue),
         TS_OP("standardValue:", standardValue), TS_OP("numResolution", numResolution),
         TS_OP("numResolution:", numResolution));


// Must pair each slot with the same manager as manager(slot) does. A new slot needs its own case
// in both switches, or it falls into the default and aliases the normalization manager.
rt::Sel NumVwCfg::managerSel(int slot) {
  switch (slot) {
    case kLimits: return rt::sel<"limitsMgr">;
    case kQDas: return rt::sel<"qDasRsltDataMgr">;
    case kMapping: return rt::sel<"mappingMgr">;
    default: return rt::sel<"normalizationMgr">;
  }
}

// Returns a reference, so callers replace or clear the stored pointer in place.
rt::Object*& NumVwCfg::manager(int slot) {
  switch (slot) {
    case kLimits: return limitsMgr_;
    case kQDas: return qDasRsltDataMgr_;
    case kMapping: return mappingMgr_;
    default: return normalizationMgr_;
  }
}

// Asks the client for its current manager, which can differ from the stored one until
// engageClients has run. Null without a client or when the client lacks the operation.
rt::Object* NumVwCfg::liveManager(int slot) {
  rt::Object* c = client();
  return c && c->respondsTo(managerSel(slot)) ? c->perform(managerSel(slot)).obj() : nullptr;
}

bool NumVwCfg::clientIsCustom() {
  rt::Object* c = client();
  return c && cells::text_of(c, "identSTR").find("_CUSTOM_") != std::string::npos;
}

Config* NumVwCfg::initInterface() {
  ItemVwCfg::initInterface();
  rt::Object* c = client();
  labelSTR(cells::text_of(c, "labelSTR").c_str());
  for (int slot = 0; slot < kManagerCount; ++slot) {
    rt::Object* m = liveManager(slot);
    if (!m) continue;
    m->addDependent(this);
    // This share is given back by free() in engageClients or terminate.
    manager(slot) = m->shared();
  }
  // Set directly: nobody watches a configuration being made.
  layout(1);
  numWidth_ = ask_int(c, rt::sel<"defaultWidth">, 10);
  numPrec_ = ask_int(c, rt::sel<"defaultPrec">, 2);
  fmtType_ = 'f';
  viewMode_ = kSingle;
  nResultsShown_ = 1;
  return this;
}

const rt::Class* NumVwCfg::viewClass() { return rt::class_named("NumVw"); }

// Calls no changed(), unlike the setters below, so dependents do not learn of a new mode from
// here.
NumVwCfg* NumVwCfg::viewMode(int32_t mode) {
  viewMode_ = int8_t(mode);
  return this;
}

// Both memory modes count saved measurements, the multi-value mode counts the values of one
// result, and the single mode gives 0.
int32_t NumVwCfg::nResultsInUse() {
  if (viewMode_ == kMemory || viewMode_ == kMemoryInLimits) return ask_int(client(), rt::sel<"nSaved">, 0);
  if (viewMode_ == kMultiValue) return ask_int(client(), rt::sel<"nValues">, 0);
  return 0;
}

// Announces even an unchanged count. The cast keeps 8 bits, so n must not exceed 127: 300 would be
// stored as 44.
NumVwCfg* NumVwCfg::nResultsShown(int32_t n) {
  nResultsShown_ = int8_t(n);
  changed(rt::sel<"nResultsShown:">);
  return this;
}

NumVwCfg* NumVwCfg::numWidth(int32_t w) {
  if (w == numWidth_) return this;
  numWidth_ = w;
  changed(rt::sel<"numWidth:">);
  return this;
}

NumVwCfg* NumVwCfg::numPrec(int32_t p) {
  if (p == numPrec_) return this;
  numPrec_ = p;
  changed(rt::sel<"numPrec:">);
  return this;
}

// The format is a character code, such as 'f'. Setting the current one again returns early and
// notifies nobody.
NumVwCfg* NumVwCfg::fmtType(int32_t t) {
  if (t == fmtType_) return this;
  fmtType_ = int8_t(t);
  changed(rt::sel<"fmtType:">);
  return this;
}

double NumVwCfg::number() {
  rt::Object* c = client();
  return c && c->respondsTo(rt::sel<"number">) ? c->perform(rt::sel<"number">).dbl() : kNoValue;
}

// Nothing is stored here: if the client does not take "number:", the value is dropped silently.
NumVwCfg* NumVwCfg::number(double v) {
  if (rt::Object* c = client(); c && c->respondsTo(rt::sel<"number:">)) c->perform(rt::sel<"number:">, v);
  return this;
}

// Needs both a dataValid of exactly 1 and a real number; a dataValid of 2, or the no-value marker,
// gives 0.
int32_t NumVwCfg::numberValid() {
  return ask_int(client(), rt::sel<"dataValid">, 0) == 1 && !is_no_value(number()) ? 1 : 0;
}

void* NumVwCfg::statDescrs() {
  rt::Object* c = client();
  rt::Sel op = viewMode_ == kMultiValue ? rt::Sel(rt::sel<"multiValStats">) : rt::Sel(rt::sel<"multiMemStats">);
  // The single mode has no statistics, so asking for them is reported as an error. Modes other
  // than kMultiValue and kSingle use the memory statistics.
  if (viewMode_ == kSingle) {
    error("bad view mode");
    return nullptr;
  }
  return c && c->respondsTo(op) ? c->perform(op).ptr() : nullptr;
}

NumVwCfg* NumVwCfg::standardValue(double v) {
  standardValue_ = v;
  return this;
}

NumVwCfg* NumVwCfg::numResolution(double v) {
  numResolution_ = v;
  return this;
}

Config* NumVwCfg::activate() {
  for (int slot = 0; slot < kManagerCount; ++slot)
    if (rt::Object* m = manager(slot)) m->addDependent(this);
  return ItemVwCfg::activate();
}

Config* NumVwCfg::deactivate() {
  for (int slot = 0; slot < kManagerCount; ++slot)
    if (rt::Object* m = manager(slot)) m->removeDependent(this);
  return ItemVwCfg::deactivate();
}

// The settings saved with the window are copied into the client's live managers.
void NumVwCfg::bindClientConverter() {
  auto* cell = rt::Value(client()).as<NumPC>();
  if (!cell || !*cell->converterClassName()) return;
  // A custom control read from a file names its converter's class: the application's converter of
  // that class takes its place.
  static const rt::Sel kConverters[] = {
      rt::sel<"angleUnitsConverter">,          rt::sel<"invAngleUnitsConverter">,
      rt::sel<"linearUnitsConverter">,         rt::sel<"spatialFreqUnitsConverter">,
      rt::sel<"powerDensityUnitsConverter">,   rt::sel<"volumeUnitsConverter">,
      rt::sel<"frequencyUnitsConverter">,      rt::sel<"voltageUnitsConverter">,
      rt::sel<"lateralUnitsConverter">,        rt::sel<"lateralSpatFreqUnitsConverter">,
      rt::sel<"areaUnitsConverter">,           rt::sel<"invAreaUnitsConverter">,
      rt::sel<"scanFocusLateralUnitsConverter">, rt::sel<"heightUnitsConverterI">,
      rt::sel<"heightUnitsConverter">,         rt::sel<"slopeUnitsConverter">,
      rt::sel<"phomHtRatioUnitsConverter">};
  // Without a master configuration there is no application to ask, and the candidate list stays
  // empty.
  rt::Object* app = masterConfig() ? masterConfig()->client() : nullptr;
  std::vector<rt::Object*> candidates;
  for (rt::Sel op : kConverters)
    if (app && app->respondsTo(op)) candidates.push_back(app->perform(op).obj());
  const std::string failed = cell->bindConverterFrom(candidates.data(), int(candidates.size()));
  // An unknown class is a load error of this cell: it stays without a converter.
  if (!failed.empty()) tb_printf("%s\n", failed.c_str());
}

int32_t NumVwCfg::engageClients() {
  if (!ItemVwCfg::engageClients()) return 0;
  bindClientConverter();
  for (int slot = 0; slot < kManagerCount; ++slot) {
    rt::Object*& mine = manager(slot);
    rt::Object* live = liveManager(slot);
    if (mine == live) continue;
    // The stored settings win: they are written into the client's manager, which must happen
    // before the stored one is freed below.
    if (mine && live) live->perform(rt::sel<"copyContentsFrom:">, mine);
    if (mine) {
      mine->removeDependent(this);
      mine->free();
    }
    mine = live ? live->shared() : nullptr;
    // An inactive configuration does not register here; activate() does it later.
    if (live && active()) live->addDependent(this);
  }
  return 1;
}

// The configuration keeps private copies of the settings while the cell may go away.
Config* NumVwCfg::disengageClients() {
  keepCustomClient();
  ItemVwCfg::disengageClients();
  for (int slot = 0; slot < kManagerCount; ++slot) {
    rt::Object*& m = manager(slot);
    if (!m) continue;
    m->removeDependent(this);
    // Copied while the share is still held. Because the slot then differs from the client's
    // manager, the next engageClients writes these settings back.
    rt::Object* own = m->copy();
    m->notOwner();
    m = own;
  }
  return this;
}

Config* NumVwCfg::takeOwnershipOfClients() {
  rt::Object* c = client();
  // c needs no null check of its own, since clientIsCustom() is false without a client.
  if (clientIsCustom() && c->respondsTo(rt::sel<"disconnectFromTree">)) c->perform(rt::sel<"disconnectFromTree">);
  return this;
}

void NumVwCfg::updateBecause(rt::Object* sender, rt::Sel aspect) {
  ItemVwCfg::updateBecause(sender, aspect);
  // Empty slots are null, so a null sender would match one in the loop below.
  if (!sender) return;
  const bool freed = aspect == rt::Sel(rt::sel<"free">);
  const bool changedAspect = aspect == rt::Sel(rt::sel<"changed">);
  for (int slot = 0; slot < kManagerCount; ++slot) {
    rt::Object*& m = manager(slot);
    if (sender != m) continue;
    if (freed) {
      // The manager is already going away: the slot is only cleared, so that terminate() does not
      // touch a dead object.
      m = nullptr;
      return;
    }
    if (!changedAspect) return;
    rt::Object* c = client();
    if (slot == kLimits) {
      // The client checks its limits before dependents hear of the change, so they read the
      // checked state.
      if (c && c->respondsTo(rt::sel<"checkLimits">)) c->perform(rt::sel<"checkLimits">);
      changed(rt::sel<"limitsMgr">);
    } else {
      // The other managers affect the result itself, so the client's data is marked stale; of
      // these, only the Q-DAS manager is also announced to dependents.
      if (c && c->respondsTo(rt::sel<"dataStale:">)) c->perform(rt::sel<"dataStale:">, 1);
      if (slot == kQDas) changed(rt::sel<"qDasRsltDataMgr">);
    }
    return;
  }
  if (sender != client()) return;
  static const rt::Sel passed[] = {rt::sel<"nSaved:">,  rt::sel<"accumulate::">, rt::sel<"restoreLast">,
                                   rt::sel<"clearMemory">, rt::sel<"nValues:">,  rt::sel<"minNumber:">,
                                   rt::sel<"maxNumber:">};
  for (rt::Sel s : passed)
    if (aspect == s) changed(aspect);
}

rt::Object* NumVwCfg::copy() {
  auto* c = static_cast<NumVwCfg*>(ItemVwCfg::copy());
  if (!c) return nullptr;
  for (int slot = 0; slot < kManagerCount; ++slot) {
    rt::Object* m = manager(slot);
    if (!m) continue;
    // Takes a share on the copy's behalf, because the copy's own terminate() will free one.
    m->shared();
    if (active()) m->addDependent(c);
  }
  return c;
}

void NumVwCfg::terminate() {
  for (int slot = 0; slot < kManagerCount; ++slot) {
    rt::Object*& m = manager(slot);
    if (!m) continue;
    // Unregisters before freeing, so the release cannot call back into an object being torn down.
    m->removeDependent(this);
    m->free();
    m = nullptr;
  }
  ItemVwCfg::terminate();
}
