#include "support/rbtree.h"

// The rules: no red node has a red child, and every path down from a node meets the same number of
// black nodes. A missing child counts as black. Each mirrored pair of cases is written once, for
// a side and its opposite.

namespace zel {
namespace {

using enum RbLinks::Colour;
using enum RbLinks::Side;

bool is_red(const RbLinks* node) { return node != nullptr && node->colour == red; }

RbLinks::Side opposite(RbLinks::Side side) { return side == left ? right : left; }

RbLinks::Side side_of(const RbLinks* node) {
  return node->parent != nullptr && node->parent->child[right] == node ? right : left;
}

void attach(RbLinks* parent, RbLinks::Side side, RbLinks* child) {
  parent->child[side] = child;
  if (child != nullptr) child->parent = parent;
}

}  // namespace

void RbShape::replace(RbLinks* old_node, RbLinks* new_node) {
  if (old_node->parent != nullptr) {
    attach(old_node->parent, side_of(old_node), new_node);
    return;
  }
  root = new_node;
  if (root != nullptr) root->parent = nullptr;
}

void RbShape::rotate(RbLinks* node, RbLinks::Side down_to) {
  RbLinks* riser = node->child[opposite(down_to)];
  attach(node, opposite(down_to), riser->child[down_to]);
  replace(node, riser);
  attach(riser, down_to, node);
}

void RbShape::link(RbLinks* node, RbLinks* parent, RbLinks::Side side) {
  if (parent != nullptr)
    attach(parent, side, node);
  else
    root = node;

  while (is_red(node->parent)) {
    parent = node->parent;
    side = side_of(parent);
    RbLinks* grandparent = parent->parent;
    RbLinks* uncle = grandparent->child[opposite(side)];
    grandparent->colour = red;
    if (is_red(uncle)) {
      parent->colour = uncle->colour = black;
      node = grandparent;
      continue;
    }
    if (side_of(node) != side) {
      rotate(parent, side);
      parent = node;
    }
    parent->colour = black;
    rotate(grandparent, opposite(side));
    break;
  }
  root->colour = black;
}

void RbShape::unlink(RbLinks* node) {
  // Only a node with a free link can be spliced out. One with two children hands its place to its
  // successor, which is spliced out instead.
  RbLinks* spliced = node;
  if (node->child[left] != nullptr && node->child[right] != nullptr) {
    spliced = node->child[right];
    while (spliced->child[left] != nullptr) spliced = spliced->child[left];
  }
  RbLinks* orphan = spliced->child[spliced->child[left] != nullptr ? left : right];
  RbLinks* parent = spliced->parent;
  const RbLinks::Side side = side_of(spliced);
  const RbLinks::Colour lost = spliced->colour;
  replace(spliced, orphan);

  if (spliced != node) {
    if (parent == node) parent = spliced;
    replace(node, spliced);
    attach(spliced, left, node->child[left]);
    attach(spliced, right, node->child[right]);
    spliced->colour = node->colour;
  }

  if (orphan != nullptr)
    orphan->colour = black;  // an only child is red, and its parent was black
  else if (lost == black)
    restore_black_height(parent, side);
}

void RbShape::restore_black_height(RbLinks* parent, RbLinks::Side short_side) {
  while (parent != nullptr) {
    const RbLinks::Side long_side = opposite(short_side);
    if (is_red(parent->child[long_side])) {
      std::swap(parent->colour, parent->child[long_side]->colour);
      rotate(parent, short_side);
    }
    RbLinks* sibling = parent->child[long_side];

    if (is_red(sibling->child[left]) || is_red(sibling->child[right])) {
      if (!is_red(sibling->child[long_side])) {
        rotate(sibling, long_side);
        sibling = sibling->parent;
      }
      sibling->colour = parent->colour;
      parent->colour = sibling->child[long_side]->colour = black;
      rotate(parent, short_side);
      return;
    }

    sibling->colour = red;
    if (std::exchange(parent->colour, black) == red) return;
    short_side = side_of(parent);
    parent = parent->parent;
  }
}

}  // namespace zel
