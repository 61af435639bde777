#pragma once

#include <span>
#include <string_view>

#include "expression/node.h"
#include "support/pool.h"
#include "support/simple_matrix.h"

namespace zel {

/// A node with a value of its own. A derivative recognises it by identity, never by name.
class ExLeaf : public ExBase {
 public:
  void reset() override { flags &= ~FLAG_VALID; }
  Real compute() const override { return value; }
  Expr derivative(const Expr& var) override;
  Expr expectation() override;
  Expr expand() override { return Expr(this); }
  void print_structure(std::ostream& os) const override;

 protected:
  using ExBase::ExBase;
};

class ExConst final : public ExLeaf {
 public:
  explicit ExConst(Real number) : ExLeaf(EX_CONST, number) {}

  ExBase* clone() const override;
  void destroy() override;
  Expr derivative(const Expr& var) override;
  void print(std::ostream& os) const override { print_structure(os); }
  void print_structure(std::ostream& os) const override;
  Precedence precedence() const override;
};

/// A variable. While it is bound, it stands for its definition in every operation.
class ExSymbol final : public ExLeaf {
 public:
  ExSymbol(const char* display_name, Real initial_value);

  ExBase* clone() const override { return new ExSymbol(*this); }
  void reset() override;
  Real compute() const override;
  Expr derivative(const Expr& var) override;
  Expr expectation() override;
  void print(std::ostream& os) const override;
  Real moment(Real n) override;
  Expr expand() override;
  void print_structure(std::ostream& os) const override;
  Precedence precedence() const override;
  std::vector<Expr> operands() const override { return {m_definition}; }
  bool tally_asks(AskTally& tally) const override {
    tally.add(m_definition, 1);
    return true;
  }

  const Expr& definition() const { return m_definition; }
  bool bound() const { return !m_definition.null(); }

 private:
  friend void set_definition(const Expr& e, Expr definition);

  Expr m_definition;
};

/// A random variable known by its moments. Unless it has FLAG_RANDOM, it is just its value.
class ExMoment final : public ExLeaf {
 public:
  ExMoment(const char* display_name, std::span<const Real> moments);

  ExBase* clone() const override { return new ExMoment(*this); }
  Expr expectation() override;

  /// With FLAG_RANDOM, a moment beyond the table is 0 and one of negative order is NaN.
  Real moment(Real n) override;

 private:
  SimpleVector<Real> m_moments;  ///< element k is E[x^k]
};

/// What a product knows of an indicator: the two of a pair have opposite numbers.
class ExPairedLeaf : public ExLeaf {
 public:
  int number() const { return m_number; }

 protected:
  explicit ExPairedLeaf(int pair_number) : ExLeaf(EX_KAI), m_number(pair_number) {}

 private:
  int m_number;
};

/// The handle of a new, unbound symbol.
class Symbol : public Expr {
 public:
  explicit Symbol(Real value) : Expr(unique_node(ExSymbol(nullptr, value))) {}
  Symbol(std::string_view name, Real value)
      : Expr(unique_node(ExSymbol(intern_name(name), value))) {}
};

/// The handle of a new moment variable.
class Moment : public Expr {
 public:
  Moment(std::string_view name, std::span<const Real> moments)
      : Expr(unique_node(ExMoment(intern_name(name), moments))) {}
};

/// A new constant node, also for 0 and 1.
Expr make_constant(Real value);

/// Binds the symbol `e`; an empty definition unbinds it. Its own value is not touched.
void set_definition(const Expr& e, Expr definition);

extern Pool const_pool;

/// The shared constants. The chain rules know a vanishing derivative by its being `ex_zero`.
extern Expr ex_zero;
extern Expr ex_one;
extern Expr ex_minus_one;

/// Ends the run. Every other handle must have been dropped.
void release_globals();

}  // namespace zel
