import { x } from "./absent";
import { y } from "./util";
//@file util.zs
export func z() {}
