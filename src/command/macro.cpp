/*
 * Expands function calls while an expression is being read. push_arg_list opens a call, push_arg
 * adds its arguments, and apply_function or apply_builtin_function takes the innermost list off
 * args_stack. A definition goes from add_macro_arg through begin_macro_def to end_macro_def, and
 * the_macro_def is set between the last two. The stored body keeps its parameters free, and a call
 * binds them to its arguments just for the expansion.
 */
#include "command/macro.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "command/operands.h"
#include "expression/leaves.h"
#include "function/array.h"
#include "function/builders.h"
#include "function/burnside.h"
#include "support/input_frame.h"

namespace zel {
namespace {

using ArgumentList = std::vector<Expr>;

struct BuiltinFunction {
  std::string_view name;
  std::size_t nargs;
  Expr (*build)(const ArgumentList&);  ///< gives an empty handle after refusing the arguments
};

// Gives a one-argument builder the signature that the table needs. args[0] exists because the
// number of arguments is checked before build is called.
template <Expr (*builder)(const Expr&)>
Expr call_unary(const ArgumentList& args) {
  return builder(args[0]);
}

/// Only the first argument stays an expression.
Expr call_burnside(const ArgumentList& args) {
  const auto number = [&](std::size_t i) { return current_value(args[i]); };
  BurnsideCoeffs coeffs;
  const char* limit =
      setup_burnside_coeffs(coeffs, number(1), number(2), number(3), number(4), number(5));
  if (limit == nullptr) return make_burnside(args[0], coeffs);
  refuse("function burnside needs ", limit, '.');
  return {};
}

constexpr auto builtin_functions = std::to_array<BuiltinFunction>({
    {"abs", 1, call_unary<make_abs>},
    {"acos", 1, call_unary<make_acos>},
    {"asin", 1, call_unary<make_asin>},
    {"atan", 1, call_unary<make_atan>},
    {"burnside", 6, call_burnside},
    {"cos", 1, call_unary<make_cos>},
    {"exp", 1, call_unary<make_exp>},
    {"indicator", 1, call_unary<make_indicator>},
    {"log", 1, call_unary<make_log>},
    {"sign", 1, call_unary<make_sign>},
    {"sin", 1, call_unary<make_sin>},
    {"tan", 1, call_unary<make_tan>},
});

struct UserFunction {
  explicit UserFunction(const NamedExpr& head) : name(head.name) {}
  std::strong_ordering compare(const NamedExpr& key) const { return name <=> key.name; }

  std::string name;
  std::vector<Expr> params;
  Expr body;  ///< empty while it is being read
};

// Stands before the tree, which is constructed on it and destroyed before it.
Pool function_pool(RbTree<UserFunction>::node_size);
RbTree<UserFunction> user_functions(function_pool);

// In f(g(x), y), the stack holds an empty list for f and [x] for g until g is applied; the result
// of g is then pushed onto the list of f.
std::vector<ArgumentList> args_stack;  ///< of the calls being read, the innermost last
std::vector<NamedExpr> macro_args;     ///< the parameters of the definition being read
UserFunction* the_macro_def = nullptr;

ArgumentList pop_arg_list() {
  KESTRUM_ASSERT(!args_stack.empty());
  ArgumentList args = std::move(args_stack.back());
  args_stack.pop_back();
  return args;
}

bool check_argument_count(const NamedExpr& name, std::size_t expected, std::size_t given) {
  return given == expected || refuse("function ", name.name, ": number of arguments not match (",
                                     expected, '|', given, ").");
}

// With f(x) = x^2, the call f(a+1) binds x to a+1 and expands to (a+1)^2. In f(f(a)), the inner
// call is finished before the outer one binds x. The caller must have checked that there are as
// many arguments as parameters.
Expr expand_call(const UserFunction& function, const ArgumentList& args) {
  // While f(x) = x + f(x) is being read, the inner f has no body yet and becomes 0, which leaves x
  // + 0.
  if (function.body.null()) return ex_zero;  // a call inside its own definition
  for (std::size_t i = 0; i < args.size(); ++i) set_definition(function.params[i], args[i]);
  Expr result = function.body.expand();
  for (const Expr& parameter : function.params) set_definition(parameter, Expr());
  return result;
}

const NamedExpr* find_macro_arg(const NamedExpr& name) {
  const auto found = std::ranges::find(macro_args, name.name, &NamedExpr::name);
  return found != macro_args.end() ? &*found : nullptr;
}

}  // namespace

void push_arg_list() { args_stack.emplace_back(); }

bool push_arg(const NamedExpr& argument) {
  KESTRUM_ASSERT(!args_stack.empty());
  if (!require_scalar(argument)) return false;
  args_stack.back().push_back(argument.e);
  return true;
}

bool apply_builtin_function(const NamedExpr& name, NamedExpr& result) {
  // Taken off before the checks, so a refused call does not leave its arguments on top of those of
  // the outer call.
  const ArgumentList args = pop_arg_list();
  const auto* function = std::ranges::find(builtin_functions, name.name, &BuiltinFunction::name);
  if (function == builtin_functions.end()) return refuse(name.name, ": no such function.");
  if (!check_argument_count(name, function->nargs, args.size())) return false;
  result = {"", function->build(args)};
  return !result.e.null();
}

bool apply_function(const NamedExpr& name, NamedExpr& result) {
  const UserFunction* function = user_functions.find(name);
  // The argument list must still be on the stack here, since apply_builtin_function pops it
  // itself.
  if (function == nullptr) return apply_builtin_function(name, result);
  const ArgumentList args = pop_arg_list();
  if (!check_argument_count(name, function->params.size(), args.size())) return false;
  result = {"", expand_call(*function, args)};
  return check_depth(name, result.e);
}

void clear_args_stack() { args_stack.clear(); }

bool add_macro_arg(const NamedExpr& parameter) {
  if (find_macro_arg(parameter) != nullptr) return refuse(parameter.name, ": duplicate arguments.");
  macro_args.push_back({parameter.name, Symbol(1)});
  return true;
}

bool begin_macro_def(const NamedExpr& name) {
  KESTRUM_ASSERT(the_macro_def == nullptr);
  if (user_functions.find(name) != nullptr) return refuse(name.name, ": function already defined!");
  // Entered before its body is read, so that a call inside the body finds it. The name of a
  // built-in is not refused, and apply_function then prefers the user's function.
  the_macro_def = &user_functions.find_or_insert(name);
  for (const NamedExpr& parameter : macro_args) the_macro_def->params.push_back(parameter.e);
  return true;
}

void end_macro_def(const NamedExpr& body) {
  // Cleared even if begin_macro_def has refused the name, in which case there is no function to
  // finish.
  macro_args.clear();
  UserFunction* function = std::exchange(the_macro_def, nullptr);
  if (function == nullptr) return;
  if (!body.e.null() && require_scalar(body)) {
    function->body = body.e;
  } else {
    // The message reads the name from the node, so it has to come before the erase.
    refuse("The macro ", function->name, " not defined!");
    user_functions.erase(*function);
  }
}

const NamedExpr* lookup_macro_arg(const NamedExpr& name) {
  return the_macro_def != nullptr ? find_macro_arg(name) : nullptr;
}

void clear_macros() {
  clear_args_stack();
  macro_args.clear();
  user_functions.clear();
}

}  // namespace zel
