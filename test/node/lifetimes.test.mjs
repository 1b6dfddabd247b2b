// A borrow that outlives its storage reaches the editor as a diagnostic at
// the storage, in systems mode only, and once: the checks at every block end
// and of the whole function all find it, and the answer keeps one of them.
// Its "referenced here" note stays in the engine (the answer carries
// message, offset and range).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { zelRoot, addons } from './addons.mjs';

// The emoji counts two UTF-16 units: the offsets below are UTF-16 offsets.
const source = [
  '// \u{1F600}',
  'func dangling() &int {',
  '    let x = 1;',
  '    return &x;',
  '}',
  '',
].join('\n');

// The borrow's fault inside blocks nested deeper than the module keeps
// diagnostics, then a fault of another kind further down.
const depth = 14;
const nested = [
  'func d() &int { ' + '{ '.repeat(depth) + 'let x = 1; return &x; ' + '} '.repeat(depth) + '}',
  'func later() int { return missing; }',
  '',
].join('\n');

for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: a returned borrow of a local is reported once, at the local`, () => {
    addon.configure(JSON.stringify({ zelRoot }));
    const analyze = (file, text) =>
      JSON.parse(addon.analyze(JSON.stringify({ file, source: text, zelRoot }))).errors;
    const dangling = { message: "'x' does not live long enough", offset: source.indexOf('x = 1'), range: 1 };
    assert.deepEqual(analyze('/nowhere/doc.zs', source), [dangling]);

    const three = 'func d() &int { { { let x = 1; return &x; } } }\n';
    assert.deepEqual(analyze('/nowhere/doc.zs', three), [
      { message: "'x' does not live long enough", offset: three.indexOf('x = 1'), range: 1 },
    ]);

    // The copies no longer use up the limit: the later fault is answered.
    const missing = { message: "undeclared identifier 'missing'", offset: nested.indexOf('missing'), range: 7 };
    assert.deepEqual(analyze('/nowhere/doc.zs', nested), [
      { message: "'x' does not live long enough", offset: nested.indexOf('x = 1'), range: 1 },
      missing,
    ]);
    // Managed mode keeps the local alive on the heap instead.
    assert.deepEqual(analyze('/nowhere/doc.z', source), []);
    assert.deepEqual(analyze('/nowhere/doc.z', nested), [missing]);
  });
}
