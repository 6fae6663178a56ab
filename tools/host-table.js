// Writes tests/testthat/fixtures/browser-hosts.tsv: names as people write
// them, with the public suffix and registrable domain a browser's host
// gives them. The URL Standard's reference implementation (npm whatwg-url
// 17.3.2, whose tr46 7.0.0 holds Unicode 18.0) makes the host;
// libpsl's `psl` tool answers for it under each list given, and only names
// on whose answers all the lists agree are kept. The answers are then
// written in the user's form after mapping: labels the user wrote as
// "xn--" stay ASCII, the others Unicode.
//   npm install --prefix /tmp/ref whatwg-url@17.3.2
//   NODE_PATH=/tmp/ref/node_modules node tools/host-table.js LIST.dat [LIST2.dat ...]
// Run while writing the table, never by the tests.
const { execFileSync } = require("child_process");
const { URL } = require("whatwg-url");
const tr46 = require("tr46");
const fs = require("fs");

const names = [
  // Letter case, whatever the locale.
  ["MAIL.LIVE.COM", "upper case"], ["https://WWW.WIKIPEDIA.ORG/", "upper case URL"],
  ["WWW.\u00c5LESUND.NO", "non-ASCII capital"], ["\u00d6BB.CO.AT", "non-ASCII capital"],
  ["WIKI.IT", "dotted capital I"], ["\u0130STANBUL.COM.TR", "capital I with dot"],
  ["\u212a.COM", "Kelvin sign"], ["STRASSE.DE", "ss"], ["stra\u00dfe.de", "sharp s stays"],
  ["\u1e9e.de", "capital sharp s"], ["\u03a3\u039f\u03a6\u0399\u0391.gr", "Greek capitals"],
  ["\u03c3\u03bf\u03c6\u03b9\u03b1\u03c2.gr", "final sigma stays"],
  ["www.\u0130\u0131.com.tr", "both Turkish i"],
  // Compatibility forms and dots.
  ["\uff57\uff57\uff57.\uff45\uff58\uff41\uff4d\uff50\uff4c\uff45.\uff43\uff4f\uff4d", "full-width"],
  ["www\u3002google\u3002com", "ideographic dots"], ["a\uff0eb\uff0eco\uff0euk", "full-width dots"],
  ["a\uff61b\uff61co\uff61jp", "half-width ideographic dots"],
  ["www.a\u030alesund.no", "decomposed accent"], ["www.\u00e5lesund.no", "composed accent"],
  ["\u2460.example.com", "circled digit"], ["\u2474.example.com", "parenthesised digit"],
  ["\ufb01le.example.com", "ligature"],
  // What UTS #46 drops.
  ["a\u00adb.example.com", "soft hyphen"], ["www.exa\u200bmple.com", "zero-width space"],
  ["\ufeffexample.com", "byte-order mark"], ["exam\u2060ple.co.uk", "word joiner"],
  ["exa\ufe0fmple.com", "variation selector"],
  // What UTS #46 disallows.
  ["example.com\u00a0", "no-break space"], ["\u3000example.com", "ideographic space"],
  ["a\u0085b.com", "next line control"], ["www.example.com\u2028", "line separator"],
  ["ex\u2029ample.com", "paragraph separator"], ["a\u200db.com", "joiner out of context"],
  ["a\u200eb.com", "left-to-right mark"], ["a\u202eb.com", "bidi override"],
  ["\u0301a.com", "leading combining mark"], ["a\ue000.com", "private use"],
  ["a\ufffd.com", "replacement character"], ["\u2488.example.com", "maps to a dot"],
  ["\u115fa.com", "Hangul filler"], ["a\u2061b.com", "invisible operator"],
  ["a\uff0fb.com", "full-width solidus"],
  // Right-to-left labels.
  ["www.\u05e2\u05d1\u05e8\u05d9\u05ea.co.il", "Hebrew"], ["a\u05d0b.co.il", "mixed directions"],
  // Either form, mixed.
  ["a.\u500b\u4eba.xn--j6w193g", "mixed forms in one rule"],
  ["a.xn--od0alg.\u9999\u6e2f", "mixed forms in one rule"],
  ["a.xn--od0alg.xn--j6w193g", "ASCII form"], ["a.\u500b\u4eba.\u9999\u6e2f", "Unicode form"],
  ["XN--55QX5D.CN", "upper-case ASCII form"], ["www.xn--lesund-hua.no", "ASCII form"],
  ["shop.xn--mnchen-3ya.de", "ASCII form below a plain rule"],
  ["xn--a.com", "invalid punycode, all ASCII"], ["a.xn--.com", "empty punycode, all ASCII"],
  ["xn--tda.com", "ASCII form of a mapped label"], ["a.xn--ab-j1t.com", "bad punycode, all ASCII"],
  ["xn--a-ecp.ru", "punycode of an invalid label"], ["xn--ab-.com", "punycode, no digits"],
  ["\u00e0.xn--ab-j1t.com", "bad punycode beside Unicode"],
  // Joiners and the bidi rule, on every label of a name written right to left.
  ["www.\u0646\u0627\u0645\u0647\u200c\u0627\u06cc.\u0627\u06cc\u0631\u0627\u0646", "ZWNJ between joining letters"],
  ["\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645.ir", "ZWNJ in a Persian word"],
  ["www.xn--mgba3gch31f060k.xn--mgba3a4f16a", "ZWNJ, ASCII form"],
  ["a\u200cb.com", "ZWNJ between Latin letters"], ["\u0915\u094d\u200d\u0937.com", "ZWJ after a virama"],
  ["0\u00e0.\u05d0", "bidi: LTR label starting with a digit"], ["1\u05d0.com", "bidi: RTL label starting with a digit"],
  ["x\u0661y.com", "bidi: Arabic digit in an LTR label"], ["0otxk.\u0627\u0628\u0648\u0638\u0628\u064a", "bidi: digit first beside RTL"],
  ["\u05d0\u05d1.co.il", "bidi: Hebrew label"], ["\u05d0\u05d11.co.il", "bidi: RTL label ending in a digit"],
  // Composition and Unicode 15.1+.
  ["<\u0338.com", "< and a combining long solidus"], [">\u0338.example.com", "> and a combining long solidus"],
  ["FA\u1e9e.de", "capital sharp s, Unicode 15.1"], ["\u04c0.com", "palochka, Unicode 15.1"],
  // IP addresses, as browsers read them.
  ["10.0.0.1", "IPv4"], ["0x7f.1", "IPv4 in hex, two parts"], ["1.2.3.0x10", "IPv4 hex part"],
  ["4294967295", "IPv4 as one number"], ["017.0.0.1", "IPv4 octal"], ["192.168.0.1.", "IPv4, trailing dot"],
  ["\uff11\uff10.0.0.1", "full-width IPv4"], ["a.1", "ends in a number"], ["999.1.1.1", "IPv4 out of range"],
  ["a.0x", "ends in hex"], ["a.0x1g", "not a number"], ["1e2.com", "not a number"],
  ["[::1]", "IPv6"], ["http://[2001:db8::1]:80/", "IPv6 URL"], ["[1:2]", "bad IPv6"],
  // Percent-encoding and URL delimiters.
  ["ex%41mple.com", "percent-encoded letter"], ["http://www.ex%41mple.co.uk/", "percent in URL"],
  ["a%2eb.co.uk", "percent-encoded dot"], ["a%C3%A5.no", "percent-encoded UTF-8"],
  ["a%zz.com", "stray percent"], ["a%ff.com", "percent-encoded non-UTF-8"],
  ["http://a.example.com\\x", "backslash ends the host"], ["a'b.example.com", "apostrophe"],
  ["a^b.com", "caret"],
  // URL forms.
  ["https:/www.example.com/path", "one slash"], ["http:\\\\news.bbc.co.uk", "backslashes"],
  ["https:www.example.com", "no slashes"], ["http:///www.example.com", "three slashes"],
  ["http://example.com:65536/", "port too big"], ["http://example.com:65535/", "largest port"],
  ["https://0000000000000000000000000000000000000000177.0.0.1", "IPv4 with a long zero prefix"]
];

