// Times requests on a document whose package names a native module over a
// large system header, as each keystroke makes them. Run by hand, after a
// build:
//
//   node bench/native_module_bench.mjs [--runs N] [--addon analyzer|zel-language-server]
//                                      [--header Python.h] [--include /usr/include/python3.11]
//                                      [--symbols 'PyList_*,Py_*']
//
// The build directory is `build/` unless ZK_BUILD_DIR names another one. The
// header must exist on this machine; the first request reads it, the others
// may answer from what was kept of it.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const require = createRequire(import.meta.url);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { values: options } = parseArgs({
  options: {
    runs: { type: 'string', default: '50' },
    addon: { type: 'string', default: 'zel-language-server' },
    header: { type: 'string', default: 'sqlite3.h' },
    include: { type: 'string', default: '/usr/include' },
    symbols: { type: 'string', default: 'sqlite3_open*' },
  },
});
const buildDir = path.resolve(root, process.env.ZK_BUILD_DIR ?? 'build');
const addon = require(path.join(buildDir, `${options.addon}.node`));
addon.configure(JSON.stringify({ zelRoot: path.join(root, 'zel-root') }));

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zk-native-bench-'));
try {
  fs.writeFileSync(path.join(dir, 'package.jsonc'), JSON.stringify({
    c_interop: { native_modules: {
      big: { includes: [options.header], include_paths: [options.include], symbols: options.symbols.split(',') },
    } },
  }));
  const request = JSON.stringify({ file: path.join(dir, 'main.zs'), source: 'import { nothing } from "big";\nfunc main() {}\n' });
  const median = (method) => {
    const times = [];
    for (let i = 0; i < Number(options.runs); ++i) {
      const started = process.hrtime.bigint();
      addon[method](request);
      times.push(Number(process.hrtime.bigint() - started) / 1e6);
    }
    times.sort((a, b) => a - b);
    return times[times.length >> 1];
  };
  const first = process.hrtime.bigint();
  addon.analyze(request);
  console.log(`${options.addon}, ${options.header}: first analyze ${(Number(process.hrtime.bigint() - first) / 1e6).toFixed(1)} ms`);
  for (const method of ['analyze', 'semanticTokens']) {
    console.log(`  ${method}: median ${median(method).toFixed(2)} ms over ${options.runs} runs`);
  }
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
