#pragma once
// One term of a field's dictionary and the number of documents holding it,
// as dictionary iterators hand it out.

#include <cstdint>
#include <string_view>

namespace nimbo::analysed {

struct DictEntry {
  // A view of the iterator's key: valid until the iterator that handed the
  // entry out next moves.
  std::string_view Term;
  uint64_t Count = 0;  // documents in which the term occurs in the field
};

}  // namespace nimbo::analysed
