/*
 * Makes complementary indicators with opposite pair numbers, such as 3 and -3, and holds the
 * registered pairs in one list.
 */
#include "function/kai.h"

#include <vector>

#include "expression/algebra.h"

namespace zel {
namespace {

int kai_count = 0;
std::vector<KaiPair> kai_pairs;

}  // namespace

KaiPair make_kai_pair(const Expr& p) {
  // Counts from 1, as 0 would be its own opposite.
  const int number = ++kai_count;
  return {Expr(new ExKai(number, p)), Expr(new ExKai(-number, subtract(ex_one, p)))};
}

void register_kai_pair(const KaiPair& pair) { kai_pairs.push_back(pair); }

void clear_kai_pairs() { kai_pairs.clear(); }

}  // namespace zel
