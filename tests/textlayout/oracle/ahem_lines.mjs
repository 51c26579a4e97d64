// Asks Debian's chromium (through playwright-core, no browser download) how
// the paragraphs of tests/textlayout/quality_engine_test.cc break in Ahem at
// 10px in a box 200px wide (and 100px for the two-run case): for every line,
// the offsets of its first and last laid-out character and the x of every
// character on it, from Range.getClientRects. Writes one line per line:
//   case line firstOffset lastOffset x0 x1 ...
// Run with the corpus present:
//   node ahem_lines.mjs > ../../data/textlayout/chromium_ahem_lines.txt
import { chromium } from 'playwright-core';
import { readFileSync } from 'node:fs';

const ahem = readFileSync('/work/shared/corpus/fonts/Ahem.ttf').toString('base64');
const cases = [
  ['spaces', 200, 'normal', 'aaaa bbbb cccc dddd eeee ffff'],
  ['full-line', 200, 'normal', 'aaaaaaaaaaaaaaaaaaaa bb'],
  ['long-word', 200, 'normal', 'aaaaaaaaaaaaaaaaaaaaaaaaa b'],
  ['glyphs', 60, 'normal', 'ab cd efg'],
  ['pre-start', 100, 'pre', 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bbbb'],
];

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium',
                                        args: ['--no-sandbox'] });
const page = await browser.newPage();
for (const [name, width, whiteSpace, text] of cases) {
  await page.setContent('<!DOCTYPE html><style>@font-face{font-family:Ahem;src:url(data:font/ttf;base64,' +
                        ahem + ')}</style><body style="margin:0"><div id="p" style="font:10px/10px Ahem;' +
                        'width:' + width + 'px;white-space:' + whiteSpace + '"></div></body>');
  await page.evaluate(() => document.fonts.load('10px Ahem'));
  const lines = await page.evaluate((text) => {
    const p = document.getElementById('p');
    p.textContent = text;
    const node = p.firstChild;
    const range = document.createRange();
    const rows = new Map();
    for (let i = 0; i < text.length; ++i) {
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const rects = range.getClientRects();
      if (rects.length === 0 || rects[0].width === 0) continue;
      const y = rects[0].top;
      if (!rows.has(y)) rows.set(y, []);
      rows.get(y).push([i, rects[0].left]);
    }
    return [...rows.keys()].sort((a, b) => a - b).map((y) => rows.get(y));
  }, text);
  lines.forEach((chars, k) => {
    console.log([name, k, chars[0][0], chars[chars.length - 1][0], ...chars.map((c) => c[1])].join(' '));
  });
}
await browser.close();
