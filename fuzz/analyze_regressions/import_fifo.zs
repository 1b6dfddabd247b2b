import { x } from "./pipe";

func main() {}
//@fifo pipe.zs
