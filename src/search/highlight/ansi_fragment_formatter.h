#pragma once
// Writes a fragment for a terminal: the text as it is, each matched term
// between `color` (yellow background by default) and the reset sequence.

#include <boost/json/object.hpp>
#include <memory>
#include <string>

#include "search/highlight/fragment_formatter.h"
#include "util/error.h"

namespace nimbo::search {

class AnsiFragmentFormatter final : public FragmentFormatter {
 public:
  static constexpr std::string_view kDefaultColor = "\x1b[43m";
  static constexpr std::string_view kReset = "\x1b[0m";

  explicit AnsiFragmentFormatter(std::string color) : color_(std::move(color)) {}

  // "color": a string, default kDefaultColor.
  static Result<std::shared_ptr<const FragmentFormatter>> FromConfig(const boost::json::object& config);

  void Format(const Fragment& fragment, std::span<const TermLocation> locations, std::string& out) const override;

 private:
  const std::string color_;
};

}  // namespace nimbo::search
