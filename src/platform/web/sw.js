// The site's service worker: it keeps every file of one build of the site in a cache of that
// build, fetched at the first visit, so that the game starts and plays with the network
// gone. The site's build writes its version and its files in here; a new build is a new
// worker with a cache of its own, which replaces the old one.
//
// Every file a page loads names its build (?v=VERSION): a file is answered from the cache of
// the build it names, so a page never gets files of two builds. A page of a build whose
// cache is gone gets 410 for its files and loads itself again as the new build.
'use strict';

const VERSION = '@HG_SITE_VERSION@';
const CACHE_PREFIX = 'hoxen-glimp-';
const CACHE = CACHE_PREFIX + VERSION;
// The files of the build, as the page asks for them (index.html without a version).
const FILES = @HG_SITE_FILES@;

self.addEventListener('install', (event) => {
  // All or nothing: one file that cannot be fetched leaves no cache of this build, and
  // the old worker stays.
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(FILES.map((f) => new Request(f, {cache: 'reload'})));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(CACHE_PREFIX) && name !== CACHE) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

// The build a request names, '' for none, or null for a request that is not the site's.
function buildOf(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (request.method !== 'GET' || url.origin !== scope.origin ||
      !url.pathname.startsWith(scope.pathname)) {
    return null;
  }
  return url.searchParams.get('v') || '';
}

async function answer(request) {
  const build = buildOf(request);
  if (build === '' || build === VERSION) {
    // The page itself, or a file of this build: from the cache, else from the network.
    const key = request.mode === 'navigate' ? indexOf(request) : request;
    const kept = await (await caches.open(CACHE)).match(key, {ignoreSearch: build === ''});
    return kept || fetch(request);
  }
  const cache = (await caches.has(CACHE_PREFIX + build)) ? await caches.open(CACHE_PREFIX + build)
                                                          : null;
  const kept = cache && await cache.match(request);
  return kept || new Response('this build of the site is no longer kept\n',
                              {status: 410, headers: {'content-type': 'text/plain'}});
}

// A page of the site is index.html, whatever its query (?replay=, ?measure).
function indexOf(request) {
  const url = new URL(request.url);
  if (url.pathname.endsWith('/')) {
    url.pathname += 'index.html';
  }
  url.search = '';
  return url.href;
}

self.addEventListener('fetch', (event) => {
  if (buildOf(event.request) === null) {
    return;  // not the site's: the browser's own way
  }
  const url = new URL(event.request.url);
  const file = url.pathname.slice(new URL(self.registration.scope).pathname.length);
  const ours = event.request.mode === 'navigate' || url.searchParams.has('v') ||
               FILES.includes(file);
  if (ours) {
    event.respondWith(answer(event.request));
  }
});
