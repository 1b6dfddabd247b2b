// A module named by its alias: its exports are its members, with their
// types as declared.

import mem from "std/mem";

func exports() {
    let copy: string = mem.annotate_copy;  // error@27: cannot convert from func(&T,&U) void to string
}
