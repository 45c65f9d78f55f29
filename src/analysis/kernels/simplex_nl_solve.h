// The downhill (Nelder-Mead) simplex minimiser family. A derived class supplies the objective; the
// base holds the simplex and runs the search. Vectors come from the allocation hooks and are
// released by free_vectors() or the destructor.
#pragma once
#include <cstdint>

class SimplexNLSolve {
 public:
  // n unknowns, at most max_iterations reshaping steps per solve.
  SimplexNLSolve(int32_t n, int32_t max_iterations);
  virtual ~SimplexNLSolve();
  SimplexNLSolve(const SimplexNLSolve&) = delete;
  SimplexNLSolve& operator=(const SimplexNLSolve&) = delete;

  // Evaluates the n + 1 vertices, then reshapes the simplex until the relative spread
  // 2 |f_high - f_low| / (|f_high| + |f_low|) of the vertex values falls below the tolerance (0), or
  // prints "Too many iterations in SIMPLEX\n" after the iteration limit (1). Either way vertex 0
  // is then the best vertex and values[0] its objective value. ERR_NO_MEM when the vectors could
  // not be allocated.
  virtual int solve();
  virtual double objective(const double* x);
  virtual void evaluate_vertex(int32_t i);

  // False when the constructor could not allocate the vectors.
  bool ready() const { return vertices != nullptr; }
  void free_vectors();

  int32_t n;
  double tolerance = 1e-10;
  int32_t iterations = 0;
  int32_t max_iterations;
  double* values = nullptr;     // n + 1
  double** vertices = nullptr;  // n + 1 arrays of n
  double* centroid = nullptr;   // work vectors of n, used only inside solve
  double* trial = nullptr;
  double* spare = nullptr;
  int32_t evaluations = 0;

 private:
  double try_vertex(int32_t high, double factor);
};
