// The page's folder served as any static web server serves it, on 127.0.0.1 at a free port (or
// the one given): for the page's tests and for measuring it. stop() closes the server with its
// connections, as a school's server that goes away would. `missing` lists what was asked for and
// not there, and `served` every path answered, as the server saw them, whichever browser asked.
//
//     serve(FOLDER, OPTIONS)             FOLDER at the server's root
//     serve({ "/a/": FOLDER, ... }, ...) each folder at its own path: copies of the page side by
//                                        side, or a folder of another site beside it
//
// OPTIONS, each as a school's server may be set up: `port`; `headers`, sent with every answer (a
// Content-Security-Policy of the server's, X-Content-Type-Options); `types`, a type by extension
// in place of the usual one, or null where the server refuses files of that extension (as servers
// do that know no type for it).
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join, normalize, sep } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
  ".txt": "text/plain; charset=utf-8",
};

export async function serve(folders, { port = 0, headers = {}, types = {} } = {}) {
  const mounts = Object.entries(typeof folders === "string" ? { "/": folders } : folders)
    .sort(([a], [b]) => b.length - a.length); // the longest path that fits first
  const typeOf = { ...TYPES, ...types };
  const missing = [];
  const served = [];
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, "http://127.0.0.1").pathname.replace(/\/$/, "/index.html");
    try {
      const [at, folder] = mounts.find(([prefix]) => path.startsWith(prefix)) ?? [];
      if (folder === undefined) {
        throw new Error("no folder there");
      }
      const file = normalize(join(folder, decodeURIComponent(path.slice(at.length))));
      if (!file.startsWith(normalize(folder) + sep)) {
        throw new Error("outside the folder");
      }
      const type = typeOf[extname(file)] === undefined ? "application/octet-stream" : typeOf[extname(file)];
      if (type === null) {
        throw new Error("a type the server refuses");
      }
      const body = await readFile(file);
      response.writeHead(200, { ...headers, "Content-Type": type });
      response.end(body);
      served.push(path);
    } catch {
      missing.push(`404 ${request.url}`);
      response.writeHead(404, headers);
      response.end();
    }
  });
  await new Promise((started) => server.listen(port, "127.0.0.1", started));
  return {
    port: server.address().port,
    missing,
    served,
    stop() {
      return new Promise((stopped) => {
        server.close(stopped);
        server.closeAllConnections();
      });
    },
  };
}
