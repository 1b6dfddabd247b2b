// A switch written as a value whose keyword is misspelt (`return swich l {`
// above its arms): one message at the word, and the switch is read, its
// arms and the lines after it checked.
enum Light {
    Red,
    Green,
}

func next(l: Light) Light {
    return swich l {  // error@12: unexpected 'swich'
        Red => Light.Green,
        Green => Light.Red,
    };
}

func shown(l: Light) string {
    let name = swic l {  // error@16: unexpected 'swic'
        Red => "red",
        Green => "green",
    };
    let n: int = name;  // error@18: cannot convert from string to int
    return name;
}
