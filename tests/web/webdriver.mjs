// SPDX-License-Identifier: MIT
// WebKit for the browser tests: WebKitGTK's MiniBrowser under a virtual X
// server, driven by WebKitWebDriver through the W3C WebDriver protocol. The
// pages it gives answer the part of puppeteer's Page the tests use (goto,
// evaluate, waitForFunction, click, $, keyboard, screenshot, ...), so one
// test runs in every engine.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const WEBKIT_DRIVER = '/usr/bin/WebKitWebDriver';
export const MINIBROWSER = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
                            '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
                            '/usr/libexec/webkit2gtk-4.1/MiniBrowser'].find((p) => fs.existsSync(p)) || null;
export const XVFB = '/usr/bin/Xvfb';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Scripts a test asks to run before a page's own (evaluateOnNewDocument):
// WebDriver has no such call, so the test server puts them at the top of
// index.html for the address that carries `lvp=ID` (the site's service
// worker, which would serve it from its cache, is unregistered first).
export const pageScripts = new Map();
let pageIds = 0;
// What every driven page runs first: its console lines and errors kept for
// the test, which reads them with each call.
const CONSOLE_HOOK = `(() => {
  const kept = window.__lvConsole = [];
  for (const type of ['log', 'info', 'warn', 'error']) {
    const was = console[type].bind(console);
    console[type] = (...a) => { kept.push({type, text: a.map(String).join(' ')}); was(...a); };
  }
  window.addEventListener('error', (e) => kept.push({type: 'pageerror', text: String(e.message)}));
  window.addEventListener('unhandledrejection', (e) => kept.push({type: 'pageerror', text: String(e.reason && e.reason.message || e.reason)}));
})();`;

// What this process started goes with it, however it ends: the X server,
// the drivers and the browsers they started.
const started = new Set();
function childrenOf(pid) {
  const out = [];
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      if (Number(fs.readFileSync(`/proc/${d}/stat`, 'latin1').replace(/^.*\) /s, '').split(' ')[1]) === pid) out.push(Number(d));
    } catch (e) { /* gone */ }
  }
  return out;
}
function killTree(pid) {
  for (const c of childrenOf(pid)) killTree(c);
  try { process.kill(pid, 'SIGKILL'); } catch (e) { /* gone */ }
}
function track(child) {
  started.add(child);
  child.on('exit', () => started.delete(child));
  return child;
}
const profiles = new Set();
process.on('exit', () => {
  for (const c of started) killTree(c.pid);
  for (const p of profiles) try { fs.rmSync(p, {recursive: true, force: true, maxRetries: 3}); } catch (e) { /* left */ }
});

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => resolve(p)); });
  });
}

// A virtual X server on a free display; resolves to {display, process}.
export function startXvfb() {
  return new Promise((resolve, reject) => {
    const x = track(spawn(XVFB, ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp', '-noreset'],
                    {stdio: ['ignore', 'ignore', 'pipe', 'pipe']}));
    let out = '', err = '';
    x.stderr.on('data', (d) => { err += d; });
    x.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve({display: ':' + out.trim(), process: x});
    });
    x.on('exit', (code) => reject(new Error('Xvfb exited (' + code + '): ' + err.trim().split('\n').pop())));
  });
}

// Puppeteer's key names (a key or a code) as WebDriver's characters.
const SPECIAL = {
  Enter: '\uE007', NumpadEnter: '\uE007', Escape: '\uE00C', Tab: '\uE004', Backspace: '\uE003', Space: ' ',
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015', Shift: '\uE008',
  ShiftLeft: '\uE008', Control: '\uE009', ControlLeft: '\uE009', Alt: '\uE00A', AltLeft: '\uE00A', Delete: '\uE017',
  Home: '\uE011', End: '\uE010', PageUp: '\uE00E', PageDown: '\uE00F',
};
for (let i = 1; i <= 12; ++i) SPECIAL['F' + i] = String.fromCharCode(0xE031 + i - 1);
export function webdriverKey(key) {
  if (SPECIAL[key]) return SPECIAL[key];
  let m = /^Key([A-Z])$/.exec(key);
  if (m) return m[1].toLowerCase();
  m = /^Digit([0-9])$/.exec(key);
  if (m) return m[1];
  if ([...key].length === 1) return key;
  throw new Error('no WebDriver character for the key ' + key);
}

