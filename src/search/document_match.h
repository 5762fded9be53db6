#pragma once
// One hit of a search. Searchers take hits from the search's pool
// (DocumentMatchPool), fill them and pass them up by pointer; the pool owns
// every hit it created, so a hit stays valid until its pool is destroyed.
// A hit is used by one search on one thread.

#include <boost/json/value.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_internal_id.h"
#include "search/explanation.h"
#include "search/location.h"

namespace nimbo {
class JsonWriter;
}

namespace nimbo::search {

struct DocumentMatch {
  // Name of the index the hit came from; set by the search driver.
  std::string Index;
  // External document ID; looked up only when needed.
  std::string ID;
  // The engine's ID of the document; hits arrive in its byte order.
  index::IndexInternalID IndexInternalID;
  double Score = 0;
  // Only when explanations were asked for.
  std::unique_ptr<Explanation> Expl;
  // Built from FieldTermLocations by Complete().
  FieldTermLocationMap Locations;
  FieldFragmentMap Fragments;
  // One comparison string per sort key, in sort-key order.
  std::vector<std::string> Sort;
  // Stored field values loaded for the response.
  std::map<std::string, boost::json::value, std::less<>> Fields;
  // 1-based order in which the collector saw the hit: the final tie-break.
  uint64_t HitNumber = 0;
  // Occurrences gathered while scoring; slots are reused across the hit's
  // lives in the pool.
  FieldTermLocationList FieldTermLocations;

  // Adds a stored value: the first is kept as is, a second turns the entry
  // into a list of both, further ones are appended to that list.
  void AddFieldValue(std::string_view name, boost::json::value value);

  // Clears the hit for reuse, keeping the storage of the internal ID, the
  // sort list and the gathered occurrences (with their array positions).
  void Reset();

  // Moves the gathered occurrences into Locations (deduplicated where they
  // arrived out of order) and empties FieldTermLocations.
  void Complete();

  // "[<internal ID bytes>-<score with six decimals>]"
  std::string String() const;
  // Memory estimate in bytes.
  uint64_t Size() const;

  // The JSON form of a hit in results: "index" (when set), "id", "score",
  // "explanation", "locations", "fragments", "sort", "fields", each left out
  // when empty.
  void WriteJson(JsonWriter& w) const;

 private:
  // Names whose entry in Fields is a list this hit made from several
  // values, as opposed to one value that is itself a list.
  std::set<std::string, std::less<>> listFields_;
};

// Hits, best first where the owner says so; the hits are borrowed from a
// pool.
using DocumentMatchCollection = std::vector<DocumentMatch*>;

// Appends to `dest` a copy of every occurrence gathered by `hits`, in order.
void MergeFieldTermLocations(FieldTermLocationList& dest, std::span<DocumentMatch* const> hits);

}  // namespace nimbo::search
