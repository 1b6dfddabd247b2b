// What a native module was read from is kept between requests: the answers
// stay those of a fresh parse (a child process of its own), and a header
// that changes between two requests gives the new answer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Worker } from 'node:worker_threads';
import { addons, buildDir, zelRoot } from './addons.mjs';
import { requestIsolated } from './isolated.mjs';

function tempPackage(t, modules) {
  const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'zk-cimport-cache-')));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  fs.writeFileSync(path.join(dir, 'package.jsonc'), JSON.stringify({ c_interop: { native_modules: modules } }));
  return dir;
}

const apiHeader = (name) => `#include <stddef.h>\nint ${name}(const char *text, size_t length);\n#define API_LIMIT 64\n`;
const apiSource = [
  'import { api_one, API_LIMIT } from "api";',
  'import { strlen, size_t, FILE } from "libc";',
  'func main() int {',
  '    let n: size_t = strlen(c"x");',
  '    return api_one(c"x", n) + API_LIMIT;',
  '}',
  '',
].join('\n');

function apiPackage(t) {
  const dir = tempPackage(t, {
    api: { includes: ['api.h'], include_paths: ['first', '.'], symbols: ['api_*', 'API_*'] },
    libc: { includes: ['string.h', 'stdio.h'], symbols: ['strlen', 'size_t', 'FILE', 'printf'] },
  });
  fs.writeFileSync(path.join(dir, 'api.h'), apiHeader('api_one'));
  fs.mkdirSync(path.join(dir, 'first'));
  return dir;
}

for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: answers from kept records are those of a fresh parse`, (t) => {
    const dir = apiPackage(t);
    addon.configure(JSON.stringify({ zelRoot }));
    const request = { file: path.join(dir, 'main.zs'), source: apiSource };
    for (const method of ['analyze', 'semanticTokens']) {
      const fresh = requestIsolated(name, method, request);
      assert.ok(fresh.ok, fresh.reason);
      // The first request reads the headers, the next ones may reuse them.
      for (let i = 0; i < 3; ++i) assert.deepEqual(JSON.parse(addon[method](JSON.stringify(request))), fresh.answer);
    }
    assert.deepEqual(JSON.parse(addon.analyze(JSON.stringify(request))), { errors: [] });
  });

  test(`${name}: a header changed between two requests is read again`, (t) => {
    const dir = apiPackage(t);
    addon.configure(JSON.stringify({ zelRoot }));
    const analyze = () => JSON.parse(addon.analyze(JSON.stringify({ file: path.join(dir, 'main.zs'), source: apiSource })));
    assert.deepEqual(analyze(), { errors: [] });
    // The same size, a later time: only the identity tells.
    const header = path.join(dir, 'api.h');
    fs.writeFileSync(header, apiHeader('api_two'));
    const later = new Date(Date.now() + 5000);
    fs.utimesSync(header, later, later);
    assert.deepEqual(analyze().errors.map((e) => e.message), ["symbol 'api_one' not found in module '<virtual:api>'"]);
    // A header that appears where the search finds it first is noticed too.
    fs.writeFileSync(path.join(dir, 'first', 'api.h'), apiHeader('api_one'));
    assert.deepEqual(analyze(), { errors: [] });
    fs.renameSync(path.join(dir, 'first', 'api.h'), path.join(dir, 'first', 'gone.h'));
    assert.deepEqual(analyze().errors.map((e) => e.message), ["symbol 'api_one' not found in module '<virtual:api>'"]);
  });
}

// Several instances in one process, each on a thread of its own: the later
// revision keeps one cache per instance, the earlier one a locked cache for
// the process. Each sees a header's change.
for (const name of Object.keys(addons)) {
  test(`${name}: worker threads share no stale records`, async (t) => {
    const dir = apiPackage(t);
    const workerSource = `
      const { parentPort, workerData } = require('node:worker_threads');
      const addon = require(workerData.addonPath);
      addon.configure(JSON.stringify({ zelRoot: workerData.zelRoot }));
      parentPort.on('message', (request) => {
        const answers = [];
        for (let i = 0; i < 5; ++i) answers.push(addon.analyze(request));
        parentPort.postMessage(answers);
      });
    `;
    const workers = Array.from({ length: 3 }, () =>
      new Worker(workerSource, { eval: true, workerData: { addonPath: path.join(buildDir, `${name}.node`), zelRoot } }));
    t.after(() => Promise.all(workers.map((worker) => worker.terminate())));
    const request = JSON.stringify({ file: path.join(dir, 'main.zs'), source: apiSource });
    const ask = () => Promise.all(workers.map((worker) => new Promise((resolve, reject) => {
      worker.once('message', resolve);
      worker.once('error', reject);
      worker.postMessage(request);
    })));
    for (const answers of await ask()) for (const answer of answers) assert.deepEqual(JSON.parse(answer), { errors: [] });
    fs.writeFileSync(path.join(dir, 'api.h'), apiHeader('api_two'));
    const later = new Date(Date.now() + 5000);
    fs.utimesSync(path.join(dir, 'api.h'), later, later);
    for (const answers of await ask()) {
      for (const answer of answers) {
        assert.deepEqual(JSON.parse(answer).errors.map((e) => e.message), ["symbol 'api_one' not found in module '<virtual:api>'"]);
      }
    }
  });
}
