#pragma once
// Cuts one window of at most `size` characters per matched term: from the
// term forward, then back towards the previous term's end when room is
// left, then shifted back by half the slack on the shorter side so that
// the terms sit nearer the middle. A window never splits a character;
// a term whose offsets do not fall on the text's characters (the stored
// text is not the one that was analysed) gives no window.

#include <boost/json/object.hpp>
#include <cstdint>
#include <memory>
#include <optional>

#include "search/highlight/fragmenter.h"
#include "util/error.h"

namespace nimbo::search {

class SimpleFragmenter final : public Fragmenter {
 public:
  static constexpr uint64_t kDefaultFragmentSize = 200;

  explicit SimpleFragmenter(uint64_t fragmentSize = kDefaultFragmentSize) : fragmentSize_(fragmentSize) {}

  // "size": a number of characters, default 200; a negative size counts as 0.
  static Result<std::shared_ptr<const search::Fragmenter>> FromConfig(const boost::json::object& config);

  void Fragment(std::string_view text, std::span<const TermLocation> locations,
                std::vector<search::Fragment>& out) const override;

 private:
  // The window around locations[i], or nothing when it must be abandoned.
  std::optional<search::Fragment> window(std::string_view text, std::span<const TermLocation> locations, size_t i,
                                         uint64_t maxBegin) const;

  const uint64_t fragmentSize_;
};

}  // namespace nimbo::search
