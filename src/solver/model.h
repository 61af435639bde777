#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "expression/node.h"
#include "solver/linear_system.h"
#include "solver/nodes/recursive.h"
#include "solver/summary_stats.h"
#include "solver/taylor/packed_deriv.h"
#include "support/simple_matrix.h"
#include "support/whole_file.h"

namespace zel {

/// How far the probabilities in a row of a transition matrix may be from summing to 1.
inline constexpr Real matrix_tolerance = 1e-12;

/// Whether `row`, the probabilities of row `belief` of the matrix of `matrix_node` where a run
/// weighs by them, is a probability distribution. If not, says why, naming the matrix by the name
/// that it shows or else by its expression, and the belief state, and shows the matrix.
[[nodiscard]] bool check_transition_row(const Expr& matrix_node, unsigned belief,
                                        std::span<const Real> row);

/// What the named file is in this run besides the output file, if anything: a command file, of any
/// kind, or the regular file of standard output or the random data file. The text follows the
/// file's name in a refusal.
const char* role_in_run(const std::string& name);

/// An Euler equation or a test equation.
struct Equation {
  Expr residual;  ///< the left side minus the right side
  Expr matrix{};  ///< the probabilities of moving between belief states, if given
  Expr agent{};   ///< what the agent variable stands for in this equation, if given
};

/// The value of an equation at a point, and the size of its terms there, against which the value
/// is near 0 or not.
struct Residual {
  Real value = 0;
  Real size = 0;
};

/// The values of the dummy variables in one belief state.
using BeliefPattern = std::vector<int>;

/// A dynamic stochastic model: what the user declared, its solution, and what is done with them.
///
/// Each operation says on standard output how it gets on and why it fails. All that use the model
/// require `check()` to hold.
class PerModel {
 public:
  // model.cpp

  void init(std::string model_name, unsigned order, unsigned nendog, unsigned nstate,
            unsigned npert);
  void clear();

  /// Whether the model is set up, and `nOrder` still the order that it was declared with.
  bool order_valid() const { return nOrder != 0 && nOrder == declared_order; }

  /// Whether the declarations are complete and consistent.
  [[nodiscard]] bool check() const;

  /// Whether a symbol is one of the model's variables already.
  bool has_role(const Expr& symbol) const;

  /// Runs the passes that `nPass` selects.
  void solve();

  bool load_derivatives();
  void print_derivatives(std::ostream& os) const;

  /// The derivative data file that `solve` writes and `load` reads.
  std::string derivative_file() const { return deriv_file.empty() ? name + ".d" : deriv_file; }

  // dependencies.cpp

  /// If a t+1 state variable or the agent variable is defined in terms of itself, says how in
  /// words; otherwise empty.
  std::string circular_definition(const Expr& symbol) const;

  // belief_states.cpp

  /// Whether the matrix of `matrix_node`, given in the statement being read with the agent index
  /// `index` (which may be empty), is square, and each of its rows a probability distribution where
  /// every run weighs by it, so far as the statement can know; `starts_later` if the statement
  /// gives start values after it, as a test does. If not, says why after the place of the
  /// statement, naming the matrix by `given_name` or else by its expression, and shows it.
  [[nodiscard]] bool check_given_matrix(const Expr& matrix_node, const std::string& given_name,
                                        const Expr& index, bool starts_later) const;

  // coefficient_files.cpp

  /// Writes the rows that one Euler equation adds to the top-order system of pass 2.
  void compute_equation_coefficients(std::ostream& out, unsigned equation,
                                     const std::string& lower_file);

  /// Solves that system from the files of all its rows.
  void solve_from_coefficients(const std::vector<std::string>& files,
                               const std::string& lower_file);

  // equation_test.cpp

  /// Writes the mean of each test equation over at most `limit` draws of the next period.
  void test(unsigned limit, std::ostream& out);

  // simulation.cpp

  /// Writes the test equations for at most `limit` periods, and leaves the variables at the last.
  void simulate(unsigned limit, std::ostream& out);

  std::string name;
  unsigned nOrder = 0;
  unsigned nEndogVars = 0;
  unsigned nStateVars = 0;
  unsigned nPertVars = 0;
  unsigned nPass = 0;  ///< the pass that `solve` runs, or 0 for both

  std::string input_file;
  std::string deriv_file;  ///< where the solution goes; by default the name with ".d"
  std::string known_file;  ///< where pass 2 finds the result of pass 1

  // Symbols, in order of declaration. A 1 marks period t+1.
  std::vector<Expr> state, state1;
  std::vector<Expr> endog, endog1;
  std::vector<Expr> dummy, dummy1;
  std::vector<Expr> pert;
  std::vector<Expr> randvars;
  Expr agent;

  /// Symbols bound to the expressions of `atomex`. Pass 2 takes them as numbers, which it works out
  /// anew for each agent and belief state.
  std::vector<Expr> atom, atomex;

  std::vector<Expr> trans;  ///< for each of `state1`; empty where none is declared
  std::vector<Equation> euler;
  std::vector<Equation> eqtest;  ///< the equations of the current test or simulation
  Expr discrete_trans;           ///< the matrix by which belief states really change

