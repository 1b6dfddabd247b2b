// The sample that `bash scripts/start.sh` analyzes: one import names a module
// that does not exist (a diagnostic), and the layout is loose (the formatter
// re-prints it).
import { println } from "std/io";
import { parse_config } from "std/config";

struct Point { x: int; y: int; }

func sum(p: Point) int {
return p.x+p.y;
}

export func main() int {
  let p = Point { x: 1, y: 2 };
  println("sum: {}", sum(p));
  return 0;
}
