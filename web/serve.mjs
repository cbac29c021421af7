// Serves the built page on the loopback interface.
//
//   node web/serve.mjs [--root build/web] [--port 8000] [--models DIR]...
//
// Only the page's own files are served (not the build system's). Each
// --models DIR adds a folder in which models/NAME is also looked for, so a
// test or a benchmark can offer models that are not bundled. The page is
// served cross-origin isolated, which gives it a finer clock for the
// frame-pass time.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.asc': 'text/plain; charset=utf-8',
  '.png': 'image/png',
};

async function isFile(path) {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

// The file of `root` that `relative` names, or null when it lies outside.
function inside(root, relative) {
  const path = normalize(join(root, relative));
  return path === root || path.startsWith(root + sep) ? path : null;
}

async function findFile(root, modelFolders, urlPath) {
  let relative;
  try {
    relative = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (relative.endsWith('/')) {
    relative += 'index.html';
  }
  if (!(extname(relative).toLowerCase() in kTypes)) {
    return null;
  }
  const candidates = [inside(root, relative)];
  if (relative.startsWith('/models/')) {
    for (const folder of modelFolders) {
      candidates.push(inside(folder, relative.slice('/models/'.length)));
    }
  }
  for (const path of candidates) {
    if (path !== null && (await isFile(path))) {
      return path;
    }
  }
  return null;
}

export function startServer({ root, port = 8000, modelFolders = [] }) {
  const base = resolve(root);
  const folders = modelFolders.map((folder) => resolve(folder));
  const server = createServer(async (request, response) => {
    const path = await findFile(base, folders, new URL(request.url, 'http://x').pathname);
    if (path === null || (request.method !== 'GET' && request.method !== 'HEAD')) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    const body = await readFile(path);
    response.writeHead(200, {
      'Content-Type': kTypes[extname(path).toLowerCase()],
      'Content-Length': body.length,
      'Cache-Control': 'no-store',
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
    });
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      done({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

function parseArguments(args) {
  const options = { root: 'build/web', port: 8000, modelFolders: [] };
  for (let i = 0; i < args.length; i += 2) {
    const [flag, value] = [args[i], args[i + 1]];
    if (value === undefined) {
      throw new Error(`${flag} needs a value`);
    }
    if (flag === '--root') {
      options.root = value;
    } else if (flag === '--port') {
      options.port = Number(value);
    } else if (flag === '--models') {
      options.modelFolders.push(value);
    } else {
      throw new Error(`unknown option ${flag}`);
    }
  }
  return options;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  let options;
  try {
    options = parseArguments(process.argv.slice(2));
  } catch (error) {
    console.error(`serve.mjs: ${error.message}`);
    process.exit(2);
  }
  try {
    const { url } = await startServer(options);
    console.log(`The page is at ${url} (Ctrl-C stops the server)`);
  } catch (error) {
    console.error(`serve.mjs: cannot serve on 127.0.0.1:${options.port}: ${error.code ?? error.message}`);
    process.exit(1);
  }
}
