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

// Each runaway: its source and the text of the use its diagnostic points at.
const runaways = {
  struct: ['struct S<T> { next: ?&S<Array<T>>; }\nfunc f(s: &S<int>) {}', 'S', 'S<int>'],
  enum: ['enum E<T> { A(?&E<Array<T>>), B }\nfunc f(e: &E<int>) {}', 'E', 'E<int>'],
  tuple: ['struct S<T> { next: ?&S<Tuple<T, T>>; }\nfunc f(s: &S<int>) {}', 'S', 'S<int>'],
  optional: ['struct S<T> { next: ?&S<?T>; }\nfunc f(s: &S<int>) {}', 'S', 'S<int>'],
  'generic only': ['struct B<T> { v: T; }\nstruct S<T> { next: ?&S<B<T>>; }\nfunc f(s: &S<int>) {}', 'S', 'S<int>'],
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
// Shapes that are not errors but must stay cheap: nothing is reported for
// them, only the line of the tail.
const growing = {
  'exponential struct typedefs': typedefChain(20, (t) => `P<${t}, ${t}>`),
  'exponential tuple typedefs': typedefChain(20, (t) => `Tuple<${t}, ${t}>`),
  'deep arrays in 40 functions': Array.from({ length: 40 }, (_, i) => `func f${i}(a: ${deepArray}) {}`).join('\n'),
};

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
      const runaway = errors.filter((e) => e.message === nestsTooDeeply(generic));
      assert.equal(runaway.length, 1, `${shape}: ${JSON.stringify(errors)}`);
      assert.equal(source.substr(runaway[0].offset, use.length), use, shape);
      assert.ok(errors.some((e) => e.message === afterMessage), `${shape}: the tail is checked`);
    }
  });

  test(`${name}: types that grow exponentially answer in proportion to their text`, () => {
    for (const [shape, body] of Object.entries(growing)) {
      const source = body + tail;
      const { errors } = answerOf(name, 'analyze', { file, source });
      assert.deepEqual(errors.map((e) => e.message), [afterMessage], shape);
    }
  });

  test(`${name}: scan and semanticTokens over the same shapes`, () => {
    const sources = [...Object.values(runaways).map(([body]) => body), ...Object.values(growing)];
    for (const body of sources) {
      const source = body + tail;
      // The hover of the use, where the instance is named.
      const offset = source.indexOf('f(') + 5;
      answerOf(name, 'scan', { file, source, offset, operation: 'info' });
      answerOf(name, 'semanticTokens', { file, source });
    }
  });
}
