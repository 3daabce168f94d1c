// SPDX-License-Identifier: MIT
// The browser engine a test runs in: LV_TEST_BROWSER=chromium (the default),
// firefox or webkit. Chromium and Firefox ESR through puppeteer-core (the
// DevTools protocol, WebDriver BiDi), WebKit through webdriver.mjs. A test
// skips (77) with one line only when its engine is not installed; an
// installed engine that does not start fails it, but for Chromium's sandbox
// where the system gives it none (a non-root user in a chroot), which is
// said and skipped.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {MINIBROWSER, WEBKIT_DRIVER, XVFB, launchWebKit} from './webdriver.mjs';

export function engine() {
  const e = process.env.LV_TEST_BROWSER || 'chromium';
  if (!['chromium', 'firefox', 'webkit'].includes(e)) {
    console.log(`FAIL: LV_TEST_BROWSER=${e} is none of chromium, firefox, webkit`);
    process.exit(1);
  }
  return e;
}
export function engineLabel() { return {chromium: 'Chromium', firefox: 'Firefox', webkit: 'WebKit'}[engine()]; }

function installed(name) {
  if (name === 'chromium') return ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find((p) => fs.existsSync(p));
  if (name === 'firefox') return ['/usr/bin/firefox-esr', '/usr/bin/firefox'].find((p) => fs.existsSync(p));
  return fs.existsSync(WEBKIT_DRIVER) && MINIBROWSER && fs.existsSync(XVFB) ? WEBKIT_DRIVER : null;
}
const packages = {chromium: 'chromium', firefox: 'firefox-esr',
                  webkit: 'webkit2gtk-driver, libwebkit2gtk-4.1-0 and xvfb'};

function notStarted(name, e) {
  const line = String(e && e.message || e).split('\n').find((l) => l.trim()) || String(e);
  // Chromium's sandbox needs user namespaces or a setuid helper, which a
  // chroot does not give a non-root user: a property of the system.
  if (name === 'chromium' && process.getuid && process.getuid() !== 0 && /sandbox/i.test(String(e && e.message))) {
    console.log('SKIP: Chromium\'s sandbox cannot run here (a non-root user where the system gives it none): ' + line);
    process.exit(77);
  }
  console.log(`FAIL: ${name} is installed but did not start: ${line}`);
  process.exit(1);
}

// WebDriver BiDi names keys by what they type: a code a test gives (Space,
// KeyZ, Digit1) goes as its key.
// Enter is the main keyboard's (WebDriver's Return), not the keypad's.
function asKey(k) {
  if (k === 'Space') return ' ';
  if (k === 'Enter') return '\uE006';
  const m = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(k);
  return m ? (m[1] ? m[1].toLowerCase() : m[2]) : k;
}
function pagesTakeCodes(browser) {
  const patch = (page) => {
    for (const f of ['down', 'up', 'press']) {
      const was = page.keyboard[f].bind(page.keyboard);
      page.keyboard[f] = (k, ...rest) => was(asKey(k), ...rest);
    }
    return page;
  };
  const wrap = (owner) => {
    const newPage = owner.newPage.bind(owner);
    owner.newPage = async (...a) => patch(await newPage(...a));
  };
  wrap(browser);
  const create = browser.createBrowserContext.bind(browser);
  browser.createBrowserContext = async (...a) => { const c = await create(...a); wrap(c); return c; };
}

// The browser of this test's engine, with a fresh profile removed at its
// close. `args`: Chromium's extra switches; `scale`: the device pixel ratio
// the whole browser runs at (Firefox and WebKit, where a page cannot be
// given one of its own).
export async function launchBrowser(puppeteer, {engine: name = engine(), args: extra = [], scale = 0} = {}) {
  const executable = installed(name);
  if (!executable) {
    console.log(`SKIP: ${name} is not installed (the test packages: ${packages[name]})`);
    process.exit(77);
  }
  if (name === 'webkit') {
    try {
      const b = await launchWebKit({scale: scale || 1});
      return b;
    } catch (e) {
      return notStarted(name, e);
    }
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-browser-'));
  let browser;
  try {
    if (name === 'firefox') {
      const prefs = {'media.autoplay.default': 0, 'media.volume_scale': '0.0', 'dom.disable_beforeunload': true};
      if (scale) prefs['layout.css.devPixelsPerPx'] = String(scale);
      browser = await puppeteer.launch({browser: 'firefox', executablePath: executable, headless: true, userDataDir: profile,
                                        protocolTimeout: 120000, extraPrefsFirefox: prefs});
    } else {
      const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                    '--disable-component-update', '--disable-sync', '--mute-audio', `--user-data-dir=${profile}`,
                    '--autoplay-policy=no-user-gesture-required', ...extra];
      if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
      browser = await puppeteer.launch({executablePath: executable, args, headless: true, protocolTimeout: 120000});
    }
  } catch (e) {
    fs.rmSync(profile, {recursive: true, force: true});
    return notStarted(name, e);
  }
  browser.engine = name;
  if (name === 'firefox') pagesTakeCodes(browser);
  const close = browser.close.bind(browser);
  browser.close = async () => { await close(); fs.rmSync(profile, {recursive: true, force: true}); };
  return browser;
}
