// C headers configured as native modules in "package.jsonc": Zel code imports
// and calls what they declare, and headers that could block, exhaust the
// memory or break the include line answer without hanging or printing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { addons, buildDir, root, zelRoot } from './addons.mjs';

function tempPackage(t, config) {
  const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'zk-cimport-')));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  fs.writeFileSync(path.join(dir, 'package.jsonc'), JSON.stringify(config));
  return dir;
}

const shapesConfig = {
  c_interop: {
    native_modules: {
      shapes: {
        includes: ['shapes.h'],
        symbols: ['shapes_*', 'SHAPES_*'],
        // Relative to this file's directory, not to the host's working directory.
        include_paths: ['c'],
        // Never linked or run.
        link: ['shapes'],
        pkg_config: '$(touch pwned)',
      },
    },
  },
};

for (const [name, addon] of Object.entries(addons)) {
  test(`${name}: a native module's functions, constants and structs are imported and checked`, (t) => {
    const dir = tempPackage(t, shapesConfig);
    fs.mkdirSync(path.join(dir, 'c'));
    fs.copyFileSync(path.join(root, 'tests/data/c_import/shapes.h'), path.join(dir, 'c/shapes.h'));
    addon.configure(JSON.stringify({ zelRoot }));
    const analyze = (source) =>
      JSON.parse(addon.analyze(JSON.stringify({ file: path.join(dir, 'main.zs'), source })));

    const clean = [
      'import { shapes_add, shapes_log, shapes_point, SHAPES_MASK, SHAPES_GREEN, SHAPES_VERSION } from "shapes";',
      'func main() int {',
      '    let p: shapes_point = shapes_point{x: 1, y: 2, label: null};',
      '    let mask: uint64 = SHAPES_MASK;',
      '    let green: int32 = SHAPES_GREEN;',
      '    shapes_log(c"%d %d", 1, 2);',
      '    return shapes_add(SHAPES_VERSION, 2);',
      '}',
      '',
    ].join('\n');
    assert.deepEqual(analyze(clean), { errors: [] });

    // The parameter types come from the header.
    const wrong = 'import { shapes_log } from "shapes";\nfunc main() {\n    shapes_log(1);\n}\n';
    assert.deepEqual(analyze(wrong).errors.map((e) => e.message), ['conversion from int to *byte requires an explicit cast']);

    // Only names the patterns select are there.
    const unselected = 'import { size_t } from "shapes";\n';
    assert.deepEqual(analyze(unselected).errors.map((e) => e.message), [
      "symbol 'size_t' not found in module '<virtual:shapes>'",
    ]);
    assert.equal(fs.existsSync(path.join(dir, 'pwned')), false);
  });
}

// The requests run in a child process: a request that blocked on a pipe
// would hold this process forever, while a child is ended and the test fails.
const childSource = `
  const addon = require(process.argv[1]);
  const { zelRoot, request } = JSON.parse(require('node:fs').readFileSync(0, 'utf8'));
  addon.configure(JSON.stringify({ zelRoot }));
  process.stderr.write(addon.analyze(request));
`;

test('libclang keeps the diagnostics of a broken header to itself', (t) => {
  const dir = tempPackage(t, {
    c_interop: { native_modules: { broken: { includes: ['broken.h'], include_paths: ['.'] } } },
  });
  fs.writeFileSync(path.join(dir, 'broken.h'), '#include "missing.h"\nint fine(void);\nint broken(;\n#warning odd\n');
  for (const name of Object.keys(addons)) {
    const child = spawnSync(process.execPath, ['-e', childSource, path.join(buildDir, `${name}.node`)], {
      input: JSON.stringify({
        zelRoot,
        request: JSON.stringify({ file: path.join(dir, 'main.zs'), source: 'import { fine } from "broken";\n' }),
      }),
      encoding: 'utf8',
      timeout: 120_000,
    });
    assert.equal(child.status, 0, child.stderr);
    assert.equal(child.stdout, '');
    // Standard error holds the answer alone: what libclang did read is there.
    assert.deepEqual(JSON.parse(child.stderr), { errors: [] });
  }
});

test('headers that are no regular file, too large or oddly named answer at once, printing nothing', (t) => {
  const dir = tempPackage(t, {
    c_interop: {
      native_modules: {
        bad: {
          includes: ['./pipe.h', 'linked.h', '/dev/zero', 'folder.h', 'big.h', 'a"b.h', 'x.h>\n#include </dev/zero'],
          include_paths: ['.'],
        },
      },
    },
  });
  execFileSync('mkfifo', [path.join(dir, 'pipe.h')]);
  fs.symlinkSync(path.join(dir, 'pipe.h'), path.join(dir, 'linked.h'));
  fs.mkdirSync(path.join(dir, 'folder.h'));
  fs.writeFileSync(path.join(dir, 'big.h'), '');
  fs.truncateSync(path.join(dir, 'big.h'), 9 * 1024 * 1024);

  for (const name of Object.keys(addons)) {
    const child = spawnSync(process.execPath, ['-e', childSource, path.join(buildDir, `${name}.node`)], {
      input: JSON.stringify({
        zelRoot,
        request: JSON.stringify({ file: path.join(dir, 'main.zs'), source: 'import { f } from "bad";\n' }),
      }),
      encoding: 'utf8',
      timeout: 120_000,
    });
    assert.equal(child.signal, null, 'the request did not finish');
    assert.equal(child.status, 0, child.stderr);
    assert.equal(child.stdout, '');
    // The module is there, empty: its headers were refused, not read.
    assert.deepEqual(JSON.parse(child.stderr), {
      errors: [{ message: "symbol 'f' not found in module '<virtual:bad>'", offset: 9, range: 1 }],
    });
  }
});
