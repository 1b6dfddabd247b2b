// Times one `analyze` request through the add-on in Node.js, as the editor's
// language server makes it on each keystroke: start-up over our standard
// library, then the document. Run by hand, after a build:
//
//   node bench/analyze_bench.mjs [--runs N] [--addon analyzer|zel-language-server]
//                                [--lines N] [--scale 10000,100000] [--scale-runs N]
//                                [--scan-lines N]
//
// The build directory is `build/` unless ZK_BUILD_DIR names another one.
// Two generated programs are measured, each of --lines lines (1,000 by
// default): realistic Zel made from the corpus of tests/data/corpus, and an
// unrelated program of generic structs, loops, lambdas and switches in other
// proportions; an empty document measures the start-up alone.
//
// Then each program at each size of --scale (an empty list skips this
// part), smallest first: median time, time per 1,000 lines, and
// the growth of resident memory that the request needs (its peak, VmHWM of
// /proc/self/status, over the resident size before it), in bytes per line.
// Cost and memory should grow linearly: the largest size's time is compared
// with the smallest one's, scaled by the ratio of their line counts.
//
// Last, a `scan` ("info", then "definition") with the cursor on the last
// name of a document of --scan-lines lines (0 skips it), and a "completion"
// at the end of the document, against `analyze` of the same document: a scan
// does the document's work and then walks to the cursor, and should stay
// within 1.5 times the analyze time. Completion at the end lists every name
// of the module and the builtins, and loads the standard-library modules the
// document does not import.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { makeDocument, makeProgram } from './bench_document.mjs';

const require = createRequire(import.meta.url);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { values: options } = parseArgs({
  options: {
    runs: { type: 'string', default: '300' },
    addon: { type: 'string', default: 'zel-language-server' },
    lines: { type: 'string', default: '1000' },
    scale: { type: 'string', default: '10000,100000' },
    'scale-runs': { type: 'string', default: '20' },
    'scan-lines': { type: 'string', default: '10000' },
  },
});
const runs = Number(options.runs);
const targetLines = Number(options.lines);
const buildDir = path.resolve(root, process.env.ZK_BUILD_DIR ?? 'build');
const addon = require(path.join(buildDir, `${options.addon}.node`));
const zelRoot = path.join(root, 'zel-root');
const TARGET_MS = 5;
// The targets of the larger sizes, by line count.
const SIZE_TARGETS_MS = new Map([[10000, 30]]);

// ---- Timing --------------------------------------------------------------------

