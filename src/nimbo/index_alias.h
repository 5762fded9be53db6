#pragma once
// An index that stands for a list of other indexes (real ones or further
// aliases). Searching it searches every member and merges the answers;
// every other operation is forwarded to its only member and refused when
// it has none or several. Safe for concurrent use.

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "nimbo/index.h"

namespace nimbo {

class IndexAlias : public Index {
 public:
  using Members = std::span<const std::shared_ptr<Index>>;

  // Appends the indexes to the members.
  virtual void Add(Members indexes) = 0;
  // Removes the first occurrence of each index (by identity), if any.
  virtual void Remove(Members indexes) = 0;
  // Add, then Remove, in one step.
  virtual void Swap(Members add, Members remove) = 0;
  // Calls `visit` with each member in order, under the alias's read lock.
  virtual void VisitIndexes(const std::function<void(const std::shared_ptr<Index>&)>& visit) const = 0;
};

// An open alias named `name` over `indexes`, in that order.
std::shared_ptr<IndexAlias> NewIndexAlias(std::string name, IndexAlias::Members indexes);

}  // namespace nimbo
