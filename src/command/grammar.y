/* The command language.
 *
 * Each item of a statement is acted on as soon as it has been read, so what the items before a
 * mistake did stays done. A handler that refuses has said why, and REQUIRE then skips to the next
 * ';' without a further word.
 */

%require "3.8"
%define api.pure full
%expect 0

%code requires {
#include "command/names.h"

// Declared this way, the values are not taken for plain data, and the parser never moves its stack.
using YYSTYPE = zel::NamedExpr;
#define YYSTYPE_IS_DECLARED 1
}

%code provides {
namespace zel {

/// Runs the statements of `input_state`. Returns 0 at its end or at `quit`, 1 after skipping a bad
/// statement, and 2 if a statement is nested too deeply.
inline int parse_input() { return yyparse(); }

}  // namespace zel
}

%code {
#include <algorithm>
#include <string_view>

#include "command/array_literal.h"
#include "command/definitions.h"
#include "command/equations.h"
#include "command/macro.h"
#include "command/model_commands.h"
#include "command/operands.h"
#include "command/options.h"
#include "command/output.h"
#include "command/print.h"
#include "command/run_commands.h"
#include "command/session.h"
#include "command/tokenizer.h"
#include "solver/random/generators.h"
#include "solver/random/random_data.h"
#include "support/input_frame.h"
#include "support/number_format.h"
#include "support/text_file.h"

using namespace zel;
using enum Distribution;

#define YYINITDEPTH 200
#define REQUIRE(handled) if (!(handled)) YYERROR
#define yylex next_token
#define yyerror report_parse_error

static void report_parse_error(std::string_view message) {
  // A statement cut short where its source stops being text: that has been said.
  if (input_state.stream->faulted()) return;
  refuse(message == "memory exhausted" ? "parser stack overflow" : message);
}

// The parser pops values without destroying them. A statement is the third entry of the stack, and
// from there up they would keep nodes alive that the user has cleared.
static void end_statement(NamedExpr& statement) {
  std::fill_n(&statement, YYINITDEPTH - 2, NamedExpr());
  finish_statement();
}
}

%token NUMBER 258 IDENT 259 CONST 260 VAR 261 IMPLICIT 262 STRING 263 VALUE 264 DIFF 265 TYPE 266
%token PRINT 267 MODEL 268 NAME 269 ORDER 270 STATE 271 ENDOG 272 PERT 273 RANDOM 274 EULER 275
%token TRANS 276 AGENT 277 DISCRETE 278 ATOM 279 START 280 EXIT 281 SOLVE 282 TEST 283
%token SIMULATE 284 LOAD 285 INPUT 286 CLEAR 287 CENSOR 288 SET 289 RANDOM_DATA 290 INPUT_DATA 291
%token DERIV_DATA 292 OUTPUT_FILE 293 DRAWS_LIMIT 294 DERIV 295 STAT 296 PASS 297 ON 298 OFF 299
%token DIGITS 300 SCIENTIFIC 301 SERNO 302 DELIM 303 WIDTH 304 PADDING 305 VELK 306 GENRAND 307
%token NORMAL 308 UNIFORM 309 EXPON 310 SEED 311

%left '+' '-'
%left '*' '/'
%precedence UMINUS 315
%right '^'

%%

statements
  : %empty
  | statements statement  { end_statement($2); }
  ;

