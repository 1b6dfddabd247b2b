// Long bodies whose every local reaches the first one through all the
// others (chains of moves and of borrows) and bodies of many lambdas: each
// is answered, without diagnostics, within a bound that only a hang or a
// walk per local over the whole chain would pass. Every request runs in a
// child process of its own, so that a crash fails its case, not the run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { addonNames, requestIsolated } from './isolated.mjs';

const links = 8000;

function chain(first, keyword, take) {
  const lines = [`func chain() {`, `    ${keyword} a0 = ${first};`];
  for (let i = 1; i <= links; ++i) lines.push(`    ${keyword} a${i} = ${take}a${i - 1};`);
  return `${lines.join('\n')}\n}\n`;
}

function lambdas() {
  const lines = ['func lambdas() {', '    let base = 1;'];
  for (let i = 0; i < links; ++i) lines.push(`    let f${i} = func() int { return base + ${i}; };`);
  return `${lines.join('\n')}\n}\n`;
}

const shapes = {
  'a chain of moves': chain('"text"', 'let', 'move '),
  'a chain of borrows': chain('1', 'let', '&'),
  'a chain of mutable borrows': chain('1', 'var', '&mut '),
  'a body of lambdas': lambdas(),
};

for (const name of addonNames) {
  for (const [shape, source] of Object.entries(shapes)) {
    test(`${name}: ${shape} of ${links} is answered`, () => {
      const result = requestIsolated(name, 'analyze', { file: '/nowhere/chain.zs', source }, { timeoutMs: 30000 });
      assert.ok(result.ok, result.reason);
      assert.deepEqual(result.answer, { errors: [] });
    });
  }
}
