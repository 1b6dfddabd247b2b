// Variants named through their enum.

enum Color {
    Red,
    Green,
}

func colors() {
    let red = Color.Red;
    let blue = Color.Blue;  // error@21: member 'Blue' not found for type Color
}
