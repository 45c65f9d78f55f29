// The number of processors of the machine, asked of the system once and then kept.
#pragma once

int u_num_processors();
