#pragma once
// The "fields" object of a fetched document.

#include "analysed/document.h"

namespace nimbo {
class JsonWriter;
}

namespace nimbo::http {

// Writes one member per field name, in the order names first appear: text
// fields give their text, numeric fields their number (null when it does
// not decode), date-time fields their instant in UTC as RFC 3339 with
// trailing zeros of the fraction dropped. A name seen again turns its
// member into an array of every value; a name whose first value is null
// keeps null. Other field kinds contribute nothing.
void WriteStoredFields(const analysed::Document& document, JsonWriter& out);

}  // namespace nimbo::http
