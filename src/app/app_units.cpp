#include "app/app_units.h"

#include "runtime/object.h"

void AppUnits::release() {
  auto free_slot = [](rt::Object*& o) {
    if (o) o->free();
    o = nullptr;
  };
  for (rt::Object*& c : converters_) free_slot(c);
  for (rt::Object*& c : phaseContexts_) free_slot(c);
}
