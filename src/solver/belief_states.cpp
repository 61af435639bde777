// A belief state is a pattern of 0 and 1 for the dummy variables. Each has its own policy
// functions, and an equation's transition matrix gives the odds of the next one.

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "expression/algebra.h"
#include "expression/leaves.h"
#include "function/array.h"
#include "solver/bindings.h"
#include "solver/model.h"
#include "solver/nodes/implicit.h"
#include "support/capacity.h"
#include "support/input_frame.h"

namespace zel {
namespace {

/// Says what is wrong with a matrix, after the place of the statement if one is being read.
template <class... Pieces>
bool complain(bool in_statement, const Pieces&... pieces) {
  if (in_statement) print_error_prefix();
  return fail(pieces...);
}

/// The matrix as the user named it, or else its expression on one line, as it would be written.
std::string matrix_text(const Expr& matrix_node, const std::string& name) {
  if (!name.empty()) return name;
  const SimpleMatrix<Expr>& matrix = *matrix_of(matrix_node);
  std::ostringstream text;
  text << '[';
  for (unsigned row = 1; row <= matrix.rows(); ++row)
    for (unsigned col = 1; col <= matrix.cols(); ++col)
      text << (col > 1 ? ", " : row > 1 ? "; " : "") << matrix(row, col);
  text << ']';
  return text.str();
}

bool is_probability(Real p) { return p >= -matrix_tolerance; }
bool sums_to_one(Real sum) { return std::abs(sum - 1) <= matrix_tolerance; }

bool is_distribution(std::span<const Real> row) {
  return std::ranges::all_of(row, is_probability) &&
         sums_to_one(std::accumulate(row.begin(), row.end(), Real{0}));
}

/// Says what is wrong with row `r` of a transition matrix, whose probabilities are `row`: each
/// element that is negative or not a number, and a sum other than 1 if all are numbers. `label`
/// begins each message on the row; those on an element begin with it only if `label_elements`.
bool check_row(std::span<const Real> row, unsigned r, const std::function<std::string()>& label,
               bool label_elements, bool in_statement) {
  bool ok = true;
  bool numbers = true;
  Real sum = 0;
  for (unsigned c = 1; c <= row.size(); ++c) {
    const Real p = row[c - 1];
    numbers = numbers && !std::isnan(p);
    if (!is_probability(p))
      ok = complain(in_statement, label_elements ? label() : "", "element (", r, ',', c,
                    std::isnan(p) ? ") is not a number!" : ") is negative!");
    sum += p;
  }
  if (numbers && !sums_to_one(sum))
    ok = complain(in_statement, label(), "row(", r, ") not sum up to 1.");
  return ok;
}

/// Shows the matrix after the messages of a check that it failed.
bool show_matrix(const SimpleMatrix<Expr>& matrix, bool in_statement) {
  return complain(in_statement, matrix, '\n');
}

/// The values of belief state `belief` of 2^`n`: the binary digits of 2^n - belief, the first dummy
/// variable being the most significant. So the first state is all ones and the last all zeros.
BeliefPattern belief_pattern(unsigned belief, std::size_t n) {
  const std::size_t digits = (std::size_t{1} << n) - belief;
  BeliefPattern pattern;
  for (std::size_t digit = n; digit-- > 0;)
    pattern.push_back(static_cast<int>(digits >> digit & 1U));
  return pattern;
}

void set_values(std::span<const Expr> variables, const BeliefPattern& values) {
  for (std::size_t j = 0; j < variables.size(); ++j) variables[j]->set_value(values[j]);
}

/// Row `belief` of `matrix` into `row` as the runs weigh by it: the dummy variables stand for that
/// belief state, and those of t+1 for each next one in turn.
void weigh_row(const SimpleMatrix<Expr>& matrix, unsigned belief, std::span<const Expr> dummies,
               std::span<const Expr> next_dummies, std::span<Real> row) {
  set_values(dummies, belief_pattern(belief, dummies.size()));
  for (unsigned next = 1; next <= row.size(); ++next) {
    set_values(next_dummies, belief_pattern(next, dummies.size()));
    row[next - 1] = current_value(matrix(belief, next));
  }
}

}  // namespace

bool check_transition_row(const Expr& matrix_node, unsigned belief, std::span<const Real> row) {
  const auto label = [&] {
    // The name that the matrix was given may have gone, or stand for another matrix, since; its
    // display name goes with it.
    const std::string name = matrix_node->name != nullptr ? matrix_node->name : "";
    return "matrix " + matrix_text(matrix_node, name) + " in belief state " +
           std::to_string(belief) + ": ";
  };
  return check_row(row, belief, label, true, false) || show_matrix(*matrix_of(matrix_node), false);
}

Real PerModel::count_belief_states() const { return std::exp2(dummy.size()); }

bool PerModel::check_belief_capacity() const {
  return check_capacity("The set of belief states", count_belief_states(), "states",
                        static_cast<Real>(sizeof(BeliefPattern) + dummy.size() * sizeof(int)));
}

void PerModel::make_belief_states() {
  beliefs = SimpleVector<BeliefPattern>(std::size_t{1} << dummy.size());
  for (unsigned b = 1; b <= nDiscState(); ++b) beliefs[b] = belief_pattern(b, dummy.size());
}

bool PerModel::check_matrix_size(const Expr& matrix, const std::string& user) const {
  const auto nstates = static_cast<std::size_t>(count_belief_states());
  if (matrix.null())
    return fail(user, " has no transition matrix, but the model has ", nstates, " belief states.");
  const unsigned size = matrix_of(matrix)->rows();
  return size == nstates || fail(user, " has a transition matrix of size ", size,
                                 ", but the model has ", nstates, " belief states.");
}

/// Whether each equation has the matrix that it needs, if it needs one, of the right size.
bool PerModel::check_matrices(std::span<const Equation> equations, const char* kind) const {
  if (!beliefs_move()) return true;
  for (std::size_t i = 0; i < equations.size(); ++i)
    if (!check_matrix_size(equations[i].matrix, kind + (" equation " + std::to_string(i + 1))))
      return false;
  return true;
}

/// Every run weighs row b of a matrix where the dummy variables of period t stand for belief state
/// b, those of t+1 for each next one in turn and the agent variable for the equation's index, so
/// the statement that gives the matrix checks each row there, and takes the other variables that it
/// reads at their current values. But a run gives some variables values of its own, which the
/// statement cannot know: an endogenous variable stands for its policy, a t+1 state for its
/// transition, a random variable for its draws or its moments, an implicit function for its value
/// at a point of the run. A test statement moves any variable to its start values after its items.
/// A row that reads such a variable, directly or through the index, is left to the runs, which
/// check it where they weigh by it; and so is a row that reads a dummy variable while the matrix
/// has not a row for each belief state, which the runs refuse before they start. A model without
/// state variables weighs by no row at all.
bool PerModel::check_given_matrix(const Expr& matrix_node, const std::string& given_name,
                                  const Expr& index, bool starts_later) const {
  const SimpleMatrix<Expr>& matrix = *matrix_of(matrix_node);
  if (matrix.rows() != matrix.cols())
    return complain(true, "matrix ", matrix_text(matrix_node, given_name),
                    " not square. rows:", matrix.rows(), ", cols:", matrix.cols());
  // Without state variables no run averages over the next belief state, so none weighs by a row.
  if (nStateVars == 0) return true;

  const bool by_belief = matrix.rows() == count_belief_states();
  const bool indexed = !agent.null() && !index.null();
  NodeSet placed;  // the variables that the row, the column and the index give values
  for (const auto* list : {&dummy, &dummy1})
    for (const Expr& variable : *list) placed.insert(variable.node());
  if (indexed) placed.insert(agent.node());
  NodeSet given_by_runs;
  for (const auto* list : {&endog, &endog1, &state1, &randvars})
    for (const Expr& variable : *list) given_by_runs.insert(variable.node());
  const auto unknown = [&](const ExBase* node) {
    if (node->type == EX_MOMENT || node->type == EX_IMPLICIT || node->type == EX_IMPLICIT_DERIV)
      return true;
    if (placed.contains(node)) return !by_belief && node != agent.node();
    if (starts_later)
      return node->type == EX_SYMBOL && !static_cast<const ExSymbol*>(node)->bound();
    return given_by_runs.contains(node);
  };
  const NodeSet index_reads = indexed ? reachable_nodes(index) : NodeSet();
  const auto known = [&](unsigned r) {
    NodeSet read;
    for (unsigned c = 1; c <= matrix.cols(); ++c) read.merge(reachable_nodes(matrix(r, c)));
    if (read.contains(agent.node())) read.insert(index_reads.begin(), index_reads.end());
    return std::ranges::none_of(read, unknown);
  };

  // The rows are weighed while the agent variable stands for the index, and judged after.
  std::vector<std::pair<unsigned, std::vector<Real>>> weighed;
  {
    std::vector<Expr> moved = dummy;
    moved.insert(moved.end(), dummy1.begin(), dummy1.end());
    const KeptValues kept(std::move(moved));
    if (indexed) set_definition(agent, index);
    for (unsigned r = 1; r <= matrix.rows(); ++r) {
      if (!known(r)) continue;
      std::vector<Real> row(matrix.cols());
      if (by_belief)
        weigh_row(matrix, r, dummy, dummy1, row);
      else
        for (unsigned c = 1; c <= matrix.cols(); ++c) row[c - 1] = current_value(matrix(r, c));
      weighed.emplace_back(r, std::move(row));
    }
    if (indexed) set_definition(agent, Expr());
  }

  const auto label = [&] { return "matrix " + matrix_text(matrix_node, given_name) + ": "; };
  bool ok = true;
  for (const auto& [r, row] : weighed) ok = check_row(row, r, label, false, true) && ok;
  return ok || show_matrix(matrix, true);
}

/// A matrix is checked where it is given, but the values of its entries may have moved since, and
/// pass 2 weighs each row where the dummy variables of period t stand for that row's belief state,
/// those of t+1 for each next one in turn, and the agent variable for the equation's index, which
/// may read those of t+1. There the atoms follow them, the endogenous variables of both periods
/// have the values `policy` of the expansion point, the t+1 states stand for their transitions, an
/// implicit function for its value at its own expansion point, and the random variables for their
/// moments.
bool PerModel::check_weighed_rows(std::span<const Real> policy) const {
  if (!beliefs_move()) return true;

  /// The variables as pass 2 sees them, for as long as the check lasts.
  class Weighing {
   public:
    Weighing(const PerModel& model, std::span<const Real> policy)
        : m_model(model), m_kept(moved(model)) {
      model.set_random_flags();
      stage2_active = true;
      for (std::size_t i = 0; i < model.state1.size(); ++i)
        set_definition(model.state1[i], model.trans[i]);
      for (std::size_t i = 0; i < model.endog.size(); ++i) {
        model.endog[i]->set_value(policy[i]);
        model.endog1[i]->set_value(policy[i]);
      }
    }
    Weighing(const Weighing&) = delete;
    Weighing& operator=(const Weighing&) = delete;
    ~Weighing() {
      for (const Expr& symbol : m_model.state1) set_definition(symbol, Expr());
      if (!m_model.agent.null()) set_definition(m_model.agent, Expr());
      stage2_active = false;
      m_model.clear_random_flags();
    }

   private:
    static std::vector<Expr> moved(const PerModel& model) {
      std::vector<Expr> variables;
      for (const auto* list : {&model.dummy, &model.dummy1, &model.endog, &model.endog1})
        variables.insert(variables.end(), list->begin(), list->end());
      return variables;
    }

    const PerModel& m_model;
    KeptValues m_kept;
  };

  const auto nstates = static_cast<unsigned>(count_belief_states());
  std::vector<Real> row(nstates);
  const Equation* refused = nullptr;
  unsigned belief = 0;
  const auto find_refused_row = [&] {
    const Weighing weighing(*this, policy);
    for (const Equation& equation : euler) {
      bind_agent(equation);
      for (belief = 1; belief <= nstates; ++belief) {
        weigh_row(*matrix_of(equation.matrix), belief, dummy, dummy1, row);
        if (!is_distribution(row)) {
          refused = &equation;
          return;
        }
      }
    }
  };
  find_refused_row();
  // Said once the t+1 states show their names again.
  return refused == nullptr || check_transition_row(refused->matrix, belief, row);
}

/// The state whose pattern is the current values of `dummies`; 0, with a message, if none is.
unsigned PerModel::find_belief_state(std::span<const Expr> dummies) const {
  if (beliefs[1].size() != dummies.size()) {
    say("The solution has no belief states for the dummy variables: only pass 2 makes them.");
    return 0;
  }
  unsigned digits = 0;
  for (const Expr& variable : dummies) {
    if (variable->value != 0 && variable->value != 1) {
      say("No belief state has ", variable, " = ", variable->value, ": it must be 0 or 1.");
      return 0;
    }
    digits = 2 * digits + static_cast<unsigned>(variable->value);
  }
  return nDiscState() - digits;
}

void PerModel::set_next_belief(unsigned next_belief) const {
  set_values(dummy1, beliefs[next_belief]);
}

Real PerModel::transition_probability(const Expr& matrix, unsigned belief, unsigned next) const {
  return beliefs_move() ? current_value((*matrix_of(matrix))(belief, next)) : 1;
}

/// Makes the dummy variables and the placeholders of one period stand for a belief state.
void PerModel::bind_belief_state(unsigned belief, std::span<const Expr> dummies,
                                 SimpleVector<FakeInfo>& records) const {
  for (std::size_t j = 0; j < dummies.size(); ++j)
    set_definition(dummies[j], beliefs[belief][j] == 1 ? ex_one : ex_zero);
  for (unsigned i = 1; i <= records.size(); ++i)
    records[i] = {.pvalu = &dmu, .id = function_base(belief) + i, .nknown = nStateVars};
}

void PerModel::set_atom_values() const {
  for (std::size_t i = 0; i < atom.size(); ++i) atom[i]->set_value(current_value(atomex[i]));
}

/// The expectation of `term()` in a belief state, averaged over the next belief state. Each term is
/// reduced while its own next state is bound.
Expr PerModel::average_over_beliefs(unsigned belief, const Expr& matrix,
                                    const std::function<Expr()>& term) {
  /// The placeholders read the belief states only while the average is formed, however it ends.
  class Forming {
   public:
    explicit Forming(PerModel& model) : m_model(model) { stage2_active = true; }
    Forming(const Forming&) = delete;
    Forming& operator=(const Forming&) = delete;
    ~Forming() {
      m_model.info.fill({});
      m_model.info1.fill({});
      stage2_active = false;
    }

   private:
    PerModel& m_model;
  };
  PartialSum average;
  {
    const Forming forming(*this);
    bind_belief_state(belief, dummy, info);
    for (unsigned next = 1; next <= count_next_beliefs(); ++next) {
      if (nStateVars > 0) bind_belief_state(next, dummy1, info1);
      set_atom_values();
      const Real probability = transition_probability(matrix, belief, next);
      if (probability != 0) accumulate_term(probability, term().expectation(), average);
    }
  }
  return make_sum(std::move(average));
}

Expr PerModel::belief_expectation(const Expr& eq, unsigned belief, const Expr& matrix) {
  return average_over_beliefs(belief, matrix, [&] { return eq; });
}

Expr PerModel::belief_derivative(const Expr& eq, unsigned belief, const Expr& matrix,
                                 const Expr& var) {
  return average_over_beliefs(belief, matrix, [&] { return eq.derivative(var); });
}

/// `residual()` in each belief state as pass 2 weighs an equation by `matrix`: the mean over the
/// next belief state, with the dummies at the values of the belief state and those of t+1 at each
/// next one's in turn, the size weighed alike. Without belief states to move between, or without a
/// matrix of their number, `residual()` as it stands. The dummies get their values back.
std::vector<Residual> PerModel::weighed_residuals(const Expr& matrix,
                                                  const std::function<Residual()>& residual) const {
  const auto nstates = static_cast<unsigned>(count_belief_states());
  if (!beliefs_move() || matrix.null() || matrix_of(matrix)->rows() != nstates ||
      matrix_of(matrix)->cols() != nstates)
    return {residual()};

  std::vector<Expr> dummies = dummy;
  dummies.insert(dummies.end(), dummy1.begin(), dummy1.end());
  const KeptValues kept(std::move(dummies));
  std::vector<Residual> means(nstates);
  for (unsigned belief = 1; belief <= nstates; ++belief) {
    set_values(dummy, belief_pattern(belief, dummy.size()));
    for (unsigned next = 1; next <= nstates; ++next) {
      set_values(dummy1, belief_pattern(next, dummy.size()));
      const Real probability = current_value((*matrix_of(matrix))(belief, next));
      if (probability == 0) continue;
      const Residual term = residual();
      means[belief - 1].value += probability * term.value;
      means[belief - 1].size += std::abs(probability) * term.size;
    }
  }
  return means;
}

}  // namespace zel
