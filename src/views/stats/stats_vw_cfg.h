// The configuration of a statistics window: a table with one column per numeric result (number
// items in a multi-value or memory mode), the stored values in rows and the chosen statistics
// under them. It keeps how many value rows show and which statistics, by their saved bits; the
// columns are its front configurations. Three kinds differ in their columns and row labels: the
// profile statistics (per-profile values, rows "1 T", "2 S", "3 D" and coloured), the process
// statistics (the measurement memory of a process window's results) and the peak, valley and
// summit statistics (one column per child result of the client).
#pragma once
#include <cstdint>
#include <string>

#include "results/numeric/result_stats.h"
#include "views/std_vw_cfg.h"

class SolidColor;

class StatsVwCfg : public StdVwCfg {
  TS_OBJECT(StatsVwCfg)
 public:
  static constexpr uint32_t kDefaultSelections = 0x834;  // Range, Mean, StdDev, NValid
  StatsVwCfg() = default;
  StatsVwCfg(const StatsVwCfg&) = default;

  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  int32_t normalViewRequired() override { return 1; }
  const char* defaultTitleSTR() override { return "Stats"; }
  const char* defaultIconLabelSTR() override { return "Stats"; }

  // The text and colour of the row label for a 0-based value index.
  virtual std::string numLabelAt(int32_t index) const;
  virtual SolidColor* numColorAt(int32_t index) const;
  // By name the label text lives in the configuration until the next call.
  const char* numLabelAtSTR(int32_t index);

  int32_t nResultsShown() const { return nResultsShown_; }
  StatsVwCfg* nResultsShown(int32_t n);
  uint32_t statSelections() const { return statSelections_; }
  // The row-position form: per statistic in table order -1, or its row among the statistic rows.
  StatsVwCfg* getStatSelections(int8_t rows[kStatCount]) const;
  StatsVwCfg* setStatSelections(const int8_t rows[kStatCount]);
  StatsVwCfg* getStatSelectionsPtr(void* rows) { return getStatSelections(static_cast<int8_t*>(rows)); }
  StatsVwCfg* setStatSelectionsPtr(void* rows) { return setStatSelections(static_cast<const int8_t*>(rows)); }

  // Attached to a window, a new statistics configuration takes its columns from it.
  Config* backConfig(Config* back) override;
  using Config::backConfig;

 protected:
  // The columns a kind takes from the window it is attached to.
  virtual void addColumnsFrom(Config*) {}
  // The view mode of a column.
  virtual int32_t columnViewMode() const { return 1; }
  // Gives a column the statistics window's font, view mode and rows, and adds it.
  void addColumn(Config* column);
  // Copies each number item of the window whose client is of the class.
  void copyColumnsOf(Config* back, const rt::Class* clientClass);

  int8_t nResultsShown_ = 5;
  int8_t reserved_ = 0;
  uint32_t statSelections_ = kDefaultSelections;

 private:
  std::string labelText_;
};

class SlcStatsVwCfg : public StatsVwCfg {
  TS_OBJECT(SlcStatsVwCfg)
 public:
  SlcStatsVwCfg() = default;
  SlcStatsVwCfg(const SlcStatsVwCfg&) = default;
  const char* defaultTitleSTR() override { return "Profile Stats"; }
  const char* defaultIconLabelSTR() override { return "Profile Stats"; }
  std::string numLabelAt(int32_t index) const override;
  SolidColor* numColorAt(int32_t index) const override;

 protected:
  void addColumnsFrom(Config* back) override;
};

class ProcStatsVwCfg : public StatsVwCfg {
  TS_OBJECT(ProcStatsVwCfg)
 public:
  ProcStatsVwCfg() = default;
  ProcStatsVwCfg(const ProcStatsVwCfg&) = default;
  const char* defaultTitleSTR() override;
  const char* defaultIconLabelSTR() override { return defaultTitleSTR(); }
  std::string numLabelAt(int32_t index) const override;

 protected:
  void addColumnsFrom(Config* back) override;
  int32_t columnViewMode() const override;
};

class AdvTxtStatsVwCfg : public StatsVwCfg {
  TS_OBJECT(AdvTxtStatsVwCfg)
 public:
  AdvTxtStatsVwCfg() = default;
  AdvTxtStatsVwCfg(const AdvTxtStatsVwCfg&) = default;
  Config* initInterface() override;

 protected:
  void addColumnsFrom(Config* back) override;
};
