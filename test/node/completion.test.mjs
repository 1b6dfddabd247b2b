// The `scan` operation "completion" through both add-ons: the members after a
// dot, the names in scope, the standard library's types and modules, and the
// fields of a construct expression.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { zelRoot, addons } from './addons.mjs';

const file = '/nowhere/doc.zs';

// A root with our runtime and, under "std", the traits the runtime imports
// and two small modules of the test's own, so that the standard-library items
// are known exactly.
function makeRoot() {
  const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'zk-completion-')));
  const stdlib = path.join(dir, 'src', 'stdlib');
  fs.mkdirSync(path.join(stdlib, 'std'), { recursive: true });
  for (const name of ['intrinsics.zs', 'runtime.zs', 'std/ops.zs']) {
    fs.copyFileSync(path.join(zelRoot, 'src', 'stdlib', name), path.join(stdlib, name));
  }
  fs.writeFileSync(path.join(stdlib, 'std', 'geo.zs'), [
    'export struct Circle {',
    '    r: int;',
    '}',
    'export func area(c: Circle) int {',
    '    return c.r;',
    '}',
    'export const UNIT: int = 1;',
    'struct Hidden {}',
    '',
  ].join('\n'));
  fs.writeFileSync(path.join(stdlib, 'std', 'extra.z'), 'export struct Managed {\n    n: int;\n}\n');
  return dir;
}

const root = makeRoot();
process.on('exit', () => fs.rmSync(root, { recursive: true, force: true }));

// The completion answer at the '|' of `marked` (the mark removed).
function complete(addon, marked, zelRootDir = root) {
  const offset = marked.indexOf('|');
  const source = marked.slice(0, offset) + marked.slice(offset + 1);
  addon.configure(JSON.stringify({ zelRoot: zelRootDir }));
  return JSON.parse(addon.scan(JSON.stringify({ file, source, offset, operation: 'completion', zelRoot: zelRootDir })));
}

function items(addon, marked) {
  const answer = complete(addon, marked);
  assert.deepEqual(Object.keys(answer), ['completions']);
  return answer.completions;
}

const point = [
  'struct Point {',
  '    x: int;',
  '    y: int;',
  '    func new(x: int, y: int) {',
  '        this.x = x;',
  '        this.y = y;',
  '    }',
  '    func delete() {}',
  '    func len() int {',
  '        return this.x;',
  '    }',
  '    static func origin() int {',
  '        return 0;',
  '    }',
  '}',
  '',
].join('\n');

// A function over a point, a reference and a pointer to one, and a number,
// whose body is `body`.
const inFunction = (body) => `${point}func use(p: Point, r: &Point, q: *Point, n: int) {\n    ${body}\n}\n`;

const pointMembers = [
  { label: 'x', kind: 'Field', detail: 'int' },
  { label: 'y', kind: 'Field', detail: 'int' },
  { label: 'len', kind: 'Method', detail: 'func() int' },
];

