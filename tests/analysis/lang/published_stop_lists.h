#pragma once
// Reads the published stop lists at test time from the jar that the Debian
// package liblucene8-java installs. Two text forms occur there: the Snowball
// project's lists ("<language>_stop.txt": words separated by white space,
// "|" starts a comment) and the others ("stopwords.txt": one word per line,
// a line starting with "#" is a comment).

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace nimbo::analysis::testing {

inline constexpr const char* kPublishedStopListJar = "/usr/share/java/lucene-analyzers-common-8.7.0.jar";

// The bytes of one entry of a zip archive (stored or deflated), or nothing
// when the archive or the entry cannot be read.
std::optional<std::string> ReadZipEntry(const std::string& archive, std::string_view entry);

// The distinct words of a published list, read by the rules of its form
// (chosen by the entry's file name); nothing when it cannot be read.
std::optional<std::set<std::string>> ReadPublishedStopList(std::string_view entry);

}  // namespace nimbo::analysis::testing
