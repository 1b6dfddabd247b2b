import { f1 } from "./chain1";

func main() {
    f1();
}
//@chain 5000
