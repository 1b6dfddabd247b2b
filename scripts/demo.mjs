// Loads the built add-on into Node.js, as the editor's language server does,
// and prints its answers for one document.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const addon = require(path.join(root, 'build', 'analyzer.node'));

const file = path.resolve(process.argv[2] ?? path.join(root, 'examples', 'hello.zs'));
const source = fs.readFileSync(file, 'utf8');
addon.configure(JSON.stringify({ zelRoot: path.join(root, 'zel-root') }));

const request = JSON.stringify({ file, source });
console.log(`document: ${file}\n`);
console.log('analyze ->', JSON.stringify(JSON.parse(addon.analyze(request)), null, 2));
const formatted = JSON.parse(addon.format(request));
console.log('\nformat -> errors:', JSON.stringify(formatted.errors));
if (formatted.formatted !== undefined) console.log(formatted.formatted);
console.log('semanticTokens ->', addon.semanticTokens(request));