statement
  : ';'
  | EXIT                                        { YYACCEPT; }
  | error ';'                                   { YYABORT; }
  | INPUT STRING ';'                            { include_file($2); }
  | CLEAR ';'                                   { clear_session(); }
  | CLEAR clear_items ';'
  | PRINT print_body ';'                        { print_char('\n'); }
  | SET set_option ';'                          { option_mode = false; }
  | SET set_values ';'                          { option_mode = false; }
  | START set_values ';'

  | VAR var_items ';'
  | CONST param_items ';'
  | definition_items ';'
  | function_head '=' expr ';'                  { end_macro_def($3); }

  | MODEL model_options                         { define_model(); }
  | VELK model_options                          { define_model(); }
  | AGENT IDENT                                 { define_agent($2); }
  | DISCRETE discrete_pairs
  | ATOM IDENT ';'                              { make_atom($2); }
  | STATE state_items ';'
  | ENDOG endog_items ';'
  | PERT pert_list ';'
  | RANDOM random_list ';'
  | TRANS trans_items ';'
  | EULER euler_items ';'

  | SOLVE ';'                                                      { solve_command(); }
  | SOLVE solve_options ';'                                        { solve_command(); }
  | SOLVE solve_options ',' INPUT '=' file_list ';'                { solve_command(); }
  | LOAD ';'                                                       { load_command(); }
  | LOAD SOLVE ';'                                                 { load_or_solve(); }
  | LOAD IDENT '=' STRING ';'                                      { load_named_derivs($2, $4); }
  | IMPLICIT name_list VAR expression_list DERIV IDENT ';'         { define_implicit($6); }
  | IMPLICIT name_list VAR expression_list '@' IDENT ';'           { define_implicit($6); }
  | IMPLICIT name_list '|' expression_list DERIV IDENT ';'         { define_implicit($6); }
  | IMPLICIT name_list '|' expression_list '@' IDENT ';'           { define_implicit($6); }
  | simulate_head test_items ';'                                   { simulate_command(); }
  | test_head test_items ';'                                       { test_command(); }
  | test_head test_items START expression_list '=' value_list ';'  { finish_test_start(); }
  | test_head test_items START expression_list '=' STRING ';'      { test_from_file($6); }
  | test_head STRING test_items ';'                                { test_from_file($2); }
  | genrand_head distribution_list ';'          { generate_random_numbers(output_stream()); }
  ;

/* Clearing, printing and options */

clear_items
  : IDENT                  { clear_symbol($1); }
  | TRANS                  { REQUIRE(clear_trans()); }
  | RANDOM                 { REQUIRE(clear_random_vars()); }
  | clear_items ',' IDENT  { clear_symbol($3); }
  ;

print_body
  : %empty
  | print_items
  | STATE   { print_state_vars(); }
  | ENDOG   { print_endog_vars(); }
  | EULER   { print_euler_equations(); }
  | TRANS   { print_transitions(); }
  | PERT    { print_pert_vars(); }
  | RANDOM  { print_random_vars(); }
  | MODEL   { print_model(); }
  | DERIV   { print_derivs(); }
  | STAT    { print_stats(); }
  ;

print_items
  : expr                    { print_item($1); }
  | STRING                  { print_string($1); }
  | print_items ',' expr    { print_next_item($3); }
  | print_items ',' STRING  { print_next_string($3); }
  ;

set_option
  : %empty
  | DRAWS_LIMIT expr                    { REQUIRE(set_draws_limit($2)); }
  | random_data_head STRING             { set_random_data_file($2.name); }
  | random_data_head distribution_list
  | INPUT_DATA                          { set_model_file(&PerModel::input_file, ""); }
  | INPUT_DATA STRING                   { set_model_file(&PerModel::input_file, $2.name); }
  | INPUT_DATA DERIV_DATA STRING        { set_model_file(&PerModel::known_file, $3.name); }
  | DERIV_DATA                          { set_model_file(&PerModel::deriv_file, ""); }
  | DERIV_DATA STRING                   { set_model_file(&PerModel::deriv_file, $2.name); }
  | OUTPUT_FILE DERIV_DATA STRING       { set_model_file(&PerModel::deriv_file, $3.name); }
  | OUTPUT_FILE                         { set_output_file(""); }
  | OUTPUT_FILE STRING                  { REQUIRE(set_output_file($2.name)); }
  | OUTPUT_FILE DIGITS expr             { REQUIRE(set_output_precision($3)); }
  | OUTPUT_FILE WIDTH expr              { REQUIRE(set_output_width($3)); }
  | DISCRETE TRANS expr                 { REQUIRE(set_discrete_trans($3)); }
  | DELIM STRING                        { output_delim = $2.name; }
  | PADDING STRING                      { print_padding = $2.name; }
  | SCIENTIFIC ON                       { use_scientific = true; }
  | SCIENTIFIC OFF                      { use_scientific = false; }
  | SERNO ON                            { print_serno = true; }
  | SERNO OFF                           { print_serno = false; }
  | PASS expr                           { REQUIRE(set_pass($2)); }
  | SEED expr                           { REQUIRE(set_global_seed($2)); }
  | CENSOR expr                         { REQUIRE(set_censor_bound($2)); }
  ;

set_values
  : IDENT '=' expr                 { REQUIRE(set_var_value($1, $3)); }
  | set_values ',' IDENT '=' expr  { REQUIRE(set_var_value($3, $5)); }
  ;

