#include "search/searcher/geo_range_compute.h"

#include <functional>
#include <memory>

#include "geo/geo.h"
#include "numeric/prefix_coded.h"

namespace nimbo::search {

namespace {

// Whether a cell term occurs in the field. An error counts as absent: the
// cell (and so the part of the box it covers) goes unsearched, rather than
// the whole search failing.
using IsIndexedFunc = std::function<bool(std::string_view term)>;

// The membership test of the reader's dictionary when it offers one, else
// opening the term's postings. `contains` receives the dictionary, which
// must outlive the test.
Result<IsIndexedFunc> buildIsIndexedFunc(index::IndexReader* reader, std::string_view field,
                                         std::unique_ptr<index::FieldDictContains>& contains) {
  if (reader == nullptr) return [](std::string_view) { return true; };
  if (auto* withContains = dynamic_cast<index::IndexReaderContains*>(reader)) {
    NIMBO_ASSIGN_OR_RETURN(contains, withContains->FieldDictContains(field));
    return [dict = contains.get()](std::string_view term) {
      const Result<bool> found = dict->Contains(term);
      return found && *found;
    };
  }
  return [reader, field](std::string_view term) {
    auto postings = reader->TermFieldReader(term, field, false, false, false);
    if (!postings) return false;
    const bool indexed = (*postings)->Count() > 0;
    (void)(*postings)->Close();
    return indexed;
  };
}

class geoRangeCompute {
 public:
  geoRangeCompute(double minLon, double minLat, double maxLon, double maxLat, bool checkBoundaries,
                  const IsIndexedFunc& isIndexed, GeoCellTerms& out)
      : sminLon_(minLon),
        sminLat_(minLat),
        smaxLon_(maxLon),
        smaxLat_(maxLat),
        checkBoundaries_(checkBoundaries),
        isIndexed_(isIndexed),
        out_(out) {}

  // Examines both halves of the cell [term, term | (2^(shift+1) - 1)].
  void computeGeoRange(uint64_t term, unsigned shift) {
    const uint64_t split = term | (uint64_t{1} << shift);
    const uint64_t upperMax =
        shift < GeoBitsShift1Minus1 ? term | ((uint64_t{1} << (shift + 1)) - 1) : ~uint64_t{0};
    relateAndRecurse(term, split - 1, shift);
    relateAndRecurse(split, upperMax, shift);
  }

 private:
  void relateAndRecurse(uint64_t start, uint64_t end, unsigned shift) {
    const double minLon = geo::MortonUnhashLon(start);
    const double minLat = geo::MortonUnhashLat(start);
    const double maxLon = geo::MortonUnhashLon(end);
    const double maxLat = geo::MortonUnhashLat(end);
    const unsigned level = (GeoBitsShift1 - shift) / 2;
    // Only cells at a precision step have a term of their own.
    const bool within = shift % geo::kGeoPrecisionStep == 0 && cellWithin(minLon, minLat, maxLon, maxLat);
    if (within || (level == geoDetailLevel && cellIntersects(minLon, minLat, maxLon, maxLat))) {
      if (!isIndexed(start, shift)) return;
      (!within && checkBoundaries_ ? out_.OnBoundary : out_.NotOnBoundary).push_back(term_);
    } else if (level < geoDetailLevel && cellIntersects(minLon, minLat, maxLon, maxLat)) {
      // Every point is indexed at every precision step, so a cell with a
      // term of its own that the field lacks holds no point, and neither
      // does any cell inside it: the walk need not go there. This keeps a
      // wide box over a sparse field from testing hundreds of thousands of
      // empty border cells.
      if (shift % geo::kGeoPrecisionStep == 0 && !isIndexed(start, shift)) return;
      computeGeoRange(start, shift - 1);
    }
  }

  // Codes the cell term into term_ and tests it.
  bool isIndexed(uint64_t start, unsigned shift) {
    term_.clear();
    numeric::AppendPrefixCodedInt64(term_, static_cast<int64_t>(start), shift);
    return isIndexed_(term_);
  }

  bool cellWithin(double minLon, double minLat, double maxLon, double maxLat) const {
    return minLon >= sminLon_ && maxLon <= smaxLon_ && minLat >= sminLat_ && maxLat <= smaxLat_;
  }
  // With the tolerance the point test grants: a point on the box's edge
  // may be coded just outside it (coding truncates), and when its cell
  // ends there too the cell would be passed over and the point lost though
  // the point test accepts it. Lines such as the equator fall on cell
  // edges, so this is common.
  bool cellIntersects(double minLon, double minLat, double maxLon, double maxLat) const {
    return !(maxLon < sminLon_ - geo::kGeoTolerance || minLon > smaxLon_ + geo::kGeoTolerance ||
             maxLat < sminLat_ - geo::kGeoTolerance || minLat > smaxLat_ + geo::kGeoTolerance);
  }

  const double sminLon_, sminLat_, smaxLon_, smaxLat_;
  const bool checkBoundaries_;
  const IsIndexedFunc& isIndexed_;
  GeoCellTerms& out_;
  // Each cell term is coded here before the test; a cell term (at most 11
  // bytes) then fits a string's inline storage, so keeping one allocates
  // nothing beyond the lists' growth.
  std::string term_;
};

}  // namespace

Result<GeoCellTerms> ComputeGeoRange(uint64_t term, unsigned shift, double minLon, double minLat, double maxLon,
                                     double maxLat, bool checkBoundaries, index::IndexReader* reader,
                                     std::string_view field) {
  std::unique_ptr<index::FieldDictContains> contains;
  NIMBO_ASSIGN_OR_RETURN(const IsIndexedFunc isIndexed, buildIsIndexedFunc(reader, field, contains));
  GeoCellTerms cells;
  geoRangeCompute(minLon, minLat, maxLon, maxLat, checkBoundaries, isIndexed, cells).computeGeoRange(term, shift);
  return cells;
}

}  // namespace nimbo::search
