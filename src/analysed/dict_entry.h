#pragma once
// One term of a field's dictionary and the number of documents holding it,
// as dictionary iterators hand it out.

#include <cstdint>
#include <string>

namespace nimbo::analysed {

struct DictEntry {
  std::string Term;
  uint64_t Count = 0;  // documents in which the term occurs in the field
};

}  // namespace nimbo::analysed
