// The colouring of member names, through both built add-ons. The member-access
// check points a member's name at the declaration it names, so the name is
// coloured as that declaration is (with its declaration bit); a member that
// is not found stays a property.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { addons, zelRoot } from './addons.mjs';

const T = { type: 1, function: 2, method: 3, variable: 4, parameter: 5, property: 6, enumMember: 7, keyword: 8,
  modifier: 13 };
const DECL = 1;
const READONLY = 2;
const STATIC = 4;

const source = `struct Point {
    x: int;

    func get() int {
        return this.x;
    }
    static func origin() Point {
        return Point{x: 0};
    }
}

enum Shape { Dot, Line }

func measure(p: Point) int {
    let s = 1;
    let o = Point.origin();
    return p.get() + p.x + p.missing;
}
`;

const expected = [
  [0, 0, 6, T.keyword, 0], [0, 7, 5, T.type, DECL],
  [1, 4, 1, T.property, DECL], [1, 7, 3, T.type, 0],
  [3, 4, 4, T.keyword, 0], [3, 9, 3, T.method, DECL], [3, 15, 3, T.type, 0],
  [4, 8, 6, T.keyword, 0], [4, 15, 4, T.keyword, 0],
  [4, 20, 1, T.property, DECL],                       // this.x
  [6, 4, 6, T.modifier, 0], [6, 11, 4, T.keyword, 0], [6, 16, 6, T.method, DECL | STATIC], [6, 25, 5, T.type, 0],
  [7, 8, 6, T.keyword, 0], [7, 15, 5, T.type, 0], [7, 21, 1, T.property, 0],
  [11, 0, 4, T.keyword, 0], [11, 5, 5, T.type, DECL], [11, 13, 3, T.enumMember, DECL],
  [11, 18, 4, T.enumMember, DECL],
  [13, 0, 4, T.keyword, 0], [13, 5, 7, T.function, DECL], [13, 13, 1, T.parameter, DECL], [13, 16, 5, T.type, 0],
  [13, 23, 3, T.type, 0],
  [14, 4, 3, T.keyword, 0], [14, 8, 1, T.variable, DECL | READONLY],
  [15, 4, 3, T.keyword, 0], [15, 8, 1, T.variable, DECL | READONLY], [15, 12, 5, T.type, 0],
  [15, 18, 6, T.method, DECL | STATIC],               // Point.origin
  [16, 4, 6, T.keyword, 0], [16, 11, 1, T.parameter, 0],
  [16, 13, 3, T.method, DECL],                        // p.get
  [16, 21, 1, T.parameter, 0],
  [16, 23, 1, T.property, DECL],                      // p.x
  [16, 27, 1, T.parameter, 0],
  [16, 29, 7, T.property, 0],                         // p.missing: not found
];

for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: member names are coloured as what they name`, () => {
    addon.configure(JSON.stringify({ zelRoot }));
    const flat = JSON.parse(addon.semanticTokens(JSON.stringify({ file: '/nowhere/doc.zs', source })));
    const rows = [];
    for (let i = 0; i < flat.length; i += 5) rows.push(flat.slice(i, i + 5));
    assert.deepEqual(rows, expected);
  });
}
