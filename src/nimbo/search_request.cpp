/*
 * Decodes a search request from JSON, checks it, writes it back as JSON and sorts hits by its
 * order. FromJson reads each member through a MemberReader, which treats null as absent and turns
 * a wrong JSON kind into an error naming the record and the member. Facets and their ranges go
 * through decodeFacet. A date range bound may be held as an instant or as text; ParseDates turns
 * text into instants with a parser the caller supplies, and both Validate and writeFacet handle
 * either form. WriteJson writes null for absent parts, which FromJson reads back as absent.
 */
#include "nimbo/search_request.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <boost/json/value.hpp>
#include <limits>
#include <set>

#include "analysis/date_time_parser.h"
#include "analysis/datetime/layout.h"
#include "registry/cache.h"
#include "util/json_parse.h"
#include "util/json_writer.h"
#include "util/text_form.h"

namespace nimbo {
namespace {

// FacetRequest::Validate reads date text with this registered parser, while building facets uses
// the index mapping's own default.
constexpr std::string_view kQueryDateTimeParser = "dateTimeOptional";

// A number as a message shows it: integral values in full, others in
// their default form.
std::string numberText(const boost::json::value& value) {
  // Integer JSON kinds are printed exactly.
  if (value.is_int64()) return std::to_string(value.get_int64());
  if (value.is_uint64()) return std::to_string(value.get_uint64());
  const double d = value.get_double();
  // An integral double prints without a fraction, so 1e10 shows as 10000000000; any other value
  // goes to FormatDouble.
  if (d == std::trunc(d) && std::fabs(d) < 1e21) return fmt::format("{:.0f}", d);
  return FormatDouble(d);
}

// Decodes members of one JSON object into typed fields, naming the record
// and member in its messages as the rest of the system does.
class MemberReader {
 public:
  MemberReader(const boost::json::object& object, std::string_view record) : object_(object), record_(record) {}

  // Null and absent members leave the target alone.
  const boost::json::value* member(std::string_view key) const {
    const auto* value = object_.if_contains(key);
    return value == nullptr || value->is_null() ? nullptr : value;
  }

  Status Int(std::string_view key, int& target) const {
    const auto* value = member(key);
    if (value == nullptr) return {};
    if (!value->is_number()) return mismatch(key, *value, "int");
    const auto number = JsonNumber(*value);
    // The number must be integral and fit in int, and on failure the target is left unchanged. For
    // example, "size": 1e10 fails with "cannot unmarshal number 10000000000 into
    // SearchRequest.size of type int".
    if (!number || *number != static_cast<double>(static_cast<int64_t>(*number)) ||
        *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max()) {
      return Fail(fmt::format("cannot unmarshal number {} into {}.{} of type int", numberText(*value), record_, key));
    }
    target = static_cast<int>(*number);
    return {};
  }
  Status Bool(std::string_view key, bool& target) const {
    const auto* value = member(key);
    if (value == nullptr) return {};
    if (!value->is_bool()) return mismatch(key, *value, "bool");
    target = value->get_bool();
    return {};
  }
  Status String(std::string_view key, std::string& target) const {
    const auto* value = member(key);
    if (value == nullptr) return {};
    if (!value->is_string()) return mismatch(key, *value, "string");
    target = value->get_string();
    return {};
  }
  Status OptionalString(std::string_view key, std::optional<std::string>& target) const {
    const auto* value = member(key);
    if (value == nullptr) return {};
    // The target is engaged before the type check, so a non-string member leaves it set and empty
    // alongside the returned error.
    target.emplace();
    return String(key, *target);
  }
  Status Double(std::string_view key, std::optional<double>& target) const {
    const auto* value = member(key);
    if (value == nullptr) return {};
    if (!value->is_number()) return mismatch(key, *value, "number");
    // The target takes whatever JsonNumber yields, which may be nullopt.
    target = JsonNumber(*value);
    return {};
  }
  Status Strings(std::string_view key, std::optional<std::vector<std::string>>& target) const {
    const auto* value = member(key);
    if (value == nullptr) return {};
    if (!value->is_array()) return mismatch(key, *value, "list of strings");
    // The list is created before the elements are checked. A non-string element, null included,
    // stops decoding with the list partly filled.
    target.emplace();
    for (const auto& element : value->get_array()) {
      if (!element.is_string()) return mismatch(key, element, "string");
      target->emplace_back(element.get_string());
    }
    return {};
  }
  // The member as an object (null when absent), or the mismatch error.
  Result<const boost::json::object*> Object(std::string_view key, std::string_view type) const {
    const auto* value = member(key);
    if (value == nullptr) return nullptr;
    if (!value->is_object()) return mismatch(key, *value, type);
    return &value->get_object();
  }
  Result<const boost::json::array*> Array(std::string_view key, std::string_view type) const {
    const auto* value = member(key);
    if (value == nullptr) return nullptr;
    if (!value->is_array()) return mismatch(key, *value, type);
    return &value->get_array();
  }

