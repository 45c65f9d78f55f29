// The program's last-resort message boxes (warnings, fatal errors, run-time reports) shown as the
// toolkit's own dialogs once the root layer exists: a small window of the program drawn like every
// other, answered with the keys and buttons of a dialog. Off the main thread, before the root
// exists, in background mode or for styles with three buttons, the previous presenter answers.
#pragma once
#include <cstdint>

// Makes the dialogs the message-box presenter (the one before is kept for the cases above).
void dialogs_install_box_presenter();
// The presenter itself.
int dialogs_box(uint16_t style, const char* caption, const char* text);
