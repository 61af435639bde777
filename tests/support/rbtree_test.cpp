/*
 * Runs the tree beside a std::set through random fills and drains, checking links, colours and the
 * pool's node count after each step.
 */
#include "support/rbtree.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace zel {
namespace {

struct Number {
  explicit Number(int n) : value(n) {}
  auto compare(int key) const { return value <=> key; }
  int value;
};

/// Checks the links and the colour rules below `node`, and returns its black height.
int black_height(const RbLinks* node, const RbLinks* parent) {
  if (node == nullptr) return 0;
  EXPECT_EQ(node->parent, parent);
  if (node->colour == RbLinks::red) {
    // A red node needs a black parent, so a red root fails too.
    EXPECT_TRUE(parent != nullptr && parent->colour == RbLinks::black);
  }
  const int height = black_height(node->child[RbLinks::left], node);
  EXPECT_EQ(black_height(node->child[RbLinks::right], node), height);
  return height + (node->colour == RbLinks::black ? 1 : 0);
}

TEST(RbTree, StaysBalancedAndAgreesWithASetUnderRandomInsertsAndErases) {
  // Declared before the tree so that it outlives the tree whose nodes it holds.
  Pool pool(RbTree<Number>::node_size);
  RbTree<Number> tree(pool);
  std::set<int> expected;
  std::mt19937 random(1);
  for (unsigned step = 0; step < 20000 && !HasFailure(); ++step) {
    const int key = static_cast<int>(random() % 300);
    ASSERT_EQ(tree.find(key) != nullptr, expected.contains(key));
    // Steps 0 to 1999 insert about seven times in eight; steps 2000 to 3999 get 0 here and only
    // erase, and so on.
    const unsigned inserts_in_eight = step / 2000 % 2 == 0 ? 7 : 0;  // fill and drain by turns
    if (random() % 8 < inserts_in_eight) {
      EXPECT_EQ(tree.find_or_insert(key).value, key);
      expected.insert(key);
    } else {
      tree.erase_key(key);
      expected.erase(key);
    }
    // Equal counts show that a repeated key takes no second node and that an erased node goes
    // back.
    ASSERT_EQ(pool.allocated(), expected.size());
    black_height(tree.top(), nullptr);
  }
  // Rising keys would turn an unbalanced tree into a list.
  for (int key = 0; key < 1000; ++key) tree.find_or_insert(key);
  black_height(tree.top(), nullptr);
  tree.clear();
  EXPECT_EQ(pool.allocated(), 0U);
}

}  // namespace
}  // namespace zel
