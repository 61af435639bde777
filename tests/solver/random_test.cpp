// The seeded numbers were worked out with Python's Mersenne Twister, started from the same state.

#include "solver/fixture.h"

namespace zel {
namespace {

using RandomNumbers = SolverTest;

// The wanted numbers run row after row, so a table of two columns comes interleaved. A match to
// 1e-14 pins down how each algorithm spends its stream, not just the shape of the distribution:
// one uniform number used more or less shifts what follows.
TEST_F(RandomNumbers, EachDistributionFollowsItsAlgorithm) {
  // Censoring drops a draw and takes another instead of clipping it, and its bound counts in
  // standard deviations. With mean 1, sd 2 and bound 0.5, a draw may lie 1 from the mean: -1.286
  // and 2.464 of the first case go, while 0.0526, which is 0.947 away, stays. A bound of -1 lifts
  // the censoring, and a count of 0 still gives one row.
  const std::pair<std::string, Numbers> cases[] = {
      {"genrand 5 normal(1, 2, 5);",
       {-1.28605719165452, 0.869948448807966, 2.46398392927283, 0.0526094677338828,
        0.811014909720795}},
      {"genrand 3 uniform(-1, 3, 7);", {-0.978885730723591, -0.897718139900295, 0.699171066679799}},
      {"genrand 3 expon(3, 11);", {8.11621860627364, 4.65793055867954, 4.70470088648736}},
      {"genrand 5 velk(0.4, 2, 13);",
       {-0.81845364424038, 2.80611232203387, -0.970775732215962, 0.0934517711485183,
        -1.85469750306098}},
      {"set censor 0.5; genrand 4 normal(1, 2, 5);",
       {0.869948448807966, 0.0526094677338828, 0.811014909720795, 0.811597044512174}},
      {"set censor 0.5; set censor -1; genrand 0 normal(1, 2, 5);", {-1.28605719165452}},
      {"genrand 1 uniform(0, 1, -1);", {0.292294789173709}},
      // This seed's first uniform number is exactly 0.
      {"genrand 1 uniform(0, 1, 4232487777), expon(1, 4232487777);", {0, 0.909491678903755}},
      // Each column has a stream of its own.
      {"genrand 2 expon(3, 11), uniform(-1, 3, 7);",
       {8.11621860627364, -0.978885730723591, 4.65793055867954, -0.897718139900295}},
  };
  for (const auto& [statements, wanted] : cases)
    EXPECT_THAT(results("", statements), Near(wanted, 1e-14)) << statements;
}

// The width 2e308 is beyond the largest double, about 1.8e308, so a + u*(b - a) worked out as
// written would give infinity.
TEST_F(RandomNumbers, UniformNumbersLieBetweenEndsWhoseDifferenceOverflows) {
  // The first draw of uniform(-1, 3, 7) above is -0.978886, so u = 0.021114/4 = 0.0052786, and 2u
  // - 1 = -0.989443 is the first number wanted here.
  Numbers row = results("", "genrand 3 uniform(-1e308, 1e308, 7);");
  for (double& x : row) x /= 1e308;
  // 2u - 1 for the numbers u of the seed 7 above
  EXPECT_THAT(row, Near({-0.9894428653617955, -0.9488590699501475, -0.1504144666601005}, 1e-14));
}

TEST_F(RandomNumbers, GeneratorsWithoutSeedsDiffer) {
  const Numbers row = results("", "genrand 2 uniform(0, 1), uniform(0, 1);");
  ASSERT_EQ(row.size(), 4U);
  // Elements 0 and 1 are the first row, 2 and 3 the second. The columns count as the same only if
  // they agree in both rows.
  EXPECT_TRUE(row[0] != row[1] || row[2] != row[3]);
}

TEST_F(RandomNumbers, TablesAndRefusals) {
  // A bad parameter is refused where the generator is declared: the case with "set random_data"
  // has its message although no simulation follows.
  expect_outputs({
      {R"(set delim ";"; genrand 2 expon(3, 11), uniform(-1, 3, 7);)",
       "Begin generating 2 groups of random numbers\n8.116219;-0.9788857\n4.657931;-0.8977181\n"},
      {"genrand 1 normal(0, 0);", "Normal standard error d = 0 < 0.\n"},
      {"genrand 1 uniform(2, 1);", "In uniform distribution b = 1 is not greater than a = 2\n"},
      {"genrand 1 expon(0);", "In exponential distribution lambda = 0 is not greater than 0.\n"},
      {"genrand 1 velk(1.5, 1);", "In velk distribution lambda = 1.5 is not in interval [0,1].\n"},
      // Every draw of these would be infinite or not a number.
      {"genrand 1 normal(1/0, 1);", "In normal distribution mean = inf is not a finite number.\n"},
      {"genrand 1 normal(0, 1e400);", "In normal distribution sd = inf is not a finite number.\n"},
      {"genrand 1 uniform(-1/0, 0);", "In uniform distribution a = -inf is not a finite number.\n"},
      {"genrand 1 uniform(0, log(-1));",
       "In uniform distribution b = nan is not a finite number.\n"},
      {"genrand 1 expon(1/0);",
       "In exponential distribution lambda = inf is not a finite number.\n"},
      {"genrand 1 velk(log(-1), 1);",
       "In velk distribution lambda = nan is not a finite number.\n"},
      {"genrand 1 velk(1, -1/0);", "In velk distribution sd = -inf is not a finite number.\n"},
      {"set random_data normal(0, 1), uniform(0, 1/0);",
       "In uniform distribution b = inf is not a finite number.\n"},
      {"genrand -1 expon(1);", "The number of rows must be from 0 to 2147483647, not -1.\n"},
      {"set censor 0.0005;",
       "The censoring bound must be at least 0.001, or 0 for none, not 0.0005.\n"},
  });
}

TEST_F(RandomNumbers, EachRunRestartsTheStreamsButKeepsADeviateInReserve) {
  // The seed 5 gives the deviates -1.143, -0.065, 0.732, -0.474, as in the first test after taking
  // off the mean 1 and dividing by 2. They are made in pairs, so three periods leave -0.474 over.
  // The second run hands that out first and then starts again from the seed with -1.143.
  EXPECT_THAT(results(tiny + "solve; set random_data normal(0, 1, 5); set simu_limit 3;",
                      "simulate e; simulate e;"),
              Near({-1.14302859582726, -0.0650257755960169, 0.731991964636414,  //
                    -0.473695266133059, -1.14302859582726, -0.0650257755960169},
                   1e-14));
}

TEST_F(RandomNumbers, TheSourceMustServeEveryVariable) {
  // Numbers are read across line ends up to the first word that is none, so "even" holds the rows
  // (1, 2) and (3, 4), and "odd" has one number too few for its second row.
  write_file("even", "1 2\n3\n4 end 5 6");
  write_file("odd", "1 2 3");
  const std::string start = "start: 0 0\n";
  // The model has two random variables, e and f, and the message counts generators|variables. A
  // genrand in between takes the generators of "set random_data" away, hence 0|2. On "even" the
  // test command prints the column means, (1 + 3)/2 = 2 and (2 + 4)/2 = 3, while simulate prints
  // the rows. An incomplete row is dropped, and the rows before it still count.
  expect_endings(
      tiny + "var f = [0, 1]; random f; solve;",
      {
          {"simulate e;", start + "random data file not specified.\n"},
          {R"(set random_data "none"; test e;)", start + "none open file failed.\n"},
          {R"(set random_data "."; simulate e;)", start + ". open file failed.\n"},
          {"set random_data expon(1); test e;",
           start + "random generators and random variables not match (1|2\n"},
          {"set random_data expon(1), expon(1); genrand 1 expon(1); test e;", "not match (0|2\n"},
          {R"(set random_data "even"; test e, f; simulate e, f;)",
           "2  3\nDoing simulations...\n" + start +
               "Read random data from file even\n1  1  2\n2  3  4\n"},
          {R"(set random_data "odd"; test e, f;)", "odd: incomplete input data.\n1  2\n"},
          {R"(set random_data "odd"; simulate e, f;)", "1  1  2\nodd: incomplete input data.\n"},
      });
}

}  // namespace
}  // namespace zel
