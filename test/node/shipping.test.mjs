// The add-ons are shipped as single files: they may need only libraries that
// every Linux system has (plus libclang, which the engine links), never the
// libraries of the build machine ({fmt}, Boost), and they carry no debug
// information of their own, only a link to the .debug file beside them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const buildDir = path.resolve(root, process.env.ZK_BUILD_DIR ?? 'build');

// Direct dependencies an add-on may name: the C and C++ runtimes, the dynamic
// loader, and libclang.
const allowedNeeded = [
  /^libc\.so\.\d+$/,
  /^libm\.so\.\d+$/,
  /^libstdc\+\+\.so\.\d+$/,
  /^libgcc_s\.so\.\d+$/,
  /^ld-linux[-\w]*\.so\.\d+$/,
  /^libclang(-\d+)?\.so(\.\d+)*$/,
];

const run = (program, args) => execFileSync(program, args, { encoding: 'utf8' });

// The NEEDED entries of an ELF file's dynamic section.
function neededLibraries(file) {
  return [...run('readelf', ['-d', '-W', file]).matchAll(/\(NEEDED\)\s+Shared library: \[([^\]]+)\]/g)].map((m) => m[1]);
}

function sectionNames(file) {
  return [...run('readelf', ['-S', '-W', file]).matchAll(/^\s*\[\s*\d+\]\s+(\S+)/gm)].map((m) => m[1]);
}

for (const name of ['analyzer', 'zel-language-server']) {
  const addon = path.join(buildDir, `${name}.node`);

  test(`${name}: names only system libraries as direct dependencies`, () => {
    const needed = neededLibraries(addon);
    assert.ok(needed.some((lib) => lib.startsWith('libc.so')), `no libc among ${needed}`);
    for (const lib of needed) {
      assert.ok(allowedNeeded.some((pattern) => pattern.test(lib)), `${name}.node needs ${lib}`);
    }
  });

  test(`${name}: every library it loads resolves to a system folder, none is {fmt} or Boost`, () => {
    const lines = run('ldd', [addon]).split('\n').map((line) => line.trim()).filter(Boolean);
    for (const line of lines) {
      assert.doesNotMatch(line, /not found/, line);
      assert.doesNotMatch(line, /libfmt|libboost/, line);
      // "libx.so => /path (0x...)", or "/lib64/ld-linux... (0x...)", or the vDSO.
      const target = line.includes('=>') ? line.split('=>')[1].trim() : line;
      if (target.startsWith('(') || line.startsWith('linux-vdso')) continue;
      assert.match(target, /^\/(usr\/)?lib(64|x?32)?\//, line);
    }
  });

  test(`${name}: ships without debug information, linked to its .debug file`, () => {
    const shipped = sectionNames(addon);
    assert.ok(!shipped.some((section) => section.startsWith('.debug_')), `debug sections in ${name}.node`);
    assert.ok(shipped.includes('.gnu_debuglink'), `no .gnu_debuglink in ${name}.node`);
    const debug = `${addon}.debug`;
    assert.ok(fs.existsSync(debug), `${debug} missing`);
    assert.ok(sectionNames(debug).includes('.debug_info'), `${debug} holds no .debug_info`);
  });
}
