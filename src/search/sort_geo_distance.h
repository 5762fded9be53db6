#pragma once
// Sorting by distance from a fixed point to a geo-point field. The sort
// value is the distance (metres, or Unit when one is set) as a prefix-coded
// sortable double, so that byte order is distance order; a hit without a
// point gets maxDistance and sorts as farthest whichever the direction.

#include <string>
#include <string_view>

#include "search/search_sort.h"

namespace nimbo::search {

// The largest signed 64-bit integer prefix-coded at shift 0: above every
// coded distance.
inline constexpr std::string_view maxDistance{"\x20\x01\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f", 11};

class SortGeoDistance final : public SearchSort {
 public:
  // `unitMult`: metres per unit; 0 leaves distances in metres.
  SortGeoDistance(std::string field, bool desc, double lon, double lat, std::string unit = {},
                  double unitMult = 1)
      : Field(std::move(field)), Desc(desc), Unit(std::move(unit)), Lon(lon), Lat(lat), unitMult_(unitMult) {}

  std::unique_ptr<SearchSort> Copy() const override;
  bool Descending() const override { return Desc; }
  bool RequiresDocID() const override { return false; }
  std::vector<std::string> RequiresFields() const override { return {Field}; }
  bool RequiresScoring() const override { return false; }
  void Reverse() override { Desc = !Desc; }
  void UpdateVisitor(std::string_view field, std::string_view term) override;
  std::string Value(const DocumentMatch& hit) override;
  // {"by":"geo_distance","field",..,"location":{"lon","lat"},"unit" when
  // set,"desc":true when descending}
  void WriteJson(JsonWriter& w) const override;

  std::string Field;
  bool Desc = false;
  std::string Unit;
  double Lon = 0;
  double Lat = 0;

 private:
  double unitMult_ = 1;
  // The hit's first full-precision point term; the distance needs only
  // that one, so the others are not kept.
  std::string point_;
  bool havePoint_ = false;
};

}  // namespace nimbo::search
