// One request to an add-on in a child process of its own, under a time and a
// memory bound: a crash, a hang or runaway memory fails the case that caused
// it instead of taking the whole test run down.
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { buildDir, zelRoot } from './addons.mjs';

export const addonNames = ['analyzer', 'zel-language-server'];

const childSource = `
const [addonPath, zelRoot, method] = process.argv.slice(1);
const requestText = require('node:fs').readFileSync(0, 'utf8');
const addon = require(addonPath);
addon.configure(JSON.stringify({ zelRoot }));
const started = process.hrtime.bigint();
const answer = addon[method](requestText);
const ms = Number(process.hrtime.bigint() - started) / 1e6;
process.stderr.write(JSON.stringify({ ms, answer, maxRssMb: process.resourceUsage().maxRSS / 1024 }));
`;

// Runs `method` of the add-on `name` on `request` (an object, sent as JSON).
// Returns { ok, reason, ms, maxRssMb, answer }: ok is false when the child
// crashed, was killed at the time bound, or its peak resident memory passed
// the memory bound; answer is the parsed JSON answer.
export function requestIsolated(name, method, request, { timeoutMs = 20000, memoryMb = 2048 } = {}) {
  const addonPath = path.join(buildDir, `${name}.node`);
  const child = spawnSync(
    process.execPath,
    ['-e', childSource, addonPath, zelRoot, method],
    // The request goes on standard input: an argument is limited to 128 KB.
    { input: JSON.stringify(request), encoding: 'utf8', timeout: timeoutMs, killSignal: 'SIGKILL', maxBuffer: 256 * 1024 * 1024 },
  );
  if (child.error?.code === 'ETIMEDOUT' || child.signal === 'SIGKILL') {
    return { ok: false, reason: `no answer within ${timeoutMs} ms`, stdout: child.stdout };
  }
  if (child.status !== 0 || child.signal) {
    return { ok: false, reason: `child ended with status ${child.status} signal ${child.signal}: ${child.stderr.slice(0, 2000)}`, stdout: child.stdout };
  }
  let parsed;
  try {
    parsed = JSON.parse(child.stderr);
  } catch {
    return { ok: false, reason: `unreadable child output: ${child.stderr.slice(0, 2000)}`, stdout: child.stdout };
  }
  const answer = typeof parsed.answer === 'string' ? JSON.parse(parsed.answer) : parsed.answer;
  if (parsed.maxRssMb > memoryMb) {
    return { ok: false, reason: `peak memory ${Math.round(parsed.maxRssMb)} MB over ${memoryMb} MB`, ms: parsed.ms, answer };
  }
  return { ok: true, ms: parsed.ms, maxRssMb: parsed.maxRssMb, answer, stdout: child.stdout };
}
