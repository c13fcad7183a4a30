// The page's folder served as any static web server serves it, on 127.0.0.1 at a free port (or
// the one given): for the page's tests and for measuring it. stop() closes the server with its
// connections, as a school's server that goes away would. `missing` lists what was asked for and
// not there, as the server saw it, whichever browser asked.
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

export async function serve(folder, port = 0) {
  const missing = [];
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, "http://127.0.0.1").pathname.replace(/\/$/, "/index.html");
    const file = normalize(join(folder, decodeURIComponent(path)));
    try {
      if (!file.startsWith(normalize(folder) + sep)) {
        throw new Error("outside the folder");
      }
      const body = await readFile(file);
      response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      missing.push(`404 ${request.url}`);
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((started) => server.listen(port, "127.0.0.1", started));
  return {
    port: server.address().port,
    missing,
    stop() {
      return new Promise((stopped) => {
        server.close(stopped);
        server.closeAllConnections();
      });
    },
  };
}
