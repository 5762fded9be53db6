#pragma once
// The walk that turns a JSON value into a document's fields through an
// index mapping: it picks the document's type, descends through objects
// and arrays recording array positions, applies explicit or dynamic field
// mappings, and adds the composite field "_all". It never fails: values
// that cannot be used are skipped.

#include <boost/json/fwd.hpp>

#include "document/field_list_document.h"
#include "mapping/index_mapping.h"

namespace nimbo::document {

// Appends the fields of `data` to `document`. `mapping` is only read.
void MapDocument(const mapping::IndexMapping& mapping, FieldListDocument& document, const boost::json::value& data);

}  // namespace nimbo::document
