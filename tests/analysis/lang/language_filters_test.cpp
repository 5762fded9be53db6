// Normalizers and stemmers of the languages, one term at a time.
#include <gtest/gtest.h>

#include "../token/filter_test_util.h"

namespace nimbo::analysis::testing {
namespace {

using LanguageFiltersTest = FilterTest;

struct Case {
  // One row holds the filter's registered name, a single input term and the single term expected
  // back.
  std::string_view filter, in, out;
};

TEST_F(LanguageFiltersTest, Table) {
  // Each row feeds one term through one filter. possessive_en strips "'s" written with any of the
  // apostrophes shown and leaves "James'" alone. The stemmer_ar and stemmer_hi rows check that an
  // affix comes off only when enough letters remain, and the normalize_in rows check that pairs
  // combine only within one script.
  const Case cases[] = {
      {"possessive_en", "John's", "John"},
      {"possessive_en", "JOHN'S", "JOHN"},
      {"possessive_en", "John\u2019s", "John"},
      {"possessive_en", "John\uFF07s", "John"},
      {"possessive_en", "James'", "James'"},
      {"possessive_en", "'s", ""},
      {"possessive_en", "is", "is"},
      // Arabic
      {"normalize_ar", "\u0623\u0625\u0622\u0629\u0649", "\u0627\u0627\u0627\u0647\u064A"},
      {"normalize_ar", "\u0643\u0640\u062A\u064E\u0628", "\u0643\u062A\u0628"},
      {"stemmer_ar", "\u0627\u0644\u0643\u062A\u0627\u0628", "\u0643\u062A\u0627\u0628"},    // al + 4 letters
      {"stemmer_ar", "\u0627\u0644\u0643", "\u0627\u0644\u0643"},                            // 3 letters: kept
      {"stemmer_ar", "\u0648\u0643\u062A\u0628", "\u0643\u062A\u0628"},                      // w + 3 letters
      {"stemmer_ar", "\u0648\u0643\u062A", "\u0648\u0643\u062A"},                            // too short for w
      {"stemmer_ar", "\u0643\u062A\u0628\u0647\u0627", "\u0643\u062A\u0628"},                // -ha
      {"stemmer_ar", "\u0645\u0639\u0644\u0645\u064A\u0646", "\u0645\u0639\u0644\u0645"},    // -in
      // Persian
      {"normalize_fa", "\u06A9\u06CC\u06C0\u0654", "\u0643\u064A\u0647"},
      // Sorani
      {"normalize_ckb", "\u0631\u064A\u0643\u0647", "\u0695\u06CC\u06A9\u06D5"},
      {"normalize_ckb", "\u0647\u200C\u06A9\u0640\u064B", "\u06D5\u06A9"},
      {"normalize_ckb", "\u0628\u0631\u0692\u06BE\u200D", "\u0628\u0631\u0695\u0647"},
      {"stemmer_ckb", "\u067E\u06CC\u0627\u0648\u06D5\u06A9\u0627\u0646", "\u067E\u06CC\u0627\u0648"},  // -ekan
      {"stemmer_ckb", "\u067E\u06CC\u0627\u0648\u06CE\u06A9", "\u067E\u06CC\u0627\u0648"},              // -êk
      // German
      {"normalize_de", "h\u00E4user", "hauser"},
      {"normalize_de", "schoen", "schon"},
      {"normalize_de", "blaue", "blaue"},
      {"normalize_de", "stra\u00DFe", "strasse"},
      {"stemmer_de_light", "hauser", "haus"},
      {"stemmer_de_light", "kindern", "kind"},
      {"stemmer_de_light", "gr\u00F6\u00DFten", "gro\u00DFt"},
      {"stemmer_de_light", "tags", "tag"},
      // Spanish, Italian
      {"stemmer_es_light", "luces", "luz"},
      {"stemmer_es_light", "casas", "cas"},
      {"stemmer_es_light", "meses", "mes"},
      {"stemmer_es_light", "canci\u00F3n", "cancion"},
      {"stemmer_es_light", "casa", "casa"},
      {"stemmer_it_light", "ragazzi", "ragazz"},
      {"stemmer_it_light", "amiche", "amic"},
      {"stemmer_it_light", "gatti", "gatti"},
      {"stemmer_it_light", "energia", "energ"},
      // French
      {"stemmer_fr_min", "chevaux", "cheval"},
      {"stemmer_fr_min", "chanteuse", "chanteus"},
      {"stemmer_fr_min", "chats", "chats"},
      {"stemmer_fr_min", "grandes", "grand"},
      {"stemmer_fr_min", "chattes", "chat"},
      {"stemmer_fr_light", "chevaux", "cheval"},
      {"stemmer_fr_light", "chats", "chats"},
      {"stemmer_fr_light", "hiboux", "hibou"},
      {"stemmer_fr_light", "chant\u00E9s", "chant"},
      {"stemmer_fr_light", "baronnes", "baron"},
      {"stemmer_fr_light", "anneaux", "aneau"},
      {"stemmer_fr_light", "chanteuse", "chant"},
      {"stemmer_fr_light", "rapidement", "rapid"},
      {"stemmer_fr_light", "nationalisation", "national"},
      // Portuguese
      {"stemmer_pt_light", "cidades", "cidad"},
      {"stemmer_pt_light", "bons", "bom"},
      {"stemmer_pt_light", "papéis", "papel"},
      {"stemmer_pt_light", "canções", "canca"},
      {"stemmer_pt_light", "rapidamente", "rapid"},
      {"stemmer_pt_light", "livros", "livr"},
      {"stemmer_pt_light", "gatos", "gato"},
      {"stemmer_pt_light", "sol", "sol"},
      // Hindi and Indic
      {"normalize_hi", "\u0915\u093C\u0958\u0901", "\u0915\u0915\u0902"},
      {"normalize_hi", "\u0906\u0908\u200D\u0940", "\u0905\u0907\u093F"},
      {"normalize_hi", "\u0928\u094D\u0915", "\u0902\u0915"},
      {"stemmer_hi", "\u0932\u0921\u093C\u0915\u094B\u0902", "\u0932\u0921\u093C\u0915"},    // -on
      {"stemmer_hi", "\u0915\u093E", "\u0915\u093E"},                                        // too short
      {"normalize_in", "\u0905\u093E", "\u0906"},                                            // Devanagari A + AA
      {"normalize_in", "\u09C7\u09BE", "\u09CB"},                                            // Bengali E + AA signs
      {"normalize_in", "\u0BC6\u0BBE", "\u0BCA"},                                            // Tamil
      {"normalize_in", "\u09A1\u09BC", "\u09DC"},                                            // Bengali nukta form
      {"normalize_in", "\u0905\u093E\u0947", "\u0913"},                                    // three to one
      {"normalize_in", "\u0D28\u0D4D\u200D", "\u0D7B"},                                    // Malayalam chillu N
      {"normalize_in", "\u0A05\u0A3E\u0A47", "\u0A06\u0A47"},                             // not in Gurmukhi: AA only
      {"normalize_in", "\u0905\u09BE", "\u0905\u09BE"},                                    // different scripts
      {"normalize_in", "abc", "abc"},
  };
  // The failure message names the filter and the input, so the failing row can be found in the
  // shared loop.
  for (const Case& c : cases) {
    // An empty output is still one term: possessive_en turns "'s" into "" rather than dropping the
    // token.
    EXPECT_EQ(Run(c.filter, {c.in}), Strings{std::string(c.out)}) << c.filter << " " << c.in;
  }
}

TEST_F(LanguageFiltersTest, KeyWordHonouredByHindiAndSoraniOnly) {
  // honoured means the filter leaves a term marked as a keyword unchanged; per the rows, that
  // holds for stemmer_hi, stemmer_ckb and stemmer_porter, while the other stemmers listed alter
  // it.
  struct KeywordCase {
    std::string_view filter, term;
    bool honoured;
  };
  const KeywordCase cases[] = {
      {"stemmer_hi", "\u0932\u0921\u093C\u0915\u094B\u0902", true},
      {"stemmer_ckb", "\u067E\u06CC\u0627\u0648\u06D5\u06A9\u0627\u0646", true},
      {"stemmer_porter", "running", true},
      {"stemmer_de_light", "kindern", false},
      {"stemmer_es_light", "casas", false},
      {"stemmer_fr_light", "chevaux", false},
      {"stemmer_fr_min", "chevaux", false},
      {"stemmer_it_light", "ragazzi", false},
      {"stemmer_pt_light", "cidades", false},
      {"stemmer_ar", "\u0627\u0644\u0643\u062A\u0627\u0628", false},
      {"stemmer_en_snowball", "running", false},
  };
  for (const KeywordCase& c : cases) {
    TokenStream stream = Tokens({c.term});
    // The flag is set on the only token before filtering, so the filter sees it on the term it
    // would otherwise stem.
    stream[0].KeyWord = true;
    stream = Named(c.filter)->Filter(std::move(stream));
    // Comparing equality with honoured makes both directions strict: an honouring filter must keep
    // the term, and any other must change it. So every input here has to be one the filter would
    // otherwise alter, or a non-honouring row could not fail.
    EXPECT_EQ(stream[0].Term == c.term, c.honoured) << c.filter;
  }
}

TEST_F(LanguageFiltersTest, InvalidUtf8BecomesReplacementCharacters) {
  for (std::string_view name : {"normalize_ar", "normalize_fa", "normalize_ckb", "normalize_de", "normalize_hi",
                                "normalize_in", "stemmer_ar", "stemmer_ckb", "stemmer_hi", "stemmer_de_light",
                                "stemmer_es_light", "stemmer_fr_light", "stemmer_fr_min", "stemmer_it_light",
                                "stemmer_pt_light", "stemmer_porter"}) {
    // Each invalid byte becomes its own replacement character, two bytes in and two characters
    // out, for every normalizer and stemmer listed.
    EXPECT_EQ(Run(name, {"\xFF\xFE"}), Strings{"\uFFFD\uFFFD"}) << name;
    // An empty term passes through as one empty term; none of these filters drops it.
    EXPECT_EQ(Run(name, {""}), Strings{""}) << name;
  }
}

}  // namespace
}  // namespace nimbo::analysis::testing