  std::unexpected<Error> mismatch(std::string_view key, const boost::json::value& value,
                                  std::string_view type) const {
    return Fail(fmt::format("cannot unmarshal {} into {}.{} of type {}", JsonKindName(value), record_, key, type));
  }

 private:
  const boost::json::object& object_;
  std::string_view record_;
};

// Used for the top-level request and for array elements, where null means an empty record.
Result<const boost::json::object*> asObject(const boost::json::value& value, std::string_view record) {
  if (value.is_null()) return nullptr;
  if (!value.is_object()) return Fail(fmt::format("cannot unmarshal {} into {}", JsonKindName(value), record));
  return &value.get_object();
}

Result<HighlightRequest> decodeHighlight(const boost::json::object& object) {
  MemberReader reader(object, "HighlightRequest");
  HighlightRequest highlight;
  NIMBO_RETURN_IF_ERROR(reader.OptionalString("style", highlight.Style));
  // Only style and fields are read, and other members are ignored.
  NIMBO_RETURN_IF_ERROR(reader.Strings("fields", highlight.Fields));
  return highlight;
}

Result<FacetRequest> decodeFacet(const boost::json::value& value) {
  NIMBO_ASSIGN_OR_RETURN(const boost::json::object* object, asObject(value, "FacetRequest"));
  FacetRequest facet;
  // A null facet decodes to a default FacetRequest.
  if (object == nullptr) return facet;
  MemberReader reader(*object, "FacetRequest");
  NIMBO_RETURN_IF_ERROR(reader.Int("size", facet.Size));
  NIMBO_RETURN_IF_ERROR(reader.String("field", facet.Field));
  NIMBO_ASSIGN_OR_RETURN(const boost::json::array* numeric, reader.Array("numeric_ranges", "list"));
  if (numeric != nullptr) {
    for (const auto& element : *numeric) {
      NIMBO_ASSIGN_OR_RETURN(const boost::json::object* range, asObject(element, "numericRange"));
      // A null range element still appends an empty range, so positions match the JSON. The empty
      // range then fails FacetRequest::Validate, which needs a min, max, start or end.
      NumericRange& out = facet.NumericRanges.emplace_back();
      if (range == nullptr) continue;
      MemberReader rangeReader(*range, "numericRange");
      NIMBO_RETURN_IF_ERROR(rangeReader.String("name", out.Name));
      NIMBO_RETURN_IF_ERROR(rangeReader.Double("min", out.Min));
      NIMBO_RETURN_IF_ERROR(rangeReader.Double("max", out.Max));
    }
  }
  NIMBO_ASSIGN_OR_RETURN(const boost::json::array* dates, reader.Array("date_ranges", "list"));
  if (dates != nullptr) {
    for (const auto& element : *dates) {
      NIMBO_ASSIGN_OR_RETURN(const boost::json::object* range, asObject(element, "dateTimeRange"));
      DateTimeRange& out = facet.DateTimeRanges.emplace_back();
      if (range == nullptr) continue;
      MemberReader rangeReader(*range, "dateTimeRange");
      NIMBO_RETURN_IF_ERROR(rangeReader.String("name", out.Name));
      NIMBO_RETURN_IF_ERROR(rangeReader.OptionalString("start", out.StartString));
      NIMBO_RETURN_IF_ERROR(rangeReader.OptionalString("end", out.EndString));
    }
  }
  return facet;
}

// The zero instant, written for a date bound that was not given.
const Instant& zeroInstant() {
  static const Instant zero{.unixSeconds = -62135596800, .nanos = 0, .offsetSeconds = 0, .zone = "UTC"};
  return zero;
}

std::string rfc3339(const Instant& instant) {
  return analysis::datetime::FormatWithLayout(instant, analysis::datetime::kRFC3339);
}

void writeStrings(JsonWriter& w, const std::optional<std::vector<std::string>>& list) {
  if (!list) {
    w.Null();
    return;
  }
  w.BeginArray();
  for (const auto& s : *list) w.String(s);
  w.EndArray();
}

void writeFacet(JsonWriter& w, const FacetRequest& facet) {
  // Size and field are always written; unset range names and bounds are left out below.
  w.BeginObject().Key("size").Int(facet.Size).Key("field").String(facet.Field);
  if (!facet.NumericRanges.empty()) {
    w.Key("numeric_ranges").BeginArray();
    for (const auto& range : facet.NumericRanges) {
      w.BeginObject();
      if (!range.Name.empty()) w.Key("name").String(range.Name);
      if (range.Min) w.Key("min").Double(*range.Min);
      if (range.Max) w.Key("max").Double(*range.Max);
      w.EndObject();
    }
    w.EndArray();
  }
  if (!facet.DateTimeRanges.empty()) {
    w.Key("date_ranges").BeginArray();
    for (const auto& range : facet.DateTimeRanges) {
      // The text form wins when present, else the instant is written. A missing bound is written
      // as the zero instant, so a later read sees that value instead of an absent bound.
      auto bound = [](const std::optional<std::string>& text, const std::optional<Instant>& instant) {
        if (text) return *text;
        return rfc3339(instant ? *instant : zeroInstant());
      };
      w.BeginObject()
          .Key("end")
          .String(bound(range.EndString, range.End))
          .Key("name")
          .String(range.Name)
          .Key("start")
          .String(bound(range.StartString, range.Start))
          .EndObject();
    }
    w.EndArray();
  }
  w.EndObject();
}

}  // namespace

void HighlightRequest::AddField(std::string name) {
  // The list is created on the first field, so a request with no added fields keeps Fields absent.
  if (!Fields) Fields.emplace();
  Fields->push_back(std::move(name));
}

void FacetRequest::AddNumericRange(std::string name, std::optional<double> min, std::optional<double> max) {
  NumericRanges.push_back({.Name = std::move(name), .Min = min, .Max = max});
}

void FacetRequest::AddDateTimeRange(std::string name, std::optional<Instant> start, std::optional<Instant> end) {
  DateTimeRanges.push_back(
      {.Name = std::move(name), .Start = std::move(start), .End = std::move(end), .StartString = {}, .EndString = {}});
}

void FacetRequest::AddDateTimeRangeString(std::string name, std::optional<std::string> start,
                                          std::optional<std::string> end) {
  DateTimeRanges.push_back(
      {.Name = std::move(name), .Start = {}, .End = {}, .StartString = std::move(start), .EndString = std::move(end)});
}

ParsedDateRange ParseDates(const DateTimeRange& range, const DateTextParser& parse) {
  // An instant wins over text, and text is parsed only when there is no instant. A parse failure
  // gives nullopt, not an error.
  auto bound = [&](const std::optional<Instant>& instant, const std::optional<std::string>& text) {
    if (instant || !text) return instant;
    auto parsed = parse(*text);
    return parsed ? std::optional<Instant>(std::move(*parsed)) : std::nullopt;
  };
  return {.Start = bound(range.Start, range.StartString), .End = bound(range.End, range.EndString)};
}

Status FacetRequest::Validate() const {
  // The two kinds are exclusive because the facet builder picks a single kind for each facet.
  if (!NumericRanges.empty() && !DateTimeRanges.empty()) {
    return Fail("facet can only conain numeric ranges or date ranges, not both");
  }
  if (!NumericRanges.empty()) {
    std::set<std::string_view> seen;
    for (const auto& range : NumericRanges) {
      // The set holds views of names inside NumericRanges, which is not changed during the loop,
      // so the views stay valid. Two ranges both named "recent" fail here.
      if (!seen.insert(range.Name).second) {
        return Fail(fmt::format("numeric ranges contains duplicate name '{}'", range.Name));
      }
      if (!range.Min && !range.Max) {
        return Fail(fmt::format("numeric range query must specify either min, max or both for range name '{}'",
                                range.Name));
      }
    }
    // A facet with numeric ranges never reaches the date parser lookup below.
    return {};
  }
  // Facets with date ranges and facets with no ranges at all both reach this lookup, and its
  // failure fails validation.
  NIMBO_ASSIGN_OR_RETURN(auto parser, registry::ProcessCache().Named<analysis::DateTimeParser>(kQueryDateTimeParser));
  const DateTextParser parse = [&parser](std::string_view text) { return parser->ParseDateTime(text); };
  std::set<std::string_view> seen;
  for (const auto& range : DateTimeRanges) {
    if (!seen.insert(range.Name).second) {
      return Fail(fmt::format("date ranges contains duplicate name '{}'", range.Name));
    }
    const auto dates = ParseDates(range, parse);
    // A bound counts as present only if it is an instant or parsable text, so a range whose text
    // bounds both fail to parse is rejected here.
    if (!dates.Start && !dates.End) {
      return Fail(
          fmt::format("date range query must specify either start, end or both for range name '{}'", range.Name));
    }
  }
  return {};
}

SearchRequest::SearchRequest(std::shared_ptr<const search::Query> query)
    : Query(std::move(query)), Sort(search::SortOrder::ByScoreDescending()) {}

Result<SearchRequest> SearchRequest::FromJson(const boost::json::value& json) {
  NIMBO_ASSIGN_OR_RETURN(const boost::json::object* object, asObject(json, "SearchRequest"));
  // The reader keeps a reference to the object, so the fallback must outlive it; a static empty
  // object does.
  static const boost::json::object kEmpty;
  MemberReader reader(object != nullptr ? *object : kEmpty, "SearchRequest");

  // The query is set last, after every other member has decoded; the first error ends decoding.
  SearchRequest request(nullptr);
  NIMBO_RETURN_IF_ERROR(reader.Int("size", request.Size));
  NIMBO_RETURN_IF_ERROR(reader.Int("from", request.From));
  NIMBO_ASSIGN_OR_RETURN(const boost::json::object* highlight, reader.Object("highlight", "HighlightRequest"));
  if (highlight != nullptr) {
    NIMBO_ASSIGN_OR_RETURN(auto decoded, decodeHighlight(*highlight));
    request.Highlight = std::move(decoded);
  }
  NIMBO_RETURN_IF_ERROR(reader.Strings("fields", request.Fields));
  NIMBO_ASSIGN_OR_RETURN(const boost::json::object* facets, reader.Object("facets", "FacetsRequest"));
  if (facets != nullptr) {
    request.Facets.emplace();
    for (const auto& member : *facets) {
      NIMBO_ASSIGN_OR_RETURN(auto facet, decodeFacet(member.value()));
      request.Facets->insert_or_assign(std::string(member.key()), std::move(facet));
    }
  }
  NIMBO_RETURN_IF_ERROR(reader.Bool("explain", request.Explain));
  NIMBO_ASSIGN_OR_RETURN(const boost::json::array* sort, reader.Array("sort", "list"));
  if (sort != nullptr) {
    // An absent sort keeps the score-descending default from the constructor.
    NIMBO_ASSIGN_OR_RETURN(request.Sort, search::ParseSortOrderJSON(*sort));
  }
  NIMBO_RETURN_IF_ERROR(reader.Bool("includeLocations", request.IncludeLocations));
  NIMBO_RETURN_IF_ERROR(reader.String("score", request.Score));
  NIMBO_RETURN_IF_ERROR(reader.Strings("search_after", request.SearchAfter));
  NIMBO_RETURN_IF_ERROR(reader.Strings("search_before", request.SearchBefore));

  const boost::json::value* query = reader.member("query");
  // An absent or null query is handed to ParseQuery as JSON null, through a static so the
  // reference stays valid.
  static const boost::json::value kNull;
  NIMBO_ASSIGN_OR_RETURN(auto parsed, search::ParseQuery(query != nullptr ? *query : kNull));
  request.Query = std::move(parsed);
  // Negative values are replaced instead of rejected: a size of -1 becomes 10, and a from of -5
  // becomes 0.
  if (request.Size < 0) request.Size = 10;
  if (request.From < 0) request.From = 0;
  return request;
}

void SearchRequest::AddFacet(std::string name, FacetRequest facet) {
  if (!Facets) Facets.emplace();
  // A facet with an existing name replaces the old one.
  Facets->insert_or_assign(std::move(name), std::move(facet));
}

void SearchRequest::SortBy(const std::vector<std::string>& order) { Sort = search::ParseSortOrderStrings(order); }
void SearchRequest::SortByCustom(search::SortOrder order) { Sort = std::move(order); }
void SearchRequest::SetSearchAfter(std::vector<std::string> after) { SearchAfter = std::move(after); }
void SearchRequest::SetSearchBefore(std::vector<std::string> before) { SearchBefore = std::move(before); }
void SearchRequest::SetSortFunc(SortFunc sort) { sortFunc_ = std::move(sort); }

SearchRequest::SortFunc SearchRequest::GetSortFunc() const {
  // The default sort is std::sort, which does not keep the order of equal hits.
  if (sortFunc_) return sortFunc_;
  return [](std::span<search::DocumentMatch> hits,
            const std::function<bool(const search::DocumentMatch&, const search::DocumentMatch&)>& less) {
    std::sort(hits.begin(), hits.end(), less);
  };
}

void SearchRequest::SortHits(std::span<search::DocumentMatch> hits) const {
  // The cached sort properties are read once and passed to every comparison; a negative Compare
  // result puts i before j.
  const auto cachedScoring = Sort.CacheIsScore();
  const auto cachedDesc = Sort.CacheDescending();
  GetSortFunc()(hits, [&](const search::DocumentMatch& i, const search::DocumentMatch& j) {
    return Sort.Compare(cachedScoring, cachedDesc, i, j) < 0;
  });
}

Status SearchRequest::Validate() const {
  if (Query) NIMBO_RETURN_IF_ERROR(Query->Validate());
  // After-positions and before-positions are checked separately because they exclude each other
  // and each rules out a nonzero from.
  if (SearchAfter && SearchBefore) return Fail("cannot use search after and search before together");
  if (SearchAfter) {
    if (From != 0) return Fail("cannot use search after with from !=0");
    // The position needs one value per sort key, so a two-key sort with search_after ["a"] fails.
    if (SearchAfter->size() != Sort.size()) return Fail("search after must have same size as sort order");
  }
  if (SearchBefore) {
    if (From != 0) return Fail("cannot use search before with from !=0");
    if (SearchBefore->size() != Sort.size()) return Fail("search before must have same size as sort order");
  }
  if (Facets) {
    // Each facet is checked in turn, and the first error is returned.
    for (const auto& [name, facet] : *Facets) NIMBO_RETURN_IF_ERROR(facet.Validate());
  }
  return {};
}

void SearchRequest::WriteJson(JsonWriter& w) const {
  // Every key is written, with null for absent parts, so FromJson reads those parts back as
  // absent.
  w.BeginObject().Key("query");
  if (Query) {
    Query->WriteJson(w);
  } else {
    w.Null();
  }
  w.Key("size").Int(Size).Key("from").Int(From).Key("highlight");
  if (Highlight) {
    w.BeginObject().Key("style");
    if (Highlight->Style) {
      w.String(*Highlight->Style);
    } else {
      w.Null();
    }
    w.Key("fields");
    writeStrings(w, Highlight->Fields);
    w.EndObject();
  } else {
    w.Null();
  }
  w.Key("fields");
  writeStrings(w, Fields);
  w.Key("facets");
  if (Facets) {
    w.BeginObject();
    for (const auto& [name, facet] : *Facets) {
      w.Key(name);
      writeFacet(w, facet);
    }
    w.EndObject();
  } else {
    w.Null();
  }
  w.Key("explain").Bool(Explain).Key("sort");
  Sort.WriteJson(w);
  w.Key("includeLocations").Bool(IncludeLocations);
  // An empty score is left out, which FromJson reads back as an empty string.
  if (!Score.empty()) w.Key("score").String(Score);
  w.Key("search_after");
  writeStrings(w, SearchAfter);
  w.Key("search_before");
  writeStrings(w, SearchBefore);
  w.EndObject();
}

}  // namespace nimbo