random_data_head: RANDOM_DATA  { begin_random_data(); };
genrand_head: GENRAND expr     { REQUIRE(begin_genrand($2)); };

distribution_list: distribution | distribution_list ',' distribution;

distribution
  : NORMAL '(' expr ',' expr ')'            { REQUIRE(add_distribution(normal, {$3, $5})); }
  | NORMAL '(' expr ',' expr ',' expr ')'   { REQUIRE(add_distribution(normal, {$3, $5}, &$7)); }
  | UNIFORM '(' expr ',' expr ')'           { REQUIRE(add_distribution(uniform, {$3, $5})); }
  | UNIFORM '(' expr ',' expr ',' expr ')'  { REQUIRE(add_distribution(uniform, {$3, $5}, &$7)); }
  | EXPON '(' expr ')'                      { REQUIRE(add_distribution(expon, {$3})); }
  | EXPON '(' expr ',' expr ')'             { REQUIRE(add_distribution(expon, {$3}, &$5)); }
  | VELK '(' expr ',' expr ')'              { REQUIRE(add_distribution(velk, {$3, $5})); }
  | VELK '(' expr ',' expr ',' expr ')'     { REQUIRE(add_distribution(velk, {$3, $5}, &$7)); }
  ;

/* Definitions */

var_items: var_item | var_items ',' var_item;

var_item
  : IDENT '=' expr                    { REQUIRE(define_var($1, $3)); }
  | IDENT '=' '[' moment_list ']'     { REQUIRE(define_moment_var($1)); }
  | '(' IDENT ',' IDENT ',' expr ')'  { REQUIRE(define_indicator_pair($2, $4, $6)); }
  ;

moment_list
  : expr                  { REQUIRE(add_moment($1)); }
  | moment_list ',' expr  { REQUIRE(add_moment($3)); }
  ;

param_items: param_item | param_items ',' param_item;

param_item
  : IDENT '=' expr          { REQUIRE(define_param($1, $3)); }
  | IDENT '=' '[' rows ']'  { REQUIRE(array_literal_assign($1)); }
  ;

definition_items: definition_item | definition_items ',' definition_item;

definition_item
  : IDENT '=' expr          { REQUIRE(define_expression($1, $3)); }
  | IDENT '=' '[' rows ']'  { REQUIRE(array_literal_assign($1)); }
  ;

rows: row | rows ';' row_break row;
row_break: %empty  { array_row_open(); };

row
  : expr          { array_row_append($1); }
  | row ',' expr  { array_row_append($3); }
  ;

function_head: IDENT '(' parameter_list ')'  { REQUIRE(begin_macro_def($1)); };

parameter_list
  : IDENT                     { REQUIRE(add_macro_arg($1)); }
  | parameter_list ',' IDENT  { REQUIRE(add_macro_arg($3)); }
  ;

/* The model */

model_options: model_option | model_options ',' model_option;

model_option
  : NAME '=' STRING  { model_opt_name = $3.name; }
  | ORDER '=' expr   { REQUIRE(assign_order(model_opt_order, $3)); }
  | ENDOG '=' expr   { REQUIRE(assign_count(model_opt_nendog, $3, "count of endog variables")); }
  | STATE '=' expr   { REQUIRE(assign_count(model_opt_nstate, $3, "count of state variables")); }
  | PERT '=' expr    { REQUIRE(assign_count(model_opt_npert, $3, "count of pert variables")); }
  ;

state_items: state_item | state_items ',' state_item;

state_item
  : '(' IDENT ',' IDENT ')' '=' expr  { REQUIRE(define_state_pair($2, $4, $7)); }
  | '(' IDENT ',' IDENT ')'           { REQUIRE(add_state_pair($2, $4)); }
  | IDENT                             { REQUIRE(state_not_paired()); }
  ;

endog_items: endog_item | endog_items ',' endog_item;

endog_item
  : '(' IDENT ',' IDENT ')' '=' expr  { REQUIRE(define_endog_pair($2, $4, $7)); }
  | '(' IDENT ',' IDENT ')'           { REQUIRE(add_endog_pair($2, $4)); }
  | IDENT '=' expr                    { REQUIRE(define_endog_var($1, $3)); }
  | IDENT                             { REQUIRE(add_endog_var($1)); }
  ;

