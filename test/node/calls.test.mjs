// Call diagnostics through `analyze` on both add-ons: a callee that is no
// function is reported at the callee, a wrong argument count at the call,
// whose token is its callee's first token. Offsets count UTF-16 units.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { zelRoot, addons } from './addons.mjs';

// The emoji of the string counts two UTF-16 units, one code point.
const source = [
  'func two(a: int, b: int) {}',
  'func main() {',
  '    let greeting = "\u{1F600}";',
  '    let n = 1;',
  '    n(greeting);',
  '    two(1, 2, 3);',
  '    (two)(1);',
  '}',
  '',
].join('\n');

for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: analyze answers call diagnostics at the callee and at the call`, () => {
    addon.configure(JSON.stringify({ zelRoot }));
    const answer = JSON.parse(addon.analyze(JSON.stringify({ file: '/nowhere/doc.zs', source, zelRoot })));
    assert.deepEqual(answer.errors, [
      { message: 'cannot call non-function value', offset: source.indexOf('n(greeting)'), range: 1 },
      {
        message: 'wrong number of arguments for function call, expected 2, got 3',
        offset: source.indexOf('two(1, 2, 3)'),
        range: 3,
      },
      {
        message: 'wrong number of arguments for function call, expected 2, got 1',
        offset: source.indexOf('(two)(1)'),
        range: 1,
      },
    ]);
  });
}
