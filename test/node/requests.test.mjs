// What the add-ons answer to requests they cannot work on, and to documents
// they must not silently shorten.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';
import { root, buildDir, zelRoot, addons } from './addons.mjs';

const errorResult = (message, offset = 0, range = 0) => ({ errors: [{ message, offset, range }] });

const doc = (fields) => JSON.stringify({ file: '/nowhere/doc.zs', source: '', ...fields });
const deep = '['.repeat(40) + ']'.repeat(40);
const trailingComma = '{"file": "a.zs", "source": "x", }';

// [request, the message of the error result of analyze and format]
const invalidRequests = [
  ['not json', 'invalid request: not valid JSON at offset 0'],
  [trailingComma, `invalid request: not valid JSON at offset ${trailingComma.indexOf('}')}`],
  ['{"file": "a.zs"', 'invalid request: not valid JSON at offset 15'],
  ['{} {}', 'invalid request: not valid JSON at offset 3'],
  ['', 'invalid request: not valid JSON at offset 0'],
  [`{"file": "a.zs", "source": "", "x": ${deep}}`, 'invalid request: JSON nested deeper than 32 levels'],
  ['[1, 2]', 'invalid request: not a JSON object'],
  ['"text"', 'invalid request: not a JSON object'],
  ['{"source": ""}', 'invalid request: "file" must be a string'],
  ['{"file": 1, "source": ""}', 'invalid request: "file" must be a string'],
  ['{"file": null, "source": ""}', 'invalid request: "file" must be a string'],
  ['{"file": "a.zs"}', 'invalid request: "source" must be a string'],
  ['{"file": "a.zs", "source": ["x"]}', 'invalid request: "source" must be a string'],
  [doc({ file: '/nowhere/doc.zs\u0000.txt' }), 'invalid request: "file" contains a NUL character'],
  [doc({ file: '\u0000' }), 'invalid request: "file" contains a NUL character'],
  [doc({ file: `/${'a'.repeat(4095)}.zs` }), 'invalid request: "file" is longer than the system\'s path limit of 4095 bytes'],
  [doc({ file: '/tmp/x' }), "unknown module extension: '' (expected .zs or .z)"],
  [doc({ file: '/nowhere/.zs' }), "unknown module extension: '' (expected .zs or .z)"],
  [doc({ file: '/nowhere/doc.txt' }), "unknown module extension: '.txt' (expected .zs or .z)"],
  [doc({ file: '/nowhere/doc.zs.bak' }), "unknown module extension: '.bak' (expected .zs or .z)"],
];

for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: an invalid request is answered with what is wrong with it`, () => {
    addon.configure(JSON.stringify({ zelRoot }));
    for (const [request, message] of invalidRequests) {
      const label = request.slice(0, 80);
      assert.deepEqual(JSON.parse(addon.analyze(request)), errorResult(message), label);
      assert.deepEqual(JSON.parse(addon.format(request)), errorResult(message), label);
      assert.deepEqual(JSON.parse(addon.scan(request)), {}, label);
      assert.deepEqual(JSON.parse(addon.semanticTokens(request)), [], label);
    }
  });

  test(`${name}: a path at the system's limit is still read as a path`, () => {
    const file = `/${'a/'.repeat(2044)}doc.zs`;
    assert.equal(file.length, 4095);
    // Not a refused request: the engine works on it (the "package.jsonc"
    // candidates beside it cannot be looked up and are passed over).
    const answer = JSON.parse(addon.format(doc({ file, source: 'func main() {}' })));
    assert.deepEqual(answer.errors, []);
    assert.equal(answer.formatted, 'func main() {}\n');
  });

  test(`${name}: a path of many megabytes is refused at once`, () => {
    const request = doc({ file: `/${'a/'.repeat(5 * 1024 * 1024)}doc.zs` });
    for (const method of ['analyze', 'format']) {
      assert.match(JSON.parse(addon[method](request)).errors[0].message, /path limit/, method);
    }
  });

  test(`${name}: a source holding a NUL byte is answered with an error at the NUL`, () => {
    addon.configure(JSON.stringify({ zelRoot }));
    const cases = [
      // [source, UTF-16 offset of the first NUL]
      ['func main() {}\u0000 rest', 14],
      ['\u0000', 0],
      ['// \u{1F600} \u00e9\u0000\u0000', 7],
      ['func main() {\n    let x = 1;\n}\n\u0000', 31],
    ];
    for (const [source, offset] of cases) {
      const request = doc({ source });
      const expected = errorResult('source contains a NUL character', offset, 1);
      assert.deepEqual(JSON.parse(addon.format(request)), expected, JSON.stringify(source));
      assert.deepEqual(JSON.parse(addon.analyze(request)), expected, JSON.stringify(source));
      assert.deepEqual(JSON.parse(addon.scan(request)), {});
      assert.deepEqual(JSON.parse(addon.semanticTokens(request)), []);
    }
  });
}

test('analyzer: a NUL byte inside a configured root is ignored, not cut off', () => {
  const addon = addons.analyzer;
  try {
    addon.configure(JSON.stringify({ zelRoot }));
    // Cut at the NUL this would be the working root; ignored, the root stays.
    assert.equal(addon.configure(JSON.stringify({ zelRoot: `${zelRoot}\u0000/elsewhere` })), null);
    assert.deepEqual(JSON.parse(addon.analyze(doc({}))), { errors: [] });
    addon.configure(JSON.stringify({ zelRoot: '/nonexistent-root' }));
    assert.equal(addon.configure(JSON.stringify({ zelRoot: `${zelRoot}\u0000` })), null);
    assert.match(JSON.parse(addon.analyze(doc({}))).errors[0].message, /nonexistent-root/);
  } finally {
    addon.configure(JSON.stringify({ zelRoot: '', zelHome: '' }));
  }
});

test('zel-language-server: a NUL byte inside a request\'s root is ignored, not cut off', () => {
  const addon = addons['zel-language-server'];
  try {
    addon.configure(JSON.stringify({ zelRoot: '/nonexistent-root' }));
    const answer = JSON.parse(addon.analyze(doc({ zelRoot: `${zelRoot}\u0000/elsewhere` })));
    assert.match(answer.errors[0].message, /nonexistent-root/);
  } finally {
    addon.configure(JSON.stringify({ zelRoot: '', zelHome: '' }));
  }
});

test('analyzer: with no root configured or in the environment, the error says so', () => {
  const cwd = fs.mkdtempSync(path.join(os.tmpdir(), 'zk-noroot-'));
  try {
    const env = { ...process.env };
    delete env.ZEL_ROOT;
    delete env.ZEL_HOME;
    const script = `
      const addon = require(${JSON.stringify(path.join(buildDir, 'analyzer.node'))});
      process.stderr.write(addon.analyze(JSON.stringify({ file: '/nowhere/doc.zs', source: '' })));
    `;
    const child = spawnSync(process.execPath, ['-e', script], { cwd, env, encoding: 'utf8' });
    assert.equal(child.stdout, '');
    assert.deepEqual(
      JSON.parse(child.stderr),
      errorResult("unable to open file 'src/stdlib/intrinsics.zs' (no Zel root configured: call configure with " +
        '"zelRoot", or set ZEL_ROOT or ZEL_HOME)'),
    );
  } finally {
    fs.rmSync(cwd, { recursive: true, force: true });
  }
});

test('the package\'s main module is the earlier-revision add-on', () => {
  const main = createRequire(import.meta.url)(root);
  assert.equal(main, addons.analyzer);
  assert.deepEqual(Object.getOwnPropertyNames(main), ['configure', 'analyze', 'scan', 'format', 'semanticTokens']);
});
