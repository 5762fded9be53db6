#pragma once
// Documents and fields as engines see them. The concrete field kinds live
// with the document model; engines only use these interfaces.
//
// A document owns its fields. A const Document has a fixed set of fields,
// but the fields themselves are reached mutably: the engine analyses each
// field once (Analyze) before it reads the analysis results, on the one
// task that handles that document.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "analysed/field_indexing_options.h"
#include "analysed/token_frequencies.h"
#include "util/error.h"
#include "util/instant.h"

namespace nimbo::analysed {

class Field {
 public:
  virtual ~Field() = default;

  virtual std::string_view Name() const = 0;
  // Position of the value inside nested arrays of the document.
  virtual const std::vector<uint64_t>& ArrayPositions() const = 0;
  virtual FieldIndexingOptions Options() const = 0;
  // The encoded value; valid as long as the field.
  virtual std::string_view Value() const = 0;
  // One byte naming the field's kind.
  virtual char EncodedFieldType() const = 0;
  virtual uint64_t NumPlainTextBytes() const = 0;

  // Analyses the value and keeps the result for the two getters below.
  virtual void Analyze() = 0;
  // Number of tokens after analysis.
  virtual int AnalyzedLength() const = 0;
  virtual const TokenFrequencies& AnalyzedTokenFrequencies() const = 0;
  // Frees what Analyze kept, once it has been indexed: the field then reads
  // as not analysed. A document is kept by whoever made it until the whole
  // batch is applied (and often until it is durable), while its analysis
  // results, larger than the document, are needed only until its segment
  // is built. Fields whose results are not their own keep them.
  virtual void ReleaseAnalysis() {}
};

class CompositeField : public Field {
 public:
  // Folds the analysis result of another field into this one.
  virtual void Compose(std::string_view field, int length, const TokenFrequencies& frequencies) = 0;
};

using FieldVisitor = std::function<void(Field&)>;
using CompositeFieldVisitor = std::function<void(CompositeField&)>;

class Document {
 public:
  virtual ~Document() = default;

  virtual std::string_view ID() const = 0;
  // Estimated memory size in bytes, used to bound batches.
  virtual uint64_t Size() const = 0;
  // Every field in order (composite fields excluded).
  virtual void VisitFields(const FieldVisitor& visitor) const = 0;
  virtual void VisitComposite(const CompositeFieldVisitor& visitor) const = 0;
  virtual bool HasComposite() const = 0;
  virtual uint64_t NumPlainTextBytes() const = 0;
  // Adds the field that holds the document's ID.
  virtual void AddIDField() = 0;
};

// Typed views of a field's value, offered by the concrete field kinds and
// discovered with dynamic_cast.
class TextValue {
 public:
  virtual ~TextValue() = default;
  virtual std::string_view Text() const = 0;
};

class NumericValue {
 public:
  virtual ~NumericValue() = default;
  virtual Result<double> Number() const = 0;
};

class DateTimeValue {
 public:
  virtual ~DateTimeValue() = default;
  virtual Result<Instant> DateTime() const = 0;
};

class BooleanValue {
 public:
  virtual ~BooleanValue() = default;
  virtual Result<bool> Boolean() const = 0;
};

class GeoPointValue {
 public:
  virtual ~GeoPointValue() = default;
  virtual Result<double> Lon() const = 0;
  virtual Result<double> Lat() const = 0;
};

}  // namespace nimbo::analysed
