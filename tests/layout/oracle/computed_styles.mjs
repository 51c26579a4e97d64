// Asks Debian's chromium (through playwright-core, no browser download) for
// the computed font sizes, line heights, margins and paddings of the cases
// in tests/layout/computed_styles_test.cc, at a root font size of 16px in a
// body 200px wide. Each case is a parent and a child with their styles; the
// value is the child's. Writes "case property value" lines to stdout:
//   node computed_styles.mjs > ../../data/layout/chromium_computed_styles.txt
import { chromium } from 'playwright-core';

const cases = [
  ['size-small', '', 'font-size:small', 'fontSize'],
  ['size-large', '', 'font-size:large', 'fontSize'],
  ['size-xx-large', '', 'font-size:xx-large', 'fontSize'],
  ['size-xx-small', '', 'font-size:xx-small', 'fontSize'],
  ['size-larger', '', 'font-size:larger', 'fontSize'],
  ['size-larger-twice', 'font-size:larger', 'font-size:larger', 'fontSize'],
  ['size-percent', 'font-size:20px', 'font-size:150%', 'fontSize'],
  ['size-em', 'font-size:20px', 'font-size:1.5em', 'fontSize'],
  ['size-pt', '', 'font-size:12pt', 'fontSize'],
  ['size-rem', 'font-size:30px', 'font-size:2rem', 'fontSize'],
  ['line-factor', '', 'font-size:14px;line-height:1.5', 'lineHeight'],
  ['line-factor-inherited', 'font-size:14px;line-height:1.5', 'font-size:20px', 'lineHeight'],
  ['line-percent-inherited', 'font-size:14px;line-height:150%', 'font-size:20px', 'lineHeight'],
  ['line-em-inherited', 'font-size:14px;line-height:1.5em', 'font-size:20px', 'lineHeight'],
  ['line-px', '', 'font-size:14px;line-height:17.5px', 'lineHeight'],
  ['margin-pair-left', '', 'margin:10px 20px;margin-left:5px', 'margin'],
  ['margin-em', '', 'margin:2em', 'margin'],
  ['margin-em-rounding', '', 'font-size:15px;margin:1.5em', 'margin'],
  ['margin-percent', '', 'margin-top:50%', 'margin'],
  ['margin-negative', '', 'margin:-6px', 'margin'],
  ['padding-negative', '', 'padding:-3px;padding-left:2px', 'padding'],
  ['padding-three', '', 'padding:1px 2px 3px', 'padding'],
  ['margin-in', '', 'margin-left:0.7in', 'margin'],
  ['margin-cm', '', 'margin-left:1.3cm', 'margin'],
  ['margin-mm', '', 'margin-left:7.5mm', 'margin'],
  ['margin-pt', '', 'margin-left:11pt', 'margin'],
  ['margin-pc', '', 'margin-left:1.25pc', 'margin'],
  ['margin-rem', '', 'margin-left:0.85rem', 'margin'],
  ['margin-percent-fraction', '', 'margin-left:12.5%', 'margin'],
  ['padding-percent', '', 'padding-right:10%', 'padding'],
  ['line-pt', '', 'line-height:12pt', 'lineHeight'],
  ['line-rem', 'font-size:10px', 'line-height:1.5rem', 'lineHeight'],
];

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium',
                                        args: ['--no-sandbox'] });
const page = await browser.newPage();
await page.setContent('<!DOCTYPE html><html style="font-size:16px"><body style="margin:0;' +
                      'width:200px"><div id="p"><div id="c">text</div></div></body></html>');
for (const [name, parentStyle, childStyle, property] of cases) {
  const value = await page.evaluate(([parentStyle, childStyle, property]) => {
    const parent = document.getElementById('p');
    const child = document.getElementById('c');
    parent.setAttribute('style', parentStyle);
    child.setAttribute('style', childStyle);
    const s = getComputedStyle(child);
    if (property === 'margin' || property === 'padding') {
      return ['Top', 'Right', 'Bottom', 'Left'].map((side) => parseFloat(s[property + side])).join(',');
    }
    return String(parseFloat(s[property]));
  }, [parentStyle, childStyle, property]);
  console.log(name, property, value);
}
await browser.close();
