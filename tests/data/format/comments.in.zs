// file header


// second header block
let a = 1; // after a
let b = 2;



/* block */ let c = 3;

func f() {
    // first
    let x = 1; /* one */ /* two */



    // lonely


    let y = 2;
    // before close
}

struct Empty {
    // inside
}
// trailing at end
