#include "max_plugin/FloatTupleIndex.h"

#include <cmath>

bool FloatTupleLess::operator()(const std::vector<float>& left, const std::vector<float>& right) const {
  const std::size_t common = left.size() < right.size() ? left.size() : right.size();
  for (std::size_t i = 0; i < common; ++i) {
    // A NaN matches only a NaN and sorts after every number: a difference with it
    // is NaN, which no tolerance test would ever find too large.
    const bool leftNan = std::isnan(left[i]);
    const bool rightNan = std::isnan(right[i]);
    if (leftNan || rightNan) {
      if (leftNan != rightNan) return rightNan;
      continue;
    }
    // In double, so a difference just over the tolerance is not rounded down onto it.
    const double difference = std::fabs(static_cast<double>(left[i]) - static_cast<double>(right[i]));
    if (difference > static_cast<double>(kTolerance)) return left[i] < right[i];
  }
  return left.size() < right.size();
}

int FloatTupleIndex::indexOf(const std::vector<float>& key) {
  const auto found = indices_.lower_bound(key);
  if (found != indices_.end() && !indices_.key_comp()(key, found->first)) return found->second;
  const int index = static_cast<int>(indices_.size());
  indices_.emplace_hint(found, key, index);
  return index;
}
