#pragma once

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

}  // namespace zel
