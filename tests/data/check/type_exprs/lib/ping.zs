// Two modules that import each other, each checked once.

import { pong } from "./pong";

export func ping(n: int) int {
    if n == 0 {
        return 0;
    }
    return pong(n - 1);
}
