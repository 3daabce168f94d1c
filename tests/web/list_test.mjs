// SPDX-License-Identifier: MIT
// The page's list and what it hides:
//  - each bundled game is a card (data-game) with the title its game file
//    gives (Japanese included) and its title screen;
//  - nothing of the player shows on the list, nor on a refused second tab,
//    which says that Leapvista is open in another tab;
//  - a game opened from a folder is kept: it is listed under "Your games"
//    after a reload, plays again from there, and can be removed.
// Usage: node list_test.mjs SITE_DIR SOURCE_DIR HEADLESS_PLAYER
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {check, clickView, failed, headlessRun, launchChromium, loadPuppeteer, pixelsDiffer, serveSite} from './harness.mjs';
import {makeZip, readZip} from './zips.mjs';

const [siteDir, sourceDir, player] = process.argv.slice(2).map((p) => path.resolve(p));
const puppeteer = loadPuppeteer(sourceDir);
const server = await serveSite(siteDir, sourceDir);
const browser = await launchChromium(puppeteer);
const started = performance.now();

async function openPage(query) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log('page error: ' + e.message));
  page.on('console', (m) => { if (m.type() === 'error') console.log('page: ' + m.text()); });
  await page.goto(server.base + 'index.html' + query);
  return page;
}
// The cards of a list (a selector), each with its title screen's RGB in base64.
const cardsOf = (page, selector) => page.evaluate((sel) => [...document.querySelectorAll(sel)].map((a) => ({
  game: a.dataset.game, href: a.getAttribute('href'), title: a.querySelector('.title').textContent,
  picture: a.querySelector('img') ? a.querySelector('img').naturalWidth : 0,
  rgb: (() => {
    const img = a.querySelector('img');
    if (!img || img.naturalWidth !== 224) return null;
    const c = document.createElement('canvas');
    c.width = c.height = 224;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, 224, 224).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return btoa(s);
  })(),
})), selector);
const noInput = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'lv-list-')), 'none.txt');
fs.writeFileSync(noInput, '0\n');
// The headless player's view of a game's sixth pass: what its card shows.
const titleScreen = (game) => headlessRun(player, sourceDir, game, noInput, [105], 'card', 6).shot(105);

// The player's parts that take room on the screen.
const playerShown = (page) => page.evaluate(() =>
  [...document.querySelectorAll('#player, #player *')].filter((e) => e.getClientRects().length > 0).map((e) => e.id || e.tagName));

// --- The list ------------------------------------------------------------------
{
  const page = await openPage('');
  await page.waitForFunction('document.querySelectorAll("[data-game]").length > 0', {timeout: 10000});
  await page.waitForFunction(() => [...document.querySelectorAll('[data-game] img')].every((i) => i.complete), {timeout: 10000});
  const cards = await cardsOf(page, '[data-game]');
  const want = {'games/demo/demo.lvd': 'Hop Trail', 'games/skin/skin.lvd': 'Brick Keep', 'games/sky/sky.lvd': 'そらのさんぽ'};
  for (const [game, title] of Object.entries(want)) {
    const c = cards.find((x) => x.game === game);
    check(c && c.title === title && c.href === '?game=' + encodeURIComponent(game),
          `list: ${game} is a card named "${c ? c.title : '(none)'}" that opens it`);
    const screen = titleScreen(game);
    const d = c && c.rgb ? pixelsDiffer(Buffer.from(c.rgb, "base64"), screen) : -1;
    check(d === 0, `list: ${game} shows its own title screen, the headless player's` + (d ? ` (${d} pixels differ)` : ''));
  }
  const shown = await playerShown(page);
  check(shown.length === 0, `list: nothing of the player shows (${shown.join(' ')})`);
  // The game format: a page to read, kept by the service worker.
  const format = await page.evaluate(async () => {
    const a = [...document.querySelectorAll('#list a')].find((x) => /game format/.test(x.textContent));
    const r = a ? await fetch(a.href) : null;
    return r && r.ok ? {type: r.headers.get('content-type'), text: await r.text(), href: a.getAttribute('href')} : null;
  });
  const cachedFiles = fs.readFileSync(path.join(siteDir, 'sw.js'), 'utf8');
  check(format && /text\/html/.test(format.type) && format.text.includes('<h1>The Leapvista game format</h1>') &&
        /<table>[^]*<td>title<\/td>/.test(format.text) && cachedFiles.includes(`'${format.href}'`),
        `list: the game format link opens a page to read, kept offline (${format ? format.href : 'none'})`);
  // About: the version, the licence, LICENSES.txt, and the synthesizer's
  // source; Enter opens and closes it, Escape closes it, the focus comes back.
  const version = JSON.parse(fs.readFileSync(path.join(siteDir, 'about.json'), 'utf8')).version;
  await page.focus('#list [data-action="about"]');
  await page.keyboard.press('Enter');
  await page.waitForFunction('document.getElementById("about").open && /version/.test(document.getElementById("about-version").textContent)',
                             {timeout: 5000}).catch(() => {});
  const about = await page.evaluate(async () => {
    const d = document.getElementById('about');
    const licences = d.querySelector('a[href="LICENSES.txt"]');
    const r = licences ? await fetch(licences.href) : null;
    return {text: d.textContent.replace(/\s+/g, ' '), links: [...d.querySelectorAll('a')].map((a) => a.href),
            licences: r && r.ok ? (await r.text()).length : 0, focus: document.activeElement.id};
  });
  check(version && about.text.includes('version ' + version) && /MIT licence/.test(about.text) && about.licences > 1000 &&
        about.links.some((h) => /fluidsynth\/releases\/tag\/v2\.3\.0$/.test(h)) &&
        about.links.some((h) => /js-synthesizer-1\.11\.0\.tgz$/.test(h)) && about.focus === 'about-close',
        `about: names version ${version}, the MIT licence, LICENSES.txt (${about.licences} bytes) and the synthesizer's source`);
  await page.keyboard.press('Escape');
  const closed = await page.evaluate(() => !document.getElementById('about').open && document.activeElement.dataset.action === 'about');
  await page.keyboard.press('Space');
  await page.waitForFunction('document.getElementById("about").open', {timeout: 5000}).catch(() => {});
  await page.keyboard.press('Enter');
  const byEnter = await page.evaluate(() => !document.getElementById('about').open && document.activeElement.dataset.action === 'about');
  check(closed && byEnter, `about: Escape and Enter close it, the focus back on its button (${closed}, ${byEnter})`);
  await page.close();
}

