// Loads the built add-on into Node.js, as the editor's language server does,
// and prints its answers for one document: the diagnostics as
// file:line:column lines beside the JSON, then the formatted text.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const addon = require(path.join(root, 'build', 'analyzer.node'));

// A relative path names a file under the folder the demo was started from.
const callerCwd = process.env.ZK_CALLER_CWD || process.cwd();
const file = process.argv[2] === undefined
  ? path.join(root, 'examples', 'first-look.zs')
  : path.resolve(callerCwd, process.argv[2]);
let source;
try {
  source = fs.readFileSync(file, 'utf8');
} catch (error) {
  console.error(`demo: cannot read ${file}: ${error.message}`);
  process.exit(1);
}

// 1-based line and column (in code points) of a UTF-16 offset, as editors
// and compilers print them. A JavaScript string is indexed in UTF-16 units.
function lineColumn(text, offset) {
  const before = text.slice(0, Math.max(0, Math.min(offset, text.length)));
  const lineStart = before.lastIndexOf('\n') + 1;
  const line = before.split('\n').length;
  const column = [...before.slice(lineStart)].length + 1;
  return `${line}:${column}`;
}

addon.configure(JSON.stringify({ zelRoot: path.join(root, 'zel-root') }));
const request = JSON.stringify({ file, source });
const shown = path.relative(callerCwd, file) || file;

console.log(`document: ${file}\n`);
const analyzed = JSON.parse(addon.analyze(request));
console.log('analyze ->', JSON.stringify(analyzed, null, 2));
for (const error of analyzed.errors) {
  console.log(`${shown}:${lineColumn(source, error.offset)}: ${error.message}`);
}
if (analyzed.errors.length === 0) console.log('(no diagnostics)');

const formatted = JSON.parse(addon.format(request));
console.log('\nformat -> errors:', JSON.stringify(formatted.errors));
if (formatted.formatted === undefined) {
  console.log('(no formatted text: the document has parse errors)');
} else if (formatted.formatted === source) {
  console.log('(already in canonical layout)');
} else {
  console.log(formatted.formatted);
}
console.log('semanticTokens ->', addon.semanticTokens(request));
