#include "core/errors.h"
#include "core/hooks.h"
#include "plots/tidegraph/tg_buffer.h"

namespace {
constexpr const char* kTexts[] = {"ERR_BAD_COLOR_SET",         "ERR_BAD_COLOR_TABLE",   "ERR_BAD_PARAMETER",
                                  "ERR_GOPEN_FAILED",          "ERR_GRAPHIC_WINDOW_TOO_SMALL",
                                  "ERR_TIDEGRAPH_ABORTED",     "ERR_UNSUPPORTED_VIDEO"};
bool own(int err) { return err >= ERR_BAD_COLOR_SET && err <= ERR_UNSUPPORTED_VIDEO; }
}  // namespace

const char* tg_error_text(int err) {
  if (err == 0) return "No Error";
  return own(err) ? kTexts[err - ERR_BAD_COLOR_SET] : "Invalid error number";
}

void tg_print_error(int err) {
  if (err == 0) return;
  if (own(err))
    tb_printf("Tidegraph: %s\n", tg_error_text(err));
  else
    tb_printf("Tidegraph: Invalid error number %d\n", err);
}

void tg_report_error(const char* name, int err) {
  tb_printf("%s", name ? name : "");
  if (err == 0) {
    tb_printf("\n");
    return;
  }
  tb_printf(": ");
  if (err >= 1 && err < ERR_COUNT)
    tb_print_err(err);
  else
    tg_print_error(err);
}
