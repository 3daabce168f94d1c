// SPDX-License-Identifier: MIT
// The keyboard belongs to what has the focus: each dialog takes its keys
// as a dialog does (Escape closes or cancels, Enter and Space press the
// focused button, Shift+Tab moves inside it) and gives the focus back to
// the picture; Tab leaves the picture for the page's controls and comes
// back; a focused page button takes Enter and Space, not the game.
// Usage: node dialogs_test.mjs SITE_DIR SOURCE_DIR HEADLESS_PLAYER
import {check, clickView, engineLabel, failed, launchBrowser, loadPuppeteer, serveSite} from './harness.mjs';

const [siteDir, sourceDir] = process.argv.slice(2);
const puppeteer = loadPuppeteer(sourceDir);
const server = await serveSite(siteDir, sourceDir);
const browser = await launchBrowser(puppeteer);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
console.log('note: in ' + engineLabel());

const page = await browser.newPage();
page.on('pageerror', (e) => console.log('page error: ' + e.message));
await page.goto(server.base + 'index.html?game=games/demo/demo.lvd&seed=1&fresh=1');
await page.waitForFunction('window.leapvista.firstFrameMs !== null', {timeout: 30000});
await clickView(page);
await page.waitForFunction('window.leapvista.frame > 110', {timeout: 30000});

const TITLE = 1;
const state = () => page.evaluate(() => ({
  scene: window.leapvista.scene(window.leapvista.frame),
  focus: document.activeElement ? document.activeElement.id || document.activeElement.tagName : '',
  open: [...document.querySelectorAll('dialog[open]')].map((d) => d.id),
  answers: window.testAnswers || [],
}));
async function press(key, shift = false) {
  if (shift) await page.keyboard.down('Shift');
  await page.keyboard.down(key);
  await sleep(30);
  await page.keyboard.up(key);
  if (shift) await page.keyboard.up('Shift');
  await sleep(150);
}
// A dialog of the page's own, as the program or the store opens it; its
// answer goes to window.testAnswers.
async function openDialog(kind) {
  await page.evaluate(async (k) => {
    const m = await import('./dialogs.js');
    window.testAnswers = window.testAnswers || [];
    const said = (v) => window.testAnswers.push(v === undefined ? 'closed' : v);
    if (k === 'problem') m.showProblem('A test problem').then(said);
    else if (k === 'ask') m.askDialog('Replace the save?', 'Replace', 'Keep').then(said);
    else m.messageBox('A box', 'A message', false).then(said);
  }, kind);
  await page.waitForFunction('document.querySelector("dialog[open]")', {timeout: 5000});
}

// Each dialog, each key: the dialog closes with the answer the key means,
// the game did not see the key, the picture has the focus again.
const cases = [
  ['problem', [['Enter']], 'closed'],
  ['problem', [['Escape']], 'closed'],
  ['problem', [[' ']], 'closed'],
  ['ask', [['Enter']], false],  // the focused button is the safe answer
  ['ask', [['Escape']], false],
  ['ask', [['Tab', true], [' ']], true],  // Shift+Tab to Replace, Space presses it
  ['box', [['Enter']], 'closed'],
  ['box', [['Escape']], 'closed'],
];
for (const [kind, keys, want] of cases) {
  const before = (await state()).answers.length;
  await openDialog(kind);
  for (const [k, shift] of keys) await press(k, shift);
  const s = await state();
  const what = keys.map(([k, shift]) => (shift ? 'Shift+' : '') + (k === ' ' ? 'Space' : k)).join(', ');
  check(s.open.length === 0 && s.answers.length === before + 1 && s.answers[before] === want && s.scene === TITLE &&
        s.focus === 'view',
        `${kind} dialog, ${what}: answered ${JSON.stringify(s.answers[before])} (want ${JSON.stringify(want)}), ` +
        `the game still on its title (scene ${s.scene}), the focus back on the picture (${s.focus})`);
  if (s.open.length) await page.evaluate(() => document.querySelectorAll('dialog[open]').forEach((d) => d.close()));
}

// The keys panel: Escape closes it, the focus is the picture's again.
await page.click('[data-action="keys"]');
await page.waitForFunction('document.getElementById("keys-panel").open', {timeout: 5000});
await press('Escape');
let s = await state();
check(s.open.length === 0 && s.focus === 'view' && s.scene === TITLE, `keys panel: Escape closes it, focus on ${s.focus}`);

// Enter on a focused page button presses it: the panel opens, the game
// sees no Enter.
await page.evaluate(() => document.getElementById('keys-button').focus());
await press('Enter');
s = await state();
check(s.open.includes('keys-panel') && s.scene === TITLE, `a focused Keys button: Enter opens the panel (${s.open}, scene ${s.scene})`);
await press('Escape');

// Tab leaves the picture for a control, whose Space is its own; Shift+Tab
// comes back, and Space is the game's again.
await press('Tab');
const away = await state();
const muted = await page.evaluate(() => document.getElementById('mute').checked);
await press(' ');
const after = await state();
const mutedAfter = await page.evaluate(() => document.getElementById('mute').checked);
check(away.focus !== 'view' && away.focus !== 'BODY' && after.scene === TITLE &&
      (away.focus !== 'mute' || mutedAfter !== muted),
      `Tab: the focus leaves the picture (${away.focus}); Space there is the control's, the game stays on its title (${after.scene})`);
await press('Tab', true);
const back = await state();
await press(' ');
await sleep(300);
const played = await state();
check(back.focus === 'view' && played.scene !== TITLE,
      `Shift+Tab: back on the picture (${back.focus}), where Space starts the game (scene ${played.scene})`);

// Names for what cannot say itself.
const names = await page.evaluate(() => ({
  view: document.getElementById('view').getAttribute('aria-label'),
  pad: [...document.querySelectorAll('#dpad [data-key]')].map((e) => e.getAttribute('role') + ':' + e.getAttribute('aria-label')),
}));
check(!!names.view && names.pad.length === 4 && names.pad.every((n) => /^button:\w+/.test(n)),
      `the picture and the pad's controls have names and roles (${names.view}; ${names.pad.join(', ')})`);

await page.close();
await browser.close();
await server.close();
console.log(failed() ? `${failed()} check(s) failed` : 'all checks passed');
process.exit(failed() ? 1 : 0);
