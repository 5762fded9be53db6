/*
 * Rebuilds a segment field's terms per document by walking every term of the field's dictionary
 * and appending it to each document its postings name, then packs the result into one byte string
 * with start offsets. Prepare claims the missing fields under the cache lock, builds them outside
 * it, waits for every wanted field and recomputes the size total. Wait blocks on an entry until
 * Build publishes it, and Visit splits one document's slice at the separator byte.
 */
#include "index/tessel/cached_docs.h"

#include <utility>

#include "weft/automaton.h"

namespace nimbo::tessel {
namespace {

// Written after every term, the last one included, so a well-formed slice always ends with it.
constexpr char kTermEnd = '\xFF';

}  // namespace

Status CachedDocs::FieldDocs::Wait() const {
  // Fast path: this acquire load pairs with the release store in Build, so once it reads true,
  // err_ and the data are visible without taking the lock.
  if (!ready_.load(std::memory_order_acquire)) {
    std::unique_lock lock(m_);
    built_.wait(lock, [&] { return ready_.load(std::memory_order_relaxed); });
  }
  return err_;
}

void CachedDocs::FieldDocs::Visit(uint64_t number, std::string_view field,
                                  const analysed::DocValueVisitor& visitor) const {
  // starts_ holds one more entry than there are documents, so number n is in range only when n + 1
  // < size. With 3 documents there are 4 starts and numbers 0 to 2 visit; a failed build leaves
  // starts_ empty and every call returns at once.
  if (number + 1 >= starts_.size()) return;
  std::string_view terms = std::string_view(bytes_).substr(starts_[number], starts_[number + 1] - starts_[number]);
  // Each step cuts one term and its separator: "ab\xFF" then "c\xFF" visits "ab", then "c".
  while (!terms.empty()) {
    const size_t end = terms.find(kTermEnd);
    visitor(field, terms.substr(0, end));
    terms.remove_prefix(end + 1);
  }
}

uint64_t CachedDocs::FieldDocs::Size() const {
  // Reports 0 until the build publishes, so Prepare's total never counts a half-built entry.
  if (!ready_.load(std::memory_order_acquire)) return 0;
  return bytes_.size() + starts_.size() * sizeof(uint64_t);
}

void CachedDocs::FieldDocs::Build(segment::Segment& segment, std::string_view field) {
  // One string per local document, indexed by its number and filled in dictionary term order.
  std::vector<std::string> docs(segment.Count());
  Status built = collect(segment, field, docs);
  std::string bytes;
  std::vector<uint64_t> starts;
  // On failure, bytes and starts stay empty, so Visit finds nothing and Size counts only the zero
  // lengths.
  if (built) {
    starts.reserve(docs.size() + 1);
    uint64_t total = 0;
    for (const std::string& doc : docs) total += doc.size();
    bytes.reserve(total);
    for (const std::string& doc : docs) {
      starts.push_back(bytes.size());
      bytes += doc;
    }
    // The closing offset lets the last document's end be read as starts_[n + 1], like every other.
    starts.push_back(bytes.size());
  }
  {
    std::lock_guard lock(m_);
    err_ = std::move(built);
    bytes_ = std::move(bytes);
    starts_ = std::move(starts);
    // Set under m_, so a waiter that has just checked ready_ under the same lock cannot miss the
    // notify below.
    ready_.store(true, std::memory_order_release);
  }
  built_.notify_all();
}

Status CachedDocs::FieldDocs::collect(segment::Segment& segment, std::string_view field,
                                      std::vector<std::string>& docs) const {
  static const weft::AlwaysMatch kEveryTerm;
  NIMBO_ASSIGN_OR_RETURN(auto dict, segment.Dictionary(field));
  auto terms = dict->AutomatonIterator(kEveryTerm, "", "");
  std::unique_ptr<segment::PostingsList> list;
  std::unique_ptr<segment::PostingsIterator> postings;
  for (terms->SeekToFirst(); terms->Valid(); terms->Next()) {
    const std::string_view term = terms->entry().Term;
    NIMBO_ASSIGN_OR_RETURN(list, dict->PostingsList(term, nullptr, std::move(list)));
    NIMBO_ASSIGN_OR_RETURN(postings, list->Iterator(false, false, false, std::move(postings)));
    for (postings->SeekToFirst(); postings->Valid(); postings->Next()) {
      const uint64_t n = postings->posting().Number();
      // A segment's postings name only its own documents.
      if (n >= docs.size()) continue;
      docs[n].append(term);
      docs[n].push_back(kTermEnd);
    }
    // A postings error ends the build before the next term is read.
    NIMBO_RETURN_IF_ERROR(postings->status());
  }
  return terms->status();
}

Status CachedDocs::Prepare(segment::Segment& segment, std::span<const std::string> fields) {
  std::vector<std::pair<FieldDocs*, std::string_view>> toBuild;
  std::vector<const FieldDocs*> wanted;
  {
    std::lock_guard lock(m_);
    for (const std::string& field : fields) {
      auto it = cache_.find(field);
      if (it == cache_.end()) {
        // A new entry starts empty; this caller builds it, and any other caller that finds it
        // meanwhile waits in Wait.
        it = cache_.emplace(field, std::make_unique<FieldDocs>()).first;
        toBuild.emplace_back(it->second.get(), it->first);
      }
      wanted.push_back(it->second.get());
    }
  }
  // Built here, one after another: the caller needs them all before it
  // can go on, and others that want them wait on the entries meanwhile.
  for (const auto& [entry, field] : toBuild) entry->Build(segment, field);
  Status result;
  for (const FieldDocs* entry : wanted) {
    // Every wanted entry is waited for, but only the first error in `fields` order is kept.
    if (Status waited = entry->Wait(); !waited && result) result = std::move(waited);
  }
  uint64_t size = 0;
  {
    std::lock_guard lock(m_);
    // Summed over every entry, including those still being built, which count 0 until they
    // publish.
    for (const auto& [field, entry] : cache_) size += field.size() + entry->Size();
  }
  size_.store(size, std::memory_order_relaxed);
  return result;
}

const CachedDocs::FieldDocs* CachedDocs::Find(std::string_view field) const {
  std::lock_guard lock(m_);
  const auto it = cache_.find(field);
  // The pointer is used after the lock is released; that is sound only because entries are never
  // removed.
  return it == cache_.end() ? nullptr : it->second.get();
}

}  // namespace nimbo::tessel
