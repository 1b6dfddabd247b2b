enum Edit { Insert(int), Move(int) }

// A switch whose text ends among its arms: more arms may come, so none is
// known to be missing, and the switch is not held against the value it
// gives.
func describe(edit: Edit) string {
    return switch edit {
        Insert(at) => "insert",  // error@70~3: unexpected end-of-file