discrete_pairs: discrete_pair | discrete_pair ',' discrete_pair;
discrete_pair: '(' IDENT ',' IDENT ')'  { REQUIRE(define_discrete_pair($2, $4)); };

pert_list
  : IDENT                { REQUIRE(add_pert_var($1)); }
  | pert_list ',' IDENT  { REQUIRE(add_pert_var($3)); }
  ;

random_list
  : IDENT                  { REQUIRE(add_random_var($1)); }
  | random_list ',' IDENT  { REQUIRE(add_random_var($3)); }
  ;

trans_items: trans_item | trans_items ',' trans_item;
trans_item: IDENT '=' expr  { REQUIRE(add_transition($1, $3)); };

euler_items: euler_item | euler_items ',' euler_item;

euler_item
  : expr '=' expr                            { REQUIRE(add_euler($1, $3)); }
  | '(' expr '=' expr ',' expr ')'           { REQUIRE(add_euler_matrix($2, $4, $6)); }
  | '(' expr '=' expr ',' expr ',' expr ')'  { REQUIRE(add_euler_matrix_agent($2, $4, $6, $8)); }
  ;

/* Running the model */

solve_options: solve_option | solve_options ',' solve_option;

solve_option
  : ORDER '=' expr    { REQUIRE(set_solve_order($3)); }
  | EULER '=' expr    { REQUIRE(set_solve_euler($3)); }
  | PASS '=' expr     { REQUIRE(set_solve_pass($3)); }
  | DERIV '=' STRING  { set_solve_deriv_file($3); }
  ;

file_list
  : STRING                { add_solve_input($1); }
  | file_list ',' STRING  { add_solve_input($3); }
  ;

name_list
  : IDENT                { REQUIRE(push_new_name($1)); }
  | name_list ',' IDENT  { REQUIRE(push_new_name($3)); }
  ;

expression_list
  : expr                      { REQUIRE(push_argument($1)); }
  | expression_list ',' expr  { REQUIRE(push_argument($3)); }
  ;

value_list
  : expr                 { REQUIRE(test_start_value($1)); }
  | value_list ',' expr  { REQUIRE(test_start_value($3)); }
  ;

simulate_head: SIMULATE  { reset_tests(); };
test_head: TEST          { reset_tests(); };

test_items: test_item | test_items ',' test_item;

test_item
  : expr                            { REQUIRE(add_test_equation($1)); }
  | equation                        { REQUIRE(add_test_equation($1)); }
  | '(' expr ',' expr ')'           { REQUIRE(add_test_equation_matrix($2, $4)); }
  | '(' equation ',' expr ')'       { REQUIRE(add_test_equation_matrix($2, $4)); }
  | '(' expr ',' expr ',' expr ')'      { REQUIRE(add_test_equation_agent($2, $4, $6)); }
  | '(' equation ',' expr ',' expr ')'  { REQUIRE(add_test_equation_agent($2, $4, $6)); }
  | EULER                           { select_all_euler(); }
  ;

equation: expr '=' expr  { REQUIRE(make_equation($1, $3, $$)); };

/* Expressions */

expr
  : NUMBER
  | IDENT                          { REQUIRE(lookup_name($1, $$)); }
  | '(' expr ')'                   { $$ = $2; }
  | expr '+' expr                  { $$ = operand_add($1, $3); }
  | expr '-' expr                  { $$ = operand_sub($1, $3); }
  | expr '*' expr                  { $$ = operand_mul($1, $3); }
  | expr '/' expr                  { $$ = operand_div($1, $3); }
  | expr '^' expr                  { $$ = operand_power($1, $3); }
  | '-' expr %prec UMINUS          { $$ = operand_negate($2); }
  | VALUE '(' expr ')'             { $$ = operand_evaluate($3); }
  | TYPE '(' expr ')'              { $$ = operand_type($3); }
  | DIFF '(' expr ',' expr ')'     { REQUIRE(operand_diff($3, $5, $$)); }
  | IDENT '(' open_call arguments ')'      { REQUIRE(apply_function($1, $$)); }
  | '@' IDENT '(' open_call arguments ')'  { REQUIRE(apply_builtin_function($2, $$)); }
  ;

open_call: %empty  { push_arg_list(); };

arguments
  : expr                { REQUIRE(push_arg($1)); }
  | arguments ',' expr  { REQUIRE(push_arg($3)); }
  ;
