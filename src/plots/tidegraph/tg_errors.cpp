/*
 * Looks up the texts of error numbers and prints them, with zero standing for success.
 */
#include "core/errors.h"
#include "core/hooks.h"
#include "plots/tidegraph/tg_buffer.h"

const char* tg_error_text(int err) {
  if (err == 0) return "No Error";
  const char* name = plot_error_name(err);
  return name ? name : "Invalid error number";
}

void tg_print_error(int err) {
  if (err == 0) return;
  if (is_plot_error(err))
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
  // Numbers from 1 to below ERR_COUNT go to the shared error printer; the rest, negatives
  // included, get this library's prefix.
  if (err >= 1 && err < ERR_COUNT)
    tb_print_err(err);
  else
    tg_print_error(err);
}
