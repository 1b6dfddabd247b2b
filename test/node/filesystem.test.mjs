// What stands on disk where a document's imports, the standard library or a
// "package.jsonc" lead never hangs a request, overflows its stack or wipes
// out the document's other diagnostics.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Worker } from 'node:worker_threads';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const buildDir = path.resolve(root, process.env.ZK_BUILD_DIR ?? 'build');
const zelRoot = path.join(root, 'zel-root');
const addonPaths = {
  analyzer: path.join(buildDir, 'analyzer.node'),
  'zel-language-server': path.join(buildDir, 'zel-language-server.node'),
};

// Requests that meet pipes run in a child process: a request that blocked
// (the fault these tests guard against) would hold this process forever,
// while a child is ended and the test fails. The answers come back on standard
// error, so that standard output can show that the add-on writes nothing.
const childSource = `
  const addon = require(process.argv[1]);
  const { configure, calls } = JSON.parse(require('node:fs').readFileSync(0, 'utf8'));
  addon.configure(configure);
  const answers = calls.map(([method, request]) => JSON.parse(addon[method](request)));
  process.stderr.write(JSON.stringify(answers));
`;

function requestsInChild(addonPath, root, calls) {
  const child = spawnSync(process.execPath, ['-e', childSource, addonPath], {
    input: JSON.stringify({ configure: JSON.stringify({ zelRoot: root }), calls }),
    encoding: 'utf8',
    timeout: 120_000,
  });
  assert.equal(child.signal, null, 'the requests did not finish');
  assert.equal(child.status, 0, child.stderr);
  assert.equal(child.stdout, '');
  return JSON.parse(child.stderr);
}

function tempDir(t) {
  const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'zk-fs-')));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

function mkfifo(file) {
  execFileSync('mkfifo', [file]);
}

function request(file, source, root = zelRoot) {
  return JSON.stringify({ file, source, zelRoot: root });
}

// The second line of every document imports a module that is not there: its
// diagnostic must survive whatever the first line meets.
const tail = 'import { g } from "./absent";\n';

const importCases = [
  ['a pipe', (dir) => mkfifo(path.join(dir, 'x.zs')), './x', "module './x' is not a regular file"],
  ['a link to /dev/zero', (dir) => fs.symlinkSync('/dev/zero', path.join(dir, 'x.zs')), './x',
    "module './x' is not a regular file"],
  ['a directory named like a module file', (dir) => fs.mkdirSync(path.join(dir, 'x.zs')), './x',
    "module './x' is not a regular file"],
  ['a link to itself', (dir) => fs.symlinkSync('x.zs', path.join(dir, 'x.zs')), './x',
    "module './x' cannot be read: Too many levels of symbolic links"],
  ['a name too long', () => {}, `./${'n'.repeat(300)}`,
    `module './${'n'.repeat(300)}' cannot be read: File name too long`],
];

for (const [name, addonPath] of Object.entries(addonPaths)) {
  test(`${name}: imports of what cannot be loaded are diagnostics on the import`, (t) => {
    for (const [what, layOut, importPath, message] of importCases) {
      const dir = tempDir(t);
      layOut(dir);
      const source = `import { f } from "${importPath}";\n${tail}`;
      const doc = request(path.join(dir, 'doc.zs'), source);
      const [analyzed, scanned, tokens] =
        requestsInChild(addonPath, zelRoot, [['analyze', doc], ['scan', doc], ['semanticTokens', doc]]);
      assert.deepEqual(analyzed.errors.map(({ message, offset }) => ({ message, offset })), [
        { message, offset: 0 },
        { message: "module './absent' not found", offset: source.indexOf(tail) },
      ], what);
      assert.deepEqual(scanned, {}, what);
      // Both imports are coloured; their symbols name nothing found.
      assert.deepEqual(tokens, [0, 0, 6, 8, 0, 0, 9, 1, 0, 0, 0, 13, 4, 8, 0, 1, 0, 6, 8, 0, 1, 9, 1, 0, 0, 1, 13, 4, 8, 0],
                       what);
    }
  });

  test(`${name}: a pipe in place of the intrinsics file is the request's error result`, (t) => {
    const ownRoot = tempDir(t);
    fs.cpSync(zelRoot, ownRoot, { recursive: true });
    const intrinsics = path.join(ownRoot, 'src', 'stdlib', 'intrinsics.zs');
    fs.rmSync(intrinsics);
    mkfifo(intrinsics);
    const doc = request('/nowhere/doc.zs', 'func main() {}\n', ownRoot);
    const [analyzed, scanned, tokens] =
      requestsInChild(addonPath, ownRoot, [['analyze', doc], ['scan', doc], ['semanticTokens', doc]]);
    assert.deepEqual(analyzed, {
      errors: [{ message: `file '${intrinsics}' is not a regular file`, offset: 0, range: 0 }],
    });
    assert.deepEqual(scanned, {});
    assert.deepEqual(tokens, []);
  });

  test(`${name}: a looping "package.jsonc" above the document is passed over`, (t) => {
    const dir = tempDir(t);
    fs.mkdirSync(path.join(dir, 'a', 'b'), { recursive: true });
    fs.symlinkSync('package.jsonc', path.join(dir, 'package.jsonc'));
    const source = `import { f } from "./b";\n${tail}`;
    const doc = request(path.join(dir, 'a', 'doc.zs'), source);
    const [analyzed] = requestsInChild(addonPath, zelRoot, [['analyze', doc]]);
    assert.deepEqual(analyzed.errors.map((e) => e.message), [
      "module './b' has no index file (_index.zs or _index.z)",
      "module './absent' not found",
    ]);
  });
}

// Each file of the chain imports the next; loading nests one level per file.
// Each also holds the deepest expression the parser accepts.
function writeChain(dir, files) {
  const deep = `${'('.repeat(254)}1${')'.repeat(254)}`;
  for (let i = 1; i <= files; i++) {
    const next = i < files ? `import { f${i + 1} } from "./m${i + 1}";\n` : '';
    fs.writeFileSync(path.join(dir, `m${i}.zs`), `${next}export func f${i}() int { return ${deep}; }\n`);
  }
}

const workerSource = `
  const { parentPort, workerData } = require('node:worker_threads');
  const addon = require(workerData.addonPath);
  addon.configure(JSON.stringify({ zelRoot: workerData.zelRoot }));
  parentPort.postMessage(addon.analyze(workerData.request));
`;

function analyzeInWorker(addonPath, req) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(workerSource, { eval: true, workerData: { addonPath, zelRoot, request: req } });
    worker.once('message', resolve);
    worker.once('error', reject);
    worker.once('exit', (code) => reject(new Error(`worker exited with ${code} before answering`)));
  });
}

for (const [name, addonPath] of Object.entries(addonPaths)) {
  test(`${name}: a chain of 5,000 imports is analyzed in a worker thread`, async (t) => {
    const dir = tempDir(t);
    writeChain(dir, 5000);
    const source = `import { f1 } from "./m1";\n${tail}`;
    const answer = JSON.parse(await analyzeInWorker(addonPath, request(path.join(dir, 'doc.zs'), source)));
    assert.deepEqual(answer.errors.map((e) => e.message), ["module './absent' not found"]);
  });
}
