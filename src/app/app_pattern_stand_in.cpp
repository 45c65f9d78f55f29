// The pattern the application runs while no pattern editor answers for one: a new rectangular
// pattern on the application's stage (4 x 4 positions 10 mm apart from the stage's origin,
// measuring at each when an instrument is present), run from its start or continued where an
// interrupted run stopped.
#include <map>
#include <string>

#include "app/app.h"
#include "app/app_cell_values.h"
#include "app/app_pattern_host.h"
#include "hardware/stage_control_mgr.h"
#include "runtime/char_string.h"

namespace {

struct StandIn {
  ScPatternDesc desc;
  int32_t posAryIndex = -1;
  std::string statuses;  // the run's own record of each map cell's status
};

std::map<const App*, StandIn>& stand_ins() {
  static std::map<const App*, StandIn> m;
  return m;
}

}  // namespace

rt::CharString* app_stand_in_pattern_run(App* app, rt::Object* stageControlMgr, bool continuing) {
  if (!stageControlMgr || !stageControlMgr->isKindOf(SCMgr::staticClass())) return nullptr;
  auto* sc = static_cast<SCMgr*>(stageControlMgr);
  StandIn& p = stand_ins()[app];
  if (p.desc.type == SC_PAT_NONE) {
    p.desc.type = SC_PAT_RECT;
    sc_pat_set_defaults(p.desc, sc->getLinUnit(), sc->getAngUnit(), sc->stageInfo().si != nullptr);
  }
  if (continuing && p.posAryIndex < 0) return rt::make<rt::CharString>(" The pattern has not been run \n or it has completed. ");
  if (!continuing) {
    p.posAryIndex = -1;
    p.statuses.clear();
  }
  PatternRunSettings s;
  s.type = p.desc.type;
  s.operation = p.desc.operation;
  AppPatternHost host(app, sc);
  bool completed = false;
  std::string text = app_run_stage_pattern(app, sc, p.desc, &p.posAryIndex, s, &host, &completed, &p.statuses);
  if (completed) p.posAryIndex = -1;
  if (text.empty() && completed) {
    // The retry reads the statuses this run recorded, not a window that may not be showing.
    const int mode = app_cells::keyOf(app, "P_AUTO_PATTERN_RETRY");
    const int passes = int(app_cells::numberOf(app, "P_PATTERN_SITE_RETRIES"));
    text = sc_pat_auto_retry(p.desc, p.statuses, mode, passes, host.outOfLimitsChar(),
                             [&](ScPatternDesc& d, std::string& st) {
                               int32_t index = -1;
                               return app_run_stage_pattern(app, sc, d, &index, s, &host, nullptr, &st);
                             });
  }
  return text.empty() ? nullptr : rt::make<rt::CharString>(text.c_str());
}
