/*
 * Gives the document-ID sort key its per-hit value, the hit's ID, and its JSON form.
 */
#include "search/sort_doc_id.h"

#include "search/document_match.h"
#include "util/json_writer.h"

namespace nimbo::search {

std::string SortDocID::Value(const DocumentMatch& hit) { return hit.ID; }

void SortDocID::WriteJson(JsonWriter& w) const { w.String(Desc ? "-_id" : "_id"); }

}  // namespace nimbo::search
