// The main window's input as the abort checks read it, apart from the program's own event record
// (the toolkit's event names and the record's clash).
#pragma once
#include <cstdint>

// 1 when an event of the window waits.
int window_input_ready();
// Reads the next event of the window: its type, key code and character. The event the caller is
// handling stays the current one.
void window_input_read(int32_t* type, int32_t* key, int32_t* character);
