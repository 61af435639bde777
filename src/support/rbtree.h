#pragma once

#include <array>
#include <cstddef>
#include <new>
#include <utility>

#include "support/assertion.h"
#include "support/pool.h"

namespace zel {

/// The links of a tree node. The element follows them in the same piece of storage.
struct RbLinks {
  enum Colour { red, black };
  enum Side { left, right };

  Colour colour = red;
  std::array<RbLinks*, 2> child{};
  RbLinks* parent = nullptr;
};

/// The balancing of a red-black tree, which needs to know nothing of the elements.
class RbShape {
 public:
  const RbLinks* top() const { return root; }

 protected:
  /// Hangs a new node on the free `side` of `parent`, or makes it the root of an empty tree.
  void link(RbLinks* node, RbLinks* parent, RbLinks::Side side);
  void unlink(RbLinks* node);

  RbLinks* root = nullptr;

 private:
  void replace(RbLinks* old_node, RbLinks* new_node);
  void rotate(RbLinks* node, RbLinks::Side down_to);
  void restore_black_height(RbLinks* parent, RbLinks::Side short_side);
};

/// An ordered set whose elements live inside pooled tree nodes, and so never move.
///
/// A key is anything that `T::compare(key)` orders totally against an element; the result says
/// where the element stands, as in `element <=> key`.
template <class T>
class RbTree : public RbShape {
 public:
  /// The element size that the tree's pool needs.
  static constexpr std::size_t node_size = sizeof(RbLinks) + sizeof(T);

  explicit RbTree(Pool& pool) : m_pool(pool) { KESTRUM_ASSERT(node_size <= pool.element_size()); }
  RbTree(const RbTree&) = delete;
  RbTree& operator=(const RbTree&) = delete;
  ~RbTree() { clear(); }

  template <class Key>
  T* find(const Key& key) const {
    RbLinks* node = locate(key).node;
    return node != nullptr ? element_of(node) : nullptr;
  }

  /// The element equal to `key`, constructed from it if there is none.
  template <class Key>
  T& find_or_insert(const Key& key) {
    const Place place = locate(key);
    if (place.node != nullptr) return *element_of(place.node);
    auto* node = new (m_pool.take()) RbLinks;
    T* element = nullptr;
    try {
      element = new (node + 1) T(key);
    } catch (...) {
      m_pool.give_back(node);  // the element's copy of the key found no memory
      throw;
    }
    link(node, place.parent, place.side);
    return *element;
  }

  /// Removes and destroys an element of this tree. Its destructor may erase further elements.
  void erase(T& element) {
    RbLinks* node = reinterpret_cast<RbLinks*>(&element) - 1;
    unlink(node);
    dispose(node);
  }

  /// Erases the element equal to `key`, if there is one.
  template <class Key>
  void erase_key(const Key& key) {
    if (T* element = find(key)) erase(*element);
  }

  /// Destroys all elements, the largest first.
  void clear() { destroy_subtree(std::exchange(root, nullptr)); }

 private:
  /// The node of a key, or else the free link where it belongs.
  struct Place {
    RbLinks* node;
    RbLinks* parent = nullptr;
    RbLinks::Side side = RbLinks::left;
  };

  static T* element_of(RbLinks* node) {
    static_assert(alignof(T) <= alignof(RbLinks));
    return std::launder(reinterpret_cast<T*>(node + 1));
  }

  template <class Key>
  Place locate(const Key& key) const {
    Place place{root};
    while (place.node != nullptr) {
      const auto order = element_of(place.node)->compare(key);
      if (order == 0) break;
      place.side = order > 0 ? RbLinks::left : RbLinks::right;
      place.parent = std::exchange(place.node, place.node->child[place.side]);
    }
    return place;
  }

  void dispose(RbLinks* node) {
    element_of(node)->~T();
    m_pool.give_back(node);
  }

  void destroy_subtree(RbLinks* node) {
    while (node != nullptr) {
      destroy_subtree(node->child[RbLinks::right]);
      dispose(std::exchange(node, node->child[RbLinks::left]));
    }
  }

  Pool& m_pool;
};

}  // namespace zel
