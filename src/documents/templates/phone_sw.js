// Keeps the phone list on the phone, so that it opens in the shop without a network. The page is asked from the
// network first (a new list replaces the old one whenever home is in reach) and taken from the phone's copy when the
// network fails, keeps it waiting or answers with anything but the page: a proxy in front of a service that is down
// answers "502 Bad Gateway", a busy one 503. Only "this list is gone" (404, 410) is shown as it comes. The ticks
// travel by the page's own requests and are never kept here.
"use strict";
const CACHE = "mandolo-list-1";
const SHELL = ["sldata.htm", "head_nl.png", "manifest.webmanifest", "icon-192.png", "icon-512.png"];
const WAIT_MS = 3000;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(SHELL)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).pathname.endsWith("/sync")) return;
  const fromNetwork = fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(request, copy));
    }
    return response;
  });
  const fromPhone = () => caches.match(request, { ignoreSearch: true });
  event.respondWith(new Promise((resolve) => {
    let done = false;
    const settle = (r) => { if (!done && r) { done = true; resolve(r); } };
    const fallback = () => fromPhone().then((r) => { if (r) settle(r); else fromNetwork.then(settle, () => settle(Response.error())); });
    // A server out of reach may keep the request open for long: the phone's copy is shown meanwhile.
    const timer = setTimeout(fallback, WAIT_MS);
    const gone = (r) => r.status === 404 || r.status === 410;
    fromNetwork.then((r) => {
      clearTimeout(timer);
      if (r.ok || gone(r)) settle(r);
      else fromPhone().then((copy) => settle(copy || r), () => settle(r));
    }, () => { clearTimeout(timer); fallback(); });
  }));
});
