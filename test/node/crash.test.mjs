// The add-ons' crash report coexists with the host's own signal handling.
// Each case runs in a child process, since a crash ends it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const buildDir = path.resolve(root, process.env.ZK_BUILD_DIR ?? 'build');
const addonPaths = {
  analyzer: path.join(buildDir, 'analyzer.node'),
  'zel-language-server': path.join(buildDir, 'zel-language-server.node'),
};

// (module (memory 1) (func (export "f") (result i32) (i32.load (i32.const 70000))))
// reads past the end of its one 64 KiB page.
const outOfBoundsModule = [
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7f,
  0x03, 0x02, 0x01, 0x00,
  0x05, 0x03, 0x01, 0x00, 0x01,
  0x07, 0x05, 0x01, 0x01, 0x66, 0x00, 0x00,
  0x0a, 0x0b, 0x01, 0x09, 0x00, 0x41, 0xf0, 0xa2, 0x04, 0x28, 0x02, 0x00, 0x0b,
];

const runNode = (script) => spawnSync(process.execPath, ['-e', script], { encoding: 'utf8' });

for (const [name, addonPath] of Object.entries(addonPaths)) {
  test(`${name}: an out-of-bounds WebAssembly access still throws a RuntimeError after loading`, () => {
    const child = runNode(`
      require(${JSON.stringify(addonPath)});
      const bytes = new Uint8Array(${JSON.stringify(outOfBoundsModule)});
      const instance = new WebAssembly.Instance(new WebAssembly.Module(bytes));
      try {
        instance.exports.f();
        process.stderr.write('no trap');
      } catch (error) {
        process.stderr.write(error instanceof WebAssembly.RuntimeError ? 'RuntimeError' : String(error));
      }
    `);
    assert.equal(child.stderr, 'RuntimeError');
    assert.equal(child.status, 0);
  });

  test(`${name}: a fatal signal is reported on standard error and ends with status 1`, () => {
    const child = runNode(`
      require(${JSON.stringify(addonPath)});
      process.kill(process.pid, 'SIGBUS');
    `);
    assert.equal(child.status, 1);
    assert.equal(child.stdout, '');
    const banner = `\n=== CRASH: signal ${os.constants.signals.SIGBUS} ===\n`;
    assert.ok(child.stderr.startsWith(banner), child.stderr);
    assert.ok(child.stderr.endsWith('=== END CRASH ===\n'), child.stderr);
    if (name === 'zel-language-server') {
      // The later revision reports no backtrace.
      assert.equal(child.stderr, `${banner}=== END CRASH ===\n`);
    } else {
      assert.ok(child.stderr.length > banner.length + '=== END CRASH ===\n'.length, 'a backtrace');
    }
  });
}