  SumStat sumstat;  ///< of the last simulation

 private:
  class PassBindings;

  /// Receives an equation of pass 2's system as the `number`-th of its multi-index.
  using RowSink = std::function<void(const MultiIndex& index, unsigned number, const Expr& eq)>;

  // model.cpp
  const std::string& derivative_file_name();
  /// Refuses a derivative data file that plays another role in the run.
  [[nodiscard]] bool check_derivative_file();
  /// Refuses, before a solve starts, a file that it would write or read while the run uses that
  /// file otherwise. Besides `reads`, pass 2 reads pass 1's file if `reads_pass1` and the model has
  /// state variables.
  [[nodiscard]] bool check_solve_files(bool writes, bool reads_pass1,
                                       std::vector<std::string> reads = {});
  [[nodiscard]] bool read_derivatives();
  /// Writes `dmu` to the model's file. With `hold_name`, the first pass of a whole solve leaves the
  /// file that the name held there, and its own in `pass1_draft`, until the second pass ends.
  bool write_derivatives(bool hold_name = false);
  /// Gives the first pass's file the name, once the second pass has failed without writing its own.
  void keep_pass1_file();
  [[nodiscard]] bool check_derivatives() const;
  /// Runs a solve, and notes whether it failed and left no solution: one that stops before it has
  /// given up the solution in memory keeps what was there.
  void record_solve(const std::function<bool()>& solve);
  /// Makes way for a new solution.
  void give_up_solution();

  // dependencies.cpp
  std::vector<unsigned> transition_order() const;
  /// Whether every atom can be taken as one number in pass 2: it depends on no variable that the
  /// pass differentiates by, nor on a policy, nor on a random variable, for which the number would
  /// be its mean. Says which one it depends on if not.
  [[nodiscard]] bool check_atoms() const;

  // bindings.cpp
  void set_arguments(std::span<const Expr> perturbations);
  void expand_transitions();
  void expand_equations(SymbolicDerivs::Block& block) const;
  void bind_next_state() const;
  void bind_agent(const Equation& equation) const;
  void for_each_euler_equation(const std::function<void(unsigned)>& visit) const;
  void expand_in_policies(SymbolicDerivs::Block& block);
  void set_random_flags() const;
  void clear_random_flags() const;

  // state_pass.cpp
  Unknowns state_unknowns(unsigned order) const;
  [[nodiscard]] bool compute_state_derivatives();
  void init_steady_state();
  const Expr& first_order_variable(unsigned col, bool next) const;
  SimpleVector<Expr> first_order_equations();
  [[nodiscard]] bool linearise(const SimpleVector<Expr>& equations, Matrix& A, Matrix& B,
                               Matrix& terms_A, Matrix& terms_B);
  [[nodiscard]] bool compute_first_order();
  std::vector<Real> units_of_pair(const Matrix& A, const Matrix& B, const Matrix& terms_A,
                                  const Matrix& terms_B) const;
  std::function<Real(const Matrix&, const Matrix&)> measure_first_order();
  void make_policy_functions(SimpleVector<Expr>& nodes, std::span<const Expr> variables,
                             const Arguments& args) const;
  [[nodiscard]] bool compute_order(unsigned order, SymbolicDerivs& derivs);

  // steady_state.cpp
  void warn_unless_steady(const SimpleVector<Expr>& equations, const Matrix& A, const Matrix& B);
  void warn_unless_steady_without_states() const;
  void differentiate_once(SymbolicDerivs& derivs) const;
  /// Says where a perturbation variable that scales a shock is not 0.
  void warn_where_shocks_act() const;
  /// For each perturbation variable and, within that, each state, log2 of how far the state's
  /// transition moves with it at the expansion point: the root of the mean of the square of its
  /// slope there, with the shocks at their moments and the endogenous variables held. -inf where
  /// it does not move.
  std::vector<Real> transition_slopes() const;

  // belief_states.cpp
  Real count_belief_states() const;
  [[nodiscard]] bool check_belief_capacity() const;
  void make_belief_states();
  [[nodiscard]] bool check_matrix_size(const Expr& matrix, const std::string& user) const;
  [[nodiscard]] bool check_matrices(std::span<const Equation> equations, const char* kind) const;
  /// Whether each row of the Euler equations' matrices is a probability distribution where pass 2
  /// weighs by it, with `policy` for the values of the endogenous variables at the expansion point.
  /// If not, says which row is not.
  [[nodiscard]] bool check_weighed_rows(std::span<const Real> policy) const;
  [[nodiscard]] unsigned find_belief_state(std::span<const Expr> dummies) const;
  /// Gives the t+1 dummy variables the values of a belief state.
  void set_next_belief(unsigned next_belief) const;
  Real transition_probability(const Expr& matrix, unsigned belief, unsigned next) const;
  void bind_belief_state(unsigned belief, std::span<const Expr> dummies,
                         SimpleVector<FakeInfo>& records) const;
  void set_atom_values() const;
  Expr average_over_beliefs(unsigned belief, const Expr& matrix, const std::function<Expr()>& term);
  Expr belief_expectation(const Expr& eq, unsigned belief, const Expr& matrix);
  Expr belief_derivative(const Expr& eq, unsigned belief, const Expr& matrix, const Expr& var);
  std::vector<Residual> weighed_residuals(const Expr& matrix,
                                          const std::function<Residual()>& residual) const;

