#include "nimbo/document_mapper.h"

namespace nimbo {

// Documents and the mapping walk that fills them are not part of this
// build yet; until they are, indexing reports it instead of storing an
// empty document.
Result<std::shared_ptr<const index::Document>> MapDocument(const mapping::IndexMapping* mapping,
                                                           std::string_view id,
                                                           const boost::json::value& data) {
  return Fail("document mapping is not available in this build");
}

}  // namespace nimbo
