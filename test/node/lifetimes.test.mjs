// A borrow that outlives its storage reaches the editor as a diagnostic at
// the storage, in systems mode only: once from the check at the end of the
// function's body and once from the check of the whole function; its
// "referenced here" note stays in the engine (the answer carries message,
// offset and range).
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

for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: a returned borrow of a local is reported at the local`, () => {
    addon.configure(JSON.stringify({ zelRoot }));
    const analyze = (file) => JSON.parse(addon.analyze(JSON.stringify({ file, source, zelRoot }))).errors;
    const dangling = { message: "'x' does not live long enough", offset: source.indexOf('x = 1'), range: 1 };
    assert.deepEqual(analyze('/nowhere/doc.zs'), [dangling, dangling]);
    // Managed mode keeps the local alive on the heap instead.
    assert.deepEqual(analyze('/nowhere/doc.z'), []);
  });
}
