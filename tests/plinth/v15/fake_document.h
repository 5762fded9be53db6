/*
 * Implements the analysed document interfaces with fixed data, so that segment tests decide every
 * term, frequency, length and location themselves. FakeField turns one FieldDef into a
 * CompositeField: it answers from the definition and fills its TokenFrequencies once, in the
 * constructor. FakeDocument always puts an _id field first, then sorts the given definitions into
 * plain fields or composites by their flag, and visits each list in order. Analyze does nothing,
 * and Compose stops the test, since composite terms are given outright. Pointers hands out
 * non-owning pointers that stay valid only while the Docs vector lives.
 */
#pragma once
// Documents for segment tests whose analysis results are given outright,
// so that every term, frequency, length and location is chosen by the test.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analysed/document.h"
#include "analysed/field_indexing_options.h"
#include "analysed/token_frequencies.h"
#include "util/error.h"

namespace nimbo::plinth::v15::testing {

inline constexpr uint32_t kIndexed = analysed::FieldIndexingOptions::kIndexField;
inline constexpr uint32_t kStored = analysed::FieldIndexingOptions::kStoreField;
inline constexpr uint32_t kVectors = analysed::FieldIndexingOptions::kIncludeTermVectors;
inline constexpr uint32_t kDocValues = analysed::FieldIndexingOptions::kDocValues;

struct LocDef {
  std::string field;  // empty: the field's own
  // Position and byte offsets are copied as they are into the token location.
  int64_t pos = 0;
  int64_t start = 0;
  int64_t end = 0;
  std::vector<uint64_t> arrayPositions;
};

struct TermDef {
  std::string term;
  uint64_t freq = 1;
  std::vector<LocDef> locs;
};

struct FieldDef {
  std::string name;
  uint32_t options = kIndexed | kStored;
  char type = 't';
  std::string value;
  std::vector<uint64_t> arrayPositions;
  // A FieldDef with no terms and length -1 ends up with length 0.
  int length = -1;  // -1: the sum of the term frequencies
  std::vector<TermDef> terms;
  bool composite = false;
};

class FakeField : public analysed::CompositeField {
 public:
  explicit FakeField(FieldDef def) : def_(std::move(def)) {
    // A negative length is replaced by the sum of the term frequencies, e.g. freqs 1 and 2 give 3.
    if (def_.length < 0) {
      def_.length = 0;
      for (const TermDef& t : def_.terms) def_.length += static_cast<int>(t.freq);
    }
    for (const TermDef& t : def_.terms) {
      const uint32_t entry = tfs_.Entry(t.term);
      tfs_.SetFrequency(entry, t.freq);
      for (const LocDef& l : t.locs) {
        const analysed::TokenLocation loc{
            .Field = l.field, .ArrayPositions = l.arrayPositions, .Start = l.start, .End = l.end, .Position = l.pos};
        // Each location is appended on its own, as a one-element span.
        tfs_.AppendLocations(entry, std::span(&loc, 1));
      }
    }
  }

  const FieldDef& def() const { return def_; }

  std::string_view Name() const override { return def_.name; }
  const std::vector<uint64_t>& ArrayPositions() const override { return def_.arrayPositions; }
  analysed::FieldIndexingOptions Options() const override { return analysed::FieldIndexingOptions(def_.options); }
  std::string_view Value() const override { return def_.value; }
  char EncodedFieldType() const override { return def_.type; }
  uint64_t NumPlainTextBytes() const override { return def_.value.size(); }
  void Analyze() override {}
  int AnalyzedLength() const override { return def_.length; }
  const analysed::TokenFrequencies& AnalyzedTokenFrequencies() const override { return tfs_; }
  void Compose(std::string_view, int, const analysed::TokenFrequencies&) override {
    // Reaching Compose fails the test.
    NIMBO_CHECK_MSG(false, "segment tests give composite fields their terms outright");
  }

 private:
  FieldDef def_;
  analysed::TokenFrequencies tfs_;
};

class FakeDocument : public analysed::Document {
 public:
  FakeDocument(std::string id, const std::vector<FieldDef>& fields) : id_(std::move(id)) {
    // The _id field is indexed and stored, has length 1, and holds the id as its single term.
    FieldDef id_field{"_id", kIndexed | kStored, 't', id_, {}, 1, {{id_, 1, {}}}};
    fields_.push_back(std::make_unique<FakeField>(std::move(id_field)));
    for (const FieldDef& f : fields) {
      (f.composite ? composites_ : fields_).push_back(std::make_unique<FakeField>(f));
    }
  }

  const std::vector<std::unique_ptr<FakeField>>& fields() const { return fields_; }
  const std::vector<std::unique_ptr<FakeField>>& composites() const { return composites_; }

  std::string_view ID() const override { return id_; }
  // Both sizes report 0, whatever the fields hold.
  uint64_t Size() const override { return 0; }
  void VisitFields(const analysed::FieldVisitor& visitor) const override {
    for (const auto& f : fields_) visitor(*f);
  }
  void VisitComposite(const analysed::CompositeFieldVisitor& visitor) const override {
    for (const auto& f : composites_) visitor(*f);
  }
  bool HasComposite() const override { return !composites_.empty(); }
  uint64_t NumPlainTextBytes() const override { return 0; }
  void AddIDField() override {}

 private:
  std::string id_;
  std::vector<std::unique_ptr<FakeField>> fields_;
  std::vector<std::unique_ptr<FakeField>> composites_;
};

using Docs = std::vector<std::unique_ptr<FakeDocument>>;

// The pointers do not own their documents; they dangle once the Docs vector is destroyed.
inline std::vector<analysed::Document*> Pointers(const Docs& docs) {
  std::vector<analysed::Document*> out;
  for (const auto& d : docs) out.push_back(d.get());
  return out;
}

}  // namespace nimbo::plinth::v15::testing
