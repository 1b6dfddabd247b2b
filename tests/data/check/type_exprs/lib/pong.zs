// Two modules that import each other, each checked once.

import { ping } from "./ping";

export func pong(n: int) int {
    if n == 0 {
        return 1;
    }
    return ping(n - 1);
}
