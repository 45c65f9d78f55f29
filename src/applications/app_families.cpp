/*
 * Builds feature records by writing flags through member pointers.
 */
#include "applications/app_families.h"

appFeatures features_of(std::initializer_list<Feature> set) { return features_edit(appFeatures{}, {}, set); }

appFeatures features_edit(appFeatures base, std::initializer_list<Feature> clear, std::initializer_list<Feature> set) {
  for (Feature f : clear) base.*f = 0;
  // Setting comes last, so a flag in both lists ends as 1.
  for (Feature f : set) base.*f = 1;
  return base;
}
