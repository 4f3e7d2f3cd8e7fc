// A static server for the built site, on 127.0.0.1 only: the walk's, and a teacher's way to
// try the site from a USB stick (`node tests/web/serve.mjs build-web/site 8104`).
// WebAssembly must come as application/wasm, or the browser refuses to stream-compile it.
import { createServer } from 'node:http';
import { createReadStream, promises as fs } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
  '.woff': 'font/woff',
};

// The file a request names, or null when it names none inside the site (no "..", no
// encoded escapes past the root).
function fileFor(root, url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://127.0.0.1').pathname);
  } catch {
    return null;
  }
  if (name.includes('\0')) return null;
  if (name.endsWith('/')) name += 'index.html';
  const file = path.resolve(root, '.' + name);
  return file.startsWith(root + path.sep) ? file : null;
}

function refuse(response, status, text) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
  response.end(text + '\n');
}

// Starts serving `root`; port 0 takes any free port. Resolves to { server, origin }.
export function serveSite(root, port = 0) {
  const site = path.resolve(root);
  const server = createServer(async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') return refuse(response, 405, 'metodo non ammesso');
    const file = fileFor(site, request.url);
    if (!file) return refuse(response, 404, 'non trovato');
    let stat;
    try {
      stat = await fs.stat(file);
    } catch {
      return refuse(response, 404, 'non trovato');
    }
    if (!stat.isFile()) return refuse(response, 404, 'non trovato');
    response.writeHead(200, {
      'Content-Type': kTypes[path.extname(file).toLowerCase()] ?? 'application/octet-stream',
      'Content-Length': stat.size,
      'Cache-Control': 'no-cache',
    });
    if (request.method === 'HEAD') return response.end();
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({ server, origin: `http://127.0.0.1:${server.address().port}` });
    });
  });
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const [root = 'build-web/site', port = '8104'] = process.argv.slice(2);
  const { origin } = await serveSite(root, Number(port));
  console.log(`Quarvento nel browser: ${origin}/ (quarventos: ${origin}/quarventos.html)`);
}
