// Generics that expand without end or grow exponentially: every shape is
// answered within a time and memory bound, through both add-ons, each
// request in a child process of its own so that a hang or a crash fails its
// case instead of the run. A runaway instantiation is one diagnostic at the
// use that started it, and the rest of the document is still checked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { addonNames, requestIsolated } from './isolated.mjs';

const file = '/nowhere/hostile.zs';
const bounds = { timeoutMs: 20000, memoryMb: 700 };
// Checked after each shape: the document goes on being checked.
const tail = '\nfunc after() { let n: int = "text"; }\n';
const afterMessage = 'cannot convert from string to int';
const nestsTooDeeply = (name) => `generic instantiation of '${name}' nests too deeply`;

// Each runaway: its source, the generic named, and the text of the use its
// diagnostic points at. A tuple argument counts as concrete, so the field's
// own `S<Tuple<T, T>>` starts a runaway of its own there, reported apart.
const runaways = {
  struct: ['struct S<T> { next: ?&S<Array<T>>; }\nfunc f(s: &S<int>) {}', 'S', 'S<int>'],
  tuple: ['struct S<T> { next: ?&S<Tuple<T, T>>; }\nfunc f(s: &S<int>) {}', 'S', 'S<int>'],
  optional: ['struct S<T> { next: ?&S<?T>; }\nfunc f(s: &S<int>) {}', 'S', 'S<int>'],
  'method return': [
    'struct S<T> {\n    v: T;\n    func grow() S<Array<T>> { return S<Array<T>>{}; }\n}\nfunc f(s: &S<int>) {}',
    'S',
    'S<int>',
  ],
  'interface method': ['interface I<T> { func grow() &I<Array<T>>; }\nfunc f(i: &I<int>) {}', 'I', 'I<int>'],
};

function typedefChain(levels, wrap) {
  const lines = ['struct P<A, B> { a: A; b: B; }', 'typedef T0 = int;'];
  for (let i = 1; i <= levels; i++) lines.push(`typedef T${i} = ${wrap(`T${i - 1}`)};`);
  lines.push(`func f(x: &T${levels}) {}`);
  return lines.join('\n');
}
const deepArray = `${'Array<'.repeat(250)}int${'>'.repeat(250)}`;
// Shapes that must stay cheap, with the runaway diagnostic each may have:
// an enum whose payload nests it deeper, like a struct that nests itself in
// another generic, makes that instance only when a value of it is used, and
// an array written 250 deep is deeper than any instance is built.
const growing = {
  'enum payload': ['enum E<T> { A(?&E<Array<T>>), B }\nfunc f(e: &E<int>) {}', null],
  'generic only': ['struct B<T> { v: T; }\nstruct S<T> { next: ?&S<B<T>>; }\nfunc f(s: &S<int>) {}', null],
  'exponential struct typedefs': [typedefChain(20, (t) => `P<${t}, ${t}>`), null],
  'exponential tuple typedefs': [typedefChain(20, (t) => `Tuple<${t}, ${t}>`), null],
  // Moving a value asks whether its type needs destruction: pairs of pairs
  // share their parts, so the question must not walk every path.
  'moved exponential struct typedefs': [
    typedefChain(40, (t) => `P<${t}, ${t}>`).replace('{ a: A; b: B; }', '{ a: A; b: B; func get() A { return this.a; } }') +
      '\nfunc g(x: T40) { let y = x.get(); let z = move y; }',
    null,
  ],
  'moved exponential tuple typedefs': [
    typedefChain(40, (t) => `Tuple<${t}, ${t}>`).replace('typedef T0 = int;', 'typedef T0 = string;') +
      '\nfunc g(x: T40) { let y = x; let z = move y; }',
    null,
  ],
  'deep arrays in 40 functions': [
    Array.from({ length: 40 }, (_, i) => `func f${i}(a: ${deepArray}) {}`).join('\n'),
    nestsTooDeeply('Array'),
  ],
};

function assertNoDuplicates(errors, what) {
  const keys = errors.map((e) => `${e.message}@${e.offset}+${e.range}`);
  assert.equal(new Set(keys).size, keys.length, `${what}: ${JSON.stringify(errors)}`);
}

function answerOf(name, method, request) {
  const result = requestIsolated(name, method, request, bounds);
  assert.ok(result.ok, `${method}: ${result.reason}`);
  return result.answer;
}

for (const name of addonNames) {
  test(`${name}: a runaway instantiation is one diagnostic at the use that started it`, () => {
    for (const [shape, [body, generic, use]] of Object.entries(runaways)) {
      const source = body + tail;
      const { errors } = answerOf(name, 'analyze', { file, source });
      assertNoDuplicates(errors, shape);
      const at = source.indexOf(use, source.indexOf('func f('));
      const atUse = errors.filter((e) => e.message === nestsTooDeeply(generic) && e.offset === at);
      assert.equal(atUse.length, 1, `${shape}: ${JSON.stringify(errors)}`);
      assert.ok(errors.some((e) => e.message === afterMessage), `${shape}: the tail is checked`);
    }
  });

  test(`${name}: types that grow exponentially or deeply answer in proportion to their text`, () => {
    for (const [shape, [body, allowed]] of Object.entries(growing)) {
      const source = body + tail;
      const { errors } = answerOf(name, 'analyze', { file, source });
      assertNoDuplicates(errors, shape);
      const others = errors.map((e) => e.message).filter((m) => m !== afterMessage);
      assert.ok(others.length <= 1 && others.every((m) => m === allowed), `${shape}: ${JSON.stringify(errors)}`);
      assert.ok(errors.some((e) => e.message === afterMessage), `${shape}: the tail is checked`);
    }
  });

  test(`${name}: scan and semanticTokens over the same shapes`, () => {
    const sources = [runaways.struct[0], runaways['method return'][0], ...Object.values(growing).map(([body]) => body)];
    for (const body of sources) {
      const source = body + tail;
      // The hover of the use, where the instance is named.
      const offset = source.indexOf('func f') + 12;
      const info = answerOf(name, 'scan', { file, source, offset, operation: 'info' });
      assert.ok(JSON.stringify(info).length < 64 * 1024, 'the hover text is cut');
      answerOf(name, 'semanticTokens', { file, source });
    }
  });
}
