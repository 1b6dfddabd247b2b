// A C header named by an extern block becomes a module whose functions and
// macros the code calls with their C types.
extern "C" {
    import { counter_add, counter_name, COUNTER_LIMIT } from "lib/counter.h";
}

func count() int {
    let total: int = counter_add(1, COUNTER_LIMIT);
    let wrong: string = counter_add(1, 2);  // error@25: cannot convert from int32 to string
    return total;
}
