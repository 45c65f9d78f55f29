// The family's applications that test one part in one set-up chosen from a list: the angles of
// wedges and prisms, and corner cubes in single or double pass. Each set-up fixes the
// interferometer's scale factors (and the refractive index) it needs.
#pragma once
#include <cstdint>

#include "applications/app_families.h"

class SelPC;

// Wedges in transmission or reflection and 90-degree prisms from outside or inside: the angles
// data set of the test and reference regions with its wedge and angle-error results, and the
// wavefront/surface map of its test area, the application's only data cells.
TS_LEAST_APP(OrvaneAngApp, OrvaneApp, static App* newAngles(const rt::Class* cls);
             App* createParameters() override; App* createAttributes() override; App* createChildren() override;
             App* addMaskEditorChildDependents() override; App* removeMaskEditorChildDependents() override;
             void updateBecause(rt::Object* sender, rt::Sel aspect) override; void terminate() override;
             App* setParameters(); int32_t isTstRefSetup(); int32_t wedgeValid(); int32_t angleErrorValid();
             int32_t beamDeviationValid(); double angleErrorFactor(); int32_t lateralCalRequired() override;
             int32_t acqMaskRequired() override; rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);
             private: DataCell* iy_ = nullptr; DataCell* angles_ = nullptr; DataCell* surface_ = nullptr;
             SelPC* setupSel_ = nullptr; SelPC* setupAttr_ = nullptr; rt::Object* index_ = nullptr;
             int32_t indexEditable_ = 1; int32_t guard_ = 1;);

// The two corner-cube maps over its wavefront, each with its profile, and "Cube Setup:" in the
// interferometer group, whose choice sets the scale factors single or double pass needs.
TS_LEAST_APP(CornCubeApp, OrvaneApp, static App* newCornerCube(const rt::Class* cls);
             App* createParameters() override; App* createChildren() override;
             App* addMaskEditorChildDependents() override; App* removeMaskEditorChildDependents() override;
             void updateBecause(rt::Object* sender, rt::Sel aspect) override; void terminate() override;
             App* setParameters(); int32_t cubeSetup(); SelPC* setupTypeCell() { return cubeSel_; } rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);
             private: DataCell* maps_[3] = {}; DataCell* profiles_[3] = {}; SelPC* cubeSel_ = nullptr; int32_t guard_ = 1;);
