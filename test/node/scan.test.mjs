// The `scan` method through both add-ons: hover text ("info") and the
// location of a declaration ("definition") for a cursor given in UTF-16
// units, and the empty answer wherever there is nothing to say.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { zelRoot, addons } from './addons.mjs';

const file = '/nowhere/doc.zs';

function scan(addon, source, offset, operation, docFile = file) {
  addon.configure(JSON.stringify({ zelRoot }));
  return JSON.parse(addon.scan(JSON.stringify({ file: docFile, source, offset, operation, zelRoot })));
}

// The UTF-16 offset of the `occurrence`-th (from 0) `needle` in `source`,
// plus `delta`.
function at(source, needle, occurrence = 0, delta = 0) {
  let index = -1;
  for (let i = 0; i <= occurrence; ++i) {
    index = source.indexOf(needle, index + 1);
    assert.notEqual(index, -1, `${needle} #${occurrence}`);
  }
  return index + delta;
}

function range(startCharacter, startLine, endCharacter, endLine) {
  return {
    start: { character: startCharacter, line: startLine },
    end: { character: endCharacter, line: endLine },
  };
}

function definition(targetUri, targetRange) {
  return { definition: { targetUri, targetSelectionRange: targetRange, targetRange } };
}

// The emoji of the first line counts two UTF-16 units and one code point.
const source = [
  '// \u{1F600} a line before the code',
  'import { println, nothing } from "std/io";',
  'const LIMIT: int = 10;',
  'struct Counter {',
  '    count: int;',
  '    func reset() {',
  '        let me = this;',
  '    }',
  '}',
  'interface Shape {',
  '    func area() int;',
  '}',
  'func add(a: int, b: int) int {',
  '    let x: int = a;',
  '    return x;',
  '}',
  'func total(first: int, ...rest: int) int {',
  '    return first;',
  '}',
  'func main() {',
  '    let sum = add(1, LIMIT);',
  '    assert(true);',
  '    println("{}", 1);',
  '    let broken = ;',
  '}',
  '',
].join('\n');

// [what, UTF-16 offset, hover text]
const infoCases = [
  ['a function at its declaration', at(source, 'add('), '(function) add: func(a: int, b: int) int'],
  ['a function named in a call', at(source, 'add(', 1, 1), '(function) add: func(a: int, b: int) int'],
  ['a local variable after a line holding an emoji', at(source, 'x;', 0), '(variable) x: int'],
  ['a local variable, cursor right before its first letter', at(source, 'x: int'), '(variable) x: int'],
  ['a parameter', at(source, 'a;'), '(interface) a: int'],
  ['a method returning nothing', at(source, 'reset'), '(method) reset: func()'],
  ['an interface method', at(source, 'area'), '(method) area: func() int'],
  ['a constant at its declaration', at(source, 'LIMIT'), '(constant) LIMIT: int'],
  ['a constant in a call', at(source, 'LIMIT', 1), '(constant) LIMIT: int'],
  ['a struct', at(source, 'Counter'), '(struct) Counter: Counter'],
  // An interface is declared as a struct is: its kind word is "struct".
  ['an interface', at(source, 'Shape'), '(struct) Shape: Shape'],
  ['this inside a method', at(source, 'this', 0, 2), '(variable) this: Counter'],
  ['a variadic function', at(source, 'total'), '(function) total: func(first: int, ...rest: int) int'],
  ['a function of the runtime', at(source, 'assert'), '(function) assert: func(condition: bool, message: string)'],
  ['an imported function', at(source, 'println', 1),
    '(function) println: func(format: string, ...args: any)'],
  ['an import that did not resolve', at(source, 'nothing'), '(interface) nothing: unknown'],
];

// Cursors with no declaration under them: keywords (other than this), a
// literal, an operator, punctuation, the blank after a name, the end of a
// name followed by ";".
const nothingCases = [
  ['the keyword func', at(source, 'func add')],
  ['the keyword let', at(source, 'let x')],
  ['the keyword return', at(source, 'return x', 0, 3)],
  ['the keyword struct', at(source, 'struct')],
  ['an integer literal', at(source, '10;')],
  ['an operator', at(source, '= a;')],
  ['a closing brace', at(source, '}')],
  ['the blank after a name', at(source, 'add(1', 0, -1)],
  ['the end of a name before ";"', at(source, 'x;', 0, 1)],
  ['a string literal', at(source, '"{}"', 0, 1)],
];

