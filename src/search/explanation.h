#pragma once
// A score explanation: how a hit's score was computed, as a tree whose
// values multiply or add up to the score.

#include <cstdint>
#include <string>
#include <vector>

namespace nimbo {
class JsonWriter;
}

namespace nimbo::search {

struct Explanation {
  double Value = 0;
  std::string Message;
  std::vector<Explanation> Children;

  // {"value":..,"message":..,"children":[..]}; children left out when empty.
  void WriteJson(JsonWriter& w) const;
  // The JSON form indented by two spaces.
  std::string String() const;
  // Memory estimate in bytes.
  uint64_t Size() const;
};

}  // namespace nimbo::search
