// Offline play after the first visit: the build's files from a cache named
// after the build, and cross-origin isolation headers on what it serves, so the
// game's threads run from the cache too.
const CACHE = "motorpool-@MP_BUILD_ID@";
const FILES = ["./", "index.html", "shell.js", "motorpool.js", "motorpool.wasm", "motorpool.data",
  "motorpool.worker.js", "manifest.webmanifest", "icon.svg"];

self.addEventListener("install", (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("motorpool-") && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

function isolated(response) {
  if (!response || response.status === 0 || response.type === "opaque") return response;
  const headers = new Headers(response.headers);
  headers.set("Cross-Origin-Opener-Policy", "same-origin");
  headers.set("Cross-Origin-Embedder-Policy", "require-corp");
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

self.addEventListener("fetch", (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== "GET" || url.origin !== self.location.origin) return;
  // The page's own address carries the run's options: the cached page serves them all.
  const key = e.request.mode === "navigate" ? "index.html" : e.request;
  e.respondWith(caches.open(CACHE).then((c) => c.match(key, { ignoreSearch: e.request.mode === "navigate" })
    .then((hit) => hit ? isolated(hit) : fetch(e.request).then(isolated))));
});
