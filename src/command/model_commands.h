#pragma once

#include <string>

#include "command/names.h"
#include "solver/model.h"

// The statements that declare the model. Each handler takes one item; if it refuses, the model is
// as it was before that item.

namespace zel {

/// The run's one model, from the first `model` statement on.
inline PerModel* current_model = nullptr;

/// Refuses if there has been no `model` statement.
bool require_model();

// The options of the `model` statement being read.
inline std::string model_opt_name;
inline unsigned model_opt_order = 0;
inline unsigned model_opt_nendog = 0;
inline unsigned model_opt_nstate = 0;
inline unsigned model_opt_npert = 0;

/// Takes the options, whether or not the model can be defined with them.
bool define_model();

/// Drops the options of a statement that was not read to its end.
void reset_model_options();

// The add_ forms give a role to existing variables, and the define_ forms make new ones.
[[nodiscard]] bool add_state_pair(const NamedExpr& now, const NamedExpr& next);
[[nodiscard]] bool define_state_pair(const NamedExpr& now, const NamedExpr& next,
                                     const NamedExpr& value);
[[nodiscard]] bool state_not_paired();
[[nodiscard]] bool add_endog_pair(const NamedExpr& now, const NamedExpr& next);
[[nodiscard]] bool define_endog_pair(const NamedExpr& now, const NamedExpr& next,
                                     const NamedExpr& value);
[[nodiscard]] bool add_endog_var(const NamedExpr& name);
[[nodiscard]] bool define_endog_var(const NamedExpr& name, const NamedExpr& value);
[[nodiscard]] bool add_pert_var(const NamedExpr& name);
[[nodiscard]] bool add_random_var(const NamedExpr& name);
[[nodiscard]] bool define_discrete_pair(const NamedExpr& now, const NamedExpr& next);
bool define_agent(const NamedExpr& name);
bool make_atom(const NamedExpr& name);
[[nodiscard]] bool clear_random_vars();

}  // namespace zel
