// The view of a number item: one numeric parameter or result shown as label, value and, by the
// configuration's layout bits, a pass/fail mark, the limits, the parameter's minimum and maximum
// or a slider; a result is judged against its limits and coloured green or red. In the multiple
// modes the item is a column instead: label, units, a window of value rows (the values of a
// multi-value result, or the stored measurements) and the chosen statistic rows.
//
// Every text the view makes is an owned string: items are drawn on the user-interface thread while
// scripts run on another, so no text buffer is shared between items.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"
#include "results/numeric/result_stats.h"
#include "runtime/char_string.h"
#include "views/item_vw.h"

class NumVwCfg;
class Slider;
class StringLayer;

// One row of a layout table: the layout bits and the menu text (marker, name, padding).
struct num_layout_row {
  int32_t layout;
  std::string text;
};

class NumVw : public ItemVw {
  TS_OBJECT(NumVw)
 public:
  // Layout bits.
  static constexpr int32_t kLabel = 0x01, kUnits = 0x02, kPassFail = 0x04, kLimits = 0x08, kStacked = 0x10,
                           kUnitsBelow = 0x20, kSlider = 0x40, kMinMax = 0x80;
  NumVw() = default;
  explicit NumVw(rt::ArchiveInit a) : ItemVw(a) {}

