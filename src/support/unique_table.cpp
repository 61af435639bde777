/*
 * Keeps a linked list of all living tables, to clear or count them together; construction puts a
 * hook at the front.
 */
#include "support/unique_table.h"

#include <utility>

namespace zel {
namespace {

constinit CleanupHook* cleanup_hooks = nullptr;

}  // namespace

CleanupHook::CleanupHook() : next(std::exchange(cleanup_hooks, this)) {}

CleanupHook::~CleanupHook() {
  // `link` points at the pointer to change, so the first hook needs no special case.
  CleanupHook** link = &cleanup_hooks;
  while (*link != this) link = &(*link)->next;
  *link = next;
}

void clear_all_tables() {
  for (CleanupHook* hook = cleanup_hooks; hook != nullptr; hook = hook->next) hook->clear_table();
}

std::size_t count_table_entries() {
  std::size_t total = 0;
  for (CleanupHook* hook = cleanup_hooks; hook != nullptr; hook = hook->next)
    total += hook->entries();
  return total;
}

}  // namespace zel
