// The `scan` method on member accesses and call results, through both
// add-ons: hover text and definitions reached through `a.b`, `a.f()` and the
// types that calls give.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { zelRoot, addons } from './addons.mjs';

const file = '/nowhere/doc.zs';

function scan(addon, source, offset, operation) {
  addon.configure(JSON.stringify({ zelRoot }));
  return JSON.parse(addon.scan(JSON.stringify({ file, source, offset, operation, zelRoot })));
}

// The UTF-16 offset of the `occurrence`-th (from 0) `needle`, plus `delta`.
function at(source, needle, occurrence = 0, delta = 0) {
  let index = -1;
  for (let i = 0; i <= occurrence; ++i) {
    index = source.indexOf(needle, index + 1);
    assert.notEqual(index, -1, `${needle} #${occurrence}`);
  }
  return index + delta;
}

function definition(startCharacter, startLine, endCharacter, endLine) {
  const range = {
    start: { character: startCharacter, line: startLine },
    end: { character: endCharacter, line: endLine },
  };
  return { definition: { targetUri: 'file:///nowhere/doc.zs', targetSelectionRange: range, targetRange: range } };
}

const source = [
  'struct Counter {',
  '    count: int;',
  '    func bump() int {',
  '        return this.count;',
  '    }',
  '}',
  'func add(a: int, b: int) int {',
  '    return a;',
  '}',
  'func use(c: Counter) int {',
  '    let n = c.count;',
  '    let m = c.bump();',
  '    let s = add(1, 2);',
  '    return n;',
  '}',
  '',
].join('\n');

for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: info through a member access and a call`, () => {
    const cases = [
      ['a field through a member access', at(source, 'count', 2), '(variable) count: int'],
      ['a method through a method call', at(source, 'bump', 1), '(method) bump: func() int'],
      ['this as the operand of a member access', at(source, 'this'), '(variable) this: Counter'],
      ['a variable holding a member', at(source, 'n;'), '(variable) n: int'],
      ['a variable holding a method result', at(source, 'm ='), '(variable) m: int'],
      ['a variable holding a call result', at(source, 's ='), '(variable) s: int'],
      ['a field after this', at(source, 'count', 1), '(variable) count: int'],
    ];
    for (const [what, offset, info] of cases) {
      assert.deepEqual(scan(addon, source, offset, 'info'), { info }, what);
    }
  });

  test(`${name}: definition through a member access and a method call`, () => {
    // A field has no last token: its range ends at the start of the next line.
    assert.deepEqual(scan(addon, source, at(source, 'count', 2), 'definition'), definition(4, 1, 0, 2));
    // A method: from its name to just past its closing brace.
    assert.deepEqual(scan(addon, source, at(source, 'bump', 1), 'definition'), definition(9, 2, 5, 4));
  });
}
