// Loads the real built add-ons into Node.js and checks the JSON boundary.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { root, buildDir, addons } from './addons.mjs';

for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: defines the five methods in order, with default attributes`, () => {
    const names = ['configure', 'analyze', 'scan', 'format', 'semanticTokens'];
    assert.deepEqual(Object.getOwnPropertyNames(addon), names);
    for (const method of names) {
      const descriptor = Object.getOwnPropertyDescriptor(addon, method);
      assert.equal(typeof descriptor.value, 'function');
      assert.equal(descriptor.enumerable, false);
      assert.equal(descriptor.writable, false);
      assert.equal(descriptor.configurable, false);
    }
  });

  test(`${name}: configure answers null`, () => {
    assert.equal(addon.configure('{}'), null);
    assert.equal(addon.configure(JSON.stringify({ zelRoot: '/nonexistent-root' })), null);
    assert.equal(addon.configure(JSON.stringify({ zelHome: 42 })), null);
    assert.equal(addon.configure('not json'), null);
  });

  test(`${name}: a missing or non-string argument answers undefined`, () => {
    for (const method of ['configure', 'analyze', 'scan', 'format', 'semanticTokens']) {
      assert.equal(addon[method](), undefined, method);
      assert.equal(addon[method](42), undefined, method);
    }
  });

  test(`${name}: malformed requests never throw into the host`, () => {
    const deep = '['.repeat(40) + ']'.repeat(40);
    const requests = [
      'not json',
      '[1, 2]',
      '{"file": 1, "source": ""}',
      '{"source": ""}',
      '{"file": "a.zs"}',
      '{"file": "a.zs", "source": "x", }',
      `{"file": "a.zs", "source": "", "x": ${deep}}`,
      '{"file": "a.zs", "source": "\\ud800"}',
    ];
    for (const request of requests) {
      const analyzed = JSON.parse(addon.analyze(request));
      assert.equal(analyzed.errors.length, 1, request);
      assert.deepEqual(Object.keys(analyzed.errors[0]), ['message', 'offset', 'range']);
      assert.equal(analyzed.errors[0].offset, 0);
      assert.equal(analyzed.errors[0].range, 0);
      assert.equal(JSON.parse(addon.format(request)).errors.length, 1, request);
      assert.deepEqual(JSON.parse(addon.scan(request)), {}, request);
      assert.deepEqual(JSON.parse(addon.semanticTokens(request)), [], request);
    }
  });
}

for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: format answers the canonical text of a clean document`, () => {
    const source = 'func main() int {\nreturn 1+2;\n}\n';
    const answer = JSON.parse(addon.format(JSON.stringify({ file: '/nowhere/doc.zs', source })));
    assert.deepEqual(Object.keys(answer), ['errors', 'formatted']);
    assert.deepEqual(answer.errors, []);
    assert.equal(answer.formatted, 'func main() int {\n    return 1 + 2;\n}\n');
  });

  test(`${name}: format answers parse errors and no text`, () => {
    const answer = JSON.parse(addon.format(JSON.stringify({ file: '/nowhere/doc.zs', source: 'func main( {' })));
    assert.ok(answer.errors.length >= 1);
    assert.equal(answer.formatted, undefined);
  });

  test(`${name}: format reports a lexical error alone, with range 1 and a UTF-16 offset`, () => {
    const answer = JSON.parse(addon.format(JSON.stringify({ file: '/nowhere/doc.zs', source: '// \u{1F600}\nlet x = $;' })));
    assert.equal(answer.errors.length, 1);
    assert.equal(answer.errors[0].range, 1);
    assert.equal(answer.errors[0].offset, 14);
    assert.equal(answer.formatted, undefined);
  });

  test(`${name}: format of an unknown extension is an error result`, () => {
    const answer = JSON.parse(addon.format(JSON.stringify({ file: '/nowhere/doc.txt', source: '' })));
    assert.equal(answer.errors.length, 1);
    assert.match(answer.errors[0].message, /unknown module extension/);
  });
}

const zelRoot = path.join(root, 'zel-root');