for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: info answers the hover text of the declaration under the cursor`, () => {
    // The document has an error of its own; it is answered all the same.
    addon.configure(JSON.stringify({ zelRoot }));
    const analyzed = JSON.parse(addon.analyze(JSON.stringify({ file, source, zelRoot })));
    assert.ok(analyzed.errors.some((error) => error.offset === at(source, '= ;', 0, 2)), JSON.stringify(analyzed));
    for (const [what, offset, info] of infoCases) {
      assert.deepEqual(scan(addon, source, offset, 'info'), { info }, what);
    }
  });

  test(`${name}: info and definition answer {} where the cursor names no declaration`, () => {
    for (const [what, offset] of nothingCases) {
      assert.deepEqual(scan(addon, source, offset, 'info'), {}, what);
      assert.deepEqual(scan(addon, source, offset, 'definition'), {}, what);
    }
  });

  test(`${name}: definition answers where the declaration is, in lines and code points`, () => {
    const uri = 'file:///nowhere/doc.zs';
    const cases = [
      // From the keyword at column 1 to just past the closing brace at
      // column 1, three lines below.
      ['a struct', at(source, 'Counter'), range(0, 3, 1, 8)],
      // A function's first token is its name; it ends past its closing brace.
      ['a function', at(source, 'add(', 1), range(5, 12, 1, 15)],
      // A statement ends just past the start of its ";".
      ['a local variable', at(source, 'x;'), range(4, 13, 19, 13)],
      // No last token: the range ends at the start of the next line.
      ['a parameter', at(source, 'a;'), range(9, 12, 0, 13)],
      ['an import symbol', at(source, 'println', 1), range(9, 1, 0, 2)],
    ];
    for (const [what, offset, expected] of cases) {
      assert.deepEqual(scan(addon, source, offset, 'definition'), definition(uri, expected), what);
    }
  });

  test(`${name}: definition of a runtime function names the standard-library file`, () => {
    const runtime = path.join(zelRoot, 'src', 'stdlib', 'runtime.zs');
    const lines = fs.readFileSync(runtime, 'utf8').split('\n');
    const first = lines.findIndex((text) => text.startsWith('export func assert('));
    const last = lines.findIndex((text, index) => index > first && text === '}');
    assert.ok(first >= 0 && last > first);
    assert.deepEqual(scan(addon, source, at(source, 'assert'), 'definition'),
                     definition(`file://${runtime}`, range(lines[first].indexOf('assert'), first, 1, last)));
  });

  test(`${name}: definition counts a character outside the basic plane as one`, () => {
    const text = 'func f() int {\n    let s = "\u{1F600}\u00e9"; let y: int = 1;\n    return y;\n}\n';
    const prefix = text.split('\n')[1];
    const start = [...prefix.slice(0, prefix.indexOf('let y'))].length;
    const end = [...prefix].length;
    assert.deepEqual(scan(addon, text, at(text, 'y;'), 'definition'),
                     definition('file:///nowhere/doc.zs', range(start, 1, end, 1)));
    assert.deepEqual(scan(addon, text, at(text, 'y;'), 'info'), { info: '(variable) y: int' });
  });

  test(`${name}: the target URI percent-encodes what a path may not hold as it is`, () => {
    const cases = [
      ['/t/a b#1/d.zs', 'file:///t/a%20b%231/d.zs'],
      ['/t/caf\u00e9/%?/d.zs', 'file:///t/caf%C3%A9/%25%3F/d.zs'],
      ['/t/A-Z_a.z~9/d.zs', 'file:///t/A-Z_a.z~9/d.zs'],
    ];
    const text = 'func f() {}\n';
    for (const [docFile, uri] of cases) {
      assert.deepEqual(scan(addon, text, 5, 'definition', docFile), definition(uri, range(5, 0, 11, 0)), docFile);
    }
  });

  test(`${name}: a cursor off the text's character boundaries moves onto the nearest one`, () => {
    const text = 'func f() {\n    let s = "\u{1F600}"; let y: int = 1;\n}\nfunc g() {}';
    // Before the start: byte 0, on `func`'s keyword (no symbol); past the
    // end: the end, right after the last `}` (no token there).
    for (const offset of [-1, -5, -(2 ** 40)]) {
      assert.deepEqual(scan(addon, text, offset, 'info'), scan(addon, text, 0, 'info'), `${offset}`);
    }
    const atEnd = 'func f() {}\nfunc g';
    for (const offset of [atEnd.length + 1, 2 ** 40]) {
      assert.deepEqual(scan(addon, atEnd, offset, 'completion'), scan(addon, atEnd, atEnd.length, 'completion'));
    }
    assert.deepEqual(scan(addon, 'func f() {}', 40, 'definition'), {});
    // Between the two units of the pair: past the emoji, inside the string.
    const insidePair = at(text, '\u{1F600}', 0, 1);
    for (const operation of ['info', 'definition', 'signatureHelp']) {
      assert.deepEqual(scan(addon, text, insidePair, operation), scan(addon, text, insidePair + 1, operation), operation);
    }
    // Just after the pair the units line up again.
    assert.deepEqual(scan(addon, text, at(text, 'y:'), 'info'), { info: '(variable) y: int' });
    assert.deepEqual(scan(addon, 'func f() {}', 5, 'info'), { info: '(function) f: func()' });
  });

  test(`${name}: an operation that is not answered, or a malformed request, answers {}`, () => {
    const offset = at(source, 'add(');
    for (const operation of ['Info', 'DEFINITION', 'hover', '', 'Completion', 'signaturehelp']) {
      assert.deepEqual(scan(addon, source, offset, operation), {}, operation);
    }
    const requests = [
      { file, source, offset, zelRoot },
      { file, source, offset, operation: 1, zelRoot },
      { file, source, operation: 'info', zelRoot },
      { file, source, offset: 1.5, operation: 'info', zelRoot },
      { file, source, offset: String(offset), operation: 'info', zelRoot },
      { file, source, offset: 2 ** 64, operation: 'info', zelRoot },
      { file, source: `${source}\u0000`, offset, operation: 'info', zelRoot },
    ];
    for (const request of requests) {
      assert.deepEqual(JSON.parse(addon.scan(JSON.stringify(request))), {}, JSON.stringify(request).slice(-60));
    }
  });
}
