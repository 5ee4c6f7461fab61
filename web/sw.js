// The game's offline copy. Installing caches every file of this build (its cache is named by
// the build, so a new build on the server installs beside the old one and takes over once
// ready); the pictures the game downloads are kept as they come. The tree, sign-in and every
// other request go to the network as they are: they carry their own offline handling.
const BUILD_CACHE = 'lumapip-@LUMAPIP_BUILD@';
const PICTURE_CACHE = 'lumapip-pictures';
const APP_FILES = ['./', 'lumapip-web.js', 'lumapip-web.wasm', 'lumapip-web.data', 'lumapip-web.worker.js',
                   'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(BUILD_CACHE).then((cache) => cache.addAll(APP_FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('lumapip-') && name !== BUILD_CACHE &&
                                                         name !== PICTURE_CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

const scope = new URL(self.registration.scope);

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin) return;
  if (url.pathname.startsWith(scope.pathname)) {
    // The app: this build's copy first; a file it does not hold comes from the network.
    const key = url.pathname === scope.pathname ? './' : request;
    event.respondWith(caches.open(BUILD_CACHE)
      .then((cache) => cache.match(key, { ignoreSearch: true }))
      .then((cached) => cached || fetch(request)));
  } else if (/\.png$/i.test(url.pathname)) {
    // A picture of the file store: the network when it answers, else the copy kept.
    event.respondWith(fetch(request).then((response) => {
      if (response.ok) {
        const copy = response.clone();
        caches.open(PICTURE_CACHE).then((cache) => cache.put(request, copy));
      }
      return response;
    }).catch(() => caches.match(request, { cacheName: PICTURE_CACHE }).then((cached) => cached || Response.error())));
  }
});

// A reminder's tap brings the game's page back, or opens it.
self.addEventListener('notificationclick', (event) => {
  event.notification.close();
  event.waitUntil(self.clients.matchAll({ type: 'window' })
    .then((pages) => (pages.length ? pages[0].focus() : self.clients.openWindow(scope.href))));
});
