// A member access's diagnostic reaches the editor at the access's dot, in
// UTF-16 offsets, through both add-ons.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { zelRoot, addons } from './addons.mjs';

// The emoji of the comment counts two UTF-16 units, one code point.
const source = [
  '// \u{1F600}',
  'struct Account {',
  '    private key: int;',
  '}',
  '',
  'func read(account: &Account) {',
  '    let key = account.key;',
  '}',
  '',
].join('\n');

for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: a private member's diagnostic is at the access's dot`, () => {
    addon.configure(JSON.stringify({ zelRoot }));
    const answer = JSON.parse(addon.analyze(JSON.stringify({ file: '/nowhere/doc.zs', source, zelRoot })));
    const dot = source.indexOf('account.key') + 'account'.length;
    assert.deepEqual(answer.errors, [
      { message: "private member 'key' is not accessible from this scope", offset: dot, range: 1 },
    ]);
  });
}
