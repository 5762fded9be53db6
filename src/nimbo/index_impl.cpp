/*
 * Creates or opens an index, starts its engine, and passes every document, internal-key,
 * dictionary and reader operation to that engine under a shared lock on mutex_ with an open_
 * check. Create and Open both build the object and start the engine, and on any later failure they
 * close the engine before returning the error. Only after every step succeeds do they set open_
 * under the exclusive lock and register the statistics under the name. Close takes the lock
 * exclusively, so it waits for shared holders, including LockedFieldDict objects, which keep the
 * shared lock until they are closed or destroyed.
 */
#include "nimbo/index_impl.h"

#include <filesystem>
#include <mutex>

#include "index/index_types.h"
#include "nimbo/batch.h"
#include "nimbo/config.h"
#include "nimbo/document_mapper.h"
#include "nimbo/error_code.h"

namespace nimbo {
namespace {

// Internal key under which Create stores the mapping JSON in the engine and Open reads it back.
constexpr char kMappingKey[] = "_mapping";

// Store files sit in a "store" subdirectory of the index path, e.g. "idx" gives "idx/store".
std::string storePath(const std::string& path) {
  return (std::filesystem::path(path) / "store").string();
}

}  // namespace

// path is copied into path_ before it is moved into name_, so the initial name is the path. The
// stats callback captures this and reads engine_ at call time.
IndexImpl::IndexImpl(std::string path)
    : path_(path),
      name_(std::move(path)),
      stats_(std::make_shared<IndexStat>([this] {
        // Called only while registered, i.e. while open with an engine.
        return engine_ ? engine_->StatsMap() : boost::json::object();
      })) {}

// An index dropped while open (say, replaced in a registry) must not leave
// its statistics pointing at it, nor its engine's tasks running.
IndexImpl::~IndexImpl() {
  // Create and Open set open_ only on success, so a half-built index destroyed after a failure
  // skips this. Close clears open_, so a closed index is not unregistered or closed again here.
  if (open_) {
    ProcessIndexStats().UnRegister(name_, stats_.get());
    closeEngineQuietly();
  }
}

// Looks up the constructor for meta_.IndexType and builds the engine from the storage name, the
// given config and the configured analysis queue. engine_ is set before Open runs, so after a
// failed Open the caller can still close it quietly.
Status IndexImpl::startEngine(const boost::json::object& config) {
  const auto* construct = index::IndexTypeConstructorByName(meta_.IndexType);
  if (construct == nullptr) return Fail(ErrorCode::kUnknownIndexType);
  NIMBO_ASSIGN_OR_RETURN(auto engine, (*construct)(meta_.Storage, config, Config().AnalysisQueue));
  engine_ = std::move(engine);
  return engine_->Open();
}

// Close errors are dropped: on failure paths the earlier error is the one reported.
void IndexImpl::closeEngineQuietly() {
  if (engine_) (void)engine_->Close();
}

Result<std::unique_ptr<IndexImpl>> IndexImpl::Create(
    const std::string& path, std::shared_ptr<const mapping::IndexMapping> mapping,
    const std::string& indexType, const std::string& kvstore, boost::json::object kvconfig) {
  NIMBO_RETURN_IF_ERROR(mapping->Validate());
  // An empty store name is rejected after the mapping is validated but before anything is written.
  if (kvstore.empty()) return Fail("nimbo not configured for file based indexing");

  std::unique_ptr<IndexImpl> index(new IndexImpl(path));
  index->mapping_ = std::move(mapping);
  index->meta_ = IndexMeta{kvstore, indexType, kvconfig};
  // The engine's own keys are set after the metadata is saved, so they
  // never reach the file.
  if (!path.empty()) {
    // Save creates the metadata file exclusively, so creating over an existing index fails here
    // before any engine starts.
    NIMBO_RETURN_IF_ERROR(index->meta_.Save(path));
    // kvconfig is a by-value copy, and meta_ already holds its state from before these keys, so
    // none of them is saved.
    kvconfig["create_if_missing"] = true;
    kvconfig["error_if_exists"] = true;
    kvconfig["path"] = storePath(path);
  } else {
    // An empty path is handed to the engine for an index kept only in memory.
    kvconfig["path"] = "";
  }

  if (auto started = index->startEngine(kvconfig); !started) {
    index->closeEngineQuietly();
    return Fail(started.error());
  }
  // The mapping is persisted inside the engine so that Open can rebuild it. If storing fails, the
  // running engine is closed before the error is returned.
  if (auto stored = index->engine_->SetInternal(kMappingKey, index->mapping_->MarshalJson()); !stored) {
    index->closeEngineQuietly();
    return Fail(stored.error());
  }
  // The exclusive lock publishes open_, and registration follows it, so the stats callback only
  // runs once the engine is open.
  std::unique_lock lock(index->mutex_);
  index->open_ = true;
  ProcessIndexStats().Register(index->name_, index->stats_);
  return index;
}

Result<std::unique_ptr<IndexImpl>> IndexImpl::Open(const std::string& path,
                                                   const boost::json::object& runtimeConfig) {
  std::unique_ptr<IndexImpl> index(new IndexImpl(path));
  NIMBO_ASSIGN_OR_RETURN(auto meta, OpenIndexMeta(path));
  index->meta_ = std::move(meta);

  // Starts from the saved store config and forces the store path and the no-create/no-error flags.
  // runtimeConfig is applied last, so it can override even these; for example, a runtime "path"
  // entry replaces the store path.
  boost::json::object config = index->meta_.Config;
  config["path"] = storePath(path);
  config["create_if_missing"] = false;
  config["error_if_exists"] = false;
  for (const auto& [key, value] : runtimeConfig) config[key] = value;

  if (auto started = index->startEngine(config); !started) {
    index->closeEngineQuietly();
    return Fail(started.error());
  }

  auto reader = index->engine_->Reader();
  if (!reader) {
    index->closeEngineQuietly();
    return Fail(reader.error());
  }
  auto stored = (*reader)->GetInternal(kMappingKey);
  // Starts as an error, so it becomes a success only once parsing succeeds. When stored fails, the
  // stored error is reported instead, so this placeholder is never returned.
  Result<std::shared_ptr<mapping::IndexMapping>> parsed = Fail("");
  if (stored) {
    const std::string bytes = stored->value_or("");
    parsed = mapping::ParseIndexMapping(bytes, Config().TokenMapDirectory);
    if (!parsed) {
      // The parse error is extended with the raw mapping text to help diagnosis.
      parsed = Fail("error parsing mapping JSON: " + parsed.error().message() + "\nmapping contents:\n" + bytes);
    }
  }
  // The reader is closed before the results are checked, so it is released on every path. The
  // first failure in the order stored, parsed, closed is the one returned.
  auto closed = reader->Close();
  if (!stored || !parsed || !closed) {
    index->closeEngineQuietly();
    return Fail(!stored ? stored.error() : !parsed ? parsed.error() : closed.error());
  }

  // An index whose stored mapping is invalid cannot be used; its engine is
  // closed rather than left running behind an error.
  if (auto valid = (*parsed)->Validate(); !valid) {
    index->closeEngineQuietly();
    return Fail(valid.error());
  }
  // mapping_ is set only now, together with open_, under the exclusive lock.
  std::unique_lock lock(index->mutex_);
  index->open_ = true;
  index->mapping_ = std::move(*parsed);
  ProcessIndexStats().Register(index->name_, index->stats_);
  return index;
}

template <typename T>
Result<T> IndexImpl::withReader(const std::function<Result<T>(index::IndexReader&)>& body) {
  std::shared_lock lock(mutex_);
  if (!open_) return Fail(ErrorCode::kIndexClosed);
  NIMBO_ASSIGN_OR_RETURN(auto reader, engine_->Reader());
  Result<T> result = body(*reader);
  auto closed = reader.Close();
  if (result && !closed) return Fail(closed.error());
  return result;
}

Status IndexImpl::IndexDocument(std::string_view id, const boost::json::value& data) {
  if (id.empty()) return Fail(ErrorCode::kEmptyDocID);
  std::shared_lock lock(mutex_);
  if (!open_) return Fail(ErrorCode::kIndexClosed);
  // The document is mapped with the current mapping while the shared lock is held, then handed to
  // the engine.
  NIMBO_ASSIGN_OR_RETURN(auto document, MapDocument(mapping_.get(), id, data));
  return engine_->Update(std::move(document));
}

Status IndexImpl::IndexAdvanced(std::shared_ptr<const analysed::Document> document) {
  if (document->ID().empty()) return Fail(ErrorCode::kEmptyDocID);
  std::shared_lock lock(mutex_);
  if (!open_) return Fail(ErrorCode::kIndexClosed);
  return engine_->Update(std::move(document));
}

Status IndexImpl::Delete(std::string_view id) {
  if (id.empty()) return Fail(ErrorCode::kEmptyDocID);
  std::shared_lock lock(mutex_);
  if (!open_) return Fail(ErrorCode::kIndexClosed);
  return engine_->Delete(id);
}

Status IndexImpl::ApplyBatch(Batch& batch) {
  std::shared_lock lock(mutex_);
  if (!open_) return Fail(ErrorCode::kIndexClosed);
  return engine_->Batch(batch.Internal());
}

Result<std::unique_ptr<analysed::Document>> IndexImpl::Document(std::string_view id) {
  return withReader<std::unique_ptr<analysed::Document>>(
      [&](index::IndexReader& reader) { return reader.StoredDocument(id); });
}

// Same shape as withReader, except that a failure to open the reader gets a descriptive prefix.
Result<uint64_t> IndexImpl::DocCount() {
  std::shared_lock lock(mutex_);
  if (!open_) return Fail(ErrorCode::kIndexClosed);
  auto reader = engine_->Reader();
  if (!reader) return Fail("error opening index reader " + reader.error().message());
  auto count = (*reader)->DocCount();
  auto closed = reader->Close();
  if (count && !closed) return Fail(closed.error());
  return count;
}

Result<std::vector<std::string>> IndexImpl::Fields() {
  return withReader<std::vector<std::string>>([](index::IndexReader& reader) { return reader.Fields(); });
}

Result<std::optional<std::string>> IndexImpl::GetInternal(std::string_view key) {
  return withReader<std::optional<std::string>>(
      [&](index::IndexReader& reader) { return reader.GetInternal(key); });
}

// Internal-key writes go straight to the engine; no reader is opened.
Status IndexImpl::SetInternal(std::string_view key, std::string_view value) {
  std::shared_lock lock(mutex_);
  if (!open_) return Fail(ErrorCode::kIndexClosed);
  return engine_->SetInternal(key, value);
}

Status IndexImpl::DeleteInternal(std::string_view key) {
  std::shared_lock lock(mutex_);
  if (!open_) return Fail(ErrorCode::kIndexClosed);
  return engine_->DeleteInternal(key);
}

namespace {

// A dictionary that keeps its index's read lock and reader until closed, so
// Close() of the index waits for it. Closed or dropped, it lets go of the
// dictionary, then the reader, then the lock: the reverse of the members'
// order.
class LockedFieldDict final : public index::FieldDict {
 public:
  // Takes ownership of a shared lock that is already held on the index's mutex_.
  LockedFieldDict(std::shared_lock<std::shared_mutex> lock, index::IndexReaderHandle reader,
                  std::unique_ptr<index::FieldDict> dict)
      : lock_(std::move(lock)), reader_(std::move(reader)), dict_(std::move(dict)) {}

