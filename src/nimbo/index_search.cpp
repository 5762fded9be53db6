// The facade's search: one engine reader per search under the index's read
// lock, so that closing the index waits for running searches.

#include <fmt/format.h>

#include <mutex>

#include "nimbo/config.h"
#include "nimbo/error_code.h"
#include "nimbo/index_impl.h"
#include "nimbo/search_driver.h"
#include "util/json_writer.h"
#include "util/log.h"
#include "util/text_form.h"

namespace nimbo {

Result<SearchResult> IndexImpl::Search(SearchRequest& request) {
  return SearchInContext(search::CallContext{}, request);
}

Result<SearchResult> IndexImpl::SearchInContext(const search::CallContext& ctx, SearchRequest& request) {
  // The shared lock is held for the whole search, so Close waits for it. Timing starts after the
  // lock is acquired, so time spent waiting for a writer is not counted.
  std::shared_lock lock(mutex_);
  const auto start = std::chrono::steady_clock::now();
  if (!open_) return Fail(ErrorCode::kIndexClosed);
  auto reader = engine_->Reader();
  if (!reader) return Fail("error opening index reader " + reader.error().message());

  auto result = RunSearch(ctx, request, SearchTarget{.reader = **reader, .mapping = *mapping_, .indexName = name_});
  auto closed = reader->Close();
  // A search error takes precedence over a close error. A search that fails, or whose reader fails
  // to close, is not counted in the statistics.
  if (!result) return result;
  if (!closed) return Fail(closed.error());

  const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  stats_->searches.fetch_add(1, std::memory_order_relaxed);
  stats_->searchTime.fetch_add(static_cast<uint64_t>(took.count()), std::memory_order_relaxed);
  // A threshold of zero or less turns off slow-search logging; otherwise the request's JSON is
  // logged together with the duration.
  const auto threshold = Config().SlowSearchLogThreshold;
  if (threshold.count() > 0 && took > threshold) {
    JsonWriter w;
    request.WriteJson(w);
    Logf("slow search took {} - {}", FormatDuration(took.count()), w.str());
  }
  result->Took = took;
  return result;
}

}  // namespace nimbo
