/*
 * Turns three parallel R columns into one rule trie and returns it as an R handle. A first pass
 * checks the section and kind of each row; a second splits each key into labels and inserts it.
 * Bad input leaves through cpp11::stop, which throws, so C++ locals are destroyed on the way out.
 */
#include "build_matcher.h"

#include <memory>
#include <string>

#include "cpp11/protect.hpp"
#include "labels.h"
#include "matcher_handle.h"
#include "rule_trie.h"

namespace vorn {

int parse_rule_kind(const std::string& text) {
  if (text == "normal") return 0;
  if (text == "wildcard") return 1;
  if (text == "exception") return 2;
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

  // Everything is checked before any trie memory is touched.
  for (R_xlen_t i = 0; i < n; ++i) {
    const int s = sections[i];
    // The unsigned cast folds both bounds into one test: -1 becomes 4294967295 and R's NA,
    // INT_MIN, becomes 2147483648, so both fail just as 2 does.
    if (static_cast<unsigned>(s) > 1u) {
      cpp11::stop(
          "section code %d out of range: expected 0 (ICANN) or 1 (PRIVATE)",
          s);
    }
    parse_rule_kind(std::string(kinds[i]));
  }

  // The unique owner frees the partial trie if a key conversion fails.
  auto root = std::make_unique<Matcher>();
  for (R_xlen_t i = 0; i < n; ++i) {
    const int s = sections[i];
    const int k = parse_rule_kind(std::string(kinds[i]));
    const std::string key(keys[i]);
    insert_rule(*root, split_labels(key), s, k);
  }
  // Release comes after wrapping, so root still frees the trie if wrap_matcher throws.
  SEXP handle = wrap_matcher(root.get());
  root.release();  // the handle owns it now
  return handle;
}

}  // namespace vorn
