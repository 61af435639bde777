/*
 * Feeds the program one bad input at a time and checks that it prints the expected messages and
 * then goes on. For each row of the table, the test writes a file of three lines: shared
 * definitions, the bad input, and a print of x and s. The expected output is built from the row's
 * messages, with the file name and line number put before them, and ends with what the print
 * shows. The whole output is compared, so a message too many, a missing one or a wrong line number
 * fails the row, and so does an input that changes x or s.
 */
#include <sstream>
#include <vector>

#include "program.h"

namespace zel {
namespace {

using BadInput = ProgramTest;

// A row of the table: an input and the messages it must give. Both are plain strings, so that a
// row can be put together from the shared pieces below, such as a model with a statement that
// breaks it.
struct Refusal {
  // It must hold no newline, because the test expects line number 2 on the messages. It may hold
  // several statements, where the first ones set the scene or show that a limit itself is
  // accepted: set seed 2^32 - 1 gives no message, and set seed 2^32 after it gives one. It must
  // leave x and s as they were, since both are printed afterwards.
  std::string input;  ///< one line, which may use `names`

  /// The lines that it prints. Each follows the file name and line number, unless it begins with ~.
  std::string messages;
};

const std::string names =
    "var x = 2, y = 3, e = [0, 1]; param a = 4, nan = log(-1); s = 1 + x; f(u) = u^2;"
    "v = [1, 2]; P = [1, 0; 0, 1];";

// A model with two state and two endogenous variables declared by count but not yet named, so that
// a row can name them wrongly. Because it has state variables, its endogenous ones must come in
// pairs: endog c = 0 is refused here, while endog (c, c1) = 0 is accepted.
const std::string model = "model order = 1, state = 2, endog = 2, pert = 1;";
// The same model with both of its state pairs named, so that one more pair is one too many and the
// transitions of k1 and z1 can be set. A pair followed by a value makes new variables, while a
// pair without one takes variables that exist. This string is built from the one above and the
// table from all of them, so they must stay in this order: strings in one source file are
// initialized from top to bottom.
const std::string states = model + "state (k, k1) = 1, (z, z1) = 0;";
// A model without state variables, where an endogenous variable may stand alone. Its count of 2 is
// what the rows overrun: in endog c = 0, h = 0, x = 0 the third is refused for the count, before
// the fact that x is already taken comes up.
const std::string fixed = "model order = 1, endog = 2, pert = 1;";

// Like the other messages here, it is held without a prefix or a final newline, since with_prefix
// adds both.
const std::string syntax = "syntax error";
// A statement can give this more than once: test euler without a model prints it three times. Such
// rows join copies with newlines, and each copy then gets a prefix of its own.
const std::string no_model = "No model defined!";
// It names x because x is defined on the first line of the file, so any row that tries to make a
// new x meets it, whether by var, param, state, endog or discrete.
const std::string taken = "Try to redefined symbol x";
// The shared definitions have no q, so a row can use q as a name that stands for nothing. A row
// that does define q does not disturb the others: the first line defines x anew in each run, which
// would be refused if names lasted from one run to the next.
const std::string unknown = "q is not a variable or undefined.";
// The answer to v itself in the place of a scalar. An expression without a name, such as 2*v, is
// called "The operand" instead, so those rows spell out their message.
const std::string vector = "v is a vector, but a scalar is needed.";
// Two messages for one mistake. The power v^2 cannot be formed, which gives the first line and
// leaves an empty operand; the place that needed a scalar then refuses that operand with the
// second line. Both carry the prefix in the output.
const std::string empty = "operants not match.\nThe operand is empty, but a scalar is needed.";
// It names the transition that closes the circle, not the first one in it. In trans z1 = 2*k1, k1
// = exp(z1) the first item is accepted, as k1 has no transition yet, and the second is refused, so
// the message is about k1.
const std::string circle =
    "The transition of k1 depends on k1 itself, directly or through other t+1 variables.";
// The second half of a message; each row writes the first half, which names the transition and the
// variable read. If the endogenous variables are declared first, the transition is refused where
// it stands. If they are declared after it, the fault shows only when solve checks the model: that
// line comes without a file name and line number, hence the ~ in those rows, and "Check model
// failed." follows with them.
const std::string policy_read = "but a transition may not read a t+1 endogenous variable.";

// To guard against a new way of breaking the program, add its smallest trigger here.
const std::vector<Refusal> refusals = {
    // Syntax
    {"var q = .;", syntax},
    {"var _q = 1;", syntax},
    {"var q = $;", syntax},
    {"var \xc3\xa9 = 1;", syntax},
    {"print +1;", syntax},
    {"print sin();", syntax},
    {"print [1];", syntax},
    {"q = [];", syntax},
    {"var q = [];", syntax},
    {"g() = 1;", syntax},
    {"clear y, trans;", syntax},
    {"set width 5;", syntax},
    {"set p 1;", syntax},
    {"solve input = 'c';", syntax},

    // Files
    {"input 'missing';", "Cannot open file missing"},
    {"input '.';", "Cannot open file ."},
    {"set output_file '.';", "Cannot open file '.'"},

    // Names
    {"print q;", "q undefined!"},
    {"q = P + 1; print q;", "operants not match.\nq undefined!"},
    {"x = 1;", taken},
    {"x = [1];", taken},
    {"var x = 1;", taken},
    {"var x = [1];", taken},
    {"var (x, y, 0.5);", taken},
    {"param x = 1;", taken},
    {"start q = 1, x = 0;", unknown},
    {"start s = 1;", "s is not a variable or undefined."},
    {"start a = 1;", "a is not a variable"},
    {"start e = 1;", "e is not a variable"},
    {"set v = 1;", "v is not a variable"},
    {fixed + "w = x/2; atom w; start w = 5;", "w is not a variable"},
    {fixed + "w = x/2; atom w; test w start w = 7;", "w is not a variable"},

    // Functions
    {"print g(1);", "g: no such function."},
    {"print @f(1);", "f: no such function."},
    {"print log(1, 2);", "function log: number of arguments not match (1|2)."},
    {"print burnside(1);", "function burnside: number of arguments not match (6|1)."},
    {"print f(1, 2, 3);", "function f: number of arguments not match (1|3)."},
    {"g(u, u) = 1;", "u: duplicate arguments."},
    {"f(u) = 1;", "f: function already defined!"},
    {"g(u) = u +;", "syntax error\nThe macro g not defined!"},
    {"g(u) = P + u;", "operants not match.\nThe macro g not defined!"},
    {"g(u) = v;", vector + "\nThe macro g not defined!"},
    {"print burnside(x, 1, 0, 0, 0.5, 0);",
     "function burnside needs a < 0, where a = log(beta) + theta*mu + (theta*sigma/(1 - "
     "rho))^2/2."},
    {"print burnside(x, 0.5, 0, 0, 1, 0);",
     "function burnside needs n > 0, where the number of terms n = -20/log(abs(rho)) must fit an "
     "integer."},

    // An array or an empty operand in the place of a scalar
    {"var q = v;", vector},
    {"var q = P;", "P is a matrix, but a scalar is needed."},
    {"var q = 2*v;", "The operand is a vector, but a scalar is needed."},
    {"var q = v^2;", empty},
    {"param q = v^2;", empty},
    {"start x = v;", vector},
    {"start x = v^2;", empty},
    {"var q = [0, v];", vector},
    {"var (q, r, v);", vector},
    {"print sin(v);", vector},
    {"print f(v);", vector},
    {"print f(f(v^2));", empty},
    {"print burnside(x, v, 0, 0, 0, 0);", vector},
    {"print diff(v, x);", vector},
    {"print diff(x, v);", vector},
    {"print diff(v^2, x);", empty},
    {"set seed v;", vector},
    {"set censor v;", vector},
    {"set random_data normal(0, v);", vector},
    {"model order = v;", vector},
    {"implicit g | v @ store;", vector},
    {model + "state (k, k1) = v;", vector},
    {model + "endog (c, c1) = v^2;", empty},
    {fixed + "endog c = v;", vector},
    {states + "trans k1 = v;", vector},
    {states + "trans k1 = v^2;", empty},
    {model + "euler v = 1;", vector},
    {model + "euler (1 = v, P);", vector},
    {model + "euler (x = 1, P, v);", vector},
    {model + "test v;", vector},
    {model + "test x = v^2;", empty},
    {model + "simulate (v, P);", vector},
    {model + "test x start x = v;", vector},

    // Integers
    {"model order = -1;", "The order must be from 1 to 2147483647, not -1."},
    {"model order = nan;", "The order must be from 1 to 2147483647, not nan."},
    {"model order = 0, endog = 1, state = 1;", "Order can not be zero."},
    {"model endog = 3e9;", "The count of endog variables must be from 0 to 2147483647, not 3e+09."},
    {"model state = 1e999;", "The count of state variables must be from 0 to 2147483647, not inf."},
    {"model pert = -2;", "The count of pert variables must be from 0 to 2147483647, not -2."},
    {"solve order = -1;", "The order must be from 1 to 2147483647, not -1."},
    {"solve order = 3e9;", "The order must be from 1 to 2147483647, not 3e+09."},
    {"solve euler = -1;", "The number of the Euler equation must be from 0 to 2147483647, not -1."},
    {"solve pass = 3;", "The pass must be from 0 to 2, not 3."},
    {"set pass -1;", "The pass must be from 0 to 2, not -1."},
    {"genrand -1 expon(1);", "The number of rows must be from 0 to 2147483647, not -1."},
    {"set output_file digits 1000; set output_file digits 1001;",
     "The precision must be from 0 to 1000, not 1001."},
    {"set output_file width 1000; set output_file width 1001;",
     "The width must be from 0 to 1000, not 1001."},
    {"set seed 2^32 - 1; set seed 2^32;",
     "The seed must be from -2147483648 to 4294967295, not 4294967296."},
    {"set seed -2^31; set seed -2^31 - 1;",
     "The seed must be from -2147483648 to 4294967295, not -2147483649."},
    {"set random_data expon(1, nan);", "The seed must be from -2147483648 to 4294967295, not nan."},

    // No model
    {"state (x, y);", no_model},
    {"state (k, k1) = 0;", no_model},
    {"endog (x, y);", no_model},
    {"endog (c, c1) = 0;", no_model},
    {"endog x;", no_model},
    {"endog c = 0;", no_model},
    {"trans x = 1;", no_model},
    {"euler x = 1;", no_model},
    {"euler (x = 1, P);", no_model},
    {"euler (x = 1, P, 1);", no_model},
    {"pert x;", no_model},
    {"random e;", no_model},
    {"agent i;", no_model},
    {"discrete (d, d1);", no_model},
    {"atom s;", no_model},
    {"clear trans, x;", no_model},
    {"clear random, x;", no_model},
    {"set discrete trans P;", no_model},
    {"set output_file deriv_data 'd';", no_model},
    {"solve;", no_model},
    {"load;", no_model},
    {"load solve;", no_model},
    {"test euler;", no_model + '\n' + no_model + '\n' + no_model},
    {"test euler start x = 1;", no_model + '\n' + no_model + '\n' + no_model},
    {"simulate (x, P);", no_model + '\n' + no_model},

    // The model's variables
    {model + "model order = 0;", "Cannot redefine model! Use clear first."},
    {"model name = 'm';", "Order can not be zero."},
    {"model order = 1;", "No endogenous varibale!"},
    {"model order = 1, endog = 1;", "No state variable and no pert variable!"},
    {"state x;", "State variables should be in pairs"},
    {states + "state (q, q1);", "More state variables than declared!"},
    {states + "state (x, y) = 0;", "More state variables than declared!"},
    {model + "state (a, q);", unknown},
    {model + "state (a, e);", "a is not a variable"},
    {model + "state (x, e);", "e is not a variable"},
    {model + "state (x, y) = 0;", taken},
    {fixed + "endog c = 0, h = 0, x = 0;", "More endogenous variables than declared!"},
    {fixed + "endog c = 0, h = 0, (q, q1);", "More endogenous variables than declared!"},
    {model + "endog c = 0;", "Endogenous variables not in pair for dynamic system."},
    {model + "endog x, (c, c1) = 0;", "A pair of endogenous variables cannot follow a single one."},
    {model + "endog q;", unknown},
    {model + "endog a;", "a is not a variable"},
    {fixed + "endog x = 0;", taken},
    {model + "pert x, q;", "More perturbation variables than declared!"},
    {model + "pert e;", "e is not a variable"},
    {model + "random q;", unknown},
    {model + "random x;", "x is not a random variable"},
    {model + "agent i agent x", "Redefinition of agent variable!"},
    {model + "discrete (d, x);", taken},
    {model + "atom x;", "x is not an expandable expression"},
    {model + "q = 2*v; atom q;", "q is not an expandable expression"},
    {model + "q = v^2; atom q;", "operants not match.\nq is not an expandable expression"},

    // One variable in two roles
    {model + "state (x, x);", "x cannot have two roles in the model."},
    {model + "state (k, k) = 0;", "k cannot have two roles in the model."},
    {model + "discrete (d, d);", "d cannot have two roles in the model."},
    {model + "endog x, x;", "x cannot have two roles in the model."},
    {model + "pert x; endog (y, x);", "x cannot have two roles in the model."},
    {states + "pert k1;", "k1 cannot have two roles in the model."},
    {model + "agent i pert i;", "i cannot have two roles in the model."},
    {model + "discrete (d, d1) state (x, d1);", "d1 cannot have two roles in the model."},
    {model + "q = 2*x; atom q; endog q;", "q cannot have two roles in the model."},

    // Transitions
    {states + "trans q = 1;", unknown},
    {states + "trans k = 1;", "kis not a (t+1) state variable."},
    {states + "trans k1 = k1;", circle},
    {states + "trans k1 = sign(k1);", circle},
    {states + "trans z1 = 2*k1, k1 = exp(z1);", circle},
    {states + "q = 1 + k1; atom q; trans k1 = q;", circle},
    {states + "endog (c, c1) = 0; trans k1 = c1;", "The transition of k1 reads c1, " + policy_read},
    {states + "endog (x, y); trans k1 = y;", "The transition of k1 reads y, " + policy_read},
    {states + "endog (c, c1) = 1; trans k1 = exp(z)*k^0.36 - c1;",
     "The transition of k1 reads c1, " + policy_read},
    {states + "endog (c, c1) = 0; f = 2*c1; trans k1 = z1, z1 = f;",
     "The transition of z1 reads c1, " + policy_read},
    {states + "trans k1 = y, z1 = z; endog (x, y), (c, c1) = 0; var p = 0; pert p;"
              "euler x = 2, c = 0; solve;",
     "~The transition of k1 reads y, " + policy_read + "\nCheck model failed."},
    {states + "trans k1 = z1, z1 = y; endog (x, y), (c, c1) = 0; var p = 0; pert p;"
              "euler x = 2, c = 0; solve;",
     "~The transition of z1 reads y, " + policy_read + "\nCheck model failed."},

    // Equations and their matrices
    {model + "euler x = 1, y = 1, x = y;", "More Euler equations than endogenous variables!"},
    {model + "euler x = 1, y = 1, (x = y, v);", "More Euler equations than endogenous variables!"},
    {model + "euler x = 1, (y = 1, v);", "Transition matrices and Euler equations not match!"},
    {model + "euler x = 1, (y = 1, v, 1);", "Transition matrices and Euler equations not match!"},
    {model + "euler (x = 1, P, 1), (y = 1, v);", "You have to specify agent index!"},
    {model + "euler (x = 1, P), (y = 1, v, 1);", "Agent indices and Euler equations not matched!"},
    {model + "agent i euler (x = 1, P, 1 + i);",
     "An agent index cannot depend on the agent variable i."},
    {model + "test x, (y, v);", "Transition matrices and equations not match!"},
    {model + "test (x, P), (y = 1, v, 1);", "Agent indices and equations not match!"},
    {model + "euler (x = 1, P, 1); test (y, v);", "You have to specify agent index!"},
    {model + "euler (x = 1, v);", "v is not a matrix!"},
    {model + "euler (x = 1, 2*x);", "2 * x is not a matrix!"},
    {model + "euler (x = 1, 2*P);",
     "operants not match.\nThe operand is empty, but a matrix is needed."},
    {model + "set discrete trans P + v;",
     "operants not match.\nThe operand is empty, but a matrix is needed."},
    {model + "Q = [1, 0, 0; 0, 1, 0]; set discrete trans Q;",
     "matrix Q not square. rows:2, cols:3"},
    {model + "Q = [2, -1; 0, 1]; euler (x = 1, Q);",
     "element (1,2) is negative!\n2 -1 \n~0 1 \n~\n~\n"},
    {model + "Q = [1.03, -0.03; 0.5, 0.5]; test (x, Q);",
     "element (1,2) is negative!\n1.03 -0.03 \n~0.5 0.5 \n~\n~\n"},
    // A matrix without a name is named by its expression, on one line.
    {model + "Q = [1, 0, 0; 0, 1, 0]; set discrete trans -Q;",
     "matrix [-1, 0, 0; 0, -1, 0] not square. rows:2, cols:3"},
    {model + "Q = [1, 0, 0; 0, 1, 0]; euler (x = 1, value(Q));",
     "matrix [1, 0, 0; 0, 1, 0] not square. rows:2, cols:3"},
    {model + "Q = [2, -1; 0.5, 0.6]; set discrete trans -(-Q);",
     "element (1,2) is negative!\nmatrix [2, -1; 0.5, 0.6]: row(2) not sum up to 1.\n2 -1 \n~0.5 "
     "0.6 \n~\n~\n"},
    {model + "M = [0.25*x, 0.5; x, 1]; euler (x = 1, -(-M));",
     "matrix [0.25 * x, 0.5; x, 1]: row(2) not sum up to 1.\n0.25 * x 0.5 \n~x 1 \n~\n~\n"},
};

// Turns the messages of a row into the text that the program prints. Each line gets the prefix,
// save one that begins with ~, which loses that mark and gets nothing. So with the prefix "in:2: "
// the text "a\n~b\n~" becomes "in:2: a\nb\n\n". A lone ~ stands for an empty line, as after a
// printed matrix; without the mark that line would hold the bare prefix.
std::string with_prefix(const std::string& prefix, const std::string& messages) {
  std::istringstream lines(messages);
  std::string text;
  // Reading by lines gives the same result whether or not the messages end with a newline, as the
  // last line is read either way and each gets its newline back below.
  for (std::string line; std::getline(lines, line);)
    text += (line.starts_with('~') ? line.substr(1) : prefix + line) + '\n';
  return text;
}

// One test goes through the whole table. Its checks are of the kind that does not stop at a
// failure, so one run shows every row that is wrong.
TEST_F(BadInput, IsRefusedWithItsMessageAndTheNextStatementRuns) {
  for (const auto& [input, messages] : refusals) {
    // Adds the input to the report of a failure, which would otherwise not tell which row it came
    // from.
    SCOPED_TRACE(input);
    write_file("in", names + '\n' + input + "\nprint x, s;");
    const Outcome outcome = run_with("in");
    // A refused statement does not make the run itself fail, so the status stays 0.
    EXPECT_EQ(outcome.status, 0);
    // The print shows x by its value and s by its formula, so a change to either would be seen
    // here.
    EXPECT_EQ(outcome.output, with_prefix("in:2: ", messages) + "x = 2, s = 1 + x\n");
  }
}

}  // namespace
}  // namespace zel
