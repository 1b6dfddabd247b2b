// The benchmark document of the add-on benchmarks: realistic Zel made from
// the corpus of tests/data/corpus, to any number of lines.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const zelRoot = path.join(root, 'zel-root');
const corpusDir = path.join(root, 'tests', 'data', 'corpus');

const importLine = /^import .* from "([^"]+)";$/;

// Whether an import path names a module of our standard library.
function stdlibHas(importPath) {
  return fs.existsSync(path.join(zelRoot, 'src', 'stdlib', `${importPath}.zs`));
}

// The corpus files whose imports our standard library can satisfy, split
// into their import lines and their top-level declarations (each with the
// comment lines just above it).
function corpusFiles() {
  const files = [];
  for (const name of fs.readdirSync(corpusDir).sort()) {
    if (!name.endsWith('.zs')) continue;
    const lines = fs.readFileSync(path.join(corpusDir, name), 'utf8').split('\n');
    const imports = lines.filter((line) => importLine.test(line));
    if (!imports.every((line) => stdlibHas(line.match(importLine)[1]))) continue;
    const decls = [];
    let current = [];
    for (const line of lines) {
      if (importLine.test(line)) continue;
      current.push(line);
      // A declaration ends at a closing brace or a semicolon in column 0.
      if (line === '}' || (/^\S/.test(line) && line.endsWith(';') && !line.startsWith('//'))) {
        decls.push(current);
        current = [];
      }
    }
    files.push({ imports, decls });
  }
  return files;
}

// Top-level names declared by a declaration's lines.
function declaredNames(lines) {
  const names = [];
  for (const line of lines) {
    const match = line.match(/^(?:(?:export|unsafe|async)\s+)*(?:struct|enum|func|const|interface|type|union)\s+(\w+)/);
    if (match) names.push(match[1]);
  }
  return names;
}

// Copies of the corpus, the top-level names of copy k renamed with the suffix
// _k so that the copies do not collide; extern blocks only in the first copy.
export function makeDocument(lineCount) {
  const files = corpusFiles();
  const imports = [...new Set(files.flatMap((file) => file.imports))];
  const out = ['// Generated for the analyze benchmark from the Zel corpus.', ...imports, ''];
  for (let copy = 0; out.length < lineCount; ++copy) {
    for (const file of files) {
      const decls = file.decls.filter((decl) => copy === 0 || !decl.some((line) => line.startsWith('extern ')));
      const names = copy === 0 ? [] : decls.flatMap(declaredNames);
      const rename = names.length ? new RegExp(`\\b(${names.join('|')})\\b`, 'g') : null;
      for (const decl of decls) {
        if (out.length + decl.length > lineCount) break;
        for (const line of decl) out.push(rename ? line.replace(rename, `$1_${copy}`) : line);
      }
      if (out.length >= lineCount - 2) break;
    }
    if (out.length >= lineCount - 2) break;
  }
  while (out.length < lineCount) out.push('');
  return out.join('\n');
}
