import { helper } from "./util";
import { Copy } from "std/ops";

func main() {
    helper();
}
//@file util.zs
export func helper() {}
