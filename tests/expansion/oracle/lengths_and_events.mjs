// Asks Debian's chromium (through playwright-core, no browser download) for
// the two things the expansion tests compare with a browser:
//   - computed margin-left of a 16px paragraph in a 500px body, with the
//     root font size 14px, for lengths in every unit the splicing layer
//     resolves;
//   - the order in which bubble-phase listeners run, with stopPropagation,
//     stopImmediatePropagation and preventDefault.
// Prints one JSON object. Usage: node lengths_and_events.mjs
import { chromium } from 'playwright-core';

const lengths = ['50%', '12.5%', '1in', '0.7in', '2.54cm', '1.3cm', '25.4mm', '7.5mm', '72pt',
                 '11pt', '6pc', '1.25pc', '10px', '2rem', '0.85rem', '2em', '1.5em'];

// Each case: listeners as [element, tag, action] in registration order;
// action one of '', 'stop', 'stopImmediate', 'prevent'.
const eventCases = {
  chain: { bubbles: true, cancelable: false,
           listeners: [['span', 't', ''], ['p', 'a', ''], ['div', 'b', ''], ['body', 'c', '']] },
  noBubbles: { bubbles: false, cancelable: false,
               listeners: [['span', 't', ''], ['p', 'a', ''], ['body', 'c', '']] },
  stop: { bubbles: true, cancelable: false,
          listeners: [['span', 's1', 'stop'], ['span', 's2', ''], ['p', 'p1', '']] },
  stopImmediate: { bubbles: true, cancelable: false,
                   listeners: [['span', 's1', 'stopImmediate'], ['span', 's2', ''],
                               ['p', 'p1', '']] },
  preventCancelable: { bubbles: true, cancelable: true, listeners: [['span', 's', 'prevent']] },
  preventFixed: { bubbles: true, cancelable: false, listeners: [['span', 's', 'prevent']] },
};

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium',
                                        args: ['--no-sandbox'] });
const page = await browser.newPage();
await page.setContent('<!DOCTYPE html><html style="font-size:14px"><body style="margin:0;' +
                      'width:500px"><div><p style="margin:0;font-size:16px" id="x">' +
                      '<span>text</span></p></div></body></html>');
const result = { lengths: {}, events: {} };
for (const text of lengths) {
  result.lengths[text] = await page.evaluate((t) => {
    const p = document.getElementById('x');
    p.style.marginLeft = t;
    return parseFloat(getComputedStyle(p).marginLeft);
  }, text);
}
for (const [name, c] of Object.entries(eventCases)) {
  result.events[name] = await page.evaluate((c) => {
    const log = [];
    const removers = [];
    for (const [where, tag, action] of c.listeners) {
      const element = where === 'p' ? document.getElementById('x') : document.querySelector(where);
      const listener = (e) => {
        log.push(`${tag}@${where}:${e.eventPhase}`);
        if (action === 'stop') e.stopPropagation();
        if (action === 'stopImmediate') e.stopImmediatePropagation();
        if (action === 'prevent') e.preventDefault();
      };
      element.addEventListener('click', listener);
      removers.push(() => element.removeEventListener('click', listener));
    }
    const event = new Event('click', { bubbles: c.bubbles, cancelable: c.cancelable });
    const notPrevented = document.querySelector('span').dispatchEvent(event);
    removers.forEach((r) => r());
    return { log, notPrevented };
  }, c);
}
await browser.close();
console.log(JSON.stringify(result, null, 1));
