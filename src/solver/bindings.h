#pragma once

#include <vector>

#include "solver/model.h"

namespace zel {

/// The scope of a pass, in which the random variables stand for their moments and the pass binds
/// the other variables to what they stand for. However the pass ends, this puts back every binding
/// and flag, and releases the nodes that point into the store.
class PerModel::PassBindings {
 public:
  explicit PassBindings(PerModel& model);
  PassBindings(const PassBindings&) = delete;
  PassBindings& operator=(const PassBindings&) = delete;
  ~PassBindings();

 private:
  PerModel& m_model;
};

/// Puts back the values that some variables have now, however the scope ends.
class KeptValues {
 public:
  explicit KeptValues(std::vector<Expr> variables);
  KeptValues(const KeptValues&) = delete;
  KeptValues& operator=(const KeptValues&) = delete;
  ~KeptValues();

 private:
  std::vector<Expr> m_variables;
  std::vector<Real> m_values;
};

}  // namespace zel
