// Turns the UTS #46 data that npm's tr46 publishes (generated from
// Unicode's files) into two plain tables for tools/unicode-data.R:
//   mapping.tsv  start, status word, mapping (code points in hex, or "")
//   classes.tsv  start, bit mask of the character classes below
// one row per range of code points that share a value, covering
// U+0000-U+10FFFF. Only tr46's data is read; its code is not used.
//   node tools/unicode-data.js TR46_LIB_DIR OUT_DIR
const fs = require("fs");
const path = require("path");
const [lib, out] = process.argv.slice(2);

const statusWord = { 1: "mapped", 2: "valid", 3: "disallowed", 6: "deviation", 7: "ignored" };
const table = JSON.parse(fs.readFileSync(path.join(lib, "mappingTable.json"), "utf8"));
const rows = [];
let next = 0;
for (const [range, status, mapping] of table) {
  const [from, to] = Array.isArray(range) ? range : [range, range];
  if (from !== next || !statusWord[status]) throw new Error(`unexpected row at ${from}`);
  const cps = mapping === undefined ? "" :
    Array.from(mapping, (c) => c.codePointAt(0).toString(16)).join(" ");
  rows.push(`${from}\t${statusWord[status]}\t${cps}`);
  next = to + 1;
}
if (next !== 0x110000) throw new Error("the mapping table does not cover every code point");
fs.writeFileSync(path.join(out, "mapping.tsv"), rows.join("\n") + "\n");

// The character classes are bracket expressions inside regexes.js; each
// is tested on its own against every code point. The regexes' shapes are
// checked first, so that a new release that changes them stops here.
const regexes = require(path.resolve(lib, "regexes.js"));
function brackets(re) {
  const src = re.source;
  const found = [];
  for (let i = 0; i < src.length; i++) {
    if (src[i] === "\\") { i++; continue; }
    if (src[i] !== "[") continue;
    let j = i + 1;
    while (src[j] !== "]") j += src[j] === "\\" ? 2 : 1;
    found.push(src.slice(i, j + 1));
    i = j;
  }
  const shape = src.replace(/\[(?:\\.|[^\]\\])*\]/g, "C");
  return { shape, classes: found.map((b) => new RegExp(b, "u")) };
}
const expect = {
  combiningMarks: "C", combiningClassVirama: "C", validZWNJ: "CC*\\u200CC*C",
  bidiDomain: "C", bidiS1LTR: "C", bidiS1RTL: "C", bidiS2: "^C*$", bidiS3: "CC*$",
  bidiS4EN: "C", bidiS4AN: "C", bidiS5: "^C*$", bidiS6: "CC*$",
};
const parsed = {};
for (const [name, shape] of Object.entries(expect)) {
  parsed[name] = brackets(regexes[name]);
  if (parsed[name].shape !== shape) throw new Error(`${name} has a new shape: ${parsed[name].shape}`);
}
if (parsed.validZWNJ.classes[1].source !== parsed.validZWNJ.classes[2].source) {
  throw new Error("validZWNJ: the transparent classes differ");
}
// Bit order, as R/idna.R reads it.
const bits = [
  ["mark", parsed.combiningMarks.classes[0]],
  ["virama", parsed.combiningClassVirama.classes[0]],
  ["join_left", parsed.validZWNJ.classes[0]],
  ["join_transparent", parsed.validZWNJ.classes[1]],
  ["join_right", parsed.validZWNJ.classes[3]],
  ["bidi_domain", parsed.bidiDomain.classes[0]],
  ["ltr", parsed.bidiS1LTR.classes[0]],
  ["rtl", parsed.bidiS1RTL.classes[0]],
  ["in_rtl", parsed.bidiS2.classes[0]],
  ["rtl_end", parsed.bidiS3.classes[0]],
  ["rtl_nsm", parsed.bidiS3.classes[1]],
  ["en", parsed.bidiS4EN.classes[0]],
  ["an", parsed.bidiS4AN.classes[0]],
  ["in_ltr", parsed.bidiS5.classes[0]],
  ["ltr_end", parsed.bidiS6.classes[0]],
  ["ltr_nsm", parsed.bidiS6.classes[1]],
];
const lines = [bits.map((b) => b[0]).join("\t")];
let last = -1;
for (let cp = 0; cp < 0x110000; cp++) {
  const ch = String.fromCodePoint(cp);
  let mask = 0;
  bits.forEach(([, re], k) => { if (re.test(ch)) mask |= 1 << k; });
  if (mask !== last) { lines.push(`${cp}\t${mask}`); last = mask; }
}
fs.writeFileSync(path.join(out, "classes.tsv"), lines.join("\n") + "\n");
