#pragma once
// Callers hand back lists, iterators and visit states for reuse through
// the segment contract's base types; only one of this format's own kind can
// be refilled.

#include <memory>

namespace nimbo::plinth::v15 {

// The object `reuse` holds when it is a T, taken over; otherwise a new T.
template <typename T, typename Base>
std::unique_ptr<T> ReuseOrMake(std::unique_ptr<Base> reuse) {
  if (auto* mine = dynamic_cast<T*>(reuse.get()); mine != nullptr) {
    (void)reuse.release();
    return std::unique_ptr<T>(mine);
  }
  return std::make_unique<T>();
}

}  // namespace nimbo::plinth::v15
