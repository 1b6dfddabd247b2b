// A module that imports itself.

import me from "./selfish";

export func lonely() int {
    return 1;
}

func again() int {
    return me.lonely();
}