function time(request, count = runs, method = 'analyze') {
  for (let i = 0; i < Math.min(30, count); ++i) addon[method](request);
  const samples = [];
  const faultsBefore = process.resourceUsage().minorPageFault;
  for (let i = 0; i < count; ++i) {
    const start = process.hrtime.bigint();
    addon[method](request);
    samples.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  samples.sort((a, b) => a - b);
  const at = (q) => samples[Math.min(samples.length - 1, Math.floor(q * samples.length))];
  const faults = (process.resourceUsage().minorPageFault - faultsBefore) / count;
  return { median: at(0.5), p10: at(0.1), p90: at(0.9), faults };
}

addon.configure(JSON.stringify({ zelRoot }));
const file = path.join(root, 'bench', 'analyze_bench_document.zs');  // not on disk, like an unsaved document
const emptyRequest = JSON.stringify({ file, source: '' });
const fmt = (ms) => `${ms.toFixed(3)} ms`;
// The two generated programs: a mix made from the corpus, and an unrelated
// one weighted towards generics, loops, lambdas and switches.
const programs = [
  { name: 'corpus mix', make: makeDocument },
  { name: 'jobs program', make: makeProgram },
];

const empty = time(emptyRequest);
console.log(`add-on:   ${options.addon}.node (${buildDir})`);
console.log(`runs:     ${runs} of each, after warm-up`);
console.log(`analyze, empty document: median ${fmt(empty.median)}  (p10 ${fmt(empty.p10)}, p90 ${fmt(empty.p90)})`);
for (const program of programs) {
  const source = program.make(targetLines);
  const request = JSON.stringify({ file, source });
  const answer = JSON.parse(addon.analyze(request));
  const full = time(request);
  console.log('');
  console.log(`${program.name}: ${source.split('\n').length} lines, ${Buffer.byteLength(source)} bytes, ` +
              `${answer.errors.length} diagnostics${answer.errors.length ? ` (first: ${answer.errors[0].message})` : ''}`);
  console.log(`  analyze: median ${fmt(full.median)}  (p10 ${fmt(full.p10)}, p90 ${fmt(full.p90)}); ` +
              `share of runtime and standard library ${((100 * empty.median) / full.median).toFixed(1)} %; ` +
              `target ${TARGET_MS} ms: ${full.median <= TARGET_MS ? 'met' : 'missed'}`);
}

// ---- Growth with the document's size ------------------------------------------

// The process's peak resident size in bytes, or null without /proc.
function peakRss() {
  try {
    const match = fs.readFileSync('/proc/self/status', 'utf8').match(/^VmHWM:\s+(\d+) kB/m);
    return match ? Number(match[1]) * 1024 : null;
  } catch {
    return null;
  }
}

// Starts a new peak from the present resident size; false where the kernel
// does not offer it (the peak then covers the whole process so far).
function resetPeakRss() {
  try {
    fs.writeFileSync('/proc/self/clear_refs', '5');
    return true;
  } catch {
    return false;
  }
}

const sizes = options.scale.split(',').filter(Boolean).map(Number).sort((a, b) => a - b);
const scaleRuns = Number(options['scale-runs']);
const mb = (bytes) => `${(bytes / 2 ** 20).toFixed(1)} MB`;
for (const program of sizes.length ? programs : []) {
  const rows = [];
  for (const lines of sizes) {
    const text = program.make(lines);
    const sized = JSON.stringify({ file, source: text });
    global.gc?.();
    const before = process.memoryUsage().rss;
    const fresh = resetPeakRss();
    addon.analyze(sized);  // the first request at this size: the one that needs fresh memory
    const peak = peakRss();
    const timing = time(sized, scaleRuns);
    const after = process.memoryUsage().rss;
    rows.push({ lines, timing, growth: peak === null ? null : peak - before, fresh, after });
  }
  console.log('');
  console.log(`${program.name}, growth with the document's size (${scaleRuns} runs each, after warm-up):`);
  for (const { lines, timing, growth, fresh, after } of rows) {
    const memory = growth === null
      ? 'peak resident size unknown (no /proc)'
      : `peak RSS growth ${mb(growth)}${fresh ? '' : ' (peak since start)'}, ${Math.round(growth / lines)} bytes/line`;
    console.log(`  ${String(lines).padStart(7)} lines: median ${fmt(timing.median)}, ` +
                `${(timing.median / (lines / 1000)).toFixed(3)} ms per 1k lines, ${Math.round(timing.faults)} page faults per run; ` +
                `${memory}; RSS after ${mb(after)}` +
                (SIZE_TARGETS_MS.has(lines)
                  ? `; target ${SIZE_TARGETS_MS.get(lines)} ms: ${timing.median <= SIZE_TARGETS_MS.get(lines) ? 'met' : 'missed'}`
                  : ''));
  }
  if (rows.length > 1) {
    const first = rows[0];
    const last = rows[rows.length - 1];
    const lineRatio = last.lines / first.lines;
    const timeRatio = last.timing.median / first.timing.median;
    console.log(`  ${last.lines} vs ${first.lines} lines: ${timeRatio.toFixed(2)}x the time for ${lineRatio.toFixed(0)}x the lines ` +
                `(linear within 10 %: ${timeRatio <= 1.1 * lineRatio ? 'yes' : 'no'})`);
  }
}

// ---- A scan at the end of a large document --------------------------------------

const scanLines = Number(options['scan-lines']);
if (scanLines > 0) {
  const text = makeDocument(scanLines);
  // The last name of the document: the cursor stands on its first letter.
  let offset = -1;
  for (const match of text.matchAll(/\b[A-Za-z_]\w*\b/g)) offset = match.index;
  const requests = [
    ['analyze', 'analyze', JSON.stringify({ file, source: text })],
    ...['info', 'definition'].map((operation) =>
      [`scan ${operation}`, 'scan', JSON.stringify({ file, source: text, offset, operation })]),
    ['scan completion', 'scan',
      JSON.stringify({ file, source: text, offset: text.length, operation: 'completion' })],
  ];
  // The requests take turns, so that a slower or busier stretch of the
  // machine weighs on each of them alike.
  const samples = requests.map(() => []);
  for (let i = 0; i < scaleRuns + 5; ++i) {
    requests.forEach(([, method, request], k) => {
      const start = process.hrtime.bigint();
      addon[method](request);
      if (i >= 5) samples[k].push(Number(process.hrtime.bigint() - start) / 1e6);
    });
  }
  const median = (values) => values.sort((a, b) => a - b)[values.length >> 1];
  const analyzeMedian = median(samples[0]);
  console.log('');
  console.log(`scan at the end of ${scanLines} lines (offset ${offset} of ${text.length} units, completion at ` +
              `${text.length}; ${scaleRuns} runs each, taking turns):`);
  console.log(`  analyze:          median ${fmt(analyzeMedian)}`);
  requests.slice(1).forEach(([label, method, request], k) => {
    const ratio = median(samples[k + 1]) / analyzeMedian;
    console.log(`  ${label.padEnd(16)}median ${fmt(median(samples[k + 1]))}, ${ratio.toFixed(2)}x analyze ` +
                `(within 1.5x: ${ratio <= 1.5 ? 'yes' : 'no'}); answer ${addon[method](request).slice(0, 60)}`);
  });
}
