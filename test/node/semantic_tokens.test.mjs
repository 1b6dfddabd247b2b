// The colouring answered by `semanticTokens`, through both built add-ons:
// five integers per token (line, start column, length, type, modifiers).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { addons, zelRoot } from './addons.mjs';

// The legend the editor side announces.
const T = { namespace: 0, type: 1, function: 2, method: 3, variable: 4, parameter: 5, property: 6,
  enumMember: 7, keyword: 8, modifier: 13 };
const DECL = 1;
const READONLY = 2;
const STATIC = 4;
const ASYNC = 8;

const request = (source) => JSON.stringify({ file: '/nowhere/doc.zs', source });

// The answer as rows of five, so that a failure shows which token differs.
function tokenRows(addon, source) {
  const flat = JSON.parse(addon.semanticTokens(request(source)));
  assert.equal(flat.length % 5, 0);
  const rows = [];
  for (let i = 0; i < flat.length; i += 5) rows.push(flat.slice(i, i + 5));
  return rows;
}

const moduleSource = `import { println } from "std/io";

struct Counter {
    private count: int;

    func new(start: int) {
    }
    mut func add(step: int) int {
        let doubled = step * 2;
        return doubled;
    }
    static async func zero() Promise<Counter> {
        return Counter{count: 0};
    }
}

enum Shape { Dot, Line }

const LIMIT = 3;

async func total(n: int) Promise<int> {
    var sum = n;
    let twice = func(k: int) int { return k * 2; };
    sum = twice(sum) + LIMIT;
    return sum;
}
`;

const moduleTokens = [
  [0, 0, 6, T.keyword, 0],            // import
  [0, 9, 7, T.function, DECL],        // println: coloured as the function it imports
  [0, 19, 4, T.keyword, 0],           // from
  [2, 0, 6, T.keyword, 0],            // struct
  [2, 7, 7, T.type, DECL],            // Counter
  [3, 4, 7, T.modifier, 0],           // private
  [3, 12, 5, T.property, DECL],       // count
  [3, 19, 3, T.type, 0],              // int
  [5, 4, 4, T.keyword, 0],            // func
  [5, 9, 3, T.keyword, 0],            // new
  [5, 13, 5, T.parameter, DECL],      // start
  [5, 20, 3, T.type, 0],              // int
  [7, 4, 3, T.modifier, 0],           // mut
  [7, 8, 4, T.keyword, 0],            // func
  [7, 13, 3, T.method, DECL],         // add
  [7, 17, 4, T.parameter, DECL],      // step
  [7, 23, 3, T.type, 0],              // int
  [7, 28, 3, T.type, 0],              // int
  [8, 8, 3, T.keyword, 0],            // let
  [8, 12, 7, T.variable, DECL | READONLY],  // doubled
  [8, 22, 4, T.parameter, 0],         // step
  [9, 8, 6, T.keyword, 0],            // return
  [9, 15, 7, T.variable, READONLY],   // doubled
  [11, 4, 6, T.modifier, 0],          // static
  [11, 11, 5, T.keyword, 0],          // async
  [11, 17, 4, T.keyword, 0],          // func
  [11, 22, 4, T.method, DECL | STATIC | ASYNC],  // zero
  [11, 29, 7, T.type, 0],             // Promise
  [11, 37, 7, T.type, 0],             // Counter
  [12, 8, 6, T.keyword, 0],           // return
  [12, 15, 7, T.type, 0],             // Counter of the construction
  [12, 23, 5, T.property, 0],         // count: field initialiser
  [16, 0, 4, T.keyword, 0],           // enum
  [16, 5, 5, T.type, DECL],           // Shape
  [16, 13, 3, T.enumMember, DECL],    // Dot
  [16, 18, 4, T.enumMember, DECL],    // Line
  [18, 0, 5, T.keyword, 0],           // const
  [18, 6, 5, T.variable, DECL | READONLY],  // LIMIT
  [20, 0, 5, T.keyword, 0],           // async
  [20, 6, 4, T.keyword, 0],           // func
  [20, 11, 5, T.function, DECL | ASYNC],  // total
  [20, 17, 1, T.parameter, DECL],     // n
  [20, 20, 3, T.type, 0],             // int
  [20, 25, 7, T.type, 0],             // Promise
  [20, 33, 3, T.type, 0],             // int
  [21, 4, 3, T.keyword, 0],           // var
  [21, 8, 3, T.variable, DECL],       // sum
  [21, 14, 1, T.parameter, 0],        // n
  [22, 4, 3, T.keyword, 0],           // let
  [22, 8, 5, T.variable, DECL | READONLY],  // twice
  [22, 16, 4, T.keyword, 0],          // func of the lambda
  [22, 21, 1, T.parameter, DECL],     // k
  [22, 24, 3, T.type, 0],             // int
  [22, 29, 3, T.type, 0],             // int
  [22, 35, 6, T.keyword, 0],          // return
  [22, 42, 1, T.parameter, 0],        // k
  [23, 4, 3, T.variable, 0],          // sum
  [23, 10, 5, T.variable, READONLY],  // twice
  [23, 16, 3, T.variable, 0],         // sum
  [23, 23, 5, T.variable, READONLY],  // LIMIT
  [24, 4, 6, T.keyword, 0],           // return
  [24, 11, 3, T.variable, 0],         // sum
];

