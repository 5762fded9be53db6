/*
 * Implements the header list declared in message.h: a vector of name/value pairs searched front to
 * back, with every name comparison going through one case-insensitive helper.
 */
#include "http/message.h"

#include <strings.h>

#include <algorithm>

namespace nimbo::http {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  // The sizes are checked first so that strncasecmp compares exactly the common length: "Host"
  // matches "HOST", but "Host" does not match "Hosts".
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string_view Headers::Get(std::string_view name) const {
  for (const auto& [key, value] : fields_) {
    if (sameName(key, name)) return value;
  }
  return {};
}

bool Headers::Has(std::string_view name) const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [&](const auto& field) { return sameName(field.first, name); });
}

void Headers::Set(std::string_view name, std::string value) {
  // Set moves the field to the end: the removal first drops every earlier value of the name, in
  // any case, and then the new pair is appended.
  Remove(name);
  fields_.emplace_back(std::string(name), std::move(value));
}

void Headers::Add(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

void Headers::Remove(std::string_view name) {
  std::erase_if(fields_, [&](const auto& field) { return sameName(field.first, name); });
}

}  // namespace nimbo::http
