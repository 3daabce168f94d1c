// The program's message boxes and its open dialog, as page dialogs; the
// files a player chooses go into the page's file system.
import {$, options} from './options.js';
import {api} from './contract.js';
import {dropKeys} from './keys.js';
import {bundledGames} from './list.js';
import {unzip} from './zip.js';

export function messageBox(caption, text, warning) {
  // A scripted run answers its boxes at once, as the headless player does.
  if (options.input) {
    console.log('message box: ' + caption + ': ' + text);
    return Promise.resolve();
  }
  return new Promise((resolve) => {
    const box = $('box');
    $('box-caption').textContent = caption;
    $('box-text').textContent = text;
    box.classList.toggle('warning', warning);
    const done = () => { box.close(); dropKeys(); resolve(); };
    $('box-ok').onclick = done;
    box.oncancel = (e) => { e.preventDefault(); done(); };
    box.showModal();
    $('box-ok').focus();
  });
}

let openCount = 0;
function writeTree(root, files) {
  const FS = Module.FS;
  for (const [rel, bytes] of files) {
    const parts = rel.split('/').filter((p) => p && p !== '.' && p !== '..');
    let dir = root;
    for (let i = 0; i < parts.length - 1; ++i) {
      dir += '/' + parts[i];
      try { FS.mkdir(dir); } catch (e) { /* exists */ }
    }
    FS.writeFile(dir + '/' + parts[parts.length - 1], bytes);
  }
}
function gamesIn(files) {
  return files.map(([rel]) => rel).filter((r) => /\.lvd$/i.test(r)).sort();
}

async function filesFromFolder(list) {
  const out = [];
  for (const f of list) out.push([f.webkitRelativePath || f.name, new Uint8Array(await f.arrayBuffer())]);
  return out;
}

// Puts the chosen files in the virtual file system; returns the path of the
// game file, or throws with the reason (nothing is written then).
export async function takeFiles(files) {
  const games = gamesIn(files);
  if (!games.length) throw new Error('no .lvd game file among the chosen files');
  const root = '/opened/' + (++openCount);
  Module.FS.mkdirTree ? Module.FS.mkdirTree(root) : (function () {
    try { Module.FS.mkdir('/opened'); } catch (e) { /* exists */ }
    Module.FS.mkdir(root);
  })();
  writeTree(root, files);
  return root + '/' + games[0];
}

export function openFile(title) {
  return new Promise((resolve) => {
    const dlg = $('dialog');
    $('dialog-title').textContent = title || 'Open';
    $('dialog-error').textContent = '';
    const list = $('dialog-games');
    list.textContent = '';
    const finish = (path) => { dlg.close(); dropKeys(); resolve(path || ''); };
    for (const g of bundledGames()) {
      const li = document.createElement('li');
      const btn = document.createElement('button');
      btn.textContent = g;
      btn.onclick = () => finish('/' + g);
      li.appendChild(btn);
      list.appendChild(li);
    }
    $('dialog-folder').onchange = async (e) => {
      try { finish(await takeFiles(await filesFromFolder(e.target.files))); } catch (err) { $('dialog-error').textContent = String(err.message || err); }
      e.target.value = '';
    };
    $('dialog-zip').onchange = async (e) => {
      const f = e.target.files[0];
      e.target.value = '';
      if (!f) return;
      try { finish(await takeFiles(await unzip(await f.arrayBuffer()))); } catch (err) {
        $('dialog-error').textContent = f.name + ': ' + String(err.message || err) + '; nothing was opened';
      }
    };
    $('dialog-cancel').onclick = () => finish('');
    dlg.oncancel = (e) => { e.preventDefault(); finish(''); };
    dlg.showModal();
  });
}
api.openZipBytes = async (bytes) => takeFiles(await unzip(bytes.buffer));
