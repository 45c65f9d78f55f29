// The sweep data of a numeric result in a dynamic measurement: the sweep it is bound to, the
// number of samples and, per sample, the amplitude, phase (radians), real and imaginary part of
// the five-bucket analysis; HUGE_VAL where a sample holds no value. The result owns the arrays;
// its dynamic plots point into them.
#pragma once
#include <cstdint>

struct dynMovie;

struct dynSweepData {
  const dynMovie* sweep;
  int32_t count;
  double* amplitude;
  double* phase;
  double* real;
  double* imaginary;
};
