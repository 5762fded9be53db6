/*
 * Turns search results into text and JSON, and folds the results of several indexes into one.
 * String builds a plain-text report from hitsText and the facets, and valueText renders each
 * stored field. WriteJson writes the status, the echoed request, the hits, the totals and the
 * facets in a fixed key order.
 */
#include "nimbo/search_result.h"

#include <fmt/format.h>

#include <boost/json/value.hpp>

#include "util/json_parse.h"
#include "util/json_writer.h"
#include "util/text_form.h"

namespace nimbo {
namespace {

// A stored value in its default textual form: text as it is, numbers in
// their default form, lists as [a b].
std::string valueText(const boost::json::value& value) {
  // Every number kind (signed, unsigned or double) falls to the default case and is printed
  // through FormatDouble.
  switch (value.kind()) {
    case boost::json::kind::string: return std::string(value.get_string());
    case boost::json::kind::bool_: return value.get_bool() ? "true" : "false";
    case boost::json::kind::null: return "<nil>";
    case boost::json::kind::array: {
      std::string out = "[";
      for (const auto& element : value.get_array()) {
        // A space goes before every element but the first, so ["a","b"] gives [a b].
        if (out.size() > 1) out.push_back(' ');
        out += valueText(element);
      }
      out.push_back(']');
      return out;
    }
    case boost::json::kind::object: return "map[]";
    default: return FormatDouble(*JsonNumber(value));
  }
}

// The text form up to the facets.
std::string hitsText(const SearchResult& result) {
  // With no matches the text is only this, without a trailing newline; String may still append
  // facets after it.
  if (result.Total == 0) return "No matches";
  const std::string took = FormatDuration(result.Took.count());
  // A result without a request shows no page: size 0 takes the count-only branch below.
  const int size = result.Request != nullptr ? result.Request->Size : 0;
  const int from = result.Request != nullptr ? result.Request->From : 0;
  if (size < 1) return fmt::format("{} matches, took {}\n", result.Total, took);
  // Positions are one-based, so From 10 with 5 hits reads "showing 11 through 15".
  std::string out = fmt::format("{} matches, showing {} through {}, took {}\n", result.Total, from + 1,
                                static_cast<size_t>(from) + result.Hits.size(), took);
  int rank = from + 1;
  for (const auto& hit : result.Hits) {
    out += fmt::format("{:5d}. {} ({:f})\n", rank++, hit.ID, hit.Score);
    for (const auto& [field, fragments] : hit.Fragments) {
      out += fmt::format("\t{}\n", field);
      for (const auto& fragment : fragments) out += fmt::format("\t\t{}\n", fragment);
    }
    for (const auto& [field, value] : hit.Fields) {
      // A field already shown through its highlighted fragments is not printed again as a stored
      // value.
      if (hit.Fragments.contains(field)) continue;
      out += fmt::format("\t{}\n\t\t{}\n", field, valueText(value));
    }
  }
  return out;
}

}  // namespace

void SearchStatus::Merge(const SearchStatus& other) {
  Total += other.Total;
  Failed += other.Failed;
  Successful += other.Successful;
  // An index named in both keeps the other's error.
  for (const auto& [name, error] : other.Errors) Errors.insert_or_assign(name, error);
}

void SearchStatus::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("total").Int(Total).Key("failed").Int(Failed).Key("successful").Int(Successful);
  if (!Errors.empty()) {
    w.Key("errors").BeginObject();
    for (const auto& [name, error] : Errors) w.Key(name).String(error.message());
    w.EndObject();
  }
  w.EndObject();
}

void SearchResult::Merge(SearchResult&& other) {
  Status.Merge(other.Status);
  Hits.reserve(Hits.size() + other.Hits.size());
  // Hits are moved out of other, and the combined list keeps arrival order rather than score
  // order.
  for (auto& hit : other.Hits) Hits.push_back(std::move(hit));
  Total += other.Total;
  if (other.MaxScore > MaxScore) MaxScore = other.MaxScore;
  // With no facets here, the other's are taken over whole; with none there, these stay unchanged.
  if (!Facets) {
    Facets = std::move(other.Facets);
  } else if (other.Facets) {
    Facets->Merge(*other.Facets);
  }
}

std::string SearchResult::String() const {
  std::string out = hitsText(*this);
  // Facets follow whatever the hits part said, "No matches" included.
  if (Facets && !Facets->empty()) {
    out += "Facets:\n";
    for (const auto& [name, facet] : Facets->Results()) {
      out += fmt::format("{}({})\n", name, facet.Total);
      for (const auto& term : facet.Terms) out += fmt::format("\t{}({})\n", term.Term, term.Count);
      if (facet.Other != 0) out += fmt::format("\tOther({})\n", facet.Other);
    }
  }
  return out;
}

void SearchResult::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("status");
  Status.WriteJson(w);
  w.Key("request");
  // A result built without a request writes "request": null, so the set of keys stays fixed.
  if (Request != nullptr) {
    Request->WriteJson(w);
  } else {
    w.Null();
  }
  w.Key("hits").BeginArray();
  for (const auto& hit : Hits) hit.WriteJson(w);
  w.EndArray();
  // took is the duration in nanoseconds, written as an integer.
  w.Key("total_hits").Uint(Total).Key("max_score").Double(MaxScore).Key("took").Int(Took.count());
  w.Key("facets");
  if (Facets) {
    Facets->WriteJson(w);
  } else {
    w.Null();
  }
  w.EndObject();
}

}  // namespace nimbo
