#include "index/token_frequencies.h"

#include "index/size_constants.h"

namespace nimbo::index {
namespace {

constexpr uint64_t kTokenLocationOwnSize = kSizeOfString + kSizeOfSlice + 3 * sizeof(int64_t);
constexpr uint64_t kTokenFreqOwnSize = kSizeOfSlice + kSizeOfSlice + sizeof(uint64_t);

}  // namespace

uint64_t TokenLocation::Size() const { return kTokenLocationOwnSize + kSizeOfUint64 * ArrayPositions.size(); }

uint64_t TokenFreq::Size() const {
  uint64_t size = kTokenFreqOwnSize + Term.size();
  for (const TokenLocation& location : Locations) size += location.Size();
  return size;
}

TokenFreq& TokenFrequencies::Entry(std::string_view term) {
  auto it = map_.find(term);
  if (it == map_.end()) it = map_.emplace(std::string(term), TokenFreq(std::string(term))).first;
  return it->second;
}

const TokenFreq* TokenFrequencies::Find(std::string_view term) const {
  auto it = map_.find(term);
  return it == map_.end() ? nullptr : &it->second;
}

void TokenFrequencies::MergeAll(std::string_view remoteField, const TokenFrequencies& other) {
  for (const auto& [term, theirs] : other.map_) {
    TokenFreq& ours = Entry(term);
    ours.Locations.reserve(ours.Locations.size() + theirs.Locations.size());
    for (const TokenLocation& location : theirs.Locations) {
      ours.Locations.push_back(location);
      ours.Locations.back().Field.assign(remoteField);
    }
    ours.SetFrequency(ours.Frequency() + theirs.Frequency());
  }
}

uint64_t TokenFrequencies::Size() const {
  uint64_t size = kSizeOfMap + map_.size() * (kSizeOfString + kSizeOfPtr);
  for (const auto& [term, freq] : map_) size += term.size() + freq.Size();
  return size;
}

}  // namespace nimbo::index
