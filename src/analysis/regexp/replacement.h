#pragma once
// Replacement templates for regular-expression rewriting. In a template,
// $1 or ${1} stands for a numbered group, $name or ${name} for a named
// group and $$ for a dollar sign. A name runs as far as letters, digits
// and underscores go, so "$1x" names the group "1x": write "${1}x" for
// group 1 followed by x. A group that does not exist (or did not take part
// in the match) stands for nothing; a "$" that starts no valid reference is
// kept as it is.
//
// The template is translated once, against the pattern's group numbers and
// names, into literal pieces and group references, so that expanding it
// per match is a plain copy. (RE2's own rewrite form cannot name groups
// and reads only one digit after its escape, hence our own expansion.)
//
// Immutable once built; safe for concurrent use.

#include <string>
#include <string_view>
#include <vector>

#include "analysis/regexp/pattern.h"

namespace nimbo::analysis::regexp {

class Replacement {
 public:
  Replacement(Pattern pattern, std::string_view tmpl);

  // `text` with every match (in the sense of Pattern::ForEachMatch)
  // replaced by the expanded template.
  std::string ReplaceAll(std::string_view text) const;

  const Pattern& pattern() const { return pattern_; }

 private:
  // Literal bytes, then (when group >= 0) the text of that group.
  struct Piece {
    std::string literal;
    int group = -1;
  };

  Pattern pattern_;
  std::vector<Piece> pieces_;
  int groups_ = 1;  // groups a search must report: referenced ones and the whole match
};

}  // namespace nimbo::analysis::regexp
