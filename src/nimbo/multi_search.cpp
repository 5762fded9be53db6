#include "nimbo/multi_search.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace nimbo {
namespace {

// One member's answer.
struct AsyncSearchResult {
  std::string Name;
  std::optional<SearchResult> Result;
  std::optional<Error> Err;
};

// Answers in the order they arrive. Has room for every member's answer, so
// no member ever waits to deliver.
class AnswerQueue {
 public:
  void Deliver(AsyncSearchResult answer) {
    {
      std::lock_guard lock(mutex_);
      answers_.push_back(std::move(answer));
    }
    arrived_.notify_one();
  }
  AsyncSearchResult Take() {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [this] { return !answers_.empty(); });
    AsyncSearchResult answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<AsyncSearchResult> answers_;
};

// Turns a search-before request into a search-after one over the reversed
// order for the lifetime of the guard, and back again.
class ReversedForSearchBefore {
 public:
  explicit ReversedForSearchBefore(SearchRequest& request) : request_(request) {
    if (!request_.SearchBefore) return;
    reversed_ = true;
    request_.Sort.Reverse();
    request_.SearchAfter = std::move(request_.SearchBefore);
    request_.SearchBefore.reset();
  }
  ~ReversedForSearchBefore() { TurnBack(); }
  bool Reversed() const { return reversed_; }
  void TurnBack() {
    if (!reversed_) return;
    reversed_ = false;
    request_.Sort.Reverse();
    request_.SearchBefore = std::move(request_.SearchAfter);
    request_.SearchAfter.reset();
  }

 private:
  SearchRequest& request_;
  bool reversed_ = false;
};

// Keeps hits [from, from + size) of the merged order.
void page(std::vector<search::DocumentMatch>& hits, int from, int size) {
  if (from > 0) {
    const size_t skip = std::min(hits.size(), static_cast<size_t>(from));
    hits.erase(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(skip));
  }
  // A size of 0 asks for no hits, as it does of one index.
  if (size >= 0 && hits.size() > static_cast<size_t>(size)) hits.resize(static_cast<size_t>(size));
}

}  // namespace

SearchRequest CreateChildSearchRequest(const SearchRequest& request) {
  SearchRequest child(request.Query);
  // Each member must return the whole prefix of the page; the sum stops at
  // the largest size rather than wrapping.
  const int64_t prefix = static_cast<int64_t>(request.Size) + request.From;
  child.Size = static_cast<int>(std::min<int64_t>(prefix, std::numeric_limits<int>::max()));
  child.From = 0;
  child.Highlight = request.Highlight;
  child.Fields = request.Fields;
  child.Facets = request.Facets;
  child.Explain = request.Explain;
  child.Sort = request.Sort.Copy();
  child.IncludeLocations = request.IncludeLocations;
  child.Score = request.Score;
  child.SearchAfter = request.SearchAfter;
  child.SearchBefore = request.SearchBefore;
  return child;
}

Result<SearchResult> MultiSearch(const search::CallContext& ctx, SearchRequest& request,
                                 std::span<const std::shared_ptr<Index>> indexes) {
  const auto start = std::chrono::steady_clock::now();
  ReversedForSearchBefore direction(request);

  // Made before any task starts: the tasks use them by reference.
  std::vector<SearchRequest> children;
  children.reserve(indexes.size());
  for (size_t i = 0; i < indexes.size(); ++i) children.push_back(CreateChildSearchRequest(request));

  AnswerQueue queue;
  auto searchMember = [&](size_t i) {
    AsyncSearchResult answer{.Name = indexes[i]->Name(), .Result = {}, .Err = {}};
    auto result = indexes[i]->SearchInContext(ctx, children[i]);
    if (result) {
      answer.Result = std::move(*result);
    } else {
      answer.Err = std::move(result).error();
    }
    queue.Deliver(std::move(answer));
  };
  // The first member runs here while the others run on threads of their
  // own; a thread that cannot be started runs its member here too.
  std::vector<std::jthread> tasks;
  tasks.reserve(indexes.size());
  for (size_t i = 1; i < indexes.size(); ++i) {
    try {
      tasks.emplace_back(searchMember, i);
    } catch (const std::system_error&) {
      searchMember(i);
    }
  }
  if (!indexes.empty()) searchMember(0);

  std::optional<SearchResult> merged;
  IndexErrMap failures;
  for (size_t received = 0; received < indexes.size(); ++received) {
    AsyncSearchResult answer = queue.Take();
    if (answer.Err) {
      failures.insert_or_assign(std::move(answer.Name), std::move(*answer.Err));
    } else if (!merged) {
      merged = std::move(*answer.Result);
    } else {
      merged->Merge(std::move(*answer.Result));
    }
  }
  // Every task has delivered; joining them here costs nothing more.
  tasks.clear();

  SearchResult result = merged ? std::move(*merged) : SearchResult{};
  if (!request.Sort.empty()) request.SortHits(result.Hits);
  page(result.Hits, request.From, request.Size);
  if (result.Facets && request.Facets) {
    for (const auto& [name, facet] : *request.Facets) result.Facets->Fixup(name, facet.Size);
  }
  if (direction.Reversed()) {
    direction.TurnBack();
    request.SortHits(result.Hits);
  }
  result.Request = &request;
  result.Took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  for (auto& [name, error] : failures) {
    result.Status.Errors.insert_or_assign(name, std::move(error));
    ++result.Status.Total;
    ++result.Status.Failed;
  }
  return result;
}

}  // namespace nimbo
