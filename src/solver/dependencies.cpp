// Which of the variables that a solve defines depend on which.

#include <algorithm>
#include <sstream>

#include "solver/model.h"

namespace zel {
namespace {

/// Vertex i is t+1 state variable i, counted from 0, and the last vertex is the agent variable. An
/// edge leads from a variable to each that its definition reads.
class DefinitionGraph {
 public:
  explicit DefinitionGraph(const PerModel& model)
      : m_model(model), m_seen(model.state1.size() + 1) {}

  /// Visits all that `vertex` reads, directly or not, and has not been visited.
  void visit_inputs(unsigned vertex) {
    for (const unsigned input : inputs(vertex)) visit(input);
  }

  void visit(unsigned vertex) {
    if (m_seen[vertex]) return;
    m_seen[vertex] = true;
    visit_inputs(vertex);
    m_finished.push_back(vertex);
  }

  bool seen(unsigned vertex) const { return m_seen[vertex]; }

  /// The visited vertices, each after its inputs.
  const std::vector<unsigned>& finished() const { return m_finished; }

  /// The first t+1 endogenous variable that the definition of `vertex` reads, if any.
  const Expr* policy_read(unsigned vertex) const {
    const NodeSet read = read_by(vertex);
    const auto found = std::ranges::find_if(
        m_model.endog1, [&](const Expr& symbol) { return read.contains(symbol.node()); });
    return found != m_model.endog1.end() ? &*found : nullptr;
  }

 private:
  unsigned agent_vertex() const { return static_cast<unsigned>(m_model.state1.size()); }

  /// The nodes that the definition of `vertex` reaches.
  NodeSet read_by(unsigned vertex) const {
    if (vertex != agent_vertex()) return reachable_nodes(m_model.trans[vertex]);
    NodeSet read;
    for (const Equation& equation : m_model.euler) read.merge(reachable_nodes(equation.agent));
    return read;
  }

  std::vector<unsigned> inputs(unsigned vertex) const {
    const unsigned agent = agent_vertex();
    const NodeSet read = read_by(vertex);
    const auto reads = [&](const Expr& symbol) { return read.contains(symbol.node()); };
    const bool reads_policy = std::ranges::any_of(m_model.endog1, reads);  // a function of them all
    std::vector<unsigned> result;
    for (unsigned i = 0; i < agent; ++i)
      if (reads_policy || reads(m_model.state1[i])) result.push_back(i);
    if (reads(m_model.agent)) result.push_back(agent);
    return result;
  }

  const PerModel& m_model;
  std::vector<bool> m_seen;
  std::vector<unsigned> m_finished;
};

/// A variable by its name, or by its structure if `clear` took its name.
std::string text_of(const Expr& variable) {
  std::ostringstream text;
  text << variable;
  return text.str();
}

/// An atom by its own name while it has one: what it shows is its formula, which may be just the
/// variable that it is refused for.
std::string atom_name(const Expr& atom) {
  return atom->name != nullptr ? atom->name : text_of(atom);
}

}  // namespace

std::string PerModel::circular_definition(const Expr& symbol) const {
  const auto vertex = static_cast<unsigned>(std::ranges::find(state1, symbol) - state1.begin());
  DefinitionGraph graph(*this);
  graph.visit_inputs(vertex);
  if (!graph.seen(vertex)) return "";
  // A t+1 endogenous variable is a function of every t+1 state, so a transition that reads one
  // closes a circle through itself: the rule that it breaks is the one to name, its own first.
  std::vector<unsigned> suspects = graph.finished();
  std::erase(suspects, state1.size());
  if (vertex < state1.size()) suspects.insert(suspects.begin(), vertex);
  for (const unsigned suspect : suspects)
    if (const Expr* policy = graph.policy_read(suspect))
      return "The transition of " + text_of(state1[suspect]) + " reads " + text_of(*policy) +
             ", but a transition may not read a t+1 endogenous variable.";
  const std::string variable = text_of(symbol);
  if (symbol == agent)
    return "An agent index cannot depend on the agent variable " + variable + ".";
  return "The transition of " + variable + " depends on " + variable +
         " itself, directly or through other t+1 variables.";
}

bool PerModel::check_atoms() const {
  if (nPertVars == 0 || atom.empty()) return true;  // pass 1 differentiates atoms as formulas
  // In an Euler equation the agent variable stands for the equation's agent index.
  NodeSet indices;
  for (const Equation& equation : euler) indices.merge(reachable_nodes(equation.agent));
  struct Role {
    const std::vector<Expr>& variables;
    const char* kind;
    const char* reason = " and never differentiates it.";
  };
  const Role roles[] = {{state, "state"},       {state1, "state"},
                        {endog, "endogenous"},  {endog1, "endogenous"},
                        {pert, "perturbation"}, {randvars, "random", ", its mean over the shock."}};
  for (std::size_t i = 0; i < atom.size(); ++i) {
    NodeSet read = reachable_nodes(atomex[i]);
    if (read.contains(agent.node())) read.insert(indices.begin(), indices.end());
    for (const auto& [variables, kind, reason] : roles)
      for (const Expr& variable : variables)
        if (read.contains(variable.node()))
          return fail("The atom ", atom_name(atom[i]), " depends on the ", kind, " variable ",
                      variable, ", but pass 2 takes an atom as one number", reason);
  }
  return true;
}

std::vector<unsigned> PerModel::transition_order() const {
  DefinitionGraph graph(*this);
  for (unsigned i = 0; i < state1.size(); ++i) graph.visit(i);
  std::vector<unsigned> order = graph.finished();
  std::erase(order, state1.size());
  return order;
}

}  // namespace zel
