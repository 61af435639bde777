#pragma once

#include <utility>

#include "expression/leaves.h"

namespace zel {

/// One of two complementary 0/1 indicators. Nothing draws them, so their value stays 0; what sets
/// them apart is how they multiply.
class ExKai final : public ExPairedLeaf {
 public:
  ExKai(int pair_number, Expr probability)
      : ExPairedLeaf(pair_number), m_prob(std::move(probability)) {}

  const Expr& probability() const { return m_prob; }

 private:
  Expr m_prob;
};

struct KaiPair {
  Expr first;
  Expr second;
};

/// Two indicators with the next pair number, and the probabilities p and 1 - p.
KaiPair make_kai_pair(const Expr& p);

/// Keeps a pair alive until `clear_kai_pairs`, at the end of the run.
void register_kai_pair(const KaiPair& pair);
void clear_kai_pairs();

}  // namespace zel
