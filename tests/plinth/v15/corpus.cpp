/*
 * Builds the two document sets shared by the segment tests, both made of FakeDocument values with
 * every term, frequency, length and location spelled out. Each FieldDef gives the name, options,
 * type character, value, array positions, length and terms, and a last true flag marks a composite
 * field. KindsCorpus is a fixed set of four documents. DenseCorpus generates n documents whose
 * term densities follow from the document index.
 */
#include "corpus.h"

#include <fmt/core.h>

namespace nimbo::plinth::v15::testing {

Docs KindsCorpus() {
  Docs docs;
  // Text fields get term vectors, so their term locations are kept.
  const uint32_t text = kIndexed | kStored | kVectors;
  docs.push_back(std::make_unique<FakeDocument>(
      "a", std::vector<FieldDef>{
               {"title", text, 't', "hello world", {}, -1,
                {{"hello", 1, {{"", 1, 0, 5, {}}}}, {"world", 1, {{"", 2, 6, 11, {}}}}}},
               {"count", kIndexed | kStored | kDocValues, 'n', std::string("\x08\x00\x00\x00\x2a", 5), {}, 1,
                {{std::string("\x20\x00\x2a", 3), 1, {}}, {std::string("\x24\x00", 2), 1, {}}}},
               {"when", kIndexed | kStored | kDocValues, 'd', "2021-03-04", {}, 1, {{"d2021", 1, {}}}},
               {"flag", kIndexed | kStored, 'b', "T", {}, 1, {{"T", 1, {}}}},
               {"where", kIndexed | kStored, 'g', "geo-bytes", {}, 1, {{"g1", 1, {}}}},
               {"_all", kIndexed | kVectors, 't', "", {}, 2,
                {{"hello", 1, {{"title", 1, 0, 5, {}}}}, {"world", 1, {{"title", 2, 6, 11, {}}}}}, true},
           }));
  // Two "tag" fields share a name and differ only by array position. "empty" is indexed with no
  // terms, and "note" is stored only.
  docs.push_back(std::make_unique<FakeDocument>(
      "b", std::vector<FieldDef>{
               {"tag", text, 't', "x y", {0}, -1, {{"x", 1, {{"", 1, 0, 1, {0}}}}, {"y", 1, {{"", 2, 2, 3, {0}}}}}},
               {"tag", text, 't', "x", {1}, -1, {{"x", 1, {{"", 1, 0, 1, {1}}}}}},
               {"empty", kIndexed | kStored, 't', "", {}, 0, {}},
               {"note", kStored, 't', "only stored", {}, 0, {}},
               {"title", kIndexed | kStored, 't', "zero", {}, 3, {{"zero", 0, {}}, {"hello", 2, {}}}},
               {"when", kIndexed | kStored | kDocValues, 'd', "2022-01-01", {}, 1, {{"d2022", 1, {}}}},
           }));
  // Its only field is the _id that FakeDocument adds.
  docs.push_back(std::make_unique<FakeDocument>("c", std::vector<FieldDef>{}));
  docs.push_back(std::make_unique<FakeDocument>(
      "d", std::vector<FieldDef>{
               {"count", kIndexed | kStored | kDocValues, 'n', std::string("\x08\x00\x00\x00\x07", 5), {2, 5}, 1,
                {{std::string("\x20\x00\x07", 3), 1, {}}, {std::string("\x24\x00", 2), 1, {}}}},
               {"_all", kIndexed | kVectors, 't', "", {}, 1, {{"seven", 1, {{"count", 0, 0, 1, {2, 5}}}}}, true},
           }));
  return docs;
}

Docs DenseCorpus(int n, const std::string& id_prefix) {
  Docs docs;
  for (int i = 0; i < n; ++i) {
    std::vector<TermDef> terms;
    // "all" occurs 1, 2 or 3 times, cycling by document index.
    const uint64_t all_freq = 1 + i % 3;
    std::vector<LocDef> locs;
    for (uint64_t k = 0; k < all_freq; ++k) {
      // Location k has position k+1 and byte range 4k to 4k+3; only every fifth document gives its
      // locations an array position, i % 7.
      locs.push_back({"", static_cast<int64_t>(k + 1), static_cast<int64_t>(4 * k), static_cast<int64_t>(4 * k + 3),
                      i % 5 == 0 ? std::vector<uint64_t>{static_cast<uint64_t>(i % 7)} : std::vector<uint64_t>{}});
    }
    terms.push_back({"all", all_freq, locs});
    if (i % 2 == 0) terms.push_back({"even", 2, {}});
    // i % 997 == 0 puts "rare" in documents 0, 997, 1994 and so on.
    if (i % 997 == 0) terms.push_back({"rare", 1, {}});
    terms.push_back({fmt::format("k{}", i % 50), 1, {}});
    std::vector<FieldDef> fields{
        {"body", kIndexed | kStored | kVectors, 't', fmt::format("text of {}", i), {}, 3 + i % 4, terms},
        {"n", kIndexed | kDocValues, 'n', "", {}, 1, {{fmt::format("v{:05}", i % 300), 1, {}}}},
    };
    // Six-digit zero-padded ids sort in index order for up to a million documents.
    docs.push_back(std::make_unique<FakeDocument>(fmt::format("{}{:06}", id_prefix, i), fields));
  }
  return docs;
}

}  // namespace nimbo::plinth::v15::testing
