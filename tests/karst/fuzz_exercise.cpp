/*
 * Drives a karst store through one fuzz input and survives whatever the store reports.
 * ExerciseFile first turns the input into a file image: either raw bytes, or byte edits applied to
 * a base file that BuildBase makes once per process. It opens the image read-only and walks it
 * with ReadAll and Walk. It then reopens the image for writing: Change rewrites every top-level
 * bucket, and a second commit deletes every other top-level bucket and adds a fresh one. Every
 * returned status is ignored, and the scratch file is deleted on every exit path.
 */
#include "fuzz_exercise.h"

#include <fmt/core.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "karst/checker.h"
#include "karst/db.h"

namespace nimbo::karst::testing {
namespace {

// Keeps every walk short on large inputs; the store bounds them itself.
constexpr int kMaxSteps = 10000;

// The process id in the name keeps parallel fuzz processes from sharing files.
std::string ScratchPath(const char* name) {
  return (std::filesystem::temp_directory_path() / fmt::format("karst-fuzz-{}-{}", ::getpid(), name)).string();
}

// Builds a small file with 1024-byte pages that holds a mix of entries: 120 short values, a
// 2500-byte value larger than a page, an inline and a paged nested bucket, and a second bucket. A
// second commit deletes every fourth key, so the file also has free pages. The bytes are returned
// and the file is removed.
std::string BuildBase() {
  std::string path = ScratchPath("base");
  std::filesystem::remove(path);
  {
    auto db = DB::Open(path, 0644, Options{.no_sync = true, .page_size = 1024});
    if (!db) std::abort();
    (void)(*db)->Update([](Tx& tx) -> Status {
      Bucket* a = *tx.CreateBucket("a");
      for (int i = 0; i < 120; ++i) NIMBO_RETURN_IF_ERROR(a->Put(fmt::format("k{:03}", i), std::string(i % 40, 'v')));
      NIMBO_RETURN_IF_ERROR(a->Put("big", std::string(2500, 'b')));
      Bucket* n = *a->CreateBucket("inline");
      NIMBO_RETURN_IF_ERROR(n->Put("x", "y"));
      Bucket* paged = *a->CreateBucket("paged");
      for (int i = 0; i < 60; ++i) NIMBO_RETURN_IF_ERROR(paged->Put(fmt::format("p{:03}", i), "value"));
      Bucket* b = *tx.CreateBucket("b");
      return b->Put("only", "one");
    });
    (void)(*db)->Update([](Tx& tx) -> Status {
      for (int i = 0; i < 120; i += 4) NIMBO_RETURN_IF_ERROR(tx.Bucket("a")->Delete(fmt::format("k{:03}", i)));
      return {};
    });
  }
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove(path);
  return bytes;
}

// Walks the bucket forward, recursing into nested buckets down to depth 4, then walks it backward,
// then does a seek and a get. Each direction stops after kMaxSteps moves.
void Walk(Bucket& b, int depth) {
  Cursor c = b.Cursor();
  int steps = 0;
  for (c.SeekToFirst(); c.Valid() && steps < kMaxSteps; c.Next(), ++steps) {
    if (c.is_bucket() && depth < 4) {
      if (Bucket* child = b.Nested(c.key())) Walk(*child, depth + 1);
    }
  }
  steps = 0;
  for (c.SeekToLast(); c.Valid() && steps < kMaxSteps; c.Prev(), ++steps) {
  }
  c.Seek("k050");
  (void)b.Get("k061");
}

// Runs the checker, then walks every top-level bucket. The checker's findings are ignored, since
// damaged input is expected to have problems.
Status ReadAll(Tx& tx) {
  (void)Check(tx);
  return tx.ForEach([](std::string_view, Bucket& b) {
    Walk(b, 0);
    return Status{};
  });
}

// Keys of `b` (the first ones, up to kMaxSteps), split into plain keys and
// nested buckets.
void Keys(Bucket& b, std::vector<std::string>* plain, std::vector<std::string>* nested) {
  Cursor c = b.Cursor();
  int steps = 0;
  for (c.SeekToFirst(); c.Valid() && steps < kMaxSteps; c.Next(), ++steps) {
    (c.is_bucket() ? nested : plain)->emplace_back(c.key());
  }
}

// Changes one bucket everywhere: puts that land among its keys, deletes of
// every third key, a cursor delete, a new nested bucket and the deletion of
// the nested buckets it had.
void Change(Bucket& b) {
  std::vector<std::string> plain, nested;
  Keys(b, &plain, &nested);
  for (int i = 0; i < 40; i += 3) (void)b.Put(fmt::format("k{:03}", i), std::string(i * 7, 'w'));
  for (size_t i = 0; i < plain.size(); i += 3) (void)b.Delete(plain[i]);
  (void)b.Put("z-large", std::string(3000, 'z'));
  Cursor c = b.Cursor();
  // Deletes only the first plain key at or after "k05" and skips nested buckets, since those
  // cannot be deleted as values.
  for (c.Seek("k05"); c.Valid(); c.Next()) {
    if (!c.is_bucket()) {
      (void)c.Delete();
      break;
    }
  }
  for (const std::string& name : nested) {
    if (Bucket* child = b.Nested(name)) {
      (void)child->Put("added", "v");
      (void)child->NextSequence();
    }
  }
  if (auto made = b.CreateBucketIfNotExists("made"); made) (void)(*made)->Put("m", "v");
  for (size_t i = 0; i < nested.size(); i += 2) (void)b.DeleteBucket(nested[i]);
}

}  // namespace

void ExerciseFile(const uint8_t* data, size_t size) {
  // Both statics are built on the first call only, which is why calls must not overlap.
  static const std::string base = BuildBase();
  static const std::string path = ScratchPath("input");
  std::string file;
  if (size > 0 && data[0] == 'E') {
    file = base;
    // Each complete 3-byte triple is one edit: a 16-bit little-endian number, doubled and reduced
    // modulo the file size, picks an even offset that always lies inside the file. For example,
    // bytes 0x10 0x00 0x41 write 'A' at offset 32.
    for (size_t i = 1; i + 3 <= size; i += 3) {
      size_t offset = (size_t{data[i]} | size_t{data[i + 1]} << 8) * 2 % file.size();
      file[offset] = static_cast<char>(data[i + 2]);
    }
  } else {
    file.assign(reinterpret_cast<const char*>(data), size);
  }
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  // The destructor deletes the scratch file on every return below, including the early returns
  // after a failed open.
  struct Remove {
    const std::string& path;
    ~Remove() { std::filesystem::remove(path); }
  } remove{path};
  {
    // The read-only pass is scoped so its handle is closed before the writable open.
    auto db = DB::Open(path, 0644, Options{.read_only = true});
    if (!db) return;
    (void)(*db)->View(ReadAll);
  }
  auto db = DB::Open(path, 0644, Options{.no_sync = true});
  if (!db) return;
  std::vector<std::string> top;
  (void)(*db)->View([&](Tx& tx) {
    std::vector<std::string> plain;
    // Collects top-level bucket names from the root cursor's bucket. These names drive both update
    // transactions.
    Keys(*tx.Cursor().bucket(), &plain, &top);
    return Status{};
  });
  (void)(*db)->Update([&](Tx& tx) -> Status {
    for (const std::string& name : top) {
      if (Bucket* b = tx.Bucket(name)) Change(*b);
    }
    return {};
  });
  (void)(*db)->Update([&](Tx& tx) -> Status {
    // Deletes the odd-indexed top-level buckets, so later reads see both survivors and deletions.
    for (size_t i = 1; i < top.size(); i += 2) (void)tx.DeleteBucket(top[i]);
    if (auto made = tx.CreateBucketIfNotExists("fresh"); made) {
      for (int i = 0; i < 30; ++i) (void)(*made)->Put(fmt::format("f{:02}", i), std::string(i * 11, 'f'));
    }
    return {};
  });
  (void)(*db)->View(ReadAll);
}

}  // namespace nimbo::karst::testing
