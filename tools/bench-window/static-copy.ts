// The static copy of the pairing screen, the window benchmark's floor for the first screen: the
// DOM and CSS the built client draws in the real program for a pairing ticket of the stand-in, the
// same QR code, and no script. Run in an isolated session while nothing else listens on the
// service's port:
//   node --import tsx tools/bench-window/static-copy.ts OUTPUT.html
import { writeFile } from 'node:fs/promises';
import { StandInControl } from '../../e2e/stand-in/control';
import { startStandIn } from '../../e2e/stand-in/server';
import {
  endLaunched,
  launchThroughDriver,
  SERVICE_PORT,
  type Launched,
} from '../../e2e/webdriver/program';

// In the page: every style rule the document holds (its sheets and those made by script) in one
// style element, images as data: addresses, and neither scripts nor links to load.
const SNAPSHOT = `
const done = arguments[arguments.length - 1];
const asDataUrl = async (url) => {
  const blob = await (await fetch(url)).blob();
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.readAsDataURL(blob);
  });
};
(async () => {
  const css = [...document.styleSheets]
    .map((sheet) => [...sheet.cssRules].map((rule) => rule.cssText).join('\\n'))
    .join('\\n');
  const copy = document.documentElement.cloneNode(true);
  copy.querySelectorAll('script, link, style, noscript').forEach((node) => node.remove());
  const images = [...copy.querySelectorAll('img[src]')];
  for (const image of images) {
    const source = new URL(image.getAttribute('src'), location.href).href;
    if (!source.startsWith('data:')) image.setAttribute('src', await asDataUrl(source));
  }
  const style = document.createElement('style');
  style.textContent = css;
  copy.querySelector('head').append(style);
  done('<!doctype html>\\n' + copy.outerHTML);
})().catch((error) => done('error: ' + error));
`;

const [output] = process.argv.slice(2);
if (output === undefined) {
  console.error('usage: static-copy.ts OUTPUT.html');
  process.exit(2);
}

const service = await startStandIn({ port: SERVICE_PORT });
let launched: Launched | null = null;
try {
  const tavlo = await launchThroughDriver(new StandInControl(service.url), {}, (started) => {
    launched = started;
  });
  await tavlo.waitForPairing();
  const html = await tavlo.session.executeAsync(SNAPSHOT);
  if (typeof html !== 'string' || !html.startsWith('<!doctype html>')) {
    throw new Error(`the pairing screen could not be copied: ${String(html)}`);
  }
  await writeFile(output, html);
} finally {
  await endLaunched(launched);
  await service.close();
}
