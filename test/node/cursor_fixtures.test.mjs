// Cursor fixtures: Zel documents under tests/data/cursor/<operation>/ with
// cursor marks, each asked the folder's `scan` operation (or, in the folder
// "semanticTokens", the colour of the token at the mark) through both add-ons.
//
// A mark is `$` and a number (`$1`, `$2`, ...); every mark is removed before
// a request, and its offset counted in UTF-16 units of the text without
// marks. The expected answers are lines of the form
//
//     //= 1: <JSON>
//
// anywhere in the document (they stay in the text, as comments). What the
// JSON says, by operation:
// - completion: {"items": [...]} the whole list, in order, or {"has": [...]}
//   items that must be present, and/or {"lacks": [labels]} that must not be;
//   an item is a label or an object of the keys to compare ("label", "kind",
//   "detail", "insertText").
// - signatureHelp: {"label": text, "activeParameter": n}; {} for a call whose
//   callee shows nothing; null for no answer at all.
// - info: the hover text, or null.
// - definition: {"file": end of the target path, "line": n, "character": n}
//   (the start of the range), or null.
// - semanticTokens: {"type": n, "modifiers": n} of the token that starts at
//   the mark, or null for a token left uncoloured.
//
// A first line "// revision: earlier" or "// revision: later" limits a
// fixture to that revision's add-on. A fixture with a folder
// `<name>.package/` beside it is read as `main.zs` in that folder, under its
// "package.jsonc" (C headers, for instance).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { addons, root, zelRoot } from './addons.mjs';

const fixtureDir = path.join(root, 'tests', 'data', 'cursor');
const operations = ['completion', 'signatureHelp', 'info', 'definition', 'semanticTokens'];
const revisions = { earlier: 'analyzer', later: 'zel-language-server' };

const markPattern = /\$(\d+)/g;
const expectPattern = /^\s*\/\/= (\d+): (.*)$/;

// The fixture's text without marks, the UTF-16 offset of each mark, and the
// expectations by mark; throws on a fixture that cannot be read as one.
export function parseFixture(text, name) {
  const lines = text.split('\n');
  let revision = null;
  const header = /^\/\/ revision: (\S+)\s*$/.exec(lines[0]);
  if (header) {
    if (!(header[1] in revisions)) throw new Error(`${name}: unknown revision marker "${header[1]}"`);
    revision = header[1];
  } else if (/^\/\/ revision:/.test(lines[0])) {
    throw new Error(`${name}: malformed revision marker "${lines[0]}"`);
  }
  const expected = new Map();
  lines.forEach((line, i) => {
    const m = expectPattern.exec(line);
    if (!m) return;
    if (expected.has(m[1])) throw new Error(`${name}: mark $${m[1]} is expected twice`);
    try {
      expected.set(m[1], JSON.parse(m[2]));
    } catch (e) {
      throw new Error(`${name}:${i + 1}: the expectation is not JSON: ${e.message}`);
    }
  });
  let source = '';
  let last = 0;
  const marks = new Map();
  for (const m of text.matchAll(markPattern)) {
    source += text.slice(last, m.index);
    last = m.index + m[0].length;
    if (marks.has(m[1])) throw new Error(`${name}: mark $${m[1]} is set twice`);
    marks.set(m[1], source.length);
  }
  source += text.slice(last);
  for (const mark of marks.keys()) {
    if (!expected.has(mark)) throw new Error(`${name}: mark $${mark} has no expectation`);
  }
  for (const mark of expected.keys()) {
    if (!marks.has(mark)) throw new Error(`${name}: the expectation of $${mark} has no mark`);
  }
  if (marks.size === 0) throw new Error(`${name}: no cursor mark`);
  return { revision, source, marks, expected };
}

function collectFixtures() {
  const fixtures = [];
  for (const entry of fs.readdirSync(fixtureDir, { withFileTypes: true })) {
    if (!entry.isDirectory()) continue;
    if (!operations.includes(entry.name)) throw new Error(`unknown operation folder "${entry.name}"`);
    const dir = path.join(fixtureDir, entry.name);
    for (const file of fs.readdirSync(dir).sort()) {
      if (!file.endsWith('.zs')) continue;
      fixtures.push({ operation: entry.name, file: path.join(dir, file), name: `${entry.name}/${file}` });
    }
  }
  return fixtures;
}

// The document's path: inside its package folder when it has one (the
// document itself is never written there).
function documentPath(fixture) {
  const pkg = fixture.file.replace(/\.zs$/, '.package');
  return fs.existsSync(pkg) ? path.join(pkg, 'main.zs') : '/nowhere/fixture/main.zs';
}

// The keys of `want` compared with the same keys of `item`.
function pick(item, want) {
  if (typeof want === 'string') return item.label;
  return Object.fromEntries(Object.keys(want).map((k) => [k, item[k]]));
}