// A function or an expression, with its arguments, as a script for
// "execute async": its value (awaited) and the console lines since the last
// call come back together.
function asyncScript(fn) {
  const body = typeof fn === 'function' ? `(${fn.toString()}).apply(null, args)` : `(${fn})`;
  return `const done = arguments[arguments.length - 1];
const args = Array.prototype.slice.call(arguments, 0, -1);
const drain = () => (window.__lvConsole ? window.__lvConsole.splice(0) : []);
Promise.resolve().then(() => ${body}).then(
  (v) => done({v: v === undefined ? null : v, c: drain()}),
  (e) => done({e: String(e && e.message || e), c: drain()}));`;
}

// One WebDriver session: one MiniBrowser, whose windows are the pages of
// one browser context (they share a store). Commands go one at a time, each
// to its page's window.
class Session {
  constructor(engine) {
    this.engine = engine;
    this.current = null;
    this.chain = Promise.resolve();
  }
  async start() {
    this.port = await freePort();
    const env = {...process.env, DISPLAY: this.engine.display};
    if (this.engine.scale !== 1) env.GDK_SCALE = String(this.engine.scale);
    // A profile of its own: its caches and settings, removed at the end.
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-webkit-'));
    profiles.add(this.profile);
    for (const [k, d] of [['HOME', ''], ['XDG_CACHE_HOME', 'cache'], ['XDG_DATA_HOME', 'data'], ['XDG_CONFIG_HOME', 'config']]) {
      env[k] = path.join(this.profile, d);
    }
    this.driver = track(spawn(WEBKIT_DRIVER, ['--port=' + this.port], {env, stdio: ['ignore', 'ignore', 'pipe']}));
    this.driverLog = '';
    this.driver.stderr.on('data', (d) => { this.driverLog = (this.driverLog + d).slice(-4000); });
    const caps = {capabilities: {alwaysMatch: {'webkitgtk:browserOptions': {binary: MINIBROWSER, args: ['--automation']}}}};
    let last = null;
    for (let i = 0; i < 100; ++i) {
      try {
        const r = await this.raw('POST', '/session', caps);
        this.id = r.sessionId;
        break;
      } catch (e) {
        last = e;
        if (this.driver.exitCode !== null) break;
        await sleep(50);
      }
    }
    if (!this.id) throw new Error('WebKit did not start: ' + (last && last.message) + ' ' + this.driverLog.trim());
    await this.cmd('POST', '/timeouts', {script: 180000, pageLoad: 120000, implicit: 0});
    // A page closed leaves its window to the next page asked for.
    this.free = [await this.cmd('GET', '/window')];
    return this;
  }
  async raw(method, url, body) {
    const r = await fetch(`http://127.0.0.1:${this.port}${url}`, {
      method, headers: {'Content-Type': 'application/json'}, body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(200000)});
    const j = await r.json();
    if (!r.ok || (j.value && j.value.error)) {
      const v = j.value || {};
      const why = v.error === 'invalid session id' && this.driverLog ? ' (the driver said: ' + this.driverLog.trim().slice(-600) + ')' : '';
      throw Object.assign(new Error(`${method} ${url}: ${v.error}: ${v.message}${why}`), {webdriver: v.error});
    }
    return j.value;
  }
  cmd(method, url, body) { return this.raw(method, `/session/${this.id}${url}`, body); }
  // Runs `what` with the page's window current, after every earlier call.
  on(handle, what) {
    const run = this.chain.then(async () => {
      if (this.current !== handle) {
        await this.cmd('POST', '/window', {handle});
        this.current = handle;
      }
      return what();
    });
    this.chain = run.catch(() => {});
    return run;
  }
  async newPage() {
    let handle;
    if (this.free.length) {
      handle = this.free.pop();
    } else {
      handle = (await this.chain.then(() => this.cmd('POST', '/window/new', {type: 'tab'}))).handle;
    }
    return new WebKitPage(this, handle);
  }
  async close() {
    try { await this.raw('DELETE', `/session/${this.id}`); } catch (e) { /* gone already */ }
    killTree(this.driver.pid);
    // Its last processes may still be writing there a moment.
    try { fs.rmSync(this.profile, {recursive: true, force: true, maxRetries: 5, retryDelay: 100}); } catch (e) { /* left in tmp */ }
  }
}

