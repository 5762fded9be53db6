#pragma once
// What merge planning needs to know of a segment: its ID and its sizes in
// documents. The planner borrows segments for the length of one call and
// hands back pointers to them in its plan.

#include <cstdint>

namespace nimbo::tessel::mergeplan {

class Segment {
 public:
  virtual ~Segment() = default;

  // Engine-wide segment ID; the planner orders equal sizes by it.
  virtual uint64_t Id() const = 0;
  // Documents including deleted ones.
  virtual uint64_t FullSize() const = 0;
  // Documents not deleted.
  virtual uint64_t LiveSize() const = 0;
};

}  // namespace nimbo::tessel::mergeplan
