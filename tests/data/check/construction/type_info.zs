// revision: earlier
// `x.(type)` is the std/reflect Type of a value.

func describe(value: int) string {
    let t = value.(type);
    let name: string = t.name();
    let size: int = value.(type).size();
    let wrong: int = value.(type);  // error@27: cannot convert from Type to int
    let broken = missing.(type);  // error@18: undeclared identifier 'missing'
    return name;
}
