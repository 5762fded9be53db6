#pragma once
// An optional reader capability, discovered with dynamic_cast on the
// reader like those of index_reader.h: the postings of many terms of one
// field combined by the engine in one pass, for searches whose hits need
// nothing but their IDs.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "index/term_field_reader.h"
#include "util/error.h"

namespace nimbo::index {

class IndexReaderTermsUnion {
 public:
  virtual ~IndexReaderTermsUnion() = default;
  // The documents holding at least one of `terms` in `field`, as one
  // postings reader without frequencies, norms or locations, to be closed
  // before the index reader; null when the engine cannot combine them this
  // time (the caller then reads the terms one by one).
  virtual Result<std::unique_ptr<TermFieldReader>> TermsUnionReader(std::string_view field,
                                                                    std::span<const std::string> terms) = 0;
};

}  // namespace nimbo::index