function checkCompletion(answer, want, where) {
  assert.deepEqual(Object.keys(answer), ['completions'], where);
  const items = answer.completions;
  if (want.items) {
    assert.deepEqual(items.map((item, i) => pick(item, want.items[i] ?? {})), want.items, where);
  }
  for (const one of want.has ?? []) {
    const found = items.some((item) => JSON.stringify(pick(item, one)) === JSON.stringify(one));
    assert.ok(found, `${where}: no item ${JSON.stringify(one)} among ${JSON.stringify(items.map((i) => i.label))}`);
  }
  for (const label of want.lacks ?? []) {
    assert.ok(!items.some((item) => item.label === label), `${where}: unexpected item "${label}"`);
  }
}

function checkScan(operation, answer, want, where) {
  switch (operation) {
    case 'completion':
      return checkCompletion(answer, want, where);
    case 'signatureHelp': {
      if (want === null) return assert.deepEqual(answer, {}, where);
      const help = answer.signatureHelp;
      assert.ok(help, `${where}: no signature help in ${JSON.stringify(answer)}`);
      if (Object.keys(want).length === 0) return assert.deepEqual(help, {}, where);
      return assert.deepEqual(
        { label: help.signatures?.[0]?.label, activeParameter: help.activeParameter }, want, where);
    }
    case 'info':
      return assert.deepEqual(answer, want === null ? {} : { info: want }, where);
    case 'definition': {
      if (want === null) return assert.deepEqual(answer, {}, where);
      const def = answer.definition;
      assert.ok(def, `${where}: no definition in ${JSON.stringify(answer)}`);
      const start = def.targetRange.start;
      assert.ok(def.targetUri.endsWith(want.file), `${where}: ${def.targetUri} does not end with ${want.file}`);
      return assert.deepEqual({ line: start.line, character: start.character },
        { line: want.line, character: want.character }, where);
    }
    default:
      throw new Error(`${where}: no check for the operation ${operation}`);
  }
}

// The token of a semanticTokens answer at a 0-based line and code-point column.
function tokenAt(tokens, line, column) {
  for (let i = 0; i < tokens.length; i += 5) {
    if (tokens[i] === line && tokens[i + 1] === column) return { type: tokens[i + 3], modifiers: tokens[i + 4] };
  }
  return null;
}

function lineAndColumn(source, offset) {
  const before = source.slice(0, offset);
  const line = before.split('\n').length - 1;
  const column = [...before.slice(before.lastIndexOf('\n') + 1)].length;
  return { line, column };
}

// One subtest per mark, so that a fixture reports every mark that fails.
async function runFixture(t, addonName, addon, fixture, parsed) {
  addon.configure(JSON.stringify({ zelRoot }));
  const file = documentPath(fixture);
  const { source } = parsed;
  let tokens = null;
  for (const [mark, offset] of parsed.marks) {
    const want = parsed.expected.get(mark);
    const where = `${fixture.name} $${mark} (${addonName})`;
    await t.test(`$${mark}`, () => {
      if (fixture.operation === 'semanticTokens') {
        tokens ??= JSON.parse(addon.semanticTokens(JSON.stringify({ file, source, zelRoot })));
        const { line, column } = lineAndColumn(source, offset);
        return assert.deepEqual(tokenAt(tokens, line, column), want, where);
      }
      const request = { file, source, offset, operation: fixture.operation, zelRoot };
      return checkScan(fixture.operation, JSON.parse(addon.scan(JSON.stringify(request))), want, where);
    });
  }
}

const fixtures = collectFixtures();

test('the cursor fixtures are found', () => {
  assert.ok(fixtures.length > 0, `no fixture under ${fixtureDir}`);
});

test('a fixture that cannot be read is refused', () => {
  const refused = [
    ['// revision: sideways\nfunc f() {$1}\n//= 1: null\n', /unknown revision marker/],
    ['func f() {$1}\n', /has no expectation/],
    ['func f() {}\n//= 1: null\n', /has no mark/],
    ['func f() {$1 $1}\n//= 1: null\n', /set twice/],
    ['func f() {}\n', /no cursor mark/],
  ];
  for (const [text, message] of refused) assert.throws(() => parseFixture(text, 'bad.zs'), message);
});

for (const fixture of fixtures) {
  const parsed = parseFixture(fs.readFileSync(fixture.file, 'utf8'), fixture.name);
  for (const [addonName, addon] of Object.entries(addons)) {
    if (parsed.revision && revisions[parsed.revision] !== addonName) continue;
    test(`${fixture.name} (${addonName})`, (t) => runFixture(t, addonName, addon, fixture, parsed));
  }
}
