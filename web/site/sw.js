// Keeps the site in the browser after a first visit, so that the page opens again without a
// network or with the school's server off. The network comes first, so that a site brought
// up to date is seen at once; the kept copy answers when it does not answer in time.
// scripts/web.sh writes the version and the list of files when it builds the site.
"use strict";

const VERSION = "@VERSION@";
const FILES = ["@FILES@"];
const CACHE = "quarvento-" + VERSION;
// A network that does not answer within this is taken as absent.
const NETWORK_WAIT_MS = 4000;

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(FILES.map((file) => new Request(file, { cache: "reload" })));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith("quarvento-") && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The site's own files only, by their path: the pupils' files and anything else the page
// asks of the server (a class folder on it) always go to the network, untouched.
function keptFileOf(request) {
  if (request.method !== "GET") return null;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return null;
  const scope = new URL(self.registration.scope);
  if (!url.pathname.startsWith(scope.pathname)) return null;
  const file = url.pathname.slice(scope.pathname.length) || "index.html";
  return FILES.includes(file) ? file : null;
}

function withinTime(promise, ms) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("la rete non risponde")), ms);
    promise.then((value) => { clearTimeout(timer); resolve(value); },
                 (problem) => { clearTimeout(timer); reject(problem); });
  });
}

async function answer(request, file) {
  const cache = await caches.open(CACHE);
  const fromNetwork = fetch(request);
  try {
    const response = await withinTime(fromNetwork, NETWORK_WAIT_MS);
    if (response.ok) {
      cache.put(file, response.clone()).catch(() => {});
      return response;
    }
  } catch {
    // no network, or too slow: the kept copy below
  }
  const kept = await cache.match(file);
  return kept || fromNetwork;
}

self.addEventListener("fetch", (event) => {
  const file = keptFileOf(event.request);
  if (file) event.respondWith(answer(event.request, file));
});
