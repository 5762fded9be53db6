#include "http/bulk_import.h"

#include <fmt/core.h>

#include <algorithm>
#include <boost/json/value.hpp>
#include <memory>

#include "nimbo/batch.h"
#include "util/json_parse.h"
#include "util/json_writer.h"

namespace nimbo::http {
namespace {

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// The document's ID from its ID member; "_id" leaves the document, so that
// it is not indexed as a field.
Result<std::string> takeID(boost::json::object& document, const BulkOptions& options) {
  const std::string_view field = options.idField.empty() ? std::string_view("_id") : options.idField;
  auto member = document.find(field);
  if (member == document.end()) return Fail(fmt::format("missing ID member \"{}\"", field));
  const boost::json::value& value = member->value();
  std::string id;
  if (value.is_string()) {
    id = value.get_string();
  } else if (value.is_number()) {
    JsonWriter w;
    w.Value(value);
    id = w.Take();
  } else {
    return Fail(fmt::format("ID member \"{}\" must be a string or number, not {}", field, JsonKindName(value)));
  }
  if (id.empty()) return Fail("document id cannot be empty");
  if (options.idField.empty()) document.erase(member);
  return id;
}

// Maps one line into the batch.
Status addLine(Batch& batch, std::string_view line, const BulkOptions& options) {
  auto parsed = ParseJson(line);
  if (!parsed) return Fail("invalid JSON: " + parsed.error().message());
  auto* document = parsed->if_object();
  if (document == nullptr) return Fail("not a JSON object");
  NIMBO_ASSIGN_OR_RETURN(const std::string id, takeID(*document, options));
  return batch.IndexDocument(id, *parsed);
}

// The lines since the last applied group, and what the outcome held when
// the group began, so that a dropped group can be taken back out of it.
struct Group {
  uint64_t firstLine = 0;
  uint64_t lines = 0;  // non-blank
  uint64_t docs = 0;
  uint64_t bytes = 0;
  uint64_t failedBefore = 0;
  size_t errorsBefore = 0;
};

void noteError(BulkOutcome& outcome, uint64_t line, std::string error) {
  ++outcome.failed;
  if (outcome.errors.size() < kBulkMaxErrors) outcome.errors.push_back({line, std::move(error)});
}

}  // namespace

Result<BulkOutcome> ImportJsonLines(Index& index, std::string_view body, const BulkOptions& options) {
  BulkOutcome outcome;
  std::unique_ptr<Batch> batch = index.NewBatch();
  Group group;
  uint64_t lineNumber = 0;

  auto applyGroup = [&]() -> Status {
    if (group.docs > 0) {
      if (auto applied = index.ApplyBatch(*batch); !applied) {
        return Fail(fmt::format("error indexing lines {} to {}: {}", group.firstLine, lineNumber,
                                applied.error().message()));
      }
      outcome.indexed += group.docs;
    }
    batch->Reset();
    group = Group{};
    return {};
  };

  for (size_t at = 0; at < body.size();) {
    const size_t newline = body.find('\n', at);
    const std::string_view line = body.substr(at, newline == std::string_view::npos ? body.size() - at : newline - at);
    at = newline == std::string_view::npos ? body.size() : newline + 1;
    ++lineNumber;
    if (isBlank(line)) continue;
    if (group.lines++ == 0) {
      group.firstLine = lineNumber;
      group.failedBefore = outcome.failed;
      group.errorsBefore = outcome.errors.size();
    }
    if (auto added = addLine(*batch, line, options); !added) {
      noteError(outcome, lineNumber, added.error().message());
      continue;
    }
    ++group.docs;
    group.bytes += line.size();
    if (group.docs >= kBulkGroupDocs || group.bytes >= kBulkGroupBytes) NIMBO_RETURN_IF_ERROR(applyGroup());
  }

  if (!options.cutShort) {
    NIMBO_RETURN_IF_ERROR(applyGroup());
    return outcome;
  }
  // Every line of the unfinished group counts as failed, under one error
  // that stands for them all (listed even past the limit, so that the cut
  // is never left unsaid).
  const uint64_t from = group.lines > 0 ? group.firstLine : lineNumber + 1;
  if (group.lines > 0) {
    outcome.failed = group.failedBefore + group.lines;
    outcome.errors.resize(std::min(outcome.errors.size(), group.errorsBefore));
  }
  outcome.errors.push_back({from, fmt::format("request body cut short: nothing from line {} on is indexed", from)});
  outcome.cutShort = true;
  return outcome;
}

}  // namespace nimbo::http
