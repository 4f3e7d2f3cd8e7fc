// Two different WebDAV servers for the class folder, each on 127.0.0.1 at a free port, from
// a temporary folder of its own (configuration, pid, locks, logs), never the system's
// service: Debian's apache2 with mod_dav, from packaging/apache/quarvento.conf as a school
// installs it (with a login per class), and rclone serve webdav. Each serves the site too,
// so that the pages and the folder share one origin, as on the school's server.
import { spawn, execFileSync } from 'node:child_process';
import { chmodSync, chownSync, closeSync, cpSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync, writeSync } from 'node:fs';
import { createServer, connect } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const kApacheModules = ['mpm_event', 'authz_core', 'authn_core', 'authn_file', 'auth_basic', 'authz_user',
  'mime', 'dir', 'alias', 'headers', 'dav', 'dav_fs'];
export const kLogin = { username: 'classe3b', password: 'tastiera-3b' };

async function freePort() {
  const server = createServer();
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  await new Promise((done) => server.close(done));
  return port;
}

async function answers(port, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const connected = await new Promise((done) => {
      const socket = connect(port, '127.0.0.1', () => { socket.end(); done(true); });
      socket.on('error', () => done(false));
    });
    if (connected) return;
    if (Date.now() > end) throw new Error(`il server non risponde sulla porta ${port}`);
    await sleep(50);
  }
}

// Gives a file or folder to the server's own user (www-data, when the suite runs as root).
function toServerUser(place) {
  if (process.getuid?.() !== 0) return;
  const user = execFileSync('id', ['-u', 'www-data']).toString().trim();
  const group = execFileSync('id', ['-g', 'www-data']).toString().trim();
  chownSync(place, Number(user), Number(group));
}

function serverWritable(folder) {
  mkdirSync(folder, { recursive: true });
  toServerUser(folder);
}

// A file put in the class folder as another program would, which the server may then replace.
export function writeServerFile(server, name, bytes) {
  const file = path.join(server.classFolder, name);
  writeFileSync(file, bytes);
  toServerUser(file);
}

class Server {
  constructor(name, root, port) {
    this.name = name;
    this.root = root;
    this.port = port;
    this.origin = `http://127.0.0.1:${port}`;
    this.child = null;
  }

  async start() {
    const [command, args] = this.commandLine();
    this.child = spawn(command, args, { stdio: ['ignore', 'ignore', 'pipe'] });
    this.stderr = '';
    this.child.stderr.on('data', (chunk) => { this.stderr += chunk; });
    const exited = new Promise((done) => this.child.once('exit', done));
    this.exited = exited;
    await Promise.race([answers(this.port, 20000),
      exited.then((code) => { throw new Error(`${this.name} si è fermato (${code}): ${this.stderr}`); })]);
  }

  async stop() {
    if (!this.child || this.child.exitCode !== null) return;
    this.child.kill('SIGTERM');
    const stopped = await Promise.race([this.exited.then(() => true), sleep(10000).then(() => false)]);
    if (!stopped) {
      this.child.kill('SIGKILL');
      await this.exited;
    }
    this.child = null;
  }

  async close() {
    await this.stop();
    for (const mounted of this.mounts ?? []) {
      try {
        execFileSync('umount', [mounted], { stdio: 'ignore' });
      } catch {
        // left mounted only if the system refuses: the folder below is then kept
      }
    }
    rmSync(this.root, { recursive: true, force: true });
  }
}

// A class folder on a disk of its own, filled to the last block, for the server's 507; null
// where the system lets nobody mount one.
function fullDisk(folder) {
  mkdirSync(folder, { recursive: true });
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=64k,mode=0755', 'tmpfs', folder], { stdio: 'ignore' });
  } catch {
    return null;
  }
  serverWritable(folder);
  const filler = openSync(path.join(folder, 'riempitivo'), 'w');
  try {
    for (;;) writeSync(filler, Buffer.alloc(4096, 1));
  } catch {
    // the disk is full
  } finally {
    closeSync(filler);
  }
  return folder;
}

