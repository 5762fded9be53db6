/*
 * Turns the option bits into a comma-separated list of option names.
 */
#include "analysed/field_indexing_options.h"

namespace nimbo::analysed {

std::string FieldIndexingOptions::String() const {
  std::string out;
  auto add = [&out](const char* name) {
    if (!out.empty()) out += ", ";
    out += name;
  };
  if (IsIndexed()) add("INDEXED");
  if (IsStored()) add("STORE");
  if (IncludeTermVectors()) add("TV");
  if (IncludeDocValues()) add("DV");
  // FN appears when the kSkipFreqNorm bit is clear.
  if (!SkipFreqNorm()) add("FN");
  return out;
}

}  // namespace nimbo::analysed
