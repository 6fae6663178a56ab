// Writes tests/testthat/fixtures/percent-hosts.tsv: URLs with each byte
// %00-%ff percent-encoded in the host, the user info and the path, and the
// host that the URL Standard's reference implementation (npm whatwg-url
// 17.3.2) gives each, in ASCII form, or NA where the URL fails.
//   npm install --prefix /tmp/ref whatwg-url@17.3.2
//   NODE_PATH=/tmp/ref/node_modules node tools/percent-table.js
// Run while writing the table, never by the tests.
const { URL } = require("whatwg-url");
const fs = require("fs");

const rows = ["input\thost"];
for (let b = 0; b < 256; b++) {
  const hex = b.toString(16).padStart(2, "0");
  for (const input of [`http://a%${hex}b.com/`, `http://u%${hex}@a.com/`, `http://a.com/p%${hex}`]) {
    let host = "NA";
    try { host = new URL(input).hostname; } catch (e) {}
    rows.push(input + "\t" + host);
  }
}
fs.writeFileSync("tests/testthat/fixtures/percent-hosts.tsv", rows.join("\n") + "\n");