// --- Export and Import on the list: the store itself, as the game then reads it
{
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-listsaves-'));
  const title = Buffer.from('Hop Trail');
  const sav = Buffer.alloc(16 + title.length);
  sav.writeUInt16LE(8, 0);
  sav.writeUInt16LE(title.length, 2);
  title.copy(sav, 4);
  for (const at of [4, 8, 12]) { sav.writeUInt16LE(2, at + title.length); sav.writeInt16LE(at + 1, at + title.length + 2); }
  const zipFile = path.join(dir, 'saves.zip');
  fs.writeFileSync(zipFile, makeZip([[Buffer.from('Hop Trail.sav'), sav]]));
  const page = await openPage('');
  await page.waitForSelector('[data-action="list-import"]');
  await (await page.$('input[data-list-import]')).uploadFile(zipFile);
  const said = await page.waitForFunction(() => /^Imported|^$/.test(document.getElementById('status').textContent) &&
                                                 document.getElementById('status').textContent, {timeout: 5000})
    .then((h) => h.jsonValue(), () => '');
  check(said === 'Imported Hop Trail.sav.', `list: Import takes a save into the store ("${said}")`);
  const cdp = await page.createCDPSession();
  await cdp.send('Page.setDownloadBehavior', {behavior: 'allow', downloadPath: dir});
  await page.click('[data-action="list-export"]');
  const file = path.join(dir, 'leapvista-saves.zip');
  for (let i = 0; i < 50 && !fs.existsSync(file); ++i) await new Promise((r) => setTimeout(r, 100));
  let entries = [];
  try { entries = readZip(fs.readFileSync(file)); } catch (e) { /* checked below */ }
  const out = entries.find(([n]) => n === 'Hop Trail.sav');
  check(out && out[1].equals(sav), `list: Export gives it back byte for byte (${entries.map(([n]) => n).join(', ')})`);
  await page.close();
  // The game's own start reads what the list wrote.
  const game = await openPage('?game=games/demo/demo.lvd');
  await game.waitForFunction('window.leapvista.frame >= 0', {timeout: 30000});
  const read = await game.evaluate(() => window.leapvista.readFile('/home/web/Hop Trail.sav'));
  check(read && Buffer.from(read, 'base64').equals(sav), 'list: the game finds the imported save in its folder');
  // While a tab plays, the list leaves the store alone and says why.
  const list = await openPage('');
  await list.waitForSelector('[data-action="list-export"]');
  await list.click('[data-action="list-export"]');
  const refusal = await list.waitForFunction('document.getElementById("problem") && document.getElementById("problem").open',
                                             {timeout: 5000}).then(() => list.evaluate(() => document.getElementById('problem-text').textContent), () => '');
  check(/open in another tab/.test(refusal), `list: Export waits for the tab that plays ("${refusal}")`);
  await list.close();
  await game.close();
}

