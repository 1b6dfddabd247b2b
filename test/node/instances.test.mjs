// The later add-on keeps its configuration per instance: the main thread and
// a worker thread each load their own instance of it into one process.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Worker } from 'node:worker_threads';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const buildDir = path.resolve(root, process.env.ZK_BUILD_DIR ?? 'build');
const addonPath = path.join(buildDir, 'zel-language-server.node');
const zelRoot = path.join(root, 'zel-root');
const missingRoot = '/nonexistent-worker-root';

// A worker that loads the add-on and answers each message {method, request}
// with the method's answer.
const workerSource = `
  const { parentPort, workerData } = require('node:worker_threads');
  const addon = require(workerData.addonPath);
  parentPort.on('message', ({ method, request }) => parentPort.postMessage(addon[method](request)));
`;

function startWorker() {
  const worker = new Worker(workerSource, { eval: true, workerData: { addonPath } });
  const pending = [];
  worker.on('message', (answer) => pending.shift().resolve(answer));
  worker.on('error', (error) => {
    while (pending.length) pending.shift().reject(error);
  });
  const call = (method, request) =>
    new Promise((resolve, reject) => {
      pending.push({ resolve, reject });
      worker.postMessage({ method, request: JSON.stringify(request) });
    });
  return { call, stop: () => worker.terminate() };
}

const document = { file: '/nowhere/doc.zs', source: 'func main() int {\n    return 0;\n}\n' };

test('zel-language-server: a worker\'s configuration and the main thread\'s stay apart', async () => {
  const addon = require(addonPath);
  const worker = startWorker();
  try {
    addon.configure(JSON.stringify({ zelRoot }));
    assert.equal(await worker.call('configure', { zelRoot: missingRoot }), null);

    // Each instance analyzes with its own root, whichever was configured last.
    assert.deepEqual(JSON.parse(addon.analyze(JSON.stringify(document))), { errors: [] });
    assert.deepEqual(JSON.parse(await worker.call('analyze', document)), {
      errors: [{ message: `unable to open file '${missingRoot}/src/stdlib/intrinsics.zs'`, offset: 0, range: 0 }],
    });

    // Swapping the roots swaps the answers: nothing leaks between them.
    addon.configure(JSON.stringify({ zelRoot: missingRoot }));
    assert.equal(await worker.call('configure', { zelRoot }), null);
    assert.deepEqual(JSON.parse(await worker.call('analyze', document)), { errors: [] });
    assert.match(JSON.parse(addon.analyze(JSON.stringify(document))).errors[0].message, /nonexistent-worker-root/);
  } finally {
    addon.configure(JSON.stringify({ zelRoot: '' }));
    await worker.stop();
  }
});

test('zel-language-server: a worker that ends frees its instance; a new one starts unconfigured', async () => {
  const first = startWorker();
  await first.call('configure', { zelRoot: missingRoot });
  await first.stop();
  // The new instance has no configured root: the request's own root decides.
  const second = startWorker();
  try {
    const answer = JSON.parse(await second.call('analyze', { ...document, zelHome: zelRoot }));
    assert.deepEqual(answer, { errors: [] });
  } finally {
    await second.stop();
  }
});
