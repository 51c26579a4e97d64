// Asks Debian's chromium (through playwright-core, no browser download) for
// its default styles of XHTML elements: each element is made in an XHTML
// document whose body text is 16px, and its computed display, margins,
// paddings, font size (as a ratio to 16px), weight, style, text-align,
// white-space, list-style-type and text-decoration line are printed, one
// line per element: "name property=value ..." (lengths in px).
// Usage: node ua_styles.mjs name ...
import { chromium } from 'playwright-core';

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium',
                                        args: ['--no-sandbox'] });
const page = await browser.newPage();
await page.setContent('<!DOCTYPE html><html><body style="font-size:16px"><div id="c"></div>' +
                      '</body></html>');
const lines = await page.evaluate((names) => names.map((name) => {
  const element = document.createElementNS('http://www.w3.org/1999/xhtml', name);
  if (name === 'a') element.setAttribute('href', '#x');
  document.getElementById('c').appendChild(element);
  const s = getComputedStyle(element);
  const px = (v) => String(Math.round(parseFloat(v) * 100) / 100);
  const values = {
    display: s.display,
    'margin-top': px(s.marginTop), 'margin-right': px(s.marginRight),
    'margin-bottom': px(s.marginBottom), 'margin-left': px(s.marginLeft),
    'padding-top': px(s.paddingTop), 'padding-right': px(s.paddingRight),
    'padding-bottom': px(s.paddingBottom), 'padding-left': px(s.paddingLeft),
    'font-size': String(Math.round(parseFloat(s.fontSize) / 16 * 100) / 100),
    'font-weight': s.fontWeight, 'font-style': s.fontStyle, 'text-align': s.textAlign,
    'white-space': s.whiteSpace, 'list-style-type': s.listStyleType,
    'text-decoration': s.textDecorationLine,
  };
  element.remove();
  return name + ' ' + Object.entries(values).map(([k, v]) => `${k}=${v}`).join(' ');
}), process.argv.slice(2));
console.log(lines.join('\n'));
await browser.close();
