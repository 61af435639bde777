#pragma once

#include <cstddef>
#include <new>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size)
#define ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif

namespace zel {

/// Hands out elements of one size from a free list. It grows a block at a time and gives its
/// memory back only as a whole. Free elements are poisoned for the address sanitizer.
class Pool {
 public:
  explicit Pool(std::size_t elemsize, std::size_t blocksize = 0) { init(elemsize, blocksize); }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() { release(); }

  /// Sets the sizes of a pool without blocks. A `blocksize` of 0 stands for 4096 bytes, or for the
  /// environment's POOLBLOCKSIZE if that is larger, up to 16 MiB.
  void init(std::size_t elemsize, std::size_t blocksize);

  /// Frees every block. No element may be in use.
  void release();

  /// Storage for one element, aligned to 8 bytes.
  [[nodiscard]] void* take() {
    if (m_element == nullptr) grab();
    ++m_allocated;
    Link* element = m_element;
    ASAN_UNPOISON_MEMORY_REGION(element, m_elemsize);
    m_element = element->next;
    return element;
  }

  void give_back(void* element) {
    push_free(element);
    --m_allocated;
  }

  std::size_t element_size() const { return m_elemsize; }
  std::size_t block_size() const { return m_blocksize; }
  std::size_t allocated() const { return m_allocated; }

 private:
  /// The first word of a block, and of a free element.
  struct Link {
    Link* next;
  };
  static constexpr std::size_t m_headsize = 8;

  void grab();

  void push_free(void* element) {
    m_element = new (element) Link{m_element};
    ASAN_POISON_MEMORY_REGION(element, m_elemsize);
  }

  Link* m_block = nullptr;
  Link* m_element = nullptr;
  std::size_t m_blocksize = 0;
  std::size_t m_elemsize = 0;
  std::size_t m_allocated = 0;
};

}  // namespace zel
