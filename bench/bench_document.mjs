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
    const file = splitFile(lines);
    if (!file.imports.every((line) => stdlibHas(line.match(importLine)[1]))) continue;
    files.push(file);
  }
  files.push(splitFile(typeDeclarations.split('\n')));
  return files;
}

// A file's import lines and its top-level declarations.
function splitFile(lines) {
  const imports = lines.filter((line) => importLine.test(line));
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
  return { imports, decls };
}

// Type declarations of the kind an editor spends most of its time in:
// interfaces, structs that implement them, embeds, a generic struct with
// constructors and copies, and an enum with payloads and a switch over it.
const typeDeclarations = `import { Copy, Display } from "std/ops";

interface Sink {
    func write(value: int) bool;
    func flushed() int;
}

interface NamedSink {
    ...Sink;
    func name() string;
}

struct Position {
    line: int = 0;
    column: int = 0;

    func before(other: &Position) bool {
        return this.line < other.line || (this.line == other.line && this.column < other.column);
    }
}

struct Counted {
    ...Position;
    total: int = 0;
    private pending: int = 0;

    mut func bump(by: int) {
        this.total += by;
        this.pending += by;
    }

    impl NamedSink, Display {
        func write(value: int) bool {
            return value >= 0;
        }

        func flushed() int {
            return this.total - this.pending;
        }

        func name() string {
            return "counted";
        }

        func to_string() string {
            return this.name() + " sink";
        }
    }
}

struct Window<T> {
    private first: *T;
    private size: int;
    limit: int;

    func new(limit: int) {
        this.first = null;
        this.size = 0;
        this.limit = limit;
    }

    func len() int {
        return this.size;
    }

    func is_full() bool {
        return this.size >= this.limit;
    }

    impl Copy {
        mut func copy(other: &This) {
            this.first = other.first;
            this.size = other.size;
            this.limit = other.limit;
        }
    }
}

enum Token {
    Word(string),
    Number(int),
    Space,
}

func token_width(t: Token) int {
    return switch t {
        Word(w) => w.len(),
        Number(n) => 8,
        Space => 1,
    };
}

func drain(sink: &Sink, count: int) int {
    var written = 0;
    if sink.write(count) {
        written = sink.flushed();
    }
    return written;
}

func label(sink: &NamedSink, at: &Position, end: &Position) string {
    if at.before(end) {
        return sink.name();
    }
    return "";
}`;

// One import line per module, naming everything the files import from it: a
// name imported twice would be declared twice.
function mergeImports(lines) {
  const names = new Map();
  for (const line of lines) {
    const match = line.match(/^import \{([^}]*)\} from "([^"]+)";$/);
    if (!match) {
      names.set(line, null);
      continue;
    }
    const known = names.get(match[2]) ?? new Set();
    for (const name of match[1].split(',')) if (name.trim()) known.add(name.trim());
    names.set(match[2], known);
  }
  return [...names].map(([key, set]) => (set ? `import { ${[...set].join(', ')} } from "${key}";` : key));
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
  const imports = mergeImports(files.flatMap((file) => file.imports));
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

// A second program, unrelated to the corpus, with other proportions: many
// small generic structs, loops of each kind, lambdas (stored, passed and
// nested) and switches over enums and integers. One unit of it, its names
// suffixed with the unit's number; `makeProgram` repeats it to any size.
function programUnit(k) {
  return `// Unit ${k}: jobs queued, weighed and drained.
enum Job_${k} {
    Idle,
    Run(int),
    Sleep {
        ms: int;
        retries: int;
    },
    Stop(string),
}

struct Pair_${k}<A, B> {
    first: A;
    second: B;

    func new(first: A, second: B) {
        this.first = first;
        this.second = second;
    }

    func swapped() Pair_${k}<B, A> {
        return Pair_${k}<B, A>{this.second, this.first};
    }
}

struct Queue_${k}<T> {
    items: Array<T>;
    taken: int = 0;

    func new() {
        this.items = [];
    }

    mut func add(item: T) {
        this.items.push(move item);
    }

    func len() int {
        return this.items.len() - this.taken;
    }

    func count_if(keep: func(item: &T) bool) int {
        var n = 0;
        for item in this.items {
            if keep(&item) {
                n++;
            }
        }
        return n;
    }

    func each(visit: func(item: &T, index: int)) {
        for i in 0..this.items.len() {
            visit(&this.items[i], i);
        }
    }
}

func cost_${k}(job: &Job_${k}) int {
    return switch job {
        Idle => 0,
        Run(n) => n * 2,
        Sleep{ms, retries} => ms / 10 + retries,
        Stop(why) => why.len(),
    };
}

func bucket_${k}(n: int) int {
    return switch n % 8 {
        0 => 1,
        1, 2 => 2,
        3, 4, 5 => 3,
        else => 4,
    };
}

func schedule_${k}(limit: int) int {
    var queue = Queue_${k}<int>{};
    for var i = 0; i < limit; i++ {
        queue.add(i * 3);
    }
    let small = queue.count_if((item: &int) => *item < 10);
    var total = 0;
    queue.each((item: &int, index: int) => {
        total += bucket_${k}(*item + index);
    });
    var step = 0;
    while step < limit {
        let scale: func(n: int) int = (n: int) => n + bucket_${k}(n);
        total += scale(step);
        step += 2;
    }
    let pair = Pair_${k}<int, string>{small, "jobs"};
    return total + pair.swapped().first.len();
}

func drain_${k}(jobs: &[Job_${k}]) int {
    var spent = 0;
    for job in jobs {
        switch job {
            Stop(why) => {
                return spent + why.len();
            },
            Run(n) => {
                spent += n * 2 + bucket_${k}(n);
            },
            else => {
                spent += cost_${k}(&job);
            }
        }
    }
    return spent;
}
`;
}

// The second program: units of it until `lineCount` lines.
export function makeProgram(lineCount) {
  const out = ['// Generated for the analyze benchmark: jobs, queues, loops, lambdas, switches.', ''];
  for (let k = 0; out.length < lineCount; ++k) {
    const unit = programUnit(k).split('\n');
    if (out.length + unit.length > lineCount) break;
    out.push(...unit);
  }
  while (out.length < lineCount) out.push('');
  return out.join('\n');
}
