/*
 * Registers the four char filter names. "asciifolding" builds a stateless filter, and "regexp"
 * takes its pattern from the config. "html" and "zero_width_spaces" ignore their config and build
 * a regexp filter from a fixed pattern with a one-space replacement.
 */
#include "analysis/char/register_char_filters.h"

#include "analysis/char/ascii_folding_filter.h"
#include "analysis/char/regexp_char_filter.h"
#include "registry/components.h"

namespace nimbo::analysis::charfilter {
namespace {

// A fixed instance of the "regexp" type.
registry::Constructor<CharFilter> fixedRegexp(const char* pattern) {
  // The pattern pointer is captured by value; it points at the inline constants from the header,
  // which outlive the constructor.
  return [pattern](const boost::json::object&, registry::Cache& cache) {
    boost::json::object config;
    config["regexp"] = pattern;
    config["replace"] = " ";
    return NewRegexpCharFilter(config, cache);
  };
}

}  // namespace

void RegisterCharFilters() {
  registry::Register<CharFilter>("asciifolding", [](const boost::json::object&, registry::Cache&)
                                                     -> Result<std::shared_ptr<const CharFilter>> {
    return std::make_shared<const AsciiFoldingFilter>();
  });
  registry::Register<CharFilter>("html", fixedRegexp(kHtmlTagPattern));
  registry::Register<CharFilter>("regexp", NewRegexpCharFilter);
  registry::Register<CharFilter>("zero_width_spaces", fixedRegexp(kZeroWidthNonJoinerPattern));
}

}  // namespace nimbo::analysis::charfilter
