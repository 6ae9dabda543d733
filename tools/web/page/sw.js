// The offline worker: every file of the page is kept on the first visit, so that the game starts
// and plays with no network afterwards. Each build names its own store (made from its files), and
// a new build's worker takes over at once and removes the stores of older ones.
"use strict";

const STORE = "chillypops-@VERSION@";
const FILES = [@FILES@];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(STORE).then((store) => store.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("chillypops-") && n !== STORE)
                                      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// A language's voices and font (voices-CODE.js and .data, fonts-CODE.js and .data) are not
// fetched at the install: the page asks for those of the language the game speaks, and they are
// kept as they come, so that a visit offline finds them again.
const LATER = /\/(voices|fonts)-[A-Za-z-]+\.(js|data)$/;

// Kept files first; anything else (or a file this build does not have) from the network.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(STORE).then((store) => store.match(event.request, { ignoreSearch: true })
    .then((kept) => kept || fetch(event.request).then((answer) => {
      if (answer.ok && LATER.test(new URL(event.request.url).pathname)) store.put(event.request, answer.clone());
      return answer;
    }))));
});
