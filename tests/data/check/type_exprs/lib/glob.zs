// Everything of a module imported by glob: a module importing this one finds
// those names here.

import * from "./shapes";
