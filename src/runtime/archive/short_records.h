// Records of a class whose last fields came later: files written before them hold the shorter
// record, which the reader takes as well, leaving the missing fields as the class makes them.
#pragma once
#include <cstddef>

namespace rt::archive {

// The last `count` fields of the named class may be missing from its records (a later call for
// the same class replaces the count). Answers true, so that a source can call it from a static.
bool accept_short_records(const char* className, size_t count);
// How many trailing fields of the class may be missing: 0 unless accepted above.
size_t short_record_fields(const char* className);

}  // namespace rt::archive
