// The Nova stage controller's operations: one command or request of its serial line each,
// keeping the axis records in step, homing its axes (the focus axis by running it to its limit
// on the systems that home so), and turning the controller's own lines into motion events.
#pragma once
#include "instrument/motion/motion.h"

constexpr int kNovaAxes = 6;  // axis numbers 0..5 name one axis; 6 means all

// Fills the table slots and the communication table with the Nova operations.
void mc_nova_bind(mcDriverTable* table, mcCommTable* comm);