for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: members after a dot`, () => {
    const cases = [
      ['a struct value, without its constructor and destructor', 'let v = p.|', pointMembers],
      ['a struct value, half-typed at the end of a statement', 'p.|', pointMembers],
      ['inside the member name', 'let v = p.le|n();', pointMembers],
      ['a reference to a struct', 'let v = r.|', pointMembers],
      ['a pointer to a struct', 'let v = q.|', pointMembers],
      ['the innermost access of a chain', 'let v = p.|x.y;', pointMembers],
      // Static members have no method index: a static method is known by its
      // declaration. The constructor and destructor are no static members.
      ['a struct name: its static members', 'let v = Point.|', [
        { label: 'origin', kind: 'Method', detail: 'func() int' },
      ]],
      ['a number: nothing, and no module of that name', 'let v = n.|', []],
      ['after the dot of a call result of no struct', 'let v = p.len().|', []],
    ];
    for (const [what, body, expected] of cases) {
      assert.deepEqual(items(addon, inFunction(body)), expected, what);
    }
  });

  test(`${name}: a standard-library module after a dot`, () => {
    const geo = (item) => ({ ...item, autoImport: 'std/geo', autoImportStyle: 'module' });
    // Every export, functions and constants too, whether imported or not.
    const expected = [
      geo({ label: 'Circle', kind: 'struct', detail: 'Circle' }),
      geo({ label: 'area', kind: 'function', detail: 'func(Circle) int' }),
      geo({ label: 'UNIT', kind: 'constant', detail: 'int' }),
    ];
    assert.deepEqual(items(addon, 'func f() {\n    let v = geo.|\n}\n'), expected);
    assert.deepEqual(items(addon, 'import { area } from "std/geo";\nfunc f() {\n    let v = geo.|\n}\n'), expected);
    // Only a ".zs" file is looked for; a name that declares something with
    // members answers with those.
    assert.deepEqual(items(addon, 'func f() {\n    let v = extra.|\n}\n'), []);
    assert.deepEqual(items(addon, 'func f() {\n    let v = missing.|\n}\n'), []);
    assert.deepEqual(items(addon, `${point}func f(geo: Point) {\n    let v = geo.|\n}\n`), pointMembers);
  });

  test(`${name}: names in scope, innermost first, then the standard library's types`, () => {
    const source = [
      'const LIMIT: int = 3;',
      'func outer(a: int) int {',
      '    let b = 1;',
      '    if a > 0 {',
      '        let b = 2;',
      '        |',
      '    }',
      '    return b;',
      '}',
      '',
    ].join('\n');
    const all = items(addon, source);
    // A name declared in an inner block and again outside comes twice; the
    // parameters share the body's scope.
    assert.deepEqual(all.slice(0, 5), [
      { label: 'b', kind: 'variable', detail: 'int', data: 1 },
      { label: 'a', kind: 'interface', detail: 'int', data: 2 },
      { label: 'b', kind: 'variable', detail: 'int', data: 3 },
      { label: 'LIMIT', kind: 'constant', detail: 'int', data: 4 },
      { label: 'outer', kind: 'function', detail: 'func(int) int', data: 5 },
    ]);
    // Then the builtins, then the types of modules not imported; "data"
    // counts every item of the answer.
    assert.deepEqual(all.map((item) => item.data), all.map((_, i) => i + 1));
    const builtins = all.filter((item) => item.data > 5 && !('autoImport' in item)).map((item) => item.label);
    for (const builtin of ['int', 'string', 'Array', 'assert']) assert.ok(builtins.includes(builtin), builtin);
    const firstImport = all.findIndex((item) => 'autoImport' in item);
    assert.ok(all.slice(firstImport).every((item) => 'autoImport' in item));

    // The types only (no function, no constant, nothing unexported), ".zs"
    // and ".z" files alike, in the order the directory lists them.
    const ours = all.filter((item) => item.autoImport === 'std/geo' || item.autoImport === 'std/extra')
      .map(({ data, ...item }) => item)
      .sort((a, b) => a.label.localeCompare(b.label));
    assert.deepEqual(ours, [
      { label: 'Circle', kind: 'struct', detail: 'Circle', autoImport: 'std/geo', autoImportStyle: 'symbol' },
      { label: 'Managed', kind: 'struct', detail: 'Managed', autoImport: 'std/extra', autoImportStyle: 'symbol' },
    ]);
    assert.ok(all.some((item) => item.autoImport === 'std/ops' && item.label === 'Copy'));
  });

  test(`${name}: standard-library types already at hand are not offered again`, () => {
    const offered = (marked) => items(addon, marked).filter((item) => 'autoImport' in item)
      .map((item) => `${item.autoImport} ${item.label}`);
    // The document imports the module: none of its types.
    const imported = offered('import { area } from "std/geo";\nfunc f() {\n    |\n}\n');
    assert.ok(!imported.some((item) => item.startsWith('std/geo ')), imported.join(', '));
    assert.ok(imported.includes('std/extra Managed'));
    // A name visible in scope: not that type, the others still.
    const shadowed = offered('struct Circle {}\nfunc f() {\n    |\n}\n');
    assert.ok(!shadowed.includes('std/geo Circle'));
    assert.ok(shadowed.includes('std/extra Managed'));
  });

  test(`${name}: module level offers the module's names and the builtins`, () => {
    const all = items(addon, 'struct S {}\n|\nfunc f() {}\n');
    assert.deepEqual(all.slice(0, 2), [
      { label: 'S', kind: 'struct', detail: 'S', data: 1 },
      { label: 'f', kind: 'function', detail: 'func() void', data: 2 },
    ]);
  });

  test(`${name}: enum variants after the enum's name`, () => {
    const source = 'enum Color {\n    Red,\n    Green,\n}\nfunc f() {\n    let c = Color.|\n}\n';
    assert.deepEqual(items(addon, source), [
      { label: 'Red', kind: 'Enum' },
      { label: 'Green', kind: 'Enum' },
    ]);
  });

  test(`${name}: the fields a construct expression still lacks`, () => {
    const structs = 'struct T {\n    a: int;\n    b: int;\n    c: string;\n    func m() {}\n}\n';
    const body = (construct) => `${structs}func f(c: string) {\n    let t = ${construct};\n}\n`;
    const cases = [
      ['after a first initialiser', body('T{a: 1, |}'), [
        { label: 'b', kind: 'Field', detail: 'int', insertText: 'b: ' },
        { label: 'c', kind: 'Field', detail: 'string', insertText: 'c: ' },
      ]],
      // Right after a colon: the remaining fields named like a visible name,
      // bare (the value shorthand).
      ['right after a colon', body('T{a:|}'), [
        { label: 'c', kind: 'Field', detail: 'string', insertText: 'c' },
      ]],
      ['an unclosed construct being typed', `${structs}func f() {\n    let t = T{a: 1, |\n}\n`, [
        { label: 'b', kind: 'Field', detail: 'int', insertText: 'b: ' },
        { label: 'c', kind: 'Field', detail: 'string', insertText: 'c: ' },
      ]],
      ['a blank after the colon', body('T{a: |}'), [
        { label: 'b', kind: 'Field', detail: 'int', insertText: 'b: ' },
        { label: 'c', kind: 'Field', detail: 'string', insertText: 'c: ' },
      ]],
    ];
    for (const [what, source, expected] of cases) assert.deepEqual(items(addon, source), expected, what);
  });
}

