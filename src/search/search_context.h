#pragma once
// What every Next/Advance call of one search is handed: the pool its hits
// come from and go back to, the collector running the search and the
// engine reader. Borrowed by searchers for the duration of each call; owned
// by the collector. One search, one thread.

#include <cstdint>

#include "index/index_reader.h"
#include "search/document_match_pool.h"

namespace nimbo::search {

class Collector;

struct SearchContext {
  search::DocumentMatchPool* DocumentMatchPool = nullptr;
  search::Collector* Collector = nullptr;
  index::IndexReader* IndexReader = nullptr;

  // Memory estimate, including the hits free in the pool.
  uint64_t Size() const;
};

}  // namespace nimbo::search
