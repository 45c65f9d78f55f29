/*
 * Minimises objective() by the downhill simplex (Nelder-Mead) method. The n + 1 starting points
 * must be in the vertex rows before solve(), which values them, lets iterate() move one vertex a
 * step until the values agree closely enough, and leaves the best point in row 0. vertexSum is
 * carried from step to step, so inside the loop vertices change through replace() alone.
 */
#include "analysis/kernels/simplex_nl_solve.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/hooks.h"

SimplexNLSolve::SimplexNLSolve(int32_t n) : dimension(n) {
  if (n <= 0) return;
  const size_t m = size_t(n) + 1;
  // One block: values, the work vectors and the vertex rows, then the table of vertex pointers.
  const size_t doubles = m + 3 * size_t(n) + m * size_t(n);
  // With n = 2 this is 15 doubles (3 values, 6 of work, 6 coordinates) followed by 3 row pointers.
  void* block = dm_alloc(doubles * sizeof(double) + m * sizeof(double*));
  if (!block) return;
  std::memset(block, 0, doubles * sizeof(double) + m * sizeof(double*));
  double* d = static_cast<double*>(block);
  values = d;
  vertexSum = d + m;
  reflected = vertexSum + n;
  candidate = reflected + n;
  double* rows = candidate + n;
  vertices = reinterpret_cast<double**>(d + doubles);
  for (size_t i = 0; i < m; ++i) vertices[i] = rows + i * size_t(n);
}

SimplexNLSolve::~SimplexNLSolve() { free_vectors(); }

// values is the start of the single block, so freeing it releases every vector.
void SimplexNLSolve::free_vectors() {
  if (values) dm_free(values);
  values = vertexSum = reflected = candidate = nullptr;
  vertices = nullptr;
}

double SimplexNLSolve::objective(const double*) { return 0.0; }

double SimplexNLSolve::evaluate_vertex(int32_t i) { return values[i] = objective(vertices[i]); }

void SimplexNLSolve::replace(int32_t w, const double* p, double value) {
  values[w] = value;
  for (int32_t k = 0; k < dimension; ++k) {
    // The sum needs the old coordinate, so it is updated before the overwrite.
    vertexSum[k] += p[k] - vertices[w][k];
    vertices[w][k] = p[k];
  }
}

// True when the evaluation limit ended the search.
bool SimplexNLSolve::iterate() {
  const int32_t n = dimension;
  int32_t w = 0;
  for (int32_t i = 1; i <= n; ++i)
    if (values[i] > values[w]) w = i;
  for (int32_t k = 0; k < n; ++k) {
    double s = 0.0;
    for (int32_t i = 0; i <= n; ++i) s += vertices[i][k];
    vertexSum[k] = s;
  }
  for (;;) {
    const int32_t first = w == 0 ? 1 : 0;
    int32_t lo = first, hi2 = first;
    for (int32_t i = first; i <= n; ++i) {
      if (i == w) continue;
      if (values[i] < values[lo]) lo = i;
      if (values[i] > values[hi2]) hi2 = i;
    }
    // Both values 0 give no number, which is not convergence.
    const double r = 2.0 * std::fabs(values[hi2] - values[lo]) / (std::fabs(values[hi2]) + std::fabs(values[lo]));
    if (tolerance > r) return false;
    if (evaluations > maxEvaluations) {
      std::fputs("Too many iterations in SIMPLEX\n", stderr);
      return true;
    }
    const double* vw = vertices[w];
    const double dn = double(n);
    // Mirrors the worst vertex through the mean of the others, using the full sum: for n = 2, a
    // sum of 3 and a worst coordinate of 3 give 3 - 6 = -3.
    for (int32_t k = 0; k < n; ++k) reflected[k] = (2.0 / dn) * vertexSum[k] - (2.0 / dn + 1.0) * vw[k];
    const double yr = objective(reflected);
    ++evaluations;
    if (yr < values[lo]) {
      // The same numbers give 4.5 - 10.5 = -6, twice as far from the mean of 0.
      for (int32_t k = 0; k < n; ++k) candidate[k] = (3.0 / dn) * vertexSum[k] - (3.0 / dn + 2.0) * vw[k];
      const double ye = objective(candidate);
      ++evaluations;
      if (ye < yr)
        replace(w, candidate, ye);
      else
        replace(w, reflected, yr);
    } else if (yr < values[hi2]) {
      replace(w, reflected, yr);
    } else {
      // Outside the simplex when the reflection at least improved on the highest vertex, else
      // inside; the contracted point is kept whatever its value.
      const double a = yr < values[w] ? 1.5 : 0.5, b = yr < values[w] ? 0.5 : -0.5;
      for (int32_t k = 0; k < n; ++k) candidate[k] = (a / dn) * vertexSum[k] - (a / dn + b) * vw[k];
      const double yc = objective(candidate);
      ++evaluations;
      replace(w, candidate, yc);
    }
    // The former second highest is next even if the new point came out worse, which stops that
    // point from being reflected straight back.
    w = hi2;
  }
}

// Returns 1 both when it cannot start and when the limit ended the search; in the second case row
// 0 still holds the best point found.
int SimplexNLSolve::solve() {
  const int32_t n = dimension;
  if (n <= 0 || !ready()) return 1;
  evaluations = 0;
  for (int32_t i = 0; i <= n; ++i) values[i] = objective(vertices[i]);
  evaluations += n + 1;
  const bool limit = iterate();
  int32_t best = 0;
  for (int32_t i = 1; i <= n; ++i)
    if (values[i] < values[best]) best = i;
  if (best != 0) {
    const double t = values[0];
    values[0] = values[best];
    values[best] = t;
    for (int32_t k = 0; k < n; ++k) {
      const double c = vertices[0][k];
      vertices[0][k] = vertices[best][k];
      vertices[best][k] = c;
    }
  }
  return limit ? 1 : 0;
}
