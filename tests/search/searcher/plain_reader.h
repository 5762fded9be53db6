#pragma once
// A reader that passes every call to another reader but offers none of the
// optional capabilities (membership tests, automaton dictionaries, combined
// postings), so that searchers take the paths that work over plain
// dictionaries. Tests derive from it to make single calls fail.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_reader.h"

namespace nimbo::search::testing {

class PlainReader : public index::IndexReader {
 public:
  // `inner` must outlive this reader.
  explicit PlainReader(index::IndexReader& inner) : inner_(inner) {}

  Result<std::unique_ptr<index::TermFieldReader>> TermFieldReader(std::string_view term, std::string_view field,
                                                                  bool freq, bool norm, bool vectors) override {
    return inner_.TermFieldReader(term, field, freq, norm, vectors);
  }
  Result<std::unique_ptr<index::DocIDReader>> DocIDReaderAll() override { return inner_.DocIDReaderAll(); }
  Result<std::unique_ptr<index::DocIDReader>> DocIDReaderOnly(const std::vector<std::string>& ids) override {
    return inner_.DocIDReaderOnly(ids);
  }
  Result<std::unique_ptr<index::FieldDict>> FieldDictAll(std::string_view field) override {
    return inner_.FieldDictAll(field);
  }
  Result<std::unique_ptr<index::FieldDict>> FieldDictRange(std::string_view field, std::string_view start,
                                                           std::string_view end) override {
    return inner_.FieldDictRange(field, start, end);
  }
  Result<std::unique_ptr<index::FieldDict>> FieldDictPrefix(std::string_view field, std::string_view prefix) override {
    return inner_.FieldDictPrefix(field, prefix);
  }
  Result<std::unique_ptr<analysed::Document>> StoredDocument(std::string_view id) override {
    return inner_.StoredDocument(id);
  }
  Result<std::unique_ptr<index::DocValueReader>> DocValueReader(const std::vector<std::string>& fields) override {
    return inner_.DocValueReader(fields);
  }
  Result<std::vector<std::string>> Fields() override { return inner_.Fields(); }
  Result<std::optional<std::string>> GetInternal(std::string_view key) override { return inner_.GetInternal(key); }
  Result<uint64_t> DocCount() override { return inner_.DocCount(); }
  Result<std::string> ExternalID(std::string_view id) override { return inner_.ExternalID(id); }
  Result<index::IndexInternalID> InternalID(std::string_view id) override { return inner_.InternalID(id); }

 private:
  Status Close() override { return {}; }

  index::IndexReader& inner_;
};

}  // namespace nimbo::search::testing
