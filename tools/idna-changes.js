// Finds the lines of Unicode's conformance file (IdnaTestV2.txt) that hold
// a code point whose UTS #46 data changed between two Unicode versions, as
// tools/unicode-data.js writes each version's tables (status, mapping,
// character classes), and writes them with the reason and what the URL
// Standard's reference implementation, on the newer data, makes of each:
// the host of "http://" + source + "/" (whatwg-url) and the source's
// Unicode form under the URL Standard's profile (tr46), "NA" where either
// fails. A line's code points are those of its source, of the source's
// "xn--" labels decoded, and of its expected columns.
//   NODE_PATH=.../node_modules node tools/idna-changes.js OLD_DIR NEW_DIR IdnaTestV2.txt OUT
// (tools/idna-changes.sh runs it; the tests read OUT.)
const fs = require("fs");
const path = require("path");
const { URL } = require("whatwg-url");
const tr46 = require("tr46");
const punycode = require("punycode/");
const [oldDir, newDir, testFile, out] = process.argv.slice(2);

// Per code point: status and mapping ("status mapping") and class mask.
function tables(dir) {
  const status = new Array(0x110000);
  const rows = fs.readFileSync(path.join(dir, "mapping.tsv"), "utf8").trim().split("\n")
    .map((l) => l.split("\t"));
  rows.forEach(([start, word, to], i) => {
    const end = i + 1 < rows.length ? Number(rows[i + 1][0]) : 0x110000;
    for (let cp = Number(start); cp < end; cp++) status[cp] = to ? `${word} to ${to}` : word;
  });
  const lines = fs.readFileSync(path.join(dir, "classes.tsv"), "utf8").trim().split("\n");
  const names = lines[0].split("\t");
  const mask = new Int32Array(0x110000);
  const cls = lines.slice(1).map((l) => l.split("\t").map(Number));
  cls.forEach(([start, bits], i) => {
    const end = i + 1 < cls.length ? cls[i + 1][0] : 0x110000;
    mask.fill(bits, start, end);
  });
  return { status, mask, names };
}
const a = tables(oldDir);
const b = tables(newDir);
if (a.names.join() !== b.names.join()) throw new Error("the character classes differ in kind");
const classes = (m) => a.names.filter((n, k) => m & (1 << k)).join(",") || "none";
const hex = (cp) => "U+" + cp.toString(16).toUpperCase().padStart(4, "0");
function change(cp) {
  const why = [];
  if (a.status[cp] !== b.status[cp]) why.push(`${a.status[cp]} -> ${b.status[cp]}`);
  if (a.mask[cp] !== b.mask[cp]) why.push(`classes ${classes(a.mask[cp])} -> ${classes(b.mask[cp])}`);
  return why.length ? `${hex(cp)} ${why.join("; ")}` : null;
}

const unescape = (s) => s.replace(/\\u([0-9A-Fa-f]{4})|\\x\{([0-9A-Fa-f]+)\}/g,
  (m, u, x) => String.fromCodePoint(parseInt(u || x, 16)));
const decoded = (s) => s.split(/[.\u3002\uff0e\uff61]/).map((l) => {
  if (!/^xn--/i.test(l)) return "";
  try { return punycode.decode(l.slice(4).toLowerCase()); } catch (e) { return ""; }
}).join("");
const host = (s) => {
  try { return new URL("http://" + s + "/").hostname; } catch (e) { return "NA"; }
};
const unicode = (s) => {
  const r = tr46.toUnicode(s, { checkBidi: true, checkJoiners: true, checkHyphens: false,
                                useSTD3ASCIIRules: false });
  return r.error ? "NA" : r.domain;
};
const esc = (s) => Array.from(s).map((c) => {
  const p = c.codePointAt(0);
  if (p === 0x5c) return "\\\\";
  if (p >= 0x20 && p < 0x7f) return c;
  return p > 0xffff ? "\\U" + p.toString(16).padStart(8, "0") : "\\u" + p.toString(16).padStart(4, "0");
}).join("");

const rows = ["line\tsource\tchanged\tref_host\tref_unicode"];
fs.readFileSync(testFile, "utf8").split("\n").forEach((line, i) => {
  const body = line.replace(/#.*/, "");
  if (!body.trim()) return;
  const cols = body.split(";").map((c) => unescape(c.trim()));
  // (Lone surrogates make no string in R; the tests leave those lines out.)
  if (/[\ud800-\udfff]/.test(cols[0].replace(/[\ud800-\udbff][\udc00-\udfff]/g, ""))) return;
  const text = cols[0] + decoded(cols[0]) + cols[1] + cols[3];
  const why = [...new Set(Array.from(text, (c) => change(c.codePointAt(0))).filter(Boolean))];
  if (!why.length) return;
  rows.push([i + 1, esc(cols[0]), why.join(" | "), esc(host(cols[0])),
             esc(unicode(cols[0]))].join("\t"));
});
fs.writeFileSync(out, rows.join("\n") + "\n");
console.log(`${rows.length - 1} lines hold a code point whose data changed`);
