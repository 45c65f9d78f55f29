// The downhill (Nelder-Mead) simplex minimiser family. A derived class supplies the objective; the
// user fills the n + 1 start vertices, calls solve() and reads the best vertex back from slot 0.
#pragma once
#include <cstdint>

class SimplexNLSolve {
 public:
  // n unknowns; tolerance 1e-10, at most 1000 objective evaluations per solve.
  explicit SimplexNLSolve(int32_t n);
  virtual ~SimplexNLSolve();
  SimplexNLSolve(const SimplexNLSolve&) = delete;
  SimplexNLSolve& operator=(const SimplexNLSolve&) = delete;

  // Reflects, expands and contracts the highest vertex (never shrinks the simplex) until the
  // relative spread 2 |f_hi2 - f_lo| / (|f_hi2| + |f_lo|) of the others falls below the
  // tolerance (0), or prints "Too many iterations in SIMPLEX\n" on the standard error stream once
  // more than maxEvaluations objective values were taken (1). Either way vertex 0 is then the best
  // vertex and values[0] its objective value. 1 at once for n <= 0 or vectors that could not be
  // allocated.
  virtual int solve();
  virtual double objective(const double* x);
  virtual double evaluate_vertex(int32_t i);

  // False when the constructor could not allocate the vectors.
  bool ready() const { return vertices != nullptr; }
  void free_vectors();

  int32_t dimension;
  double tolerance = 1e-10;
  int32_t evaluations = 0;
  int32_t maxEvaluations = 1000;
  double* values = nullptr;     // n + 1
  double** vertices = nullptr;  // n + 1 arrays of n

 private:
  // Work vectors of n, used only inside solve.
  double* vertexSum = nullptr;
  double* reflected = nullptr;
  double* candidate = nullptr;

  bool iterate();
  void replace(int32_t w, const double* p, double value);
};
