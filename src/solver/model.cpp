#include "solver/model.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "expression/leaves.h"
#include "solver/random/random_data.h"
#include "solver/taylor/derivative_file.h"
#include "support/file_identity.h"
#include "support/input_frame.h"
#include "support/number_format.h"
#include "support/text_file.h"

namespace zel {
namespace {

bool check_count(const char* what, std::size_t actual, std::size_t expected) {
  return actual == expected || fail("Invalid number of ", what, ": ", actual, ':', expected);
}

/// What else the named file is in this run, if anything: written over, it would lose what that role
/// put there or has still to read; read, it would give what the run writes, or no derivative data.
const char* other_role(const std::string& name) {
  if (is_output_file(file_identity(name))) return " is the output file";
  return role_in_run(name);
}

/// The same for a file that a solve reads, which cannot be standard output's of any kind either.
const char* role_against_reading(const std::string& name) {
  if (const char* role = other_role(name)) return role;
  return leads_to_standard_output(name) ? " takes standard output" : nullptr;
}

/// Pass 2 reads back what pass 1 writes, which a pipe or a device does not keep.
bool check_kept(const std::string& name) {
  const char* kind = kind_that_keeps_nothing(name);
  return kind == nullptr ||
         fail(name, " is ", kind,
              ", which does not keep what pass 1 writes for pass 2 to read back.");
}

std::vector<Real> values_of(std::span<const Expr> variables) {
  std::vector<Real> values(variables.size());
  std::ranges::transform(variables, values.begin(), get_value);
  return values;
}

}  // namespace

const char* role_in_run(const std::string& name) {
  // Written, a pipe or a terminal that the run reads commands from would run what it is given.
  if (const std::optional<FileIdentity> node = node_identity(name);
      node && is_command_source(*node))
    return " is a command file of this run";
  const std::optional<FileIdentity> file = file_identity(name);
  if (!file) return nullptr;
  if (is_standard_output(file)) return " takes standard output";
  if (file == file_identity(random_data_file())) return " is the random data file";
  return nullptr;
}

void PerModel::init(std::string model_name, unsigned order, unsigned nendog, unsigned nstate,
                    unsigned npert) {
  name = std::move(model_name);
  nOrder = declared_order = order;
  nEndogVars = nendog;
  nStateVars = nstate;
  nPertVars = npert;
  nStateVars1 = nstate + npert;
  ready = solve_failed = false;
  pass1_file.clear();
  KESTRUM_ASSERT(nOrder != 0 && nEndogVars != 0 && nStateVars1 != 0);
}

void PerModel::clear() {
  for (const Expr& symbol : atom) set_definition(symbol, Expr());
  std::string kept = std::move(known_file);
  *this = PerModel();
  known_file = std::move(kept);
}

bool PerModel::check() const {
  if (!order_valid()) return fail("Invalid order: ", nOrder);
  if (!check_count("state variables", state.size(), nStateVars) ||
      !check_count("endogenous variables", endog.size(), nEndogVars) ||
      !check_count("Euler equations", euler.size(), endog.size()) ||
      !check_count("transition functions", trans.size(), state1.size()) ||
      !check_count("perturbastion variables", pert.size(), nPertVars))
    return false;
  if (std::ranges::any_of(trans, &Expr::null))
    return fail("Less transition functions than required.");
  if (!check_atoms()) return false;
  if (nStateVars == 0) return true;
  if (!check_count("t+1 endogenous variables", endog1.size(), nEndogVars) ||
      !check_count("t+1 state variables", state1.size(), nStateVars))
    return false;
  // A transition is checked when it is declared, but a variable in it may get its role later.
  for (const Expr& symbol : state1)
    if (const std::string circle = circular_definition(symbol); !circle.empty())
      return fail(circle);
  return true;
}

bool PerModel::has_role(const Expr& symbol) const {
  // Atoms are bound, and so is a variable that was declared endogenous after it was made.
  if (symbol.as<ExSymbol>().bound() || symbol == agent) return true;
  return std::ranges::any_of(
      std::array{&state, &state1, &endog, &endog1, &dummy, &dummy1, &pert},
      [&](const std::vector<Expr>* list) { return std::ranges::count(*list, symbol) != 0; });
}

void PerModel::solve() {
  record_solve([&] {
    // What pass 2 would refuse is refused before pass 1 takes its time and overwrites the file,
    // and pass 2 reads back the file that pass 1 writes.
    const bool reads_back = nPass == 0 && nStateVars > 0 && nPertVars > 0;
    std::vector<std::string> reads;
    if (reads_back) reads.push_back(derivative_file_name());
    if (!check_solve_files(nPass != 2 || nPertVars > 0, nPass == 2, std::move(reads)) ||
        (reads_back && !check_kept(deriv_file)))
      return false;
    if (nPass != 1 && !check_pert_pass()) return false;
    // Pass 1 keeps the endogenous variables' values as its expansion point, and pass 2 takes them.
    if (nPass == 0 && nPertVars > 0 && !check_weighed_rows(values_of(endog))) return false;
    if (nPass != 2) warn_where_shocks_act();  // pass 2 alone does once it has read its file
    if (nPass != 2 && !within_memory("in pass 1", [&] { return compute_state_derivatives(); }))
      return false;
    if (nPass == 0) known_file = deriv_file;
    if (nPass == 1) return true;
    // However pass 2 ends, pass 1's file waits no longer.
    struct Pass1FileSettled {
      PerModel& model;
      ~Pass1FileSettled() { model.keep_pass1_file(); }
    } settled{*this};
    // A solve that failed leaves `nPass` alone, so that the next one starts where this one did.
    if (!within_memory("in pass 2", [&] { return compute_pert_derivatives(); })) return false;
    nPass = 2;
    return true;
  });
}

void PerModel::record_solve(const std::function<bool()>& solve) {
  solution_given_up = false;
  const bool solved = solve();
  if (solution_given_up) solve_failed = !solved && !ready;
}

void PerModel::give_up_solution() {
  ready = false;
  solution_given_up = true;
}

const std::string& PerModel::derivative_file_name() {
  if (deriv_file.empty()) deriv_file = derivative_file();
  return deriv_file;
}

bool PerModel::check_derivative_file() {
  const char* role = other_role(derivative_file_name());
  return role == nullptr || fail(deriv_file, role, ", and cannot take derivative data.");
}

bool PerModel::check_solve_files(bool writes, bool reads_pass1, std::vector<std::string> reads) {
  if (writes && !check_derivative_file()) return false;
  if (reads_pass1 && nStateVars > 0 && nPertVars > 0) reads.push_back(known_file);
  return std::ranges::all_of(reads, [](const std::string& file) {
    const char* role = role_against_reading(file);
    return role == nullptr || fail(file, role, ", and cannot be read by the solve.");
  });
}

bool PerModel::write_derivatives(bool hold_name) {
  if (!check_derivative_file()) return false;
  if (hold_name) return write_derivative_file(dmu, deriv_file, &pass1_draft);
  const bool written = write_derivative_file(dmu, deriv_file);
  if (pass1_draft != nullptr) {
    // Pass 2 of a whole solve: its file replaces the earlier one, or the earlier one stays.
    const std::unique_ptr<WholeFile> draft = std::move(pass1_draft);
    if (written)
      draft->forget();
    else if (!draft->undo())
      say(deriv_file, " could not be put back as it was before the solve.");
    if (!written) pass1_file.clear();
  }
  if (!written) return false;
  if (same_file(deriv_file, pass1_file)) pass1_file.clear();  // what pass 1 wrote there is gone
  return true;
}

void PerModel::keep_pass1_file() {
  if (pass1_draft == nullptr) return;
  const std::unique_ptr<WholeFile> draft = std::move(pass1_draft);
  if (name_derivative_file(*draft, deriv_file))
    say(deriv_file, " holds the derivatives of pass 1 only, those in the state variables.");
  else
    pass1_file.clear();
}

bool PerModel::read_derivatives() {
  if (const char* role = unreadable_role(derivative_file_name())) return fail(deriv_file, role);
  TextFile file(deriv_file);
  if (!file) return fail("Cannot open input file ", deriv_file);
  return read_derivative_file(dmu, file, deriv_file);
}

bool PerModel::load_derivatives() {
  say("Load derivatives from file....");
  // Until a number has been read, the solution in memory stays.
  if (!check_belief_capacity()) return false;
  if (!read_derivatives()) return fail("Load derivatives failed!");

  const auto nstates = static_cast<std::size_t>(count_belief_states());
  ready =
      dmu.nfuncs() == nEndogVars * nstates && dmu.nvars() == nStateVars1 && dmu.order() == nOrder;
  if (ready) {
    make_belief_states();
    solve_failed = false;
    return true;
  }
  say("Model and derivatives not match.");
  std::cout << "In model: ";
  if (nstates > 1) std::cout << "belief states:" << nstates << ", ";
  say("policy functions:", nEndogVars, ", variables: ", nStateVars1, ", order:", nOrder);
  return fail("In derivatives: policy function:", dmu.nfuncs(), ", variables: ", dmu.nvars(),
              ", order: ", dmu.order());
}

bool PerModel::check_derivatives() const {
  const unsigned nfuncs = nEndogVars * nDiscState();
  if (dmu.m_known_orders != nOrder + 1 || dmu.order() != nOrder)
    return fail("Model ", name, ": inadequate order. ", dmu.m_known_orders, '|', nOrder, '|',
                dmu.order());
  if (dmu.nvars() != nStateVars1 || x.size() != nStateVars1)
    return fail("Model ", name, ": inadequate x-vars. ", dmu.nvars(), '|', nStateVars1, '|',
                x.size());
  if (dmu.nfuncs() != nfuncs || endog.size() != nEndogVars)
    return fail("Model ", name, ": inadequate nfunc. ", dmu.nfuncs(), '|', nfuncs, '|', nEndogVars,
                '|', endog.size());
  return true;
}

void PerModel::print_derivatives(std::ostream& os) const {
  if (!order_valid()) return say("Model not defined!");
  if (!ready) return say("Derivatives not computed nor loaded!");
  use_report_format(os);
  const char* after_heading = nStateVars > 1 ? "\n" : ": ";
  os << "\n\nSteady state values of  state variables" << after_heading;
  write_row(os, dmu.xstar(), output_width);
  os << "Steady state values of policy functions" << after_heading;
  write_row(os, dmu.values(), output_width);
  for (unsigned order = 1; order <= nOrder; ++order) {
    os << order << "-order derivatives" << after_heading;
    for (const MultiIndex& index : multi_indices(order, dmu.nvars()))
      write_row(os, dmu[index], output_width);
  }
  if (!(os << std::endl)) say("Write derivative data failed.");
}

}  // namespace zel
