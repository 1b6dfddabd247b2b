// Names brought in by alias, pattern and symbol imports, through a module
// that imports another by glob and through one that re-exports another, are
// used with their declared types.

import geo from "./lib/shapes";
import { area_* } from "./lib/shapes";
import { Square, Shape, area_of } from "./lib/glob";
import { Square as Tile, Meters, Both, measure } from "./lib/reexports";
import { lonely } from "./lib/selfish";
import { ping } from "./lib/ping";
import { pong } from "./lib/pong";

func use_them(square: Square, tile: Tile, shape: &Shape) {
    let a: int = area_of(&square);
    let b: int = geo.area_twice(shape);
    let d: int = measure(&tile);
    let length: Meters = 3;
    let wrong: string = length;  // error@25: cannot convert from int to string
    let pair: Both<string> = ("a", "b");
    let bad_pair: Both<int> = (1, "b");  // error@31: cannot convert from Tuple<int, string> to Tuple<int, int>
    let e: int = lonely() + ping(2) + pong(3);
}
