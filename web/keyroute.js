// SPDX-License-Identifier: MIT
// Who a key press belongs to, by what has the focus: the keys panel while
// it waits for a key, an open dialog (its own keys: Escape, Enter, Space,
// Tab), a focused page control (its own keys), or else the game (the
// picture, or the page with nothing else focused).
//
// `at`: {panelWaiting, dialogOpen, focus: 'picture' | 'page' | 'control',
// tabIsGameKey, gameKey (the code is one of the game's keys)}.
// Answers 'panel', 'dialog', 'control', 'leave' (the one way out of the
// picture that is kept whatever the keys: Shift+Tab when Tab is a game
// key) or 'game'; `none` when no one takes it and the browser keeps it.
export function keyOwner(code, shiftKey, at) {
  if (at.panelWaiting) return 'panel';
  if (at.dialogOpen) return 'dialog';
  if (at.focus === 'control') return 'control';
  if (code === 'Tab') {
    if (!at.tabIsGameKey || shiftKey) return 'leave';
    return 'game';
  }
  return at.gameKey ? 'game' : 'none';
}

// The line of the keys help that names the way out of the picture.
export function leaveHelp(tabIsGameKey) {
  return tabIsGameKey ? ['Shift+Tab', 'Leave the picture for the page'] : ['Tab', 'Leave the picture for the page'];
}
