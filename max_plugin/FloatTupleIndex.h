#pragma once
// Dense numbers for distinct float tuples (a vertex's position, normal and
// texture coordinates ...), in the order they are first seen, so that an export
// script can number its vertices without duplicates.
//
// Two tuples of one length are the same key when every pair of elements differs
// by at most kTolerance. That equality is not transitive (a ~ b and b ~ c do not
// make a ~ c), so which of several near tuples share a number depends on which
// one was seen first: #(0), #(0.000008), #(0.000016) get 0, 0, 1, while
// #(0.000008), #(0), #(0.000016) get 0, 0, 0. Export scripts have always received
// their numbers this way, so it is kept on purpose. It also means the order is
// not a strict weak one among tuples within the tolerance of each other, which
// std::map formally asks of its comparator; the map is only ever used through a
// lower bound followed by a check (or an insert at that place), which compares
// the key with tuples already in the map and nothing else. A NaN element matches
// any NaN (whatever its sign or payload) and nothing else.
#include <cstddef>
#include <map>
#include <vector>

/// Orders float tuples element by element, treating elements within the tolerance as equal.
struct FloatTupleLess {
  /// 1e-5, as the nearest float: the largest difference two elements can have and still match.
  static constexpr float kTolerance = 1e-5f;

  /// The first pair of elements further apart than the tolerance decides (a NaN is
  /// after every number and level with another NaN); when the common length matches
  /// throughout, the shorter tuple comes first.
  bool operator()(const std::vector<float>& left, const std::vector<float>& right) const;
};

/// Hands out 0, 1, 2 ... to tuples in the order they are first seen.
class FloatTupleIndex {
 public:
  /// The number of key, or of the first tuple seen that matches it; a new key gets size().
  int indexOf(const std::vector<float>& key);
  /// Forgets every tuple; the next new one gets 0.
  void clear() { indices_.clear(); }
  /// Number of distinct tuples seen.
  std::size_t size() const { return indices_.size(); }

 private:
  std::map<std::vector<float>, int, FloatTupleLess> indices_;
};
