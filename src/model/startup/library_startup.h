// The library's start-up as the program runs it: the real start-up steps of the device-event
// multiplexer, the surface-fit tables, the fixed-point FFT tables and the unit factor table.
#pragma once

// Installs the four steps in the library's start-up record.
void installLibraryStartupSteps();
// Installs the steps, then runs the library's one-time start-up (later calls return at once).
void startLibrary();
