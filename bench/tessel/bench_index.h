#pragma once
// What the indexing benchmarks share: the packages corpus read one document
// at a time, the benchmark mapping, filling an index through the library's
// batches, and waiting for background merging to settle.

#include <boost/json/value.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "nimbo/index_impl.h"
#include "util/error.h"

namespace nimbo::bench {

// The mapping every indexing figure is measured with: descriptions and
// maintainers as standard-analysed text (descriptions with term vectors,
// which phrase queries need), the short fields as keywords, the size as a
// number with doc values. Nothing is stored and there is no catch-all field,
// so the figures compare with engines that index only these fields.
extern const char kBenchMapping[];

// The corpus file: one JSON document per line.
class CorpusReader {
 public:
  static Result<CorpusReader> Open(const std::filesystem::path& path);
  // The next non-empty line; false at the end of the file.
  bool Next(std::string& line);

 private:
  explicit CorpusReader(std::ifstream in) : in_(std::move(in)) {}
  std::ifstream in_;
};

// A corpus document's ID: its "name".
Result<std::string> CorpusDocID(const boost::json::value& document);

// A new index at `path` with `mapping` (JSON), the benchmark mapping unless
// given. With `unsafeBatches`, a batch returns once it is visible instead
// of once it is on disk.
Result<std::unique_ptr<IndexImpl>> CreateBenchIndex(const std::filesystem::path& path, bool unsafeBatches,
                                                    std::string_view mapping = kBenchMapping);

struct Indexed {
  uint64_t docs = 0;
  uint64_t bytes = 0;  // of the documents' JSON text
};

// Indexes up to `limit` documents (0: all) in batches of `batchSize` and
// returns once the last batch is on disk, whether or not the index waits
// for each batch.
Result<Indexed> IndexCorpus(IndexImpl& index, CorpusReader& corpus, size_t batchSize, uint64_t limit);

// The engine's counter of that name from the index's statistics, 0 when
// absent.
uint64_t EngineCounter(const IndexImpl& index, const char* name);

// Waits until no in-memory segment is left, no merged file is being written
// and the number of segment files has not changed for `quiet`; false when
// that did not happen within `timeout`.
bool WaitForMergingToSettle(const IndexImpl& index, const std::filesystem::path& store, std::chrono::milliseconds quiet,
                            std::chrono::milliseconds timeout);

// Segment files of an engine's store directory.
int SegmentFileCount(const std::filesystem::path& store);
// Bytes of every regular file under `dir`.
uint64_t DirectoryBytes(const std::filesystem::path& dir);

// The peak resident size ("VmHWM") of a process, in megabytes.
Result<double> PeakRssMb(int pid);
// User and system CPU seconds the process `pid` has used so far.
Result<double> CpuSeconds(int pid);

// One row of the Markdown table the drivers print.
void PrintRow(std::string_view figure, const std::string& value);
// A driver's exit status: 0, or 1 once the error is printed.
int ExitStatus(const Status& done);

// A fresh directory under `parent` (the system's temporary directory when
// empty), removed with everything in it when the object goes.
class ScratchDir {
 public:
  static Result<std::unique_ptr<ScratchDir>> Create(const std::filesystem::path& parent);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit ScratchDir(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace nimbo::bench
