// Cells the application keeps equivalent: the light level in counts and in percent (of the pair
// in use: the dynamic one while the dynamic manager drives the light level), and the minimum
// modulation of the automatic focus and of the automatic tilt. The application's own reactions
// are off while it writes the partner, so the copy does not echo back.
#include "app/app.h"
#include "views/params/num_pc.h"

namespace {

NumPC* number_cell(App* app, const char* ident) {
  ParamCell* c = app->cellWithIdent(ident);
  return c && c->isKindOf(NumPC::staticClass()) ? static_cast<NumPC*>(c) : nullptr;
}

// Writes the partner's number with the reactions off.
void write_quietly(App* app, NumPC* to, double value) { app->setNumberQuietly(to, value); }

void copy_number(App* app, const char* from, const char* to) {
  NumPC* a = number_cell(app, from);
  if (a && a->dataValid()) write_quietly(app, number_cell(app, to), a->number());
}

}  // namespace

App* App::setLightLevelPctPC() {
  NumPC* level = number_cell(this, lightLevelIdent());
  if (level && level->dataValid()) write_quietly(this, number_cell(this, lightLevelPctIdent()), 100 - level->number() * 100 / 255);
  return this;
}

App* App::setLightLevelPC() {
  NumPC* pct = number_cell(this, lightLevelPctIdent());
  if (pct && pct->dataValid()) write_quietly(this, number_cell(this, lightLevelIdent()), 255 - 2.55 * pct->number());
  return this;
}

App* App::setAutoTiltMinModPctPC() {
  copy_number(this, "P_FOCUS_MIN_MOD_PCT", "P_AUTO_TILT_MIN_MOD_PCT");
  return this;
}

App* App::setFocusMinModPctPC() {
  copy_number(this, "P_AUTO_TILT_MIN_MOD_PCT", "P_FOCUS_MIN_MOD_PCT");
  return this;
}

double App::stepTrim() {
  NumPC* trim = number_cell(this, "P_STEP_TRIM");
  if (!trim) return 0;
  write_quietly(this, number_cell(this, "A_STEP_TRIM"), trim->number());
  return trim->number();
}
