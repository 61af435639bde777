#pragma once

#include <algorithm>
#include <cstddef>
#include <istream>
#include <ostream>
#include <span>
#include <vector>

// The containers of the numerical work. They count from 1, as the mathematics does, and do not
// check their bounds. New elements are zero, or empty.

namespace zel {

template <class T>
class SimpleVector {
 public:
  SimpleVector() = default;
  explicit SimpleVector(std::size_t count) : m_data(count) {}
  explicit SimpleVector(std::span<const T> values) : m_data(values.begin(), values.end()) {}

  unsigned size() const { return static_cast<unsigned>(m_data.size()); }

  T& operator[](std::size_t i) { return m_data[i - 1]; }
  const T& operator[](std::size_t i) const { return m_data[i - 1]; }

  T* data() { return m_data.data(); }
  auto begin() { return m_data.begin(); }
  auto end() { return m_data.end(); }
  auto begin() const { return m_data.begin(); }
  auto end() const { return m_data.end(); }

  void fill(const T& value) { std::ranges::fill(m_data, value); }

  /// Copies as many leading elements of `other` as both vectors have.
  void copy_common(const SimpleVector& other) {
    for (unsigned i = 1; i <= std::min(size(), other.size()); ++i) (*this)[i] = other[i];
  }

 private:
  std::vector<T> m_data;
};

/// A view of `count` elements that lie `stride` apart.
template <class T>
class SimpleSlice {
 public:
  SimpleSlice(const T* first, unsigned count, unsigned stride)
      : m_first(first), m_count(count), m_stride(stride) {}

  unsigned size() const { return m_count; }
  const T& operator[](std::size_t i) const { return m_first[(i - 1) * m_stride]; }

 private:
  const T* m_first;
  unsigned m_count;
  unsigned m_stride;
};

/// Stored column by column, as LAPACK expects.
template <class T>
class SimpleMatrix {
 public:
  SimpleMatrix() = default;
  SimpleMatrix(unsigned rows, unsigned cols)
      : m_data(std::size_t{rows} * cols),
        m_rows(cols != 0 ? rows : 0),
        m_cols(rows != 0 ? cols : 0) {}

  unsigned rows() const { return m_rows; }
  unsigned cols() const { return m_cols; }

  T& operator()(std::size_t i, std::size_t j) { return m_data[(j - 1) * m_rows + (i - 1)]; }
  const T& operator()(std::size_t i, std::size_t j) const {
    return m_data[(j - 1) * m_rows + (i - 1)];
  }

  SimpleSlice<T> row(unsigned i) const { return {&(*this)(i, 1), m_cols, m_rows}; }

  T* data() { return m_data.data(); }
  const T* data() const { return m_data.data(); }
  auto begin() { return m_data.begin(); }
  auto end() { return m_data.end(); }
  auto begin() const { return m_data.begin(); }
  auto end() const { return m_data.end(); }

 private:
  std::vector<T> m_data;
  unsigned m_rows = 0;
  unsigned m_cols = 0;
};

/// Every element is followed by a blank, the last one too.
template <class T>
std::ostream& operator<<(std::ostream& os, const SimpleVector<T>& vector) {
  for (const T& element : vector) os << element << ' ';
  return os;
}

template <class T>
std::ostream& operator<<(std::ostream& os, const SimpleSlice<T>& slice) {
  for (unsigned i = 1; i <= slice.size(); ++i) os << slice[i] << ' ';
  return os;
}

template <class T>
std::ostream& operator<<(std::ostream& os, const SimpleMatrix<T>& matrix) {
  for (unsigned i = 1; i <= matrix.rows(); ++i) os << matrix.row(i) << '\n';
  return os;
}

/// Reads as many numbers as the vector has elements.
template <class T>
std::istream& operator>>(std::istream& is, SimpleVector<T>& vector) {
  for (T& element : vector) is >> element;
  return is;
}

}  // namespace zel
