#include "index/term_field_doc.h"

#include "index/size_constants.h"

namespace nimbo::index {
namespace {

constexpr uint64_t kTermFieldVectorOwnSize = kSizeOfString + kSizeOfSlice + 3 * kSizeOfUint64;
constexpr uint64_t kTermFieldDocOwnSize =
    2 * kSizeOfString + kSizeOfUint64 + sizeof(double) + kSizeOfSlice;

}  // namespace

uint64_t TermFieldVector::Size() const {
  return kTermFieldVectorOwnSize + kSizeOfPtr + Field.size() + kSizeOfUint64 * ArrayPositions.size();
}

void TermFieldDoc::Reset() {
  Term.clear();
  ID.clear();
  Freq = 0;
  Norm = 0;
  Vectors.clear();
}

uint64_t TermFieldDoc::Size() const {
  uint64_t size = kSizeOfPtr + kTermFieldDocOwnSize + Term.size() + ID.size();
  for (const TermFieldVector& vector : Vectors) size += vector.Size();
  return size;
}

}  // namespace nimbo::index