class Apache extends Server {
  commandLine() {
    return ['/usr/sbin/apache2', ['-f', path.join(this.root, 'httpd.conf'), '-DFOREGROUND']];
  }
}

class Rclone extends Server {
  commandLine() {
    return ['rclone', ['serve', 'webdav', path.join(this.root, 'www'), '--addr', `127.0.0.1:${this.port}`,
      '--config', path.join(this.root, 'rclone.conf'), '--dir-cache-time', '0s', '--log-level', 'ERROR']];
  }
}

function tempRoot(prefix) {
  const root = mkdtempSync(path.join(os.tmpdir(), prefix));
  chmodSync(root, 0o755);
  return root;
}

// Apache: the site at /quarvento/, the class 3b at /quarvento/classi/3b/ behind its login,
// 4c, whose login the suite does not have, and piena, on a disk with no room left.
export async function startApache(site, repository) {
  const root = tempRoot('quarvento-apache-');
  const port = await freePort();
  const classes = path.join(root, 'classi');
  for (const folder of [classes, path.join(classes, '3b'), path.join(classes, '4c'), path.join(root, 'locks')])
    serverWritable(folder);
  const logins = path.join(root, 'logins');
  execFileSync('htpasswd', ['-b', '-c', '-B', logins, kLogin.username, kLogin.password], { stdio: 'ignore' });
  chmodSync(logins, 0o644);
  const modules = kApacheModules.map((module) => `LoadModule ${module}_module /usr/lib/apache2/modules/mod_${module}.so`);
  writeFileSync(path.join(root, 'httpd.conf'), [
    `ServerRoot "${root}"`, `PidFile "${root}/httpd.pid"`, `Mutex file:${root} default`,
    `DefaultRuntimeDir "${root}"`, `Listen 127.0.0.1:${port}`, 'ServerName 127.0.0.1',
    ...modules,
    'User www-data', 'Group www-data',
    `ErrorLog "${root}/error.log"`, 'TypesConfig /etc/mime.types',
    `DocumentRoot "${root}/classi"`, `DavLockDB "${root}/locks/lockdb"`,
    `Define QUARVENTO_SITE "${path.resolve(site)}"`, `Define QUARVENTO_CLASSES "${classes}"`,
    `Define QUARVENTO_LOGINS "${logins}"`,
    `Include "${path.resolve(repository, 'packaging/apache/quarvento.conf')}"`,
    `<Directory "${classes}/4c">`, '  Require user classe4c', '</Directory>',
    `<Directory "${classes}/piena">`, `  Require user ${kLogin.username}`, '</Directory>', '',
  ].join('\n'));
  const server = new Apache('apache', root, port);
  const full = fullDisk(path.join(classes, 'piena'));
  server.mounts = full ? [full] : [];
  server.fullClassPath = full ? 'classi/piena/' : null;
  Object.assign(server, {
    classFolder: path.join(classes, '3b'), classPath: 'classi/3b/', sitePath: '/quarvento/', login: kLogin,
  });
  await server.start();
  return server;
}

// rclone: the site and the class 3b under one folder, no login.
export async function startRclone(site) {
  const root = tempRoot('quarvento-rclone-');
  const port = await freePort();
  const www = path.join(root, 'www');
  cpSync(site, www, { recursive: true });
  mkdirSync(path.join(www, 'classi', '3b'), { recursive: true });
  writeFileSync(path.join(root, 'rclone.conf'), '');
  const server = new Rclone('rclone', root, port);
  Object.assign(server, { classFolder: path.join(www, 'classi', '3b'), classPath: 'classi/3b/', sitePath: '/', login: null });
  await server.start();
  return server;
}

export function readServerFile(server, name) {
  return readFileSync(path.join(server.classFolder, name));
}
