#pragma once
// Rebuilding a field from a value an index stored: the kind comes from
// the stored one-byte type, the value is taken as already encoded, and the
// options are those a rebuilt field gets — index and doc values (9) for
// text, index, store and doc values (11) for the other kinds.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/field_base.h"

namespace nimbo::document {

// 't' text (without analyzer), 'n' number, 'd' date-time, 'b' boolean, 'g'
// geo point; null for any other type.
std::unique_ptr<FieldBase> NewStoredField(char type, std::string name, std::vector<uint64_t> arrayPositions,
                                          std::string value);

}  // namespace nimbo::document
