#pragma once
// One facet of a search: counts the doc values of one field over the hits
// that the collector feeds it, then reports its top entries. Made per
// search, fed on one thread, read once.

#include <cstdint>
#include <string>
#include <string_view>

#include "search/facet/facet_result.h"

namespace nimbo::search {

class FacetBuilder {
 public:
  virtual ~FacetBuilder() = default;

  // Brackets the doc values of one hit; a hit that brought no value for
  // the field counts as missing.
  virtual void StartDoc() = 0;
  // One doc-value term of the current hit, of any field; views are valid
  // only during the call.
  virtual void UpdateVisitor(std::string_view field, std::string_view term) = 0;
  virtual void EndDoc() = 0;

  virtual const std::string& Field() const = 0;
  // The top entries counted so far, trimmed to the facet's size.
  virtual FacetResult Result() const = 0;
  // Memory estimate in bytes.
  virtual uint64_t Size() const = 0;
};

// What every facet shares: the field, the number of entries to report, the
// count of values and of hits without one. Subclasses count the field's
// terms and build the entries.
class FieldFacetBuilder : public FacetBuilder {
 public:
  void StartDoc() final { sawValue_ = false; }
  void UpdateVisitor(std::string_view field, std::string_view term) final {
    if (field != field_) return;
    sawValue_ = true;
    count(term);
  }
  void EndDoc() final {
    if (!sawValue_) ++missing_;
  }
  const std::string& Field() const final { return field_; }

 protected:
  FieldFacetBuilder(std::string field, int size) : size_(size), field_(std::move(field)) {}

  // One term of the facet's field of the current hit.
  virtual void count(std::string_view term) = 0;
  // A result with the field and counts and no entries yet; `trim` sorts
  // and trims the entries it has been given since.
  FacetResult emptyResult() const;
  FacetResult trim(FacetResult result) const;
  // The fixed part of the memory estimate.
  uint64_t baseSize(uint64_t ownSize) const;

  int size_;
  std::string field_;
  uint64_t total_ = 0;
  uint64_t missing_ = 0;
  bool sawValue_ = false;
};

}  // namespace nimbo::search
