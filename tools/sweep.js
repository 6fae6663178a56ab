// Every code point (but surrogates) as "a?b.com" and "?.com": the host the
// URL Standard's reference implementation gives each, for tools/sweep.R.
//   npm install --prefix /tmp/ref whatwg-url@17.3.2
//   NODE_PATH=/tmp/ref/node_modules node tools/sweep.js > /tmp/sweep.tsv
const { URL } = require("whatwg-url");
const host = (s) => {
  try { return new URL("http://" + s + "/").hostname; } catch (e) { return "NA"; }
};
const out = [];
for (let cp = 0; cp < 0x110000; cp++) {
  if (cp >= 0xd800 && cp <= 0xdfff) continue;
  const ch = String.fromCodePoint(cp);
  out.push(`${cp}\t${host("a" + ch + "b.com")}\t${host(ch + ".com")}`);
  if (out.length === 65536) { process.stdout.write(out.join("\n") + "\n"); out.length = 0; }
}
process.stdout.write(out.join("\n") + "\n");
