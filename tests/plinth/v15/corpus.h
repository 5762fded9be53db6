#pragma once
// Document sets shared by the segment tests.

#include <string>
#include <vector>

#include "fake_document.h"

namespace nimbo::plinth::v15::testing {

// A few documents covering every field kind, arrays, repeated field
// names, composite fields, empty and stored-only fields, frequency 0 and
// doc values.
Docs KindsCorpus();

// `n` documents with terms of every density: "all" in every document
// (with locations), "even" in every second, "rare" in every 997th,
// "k<i % 50>" spread out, and doc values on "n".
Docs DenseCorpus(int n, const std::string& id_prefix = "doc");

}  // namespace nimbo::plinth::v15::testing
