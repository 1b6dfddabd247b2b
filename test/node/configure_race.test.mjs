// The earlier add-on keeps one configuration for the whole process. Worker
// threads that configure and analyze at the same time must each see one
// whole configuration: the process survives, and every answer is the answer
// for one of the configured roots.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Worker } from 'node:worker_threads';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const buildDir = path.resolve(root, process.env.ZK_BUILD_DIR ?? 'build');
const addonPath = path.join(buildDir, 'analyzer.node');
const zelRoot = path.join(root, 'zel-root');

// Roots of different lengths, so that a write while another thread copies
// would reallocate under it; one of them is a working root.
const roots = [zelRoot, '/nonexistent-race-root', `/nonexistent-race-root-${'long/'.repeat(40)}end`, '/r'];

// Each worker configures one root after another and analyzes after each,
// then posts every answer it got.
const workerSource = `
  const { parentPort, workerData } = require('node:worker_threads');
  const addon = require(workerData.addonPath);
  const answers = [];
  for (let i = 0; i < workerData.rounds; ++i) {
    const zelRoot = workerData.roots[(i + workerData.index) % workerData.roots.length];
    addon.configure(JSON.stringify({ zelRoot, zelHome: zelRoot }));
    answers.push(addon.analyze(JSON.stringify({ file: '/nowhere/doc.zs', source: 'func main() {}' })));
  }
  parentPort.postMessage(answers);
`;

test('analyzer: workers configuring and analyzing at once each see one whole configuration', async () => {
  const run = (index) =>
    new Promise((resolve, reject) => {
      const worker = new Worker(workerSource, { eval: true, workerData: { addonPath, roots, index, rounds: 2000 } });
      worker.once('message', resolve);
      worker.once('error', reject);
      worker.once('exit', (code) => code !== 0 && reject(new Error(`worker exited with ${code}`)));
    });
  const results = await Promise.all([0, 1, 2, 3].map(run));
  const expected = new Set([
    JSON.stringify({ errors: [] }),
    ...roots.slice(1).map((missing) =>
      JSON.stringify({
        errors: [{ message: `unable to open file '${missing}/src/stdlib/intrinsics.zs'`, offset: 0, range: 0 }],
      })),
  ]);
  for (const answers of results) {
    assert.equal(answers.length, 2000);
    for (const answer of answers) assert.ok(expected.has(answer), answer);
  }
});
