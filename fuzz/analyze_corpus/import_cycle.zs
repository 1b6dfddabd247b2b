import { fa } from "./a";
export func fd() {}
//@file a.zs
import { fd } from "./doc";
export func fa() {}
