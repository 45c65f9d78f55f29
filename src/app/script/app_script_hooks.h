// What the script interpreter asks of the program besides its operations: pending user events
// discarded (which also ends an abort already reported), the abort flag raised from the console's
// interrupt, and the abort check between statements.
#pragma once

struct bi_host;

void tqs_flush_events();
// Only sets the flag: safe in a signal handler.
void tqs_raise_abort_flag();
// 0 no abort, 1 the flag was set, 2 a remote abort, else the abort events found.
int tqs_check_abort(void* app);
// Fills the host's hooks and the program's operations.
void app_script_hooks(bi_host* host);
