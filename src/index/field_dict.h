#pragma once
// Iteration over the terms of one field, in ascending byte order, by the
// iteration protocol of util/iterator.h. The state lives in the base, so
// Valid() and entry() cost no virtual call per term.

#include "analysed/dict_entry.h"
#include "util/error.h"
#include "util/iterator.h"

namespace nimbo::index {

class FieldDict : public IteratorState {
 public:
  virtual ~FieldDict() = default;

  virtual void SeekToFirst() = 0;
  // REQUIRES: Valid().
  virtual void Next() = 0;

  // REQUIRES: Valid(). Its term is a view valid until the next move.
  const analysed::DictEntry& entry() const { return entry_; }

  virtual Status Close() = 0;

 protected:
  analysed::DictEntry entry_;
};

static_assert(Iterator<FieldDict>);

}  // namespace nimbo::index
