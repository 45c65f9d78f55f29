// A test application keeping a region list and map and processing single frames (registered by
// the load test, shared with the manipulation test).
#pragma once
#include <vector>

#include "applications/app_families.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/result_records.h"
#include "runtime/class_def.h"

// An interferometer application that keeps a region list and map, and processes single frames:
// it records what the load hands it and answers as the test says.
class KeepingApp : public OrvaneApp {
  TS_OBJECT(KeepingApp)
 public:
  int32_t regionListRequired() override { return 1; }
  int32_t regionMapRequired() override { return 1; }
  void* regionListPtr() { return &list; }
  void* regionMapPtr() { return &regions; }
  int32_t processRegionList() override {
    listSeen = list.count;
    ++processed;
    return regionMessage;
  }
  int32_t processEFI(void* sys, const windowInfo* window, acmat* frames, datamat* scratch, datamat* map,
                     datamat* errMap, dfAttr* errAttr, int32_t* uiErr) override {
    efiArgs = {sys, const_cast<windowInfo*>(window), frames, scratch, map, errMap, errAttr};
    *uiErr = efiMessage;
    return efiAnswer;
  }
  void terminate() override {
    dm_free_short(&regions);
    region_list_empty(&list);
    OrvaneApp::terminate();
  }
  regionList list{};
  shortmat regions{};
  int32_t regionMessage = 0, listSeen = -1, processed = 0, efiMessage = 0, efiAnswer = 1;
  std::vector<void*> efiArgs;
};
