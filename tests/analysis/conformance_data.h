#pragma once
// Reads the Snowball project's conformance data as installed by the Debian
// package snowball-data: /usr/share/snowball/data/<algorithm>/voc.txt holds
// one word per line and output.txt the expected stem on the same line.

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace nimbo::analysis::testing {

inline constexpr const char* kSnowballDataDir = "/usr/share/snowball/data";

// Pairs of word and expected stem; empty when the files are missing.
inline std::vector<std::pair<std::string, std::string>> ReadSnowballData(const std::string& algorithm) {
  std::ifstream words(std::string(kSnowballDataDir) + "/" + algorithm + "/voc.txt");
  std::ifstream stems(std::string(kSnowballDataDir) + "/" + algorithm + "/output.txt");
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string word, stem;
  while (std::getline(words, word) && std::getline(stems, stem)) pairs.emplace_back(word, stem);
  return pairs;
}

}  // namespace nimbo::analysis::testing
