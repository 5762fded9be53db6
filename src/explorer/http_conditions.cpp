#include "explorer/http_conditions.h"

#include "explorer/http_date.h"

namespace nimbo::explorer {
namespace {

using std::chrono::sys_seconds;

// The outcome of one condition: absent from the request, true or false.
enum class Cond { kNone, kTrue, kFalse };

std::string_view trimSpace(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Splits the entity tag at the start of `s` (after blanks) off the rest.
// An empty tag means `s` does not start with one.
std::pair<std::string_view, std::string_view> scanEtag(std::string_view s) {
  s = trimSpace(s);
  const size_t start = s.starts_with("W/") ? 2 : 0;
  if (s.size() - start < 2 || s[start] != '"') return {};
  for (size_t i = start + 1; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"') return {s.substr(0, i + 1), s.substr(i + 1)};
    if (!(c == 0x21 || (c >= 0x23 && c <= 0x7E) || c >= 0x80)) return {};
  }
  return {};
}

bool strongMatch(std::string_view a, std::string_view b) { return a == b && !a.empty() && a.front() == '"'; }

bool weakMatch(std::string_view a, std::string_view b) {
  if (a.starts_with("W/")) a.remove_prefix(2);
  if (b.starts_with("W/")) b.remove_prefix(2);
  return a == b;
}

// Walks the list of entity tags in `header`: kTrue when "*" or a tag for
// which `matches` holds is found, kFalse when the list is exhausted or
// malformed.
template <typename Match>
Cond anyTag(std::string_view header, std::string_view etag, Match matches) {
  for (std::string_view rest = header;;) {
    rest = trimSpace(rest);
    if (rest.empty()) return Cond::kFalse;
    if (rest.front() == ',') {
      rest.remove_prefix(1);
      continue;
    }
    if (rest.front() == '*') return Cond::kTrue;
    auto [tag, remain] = scanEtag(rest);
    if (tag.empty()) return Cond::kFalse;
    if (matches(tag, etag)) return Cond::kTrue;
    rest = remain;
  }
}

Cond ifMatch(const http::Request& req, const http::Response& resp) {
  std::string_view header = req.headers.Get("If-Match");
  if (header.empty()) return Cond::kNone;
  return anyTag(header, resp.headers.Get("Etag"), strongMatch);
}

Cond ifNoneMatch(const http::Request& req, const http::Response& resp) {
  std::string_view header = req.headers.Get("If-None-Match");
  if (header.empty()) return Cond::kNone;
  // True means "none matched".
  return anyTag(header, resp.headers.Get("Etag"), weakMatch) == Cond::kTrue ? Cond::kFalse : Cond::kTrue;
}

// Whether the file is unchanged since the date in `header`: kTrue when its
// time, cut to seconds, is not after that date.
Cond unchangedSince(std::string_view header, std::optional<sys_seconds> modTime) {
  if (header.empty() || !modTime) return Cond::kNone;
  auto since = ParseHttpDate(header);
  if (!since) return Cond::kNone;
  return *modTime <= *since ? Cond::kTrue : Cond::kFalse;
}

bool isGetOrHead(const http::Request& req) { return req.method == "GET" || req.method == "HEAD"; }

}  // namespace

Precondition CheckIfModifiedSince(const http::Request& req, std::optional<sys_seconds> modTime) {
  if (!isGetOrHead(req)) return Precondition::kProceed;
  return unchangedSince(req.headers.Get("If-Modified-Since"), modTime) == Cond::kTrue
             ? Precondition::kNotModified
             : Precondition::kProceed;
}

Precondition CheckPreconditions(const http::Request& req, const http::Response& resp,
                                std::optional<sys_seconds> modTime) {
  Cond match = ifMatch(req, resp);
  if (match == Cond::kNone) match = unchangedSince(req.headers.Get("If-Unmodified-Since"), modTime);
  if (match == Cond::kFalse) return Precondition::kFailed;

  switch (ifNoneMatch(req, resp)) {
    case Cond::kFalse:
      return isGetOrHead(req) ? Precondition::kNotModified : Precondition::kFailed;
    case Cond::kNone:
      return CheckIfModifiedSince(req, modTime);
    case Cond::kTrue:
      break;
  }
  return Precondition::kProceed;
}

}  // namespace nimbo::explorer
