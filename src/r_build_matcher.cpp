#include "r_build_matcher.h"

#include <memory>
#include <string>

#include "cpp11/protect.hpp"
#include "labels.h"
#include "r_matcher_handle.h"
#include "r_text.h"
#include "rule_trie.h"

namespace vorn {

RuleKind parse_rule_kind(const std::string& text) {
  if (text == "normal") return kNormal;
  if (text == "wildcard") return kWildcard;
  if (text == "exception") return kException;
  cpp11::stop(
      "unknown rule kind '%s': expected 'normal', 'wildcard', or 'exception'",
      text.c_str());
}

SEXP psl_build_matcher(cpp11::r_vector<cpp11::r_string> keys,
                       cpp11::r_vector<cpp11::r_string> kinds,
                       cpp11::r_vector<int> sections) {
  const R_xlen_t n_keys = keys.size();
  const R_xlen_t n_kinds = kinds.size();
  const R_xlen_t n_sections = sections.size();
  if (n_kinds != n_keys || n_kinds != n_sections) {
    cpp11::stop(
        "keys, kinds, and sections must have the same length (got %td, %td, "
        "%td)",
        static_cast<ptrdiff_t>(n_keys), static_cast<ptrdiff_t>(n_kinds),
        static_cast<ptrdiff_t>(n_sections));
  }
  const R_xlen_t n = n_keys;

  // A column of kinds holds a handful of distinct strings, and R keeps one
  // copy of each: the kind of the previous element is reused when the same
  // string comes again. Not for ALTREP columns, whose elements may be made
  // afresh on each access.
  SEXP kinds_data = kinds;
  const bool reuse = !ALTREP(kinds_data);
  SEXP last_kind = nullptr;
  RuleKind last_code = kNormal;
  std::string buffer;
  auto kind_code = [&](R_xlen_t i) {
    SEXP s = string_elt(kinds_data, i);
    if (!reuse || s != last_kind) {
      last_code = parse_rule_kind(std::string(utf8_text(s, buffer)));
      last_kind = s;
    }
    return last_code;
  };

  // Everything is checked before any trie memory is touched.
  for (R_xlen_t i = 0; i < n; ++i) {
    const int s = sections[i];
    if (static_cast<unsigned>(s) > kPrivate) {  // NA and negatives too
      cpp11::stop(
          "section code %d out of range: expected 0 (ICANN) or 1 (PRIVATE)", s);
    }
    kind_code(i);
  }

  // The unique owner frees the partial trie if a key conversion fails.
  auto root = std::make_unique<Matcher>();
  SEXP keys_data = keys;
  for (R_xlen_t i = 0; i < n; ++i) {
    const Section s = static_cast<Section>(sections[i]);
    const RuleKind k = kind_code(i);
    insert_rule(
        *root, split_labels(utf8_text(string_elt(keys_data, i), buffer)), s, k);
  }
  SEXP handle = wrap_matcher(root.get());
  root.release();  // the handle owns it now
  return handle;
}

}  // namespace vorn
