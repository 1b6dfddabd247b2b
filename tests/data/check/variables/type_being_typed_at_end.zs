// The text ends inside a local's type: its ";" and value may follow, so
// it is not said uninitialised.
func f() {
    var lines: Arr  // error@16: undeclared identifier 'Arr' // error@98~3: unexpected end-of-file