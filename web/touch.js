// The touch controls: each stands for one of the game's keys as its
// settings name them now.
import {$} from './options.js';
import {firstGesture} from './gesture.js';
import {gameKeys, touchDown, touchUp} from './keys.js';

export function touchButtons() {
  const names = ['Jump', 'Spare', 'Left', 'Right', 'Down', 'Up', 'Pause', 'Save'];
  const pad = $('touch');
  names.forEach((name, i) => {
    const b = document.createElement('button');
    b.textContent = name;
    b.className = 'touch-' + name.toLowerCase();
    const down = (e) => {
      e.preventDefault();
      firstGesture();
      touchDown(gameKeys()[i]);
    };
    const up = (e) => {
      e.preventDefault();
      touchUp(gameKeys()[i]);
    };
    b.addEventListener('pointerdown', down);
    b.addEventListener('pointerup', up);
    b.addEventListener('pointercancel', up);
    b.addEventListener('pointerleave', up);
    pad.appendChild(b);
  });
}
