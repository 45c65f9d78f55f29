// Prints the selectors the bundled applications' windows send that nothing answers, one line
// each: kind, application, receiving class, selector, where it is sent from. Exits 0, or 1 when
// some application could not be loaded.
//   selector_inventory <cfg directory>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "platform/present/headless_presenter.h"
#include "platform/present/presenter.h"
#include "runtime/class.h"
#include "runtime/error_hook.h"
#include "selector_inventory.h"
#include "toolkit/display/display.h"
#include "toolkit/layers/border_layer.h"
#include "toolkit/platform/gp_window.h"

namespace {

// The applications are built and their windows opened only to be asked: what they report goes to
// standard error and the walk goes on.
void log_only(rt::Object*, const char* fmt, va_list args) {
  std::vfprintf(stderr, fmt, args);
  std::fputc('\n', stderr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: selector_inventory <cfg directory>\n");
    return 2;
  }
  if (!rt::freeze_classes()) return 1;
  rt::set_error_hook(&log_only);
  present::HeadlessPresenter screen(1024, 768);
  present::set_presenter(&screen);
  if (gp_initialize() != 0) return 1;
  GpRect r{0, 0, 1024, 768};
  windowId* main = gp_createMain(&r);
  Display* display = main ? Display::overWindow(main) : nullptr;
  if (!display) return 1;
  currentMedium = display;
  auto* root = rt::make<BorderLayer>();
  root->borderWidth(0);
  root->originExtent(0, pt_make(1024, 768));
  baseLayer = root;
  root->show();
  int status = 0;
  std::map<std::string, std::pair<int, int>> counts;  // per kind: sent, unanswered
  for (const inventory::Sent& s : inventory::collect_all(argv[1], root)) {
    if (s.kind == "load") status = 1;
    ++counts[s.kind].first;
    counts[s.kind].second += s.answered ? 0 : 1;
    if (!s.answered)
      std::printf("%s\t%s\t%s\t%s\t%s\n", s.kind.c_str(), s.application.c_str(), s.receiver.c_str(), s.selector.c_str(),
                  s.where.c_str());
  }
  for (const auto& [kind, n] : counts) std::fprintf(stderr, "%s: %d sent, %d unanswered\n", kind.c_str(), n.first, n.second);
  root->free();
  baseLayer = nullptr;
  gp_shutdown();
  present::set_presenter(nullptr);
  return status;
}