class WebKitPage {
  constructor(session, handle) {
    this.session = session;
    this.handle = handle;
    this.listeners = {console: [], pageerror: []};
    this.before = [];
    this.keyboard = {
      down: (k) => this.keys([{type: 'keyDown', value: webdriverKey(k)}]),
      up: (k) => this.keys([{type: 'keyUp', value: webdriverKey(k)}]),
      press: (k) => this.keys([{type: 'keyDown', value: webdriverKey(k)}, {type: 'keyUp', value: webdriverKey(k)}]),
    };
  }
  cmd(method, url, body) { return this.session.on(this.handle, () => this.session.cmd(method, url, body)); }
  on(event, fn) { if (this.listeners[event]) this.listeners[event].push(fn); return this; }
  deliver(lines) {
    for (const l of lines || []) {
      if (l.type === 'pageerror') for (const fn of this.listeners.pageerror) fn({message: l.text});
      else for (const fn of this.listeners.console) fn({type: () => l.type, text: () => l.text});
    }
  }
  async evaluateOnNewDocument(fn, ...args) {
    this.before.push(typeof fn === 'function' ? `(${fn.toString()}).apply(null, ${JSON.stringify(args)});` : String(fn));
  }
  async goto(url) {
    if (this.before.length) {
      // Scripts to run first must reach the page from the server: the
      // site's service worker, if one serves here, goes first (the store
      // stays as it is).
      await this.cmd('POST', '/url', {url: new URL('/lv-no-page', url).href});
      await this.evaluate(() => (navigator.serviceWorker ? navigator.serviceWorker.getRegistrations()
        .then((rs) => Promise.all(rs.map((r) => r.unregister()))) : null)).catch(() => {});
    }
    const id = String(++pageIds);
    pageScripts.set(id, [CONSOLE_HOOK, ...this.before].join('\n'));
    const u = new URL(url);
    u.searchParams.set('lvp', id);
    await this.cmd('POST', '/url', {url: u.href});
  }
  async reload() { await this.cmd('POST', '/refresh', {}); }
  async bringToFront() {}
  async evaluate(fn, ...args) {
    const r = await this.cmd('POST', '/execute/async', {script: asyncScript(fn), args});
    this.deliver(r.c);
    if (r.e !== undefined) throw new Error('evaluate: ' + r.e);
    return r.v;
  }
  async waitForFunction(fn, options = {}, ...args) {
    const timeout = options.timeout === undefined ? 30000 : options.timeout;
    const polling = typeof options.polling === 'number' ? options.polling : 50;
    const until = Date.now() + timeout;
    let lastError = null;
    for (;;) {
      try {
        const v = await this.evaluate(fn, ...args);
        if (v) return {jsonValue: async () => v};
        lastError = null;
      } catch (e) {
        // A page between two documents answers nothing for a moment.
        lastError = e;
      }
      if (timeout && Date.now() > until) {
        throw new Error(`waitForFunction timed out after ${timeout} ms` + (lastError ? ': ' + lastError.message : ''));
      }
      await sleep(polling);
    }
  }
  async waitForSelector(selector, options = {}) {
    const visible = !!options.visible;
    await this.waitForFunction((s, v) => {
      const el = document.querySelector(s);
      if (!el) return false;
      if (!v) return true;
      const r = el.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== 'hidden';
    }, {timeout: options.timeout}, selector, visible);
    return this.$(selector);
  }
  async waitForNavigation(options = {}) {
    const before = await this.evaluate(() => window.__lvNavigation || (window.__lvNavigation = Math.random()));
    await this.waitForFunction((b) => document.readyState === 'complete' && window.__lvNavigation !== b,
                               {timeout: options.timeout || 30000}, before);
  }
  async $(selector) {
    try {
      const r = await this.cmd('POST', '/element', {using: 'css selector', value: selector});
      return new WebKitElement(this, Object.values(r)[0]);
    } catch (e) {
      if (e.webdriver === 'no such element') return null;
      throw e;
    }
  }
  // As puppeteer clicks: a press at the middle of the element, whatever
  // lies over it there.
  async click(selector) {
    const at = await this.evaluate((s) => {
      const el = document.querySelector(s);
      if (!el) return null;
      el.scrollIntoView({block: 'nearest', inline: 'nearest'});
      const r = el.getBoundingClientRect();
      return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
    }, selector);
    if (!at) throw new Error('no element for ' + selector);
    await this.cmd('POST', '/actions', {actions: [{type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'}, actions: [
      {type: 'pointerMove', x: at[0], y: at[1], origin: 'viewport'}, {type: 'pointerDown', button: 0},
      {type: 'pointerUp', button: 0}]}]});
  }
  async keys(actions) {
    await this.cmd('POST', '/actions', {actions: [{type: 'key', id: 'keyboard', actions}]});
  }
  async setViewport({width, height, deviceScaleFactor = 1}) {
    if (deviceScaleFactor !== this.session.engine.scale) {
      throw new Error(`WebKit here runs at a device pixel ratio of ${this.session.engine.scale}, not ${deviceScaleFactor}`);
    }
    // The window's size is the page's plus what MiniBrowser draws around it.
    for (let i = 0; i < 3; ++i) {
      const inner = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
      const rect = await this.cmd('GET', '/window/rect');
      if (inner[0] === width && inner[1] === height) return;
      await this.cmd('POST', '/window/rect', {width: rect.width + width - inner[0], height: rect.height + height - inner[1]});
    }
  }
  // A PNG of the page's viewport at device resolution.
  async screenshot() {
    return Buffer.from(await this.cmd('GET', '/screenshot'), 'base64');
  }
  // A page closed is gone with its document (one only navigated away from
  // could stay in the back-forward cache, holding its store open); a window
  // is left for the next page, as a session lives while it has one.
  async close() {
    if (this.session.closing) return;
    await this.session.on(this.handle, async () => {
      const next = (await this.session.cmd('POST', '/window/new', {type: 'tab'})).handle;
      await this.session.cmd('DELETE', '/window');
      this.session.current = null;
      this.session.free.push(next);
    });
  }
}

