/*
 * Shows a time value as text and lets the user change either the time or the way it is written.
 * The configuration passes reads and writes of the time on to its client cell by selector, and
 * keeps the format key and the user's own format itself. The view asks the configuration for both,
 * turns them into text through timeSTR, and hands menu choices and typed input back to it. A
 * change of format returns to the view as an update from the configuration, which is where the
 * text is rebuilt and measured again.
 */
#include "views/time_vw.h"

#include <cmath>
#include <ctime>
#include <string>

#include "model/cells/cell_text.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/controls/time_edit.h"
#include "toolkit/events/event_queue.h"

TS_CLASS(TimeVwCfg, ItemVwCfg, TS_ITEM_VW_CFG_DESC "i*", rt::Archivable::yes, TS_FIELDS(formatKey_, userFormat_),
         TS_OP("viewClass", viewClass), TS_OP("time", time), TS_OP("time:", time), TS_OP("timeValid", timeValid),
         TS_OP("formatKey", formatKey), TS_OP("formatKey:", formatKey), TS_OP("userFormatSTR", userFormatSTR),
         TS_OP("userFormatSTR:", userFormatSTR));
TS_CLASS(TimeVw, ValueItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("formatMenuCltn", formatMenuCltn), TS_OP("selectFormat:", selectFormat),
         TS_OP("formatFromUser", formatFromUser), TS_OP("timeFromUser", timeFromUser));

namespace {

// The index here is the format key. The key is archived with the configuration, so changing the
// order would give stored items another format.
constexpr const char* kFormats[TimeVwCfg::kFormatCount] = {TimeVwCfg::kDefaultFormat, "%m/%d/%y", "%H:%M:%S",
                                                           "%d-%b-%y:%H:%M:%S", "%d/%m/%y:%H:%M:%S"};
// A calendar text holds fewer characters than this.
constexpr size_t kTextRoom = 80;
constexpr const char* kTooLong = "******";

}  // namespace

// ---- configuration

const char* TimeVwCfg::standardFormat(int32_t key) { return key >= 0 && key < kFormatCount ? kFormats[key] : nullptr; }

Config* TimeVwCfg::initInterface() {
  ItemVwCfg::initInterface();
  labelSTR(cells::text_of(client(), "labelSTR").c_str());
  return this;
}

const rt::Class* TimeVwCfg::viewClass() { return TimeVw::staticClass(); }

double TimeVwCfg::time() {
  rt::Object* c = client();
  return c && c->respondsTo(rt::sel<"time">) ? c->perform(rt::sel<"time">).dbl() : 0;
}

// Sends the time to the cell and raises no change here; a client that does not answer "time:" is
// left alone.
TimeVwCfg* TimeVwCfg::time(double seconds) {
  if (rt::Object* c = client(); c && c->respondsTo(rt::sel<"time:">)) c->perform(rt::sel<"time:">, seconds);
  return this;
}

int32_t TimeVwCfg::timeValid() {
  rt::Object* c = client();
  return c && c->respondsTo(rt::sel<"dataValid">) ? int32_t(c->perform(rt::sel<"dataValid">).integer()) : 0;
}

TimeVwCfg* TimeVwCfg::formatKey(int32_t key) {
  if (key == formatKey_) return this;
  formatKey_ = key;
  changed(rt::sel<"formatKey:">);
  return this;
}

// Both key and text are compared: typing the stored text while a standard format is current still
// switches to the user format. The key is set directly, not through formatKey(), so dependents get
// one notice, after both fields are in place.
TimeVwCfg* TimeVwCfg::userFormatSTR(const char* text) {
  if (formatKey_ == kUserFormat && userFormat_.view() == (text ? text : "")) return this;
  formatKey_ = kUserFormat;
  userFormat_.assign(text ? text : "");
  changed(rt::sel<"userFormatSTR:">);
  return this;
}

const char* TimeVwCfg::formatSTR() const {
  // Any key outside 0 to 4, not just kUserFormat, falls through to the user's text.
  const char* f = standardFormat(formatKey_);
  return f ? f : userFormat_.text();
}

rt::Object* TimeVwCfg::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object* answer = ItemVwCfg::awakeFrom(filer);
  // An empty format would make calendarText answer asterisks for each time, so the default takes
  // its place.
  if (userFormat_.view().empty()) userFormat_.assign(kDefaultFormat);
  return answer;
}

// ---- view

std::string TimeVw::calendarText(double seconds, const char* format) {
  // Infinity and NaN have no defined conversion to time_t; they are shown as time 0.
  const std::time_t t = std::isfinite(seconds) ? std::time_t(seconds) : 0;
  std::tm local{};
  localtime_r(&t, &local);
  char text[kTextRoom];
  // strftime answers 0 both for an empty text and for one that does not fit.
  const size_t n = format && *format ? std::strftime(text, sizeof text, format, &local) : 0;
  return n ? std::string(text, n) : kTooLong;
}

std::string TimeVw::formatSecondsHMS(double seconds) {
  // Infinity must leave here: the subtractions below would give NaN. The eight blanks match the
  // width of "01:02:05".
  if (std::isinf(seconds) && seconds > 0) return std::string(8, ' ');
  // For 3725 seconds: hours 1, minutes floor(125 / 60) = 2, rest 5, giving "01:02:05". Hours are
  // not wrapped at 24, so 90000 seconds give "25:00:00".
  const double hours = std::floor(seconds / 3600);
  const double minutes = std::floor((seconds - hours * 3600) / 60);
  const double rest = seconds - hours * 3600 - minutes * 60;
  char text[64];
  std::snprintf(text, sizeof text, "%02.0f:%02.0f:%02.0f", hours, minutes, rest);
  return text;
}

