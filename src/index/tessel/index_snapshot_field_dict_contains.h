#pragma once
// Whether any segment of a snapshot has a term in a field.
//
// Borrows the snapshot, which must outlive it. Not safe for concurrent use.

#include <memory>
#include <string_view>
#include <vector>

#include "index/index_reader.h"
#include "index/tessel/index_snapshot.h"
#include "segment/term_dictionary.h"
#include "util/error.h"

namespace nimbo::tessel {

class IndexSnapshotFieldDictContains final : public index::FieldDictContains {
 public:
  // Opens the field's dictionary in every segment; the first failure is
  // returned.
  static Result<std::unique_ptr<IndexSnapshotFieldDictContains>> New(const IndexSnapshot& snapshot,
                                                                     std::string_view field);

  Result<bool> Contains(std::string_view term) override;

 private:
  IndexSnapshotFieldDictContains() = default;

  std::vector<std::unique_ptr<segment::TermDictionary>> dicts_;
};

}  // namespace nimbo::tessel