class WebKitElement {
  constructor(page, id) { this.page = page; this.id = id; }
  async click() { await this.page.cmd('POST', `/element/${this.id}/click`, {}); }
  async uploadFile(...paths) { await this.page.cmd('POST', `/element/${this.id}/value`, {text: paths.join('\n')}); }
}

// A browser of MiniBrowser sessions on one virtual X server; `scale`
// (1 or 2: GTK scales by whole numbers) is its device pixel ratio.
export async function launchWebKit({scale = 1} = {}) {
  const x = await startXvfb();
  const engine = {display: x.display, scale};
  const sessions = new Set();
  const open = async () => {
    const s = await new Session(engine).start();
    sessions.add(s);
    return s;
  };
  const context = (s) => ({
    newPage: () => s.newPage(),
    close: async () => { sessions.delete(s); s.closing = true; await s.close(); },
  });
  let main = null;
  const browser = {
    engine: 'webkit',
    async newPage() {
      if (!main) main = await open();
      return main.newPage();
    },
    async createBrowserContext() { return context(await open()); },
    process: () => null,
    async close() {
      for (const s of sessions) { s.closing = true; await s.close(); }
      killTree(x.process.pid);
    },
  };
  // The engine must start here, or the test fails with the reason.
  main = await open();
  return browser;
}
