// Served over http(s), the page asks for its service worker (service-worker.js), which keeps
// its files for offline use. Opened from a file there is none to ask for, and a refusal (a
// private window, workers switched off) only means the page needs the network next time.
export function keepForOffline() {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(window.location.protocol)) return Promise.resolve(false);
  return navigator.serviceWorker.register('service-worker.js').then(() => true, () => false);
}
