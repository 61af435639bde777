// The top order of pass 2, one Euler equation at a time, so that separate processes can share it.
//
// A coefficient file holds the number of unknowns and the number of rows, and then for each row its
// right-hand side and the coefficients of all unknowns.

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "solver/bindings.h"
#include "solver/model.h"
#include "support/file_identity.h"
#include "support/text_file.h"

namespace zel {
namespace {

/// The significant digits of a coefficient in a file, and how far it may then be off, as a share
/// of itself: half a unit of its last digit.
constexpr int coefficient_digits = 12;
constexpr Real coefficient_rounding = 5e-12;

void write_coefficient_row(std::ostream& os, const LinearSystem& system, unsigned row) {
  os << std::setprecision(coefficient_digits) << system.B(row, 1) << "  " << system.A.row(row)
     << '\n';
}

/// Reads one file into the rows after the first `filled`, which it counts on.
bool read_coefficient_file(unsigned& filled, Matrix& A, Matrix& B, const std::string& name) {
  if (const char* role = unreadable_role(name)) return fail(name, role);
  TextFile file(name);
  if (!file) return fail(name, ": cannot open file.");
  unsigned ncols = 0;
  unsigned nrows = 0;
  if (file >> ncols && ncols != A.cols()) return fail(name, ": number of coefficients not right.");
  if (file >> nrows && (nrows > A.rows() - filled || filled + nrows == 0))
    return fail(name, ": invalid data file.");
  for (; file && nrows > 0; --nrows) {
    file >> B(++filled, 1);
    for (unsigned col = 1; col <= ncols; ++col) file >> A(filled, col);
  }
  if (!file.fail()) return true;
  return !file.said_fault(", so it is not read.") && fail(name, ": error reading data.");
}

bool read_coefficient_files(Matrix& A, Matrix& B, const std::vector<std::string>& names) {
  unsigned filled = 0;
  for (const std::string& name : names)
    if (!read_coefficient_file(filled, A, B, name)) return false;
  return filled == A.rows() || fail("The coefficient files hold only ", filled, " of the ",
                                    A.rows(), " rows: each Euler equation needs its file.");
}

void copy_lower_orders(DerivStore& store, const DerivStore& lower) {
  std::ranges::copy(lower.blocks().subspan(1), store.blocks().begin() + 1);
}

}  // namespace

/// Starts pass 2 with the orders below the top taken from a file. `equation` is 0 if all are meant.
/// Every file is read, with `read_more`, before the solution in memory is given up.
bool PerModel::start_from_lower_orders(const std::string& lower_file, unsigned equation,
                                       const std::function<bool()>& read_more) {
  if (nOrder < 2) return fail("Coefficient files need a model of order 2 or more.");
  if (!check_pert_pass()) return false;
  say("Computing coefficients for pert. variables....");
  say("Order = ", nOrder, equation != 0 ? ", equation # = " + std::to_string(equation) : "");

  DerivStore lower;
  const auto read_lower = [&] {
    say("Load lower order derivatives....");
    if (!load_for_pert_pass(lower, lower_file)) return false;
    const Unknowns top = pert_unknowns(nOrder);
    if (lower.order() < nOrder - 1 || lower.order() > nOrder || lower.nvars() != top.nvars ||
        lower.nfuncs() != top.nfuncs)
      return fail("Derivatives not match");
    return check_expansion_point(lower, lower_file) && (!read_more || read_more());
  };
  if (!start_pert_pass(read_lower)) return false;
  warn_where_shocks_act();
  copy_lower_orders(dmu, lower);
  return all_finite(dmu.values()) || pert_unknowns(0).give_up(not_finite());
}

void PerModel::compute_equation_coefficients(std::ostream& out, unsigned equation,
                                             const std::string& lower_file) {
  if (equation < 1 || equation > euler.size())
    return say("There is no Euler equation ", equation, ": they are numbered from 1 to ",
               euler.size(), '.');
  if (!check_solve_files(false, true, {lower_file}) ||
      !start_from_lower_orders(lower_file, equation))
    return;

  // A failure has said why, and leaves nothing to undo.
  std::ignore = within_memory(pert_unknowns(nOrder).where(), [&] {
    const PassBindings bindings(*this);
    warn_unless_steady_without_states();
    SymbolicDerivs derivs = setup_pert_derivatives();
    if (!check_pert_values(derivs)) return false;
    for (unsigned i = 1; i <= nEndogVars; ++i)
      if (i != equation) derivs.values()[i] = Expr();
    for (unsigned order = 1; order < nOrder; ++order) {
      print_pert_heading(order);
      form_pert_rows(order, derivs, nullptr);
    }
    return compute_coefficient_order(out, derivs);
  });
}

/// Nothing is written until all rows are known to be finite.
bool PerModel::compute_coefficient_order(std::ostream& out, SymbolicDerivs& derivs) {
  struct Row {
    MultiIndex index;
    unsigned number;
    Expr eq;
  };
  std::vector<Row> rows;
  LinearSystem system(pert_unknowns(nOrder), nEndogVars);
  form_pert_rows(nOrder, derivs, [&](const MultiIndex& index, unsigned number, const Expr& eq) {
    rows.push_back({index, number, eq});
    system.set_row(static_cast<unsigned>(rows.size()), eq);
  });
  if (!system.check_finite()) return false;

  out << system.A.cols() << ' ' << system.A.rows() << '\n';
  print_pert_heading(nOrder);
  unsigned row = 0;
  for (const auto& [index, number, eq] : rows) {
    print_row_progress(index, number, ++row);
    say(eq);
    write_coefficient_row(std::cout, system, row);
    write_coefficient_row(out, system, row);
  }
  return true;
}

void PerModel::solve_from_coefficients(const std::vector<std::string>& files,
                                       const std::string& lower_file) {
  std::vector<std::string> reads = files;
  reads.push_back(lower_file);
  if (!check_solve_files(true, true, std::move(reads))) return;
  std::optional<LinearSystem> system;
  const auto read_rows = [&] {
    print_pert_heading(nOrder);
    system.emplace(pert_unknowns(nOrder));
    system->entry_rounding = coefficient_rounding;
    return read_coefficient_files(system->A, system->B, files);
  };
  record_solve([&] {
    lower_error = 0;
    pair_units.clear();
    return within_memory(pert_unknowns(nOrder).where(), [&] {
      return start_from_lower_orders(lower_file, 0, read_rows) &&
             system->solve_into(dmu, lower_error, pair_units) && finish_pert_pass();
    });
  });
}

}  // namespace zel
