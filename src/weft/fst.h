#pragma once
// A read-only FST over borrowed bytes: an ordered map from byte-string keys
// to unsigned 64-bit values.
//
// The bytes are not copied; the caller keeps them alive and unchanged until
// Close() (or destruction) of the FST and of every iterator and reader made
// from it. Safe for concurrent use by many threads; each iterator or Reader
// belongs to one thread. Every address followed is bounds-checked, so
// corrupt bytes yield an error or a wrong answer, never a crash or a
// walk that does not end.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "util/error.h"
#include "weft/automaton.h"
#include "weft/state.h"

namespace nimbo::weft {

class FSTIterator;
class Reader;

class FST final : public Automaton {
 public:
  // Reads header and footer. `closer`, when given, releases the backing
  // storage (e.g. unmaps it) on Close().
  static Result<FST> Load(std::span<const uint8_t> data, std::function<void()> closer = {});

  FST() = default;
  FST(FST&& o) noexcept { *this = std::move(o); }
  FST& operator=(FST&& o) noexcept;
  FST(const FST&) = delete;
  FST& operator=(const FST&) = delete;
  ~FST() override { Close(); }

  // The value of `key`, or nullopt when it is absent.
  Result<std::optional<uint64_t>> Get(std::string_view key) const;
  Result<bool> Contains(std::string_view key) const;

  uint64_t Len() const { return len_; }
  uint64_t Version() const { return ver_; }
  uint64_t Type() const { return typ_; }

  // An iterator over the keys in [start, end); an empty `end` means no upper
  // bound. Like every new iterator it stands nowhere until SeekToFirst().
  FSTIterator Iterator(std::string_view start, std::string_view end) const;
  // Same, restricted to keys `aut` matches. `aut` is borrowed for the
  // iterator's lifetime.
  FSTIterator Search(const Automaton& aut, std::string_view start, std::string_view end) const;

  weft::Reader GetReader() const;

  Result<std::string> GetMinKey() const;
  Result<std::string> GetMaxKey() const;

  // Releases the backing storage and forgets the bytes.
  void Close();

  // The FST as an automaton over its own state addresses.
  uint64_t Accept(uint64_t state, uint8_t byte) const override;
  bool CanMatch(uint64_t state) const override { return state != 1; }
  bool IsMatch(uint64_t state) const override;
  uint64_t Start() const override { return root_; }
  bool WillAlwaysMatch(uint64_t) const override { return false; }

  // For readers of this module: the states area and the root address.
  std::span<const uint8_t> states() const { return states_; }
  uint64_t root() const { return root_; }

 private:
  std::span<const uint8_t> states_;  // the data without its footer
  uint64_t ver_ = 0;
  uint64_t typ_ = 0;
  uint64_t len_ = 0;
  uint64_t root_ = 1;
  std::function<void()> closer_;
};

// Repeated point lookups with one reusable decoded state. Like an iterator
// it borrows the FST's bytes, not the FST object.
class Reader {
 public:
  explicit Reader(const FST& fst) : states_(fst.states()), root_(fst.root()) {}
  Result<std::optional<uint64_t>> Get(std::string_view key);

 private:
  std::span<const uint8_t> states_;
  uint64_t root_;
  State state_;
};

}  // namespace nimbo::weft
