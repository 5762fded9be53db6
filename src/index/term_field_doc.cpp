/*
 * Estimates the bytes a posting record holds and clears a record for reuse: a fixed share, plus
 * string contents, plus each vector's own estimate.
 */
#include "index/term_field_doc.h"

#include "analysed/size_constants.h"

namespace nimbo::index {
namespace {

// The fixed cost of one vector: its Field string, its ArrayPositions slice and the three uint64s
// Pos, Start and End.
constexpr uint64_t kTermFieldVectorOwnSize = analysed::kSizeOfString + analysed::kSizeOfSlice + 3 * analysed::kSizeOfUint64;
constexpr uint64_t kTermFieldDocOwnSize =
    2 * analysed::kSizeOfString + analysed::kSizeOfUint64 + sizeof(double) + analysed::kSizeOfSlice;

}  // namespace

uint64_t TermFieldVector::Size() const {
  // For Field "body" with two array positions, the estimate is the fixed part, plus a pointer,
  // plus 4, plus 16.
  return kTermFieldVectorOwnSize + analysed::kSizeOfPtr + Field.size() + analysed::kSizeOfUint64 * ArrayPositions.size();
}

void TermFieldDoc::Reset() {
  Term.clear();
  ID.clear();
  Freq = 0;
  Norm = 0;
  Vectors.clear();
}

uint64_t TermFieldDoc::Size() const {
  uint64_t size = analysed::kSizeOfPtr + kTermFieldDocOwnSize + Term.size() + ID.size();
  for (const TermFieldVector& vector : Vectors) size += vector.Size();
  return size;
}

}  // namespace nimbo::index
