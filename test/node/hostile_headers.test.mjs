// C headers shaped to exhaust libclang's stack, on the calling thread or on
// its own parsing thread: the request must answer, with a diagnostic on the
// import where the header is refused. Each request runs in a child process,
// so a crash fails its case instead of the run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { addonNames, requestIsolated } from './isolated.mjs';

const stars = (n) => '*'.repeat(n);
const chain = (n, use) =>
  '#define A0 1\n' +
  Array.from({ length: n }, (_, i) => `#define A${i + 1} A${i}+A${i}\n`).join('') +
  (use ? `enum { chained = A${n} };\n` : '');

// [name, header text, whether the header is refused as a whole]
const shapes = [
  ['deep pointer in a declaration', `int ${stars(10000)} deep;\n`, true],
  ['deep pointer in a parameter', `void deep(int ${stars(10000)} p);\n`, true],
  ['deep pointer in a field', `struct deep { int ${stars(10000)} p; };\n`, true],
  ['typedef chain of pointers',
    'typedef int *deep0;\n' + Array.from({ length: 20000 }, (_, i) => `typedef deep${i} *deep${i + 1};\n`).join(''), false],
  ['used macro chain', chain(18, true), true],
  ['long literal sum', `static const int deep = ${Array(200000).fill('1').join('+')};\n`, true],
  ['long prefix chain', `static const int deep = ${'- '.repeat(5000)}1;\n`, true],
  ['long cast chain', `static const int deep = ${'(int)'.repeat(5000)}1;\n`, true],
  ['doubling function-like macros',
    '#define F(x) (x+x)\n#define B0 1\n' +
    Array.from({ length: 20 }, (_, i) => `#define B${i + 1} F(B${i})\n`).join('') + 'int deep = B20;\n', true],
];

// Writes the files (the first is the imported header) into a package whose
// native module and extern blocks use `includePaths`, then sends each
// request through both add-ons, by module and by extern import; where the
// header is refused, the extern import says so.
function answersEverywhere(t, files, includePaths, refused) {
  const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'zk-hostile-')));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), text);
  }
  fs.writeFileSync(path.join(dir, 'package.jsonc'), JSON.stringify({
    c_interop: {
      include_directories: includePaths,
      native_modules: { hostile: { includes: [Object.keys(files)[0]], include_paths: includePaths } },
    },
  }));
  const header = path.join(dir, Object.keys(files)[0]);
  const sources = {
    module: 'import { deep } from "hostile";\n',
    extern: `extern "C" {\n    import { deep } from "${header}";\n}\n`,
  };
  for (const name of addonNames) {
    for (const [via, source] of Object.entries(sources)) {
      for (const method of ['analyze', 'semanticTokens']) {
        const result = requestIsolated(name, method, { file: path.join(dir, 'main.zs'), source },
          { timeoutMs: 30000, memoryMb: 2048 });
        assert.ok(result.ok, `${name} ${method} via ${via}: ${result.reason}`);
        if (method === 'analyze' && via === 'extern' && refused) {
          const messages = result.answer.errors.map((e) => e.message);
          assert.ok(messages.some((m) => m.startsWith(`C header '${header}' is not read`)),
            `${name}: ${JSON.stringify(messages)}`);
        }
      }
    }
  }
}

for (const [shape, text, refused] of shapes) {
  test(`a header with a ${shape} is answered by both add-ons`, (t) => {
    answersEverywhere(t, { 'hostile.h': text }, ['.'], refused);
  });
}

// The same shapes reached through files the imported header includes: the
// header itself is harmless. [name, files (the first is the imported
// header), include folders of the package]; each is refused.
const includedShapes = [
  ['quoted include of the same folder', { 'hostile.h': '#include "more.h"\n', 'more.h': chain(18, true) }, ['.']],
  ['bracketed include through an include folder',
    { 'hostile.h': '#include <more.h>\n', 'inc/more.h': chain(18, true) }, ['.', 'inc']],
  ['chain split across two files',
    {
      'hostile.h': '#include "low.h"\n#include "high.h"\nenum { chained = A30 };\n',
      'low.h': chain(15, false),
      'high.h': Array.from({ length: 15 }, (_, i) => `#define A${i + 16} A${i + 15}+A${i + 15}\n`).join(''),
    }, ['.']],
];

for (const [shape, files, includePaths] of includedShapes) {
  test(`a header with a ${shape} is answered by both add-ons`, (t) => {
    answersEverywhere(t, files, includePaths, true);
  });
}