// --- A refused second tab ----------------------------------------------------
{
  const first = await openPage('?game=games/demo/demo.lvd');
  await first.waitForFunction('window.leapvista.frame >= 0', {timeout: 30000});
  const second = await openPage('?game=games/demo/demo.lvd');
  const refused = await second.waitForFunction('window.leapvista.refused === true', {timeout: 10000}).then(() => true, () => false);
  const said = await second.evaluate(() => document.getElementById('status').textContent);
  const shown = await playerShown(second);
  check(refused && /open in another tab/.test(said), `refused: the second tab says so ("${said}")`);
  check(shown.length === 0, `refused: nothing of the player shows (${shown.join(' ')})`);
  await second.close();
  await first.close();
}

// --- Your games ----------------------------------------------------------------
{
  const page = await openPage('?play');
  await clickView(page);
  await page.waitForFunction('window.leapvista.frame > 20', {timeout: 30000});
  for (const k of ['ArrowDown', 'ArrowDown', ' ']) {
    await page.keyboard.down(k);
    await new Promise((r) => setTimeout(r, 80));
    await page.keyboard.up(k);
    await new Promise((r) => setTimeout(r, 80));
  }
  await page.waitForFunction('document.getElementById("dialog").open', {timeout: 10000});
  await (await page.$('#dialog-folder')).uploadFile(path.join(sourceDir, 'games/sky'));
  await page.waitForFunction('!document.getElementById("dialog").open && window.leapvista.loaded', {timeout: 10000});
  // Kept on the side while the game plays; then back to the list.
  await page.waitForFunction(async () => {
    const req = indexedDB.open('leapvista-games');
    const db = await new Promise((r) => { req.onsuccess = () => r(req.result); });
    if (!db.objectStoreNames.contains('games')) { db.close(); return false; }
    const n = await new Promise((r) => { const c = db.transaction('games').objectStore('games').count(); c.onsuccess = () => r(c.result); });
    db.close();
    return n > 0;
  }, {timeout: 10000, polling: 100}).catch(() => {});
  // The address names it: a reload plays it again.
  const named = await page.waitForFunction('/[?&]kept=/.test(location.search)', {timeout: 5000}).then(() => true, () => false);
  await page.reload();
  const again = named && await page.waitForFunction('window.leapvista.frame >= 100 && window.leapvista.loaded', {timeout: 30000})
    .then(() => true, () => false);
  check(again, `yours: the address names the opened game, and a reload plays it again (${await page.evaluate(() => location.search)})`);
  await clickView(page);
  // Past the pass whose view is its card.
  await page.waitForFunction('window.leapvista.frame >= 110', {timeout: 10000}).catch(() => {});
  await page.click('#exit');
  await page.waitForFunction('location.search === "" && document.querySelectorAll("[data-kept]").length > 0', {timeout: 10000})
    .catch(() => {});
  const kept = await page.evaluate(() => [...document.querySelectorAll('[data-kept]')].map((a) => a.querySelector('.title').textContent));
  check(kept.length === 1 && kept[0] === 'そらのさんぽ', `yours: the opened folder is listed after the page is left ("${kept.join('", "')}")`);
  // Its card shows its title screen, saved when it first played from there.
  await page.waitForFunction(() => [...document.querySelectorAll('[data-kept] img')].every((i) => i.complete), {timeout: 5000})
    .catch(() => {});
  const keptCard = (await cardsOf(page, '[data-kept]'))[0];
  const differ = keptCard && keptCard.rgb ? pixelsDiffer(Buffer.from(keptCard.rgb, 'base64'), titleScreen('games/sky/sky.lvd')) : -1;
  check(differ === 0, 'yours: its card shows its title screen, the headless player\'s' + (differ ? ` (${differ} pixels differ)` : ''));
  if (kept.length === 1) {
    await Promise.all([page.waitForNavigation(), page.click('[data-kept]')]);
    const loaded = await page.waitForFunction('window.leapvista.frame >= 100 && window.leapvista.loaded', {timeout: 30000})
      .then(() => true, () => false);
    check(loaded && /[?&]kept=/.test(await page.evaluate(() => location.search)), 'yours: its card plays it again');
    await clickView(page);
    await page.click('#exit');
    await page.waitForFunction('location.search === "" && document.querySelectorAll("[data-kept]").length > 0', {timeout: 10000})
      .catch(() => {});
    // Remove asks first: Keep leaves it there, Remove takes it off.
    await page.click('[data-action="forget"]');
    const asked = await page.waitForFunction('document.getElementById("ask") && document.getElementById("ask").open',
                                             {timeout: 5000}).then(() => true, () => false);
    await page.click('#ask [data-answer="no"]').catch(() => {});
    await new Promise((r) => setTimeout(r, 300));
    const stays = await page.evaluate(() => document.querySelectorAll('[data-kept]').length);
    check(asked && stays === 1, `yours: Remove asks first, and Keep keeps it (${stays} kept)`);
    await page.click('[data-action="forget"]');
    await page.waitForFunction('document.getElementById("ask") && document.getElementById("ask").open', {timeout: 5000})
      .catch(() => {});
    await page.click('#ask [data-answer="yes"]').catch(() => {});
    const gone = await page.waitForFunction('document.querySelectorAll("[data-kept]").length === 0 && document.getElementById("yours").hidden',
                                            {timeout: 5000}).then(() => true, () => false);
    check(gone, 'yours: Remove takes it off the list');
  }
  await page.close();
}

