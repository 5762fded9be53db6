/*
 * Checks that a mapping is present, creates an empty field-list document with the ID and lets the
 * document walk fill it from the JSON; only a null mapping produces an error here.
 */
#include "nimbo/document_mapper.h"

#include "document/document_walk.h"

namespace nimbo {

Result<std::shared_ptr<const analysed::Document>> MapDocument(const mapping::IndexMapping* mapping,
                                                           std::string_view id,
                                                           const boost::json::value& data) {
  if (mapping == nullptr) return Fail("index has no document mapping");
  auto document = std::make_shared<document::FieldListDocument>(std::string(id));
  document::MapDocument(*mapping, *document, data);
  return document;
}

}  // namespace nimbo
