/*
 * Defines the five result cells declared in the header through one macro each.
 */
#include "results/texture/texture_results.h"

TS_NAMED_RESULT_DEF(RskuDC, "Rsk/Rku", "D_RSKU")
TS_NAMED_RESULT_DEF(RzDDC, "RzDIN", "D_RZ_DIN")
TS_NAMED_RESULT_DEF(RzIDC, "RzISO", "D_RZ_ISO")
TS_NAMED_RESULT_DEF(R3zIDC, "R3zISO", "D_R3Z_ISO")
TS_NAMED_RESULT_DEF(SwHtDC, "Swedish Ht", "D_SW_HT")