TimeVwCfg* TimeVw::timeConfig() const {
  return config_ && config_->isKindOf(TimeVwCfg::staticClass()) ? static_cast<TimeVwCfg*>(config_) : nullptr;
}

std::string TimeVw::timeSTR() {
  TimeVwCfg* cfg = timeConfig();
  if (!cfg) return "";
  const bool shown = cfg->active() && cfg->timeValid();
  // An editable item ignores the format key; infinity stands for "no value" and comes back as
  // blanks.
  if (!cfg->readOnly()) return formatSecondsHMS(shown ? cfg->time() : INFINITY);
  const double t = shown ? cfg->time() : 0;
  std::string text = calendarText(t, cfg->formatSTR());
  // No time keeps the value's width, in blanks.
  if (t == 0) text.assign(text.size(), ' ');
  return text;
}

Menu1* TimeVw::menu() {
  std::vector<Menu*> kind;
  // Only a read-only item shows a calendar text, so only it offers formats. The entries come from
  // formatMenuCltn, reached by selector.
  if (config_ && config_->readOnly()) {
    auto* formats = static_cast<AdHocMenu*>(Menu::str(AdHocMenu::staticClass(), "Value Format"));
    formats->childObject(this);
    formats->childSelector(rt::sel<"formatMenuCltn">);
    kind.push_back(formats);
  }
  return standardMenu(kind);
}

rt::OrdCltn* TimeVw::formatMenuCltn() {
  TimeVwCfg* cfg = timeConfig();
  auto* list = rt::make<rt::OrdCltn>();
  // Cleared before the early return, so that selectFormat cannot match a choice against entries of
  // an earlier menu.
  formatEntries_.clear();
  if (!cfg) return list;
  const double example = cfg->timeValid() ? cfg->time() : double(std::time(nullptr));
  const int32_t key = cfg->formatKey();
  auto add = [&](std::string text, bool current) {
    // The first of the two leading blanks gives way to the mark, so marked and unmarked entries
    // stay aligned.
    text[0] = current ? '*' : ' ';
    Menu1* e = entry(text.c_str(), rt::sel<"selectFormat:">);
    formatEntries_.push_back(e);
    list->add(e);
    return e;
  };
  // The standard formats go in first and in key order; selectFormat takes an entry's position as
  // its key.
  for (int32_t k = 0; k < TimeVwCfg::kFormatCount; ++k)
    add("  " + calendarText(example, TimeVwCfg::standardFormat(k)), k == key);
  Menu1* special = add("  Special", key == TimeVwCfg::kUserFormat);
  special->append(entry(calendarText(example, cfg->userFormatSTR()).c_str(), rt::sel<"selectFormat:">));
  special->append(entry("Change", rt::sel<"formatFromUser">));
  return list;
}

TimeVw* TimeVw::selectFormat(rt::Object* chosen) {
  TimeVwCfg* cfg = timeConfig();
  if (!cfg) return this;
  Menu* node = Menu::ofChoice(chosen);
  // The user format is the answer unless one of the first five entries was chosen. The example
  // under "Special" therefore needs no test of its own.
  int32_t key = TimeVwCfg::kUserFormat;
  for (int32_t i = 0; i < TimeVwCfg::kFormatCount && i < int32_t(formatEntries_.size()); ++i)
    if (node && formatEntries_[size_t(i)] == node) key = i;
  cfg->formatKey(key);
  return this;
}

TimeVw* TimeVw::formatFromUser() {
  TimeVwCfg* cfg = timeConfig();
  if (!cfg) return this;
  const std::string typed = textFromUser(" Enter time format ", 30, cfg->userFormatSTR());
  cfg->userFormatSTR(typed.c_str());
  return this;
}

TimeVw* TimeVw::timeFromUser() {
  TimeVwCfg* cfg = timeConfig();
  if (!cfg) return this;
  // Infinity opens the field without a value, and the same value read back below means that none
  // was entered, so the cell keeps its time.
  TimeEdit* field = TimeEdit::time(TimeEdit::staticClass(), cfg->timeValid() ? cfg->time() : INFINITY);
  LabelValue* box = LabelValue::createInterfaceForLabelSTR(field, " Enter time ");
  box->borderWidth(2);
  placeBelow(box);
  EventQ::flush();
  box->edit();
  // The number is taken out before the box is freed; the field is not used after that.
  const double seconds = field->asDouble();
  box->free();
  if (!(std::isinf(seconds) && seconds > 0)) cfg->time(seconds);
  return this;
}

int TimeVw::leftButtonDown() {
  if (!config_ || config_->readOnly()) return 1;
  if (pressedInside()) timeFromUser();
  return 1;
}

bool TimeVw::redrawsOn(rt::Sel aspect) { return ValueItemVw::redrawsOn(aspect) || aspect == rt::Sel(rt::sel<"time">); }

void TimeVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  ValueItemVw::updateBecause(sender, aspect);
  if (sender && sender == config_ &&
      (aspect == rt::Sel(rt::sel<"formatKey:">) || aspect == rt::Sel(rt::sel<"userFormatSTR:">)))
    whileErased([this] {
      refresh();
      doLayout();
    });
}
