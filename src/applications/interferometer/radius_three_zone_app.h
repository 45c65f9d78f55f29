// The three-zone radius scale: the radii of curvature of an inner, a middle and an outer annular
// zone of a part from its slide positions under a DMI. The cat's eye is measured first, then each
// zone where it is confocal with its own masks; after every measurement the sphere fitted to the
// map gives the position's sag, and the zone radii are reduced again.
#pragma once
#include <cstdint>

#include "analysis/procedures/three_zone_radius.h"
#include "applications/app_families.h"

class NumPC;
class SelPC;
class StrPC;

TS_LEAST_APP(RadSl3ZApp, OrvaneApp, static App* newThreeZone(const rt::Class* cls);
             App* createActuators() override; App* createParameters() override; App* createAttributes() override;
             App* createChildren() override; rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);
             App* addMaskEditorChildDependents() override { return this; }
             App* removeMaskEditorChildDependents() override { return this; }
             App* measure() override; DataCell* process() override; DataSet* loadData() override;
             rt::CharString* loadDataFrom(const char* path) override; App2* generate() override;
             App* initializeZones(); App* catsEyeMode(); App* zone1Mode() { return zoneMode(1); }
             App* zone2Mode() { return zoneMode(2); } App* zone3Mode() { return zoneMode(3); }
             int32_t calc(); void* rcPtr1() { return &zones_[1].radius; } void* rcPtr2() { return &zones_[2].radius; }
             void* rcPtr3() { return &zones_[3].radius; } void* pwrPtr() { return &lastSag_; }
             int8_t measMode() const { return measMode_; } const ZoneRecord& zone(int k) const { return zones_[k]; }
             ZoneRecord& zoneRecord(int k) { return zones_[k]; }
             private: App* zoneMode(int n); double fNumber() const;
             DataCell* surfaceDataDC_ = nullptr; DataCell* dmiTestDC_ = nullptr; SelPC* measModeSel_ = nullptr; NumPC* tsFNumberPC_ = nullptr;
             NumPC* tsFNumberDisp_ = nullptr; SelPC* doneDisp_[4] = {}; NumPC* diameterPC_[3] = {};
             NumPC* diameterDisp_[3] = {}; StrPC* maskFilePC_[3] = {};
             ZoneRecord zones_[4] = {}; ThreeZoneState reduction_; int8_t measMode_ = -1; int32_t masksReady_ = 0;
             double lastSag_ = 0; double dmiSum_ = 0; int32_t dmiInitialised_ = 0;);
