// Keeps the page working offline once it has been loaded: every file is fetched from the server
// while there is one (so a new build is seen at once) and kept; without a server, the kept copy
// is served.
'use strict';
const kCache = 'noteends-page';
const kFiles = ['./', 'index.html', 'style.css', 'app.js', 'marks.js', 'run-worker.js',
                'render-worker.js', 'noteends-web.js', 'noteends-web.wasm', 'verovio-toolkit-wasm.js'];

self.addEventListener('install', event => {
  event.waitUntil(caches.open(kCache).then(cache => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', event => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then(response => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(kCache).then(cache => cache.put(request, copy)));
    }
    return response;
  }).catch(() => caches.match(request, { ignoreSearch: true }).then(kept => kept || Response.error())));
});
