// Text typed mid-edit: a document cut off right after a keyword is answered
// at once, by both add-ons, in every method that parses it. Each request
// runs in a child process under a time and memory bound, so a hang or
// runaway memory fails its case instead of the whole run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import os from 'node:os';
import path from 'node:path';
import { addonNames, requestIsolated } from './isolated.mjs';

const file = path.join(os.tmpdir(), 'zk-typing', 'main.zs');

// Each source ends right after the keyword, without even a newline.
const sources = ['extern "C" { import', 'extern "C" { export'];

for (const name of addonNames) {
  for (const source of sources) {
    for (const method of ['analyze', 'format']) {
      test(`${name}: ${method} of ${JSON.stringify(source)} answers within its bounds`, () => {
        const result = requestIsolated(name, method, { file, source }, { timeoutMs: 10000, memoryMb: 512 });
        assert.ok(result.ok, result.reason);
        // One message for the one fault, the declaration cut off by the end
        // of input, and shown there (at the last character), not at the top.
        const messages = result.answer.errors.map((e) => e.message);
        assert.equal(messages.length, 1, messages.join('\n'));
        assert.equal(result.answer.errors[0].offset, source.length - 1);
        assert.equal(result.answer.formatted, undefined);
      });
    }
  }
}
