// The checker's diagnostics reach the editor through both add-ons: messages
// of function bodies, in source order, with UTF-16 offsets and the width of
// the offending token.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { zelRoot, addons } from './addons.mjs';

// The emoji of the comment counts two UTF-16 units, one code point.
const source = [
  '// \u{1F600}',
  'func main() int {',
  '    let small: uint8 = 300;',
  '    return missing;',
  '}',
  '',
].join('\n');

for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: analyze answers the checker's diagnostics in source order`, () => {
    addon.configure(JSON.stringify({ zelRoot }));
    const answer = JSON.parse(addon.analyze(JSON.stringify({ file: '/nowhere/doc.zs', source, zelRoot })));
    const literal = source.indexOf('300');
    const undeclared = source.indexOf('missing');
    assert.deepEqual(answer.errors, [
      { message: 'literal 300 does not fit in uint8', offset: literal, range: 3 },
      { message: "undeclared identifier 'missing'", offset: undeclared, range: 7 },
    ]);
  });
}
