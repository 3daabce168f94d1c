// SPDX-License-Identifier: MIT
// The About panel: the build's version, the licence, the licences of the
// parts the page ships, and where the synthesizer's source is.
import {$} from './options.js';
import {LIMITS, fetchBounded} from './fetching.js';
import {dropKeys, focusPicture} from './keys.js';

let version = null;
// The version the build wrote beside the page (about.json), once.
function buildVersion() {
  if (!version) {
    version = fetchBounded('about.json', LIMITS.about)
      .then((b) => String(JSON.parse(new TextDecoder().decode(b)).version || ''))
      .catch(() => '');
  }
  return version;
}

export async function showAbout(opener) {
  const dlg = $('about');
  if (dlg.open) return;
  const v = await buildVersion();
  $('about-version').textContent = v ? 'version ' + v : '(version unknown)';
  const done = () => {
    dlg.close();
    dropKeys();
    // Back to the picture while a game is on, else to the button that opened it.
    focusPicture();
    if (opener && document.activeElement !== $('view') && opener.isConnected) opener.focus({preventScroll: true});
  };
  $('about-close').onclick = done;
  dlg.oncancel = (e) => { e.preventDefault(); done(); };
  dlg.showModal();
  $('about-close').focus();
}

export function installAbout() {
  for (const b of document.querySelectorAll('[data-action="about"]')) b.addEventListener('click', () => showAbout(b));
}
