// The checks only the later revision makes reach the editor through the
// zel-language-server add-on; the analyzer add-on (earlier revision) finds
// nothing wrong with the same document.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { zelRoot, addons } from './addons.mjs';

const source = [
  'enum Shape {',
  '    Circle(float),',
  '    Rect { width: int; height: int; },',
  '}',
  'struct Holder {',
  '    name: string;',
  '}',
  'let __hidden = 1;',
  'func main(shared: &Holder) {',
  '    let braces = Shape.Circle{1.0};',
  '    let half = Shape.Rect{width: 1};',
  '    let moved = move shared.name;',
  '}',
  '',
].join('\n');

function analyze(addon) {
  addon.configure(JSON.stringify({ zelRoot }));
  return JSON.parse(addon.analyze(JSON.stringify({ file: '/nowhere/later.zs', source, zelRoot })));
}

test('zel-language-server: the later-revision checks are reported at their tokens', () => {
  const answer = analyze(addons['zel-language-server']);
  assert.deepEqual(answer.errors, [
    { message: "identifiers starting with '__' are reserved", offset: source.indexOf('__hidden'), range: 8 },
    {
      message: 'tuple enum variants must be constructed with call syntax',
      offset: source.indexOf('Shape.Circle{'),
      range: 5,
    },
    {
      message: "missing field 'height' in construction of 'Shape.Rect'",
      offset: source.indexOf('Shape.Rect{'),
      range: 5,
    },
    { message: 'cannot move out of a non-owning reference', offset: source.indexOf('move shared'), range: 4 },
  ]);
});

test('analyzer: the earlier revision reports none of them', () => {
  assert.deepEqual(analyze(addons.analyzer).errors, []);
});
