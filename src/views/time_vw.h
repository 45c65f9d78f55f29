// The time item: shows a time cell in a window. An editable cell (a delay, an interval) shows
// hours:minutes:seconds and is edited by a click; a read-only one (a measurement's time stamp)
// shows a calendar time in one of five standard formats or a format of the user's, chosen from its
// "Value Format" menu.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/str.h"
#include "views/item_vw_cfg.h"
#include "views/value_items.h"

class TimeVwCfg : public ItemVwCfg {
  TS_OBJECT(TimeVwCfg)
 public:
  static constexpr int32_t kUserFormat = -1, kFormatCount = 5;
  static constexpr const char* kDefaultFormat = "%a %b %d %H:%M:%S %Y";
  // The standard formats by key.
  static const char* standardFormat(int32_t key);

  TimeVwCfg() : ItemVwCfg(16) {}
  TimeVwCfg(const TimeVwCfg&) = default;
  Config* initInterface() override;
  const rt::Class* viewClass() override;
  double time();
  TimeVwCfg* time(double seconds);
  int32_t timeValid();
  int32_t formatKey() const { return formatKey_; }
  TimeVwCfg* formatKey(int32_t key);
  const char* userFormatSTR() const { return userFormat_.text(); }
  // Selects the user format, also when the text is the one stored.
  TimeVwCfg* userFormatSTR(const char* text);
  // The format the key chooses.
  const char* formatSTR() const;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;

 private:
  int32_t formatKey_ = 0;
  rt::Str userFormat_{kDefaultFormat};
};

class TimeVw : public ValueItemVw {
  TS_OBJECT(TimeVw)
 public:
  TimeVw() = default;
  explicit TimeVw(rt::ArchiveInit a) : ValueItemVw(a) {}
  // The calendar text of a time in a format: "******" when it comes out empty or 80 characters
  // and more.
  static std::string calendarText(double seconds, const char* format);
  // Hours, minutes and seconds ("01:02:05"), or as many blanks for no value (+infinity).
  static std::string formatSecondsHMS(double seconds);

  std::string timeSTR();
  std::string valueSTR() override { return timeSTR(); }
  Menu1* menu() override;
  rt::OrdCltn* formatMenuCltn();
  TimeVw* selectFormat(rt::Object* chosen);
  TimeVw* formatFromUser();
  TimeVw* timeFromUser();
  int leftButtonDown() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

 protected:
  bool redrawsOn(rt::Sel aspect) override;

 private:
  TimeVwCfg* timeConfig() const;
  std::vector<Menu*> formatEntries_;
};