// What a person has typed so far: the document ends at the cursor, with no
// closing brace nor even a newline after it.
for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: text that ends at the cursor is completed as if it went on`, () => {
    const head = `${point}func f(p: Point, count: int) {\n    let q = Point{x: 1, y: 2};\n`;
    const labels = (marked) => items(addon, marked).map((item) => item.label);
    const cases = [
      ['a name in the body', `${head}    co|`, ['count', 'q', 'p']],
      ['a name in a loop body', `${head}    for i in 0..count {\n        co|`, ['i', 'count']],
      ['a member after a dot', `${head}    q.|`, ['x', 'y', 'len']],
      ['a member being typed', `${head}    q.le|`, ['x', 'y', 'len']],
      ['a construct as an argument', `${head}    f(Point{|`, ['x', 'y']],
      ['a construct whose field is being typed', `${head}    let r = Point{x: 1, y|`, ['y']],
    ];
    for (const [what, marked, expected] of cases) {
      assert.ok(marked.endsWith('|'), what);
      const got = labels(marked);
      for (const label of expected) assert.ok(got.includes(label), `${what}: no "${label}" among ${JSON.stringify(got)}`);
    }
  });

  test(`${name}: signature help in a call that ends the text`, () => {
    const source = `${point}func f(p: Point, count: int) {\n    f(p, `;
    const answer = JSON.parse(addon.scan(JSON.stringify({ file, source, offset: source.length, operation: 'signatureHelp' })));
    assert.equal(answer.signatureHelp?.signatures?.[0]?.label, 'f(p: Point, count: int)');
    assert.equal(answer.signatureHelp.activeParameter, 1);
  });
}
