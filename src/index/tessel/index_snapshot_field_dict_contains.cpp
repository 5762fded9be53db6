/*
 * Opens one term dictionary per segment of a snapshot and answers whether any of them holds a
 * term. It asks the segments in order and stops at the first hit or the first lookup error.
 */
#include "index/tessel/index_snapshot_field_dict_contains.h"

namespace nimbo::tessel {

Result<std::unique_ptr<IndexSnapshotFieldDictContains>> IndexSnapshotFieldDictContains::New(
    const IndexSnapshot& snapshot, std::string_view field) {
  std::unique_ptr<IndexSnapshotFieldDictContains> contains(new IndexSnapshotFieldDictContains());
  contains->dicts_.reserve(snapshot.Segments().size());
  for (const auto& segment : snapshot.Segments()) {
    NIMBO_ASSIGN_OR_RETURN(auto dict, segment->Segment().Dictionary(field));
    contains->dicts_.push_back(std::move(dict));
  }
  return contains;
}

Result<bool> IndexSnapshotFieldDictContains::Contains(std::string_view term) {
  for (const auto& dict : dicts_) {
    NIMBO_ASSIGN_OR_RETURN(const bool found, dict->Contains(term));
    if (found) return true;
  }
  return false;
}

}  // namespace nimbo::tessel
