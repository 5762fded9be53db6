// Starts nimbo-explorer on a free loopback port with a fresh data directory
// and, when given, extra environment (API keys), and stops it.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export async function startExplorer(binary, env = {}) {
  const dataDir = mkdtempSync(join(tmpdir(), 'nimbo-browser-'));
  const port = await freePort();
  const child = spawn(binary, ['-addr', `127.0.0.1:${port}`, '-dataDir', dataDir], {
    stdio: ['ignore', 'ignore', 'pipe'],
    env: { ...process.env, ...env },
  });
  let log = '';
  child.stderr.on('data', (chunk) => { log += chunk; });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const base = `http://127.0.0.1:${port}`;

  const deadline = Date.now() + 15000;
  for (;;) {
    if (child.exitCode !== null) {
      throw new Error(`nimbo-explorer exited with status ${child.exitCode}:\n${log}`);
    }
    try {
      const answer = await fetch(`${base}/api`);
      // A server with keys refuses the anonymous call, but it is up.
      if (answer.ok || answer.status === 401) break;
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error(`nimbo-explorer did not answer on ${base}:\n${log}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }

  return {
    base,
    log: () => log,
    async stop() {
      if (child.exitCode === null) {
        child.kill('SIGTERM');
        const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
        await exited;
        clearTimeout(timer);
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
