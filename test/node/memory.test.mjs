// Memory that one large request needed is not kept through the small
// requests after it. Resident sizes are read from /proc; the bound is
// generous (several times what the block cache may keep), so that only memory
// that stays with the process after a large document fails the test.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const buildDir = path.resolve(root, process.env.ZK_BUILD_DIR ?? 'build');
const zelRoot = path.join(root, 'zel-root');
const MB = 2 ** 20;

// The resident and peak resident sizes of this process, in bytes, or null
// without /proc.
function memory() {
  try {
    const status = fs.readFileSync('/proc/self/status', 'utf8');
    const field = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))[1]) * 1024;
    return { rss: field('VmRSS'), peak: field('VmHWM') };
  } catch {
    return null;
  }
}

// About `bytes` of plain functions with locals, branches and calls.
function largeDocument(bytes) {
  const parts = [];
  let size = 0;
  for (let i = 0; size < bytes; ++i) {
    const fn =
      `struct Item${i} {\n    id: int;\n    weight: int;\n}\n\n` +
      `func step${i}(item: &Item${i}, limit: int) int {\n` +
      `    var total = item.weight * 2 + item.id;\n` +
      `    if total > limit {\n        return total - limit;\n    }\n` +
      `    for var k = 0; k < limit; k += 1 {\n        total += k;\n    }\n` +
      `    return total;\n}\n\n`;
    parts.push(fn);
    size += fn.length;
  }
  return parts.join('');
}

// Starts a new peak from the present resident size (best effort: without
// it the peak is the process's so far, which only makes the check weaker).
function resetPeak() {
  try {
    fs.writeFileSync('/proc/self/clear_refs', '5');
  } catch {
    // not offered by this kernel
  }
}

const skip = memory() === null ? 'no /proc/self/status to read resident sizes from' : false;

for (const addonName of ['analyzer', 'zel-language-server']) {
  test(`${addonName}: a 12 MB document leaves no large resident size behind`, { skip }, () => {
    const addon = require(path.join(buildDir, `${addonName}.node`));
    addon.configure(JSON.stringify({ zelRoot }));
    const file = '/nowhere/large.zs';

    resetPeak();
    const before = memory();
    let source = largeDocument(12 * MB);
    let answer = JSON.parse(addon.analyze(JSON.stringify({ file, source })));
    assert.deepEqual(answer.errors, []);
    source = null;
    answer = null;
    const peak = memory().peak;

    for (let i = 0; i < 3; ++i) {
      const small = JSON.parse(addon.analyze(JSON.stringify({ file, source: `func f${i}() int {\n    return ${i};\n}\n` })));
      assert.deepEqual(small.errors, []);
    }
    const after = memory();
    // The large request must really have needed a lot, or the test proves
    // nothing.
    assert.ok(peak - before.rss > 400 * MB, `the large request grew the process by ${(peak - before.rss) / MB} MB only`);
    assert.ok(after.rss - before.rss < 400 * MB,
              `resident size after the small requests: ${(after.rss / MB).toFixed(0)} MB, ` +
              `${((after.rss - before.rss) / MB).toFixed(0)} MB above the start (peak ${(peak / MB).toFixed(0)} MB)`);
  });
}
