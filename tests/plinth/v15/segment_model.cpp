/*
 * Computes what a segment built from fake documents must answer, the expected result of merging
 * such expectations with dropped documents, and a gtest checker that reads every answer of a
 * segment and compares it with an expectation. ModelOf folds each document's same-named fields
 * into postings, takes stored fields and doc-value fields from its regular fields, and derives doc
 * values from the postings. MergedModel renumbers surviving documents consecutively across the
 * inputs, in input order. ExpectSegmentMatches checks counts, field names, term dictionaries,
 * postings, stored fields, IDs, ID lookup and doc values in turn.
 */
#include "segment_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "segment/segment.h"
#include "weft/automaton.h"

namespace nimbo::plinth::v15::testing {

Model ModelOf(const Docs& docs) {
  Model m;
  // Document numbers are positions in `docs`.
  m.numDocs = docs.size();
  std::set<std::string> names;
  for (uint64_t d = 0; d < docs.size(); ++d) {
    const FakeDocument& doc = *docs[d];
    m.ids.emplace_back(doc.ID());
    // Same-named fields fold: lengths add, frequencies add, locations
    // follow in field order.
    std::map<std::string, uint64_t> lengths;
    std::map<std::string, std::map<std::string, ExpPosting>> folded;
    // Composites are folded before regular fields, so their locations come first; a composite "a"
    // of length 3 and a field "a" of length 2 give a length of 5.
    auto fold = [&](const FakeField& f) {
      const FieldDef& s = f.def();
      names.insert(s.name);
      lengths[s.name] += static_cast<uint64_t>(s.length);
      auto& terms = folded[s.name];
      for (const TermDef& t : s.terms) {
        ExpPosting& p = terms[t.term];
        p.freq += t.freq;
        for (const LocDef& l : t.locs) {
          // A location without its own field name takes the name of the field being folded.
          p.locs.push_back({l.field.empty() ? s.name : l.field, static_cast<uint64_t>(l.pos),
                            static_cast<uint64_t>(l.start), static_cast<uint64_t>(l.end), l.arrayPositions});
        }
      }
    };
    for (const auto& f : doc.composites()) fold(*f);
    for (const auto& f : doc.fields()) fold(*f);
    for (auto& [field, terms] : folded) {
      for (auto& [term, p] : terms) {
        // The norm is the summed length of the field in this document, or zero for a term whose
        // frequency is zero; two "body" fields of lengths 3 and 4 give 7.
        p.normBits = p.freq == 0 ? 0 : static_cast<uint32_t>(lengths[field]);
        m.postings[field][term][d] = p;
      }
    }

    std::vector<ExpStored> stored;
    for (const auto& f : doc.fields()) {
      const FieldDef& s = f->def();
      // Only regular fields can mark doc values or stored values; composites never do.
      if (s.options & kDocValues) m.docValueFields.insert(s.name);
      if (!(s.options & kStored)) continue;
      if (s.name == "_id") continue;
      stored.push_back({s.name, s.type, s.value, s.arrayPositions});
    }
    // A stable sort keeps same-named stored fields in document order; "_id" is then put first with
    // type 't' and the document's ID.
    std::stable_sort(stored.begin(), stored.end(),
                     [](const ExpStored& a, const ExpStored& b) { return a.field < b.field; });
    stored.insert(stored.begin(), ExpStored{"_id", 't', std::string(doc.ID()), {}});
    m.stored.push_back(std::move(stored));
  }
  // "_id" leads the field list exactly once; std::set keeps the other names sorted.
  names.erase("_id");
  m.fields.push_back("_id");
  m.fields.insert(m.fields.end(), names.begin(), names.end());
  // Each document's doc-value terms come out ascending because terms are visited in map order.
  for (const std::string& field : m.docValueFields) {
    auto& per_doc = m.docValues[field];
    for (const auto& [term, docs_of_term] : m.postings[field]) {
      for (const auto& [d, p] : docs_of_term) per_doc[d].push_back(term);
    }
  }
  return m;
}

Model MergedModel(const std::vector<const Model*>& inputs, const std::vector<const Roaring*>& drops) {
  Model out;
  std::set<std::string> names;
  uint64_t next = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Model& in = *inputs[i];
    // Skips the first entry of each input's field list, which ModelOf and MergedModel always make
    // "_id".
    names.insert(in.fields.begin() + 1, in.fields.end());
    out.docValueFields.insert(in.docValueFields.begin(), in.docValueFields.end());
    // -1 marks a dropped document. With two inputs of three documents each and document 1 of the
    // first dropped, the first maps 0→0 and 2→1, the second maps 0→2, 1→3 and 2→4, and numDocs
    // becomes 5.
    std::vector<int64_t> renum(in.numDocs, -1);
    for (uint64_t d = 0; d < in.numDocs; ++d) {
      // `drops` is indexed in parallel with `inputs`; a null entry drops nothing.
      if (drops[i] != nullptr && drops[i]->contains(static_cast<uint32_t>(d))) continue;
      renum[d] = static_cast<int64_t>(next++);
      out.ids.push_back(in.ids[d]);
      out.stored.push_back(in.stored[d]);
    }
    for (const auto& [field, terms] : in.postings) {
      for (const auto& [term, docs] : terms) {
        for (const auto& [d, p] : docs) {
          if (renum[d] >= 0) out.postings[field][term][renum[d]] = p;
        }
      }
    }
    for (const auto& [field, per_doc] : in.docValues) {
      for (const auto& [d, terms] : per_doc) {
        if (renum[d] >= 0) out.docValues[field][renum[d]] = terms;
      }
    }
  }
  out.numDocs = next;
  out.fields.push_back("_id");
  out.fields.insert(out.fields.end(), names.begin(), names.end());
  return out;
}