for (const [name, addon] of Object.entries(addons)) {
  const analyze = (file, source, extra = {}) =>
    JSON.parse(addon.analyze(JSON.stringify({ file, source, zelRoot, ...extra })));

  test(`${name}: analyze answers no errors for a clean document`, () => {
    addon.configure(JSON.stringify({ zelRoot }));
    assert.deepEqual(analyze('/nowhere/doc.zs', 'func main() int {\n    return 0;\n}\n'), { errors: [] });
  });

  test(`${name}: analyze answers parse errors with UTF-16 offsets, at most 11`, () => {
    addon.configure(JSON.stringify({ zelRoot }));
    // The '{' stands at UTF-16 offset 21: the emoji counts two units.
    const one = analyze('/nowhere/doc.zs', '// \u{1F600}\nfunc main( int {}');
    assert.ok(one.errors.length >= 1);
    assert.equal(one.errors[0].offset, 21);
    assert.equal(one.errors[0].message, "expected ')', got '{'");
    const many = analyze('/nowhere/doc.zs', ')\n'.repeat(40) + 'func f() {}\n}'.repeat(20));
    assert.equal(many.errors.length, 11);
  });

  test(`${name}: analyze of the runtime file itself uses the document's text`, () => {
    addon.configure(JSON.stringify({ zelRoot }));
    const runtime = path.join(zelRoot, 'src', 'stdlib', 'runtime.zs');
    assert.deepEqual(analyze(runtime, fs.readFileSync(runtime, 'utf8')), { errors: [] });
    assert.equal(analyze(runtime, 'func (').errors.length > 0, true);
  });

  test(`${name}: a root without the standard library names the intrinsics file`, () => {
    addon.configure(JSON.stringify({ zelRoot: '/nonexistent-root' }));
    const answer = JSON.parse(addon.analyze(JSON.stringify({ file: '/nowhere/doc.zs', source: '' })));
    if (name === 'analyzer') {
      assert.deepEqual(answer, {
        errors: [{ message: "unable to open file '/nonexistent-root/src/stdlib/intrinsics.zs'", offset: 0, range: 0 }],
      });
    }
    addon.configure(JSON.stringify({ zelRoot }));
  });

  test(`${name}: scan answers completion with a list of items`, () => {
    addon.configure(JSON.stringify({ zelRoot }));
    const request = JSON.stringify({ file: '/nowhere/doc.zs', source: 'func main() {}', offset: 5, operation: 'completion' });
    const answer = JSON.parse(addon.scan(request));
    assert.deepEqual(Object.keys(answer), ['completions']);
    assert.ok(answer.completions.some((item) => item.label === 'main'));
  });
}

test('zel-language-server: a request\'s own root wins over the configured one', () => {
  const addon = addons['zel-language-server'];
  addon.configure(JSON.stringify({ zelRoot: '/nonexistent-root' }));
  const withOwnRoot = JSON.parse(addon.analyze(JSON.stringify({ file: '/nowhere/doc.zs', source: '', zelRoot })));
  assert.deepEqual(withOwnRoot, { errors: [] });
  const configured = JSON.parse(addon.analyze(JSON.stringify({ file: '/nowhere/doc.zs', source: '' })));
  assert.match(configured.errors[0].message, /nonexistent-root/);
  addon.configure(JSON.stringify({ zelRoot: '' }));
});

test('zel-language-server: the root of a request, in order of precedence', () => {
  const addon = addons['zel-language-server'];
  const missing = (root) => `unable to open file '${root}/src/stdlib/intrinsics.zs'`;
  const cases = [
    // [configured, request keys, expected: null for a clean answer, else the missing root]
    [{ zelRoot }, { zelHome: '/request-home' }, null],
    [{ zelRoot: '/configured-root' }, { zelHome: zelRoot }, '/configured-root'],
    [{ zelHome: '/configured-home' }, { zelHome: zelRoot }, null],
    [{ zelHome: zelRoot }, { zelRoot: 42 }, null],
    [{ zelHome: '/configured-home' }, { zelRoot: 42, zelHome: ['x'] }, '/configured-home'],
  ];
  try {
    for (const [configured, keys, expected] of cases) {
      addon.configure(JSON.stringify({ zelRoot: '', zelHome: '', ...configured }));
      const answer = JSON.parse(addon.analyze(JSON.stringify({ file: '/nowhere/doc.zs', source: '', ...keys })));
      const label = JSON.stringify([configured, keys]);
      if (expected === null) assert.deepEqual(answer, { errors: [] }, label);
      else assert.equal(answer.errors[0].message, missing(expected), label);
    }
  } finally {
    addon.configure(JSON.stringify({ zelRoot: '', zelHome: '' }));
  }
});

test('zel-language-server: with nothing configured the root is .zel under HOME', () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'zk-home-'));
  try {
    const script = `
      const addon = require(${JSON.stringify(path.join(buildDir, 'zel-language-server.node'))});
      process.stderr.write(addon.analyze(JSON.stringify({ file: '/nowhere/doc.zs', source: '' })));
    `;
    // The add-on writes nothing to standard output: the answer goes to standard error.
    const run = () => spawnSync(process.execPath, ['-e', script], {
      env: { ...process.env, HOME: home, ZEL_ROOT: zelRoot }, encoding: 'utf8',
    });
    let child = run();
    assert.equal(child.stdout, '');
    assert.deepEqual(JSON.parse(child.stderr), {
      errors: [{ message: `unable to open file '${home}/.zel/src/stdlib/intrinsics.zs'`, offset: 0, range: 0 }],
    });
    fs.symlinkSync(zelRoot, path.join(home, '.zel'));
    child = run();
    assert.deepEqual(JSON.parse(child.stderr), { errors: [] });
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
});
