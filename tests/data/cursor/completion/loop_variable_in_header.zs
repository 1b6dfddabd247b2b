// A name typed in the condition or the step of a counting loop: the loop's
// variable is visible there, though neither is a block; the iterated value
// of a for-in loop does not see the loop's variable.
func in_condition(attempts: int) {
    for var attempt = 1; at$1 <= attempts; attempt++ {
        attempt = attempt + 1;
    }
}

func in_step(attempts: int) {
    for var attempt = 1; attempt <= attempts; at$2++ {
    }
}

func condition_being_typed(attempts: int) {
    for var attempt = 1; at$3
    let later = 2;
}

func in_iterated(items: [int]) {
    for item in it$4 {
    }
}

//= 1: {"has": ["attempt", "attempts"]}
//= 2: {"has": ["attempt", "attempts"]}
//= 3: {"has": ["attempt", "attempts"]}
//= 4: {"has": ["items"], "lacks": ["item"]}