namespace {

std::string Str(std::span<const uint8_t> b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }

// Walks the list with frequencies, norms and locations requested, expecting the documents of
// `want` in ascending order, then the end.
void ExpectPostings(segment::TermDictionary& dict, const std::string& field, const std::string& term,
                    const std::map<uint64_t, ExpPosting>& want) {
  SCOPED_TRACE("field " + field + " term " + term);
  auto list = dict.PostingsList(term, nullptr, nullptr);
  ASSERT_TRUE(list) << list.error().message();
  EXPECT_EQ((*list)->Count(), want.size());

  auto it = (*list)->Iterator(true, true, true, nullptr);
  ASSERT_TRUE(it) << it.error().message();
  (*it)->SeekToFirst();
  for (const auto& [doc, p] : want) {
    ASSERT_TRUE((*it)->status()) << (*it)->status().error().message();
    ASSERT_TRUE((*it)->Valid()) << "missing document " << doc;
    const segment::Posting& got = (*it)->posting();
    EXPECT_EQ(got.Number(), doc);
    EXPECT_EQ(got.Frequency(), p.freq);
    EXPECT_EQ(got.NormUint64(), p.normBits);
    // The expected norm is 1/sqrt(normBits) computed in double and narrowed to float; normBits 4
    // gives 0.5.
    EXPECT_EQ(got.Norm(), static_cast<float>(1.0 / std::sqrt(static_cast<double>(p.normBits))));
    std::vector<ExpLoc> locs;
    for (const segment::Location& l : got.Locations()) {
      locs.push_back({std::string(l.Field()), l.Pos(), l.Start(), l.End(),
                      std::vector<uint64_t>(l.ArrayPositions().begin(), l.ArrayPositions().end())});
    }
    EXPECT_EQ(locs, p.locs) << "document " << doc;
    (*it)->Next();
  }
  EXPECT_FALSE((*it)->Valid());
  EXPECT_TRUE((*it)->status());

  // Numbers alone, through a reused iterator.
  auto bare = (*list)->Iterator(false, false, false, std::move(*it));
  ASSERT_TRUE(bare);
  (*bare)->SeekToFirst();
  // With nothing requested, the reused iterator must still give every number but report a
  // frequency of 0.
  for (const auto& [doc, p] : want) {
    ASSERT_TRUE((*bare)->Valid());
    EXPECT_EQ((*bare)->posting().Number(), doc);
    EXPECT_EQ((*bare)->posting().Frequency(), 0u);
    (*bare)->Next();
  }
}

}  // namespace