  unsigned nDiscState() const { return beliefs.size(); }

  /// Whether equations are averaged over the next belief state, with their matrices for weights.
  bool beliefs_move() const { return nStateVars > 0 && !dummy.empty(); }
  unsigned count_next_beliefs() const { return beliefs_move() ? nDiscState() : 1; }

  /// The functions of a belief state follow this many others in `dmu`.
  unsigned function_base(unsigned belief) const { return (belief - 1) * nEndogVars; }

  // pert_pass.cpp
  Unknowns pert_unknowns(unsigned order) const;
  [[nodiscard]] bool check_pert_pass() const;
  [[nodiscard]] bool check_expansion_point(const DerivStore& store, const std::string& file,
                                           std::span<const Real> held = {}) const;
  [[nodiscard]] bool load_for_pert_pass(DerivStore& store, const std::string& file);
  [[nodiscard]] bool load_known_derivatives(DerivStore& known);
  [[nodiscard]] bool start_pert_pass(const std::function<bool()>& read_more = {});
  void copy_known_derivatives(const DerivStore& known);
  void make_placeholders(SimpleVector<Expr>& nodes, std::span<const Expr> variables,
                         const Arguments& args, SimpleVector<FakeInfo>& records) const;
  SymbolicDerivs setup_pert_derivatives();
  [[nodiscard]] bool check_pert_values(const SymbolicDerivs& derivs);
  void print_pert_heading(unsigned order) const;
  void form_pert_rows(unsigned order, SymbolicDerivs& derivs, const RowSink& sink);
  [[nodiscard]] bool compute_pert_order(unsigned order, SymbolicDerivs& derivs);
  bool finish_pert_pass();
  [[nodiscard]] bool compute_pert_derivatives();

  // coefficient_files.cpp
  [[nodiscard]] bool start_from_lower_orders(const std::string& lower_file, unsigned equation,
                                             const std::function<bool()>& read_more = {});
  [[nodiscard]] bool compute_coefficient_order(std::ostream& out, SymbolicDerivs& derivs);

  // step.cpp
  [[nodiscard]] unsigned start_run(std::ostream& out);
  void compute_next_state() const;
  void step_into(unsigned next_belief) const;
  void shift_state() const;

  // equation_test.cpp
  [[nodiscard]] bool add_test_draw(unsigned belief, Real idle_agent, SimpleMatrix<Real>& weights,
                                   SimpleMatrix<Real>& values, SimpleVector<Real>& totals) const;

  // simulation.cpp
  [[nodiscard]] unsigned choose_next_belief(unsigned belief, bool reads_next) const;

  unsigned declared_order = 0;
  unsigned nStateVars1 = 0;  ///< state and perturbation variables together

  /// The solution. After pass 2 its variables are the states and then the perturbation variables,
  /// and it has one set of policy functions for each belief state.
  DerivStore dmu;
  bool ready = false;  ///< `dmu` is the complete solution of this model
  /// The last solve failed and left no solution. The file of the model's name may then hold another
  /// model's, so that a test or a simulation must not take it.
  bool solve_failed = false;
  bool solution_given_up = false;  ///< by the solve under way

  /// The file that pass 1 wrote last, while it has not been written over, the values at which
  /// that pass held the perturbation variables, the estimated error of its orders, relative to
  /// their scales and summed, and the units of that measure. The file itself does not keep them.
  std::string pass1_file;
  std::vector<Real> pass1_perturbations;
  Real pass1_error = 0;
  std::vector<Real> pass1_units;

  /// The estimated error of the orders that the pass under way has found or built on, summed, and
  /// the units in which it measures them, as `scales_of` takes them.
  Real lower_error = 0;
  std::vector<Real> pair_units;
  /// What pass 2 finds the units of its perturbation variables from, as `scales_of` takes it.
  std::vector<Real> pert_slopes;
  /// During a whole solve, the file that the first pass has written, which takes the name only if
  /// the second pass does not write its own: where that write fails, the earlier file stays.
  std::unique_ptr<WholeFile> pass1_draft;

  /// The sizes at pass 1's expansion point of each Euler equation and the scale of each state,
  /// against which the first-order check is near 0 or not.
  struct SteadySizes {
    std::vector<Real> equations, states;
    bool held = true;  ///< the equations hold there
  } steady_sizes;

  /// The belief states, counted from 1. A model without dummy variables has one, with no values.
  SimpleVector<BeliefPattern> beliefs;

  // What a pass, a test or a simulation works on.
  Arguments x, x1;                     ///< the arguments of the policy functions
  SimpleVector<Expr> mu, mu1;          ///< the nodes that stand for the policy functions
  SimpleVector<Expr> transex;          ///< `trans`, expanded
  SimpleVector<FakeInfo> info, info1;  ///< what the placeholders of pass 2 select
  std::vector<unsigned> step_order;    ///< an order in which `trans` can be evaluated
};

}  // namespace zel
