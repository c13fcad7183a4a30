// The page's service worker: after one visit from a web server, the page opens and runs with the
// server gone. Every file of the page is kept in one cache, named by the worker's scope (the
// page's folder) and by the version and a hash of the files, which the build writes in below. A
// new version is taken whole or not at all: each file is fetched past the browser's HTTP cache
// and must have the hash this version gives it, else the new worker fails to install and the old
// one goes on serving the old version. The new one takes over only once no page of the old one
// is open, and then drops the old cache: a page never mixes two versions.
//
// The worker keeps to the page's own files. A school may put the folder at the root of its
// intranet, beside the site's other folders, or put two copies (two versions, one a class) side
// by side on one server: it answers only the requests for the files it keeps and for the
// folder's own address, leaves every other request to the network untouched, and never drops a
// cache of another folder's copy.
"use strict";

// This version's cache (the build writes its version in, and each file of the page, by its name
// beside this worker, with its SHA-256: cmake/web-page.mjs), named after the folder: caches are
// shared by every page of the server. The scope is a URL, in which a space is always escaped.
const CACHE_PREFIX = `somma-frazioni ${self.registration.scope} `;
const CACHE = CACHE_PREFIX + "@CACHE_VERSION@";
const FILES = "@FILES@";

// The name of each file kept by its address (without its query), and the folder's own address:
// the page.
const KEPT = new Map(Object.keys(FILES).map((name) => [new URL(name, self.registration.scope).href, name]));
KEPT.set(self.registration.scope, "index.html");

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

// The files of this version into its cache. A cache of the same name already there is this
// version's, kept by a worker before this one (the worker's own code changed, not the files): it
// holds only files of the right hash, and stays if this install fails.
async function keepEveryFile() {
  const there = await caches.has(CACHE);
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
    if (!there) {
      await caches.delete(CACHE);
    }
    throw error;
  }
}

// The older versions of this folder's page; another folder's caches are its own.
async function dropOtherVersions() {
  for (const name of await caches.keys()) {
    if (name !== CACHE && name.startsWith(CACHE_PREFIX)) {
      await caches.delete(name);
    }
  }
  await self.clients.claim();
}

// The file that a request asks for, from the cache (the network where the browser dropped it).
async function answer(request, name) {
  const cache = await caches.open(CACHE);
  return (await cache.match(name)) ?? fetch(request);
}

self.addEventListener("install", (event) => {
  event.waitUntil(keepEveryFile());
});
self.addEventListener("activate", (event) => {
  event.waitUntil(dropOtherVersions());
});
self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  const name = KEPT.get(url.origin + url.pathname);
  if (event.request.method === "GET" && name !== undefined) {
    event.respondWith(answer(event.request, name));
  }
});
