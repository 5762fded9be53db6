/*
 * Builds the HTML formatter from configuration and escapes the text around its marks; the marks
 * themselves are written unescaped.
 */
#include "search/highlight/html_fragment_formatter.h"

#include "registry/config_value.h"
#include "search/highlight/marked_text.h"

namespace nimbo::search {

Result<std::shared_ptr<const FragmentFormatter>> HtmlFragmentFormatter::FromConfig(
    const boost::json::object& config) {
  return std::make_shared<const HtmlFragmentFormatter>(
      std::string(registry::ConfigString(config, "before").value_or("<mark>")),
      std::string(registry::ConfigString(config, "after").value_or("</mark>")));
}

void HtmlFragmentFormatter::Format(const Fragment& fragment, std::span<const TermLocation> locations,
                                   std::string& out) const {
  // before_ and after_ are appended directly, not through AppendEscapedHtml, so their markup is
  // kept.
  AppendMarked(fragment, locations, before_, after_, &AppendEscapedHtml, out);
}

void AppendEscapedHtml(std::string& out, std::string_view text) {
  size_t plain = 0;  // start of the run not yet copied
  // Copies unescaped runs in one append each. Example: "a<b" appends "a", then "&lt;", then the
  // tail "b" after the loop.
  for (size_t i = 0; i < text.size(); ++i) {
    std::string_view reference;
    switch (text[i]) {
      case '&': reference = "&amp;"; break;
      case '\'': reference = "&#39;"; break;
      case '<': reference = "&lt;"; break;
      case '>': reference = "&gt;"; break;
      case '"': reference = "&#34;"; break;
      // Any other byte, including each byte of a multibyte character, stays in the pending run.
      default: continue;
    }
    out.append(text.substr(plain, i - plain)).append(reference);
    plain = i + 1;
  }
  out.append(text.substr(plain));
}

}  // namespace nimbo::search