// --- Open from the list: a zip is kept and played; a choice without a game is refused
{
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-open-'));
  const skin = path.join(sourceDir, 'games/skin');
  const zipFile = path.join(dir, 'keep.zip');
  fs.writeFileSync(zipFile, makeZip(fs.readdirSync(skin).filter((f) => !f.endsWith('.txt'))
    .map((f) => [Buffer.from('keep/' + f), fs.readFileSync(path.join(skin, f))])));
  const page = await openPage('');
  await page.waitForSelector('[data-game]');
  const none = path.join(dir, 'sheet.bmp');
  fs.copyFileSync(path.join(skin, 'sheet.bmp'), none);
  await (await page.$('#open-files')).uploadFile(none);
  const said = await page.waitForFunction('document.getElementById("status").textContent', {timeout: 5000})
    .then((h) => h.jsonValue(), () => '');
  check(/^sheet\.bmp: no \.lvd game file among them; nothing was opened$/.test(said),
        `open: a choice without a game file is refused ("${said}")`);
  await Promise.all([page.waitForNavigation(), (await page.$('#open-files')).uploadFile(zipFile)]);
  const plays = await page.waitForFunction('window.leapvista.frame >= 100 && window.leapvista.loaded', {timeout: 30000})
    .then(() => true, () => false);
  const caption = await page.evaluate(() => document.title);
  check(plays && /[?&]kept=/.test(await page.evaluate(() => location.search)) && caption === 'Brick Keep',
        `open: a .zip chosen on the list is kept and plays ("${caption}")`);
  // The same zip dropped on the list: it plays, and it is kept once.
  await page.goto(server.base + 'index.html');
  await page.waitForSelector('[data-game]');
  const zipBytes = fs.readFileSync(zipFile).toString('base64');
  await Promise.all([page.waitForNavigation(), page.evaluate((b64) => {
    const dt = new DataTransfer();
    dt.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], 'keep.zip', {type: 'application/zip'}));
    document.getElementById('list').dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true}));
  }, zipBytes)]);
  const dropped = await page.waitForFunction('window.leapvista.frame >= 100 && window.leapvista.loaded', {timeout: 30000})
    .then(() => true, () => false);
  const keptNow = await page.evaluate(async () => (await (await import('./kept.js')).keptGames()).map((g) => g.title));
  check(dropped && (await page.evaluate(() => document.title)) === 'Brick Keep' && keptNow.length === 1,
        `drop: a .zip dropped on the list plays, kept once though opened twice (${keptNow.join(', ')})`);
  await page.evaluate(async () => {
    const {forgetGame, keptGames} = await import('./kept.js');
    for (const g of await keptGames()) await forgetGame(g.id);
  });
  await page.close();
}

// --- Your games are bounded: the least recently played go first ---------------
{
  const page = await openPage('?play&fresh=1');
  await page.waitForFunction('window.leapvista.frame >= 0', {timeout: 30000});
  const titles = await page.evaluate(async () => {
    const {keepOpened, keptGames} = await import('./kept.js');
    for (let i = 0; i < 13; ++i) {
      const dir = '/opened/bound' + i;
      Module.FS.mkdirTree(dir);
      Module.FS.writeFile(`${dir}/g${i}.lvd`, new TextEncoder().encode(`"Game ${i}",bound\n`));
      await keepOpened(`${dir}/g${i}.lvd`);
      await new Promise((r) => setTimeout(r, 5));
    }
    const kept = (await keptGames()).map((g) => g.title);
    const {forgetGame} = await import('./kept.js');
    for (const g of await keptGames()) await forgetGame(g.id);
    return kept;
  });
  check(titles.length === 12 && !titles.includes('Game 0') && titles[0] === 'Game 12',
        `yours: at most 12 kept, the least recently played gone (${titles.length}: ${titles.slice(0, 3).join(', ')}, ...)`);
  await page.close();
}

console.log(`note: the list test took ${((performance.now() - started) / 1000).toFixed(1)} s`);
await browser.close();
await server.close();
process.exit(failed() ? 1 : 0);
