func wrap() {
    let r = some_function_with_a_long_name(
        first_argument_value,
        second_argument_value,
        third_value1
    );
    let s = some_function_with_a_long_name(
        first_argument_value,
        second_argument_value,
        third_value
    );
    let p = Point{
        x: 1,
        y: 2,
        z: 3
    };
    let q = Point{x: 1, y: 2};
    let o = Point{...base};
    let e = Point{};
    let arr = [1, 2, 3];
    var list: Array<int> = [1, 2, 3];
    var u = ();
}

func long_parameters(first_parameter: int, second_parameter: string, third_parameter: float) int {
    return 0;
}
