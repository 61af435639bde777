#pragma once

#include <cstddef>

#include "support/pool.h"
#include "support/rbtree.h"

namespace zel {

/// A table's place in the list `cleanup_hooks`. It is listed exactly as long as it lives, so the
/// list never leads to a destroyed table.
class CleanupHook {
 public:
  CleanupHook(const CleanupHook&) = delete;
  CleanupHook& operator=(const CleanupHook&) = delete;

 protected:
  CleanupHook();
  ~CleanupHook();

 private:
  friend void clear_all_tables();
  friend std::size_t count_table_entries();

  virtual void clear_table() = 0;
  virtual std::size_t entries() const = 0;

  CleanupHook* next;
};

/// Empties every table, the newest first, whatever still refers to its entries.
void clear_all_tables();

/// The number of entries in all tables together.
std::size_t count_table_entries();

/// A tree with its pool and its clean-up hook. It keeps one `Node` for each key.
template <class Node>
class UniqueTable final : private CleanupHook {
 public:
  template <class Key>
  Node& find_or_insert(const Key& key) {
    return m_tree.find_or_insert(key);
  }

  void erase(Node& node) { m_tree.erase(node); }

  std::size_t entries() const override { return m_pool.allocated(); }

 private:
  void clear_table() override { m_tree.clear(); }

  Pool m_pool{RbTree<Node>::node_size};
  RbTree<Node> m_tree{m_pool};
};

}  // namespace zel