  static NumVw* createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView);
  NumVwCfg* numConfig() const;

  // ---- layouts
  // The table for the client: with the limit layouts when it has user limits. The Layout submenu
  // leaves out what the cell cannot show (a slider on a read-only item, the bounds of a result, the
  // limits of a cell without user limits).
  virtual std::vector<num_layout_row> layoutTable();
  rt::OrdCltn* layoutMenuCltn();
  NumVw* selectLayout(rt::Object* entry);
  NumVw* doLayout() override;
  virtual NumVw* formatSingle();

  // ---- the single value
  virtual NumVw* updateNumber();
  NumVw* clearData();
  double number() const { return number_; }
  int32_t numberValid() const { return numberValid_; }
  std::string numberSTR() const;
  std::string valueSTR(double x, bool valid) const;
  StringLayer* numLayer() const { return numLayer_; }
  StringLayer* unitsLayer() const { return unitsLayer_; }
  StringLayer* passFailLayer() const { return passFailLayer_; }
  StringLayer* loLimitLayer() const { return loLimitLayer_; }
  StringLayer* hiLimitLayer() const { return hiLimitLayer_; }
  StringLayer* minNumberLayer() const { return minNumberLayer_; }
  StringLayer* maxNumberLayer() const { return maxNumberLayer_; }
  Slider* sliderLayer() const { return slider_; }
  std::string labelSTR() const;
  std::string unitsSTR() const;
  virtual NumVw* selectUnits() { return this; }

  // ---- limits, pass/fail, colours and slider
  virtual NumVw* updateLimits();
  const limits_values& limits() const { return limits_; }
  int32_t limitsStateAt(int index) const;
  std::string passFailSTR() const;
  std::string hiLimitSTR() const;
  std::string loLimitSTR() const;
  std::string nominalValueSTR() const;
  std::string hiAllowanceSTR() const;
  std::string loAllowanceSTR() const;
  virtual std::string minNumberSTR() const;
  virtual std::string maxNumberSTR() const;
  std::string dashText() const;
  NumVw* setColors();
  NumVw* updateSlider();
  NumVw* updateResults();

  // ---- multiple modes
  virtual NumVw* updateNumbers();
  NumVw* formatMultiple();
  const std::vector<double>& values() const { return values_; }
  int32_t nResults() const { return int32_t(values_.size()); }
  int32_t firstResultShown() const { return firstResultShown_; }
  NumVw* firstResultShown(int32_t index);
  std::string numberAsStrAt(int index) const;
  const std::vector<StringLayer*>& numberLayers() const { return numberLayers_; }
  // The statistic rows: entry i of the codes is the row of statistic record i, or -1.
  NumVw* setStatSelections(const int8_t codes[kStatCount]);
  NumVw* setStatSelectionsPtr(void* codes) { return setStatSelections(static_cast<const int8_t*>(codes)); }
  // The record shown in a row, or null.
  statDescr* statDescrAt(int32_t row) const;
  std::string statAsStrAt(int row) const;
  int32_t nStatsSelected() const { return nStatsSelected_; }
  const std::vector<double>& stats() const { return stats_; }
  const std::vector<StringLayer*>& statLayers() const { return statLayers_; }
  // The longest row text in characters; the height of a row.
  int32_t maxColWidth();
  int32_t layerHeight() const;

  // ---- menus, entry dialogs and report text
  Menu1* menu() override;
  rt::OrdCltn* formatMenuCltn();
  NumVw* selectFmtType(rt::Object* entry);
  NumVw* numberFromUser();
  NumVw* numWidthFromUser();
  NumVw* numPrecFromUser();
  NumVw* hiLimitFromUser();
  NumVw* loLimitFromUser();
  NumVw* nominalValueFromUser();
  NumVw* hiAllowanceFromUser();
  NumVw* loAllowanceFromUser();
  virtual rt::OrdCltn* limitsMenuCltn();
  rt::OrdCltn* hiLimitTypeMenuCltn() { return limitTypeMenuCltn(true); }
  rt::OrdCltn* loLimitTypeMenuCltn() { return limitTypeMenuCltn(false); }
  NumVw* hiLimitTypeSpecFromUser() { return limitType(true, 1); }
  NumVw* hiLimitTypeNaturalBoundFromUser() { return limitType(true, 2); }
  NumVw* loLimitTypeSpecFromUser() { return limitType(false, 1); }
  NumVw* loLimitTypeNaturalBoundFromUser() { return limitType(false, 2); }
  // The adjustment (the result's linear mapping) and the Q-DAS values.
  rt::OrdCltn* mapMenuCltn();
  rt::OrdCltn* qDasMenuCltn();
  std::string mapScaleSTR() const;
  std::string mapOffsetSTR() const;
  NumVw* mapScaleFromUser();
  NumVw* mapOffsetFromUser();
  NumVw* updateQDasValues();
  std::string standardValueSTR() const;
  std::string resolutionSTR() const;
  NumVw* standardValueFromUser() { return qDasFromUser(0); }
  NumVw* resolutionFromUser() { return qDasFromUser(1); }
  // The report text in format 0 (as shown), 1 (comma), 2 (tab) or 3 (one line).
  virtual std::string asText(int format);
  rt::CharString* asTextNew(int32_t format);

  // A custom result says of which quantity its units are, and which unit it keeps.
  std::string identityUnitsText() override;

  int leftButtonDown() override;
  int middleButtonDown() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 protected:
  // Sizes a layer to its default extent, 6 pixels wider unless the item is borderless.
  void sizeLayer(StringLayer* l);
  StringLayer* textLayer(const std::string& text);
  // The layer for a layout bit: made (and put on the item) when missing, released when not wanted.
  void keepLayer(StringLayer*& slot, bool wanted, const std::string& text);
  void releaseLayer(StringLayer*& slot);
  void releaseRows();
  // The item's extent from the last layer placed.
  void extentFrom(Layer* last);
  // An entry whose submenu that operation of the item builds when it is opened.
  Menu* onDemandMenu(const char* text, rt::Sel childOp);
  // An entry that sends that operation to the item.
  Menu* itemEntry(const std::string& text, rt::Sel op);
  rt::OrdCltn* limitTypeMenuCltn(bool high);
  NumVw* limitType(bool high, int32_t type);
  NumVw* qDasFromUser(int which);
  // Whether the mapping manager is there and active.
  bool mappingActive() const;
  // The class of the item's window configuration is (or derives from) the named one.
  bool windowIs(const char* className) const;
  // Whether the menu offers "Adjustment" and "Q-DAS".
  virtual bool offersAdjustment() const;
  virtual bool offersQDas() const;
  // Whether the item has a units text, and that text.
  virtual bool showsUnits() const { return false; }
  virtual std::string unitsLayerText() const { return ""; }
  // The layers of the single mode for the layout bits, made, brought up to date or released.
  void keepSingleLayers(int32_t layout);
  // The slider of layout bit 0x40: made (and put on the item) when missing, released when not wanted.
  void keepSlider(bool wanted);
  // The text of the pass/fail layer.
  virtual std::string passFailLayerText() const { return " " + passFailSTR() + " "; }
  // The units text of the multiple modes.
  virtual std::string multipleUnitsText() const { return unitsLayer_ ? unitsSTR() : " "; }
  // What follows a value in a menu entry ("" here; a unit-aware item adds its units text).
  virtual std::string entryUnitsText() const { return ""; }
  // Entries the menu opens with, and the text of its last entry.
  virtual void addLeadingEntries(Menu1*) {}
  virtual const char* deleteEntryText() const { return "Delete .."; }
  // A manager's value, and a value for a manager: plain here, in the item's unit where it has one.
  virtual double managerNumber(rt::Object* m, rt::Sel plain, rt::Sel inUnits) const;
  virtual void managerSet(rt::Object* m, rt::Sel plain, rt::Sel inUnits, double v);
  // A bound of the client in the unit the item shows (an unbounded end stays unbounded).
  virtual double boundShown(double v) const { return v; }
  // Sends a typed number to the client.
  virtual void numberToClient(double v);
  // Asks the user for a number below the item: the value, or no value when left without one.
  double askNumber(const char* description, double initial, double lo, double hi, bool* escaped);
  bool multiple() const { return viewMode_ != 0; }
  std::string layerText(StringLayer* l) const;
  // The limits in the order of their menu: high, low, nominal, high and low allowance.
  std::string limitSTR(int which) const;
  bool limitCopy(int which, double* v) const;
  NumVw* limitFromUser(int which);

  StringLayer* numLayer_ = nullptr;
  StringLayer* unitsLayer_ = nullptr;
  Slider* slider_ = nullptr;
  StringLayer* passFailLayer_ = nullptr;
  StringLayer* loLimitLayer_ = nullptr;
  StringLayer* hiLimitLayer_ = nullptr;
  StringLayer* minNumberLayer_ = nullptr;
  StringLayer* maxNumberLayer_ = nullptr;
  double number_ = 0;
  int32_t numberValid_ = 0;
  limits_values limits_{};
  std::vector<StringLayer*> numberLayers_, statLayers_;
  std::vector<double> values_, stats_;
  int32_t numWidth_ = 10;
  int32_t colWidth_ = 0;
  int32_t numPrec_ = 2;
  char fmtType_ = 'f';
  char viewMode_ = 0;
  int32_t firstResultShown_ = 0;
  rt::Object* limitsMgr_ = nullptr;
  rt::Object* mappingMgr_ = nullptr;
  rt::Object* qDasRsltDataMgr_ = nullptr;
  std::vector<rt::Object*> formatEntries_;
  int32_t nStatsSelected_ = 0;
  int8_t statSelections_[kStatCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  double standardValue_ = 0, resolution_ = 0;
  bool standardValueValid_ = false, resolutionValid_ = false;
};
