// The `scan` operation "signatureHelp" through both add-ons: the label of the
// called function, the byte range of each parameter in it, and the argument
// at the cursor.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { zelRoot, addons } from './addons.mjs';

const file = '/nowhere/doc.zs';

// The answer at the '|' of `marked` (the mark removed; the offset counts
// UTF-16 units).
function help(addon, marked) {
  const offset = marked.indexOf('|');
  const source = marked.slice(0, offset) + marked.slice(offset + 1);
  addon.configure(JSON.stringify({ zelRoot }));
  return JSON.parse(addon.scan(JSON.stringify({ file, source, offset, operation: 'signatureHelp', zelRoot })));
}

// The answer for `label` with the parameters' texts `params` (each found in
// the label, and its range counted in UTF-8 bytes) and the active one.
function signature(label, params, activeParameter) {
  let from = 0;
  const parameters = params.map((text) => {
    const index = label.indexOf(text, from);
    assert.notEqual(index, -1, text);
    from = index + text.length;
    const start = Buffer.byteLength(label.slice(0, index));
    return { label: [start, start + Buffer.byteLength(text)] };
  });
  return { signatureHelp: { signatures: [{ label, parameters }], activeSignature: 0, activeParameter } };
}

const decls = [
  'func add(a: int, b: int) int {',
  '    return a;',
  '}',
  'func log(message: string) {}',
  'func now() int {',
  '    return 0;',
  '}',
  'func join(sep: string, ...parts: string) string {',
  '    return sep;',
  '}',
  'struct Counter {',
  '    n: int;',
  '    func bump(by: int, times: int) int {',
  '        return this.n;',
  '    }',
  '}',
  '',
].join('\n');
const inFunction = (body) => `${decls}func use(c: Counter) {\n    ${body}\n}\n`;

const addSignature = (active) => signature('add(a: int, b: int) int', ['a: int', 'b: int'], active);

for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: the signature of the call around the cursor`, () => {
    const cases = [
      ['right after the opening parenthesis', 'add(|1, 2);', addSignature(0)],
      ['in the first argument', 'add(1|, 2);', addSignature(0)],
      ['after the comma, before the second argument', 'add(1, |2);', addSignature(1)],
      ['in the second argument', 'add(1, 2|);', addSignature(1)],
      ['after a trailing comma', 'add(1, |);', addSignature(1)],
      ['as a variable\'s value', 'let v = add(1, |);', addSignature(1)],
      ['the inner call of a nested one', 'add(now(|), 1);', signature('now() int', [], 0)],
      ['the outer call after the inner one', 'add(now(), |);', addSignature(1)],
      ['a function returning nothing', 'log(|);', signature('log(message: string)', ['message: string'], 0)],
      // A variadic parameter reads as its element type; its range starts at
      // the first dot.
      ['a variadic function', 'join(",", "a", |);',
        signature('join(sep: string, ...parts: string) string', ['sep: string', '...parts: string'], 2)],
      ['a method through a member access', 'c.bump(1, |);',
        signature('bump(by: int, times: int) int', ['by: int', 'times: int'], 1)],
    ];
    for (const [what, body, expected] of cases) assert.deepEqual(help(addon, inFunction(body)), expected, what);
  });

  test(`${name}: a call being typed, its argument list not closed yet`, () => {
    const cases = [
      ['after an opening parenthesis', 'add(|', addSignature(0)],
      ['after a first argument', 'add(1|', addSignature(0)],
      ['after a comma', 'add(1, |', addSignature(1)],
      ['as a variable\'s value', 'let v = add(1, |', addSignature(1)],
      ['with a statement after it', 'add(1, |\n    let w = 2;', addSignature(1)],
      ['inside a closed call', 'add(now(|, 1);', signature('now() int', [], 0)],
    ];
    for (const [what, body, expected] of cases) assert.deepEqual(help(addon, inFunction(body)), expected, what);
    // A complete call before the cursor's line is no call being typed.
    assert.deepEqual(help(addon, inFunction('add(1, 2);\n    |')), {});
    assert.deepEqual(help(addon, inFunction('add(1, 2)\n    |')), {});
  });

  test(`${name}: no signature to show`, () => {
    const cases = [
      // A call whose callee is not a named function answers an empty help.
      ['a lambda value', 'let g = func(x: int) int { return x; };\n    g(|);', { signatureHelp: {} }],
      ['outside the parentheses', 'add|(1, 2);', {}],
      ['not in a call', 'let v = |1;', {}],
    ];
    for (const [what, body, expected] of cases) assert.deepEqual(help(addon, inFunction(body)), expected, what);
  });

  test(`${name}: a constructor inside a construct's braces`, () => {
    const point = 'struct P {\n    x: int;\n    y: int;\n    func new(x: int, y: int) {\n        this.x = x;\n        this.y = y;\n    }\n}\n';
    const body = (construct) => `${point}func f() {\n    let p = ${construct};\n}\n`;
    const expected = (active) => signature('P{x: int, y: int}', ['x: int', 'y: int'], active);
    assert.deepEqual(help(addon, body('P{1, |}')), expected(1));
    assert.deepEqual(help(addon, body('P{|1, 2}')), expected(0));
    // Field initialisers are not counted.
    assert.deepEqual(help(addon, body('P{x: 1, |}')), expected(0));
    // A struct without a constructor: nothing.
    assert.deepEqual(help(addon, 'struct Q {\n    x: int;\n}\nfunc f() {\n    let q = Q{|};\n}\n'), {});
  });
}
