/*
 * Translates a replacement template, once, into pieces that each hold literal bytes followed by at
 * most one group reference, then rewrites text by copying the stretches between matches and
 * expanding the pieces for each match that Pattern::ForEachMatch reports. The constructor sets
 * groups_ to the highest referenced group plus one, so each search asks RE2 only for the groups
 * the template uses.
 */
#include "analysis/regexp/replacement.h"

#include <algorithm>
#include <map>

namespace nimbo::analysis::regexp {
namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The group a reference names, or -1 when it names none.
int groupNumber(std::string_view name, const Pattern& pattern) {
  bool numeric = std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (numeric) {
    // More than eight digits could overflow int, so such a reference names no group; "$0" gives 0,
    // the whole match.
    if (name.size() > 8) return -1;
    int number = 0;
    for (char c : name) number = number * 10 + (c - '0');
    return number <= pattern.CapturingGroups() ? number : -1;
  }
  const std::map<std::string, int>& named = pattern.Compiled().NamedCapturingGroups();
  auto it = named.find(std::string(name));
  return it == named.end() ? -1 : it->second;
}

}  // namespace

Replacement::Replacement(Pattern pattern, std::string_view tmpl) : pattern_(std::move(pattern)) {
  Piece current;
  size_t i = 0;
  while (i < tmpl.size()) {
    const char c = tmpl[i];
    // A '$' that is the template's last byte stays literal.
    if (c != '$' || i + 1 >= tmpl.size()) {
      current.literal.push_back(c);
      ++i;
      continue;
    }
    if (tmpl[i + 1] == '$') {
      current.literal.push_back('$');
      i += 2;
      continue;
    }
    const bool brace = tmpl[i + 1] == '{';
    const size_t nameStart = i + (brace ? 2 : 1);
    size_t nameEnd = nameStart;
    while (nameEnd < tmpl.size() && isNameChar(tmpl[nameEnd])) ++nameEnd;
    const bool closed = !brace || (nameEnd < tmpl.size() && tmpl[nameEnd] == '}');
    // For "$-" or "${1" with no closing brace, only the '$' is kept, and the bytes after it are
    // scanned again as ordinary text.
    if (nameEnd == nameStart || !closed) {
      current.literal.push_back('$');
      ++i;
      continue;
    }
    const int group = groupNumber(tmpl.substr(nameStart, nameEnd - nameStart), pattern_);
    // A reference to a missing group, or to one at or beyond kMaxGroups, is dropped: its text is
    // skipped, and the literal gathered so far carries on into the next piece.
    if (group >= 0 && group < Pattern::kMaxGroups) {
      current.group = group;
      groups_ = std::max(groups_, group + 1);
      pieces_.push_back(std::move(current));
      current = Piece();
    }
    i = nameEnd + (brace ? 1 : 0);
  }
  // Literal text after the last reference becomes a final piece with no group.
  if (!current.literal.empty()) pieces_.push_back(std::move(current));
}

std::string Replacement::ReplaceAll(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  pattern_.ForEachMatch(text, groups_, [&](std::span<const std::string_view> groups) {
    // Matches come left to right and never overlap, so start is never before copied.
    const size_t start = static_cast<size_t>(groups[0].data() - text.data());
    out.append(text.substr(copied, start - copied));
    for (const Piece& piece : pieces_) {
      out += piece.literal;
      // A group that took no part in the match is a null view and appends nothing.
      if (piece.group >= 0) out.append(groups[piece.group]);
    }
    copied = start + groups[0].size();
  });
  out.append(text.substr(copied));
  return out;
}

}  // namespace nimbo::analysis::regexp
