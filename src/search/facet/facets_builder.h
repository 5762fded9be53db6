#pragma once
// What a search asks of its facets: which fields' doc values to visit for
// each hit, the values themselves between StartDoc and EndDoc, and the
// results once the hits have ended. Made per search by the search driver,
// fed by one collector on one thread, read after collection.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nimbo::search {

class FacetResults;

class FacetsBuilder {
 public:
  virtual ~FacetsBuilder() = default;

  // One field per facet, in facet order (repeats kept).
  virtual std::vector<std::string> RequiredFields() const = 0;
  // Brackets the doc values of one hit.
  virtual void StartDoc() = 0;
  // One doc-value term of the current hit; views are valid only during the
  // call.
  virtual void UpdateVisitor(std::string_view field, std::string_view term) = 0;
  virtual void EndDoc() = 0;
  // Each facet's result under its name; owned by the builder and valid
  // while it lives.
  virtual const FacetResults* Results() = 0;
  // Memory estimate in bytes.
  virtual uint64_t Size() const = 0;
};

}  // namespace nimbo::search
