// SPDX-License-Identifier: MIT
// Crisp on every screen: every game pixel is drawn as one whole square of
// device pixels, on whole device pixels, at each device pixel ratio the
// engine can be given, upright and on its side; the picture takes the
// height really free (1280 x 800 gives 672 px). The page shows a frame
// whose every pixel says where it is; a screenshot at device resolution is
// read back pixel by pixel.
// Usage: node crisp_test.mjs SITE_DIR SOURCE_DIR HEADLESS_PLAYER
import {check, engine, engineLabel, failed, launchBrowser, loadPuppeteer, pngPixels, serveSite} from './harness.mjs';

const [siteDir, sourceDir] = process.argv.slice(2);
const puppeteer = loadPuppeteer(sourceDir);
const server = await serveSite(siteDir, sourceDir);
const name = engine();
// The ratios each engine can be given here: Chromium any, per page;
// Firefox those whose device pixel is a whole number of its 1/60 px units,
// per browser; WebKitGTK the whole ones GTK scales by, per browser.
const RATIOS = {chromium: [1, 1.25, 1.5, 2, 2.625, 3], firefox: [1, 1.25, 1.5, 2, 3], webkit: [1, 2]}[name];
console.log(`note: in ${engineLabel()}, at device pixel ratios ${RATIOS.join(', ')}`);

// The frame: red is the game column, green the row, blue the parity.
const PATTERN = `(() => {
  const px = new Uint8ClampedArray(224 * 224 * 4);
  for (let y = 0; y < 224; ++y) for (let x = 0; x < 224; ++x) {
    const i = (y * 224 + x) * 4;
    px[i] = x; px[i + 1] = y; px[i + 2] = (x + y) & 1 ? 255 : 0; px[i + 3] = 255;
  }
  return px;
})()`;

// Reads the picture back: where it starts, the side of a game pixel, and
// how many device pixels are not the game pixel their place says.
function readBack(png, approx) {
  const {width, height, channels, data} = png;
  const at = (x, y) => { const i = (y * width + x) * channels; return [data[i], data[i + 1], data[i + 2]]; };
  const ours = ([r, g, b]) => (b === 0 || b === 255) && ((r + g) & 1) === (b === 255 ? 1 : 0);
  // The first device column and row of game pixel (0, 0), near where the
  // layout says.
  let left = -1, top = -1;
  for (let x = Math.max(0, approx.left - 3); x < Math.min(width, approx.left + 4) && left < 0; ++x) {
    const p = at(x, approx.top + Math.floor(approx.side / 2));
    if (ours(p) && p[0] === 0) left = x;
  }
  for (let y = Math.max(0, approx.top - 3); y < Math.min(height, approx.top + 4) && top < 0; ++y) {
    const p = at(approx.left + Math.floor(approx.side / 2), y);
    if (ours(p) && p[1] === 0) top = y;
  }
  if (left < 0 || top < 0) return {found: false};
  const s = approx.side / 224;
  let off = 0;
  let widths = new Set(), heights = new Set();
  const run = (get, n) => {
    const lengths = new Map();
    for (let k = 0; k < n; ++k) { const v = get(k); lengths.set(v, (lengths.get(v) || 0) + 1); }
    return new Set(lengths.values());
  };
  widths = run((k) => at(left + k, top + approx.side / 2)[0], approx.side);
  heights = run((k) => at(left + approx.side / 2, top + k)[1], approx.side);
  for (let y = 0; y < approx.side; ++y) {
    for (let x = 0; x < approx.side; ++x) {
      if (left + x >= width || top + y >= height) { ++off; continue; }
      const [r, g, b] = at(left + x, top + y);
      const gx = Math.floor(x / s), gy = Math.floor(y / s);
      if (r !== gx || g !== gy || b !== ((gx + gy) & 1 ? 255 : 0)) ++off;
    }
  }
  return {found: true, left, top, widths: [...widths], heights: [...heights], off};
}

async function showPattern(page, width, height, ratio, touch) {
  if (name === 'chromium') await page.setViewport({width, height, deviceScaleFactor: ratio, isMobile: touch, hasTouch: touch});
  else await page.setViewport({width, height, deviceScaleFactor: ratio});
  await page.goto(server.base + 'index.html?game=games/demo/demo.lvd&seed=1&fresh=1');
  // The program stands on its first frame until a key: nothing draws over
  // the frame the test puts there.
  await page.waitForFunction('window.leapvista.firstFrameMs !== null', {timeout: 30000});
  return page.evaluate(async (pattern) => {
    document.getElementById('press').hidden = true;
    const view = await import('./view.js');
    view.present(eval(pattern));
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const r = document.getElementById('view').getBoundingClientRect(), d = devicePixelRatio;
    return {left: Math.round(r.left * d), top: Math.round(r.top * d), side: Math.round(r.width * d), css: r.width, ratio: d};
  }, PATTERN);
}

async function oneCase(page, label, width, height, ratio, touch) {
  const approx = await showPattern(page, width, height, ratio, touch);
  const got = readBack(pngPixels(await page.screenshot()), approx);
  const whole = approx.side % 224 === 0;
  check(got.found && whole && got.off === 0 && got.widths.length === 1 && got.heights.length === 1 &&
        got.widths[0] === approx.side / 224 && got.heights[0] === approx.side / 224,
        `${label} at ratio ${ratio} (${width} x ${height}): ${approx.side} device px (${approx.css.toFixed(3)} CSS px)` +
        (got.found ? `, game pixels ${got.widths.join('/')} x ${got.heights.join('/')} device px, ${got.off} device px off`
                   : ', the frame was not found in the screenshot'));
  return approx;
}

if (name === 'chromium') {
  const browser = await launchBrowser(puppeteer);
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log('page error: ' + e.message));
  for (const ratio of RATIOS) {
    await oneCase(page, 'a phone upright', 392, 848, ratio, true);
    await oneCase(page, 'a phone on its side', 848, 392, ratio, true);
  }
  const desk = await oneCase(page, 'a desktop', 1280, 800, 1, false);
  check(desk.side === 672, `a desktop at 1280 x 800: the picture is 672 px (${desk.side}), the height really free`);
  await browser.close();
} else {
  // One browser a ratio; the desktop layout (no touch to emulate).
  for (const ratio of RATIOS) {
    const browser = await launchBrowser(puppeteer, {scale: ratio});
    const page = await browser.newPage();
    await oneCase(page, 'upright', 390, 844, ratio, false);
    await oneCase(page, 'on its side', 844, 390, ratio, false);
    if (ratio === 1) {
      const desk = await oneCase(page, 'a desktop', 1280, 800, 1, false);
      check(desk.side === 672, `a desktop at 1280 x 800: the picture is 672 px (${desk.side}), the height really free`);
    }
    await browser.close();
  }
}
await server.close();
console.log(failed() ? `${failed()} check(s) failed` : 'all checks passed');
process.exit(failed() ? 1 : 0);
