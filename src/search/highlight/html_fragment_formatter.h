#pragma once
// Writes a fragment as HTML: the text escaped (& ' < > "), so that a
// stored value can never inject markup, and each matched term between
// `before` and `after`, which are written as they are ("<mark>" and
// "</mark>" by default).

#include <boost/json/object.hpp>
#include <memory>
#include <string>

#include "search/highlight/fragment_formatter.h"
#include "util/error.h"

namespace nimbo::search {

class HtmlFragmentFormatter final : public FragmentFormatter {
 public:
  HtmlFragmentFormatter(std::string before, std::string after)
      : before_(std::move(before)), after_(std::move(after)) {}

  // "before" and "after": strings, defaults "<mark>" and "</mark>".
  static Result<std::shared_ptr<const FragmentFormatter>> FromConfig(const boost::json::object& config);

  void Format(const Fragment& fragment, std::span<const TermLocation> locations, std::string& out) const override;

 private:
  const std::string before_;
  const std::string after_;
};

// Appends `text` with & ' < > " written as HTML character references.
void AppendEscapedHtml(std::string& out, std::string_view text);

}  // namespace nimbo::search
