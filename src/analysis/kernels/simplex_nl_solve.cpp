#include "analysis/kernels/simplex_nl_solve.h"

#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"

SimplexNLSolve::SimplexNLSolve(int32_t n_, int32_t max_iterations_) : n(n_), max_iterations(max_iterations_) {
  if (n <= 0) return;
  const size_t m = size_t(n) + 1;
  // One block: values, the work vectors and the vertex rows, then the table of vertex pointers.
  const size_t doubles = m + 3 * size_t(n) + m * size_t(n);
  void* block = dm_alloc(doubles * sizeof(double) + m * sizeof(double*));
  if (!block) return;
  std::memset(block, 0, doubles * sizeof(double) + m * sizeof(double*));
  double* d = static_cast<double*>(block);
  values = d;
  centroid = d + m;
  trial = centroid + n;
  spare = trial + n;
  double* rows = spare + n;
  vertices = reinterpret_cast<double**>(d + doubles);
  for (size_t i = 0; i < m; ++i) vertices[i] = rows + i * size_t(n);
}

SimplexNLSolve::~SimplexNLSolve() { free_vectors(); }

void SimplexNLSolve::free_vectors() {
  if (values) dm_free(values);
  values = centroid = trial = spare = nullptr;
  vertices = nullptr;
}

double SimplexNLSolve::objective(const double*) { return 0.0; }

void SimplexNLSolve::evaluate_vertex(int32_t i) {
  values[i] = objective(vertices[i]);
  ++evaluations;
}

// Moves the worst vertex through the centroid of the others by the factor (-1 reflects, 2 expands,
// 0.5 contracts); the move is kept when it improves on the worst vertex.
double SimplexNLSolve::try_vertex(int32_t high, double factor) {
  const double f1 = (1.0 - factor) / n;
  const double f2 = f1 - factor;
  for (int32_t j = 0; j < n; ++j) trial[j] = centroid[j] * f1 - vertices[high][j] * f2;
  const double f = objective(trial);
  ++evaluations;
  if (f < values[high]) {
    values[high] = f;
    for (int32_t j = 0; j < n; ++j) {
      centroid[j] += trial[j] - vertices[high][j];
      vertices[high][j] = trial[j];
    }
  }
  return f;
}

int SimplexNLSolve::solve() {
  if (!ready()) return ERR_NO_MEM;
  const int32_t m = n + 1;
  for (int32_t i = 0; i < m; ++i) evaluate_vertex(i);
  iterations = 0;
  int result = 0;
  for (;;) {
    int32_t low = 0, high, next;
    if (values[0] > values[1]) {
      high = 0;
      next = 1;
    } else {
      high = 1;
      next = 0;
    }
    for (int32_t i = 0; i < m; ++i) {
      if (values[i] <= values[low]) low = i;
      if (values[i] > values[high]) {
        next = high;
        high = i;
      } else if (values[i] > values[next] && i != high) {
        next = i;
      }
    }
    const double denom = std::fabs(values[high]) + std::fabs(values[low]);
    const double spread = denom > 0.0 ? 2.0 * std::fabs(values[high] - values[low]) / denom : 0.0;
    bool stop = spread < tolerance;
    if (!stop && iterations >= max_iterations) {
      tb_printf("Too many iterations in SIMPLEX\n");
      result = 1;
      stop = true;
    }
    if (stop) {
      if (low != 0) {
        double t = values[0];
        values[0] = values[low];
        values[low] = t;
        double* v = vertices[0];
        vertices[0] = vertices[low];
        vertices[low] = v;
      }
      return result;
    }
    ++iterations;
    for (int32_t j = 0; j < n; ++j) {
      double s = 0.0;
      for (int32_t i = 0; i < m; ++i) s += vertices[i][j];
      centroid[j] = s;
    }
    // The centroid kept here is the sum over all vertices; try_vertex's factors account for it.
    double f = try_vertex(high, -1.0);
    if (f <= values[low]) {
      try_vertex(high, 2.0);
    } else if (f >= values[next]) {
      const double worst = values[high];
      f = try_vertex(high, 0.5);
      if (f >= worst) {
        // No single move helps: shrink every vertex halfway towards the best one.
        for (int32_t i = 0; i < m; ++i) {
          if (i == low) continue;
          for (int32_t j = 0; j < n; ++j) vertices[i][j] = 0.5 * (vertices[i][j] + vertices[low][j]);
          evaluate_vertex(i);
        }
      }
    }
  }
}