// [what, source, rows]
const cases = [
  ['keywords, modifiers, and literals left out', `struct Box {
    protected size: int;
    unsafe func me() bool {
        let b = this;
        return true && 1 < 2.5 || 'c' == 'd' || "s" == "t";
    }
}
`, [
    [0, 0, 6, T.keyword, 0], [0, 7, 3, T.type, DECL],
    [1, 4, 9, T.modifier, 0], [1, 14, 4, T.property, DECL], [1, 20, 3, T.type, 0],
    [2, 4, 6, T.modifier, 0], [2, 11, 4, T.keyword, 0], [2, 16, 2, T.method, DECL], [2, 21, 4, T.type, 0],
    [3, 8, 3, T.keyword, 0], [3, 12, 1, T.variable, DECL | READONLY], [3, 16, 4, T.keyword, 0],
    [4, 8, 6, T.keyword, 0],
  ]],
  // Columns and lengths count code points: the emoji (two UTF-16 units,
  // four bytes) and the accented letter (two bytes) each count one.
  ['text outside ASCII before tokens', '// \u{1F600} caf\u00e9\nlet s = "\u{1F600}\u{1F600}"; let t = 1;\n', [
    [1, 0, 3, T.keyword, 0], [1, 4, 1, T.variable, DECL | READONLY],
    [1, 14, 3, T.keyword, 0], [1, 18, 1, T.variable, DECL | READONLY],
  ]],
  ['an identifier that resolves to nothing is a variable', 'func main() int {\n    return missing;\n}\n', [
    [0, 0, 4, T.keyword, 0], [0, 5, 4, T.function, DECL], [0, 12, 3, T.type, 0],
    [1, 4, 6, T.keyword, 0], [1, 11, 7, T.variable, 0],
  ]],
  ['an import symbol that names nothing is a namespace', 'import { absent, println } from "std/io";\n', [
    [0, 0, 6, T.keyword, 0], [0, 9, 6, T.namespace, 0], [0, 17, 7, T.function, DECL], [0, 27, 4, T.keyword, 0],
  ]],
  // What parsed before and after a syntax error is still coloured.
  ['a document with parse errors', 'func ok() {}\nfunc broken( {\nlet after = 1;\n', [
    [0, 0, 4, T.keyword, 0], [0, 5, 2, T.function, DECL],
    [1, 0, 4, T.keyword, 0], [1, 5, 6, T.function, DECL],
    [2, 0, 3, T.keyword, 0], [2, 4, 5, T.variable, DECL | READONLY],
  ]],
  ['an empty document', '', []],
  ['only comments and blanks', '// nothing here\n\n   \n', []],
  // A lexical error leaves the module without tokens.
  ['a lexical error', 'func main() {}\nlet x = `;\n', []],
  ['a character outside ASCII in an identifier (a lexical error)', 'let caf\u00e9 = 1;\n', []],
];

for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: a module is coloured token by token`, () => {
    addon.configure(JSON.stringify({ zelRoot }));
    assert.deepEqual(tokenRows(addon, moduleSource), moduleTokens);
  });

  test(`${name}: keyword classes, positions, unresolved names and damaged documents`, () => {
    addon.configure(JSON.stringify({ zelRoot }));
    for (const [what, source, rows] of cases) {
      assert.deepEqual(tokenRows(addon, source), rows, what);
    }
  });

  test(`${name}: a request that cannot be worked on answers []`, () => {
    addon.configure(JSON.stringify({ zelRoot: '/nonexistent-root' }));
    assert.equal(addon.semanticTokens(request('func main() {}\n')), '[]', 'no standard library');
    addon.configure(JSON.stringify({ zelRoot }));
    for (const text of ['not json', '[]', '{"file": "/nowhere/doc.zs"}', '{"file": 1, "source": ""}',
      JSON.stringify({ file: '/nowhere/doc.txt', source: 'func main() {}' }),
      request('func main() {}\u0000func g() {}')]) {
      assert.equal(addon.semanticTokens(text), '[]', text);
    }
  });
}
