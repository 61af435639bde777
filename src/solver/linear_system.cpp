#include "solver/linear_system.h"

#include <iomanip>
#include <iostream>
#include <string>

#include "expression/sum.h"
#include "solver/block_solve.h"
#include "solver/nodes/implicit.h"
#include "solver/nodes/recursive.h"
#include "support/assertion.h"
#include "support/capacity.h"

namespace zel {

bool Unknowns::check_size() const {
  constexpr Real block_overhead = 128;  // in the store, its symbolic twin and its evaluation
  return check_capacity("The derivative store of pass " + std::to_string(pass),
                        DerivStore::count_blocks(order, nvars) * nfuncs, "derivatives",
                        2 * sizeof(Real) + block_overhead / nfuncs) &&
         check_system_size();
}

bool Unknowns::check_system_size() const {
  constexpr Real copies = 1.25;  // the matrix, and the block of it that is being solved
  const bool by_schur = pass == 1 && order == 1;
  const Real nrows = by_schur ? nvars + nfuncs : count();
  return check_capacity(
      "The linear system of pass " + std::to_string(pass) + " at order " + std::to_string(order),
      nrows, "unknowns", copies * nrows * sizeof(Real));
}

std::string Unknowns::where() const {
  return "in pass " + std::to_string(pass) + " at order " + std::to_string(order);
}

bool Unknowns::give_up(std::string_view reason) const {
  return fail("Solve failed ", where(), ": ", reason);
}

std::string_view not_finite() {
  return implicit_order_message_given()
             ? "a value is not finite."
             : "a value is not finite. Is the steady state within every function's domain?";
}

void extract_linear_equation(unsigned row, const Expr& eq, Matrix& A, Matrix& B,
                             std::size_t shift) {
  const auto add_unknown = [&](const Expr& unknown, Real coef) {
    if (unknown.type() != EX_RECURSIVE)
      say(__FILE__, ':', __LINE__, ": Invalid expression: coef() = ", coef,
          ", type = ", unknown.type(), ", argu() = ", unknown, "\n  In: ", eq);
    KESTRUM_ASSERT(unknown.type() == EX_RECURSIVE);
    const std::size_t position = unknown.as<ExRecursive>().position();
    if (position <= shift)
      say(__FILE__, ':', __LINE__, ": Invalid expression:\n  shif0 = ", shift, ", idx = ", position,
          ", type = ", eq.type(), '\n', eq);
    KESTRUM_ASSERT(position > shift);
    A(row, position - shift) += coef;
  };
  switch (eq.type()) {
    case EX_NONE:
      break;
    case EX_CONST:
      B(row, 1) -= eq->value;
      break;
    case EX_ADD:
      B(row, 1) -= eq.as<ExAdd>().constant();
      for (const SumTerm& term : eq.as<ExAdd>().seqn()) add_unknown(term.argu(), term.coef());
      break;
    default:
      add_unknown(eq, 1);
  }
}

LinearSystem::LinearSystem(const Unknowns& wanted, unsigned parts)
    : unknowns(wanted),
      A(static_cast<unsigned>(wanted.count()) / parts, static_cast<unsigned>(wanted.count())),
      B(A.rows(), 1) {}

void LinearSystem::set_row(unsigned row, const Expr& eq) {
  extract_linear_equation(row, eq, A, B, static_cast<std::size_t>(unknowns.known()));
}

bool LinearSystem::check_finite() const {
  return (all_finite(A) && all_finite(B)) || unknowns.give_up(not_finite());
}

bool LinearSystem::solve_into(DerivStore& store) {
  if (!check_finite()) return false;
  if (!lapack_has_room()) return unknowns.give_up(out_of_memory);
  const LUSolve solved = solve_by_blocks(A, B);
  if (solved.singular()) return unknowns.give_up("the linear system is singular.");
  if (!all_finite(B)) return unknowns.give_up(not_finite());
  warn_of_lost_digits(solved.error, "the linear system", unknowns.pass, unknowns.order);

  std::cout << "\n# " << unknowns.order << "-order derivatives, Total = " << B.rows() << '\n'
            << std::setprecision(7);
  auto solution = B.begin();
  for (const MultiIndex& index : unknowns.indices()) {
    std::cout << index;
    for (Real& derivative : store[index]) {
      derivative = *solution++;
      std::cout << " : " << derivative;
    }
    std::cout << '\n';
  }
  std::cout << '\n';
  return true;
}

void print_row_progress(const MultiIndex& index, unsigned number, unsigned row) {
  say(index, " : ", number, " : ", row);
}

}  // namespace zel