const lists = process.argv.slice(2);
const psl = (file, flag, host) =>
  execFileSync("psl", ["--load-psl-file", file, flag, "-b", host]).toString().trim();

const esc = s => s === null ? "NA" : Array.from(s).map(c => {
  const p = c.codePointAt(0);
  if (p === 0x5c) return "\\\\";
  if (p >= 0x20 && p < 0x7f) return c;
  return p > 0xffff ? "\\U{" + p.toString(16) + "}" : "\\u" + p.toString(16).padStart(4, "0");
}).join("");

const rows = ["input\tpublic_suffix\tregistrable_domain\tnote"];
for (const [input, note] of names) {
  let host = null;
  const withScheme = /^(?:https?|wss?|ftp):|^[a-z][a-z0-9+.-]*:\/\//i.test(input) ? input : "http://" + input;
  try { host = new URL(withScheme).hostname; } catch (e) {}
  let ps = null, rd = null;
  if (host !== null && !/^[0-9.]+$|^\[/.test(host)) {
    const answers = lists.map(f => [psl(f, "--print-unreg-domain", host),
                                    psl(f, "--print-reg-domain", host)]);
    if (answers.some(a => a[0] !== answers[0][0] || a[1] !== answers[0][1])) {
      console.error("lists disagree, left out: " + input); continue;
    }
    // The user's labels after mapping: as written where written "xn--".
    const written = input.replace(/^[a-z]+:[\/\\]*|[\/\\?#:].*$/gi, "").normalize("NFKC")
      .toLowerCase().split(/[.\u3002\uff0e\uff61]/).filter(l => l !== "");
    const ascii = host.split(".");
    const mine = ascii.map((l, i) => {
      const w = written[written.length - ascii.length + i] || "";
      return w.startsWith("xn--") ? l : tr46.toUnicode(l, { checkBidi: true, checkJoiners: true }).domain;
    });
    const tail = s => s === "(null)" ? null : mine.slice(-s.split(".").length).join(".");
    [ps, rd] = [tail(answers[0][0]), tail(answers[0][1])];
    if (rd === null) rd = null;
  }
  rows.push([esc(input), esc(ps), esc(rd), note].join("\t"));
}
fs.writeFileSync("tests/testthat/fixtures/browser-hosts.tsv", rows.join("\n") + "\n");
