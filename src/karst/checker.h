#pragma once
// The consistency checker: proves a file well-formed as one transaction
// sees it. It walks every page reachable from the meta (all buckets, inline
// ones included) with bounds-checked reads and verifies that
//  - each page below the high-water mark is either reachable exactly once
//    or in the free list, never both;
//  - page headers name their own page, runs stay below the high-water mark,
//    and a node uses its overflow run (no page of it is wasted);
//  - keys are non-empty and strictly ascending within each page and across
//    the tree, and each branch key is the first key of its child;
//  - nested bucket values hold a header, inline buckets hold no buckets,
//    and the free list is sorted, in range and free of duplicates.
// Reads the committed pages only: changes a writable transaction has not
// committed are not seen.

#include <string>
#include <vector>

#include "karst/page.h"
#include "karst/tx.h"
#include "util/error.h"

namespace nimbo::karst {

// Every problem found, at most `max_problems` of them; empty when the file
// is consistent.
std::vector<std::string> Check(Tx& tx, size_t max_problems = 32);

// The pages below the high-water mark that no bucket reaches (meta pages
// aside), sorted: the free pages of a file whose free list was not stored.
// Fails on the first damaged page.
Result<std::vector<Pgid>> UnreachablePages(Tx& tx);

}  // namespace nimbo::karst
