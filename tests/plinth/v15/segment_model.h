#pragma once
// What a segment built from given documents must answer, computed
// independently of the format code, and a checker that reads every
// answer of a segment and compares.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fake_document.h"
#include <roaring/roaring.hh>
#include "segment/segment.h"

namespace nimbo::plinth::v15::testing {

struct ExpLoc {
  std::string field;
  uint64_t pos = 0, start = 0, end = 0;
  std::vector<uint64_t> arrayPositions;
  bool operator==(const ExpLoc&) const = default;
};

struct ExpPosting {
  uint64_t freq = 0;
  uint64_t normBits = 0;
  std::vector<ExpLoc> locs;
  bool operator==(const ExpPosting&) const = default;
};

struct ExpStored {
  std::string field;
  char type = 0;
  std::string value;
  std::vector<uint64_t> arrayPositions;
  bool operator==(const ExpStored&) const = default;
};

struct Model {
  uint64_t numDocs = 0;
  std::vector<std::string> fields;  // "_id", then the others sorted
  // field -> term -> document -> posting
  std::map<std::string, std::map<std::string, std::map<uint64_t, ExpPosting>>> postings;
  std::vector<std::vector<ExpStored>> stored;  // per document, "_id" first
  std::vector<std::string> ids;
  std::set<std::string> docValueFields;
  // field -> document -> its terms, ascending
  std::map<std::string, std::map<uint64_t, std::vector<std::string>>> docValues;
};

Model ModelOf(const Docs& docs);

// The model of merging `inputs`, leaving out the documents in `drops`
// (parallel to inputs; entries may be null).
Model MergedModel(const std::vector<const Model*>& inputs, const std::vector<const Roaring*>& drops);

// Reads everything `segment` answers and compares it with `model`;
// failures are reported through gtest.
void ExpectSegmentMatches(segment::Segment& segment, const Model& model);

}  // namespace nimbo::plinth::v15::testing