void ExpectSegmentMatches(segment::Segment& seg, const Model& m) {
  EXPECT_EQ(seg.Count(), m.numDocs);
  EXPECT_EQ(seg.Fields(), m.fields);

  for (const std::string& field : m.fields) {
    auto dict = seg.Dictionary(field);
    ASSERT_TRUE(dict) << dict.error().message();
    std::vector<std::pair<std::string, uint64_t>> want_terms;
    auto fit = m.postings.find(field);
    if (fit != m.postings.end()) {
      for (const auto& [term, docs] : fit->second) {
        // Terms left with no documents are not expected in the dictionary, and a term's count is
        // its number of documents.
        if (!docs.empty()) want_terms.emplace_back(term, docs.size());
      }
    }
    weft::AlwaysMatch all;
    // AlwaysMatch with empty bounds lists every term of the field in order.
    auto terms = (*dict)->AutomatonIterator(all, "", "");
    std::vector<std::pair<std::string, uint64_t>> got_terms;
    for (terms->SeekToFirst(); terms->Valid(); terms->Next()) {
      got_terms.emplace_back(terms->entry().Term, terms->entry().Count);
    }
    ASSERT_TRUE(terms->status()) << terms->status().error().message();
    EXPECT_EQ(got_terms, want_terms) << "field " << field;
    // A field with no postings only has its empty term listing checked.
    if (fit == m.postings.end()) continue;
    for (const auto& [term, docs] : fit->second) ExpectPostings(**dict, field, term, docs);
  }

  for (uint64_t d = 0; d < m.numDocs; ++d) {
    std::vector<ExpStored> got;
    // Returning true asks for every stored field of the document.
    auto s = seg.VisitStoredFields(d, [&](std::string_view field, char type, std::span<const uint8_t> value,
                                          std::span<const uint64_t> ap) {
      got.push_back({std::string(field), type, Str(value), std::vector<uint64_t>(ap.begin(), ap.end())});
      return true;
    });
    ASSERT_TRUE(s) << s.error().message();
    EXPECT_EQ(got, m.stored[d]) << "stored fields of document " << d;
    auto id = seg.DocID(d);
    ASSERT_TRUE(id && *id);
    EXPECT_EQ(**id, m.ids[d]);
  }
  // Asking for the ID one past the last document succeeds but yields no value.
  auto beyond = seg.DocID(m.numDocs);
  ASSERT_TRUE(beyond);
  EXPECT_FALSE(*beyond);

  // Looking up every ID of the model must give back one number per document.
  auto numbers = seg.DocNumbers(m.ids);
  ASSERT_TRUE(numbers) << numbers.error().message();
  EXPECT_EQ(numbers->cardinality(), m.numDocs);

  auto* dv = dynamic_cast<segment::DocValueVisitable*>(&seg);
  ASSERT_NE(dv, nullptr);
  std::vector<std::string> dv_fields(m.docValueFields.begin(), m.docValueFields.end());
  // The visit state starts null and is handed from each document's visit to the next.
  std::unique_ptr<segment::DocVisitState> state;
  for (uint64_t d = 0; d < m.numDocs; ++d) {
    std::map<std::string, std::vector<std::string>> got;
    auto next = dv->VisitDocValues(d, dv_fields, [&](std::string_view field, std::string_view term) {
      got[std::string(field)].emplace_back(term);
    }, std::move(state));
    ASSERT_TRUE(next) << next.error().message();
    state = std::move(*next);
    std::map<std::string, std::vector<std::string>> want;
    for (const auto& [field, per_doc] : m.docValues) {
      // Documents without doc-value terms are left out, since the visitor is never called for
      // them.
      if (auto it = per_doc.find(d); it != per_doc.end() && !it->second.empty()) want[field] = it->second;
    }
    EXPECT_EQ(got, want) << "doc values of document " << d;
  }
}

}  // namespace nimbo::plinth::v15::testing
