#pragma once
// How a leaf searcher moves its forward-only reader (util/iterator.h):
// the first Next is the reader's SeekToFirst, later ones its Next, an
// Advance its Seek; once the reader has ended it is not moved again.

#include <string_view>

#include "util/error.h"

namespace nimbo::search {

class LeafWalk {
 public:
  // True when the reader stands on an entry, false at the end, or the
  // reader's error.
  template <typename Reader>
  Result<bool> Next(Reader& reader) {
    if (!started_) {
      started_ = true;
      reader.SeekToFirst();
    } else if (reader.Valid()) {
      reader.Next();
    }
    return standing(reader);
  }

  template <typename Reader>
  Result<bool> Advance(Reader& reader, std::string_view id) {
    if (!started_ || reader.Valid()) {
      started_ = true;
      reader.Seek(id);
    }
    return standing(reader);
  }

 private:
  template <typename Reader>
  static Result<bool> standing(const Reader& reader) {
    if (reader.Valid()) return true;
    if (!reader.status()) return std::unexpected(reader.status().error());
    return false;
  }

  bool started_ = false;
};

}  // namespace nimbo::search
