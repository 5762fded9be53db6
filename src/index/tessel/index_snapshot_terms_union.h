#pragma once
// The documents holding any of many terms of one field, read as one
// postings list of bare document numbers: each segment's postings of the
// terms are ORed into one bitmap in a single pass over the segment's
// dictionary, with one postings list and iterator reused for every term,
// instead of a term reader per term.
//
// Borrows the snapshot, which must outlive the reader.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "index/tessel/index_snapshot.h"
#include "index/tessel/index_snapshot_term_field_reader.h"
#include "util/error.h"

namespace nimbo::tessel {

// Null when some term's postings in some segment cannot be read as a set
// of documents; the caller then reads the terms one by one.
Result<std::unique_ptr<IndexSnapshotTermFieldReader>> NewTermsUnionReader(IndexSnapshot* snapshot,
                                                                          std::string_view field,
                                                                          std::span<const std::string> terms);

}  // namespace nimbo::tessel
