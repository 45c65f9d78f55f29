// A small application tree for the cell tests, rooted at "APP":
//   APP (App "Test App")
//     P_COMMENT "Comment:"          text parameter
//     P_Z "Z Angles" -> P_Z_MIN "Min", P_Z_MAX "Max"
//     B_MEASURE "Measure"           button
//     A_MISC "Misc" -> A_TIME "Time"  attributes
//     D_PV "PV: Value"              result (menu key 3) with parameter P_LIMIT "Limit"
//       D_PV_DETAIL "Detail"        result below the result
//     D_PLOT "Profile Plot"         plot (menu key 2)
//     D_HIDDEN "Hidden"             result with menu key 0
//     D_SUB "Sub Set"               data set with D_SUB_RMS "RMS" (menu key 3)
// Results record every process call in a shared log, so tests can check the order of work.
#pragma once
#include <string>
#include <vector>

#include "app/app.h"
#include "app/file_manager/file_manager.h"
#include "model/cells/data_cell.h"
#include "model/cells/data_set.h"
#include "model/cells/param_cell.h"
#include "runtime/str.h"

// A parameter cell holding a text value.
class TextParam : public ParamCell {
  TS_OBJECT(TextParam)
 public:
  TextParam() = default;
  explicit TextParam(rt::ArchiveInit a) : ParamCell(a) {}
  TextParam(const TextParam&) = default;
  rt::CharString* valueDescr() override { return value_.isNull() ? nullptr : rt::make<rt::CharString>(value_.text()); }
  rt::CharString* valueDescr(const char* text) override {
    value_.assign(text);
    setValid(1);
    changed();
    return nullptr;
  }
  using ParamCell::valueDescr;
  const rt::Class* configClass() override;
  TextParam* validNow() {
    setValid(1);
    return this;
  }
  rt::Str value_;
};

// A button cell.
class ButtonCell : public ParamCell {
  TS_OBJECT(ButtonCell)
 public:
  const rt::Class* configClass() override;
};

// A result: process computes value = source value + 1 (or 1 at the top), logs its ident, and can
// be made to fail the way a real computation does.
class ResultCell : public DataCell {
  TS_OBJECT(ResultCell)
 public:
  ResultCell() = default;
  explicit ResultCell(rt::ArchiveInit a) : DataCell(a) {}
  ResultCell(const ResultCell&) = default;
  ResultCell* process() override;
  const rt::Class* configClass() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  int32_t readOnly() const { return readOnly_; }
  double value_ = 0;
  int32_t fail_ = 0;
  int32_t readOnly_ = 0;
  const rt::Class* config_ = nullptr;
  static std::vector<std::string>& log();
};

// A data set whose map lives in the test.
class MapSet : public DataSet {
  TS_OBJECT(MapSet)
 public:
  MapSet() = default;
  MapSet(const MapSet&) = default;
  void* datamatPtr() { return map_; }
  datamat* map_ = nullptr;
  MapSet* valid(int32_t v) {
    setDataValid(v);
    return this;
  }
};

// A dependent that records what it was told.
class Watcher : public rt::Object {
  TS_OBJECT(Watcher)
 public:
  void updateBecause(rt::Object* sender, rt::Sel aspect) override {
    heard.push_back(std::string(sender ? sender->perform(rt::sel<"identSTR">).str() : "nil") + ":" + aspect.name());
  }
  std::vector<std::string> heard;
};

struct CellTree {
  CellTree();
  ~CellTree();
  CellTree(const CellTree&) = delete;
  CellTree& operator=(const CellTree&) = delete;

  App* app;
  FileManager* files;
  TextParam* comment;
  TextParam* zAngles;
  TextParam* zMin;
  TextParam* zMax;
  ButtonCell* measure;
  TextParam* misc;
  TextParam* time;
  ResultCell* pv;
  TextParam* limit;
  ResultCell* detail;
  ResultCell* plot;
  ResultCell* hidden;
  MapSet* sub;
  ResultCell* rms;
};

// The lines of a list of texts, and the list freed.
std::vector<std::string> take_lines(rt::OrdCltn* list);
