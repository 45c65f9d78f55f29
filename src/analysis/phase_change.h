// The phase change of light on reflection from a material of refractive index n and absorption k,
// used to correct heights measured across different materials.
#pragma once

// At normal incidence, in radians, in (-pi, pi]. n and k within 1e-6 of 0 count as 0.
double pcor_normal(double n, double k);
// At an incidence angle in degrees, through air: the mean of the s and p phases in degrees. The two
// phases (each in (-90, 90) degrees) go to s_phase and p_phase when those are given.
double pcor_oblique(double n, double k, double angle, double* s_phase, double* p_phase);
