'use strict';
// Keeps the page's files so that, after one visit, the page opens and works with the network
// gone. The build writes the list of files and a version drawn from their contents into this
// file (tools/page_offline.py), so a new build is a new worker: the browser installs it beside
// the old one at the next visit, it keeps the new files whole in a cache of its own, takes over,
// and the cache of the old build is dropped. Until then the old build is served whole, never a
// mix of the two.

const version = 'unbuilt'; // written by the build
const files = []; // written by the build
const cacheName = `pixnab-${version}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(files.map((file) => new Request(file, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('pixnab-') && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page's own files from the cache of this build; the page itself for its folder's address.
self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  const name = url.pathname === scope.pathname ? 'index.html' : url.pathname.slice(scope.pathname.length);
  if (!files.includes(name)) return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(name))
    .then((kept) => kept ?? fetch(request)));
});
