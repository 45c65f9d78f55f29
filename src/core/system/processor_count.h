// The number of processors the process may run on (all of the machine's unless it is held to
// some), asked of the system once and then kept.
#pragma once

int u_num_processors();
