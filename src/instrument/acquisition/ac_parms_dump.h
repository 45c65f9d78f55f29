// The acquisition settings record printed field by field, one "name = value" line each with the
// equal signs lined up, for the diagnostic log; a null record prints "NULL".
#pragma once
#include <cstdio>

#include "instrument/acquisition/ac_parms.h"

void dm_dump_ac_parms(FILE* stream, const acParms* parms);
