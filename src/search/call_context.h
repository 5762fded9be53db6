#pragma once
// The caller's side of one search: a way to stop it, and hooks the caller
// may install. Borrowed by the collector and the search driver for the
// duration of the search; the stop request may come from another thread.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <tuple>

#include "util/error.h"

namespace nimbo::search {

struct DocumentMatch;
struct SearchContext;

// Takes a hit, or null to say that the hits have ended and anything held
// must be flushed.
using DocumentMatchHandler = std::function<Status(DocumentMatch*)>;

// Makes the handler of one search; the bool asks the collector to look up
// the external ID of every hit as it arrives.
struct HandlerAndLoadIDs {
  DocumentMatchHandler handler;
  bool loadIDs = false;
};
using MakeDocumentMatchHandler = std::function<Result<HandlerAndLoadIDs>(SearchContext&)>;

// Called with the search's memory estimate in bytes before collecting; an
// error aborts the search.
using SearchQueryStartCallbackFn = std::function<Status(uint64_t)>;
// Called with the same estimate when the search ends, on every path, once
// the start hook has passed.
using SearchQueryEndCallbackFn = std::function<Status(uint64_t)>;

struct CallContext {
  // A stop request ends the search with ErrSearchCancelled().
  std::stop_token Stop;
  // When set, the collector uses this handler maker instead of its own.
  search::MakeDocumentMatchHandler MakeDocumentMatchHandler;
  SearchQueryStartCallbackFn SearchQueryStartCallback;
  SearchQueryEndCallbackFn SearchQueryEndCallback;

  bool Done() const { return Stop.stop_requested(); }
};

// The error of a search whose caller asked it to stop.
Error ErrSearchCancelled();

}  // namespace nimbo::search
