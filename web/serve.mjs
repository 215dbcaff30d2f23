// A static server for the browser build on 127.0.0.1, with the cross-origin
// isolation headers that the game's threads need, and gzip as a web host
// would send it.
//   node web/serve.mjs [SITE_DIR] [--port N]   (default build-web/site, port 8080; 0 picks one)
// Prints "serving http://127.0.0.1:PORT/" once it listens.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const argv = process.argv.slice(2);
let root = "build-web/site", port = 8080;
for (let i = 0; i < argv.length; ++i) {
  if (argv[i] === "--port") port = Number(argv[++i]);
  else root = argv[i];
}
root = path.resolve(root);

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm", ".data": "application/octet-stream", ".json": "application/json",
  ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml", ".png": "image/png",
};
const compressed = new Map();  // path -> { mtime, gz }

export function createServer(siteRoot) {
  return http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    let rel;
    try { rel = decodeURIComponent(url.pathname); } catch { res.writeHead(400).end(); return; }
    const file = path.join(siteRoot, rel.endsWith("/") ? rel + "index.html" : rel);
    // Nothing outside the site folder is served.
    if (file !== siteRoot && !file.startsWith(siteRoot + path.sep)) { res.writeHead(403).end(); return; }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) { res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n"); return; }
      const headers = {
        "Content-Type": types[path.extname(file)] || "application/octet-stream",
        "Cross-Origin-Opener-Policy": "same-origin",
        "Cross-Origin-Embedder-Policy": "require-corp",
        "Cross-Origin-Resource-Policy": "same-origin",
        "Cache-Control": "no-cache",
      };
      if (!/\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
        res.writeHead(200, { ...headers, "Content-Length": st.size });
        if (req.method === "HEAD") { res.end(); return; }
        fs.createReadStream(file).pipe(res);
        return;
      }
      let c = compressed.get(file);
      if (!c || c.mtime !== st.mtimeMs) {
        c = { mtime: st.mtimeMs, gz: zlib.gzipSync(fs.readFileSync(file), { level: 9 }) };
        compressed.set(file, c);
      }
      res.writeHead(200, { ...headers, "Content-Encoding": "gzip", "Content-Length": c.gz.length, Vary: "Accept-Encoding" });
      res.end(req.method === "HEAD" ? undefined : c.gz);
    });
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const server = createServer(root);
  server.listen(port, "127.0.0.1", () => console.log(`serving http://127.0.0.1:${server.address().port}/`));
}
