// SPDX-License-Identifier: MIT
// The little of a browser the page's modules touch when they load, for
// unit tests under node: an address, and a document whose elements take
// any call and hold any property. Import it before the page's modules.
const element = () => new Proxy({style: {}, dataset: {}, classList: {add() {}, remove() {}, toggle() {}, contains: () => false}}, {
  get(t, k) {
    if (k in t) return t[k];
    if (k === Symbol.toPrimitive || k === 'then') return undefined;
    return () => element();
  },
  set(t, k, v) { t[k] = v; return true; },
});
globalThis.window = globalThis;
globalThis.location = {search: '', href: 'http://127.0.0.1/index.html', pathname: '/index.html', origin: 'http://127.0.0.1'};
globalThis.document = {
  addEventListener() {}, removeEventListener() {}, getElementById: () => element(), querySelector: () => null,
  querySelectorAll: () => [], createElement: () => element(), body: element(), documentElement: element(),
  fullscreenEnabled: false, hidden: false,
};
globalThis.addEventListener = () => {};
globalThis.removeEventListener = () => {};
globalThis.matchMedia = () => ({matches: false, addEventListener() {}});
if (!globalThis.navigator) globalThis.navigator = {};
globalThis.navigator.maxTouchPoints ??= 0;
