/*
 * Writes selected acquisition settings to a stream in a fixed order, sending integers through one
 * shared helper and formatting the mask address and the doubles on their own.
 */
#include "instrument/acquisition/ac_parms_dump.h"

#include <cstdint>
#include <initializer_list>

#include "core/errors.h"

namespace {

// Widening to long long lets 8, 16 and 32-bit fields share one format.
struct AcParmsField {
  const char* name;
  long long value;
};

void print_fields(FILE* s, std::initializer_list<AcParmsField> list) {
  // The padding of 14 fits ramp_gain_dflt exactly; a longer name would push its equal sign out of
  // line.
  for (const AcParmsField& f : list) u_fprintf_flush(s, "%-14s = %lld\n", f.name, f.value);
}

}  // namespace

void dm_dump_ac_parms(FILE* s, const acParms* p) {
  if (!p) {
    u_fprintf_flush(s, "NULL\n");
    return;
  }
  // The mask is known to a reader by the low bits of its address.
  u_fprintf_flush(s, "%-14s = %#6.6x\n", "mask", unsigned(reinterpret_cast<uintptr_t>(p->mask) & 0xFFFFFFFFu));
  print_fields(s, {{"n_buckets", p->n_buckets},
             {"ramp_mux", p->ramp_mux},
             {"ramp_cal", p->ramp_cal},
             {"ramp_gain", p->ramp_gain},
             {"ramp_gain_dflt", p->ramp_gain_dflt},
             {"sfac_limit", p->sfac_limit}});
  // Doubles bypass print_fields, whose value is an integer and would lose the fraction.
  u_fprintf_flush(s, "%-14s = %5.3f\n", "target_intens", p->target_intens);
  u_fprintf_flush(s, "%-14s = %5.3f\n", "target_range", p->target_range);
  print_fields(s, {{"sw_llc", p->sw_llc},
             {"light_level", p->light_level},
             {"min_mod", p->min_mod},
             {"min_mod_count", p->min_mod_count},
             {"n_sat_skip", p->n_sat_skip},
             {"n_bright_skip", p->n_bright_skip},
             {"do_avg", p->do_avg},
             {"avg_count", p->avg_count},
             {"avg_keep_sat", p->avg_keep_sat},
             {"awm_enable", p->awm_enable}});
}
