# The grammar of host names that every screen and step shares, written
# once: a change to what a label may be is made here, and the patterns
# below, and those of url.R, ip.R and idna.R, are built from it at load
# time. The fast screens restate what the full steps decide; guard tests
# compare them ("the clean-name screen passes only names the full steps
# keep as they are", "names the screen keeps as they are pass the full
# steps unchanged"), and fail where a change reaches one and not the other.

# The URL Standard's forbidden domain code points, as a class body: C0
# controls, space, # % / : < > ? @ [ \ ] ^ | and DEL. Names and rule keys
# share them.
host_forbidden <- " \\x00-\\x1f\\x7f#%/:<>?@\\[\\\\\\]^|"

# The prefix of a label in its ASCII form ("ACE" label).
ace_prefix <- "xn--"
# Where a name holds such a label, as a pattern over whole names.
ace_label_re <- paste0("(?:\\A|\\.)", ace_prefix)

# A label the URL Standard reads as a number, which makes a last label an
# IPv4 address or no host: decimal digits, or "0x" and hex digits (which
# may be absent).
decimal_label_re <- "[0-9]++"
hex_label_re <- "0[xX][0-9a-fA-F]*+"
number_label_re <- paste0("(?:", decimal_label_re, "|", hex_label_re, ")")

# What a clean ASCII label holds, as the inside of a class: lower-case
# letters, digits, "-" and "_" (which browsers accept).
clean_label_chars <- "a-z0-9_\\-"

# Whether labels start with the ACE prefix, and what follows it.
is_ace <- function(labels) startsWith(labels, ace_prefix)
ace_body <- function(labels) substring(labels, nchar(ace_prefix) + 1L)

# The labels of a clean host (below), as a pattern; `end` matches where
# the host ends, so that a hex last label is seen. URLs share it.
clean_labels_re <- function(end) {
  label <- paste0("[", clean_label_chars, "]++")
  paste0("(?:", label, "\\.)*+(?!", hex_label_re, end, ")", label, "(?<![0-9])")
}

# Lower-case ASCII labels of letters, digits, '-' and '_' joined by single
# dots, the last not a number (in decimal, or "0x" and hex digits): names
# the steps keep as they are ("xn--" labels too: an all-ASCII name meets
# the rules as it is). Every name read costs here, so the tests are the
# cheapest found: the labels but the last are read by one class, the last
# is looked at for a hex number, and the name's last byte keeps out a
# decimal one (and, with it, the few names ending in a digit, which the
# steps answer all the same). \z, since $ would also match before a final
# newline.
clean_host_re <- paste0("\\A", clean_labels_re("\\z"), "\\z")

# A host (one trailing dot gone) with no forbidden code point and no empty
# label. Possessive and anchored: one reading per name.
valid_host_re <- paste0("\\A[^.", host_forbidden, "]++(?:\\.[^.", host_forbidden, "]++)*+\\z")
