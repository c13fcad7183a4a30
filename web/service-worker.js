// The page's service worker: after one visit from a web server, the page opens and runs with the
// server gone. Every file of the page is kept in one cache, named by the version and a hash of
// the files, which the build writes in below. A new version is taken whole or not at all: each
// file is fetched past the browser's HTTP cache and must have the hash this version gives it,
// else the new worker fails to install and the old one goes on serving the old version. The new
// one takes over only once no page of the old one is open, and then drops the old cache: a page
// never mixes two versions.
"use strict";

// The prefix of the page's caches, and this version's (the build writes its version in, and each
// file of the page, by its name beside this worker, with its SHA-256: cmake/web-page.mjs).
const CACHE_PREFIX = "somma-frazioni-";
const CACHE = CACHE_PREFIX + "@CACHE_VERSION@";
const FILES = "@FILES@";

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

async function keepEveryFile() {
  const cache = await caches.open(CACHE);
  try {
    for (const [name, hash] of Object.entries(FILES)) {
      const response = await fetch(new Request(name, { cache: "reload" }));
      if (!response.ok) {
        throw new Error(`${name}: ${response.status}`);
      }
      const digest = hex(await crypto.subtle.digest("SHA-256", await response.clone().arrayBuffer()));
      if (digest !== hash) {
        throw new Error(`${name} is not the file of this version`);
      }
      await cache.put(name, response);
    }
  } catch (error) {
    await caches.delete(CACHE);
    throw error;
  }
}

async function dropOtherVersions() {
  for (const name of await caches.keys()) {
    if (name !== CACHE && name.startsWith(CACHE_PREFIX)) {
      await caches.delete(name);
    }
  }
  await self.clients.claim();
}

// The page's files from the cache; the folder's own address is its index.html. Anything else
// (nothing the page asks for) goes to the network.
async function answer(request) {
  const cache = await caches.open(CACHE);
  const cached = await cache.match(request, { ignoreSearch: true });
  if (cached) {
    return cached;
  }
  if (request.mode === "navigate" && new URL(request.url).pathname.endsWith("/")) {
    const page = await cache.match("index.html");
    if (page) {
      return page;
    }
  }
  return fetch(request);
}

self.addEventListener("install", (event) => {
  event.waitUntil(keepEveryFile());
});
self.addEventListener("activate", (event) => {
  event.waitUntil(dropOtherVersions());
});
self.addEventListener("fetch", (event) => {
  if (event.request.method === "GET") {
    event.respondWith(answer(event.request));
  }
});
