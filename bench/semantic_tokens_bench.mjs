// Times `semanticTokens` against `analyze` on the same document through the
// add-on in Node.js: both run the whole document pipeline, and the colouring
// should add little to it (target: at most 1.5 times the time of analyze).
// Run by hand, after a build:
//
//   node bench/semantic_tokens_bench.mjs [--runs N] [--lines N]
//                                        [--addon analyzer|zel-language-server]
//
// The build directory is `build/` unless ZK_BUILD_DIR names another one. The
// document is the analyze benchmark's, 10,000 lines by default.
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { makeDocument } from './bench_document.mjs';

const require = createRequire(import.meta.url);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { values: options } = parseArgs({
  options: {
    runs: { type: 'string', default: '20' },
    lines: { type: 'string', default: '10000' },
    addon: { type: 'string', default: 'zel-language-server' },
  },
});
const runs = Number(options.runs);
const buildDir = path.resolve(root, process.env.ZK_BUILD_DIR ?? 'build');
const addon = require(path.join(buildDir, `${options.addon}.node`));
const TARGET_RATIO = 1.5;

addon.configure(JSON.stringify({ zelRoot: path.join(root, 'zel-root') }));
const file = path.join(root, 'bench', 'analyze_bench_document.zs');  // not on disk, like an unsaved document
const source = makeDocument(Number(options.lines));
const request = JSON.stringify({ file, source });

// Median milliseconds of `count` calls after a warm-up, the two methods
// taking turns so that both see the same state of the machine.
function timeBoth(count) {
  const samples = { analyze: [], semanticTokens: [] };
  for (let i = 0; i < Math.min(5, count); ++i) {
    addon.analyze(request);
    addon.semanticTokens(request);
  }
  for (let i = 0; i < count; ++i) {
    for (const method of ['analyze', 'semanticTokens']) {
      const start = process.hrtime.bigint();
      addon[method](request);
      samples[method].push(Number(process.hrtime.bigint() - start) / 1e6);
    }
  }
  const median = (list) => list.sort((a, b) => a - b)[Math.floor(list.length / 2)];
  return { analyze: median(samples.analyze), semanticTokens: median(samples.semanticTokens) };
}

const tokens = JSON.parse(addon.semanticTokens(request));
const errors = JSON.parse(addon.analyze(request)).errors;
const timing = timeBoth(runs);
const ratio = timing.semanticTokens / timing.analyze;

console.log(`add-on:         ${options.addon}.node (${buildDir})`);
console.log(`document:       ${source.split('\n').length} lines, ${Buffer.byteLength(source)} bytes, ` +
            `${errors.length} diagnostics, ${tokens.length / 5} classified tokens`);
console.log(`runs:           ${runs} of each, after warm-up`);
console.log(`analyze:        median ${timing.analyze.toFixed(3)} ms`);
console.log(`semanticTokens: median ${timing.semanticTokens.toFixed(3)} ms`);
console.log(`ratio:          ${ratio.toFixed(2)}x analyze (target at most ${TARGET_RATIO}x: ` +
            `${ratio <= TARGET_RATIO ? 'met' : 'missed'})`);
