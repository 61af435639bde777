/*
 * Carves large blocks into equal elements threaded on a free list. init fixes the sizes while the
 * pool has no block, grab adds a block when the list is empty, and release frees all blocks
 * together.
 */
#include "support/pool.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "support/assertion.h"

namespace zel {
namespace {

std::size_t default_block_size() {
  constexpr long smallest = 4096;
  constexpr long largest = 16L << 20;
  const char* text = std::getenv("POOLBLOCKSIZE");
  const long wanted = text != nullptr ? std::strtol(text, nullptr, 10) : smallest;
  return static_cast<std::size_t>(std::clamp(wanted, smallest, largest));
}

std::size_t round_up(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }

}  // namespace

void Pool::init(std::size_t elemsize, std::size_t blocksize) {
  KESTRUM_ASSERT(nullptr == m_block);
  // A free element must hold a Link, and a multiple of 8 keeps its neighbour aligned: 20 bytes
  // become 24.
  m_elemsize = round_up(std::max(elemsize, sizeof(Link)), 8);
  // The space after the head is a whole number of elements: for 24-byte ones, 4096 rounds up to
  // 4104, which holds 171.
  m_blocksize =
      m_headsize + round_up(blocksize != 0 ? blocksize : default_block_size(), m_elemsize);
}

void Pool::grab() {
  auto* block = static_cast<std::byte*>(::operator new(m_blocksize));
  m_block = new (block) Link{m_block};
  for (std::size_t at = m_headsize; at < m_blocksize; at += m_elemsize) push_free(block + at);
}

void Pool::release() {
  KESTRUM_ASSERT(0 == m_allocated);
  while (m_block != nullptr) ::operator delete(std::exchange(m_block, m_block->next));
  m_element = nullptr;
}

}  // namespace zel
