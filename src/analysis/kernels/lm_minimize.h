// A single-precision Levenberg-Marquardt least-squares minimiser with a forward-difference
// Jacobian: the classic trust-region algorithm (QR factorisation with column pivoting, the
// Levenberg-Marquardt parameter search, Givens updates), carried here in floats.
//
// Its machine precision is 2.22044604926e-08 (not the float epsilon): the forward-difference
// step of parameter j is sqrt(2.22044604926e-08) |x_j| (that square root alone for x_j = 0), and
// the "no further progress" tests compare against it. The smallest positive magnitude of the
// parameter search is the double minimum converted to float, that is 0.
#pragma once

// Residual function: m residuals of the n parameters into fvec. *flag is 1 for an evaluation at a
// trial point, 2 for one made to build the Jacobian; setting it negative stops the minimisation.
using lm_residual_fn = void (*)(int m, int n, const float* x, float* fvec, int* flag);

// The machine precision the minimiser works with.
constexpr float kLmEpsilon = 2.22044604926e-08f;

// Minimises the sum of squares of the m residuals over the n parameters x (start point in,
// solution out) with ftol = xtol = tol, gtol = 0, at most 200 (n + 1) evaluations, variables
// scaled by the Jacobian's column norms and a step bound factor of 100. *nfev (may be null)
// receives the number of residual evaluations. Answers the termination code:
//   0 improper input (n < 1, m < n, tol < 0) or no memory, x unchanged
//   1 actual and predicted relative reductions of the sum of squares both at most tol
//   2 relative change of the parameters at most tol       3 both 1 and 2
//   4 residuals orthogonal to the Jacobian's columns      5 200 (n + 1) evaluations used
//   6 tol too small: no further reduction of the sum      7 tol too small: no further change of x
//   negative: the flag the residual function set
// Work memory goes through the allocation hooks; nothing is printed. Re-entrant.
int lmdif1_f(lm_residual_fn fcn, int m, int n, float* x, float tol, int* nfev);
