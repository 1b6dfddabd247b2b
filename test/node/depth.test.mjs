// Deep input in a worker thread with a small stack: both add-ons answer
// analyze and format with the nesting error instead of exhausting the stack.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Worker } from 'node:worker_threads';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const buildDir = path.resolve(root, process.env.ZK_BUILD_DIR ?? 'build');
const zelRoot = path.join(root, 'zel-root');
const tooDeep = 'expression nested too deeply';

// Each text holds one chain of 100,000 links.
const links = 100000;
const chains = {
  member: `let x = a${'.b'.repeat(links)};`,
  'optional member': `let x = a${'?.b'.repeat(links)};`,
  call: `let x = f${'()'.repeat(links)};`,
  index: `let x = a${'[0]'.repeat(links)};`,
  unwrap: `let x = a${'!'.repeat(links)};`,
  cast: `let x = a${' as int'.repeat(links)};`,
  sum: `let x = a${' + b'.repeat(links)};`,
  'pointer type': `let x: ${'*'.repeat(links)}int = a;`,
};

// Runs every request in one worker with a 1 MB stack and answers the
// parsed answers, or the worker's error.
function runInWorker(addonFile, requests) {
  const source = `
    const { parentPort, workerData } = require('node:worker_threads');
    const addon = require(workerData.addonPath);
    addon.configure(JSON.stringify({ zelRoot: workerData.zelRoot }));
    const answers = workerData.requests.map(({ method, request }) => JSON.parse(addon[method](request)));
    parentPort.postMessage(answers);
  `;
  return new Promise((resolve, reject) => {
    const worker = new Worker(source, {
      eval: true,
      workerData: { addonPath: path.join(buildDir, addonFile), requests, zelRoot },
      resourceLimits: { stackSizeMb: 1 },
    });
    worker.once('message', resolve);
    worker.once('error', reject);
    worker.once('exit', (code) => reject(new Error(`worker exited with ${code}`)));
  });
}

for (const addonFile of ['analyzer.node', 'zel-language-server.node']) {
  test(`${addonFile}: chains of ${links} links in a small-stack worker`, async () => {
    const requests = [];
    for (const text of Object.values(chains)) {
      const request = JSON.stringify({ file: '/nowhere/doc.zs', source: `func main() {\n${text}\n}\n`, zelRoot });
      requests.push({ method: 'analyze', request }, { method: 'format', request });
    }
    const answers = await runInWorker(addonFile, requests);
    const names = Object.keys(chains);
    for (let i = 0; i < answers.length; ++i) {
      const name = `${names[i >> 1]} (${requests[i].method})`;
      const messages = answers[i].errors.map((e) => e.message);
      assert.equal(messages.filter((m) => m === tooDeep).length, 1, name);
      assert.equal(answers[i].formatted, undefined, name);
    }
  });
}