  // Each move is followed by Settle, which copies the engine dictionary's current entry.
  void SeekToFirst() override {
    dict_->SeekToFirst();
    Settle();
  }
  void Next() override {
    dict_->Next();
    Settle();
  }

  // The first close error wins; everything is released however closing goes.
  Status Close() override {
    auto dictClosed = dict_.Close();
    auto readerClosed = reader_.Close();
    // Assigning an empty lock releases the shared lock, which lets a waiting Close or SetName
    // proceed.
    lock_ = {};
    // Example: if the dictionary fails to close, its error is returned even when the reader also
    // fails; if the dictionary closes cleanly, the reader's result is returned.
    return dictClosed ? readerClosed : dictClosed;
  }

 private:
  // Stands where the engine's dictionary stands.
  void Settle() {
    // When Follow returns false, the previous entry_ and validity are left as they are.
    if (!Follow(*dict_)) return;
    entry_ = dict_->entry();
    SetValid(true);
  }

  std::shared_lock<std::shared_mutex> lock_;
  index::IndexReaderHandle reader_;
  index::ReaderHandle<index::FieldDict> dict_;
};

}  // namespace

// The shared lock is moved into the returned dictionary, so the index stays read-locked until the
// caller closes or drops it. On an early error return, the lock and the reader are released as
// locals.
Result<std::unique_ptr<index::FieldDict>> IndexImpl::openFieldDict(const ReaderFn& open) {
  std::shared_lock lock(mutex_);
  if (!open_) return Fail(ErrorCode::kIndexClosed);
  NIMBO_ASSIGN_OR_RETURN(auto reader, engine_->Reader());
  NIMBO_ASSIGN_OR_RETURN(auto dict, open(*reader));
  return std::make_unique<LockedFieldDict>(std::move(lock), std::move(reader), std::move(dict));
}

Result<std::unique_ptr<index::FieldDict>> IndexImpl::FieldDict(std::string_view field) {
  return openFieldDict([&](index::IndexReader& r) { return r.FieldDictAll(field); });
}

Result<std::unique_ptr<index::FieldDict>> IndexImpl::FieldDictRange(std::string_view field,
                                                                    std::string_view start,
                                                                    std::string_view end) {
  return openFieldDict([&](index::IndexReader& r) { return r.FieldDictRange(field, start, end); });
}

Result<std::unique_ptr<index::FieldDict>> IndexImpl::FieldDictPrefix(std::string_view field,
                                                                     std::string_view prefix) {
  return openFieldDict([&](index::IndexReader& r) { return r.FieldDictPrefix(field, prefix); });
}

std::unique_ptr<Batch> IndexImpl::NewBatch() { return std::make_unique<Batch>(*this); }

Status IndexImpl::Close() {
  // Waits for every shared holder, open dictionaries included. Unregistering first removes the
  // stats before the engine goes away.
  std::unique_lock lock(mutex_);
  ProcessIndexStats().UnRegister(name_, stats_.get());
  open_ = false;
  // open_ is already cleared, so even if closing the engine fails, later operations see a closed
  // index and the destructor does not close it again.
  return engine_->Close();
}

std::string IndexImpl::Name() const {
  std::shared_lock lock(mutex_);
  return name_;
}

void IndexImpl::SetName(std::string name) {
  std::unique_lock lock(mutex_);
  // A closed index has no statistics to move (and must not publish any).
  if (open_) ProcessIndexStats().UnRegister(name_, stats_.get());
  name_ = std::move(name);
  // Registers under the new name. The earlier UnRegister removed the old entry only if it held
  // this stat.
  if (open_) ProcessIndexStats().Register(name_, stats_);
}

}  // namespace nimbo
